// VRL_TextBoxEditor: the in-place editor of text boxes and free-text
// annotations, the kit's bordered text view with what the boxes need: its
// owner is the box whose text it edits (kept alive while it edits) and its
// text delegate is that box, so that Escape ends the box's editing (and turns
// the document's creation tool off, as the kit's view does). Losing the
// keyboard focus ends the owner's editing through the owning document's
// canvas, or directly when no canvas took it (a box on no page, a document
// without a canvas). The text fills the whole view, so that it lies where
// the page draws it; the focus ring is drawn over the text area's edge.
//
// The boxes reach it through the in-place editor interface of the drawing
// objects; install() makes this class the provider of their editors: one
// shared editor per kind (made on first use, main thread, held weakly: an
// editor still placed in a document view goes with the view), and a new one
// while the shared one is in use.
#pragma once

#include "shapes/InPlaceTextEditor.h"
#include "shapes/editors/BorderedTextView.h"

#include <QPointer>

#include <functional>
#include <memory>

class VRL_TextBox;
class VRL_TextRuler;
namespace plat {
class TextEditingServices;
}

class VRL_TextBoxEditor : public TQBorderedTextView, public VRL_InPlaceTextEditor
{
    Q_OBJECT
public:
    explicit VRL_TextBoxEditor(QWidget* parent = nullptr);
    // Lets go of the box being edited while the editor is whole: the box
    // may be held by nothing else (a window closed in the middle of an
    // editing), and as it goes it asks its editor who owns it.
    ~VRL_TextBoxEditor() override;

    // Makes the boxes take their editors from this class (once is enough).
    static void install();
    // The shared editors of text boxes and of free-text annotations (the
    // latter yellow, plain text only), made on first use.
    static VRL_TextBoxEditor* sharedEditor();
    static VRL_TextBoxEditor* sharedFreeTextEditor();
    static bool sharedEditorInUse();
    static bool sharedFreeTextEditorInUse();
    // A new editor as in-place editors are made (frameless, huge frame).
    static VRL_TextBoxEditor* makeEditor(VRL_InPlaceTextEditorProvider::Kind kind);

    std::shared_ptr<VRL_TextBox> owner() const override { return m_owner; }
    // Also the kit view's owner; none clears both.
    void setOwner(std::shared_ptr<VRL_TextBox> owner) override;
    void setDrawsEditingBackground(bool on) override;
    void setBackgroundColor(const QColor& color) override;
    // Room between the view's edge and the text, in view points, in the
    // background colour.
    void setTextInset(int inset) override;

    // ---- the in-place editor interface
    QObject* editorObject() override { return this; }
    QWidget* editorView() override { return this; }
    void setText(QTextDocument* text) override;
    void setWrapWidth(std::optional<double> width) override;
    void setSizeLimits(const QSizeF& minimum, const std::optional<QSizeF>& maximum) override;
    void selectAll() override { QTextEdit::selectAll(); }
    void setTextChangedHandler(std::function<void()> handler) override;
    void place(QWidget* parent, const QRect& frame) override;
    void focus() override { setFocus(Qt::OtherFocusReason); }
    void pressAt(const QMouseEvent& event) override;
    void redraw() override { update(); }
    void putAway() override;

    // The ruler over the editor (Format > Text > Show Ruler), made when first
    // shown; hidden when the editor is put away.
    bool rulerShown() const;
    void setRulerShown(bool shown);
    VRL_TextRuler* ruler() const;

    // The Edit menu's text services on this editor (spelling, substitutions,
    // transformations, speech, Paste and Match Style).
    plat::TextEditingServices* textServices() const { return m_services; }

    // Called after Escape ended editing, beside the document's own turning
    // off of the creation tool.
    static void setEscapeHandler(std::function<void()> handler);
    void escape() override;

signals:
    void textDidChange();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    std::shared_ptr<VRL_TextBox> m_owner;
    std::function<void()> m_textChanged;
    QPointer<VRL_TextRuler> m_ruler;
    plat::TextEditingServices* m_services = nullptr;
};
