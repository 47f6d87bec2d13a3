/*
 * Adapts the kit's bordered text view to editing a box's text in place. setOwner() ties the view
 * to a box; focus loss and Escape then go through the kit's handling first and the extra step here
 * second. One Escape handler serves all editors.
 */
#include "shapes/TextBoxEditor.h"

#include "shapes/TextBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {

std::function<void()>& escapeHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

VRL_TextBoxEditor::VRL_TextBoxEditor(QWidget* parent)
    : TQBorderedTextView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The text starts at the view's edge, where the page draws it.
    setViewportMargins(0, 0, 0, 0);
    // The margin belongs to the document, so a document set later brings its own (4 by default in
    // Qt).
    document()->setDocumentMargin(0);
}

void VRL_TextBoxEditor::setEscapeHandler(std::function<void()> handler)
{
    escapeHandler() = std::move(handler);
}

void VRL_TextBoxEditor::setOwner(std::shared_ptr<VRL_TextBox> owner)
{
    TQBorderedTextView::setOwner(owner);
    // The delegate is a raw pointer: it is switched while m_owner still holds the previous box.
    setTextDelegate(owner.get());
    m_owner = std::move(owner);
}

void VRL_TextBoxEditor::setDrawsEditingBackground(bool on)
{
    TQBorderedTextView::setDrawsEditingBackground(on);
    viewport()->setAutoFillBackground(on);
    // The room around the text takes the background too.
    setAutoFillBackground(on);
    update();
}

void VRL_TextBoxEditor::setBackgroundColor(const QColor& color)
{
    QPalette p = palette();
    // Base fills the viewport behind the text, Window the margins left by setTextInset().
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void VRL_TextBoxEditor::setTextInset(int inset)
{
    if (viewportMargins() != QMargins(inset, inset, inset, inset))
        setViewportMargins(inset, inset, inset, inset);
}

void VRL_TextBoxEditor::focusOutEvent(QFocusEvent* event)
{
    // The kit's view asks the owning document's canvas to end the editing.
    const std::shared_ptr<VRL_TextBox> owner = m_owner;
    TQBorderedTextView::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // The local copy keeps the box alive even if the kit's call cleared m_owner; an editing
    // already ended there is not ended twice.
    if (owner && owner->isEditing())
        owner->endEditingInView(owner->editingView());
}

void VRL_TextBoxEditor::keyPressEvent(QKeyEvent* event)
{
    const bool escape = event->key() == Qt::Key_Escape;
    TQBorderedTextView::keyPressEvent(event);
    if (escape && escapeHandler())
        escapeHandler()();
}

void VRL_TextBoxEditor::paintEvent(QPaintEvent* event)
{
    TQBorderedTextView::paintEvent(event);
    // The focus ring around the editor.
    if (hasFocus()) {
        QPainter p(viewport());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The pen straddles the line: in a viewport 100 wide the line runs from 1 to 99 and the
        // stroke fills 0 to 100, unclipped.
        p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}
