// VRL_TextBox: rich text on a page inside the base outline, laid out from
// the top edge down and turned with the object. A box either keeps its size
// or grows and shrinks to fit its text, limited by the room its page leaves.
// It is edited in place: the canvas lays an editor over the box, the editor
// works on the box's own text storage, and the box keeps the editor's frame
// and its own bounds in step with the text while the user types.
//
// The text storage is a QTextDocument owned by the box (main thread). Every
// measurement and every drawing lays out a copy of it, so that no layout
// object is shared between threads (saving draws on a thread of its own).
#pragma once

#include "shapes/InPlaceTextEditor.h"
#include "shapes/Shape.h"

#include <QPointer>
#include <QRectF>
#include <QTextCharFormat>
#include <QVariant>

#include <memory>
#include <mutex>

class QTextBlockFormat;
class QTextDocument;
class QPaintDevice;
class QWidget;
class QMouseEvent;

namespace plat {
class TextUndoBridge;
struct AttributedString;
struct Notification;
} // namespace plat

class VRL_TextBox;

// The editing canvas as a text box sees it (the canvas implements it).
class VRL_TextEditingCanvas
{
public:
    virtual ~VRL_TextEditingCanvas() = default;
    // The view the editor is placed in (the canvas's document view).
    virtual QWidget* documentView() const = 0;
    // A page rectangle in the document view's coordinates (y down).
    virtual QRectF convertRectFromPageToDocumentView(const QRectF& rect, const plat::PDFPage* page) const = 0;
    virtual double scaleFactor() const = 0;
    virtual QWidget* editedView() const = 0;
    virtual void setEditedView(QWidget* view) = 0;
    virtual VRL_TextBox* textBoxBeingEdited() const = 0;
    virtual void setTextBoxBeingEdited(VRL_TextBox* box) = 0;
    // Typing attribute changes while a free-text annotation is the active
    // object go to it; false when the active object is none.
    virtual bool activeObjectIsFreeTextAnnotation() const { return false; }
    virtual void setActiveFreeTextFont(const QFont&) { }
    virtual void setActiveFreeTextFontColor(const QColor&) { }
    virtual void setActiveFreeTextAlignment(int /*platform alignment*/) { }
};

// A paragraph's alignment as the platform's code (Natural when it has none,
// or when it follows the writing direction), and a code as Qt's alignment.
int VRL_platformAlignment(const QTextBlockFormat& format);
Qt::Alignment VRL_qtAlignment(int platformAlignment);

// Attributed text <-> text documents (archives keep attributed strings).
plat::AttributedString VRL_attributedStringFromDocument(const QTextDocument& document);
std::unique_ptr<QTextDocument> VRL_documentFromAttributedString(const plat::AttributedString& text);

class VRL_TextBox : public VRL_Shape, public TQBorderedTextViewDelegate
{
public:
    VRL_TextBox();
    ~VRL_TextBox() override;

    static std::shared_ptr<VRL_TextBox> create(
        const PagePtr& page, const QRectF& bounds, const QTextDocument& text);
    static std::shared_ptr<VRL_TextBox> create(const PagePtr& page, const QRectF& bounds,
        const QString& plainText, const QFont& font = QFont(QStringLiteral("Helvetica"), 12));
    void initWithPage(const PagePtr& page, const QRectF& bounds, const QTextDocument& text);
    using VRL_Shape::initWithPage;
    QStringList classChain() const override;
    bool isPlainTextBox() const override;

    // ---- text
    QTextDocument* text() const { return m_text.get(); }
    QString plainText() const;
    bool fixedSize() const { return m_fixedSize; }
    void setFixedSize(bool on) { m_fixedSize = on; }
    bool isEditing() const { return m_isEditing; }
    bool startingToEdit() const { return m_startingToEdit; }
    bool ignoreInitialEditorPositioning() const { return m_ignoreInitialEditorPositioning; }
    void setIgnoreInitialEditorPositioning(bool on) { m_ignoreInitialEditorPositioning = on; }
    double lastPointSize() const { return m_lastPointSize; }
    void setLastPointSize(double size) { m_lastPointSize = size; }

    // ---- sizes
    static float lineFragmentPadding() { return 0.0f; }
    QSizeF minSize() const override;
    QSizeF maxSize() const;
    QSizeF requiredSize(const QSizeF& limit) const;
    void makeNaturalSize();

