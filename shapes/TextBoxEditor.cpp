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

}  // namespace

VRL_TextBoxEditor::VRL_TextBoxEditor(QWidget* parent)
    : QTextEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
}

void VRL_TextBoxEditor::setEscapeHandler(std::function<void()> handler)
{
    escapeHandler() = std::move(handler);
}

void VRL_TextBoxEditor::setDrawsEditingBackground(bool on)
{
    m_drawsEditingBackground = on;
    viewport()->setAutoFillBackground(on);
    update();
}

void VRL_TextBoxEditor::setBackgroundColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void VRL_TextBoxEditor::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // Losing the keyboard ends the editing (a popup menu of the editor's own
    // does not).
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (std::shared_ptr<VRL_TextBox> owner = m_owner)
        owner->endEditingInView(owner->editingView());
}

void VRL_TextBoxEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (std::shared_ptr<VRL_TextBox> owner = m_owner)
            owner->endEditing();
        if (escapeHandler())
            escapeHandler()();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void VRL_TextBoxEditor::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // The focus ring around the editor.
    if (hasFocus()) {
        QPainter p(viewport());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}
