// The in-place editor of a text box, as the box works it. The drawing objects
// know no widgets: the widget library above them (shapes/editors) implements
// the editor and installs the provider that hands editors out. Without a
// provider a box cannot be edited in place.
#pragma once

#include <QColor>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;
class QObject;
class QTextDocument;
class QWidget;
class VRL_TextBox;

// What an in-place text view asks of the object that set itself as its
// delegate (the box whose text it edits).
class TQBorderedTextViewDelegate
{
public:
    virtual ~TQBorderedTextViewDelegate() = default;
    virtual void endEditing() = 0;
};

class VRL_InPlaceTextEditor
{
public:
    virtual ~VRL_InPlaceTextEditor() = default;

    // The editor as an object: events are filtered on it, and the box lets
    // go of it when it is destroyed (its window went).
    virtual QObject* editorObject() = 0;
    // The editor as the canvas holds it (the canvas's edited view).
    virtual QWidget* editorView() = 0;

    // The box whose text the editor works on (kept alive while it edits).
    virtual std::shared_ptr<VRL_TextBox> owner() const = 0;
    virtual void setOwner(std::shared_ptr<VRL_TextBox> owner) = 0;
    virtual void setDrawsEditingBackground(bool on) = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    // Room between the editor's edge and the text, in view points.
    virtual void setTextInset(int inset) = 0;
    // The text the editor works on; none gives it an empty text of its own.
    virtual void setText(QTextDocument* text) = 0;
    // Lines wrap at the editor's width (none) or at `width` view points.
    virtual void setWrapWidth(std::optional<double> width) = 0;
    // The editor's size limits in view points; no maximum: no limit.
    virtual void setSizeLimits(const QSizeF& minimum, const std::optional<QSizeF>& maximum) = 0;
    virtual void selectAll() = 0;
    // Called whenever the user changes the text (none: nobody).
    virtual void setTextChangedHandler(std::function<void()> handler) = 0;

    // Puts the editor into `parent` (the canvas's document view, none: where
    // it is) at `frame`, shown in front of the view's other children.
    virtual void place(QWidget* parent, const QRect& frame) = 0;
    virtual void focus() = 0;
    // Hands the mouse press that started editing to the text, so that the
    // caret lands where the user pressed.
    virtual void pressAt(const QMouseEvent& event) = 0;
    virtual void redraw() = 0;
    // Hidden, out of its view, working on an empty text of its own again.
    virtual void putAway() = 0;
};

class VRL_InPlaceTextEditorProvider
{
public:
    enum class Kind {
        TextBox, // rich text, no background of its own
        FreeTextAnnotation, // plain text on a yellow background
    };

    virtual ~VRL_InPlaceTextEditorProvider() = default;
    // An editor of the kind: the shared one of that kind unless it is in
    // use, else a new one.
    virtual VRL_InPlaceTextEditor* takeEditor(Kind kind) = 0;
    // Gives back an editor taken: the shared one is free again, another one
    // is deleted.
    virtual void releaseEditor(VRL_InPlaceTextEditor* editor) = 0;

    // The provider of the running program (none until one is installed).
    static VRL_InPlaceTextEditorProvider* installed();
    static void install(VRL_InPlaceTextEditorProvider* provider);
};