    // ---- in-place editing
    virtual void startEditingWithEvent(QMouseEvent* event, VRL_TextEditingCanvas* canvas);
    // Places the editor for the canvas's current zoom: the frame, and the
    // scale of the text in the editor, so that it lies over the drawn text.
    // The canvas calls it again when its zoom changes.
    void positionEditorFrame(const QSizeF& offset);
    // Text boxes lay their text out in page points, as the page draws text
    // (72 per inch, whatever the screen): a font of 12 points is 12 page
    // points high when measured, drawn on screen and written to a file.
    static double layoutDpi();
    // The paint device of that resolution the layouts use.
    static QPaintDevice* pageLayoutDevice();
    // positionEditorFrame() with the box's own offset: (-2, 0) for a text box,
    // (0, 0) for the editor of a free-text annotation. For the canvas when its
    // zoom or layout changes while the box is edited.
    void repositionEditor() { positionEditorFrame(editorFrameOffset()); }
    virtual QSizeF editorFrameOffset() const { return QSizeF(-2, 0); }
    // The canvas scale the editor's text was last laid out for (0 when the
    // box is not being edited).
    double editingStartScaleFactor() const { return m_editingStartScaleFactor; }
    virtual void endEditingInView(VRL_TextEditingCanvas* canvas);
    // Also what the editor sends on Escape.
    void endEditing() override { endEditingInView(m_editingView); }
    VRL_TextEditingCanvas* editingView() const { return m_editingView; }
    virtual void textDidChange();
    // The typing attributes to use instead of `proposed` (old ones to refuse).
    // `proposedAlignment` is the platform alignment of a new paragraph style,
    // -1 when the change carries none.
    virtual QTextCharFormat shouldChangeTypingAttributes(
        const QTextCharFormat& old, const QTextCharFormat& proposed, int proposedAlignment);
    void processUndoOrRedoNotification(const plat::Notification& n);
    // The editor working on the box's text while it is edited (none when the
    // box is not edited or the editor went with its window).
    VRL_InPlaceTextEditor* editor() const { return m_editorObject ? m_editor : nullptr; }

    // ---- undoable changes (the callers name the action)
    void undoableSetFixedSize(bool on);
    void undoableSetFillColor(const QColor& color) override;
    void undoableSetText(const QTextDocument& text);
    void undoableSetTextColor(const QColor& color);
    void undoableSetFont(const QFont& font);

    // ---- scripting
    QString scriptingText() const { return plainText(); }
    void setScriptingText(const QString& text, bool isNull = false);
    double scriptingLineSpacing() const;
    void setScriptingLineSpacing(double spacing);
    // "Left", "Rigt", "Cent", "Just", "Natl"
    QString scriptingTextAlignment() const;
    void setScriptingTextAlignment(const QString& code);

    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;

    std::shared_ptr<VRL_Shape> copyShape() const override;
    // While the box is edited its text shows in the editor only: the page
    // under it is drawn without it (the text it had when editing began, the
    // placeholder of a new box, would show through the typed text).
    std::shared_ptr<VRL_PageObject> drawingCopy() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;
    // A copy of the text for measuring or drawing on any thread.
    std::unique_ptr<QTextDocument> textSnapshot() const;
    void replaceText(std::unique_ptr<QTextDocument> text);
    void observeUndoManager();
    // The box fits its text after a step of it was undone or redone.
    void fitTextAfterUndoOrRedo();
    // Makes the typing bridge tell the box of the text's steps undone and redone.
    void connectTypingBridge();
    // Takes an editor of the kind from the installed provider for the box
    // (the shared one unless it is in use); none when no provider is installed.
    VRL_InPlaceTextEditor* takeEditor(VRL_InPlaceTextEditorProvider::Kind kind);
    // Takes the box's own editor off the view and lets it go (the shared one
    // is free again, a temporary one is deleted).
    void takeEditorAway();
    // Puts the editor to work on the box's text for the canvas: typing steps
    // on the document's undo manager, the editor placed at the offset and
    // focused, the starting mouse-down handed on.
    void beginEditingIn(VRL_InPlaceTextEditor* editor, VRL_TextEditingCanvas* canvas, const QSizeF& offset,
        QMouseEvent* event);
    // The room around the text in the editor, in page points.
    virtual double editorTextInset() const { return 0; }
    // The editor's wrapping and size limits at the scale (view points per
    // page point).
    virtual void setEditorLimits(VRL_InPlaceTextEditor& editor, double scale);
    // The least height of the editor in page points: one line of the text.
    virtual double editorMinimumHeight() const;
    // Lays the text out in the editor at the scale (page points to view
    // points); 0 returns it to the page's own layout.
    void scaleEditorText(double scale);

    std::unique_ptr<QTextDocument> m_text;
    mutable std::mutex m_textLock;
    bool m_fixedSize = false;
    bool m_startingToEdit = false;
    bool m_ignoreInitialEditorPositioning = false;
    bool m_isEditing = false;
    // A drawing copy of a box being edited: its text is the editor's to show.
    bool m_drawsNoText = false;
    double m_lastPointSize = 0;
    double m_editingStartScaleFactor = 0;
    VRL_TextEditingCanvas* m_editingView = nullptr;
    QSizeF m_originalEditorSize;
    std::unique_ptr<plat::TextUndoBridge> m_typingBridge;
    VRL_InPlaceTextEditor* m_editor = nullptr;
    QPointer<QObject> m_editorObject; // gone when the editor is destroyed
    // The paint device whose resolution scales the editor's layout.
    std::unique_ptr<QPaintDevice> m_editorLayoutDevice;
    bool m_observing = false;
};
