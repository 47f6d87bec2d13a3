/*
 * Provides two in-place editors for form text: a line editor drawn as a row of equal cells and a
 * frame that shows an ordinary editor turned. The cell editor keeps QLineEdit's text, selection
 * and key handling but replaces its painting and left button handling, with both based on the same
 * cell width. The frame puts the editor in a graphics scene and turns it there; place() must have
 * run before editorPoint() gives useful answers.
 */
#include "platform/pdfview/PDFFormEditors.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plat {

// ---- comb ------------------------------------------------------------------------------------

PDFCombLineEdit::PDFCombLineEdit(int cells, QWidget* parent)
    : QLineEdit(parent)
    , m_cells(std::max(1, cells))
{
    setMaxLength(m_cells);
    // Its own drawing follows every change, not only the parts a line editor repaints.
    auto repaint = [this] { update(); };
    connect(this, &QLineEdit::textChanged, this, repaint);
    connect(this, &QLineEdit::cursorPositionChanged, this, repaint);
    connect(this, &QLineEdit::selectionChanged, this, repaint);
}

QRectF PDFCombLineEdit::cellRect(int index) const
{
    const double w = double(width()) / m_cells;
    return QRectF(index * w, 0, w, height());
}

// Rounds to the nearest cell border: with cells 20 wide, x = 29 gives 1 and x = 31 gives 2. The
// result stops at the end of the text, so a click in an empty cell puts the caret behind the last
// character.
int PDFCombLineEdit::positionAt(const QPointF& point) const
{
    const double w = double(width()) / m_cells;
    return std::clamp(int(std::lround(point.x() / w)), 0, int(text().size()));
}

void PDFCombLineEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.base());
    QPen divider(pal.color(QPalette::Mid));
    divider.setCosmetic(true);
    p.setPen(divider);
    for (int i = 1; i < m_cells; ++i) {
        const double x = cellRect(i).left();
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    const QString shown = displayText();
    // Without a selection from and to are both -1, so no cell counts as selected below.
    const int from = hasSelectedText() ? selectionStart() : -1;
    const int to = from + int(selectedText().size());
    p.setFont(font());
    for (int i = 0; i < shown.size() && i < m_cells; ++i) {
        const QRectF cell = cellRect(i);
        const bool selected = i >= from && i < to;
        if (selected)
            p.fillRect(cell, pal.highlight());
        p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(cell, Qt::AlignCenter, shown.mid(i, 1));
    }
    if (hasFocus() && !hasSelectedText()) {
        // When every cell is full the caret belongs at the right edge; it is pulled in by a pixel
        // to stay visible.
        const double x = std::min(cellRect(cursorPosition()).left(), width() - 1.0);
        p.setPen(QPen(pal.color(QPalette::Text), 1));
        p.drawLine(QPointF(x + 0.5, 2), QPointF(x + 0.5, height() - 2));
    }
}

void PDFCombLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLineEdit::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // The fixed end of a selection that mouseMoveEvent() draws out from here.
    m_anchor = positionAt(event->position());
    setCursorPosition(m_anchor);
    event->accept();
}

void PDFCombLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QLineEdit::mouseMoveEvent(event);
    const int at = positionAt(event->position());
    // The length is negative when dragging to the left of the anchor, which setSelection()
    // accepts.
    setSelection(m_anchor, at - m_anchor);
    event->accept();
}

// ---- turned ----------------------------------------------------------------------------------

PDFTurnedEditorFrame::PDFTurnedEditorFrame(QWidget* editor, QWidget* parent)
    : QGraphicsView(parent)
    , m_editor(editor)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    // The proxy owns the editor from now on, and the scene belongs to this frame, so deleting the
    // frame deletes the editor.
    m_proxy = scene->addWidget(editor);
}

void PDFTurnedEditorFrame::place(const QRect& viewRect, int angle)
{
    // Brings the angle into 0 to 359: -90 becomes 270.
    m_angle = ((angle % 360) + 360) % 360;
    const bool across = m_angle == 90 || m_angle == 270;
    // The editor is sized as it is before turning: a 20 by 100 rectangle at 90 degrees needs an
    // editor 100 by 20.
    const QSize size = across ? viewRect.size().transposed() : viewRect.size();
    m_proxy->setRotation(0);
    m_proxy->resize(size);
    // Turning about the middle of the new size keeps the centre in place, so the origin is set
    // after the resize.
    m_proxy->setTransformOriginPoint(size.width() / 2.0, size.height() / 2.0);
    m_proxy->setRotation(m_angle);
    scene()->setSceneRect(m_proxy->sceneBoundingRect());
    if (geometry() != viewRect)
        setGeometry(viewRect);
    centerOn(m_proxy->sceneBoundingRect().center());
}

QPointF PDFTurnedEditorFrame::editorPoint(const QPointF& parentPoint) const
{
    const QPointF inFrame = parentPoint - QPointF(pos());
    return m_proxy->mapFromScene(mapToScene(inFrame.toPoint()));
}

void PDFTurnedEditorFrame::focusEditor()
{
    // Focus is passed down in three steps, to the view, the scene's item and the widget itself.
    setFocus(Qt::OtherFocusReason);
    scene()->setFocusItem(m_proxy, Qt::OtherFocusReason);
    m_editor->setFocus(Qt::OtherFocusReason);
}

} // namespace plat
