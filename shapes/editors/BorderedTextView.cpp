#include "shapes/editors/BorderedTextView.h"

#include "model/DocumentDelegate.h"
#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
// Room around the text for the ring.
constexpr int kRingWidth = 3;

VRL_DocumentDelegate* documentOf(const std::shared_ptr<VRL_PageObject>& owner)
{
    if (!owner)
        return nullptr;
    const auto page = owner->page();
    return page ? VRL_documentDelegate(static_cast<const plat::PDFPage*>(page.get())) : nullptr;
}

VRL_CanvasHost* canvasOf(const std::shared_ptr<VRL_PageObject>& owner)
{
    VRL_DocumentDelegate* d = documentOf(owner);
    return d ? d->canvasHost() : nullptr;
}
} // namespace

TQBorderedTextView::TQBorderedTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setViewportMargins(kRingWidth, kRingWidth, kRingWidth, kRingWidth);
    setFocusPolicy(Qt::StrongFocus);
}

TQBorderedTextView::TQBorderedTextView(const QRectF& frame, QWidget* parent)
    : TQBorderedTextView(parent)
{
    setGeometry(frame.toAlignedRect());
}

TQBorderedTextView::~TQBorderedTextView() = default;

void TQBorderedTextView::markRingNeedsDisplay()
{
    ++m_ringRedraws;
    update();
}

void TQBorderedTextView::paintRing()
{
    // The ring sits in the margin around the text, drawn whether or not the
    // view has the focus.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
    ring.setAlphaF(0.8f);
    QPen pen(ring, kRingWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal half = kRingWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 2, 2);
}

bool TQBorderedTextView::event(QEvent* event)
{
    // The window's Cancel item has Escape as its shortcut: while it edits,
    // the view takes the key first, so that Escape ends the editing.
    if (event->type() == QEvent::ShortcutOverride && (m_owner || m_delegate)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            return true;
        }
    }
    const bool handled = QTextEdit::event(event);
    if (event->type() == QEvent::Paint)
        paintRing();
    return handled;
}

void TQBorderedTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    markRingNeedsDisplay();
}

void TQBorderedTextView::focusOutEvent(QFocusEvent* event)
{
    // The owner ends its editing first, whatever the text view then does. A
    // popup menu of the view's own does not end it, nor another window coming
    // to the front (a panel, another application): the view stays its
    // window's focus and gets the keyboard back with the window.
    if (m_owner && !TQBorderedTextView::keepsEditingOnFocusOut(*event))
        if (VRL_CanvasHost* c = canvasOf(m_owner))
            c->endEditingTextBox(*m_owner);
    QTextEdit::focusOutEvent(event);
    markRingNeedsDisplay();
}

bool TQBorderedTextView::keepsEditingOnFocusOut(const QFocusEvent& event)
{
    // A menu of the menu bar closed with Escape leaves the bar the keyboard
    // for a moment (to walk its titles), then hands it back: the editing
    // goes on.
    return event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason
        || event.reason() == Qt::MenuBarFocusReason;
}

void TQBorderedTextView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    // The window gained or lost the focus: the ring follows when the view is
    // its window's focus widget.
    if (event->type() == QEvent::ActivationChange && window() && window()->focusWidget() == this)
        markRingNeedsDisplay();
}

void TQBorderedTextView::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool isEscape = event->key() == Qt::Key_Escape || (!text.isEmpty() && text.at(0) == QChar(27));
    if (!isEscape) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    escape();
    event->accept();
}

void TQBorderedTextView::escape()
{
    // The document is found before editing ends: ending lets the owner go.
    auto* host = dynamic_cast<VRL_AnnotationRibbonHost*>(documentOf(m_owner));
    if (m_delegate)
        m_delegate->endEditing();
    if (host)
        host->turnOffCurrentActionForSegment(host->selectedAnnotationRibbonSegment());
}
