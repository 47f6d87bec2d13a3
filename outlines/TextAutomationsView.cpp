/*
 * Lets the user draw, move and reshape rectangles over the pages of a PDF, and reports changes to
 * them through rectsChanged. The rectangles are kept once, in the space of even pages; shiftFor
 * gives the sideways shift for the page at hand when they are drawn, hit or measured against text.
 * A press picks or creates a rectangle, moves recompute it from its shape at the press, and the
 * release drops tiny ones and evens out the margins. m_active is an index into m_rects, or -1 when
 * there are none.
 */
#include "outlines/TextAutomationsView.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/ui/ModifierKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// The platform's rule: lower and left borders inside, upper and right outside.
bool inRect(const QPointF& p, const QRectF& r)
{
    // Half-open on both axes, so a point on the border shared by two touching rectangles belongs
    // to one of them, and a rectangle without width or height holds no point.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// In page units, to each side of a border: a corner's handle is a square of 12 by 12.
constexpr double kHandle = 6;

} // namespace

VRL_TextAutomationsView::VRL_TextAutomationsView(QWidget* parent)
    : plat::PDFView(parent)
{
    setDisplayBox(plat::PDFDisplayBox::Media);
    // The view is narrow beside the sheet's settings: fit the page's width,
    // so that the user sees a contents line and the page number at its end.
    setAutoScales(true);
    // Without tracking, moves would arrive only with a button held, and the cursor could not
    // change over a border.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void VRL_TextAutomationsView::setInterestingRects(const QList<QRectF>& rects)
{
    m_rects = rects;
    m_active = m_rects.isEmpty() ? -1 : 0;
    viewport()->update();
    emit rectsChanged();
}

void VRL_TextAutomationsView::setEvenPageOffset(double offset)
{
    m_offset = offset;
    viewport()->update();
}

void VRL_TextAutomationsView::setPageRange(qint64 first, qint64 last)
{
    m_first = first;
    m_last = last;
    viewport()->update();
}

qint64 VRL_TextAutomationsView::indexOfPage(const plat::PDFPage& page) const
{
    const auto pdf = document();
    return pdf ? pdf->indexForPage(&page) : -1;
}

// Tests the rectangles in list order and returns the first one hit, so where two overlap the
// earlier one wins. Page coordinates grow upwards, so QRectF's bottom(), its largest y, is the
// upper border on the page.
int VRL_TextAutomationsView::elementForPoint(const QPointF& p, qint64 pageIndex, int* index) const
{
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRectF r = m_rects.at(i).translated(shiftFor(pageIndex), 0);
        const auto corner = [&](double x, double y) {
            return inRect(p, QRectF(x - kHandle, y - kHandle, 2 * kHandle, 2 * kHandle));
        };
        int element = None;
        // Corners go before edges because the edge strips run into the corner squares; tested the
        // other way round, part of a corner would count as an edge. The inside comes last for the
        // same reason.
        if (corner(r.left(), r.bottom()))
            element = TopLeft;
        else if (corner(r.right(), r.bottom()))
            element = TopRight;
        else if (corner(r.right(), r.top()))
            element = BottomRight;
        else if (corner(r.left(), r.top()))
            element = BottomLeft;
        else if (inRect(p, QRectF(r.left(), r.bottom() - kHandle, r.width(), 2 * kHandle)))
            element = Top;
        else if (inRect(p, QRectF(r.right() - kHandle, r.top(), 2 * kHandle, r.height())))
            element = Right;
        else if (inRect(p, QRectF(r.left(), r.top() - kHandle, r.width(), 2 * kHandle)))
            element = Bottom;
        else if (inRect(p, QRectF(r.left() - kHandle, r.top(), 2 * kHandle, r.height())))
            element = Left;
        else if (p == r.center())
            element = Centre;
        else if (inRect(p, r))
            element = Inside;
        if (element != None) {
            if (index)
                *index = i;
            return element;
        }
    }
    if (index)
        *index = -1;
    return None;
}

void VRL_TextAutomationsView::drawPagePost(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    plat::PDFView::drawPagePost(page, painter);
    if (!page)
        return;
    const qint64 index = indexOfPage(*page);
    const QTransform toView = pageToViewTransform(*page);
    const QRectF pageRect = pageRectInView(*page);
    painter.save();
    // The rectangles are mapped to view coordinates by toView, so the painter's own transform has
    // to go. Pen widths then stay the same at each zoom.
    painter.resetTransform();
    QPainterPath inside;
    for (const QRectF& r : m_rects)
        inside.addRect(toView.mapRect(r.translated(shiftFor(index), 0)));
    // Only pages in the range are dimmed around the rectangles; the outlines below are drawn on
    // pages outside it as well.
    if (index >= m_first && index <= m_last && !m_rects.isEmpty()) {
        QPainterPath outside;
        outside.addRect(pageRect);
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 90));
    }
    for (int i = 0; i < m_rects.size(); ++i) {
        painter.setPen(
            QPen(i == m_active ? QColor(30, 100, 230) : QColor(120, 120, 120), i == m_active ? 2 : 1));
        painter.drawRect(toView.mapRect(m_rects.at(i).translated(shiftFor(index), 0)));
    }
    painter.restore();
}

void VRL_TextAutomationsView::mousePressEvent(QMouseEvent* event)
{
    const auto page = pageForPoint(event->position(), false);
    if (!page || event->button() != Qt::LeftButton) {
        plat::PDFView::mousePressEvent(event);
        return;
    }
    setFocus();
    m_dragPage = page;
    m_press = convertPointToPage(event->position(), *page);
    const qint64 index = indexOfPage(*page);
    int hit = -1;
    m_dragging = elementForPoint(m_press, index, &hit);
    if (m_dragging == None) {
        // A new rectangle, in the space of even pages. It replaces those
        // drawn before unless Caps Lock is on, which adds a column.
        if (!plat::ModifierKeys::isCapsLockKeyDown())
            m_rects.clear();
        m_rects.append(QRectF(m_press.x() - shiftFor(index), m_press.y(), 0, 0));
        m_active = int(m_rects.size()) - 1;
        // The new rectangle has no size yet, and dragging its lower right corner lets it grow. A
        // drag the other way works too, because mouseMoveEvent sorts the borders.
        m_dragging = BottomRight;
    } else {
        m_active = hit;
    }
    m_startRect = m_rects.at(m_active);
    viewport()->update();
}

Qt::CursorShape VRL_TextAutomationsView::cursorForElement(int element)
{
    switch (element) {
    case TopLeft:
    case TopRight:
    case BottomRight:
    case BottomLeft:
        return Qt::SizeAllCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void VRL_TextAutomationsView::mouseMoveEvent(QMouseEvent* event)
{
    // Escape can clear the rectangles in the middle of a drag and leave m_active at -1, so
    // m_dragging alone is not enough to go on.
    if (m_dragging == None || !m_dragPage || m_active < 0) {
        // Over a corner or an edge the cursor tells how a drag reshapes.
        const auto page = pageForPoint(event->position(), false);
        const int element = page
            ? elementForPoint(convertPointToPage(event->position(), *page), indexOfPage(*page))
            : int(None);
        viewport()->setCursor(cursorForElement(element));
        return;
    }
    const QPointF p = convertPointToPage(event->position(), *m_dragPage);
    // Only the distance from the press counts, so the page's shift drops out. It is added to the
    // shape at the press, not to the last one, so rounding does not build up.
    const QPointF d = p - m_press;
    double x0 = m_startRect.left(), x1 = m_startRect.right();
    double y0 = m_startRect.top(), y1 = m_startRect.bottom();
    switch (m_dragging) {
    case Inside:
    case Centre:
        x0 += d.x(), x1 += d.x(), y0 += d.y(), y1 += d.y();
        break;
    default:
        // The elements act as bits here: a corner matches one test for x and one for y, an edge
        // just one of the four. Dragging Right by 10 changes only x1.
        if (m_dragging & (TopLeft | Left | BottomLeft))
            x0 += d.x();
        if (m_dragging & (TopRight | Right | BottomRight))
            x1 += d.x();
        if (m_dragging & (TopLeft | Top | TopRight))
            y1 += d.y();
        if (m_dragging & (BottomLeft | Bottom | BottomRight))
            y0 += d.y();
        break;
    }
    // A border dragged past its opposite swaps with it: x0 = 100 and x1 = 60 give a rectangle from
    // 60 to 100.
    m_rects[m_active]
        = QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
    viewport()->update();
}

void VRL_TextAutomationsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging == None) {
        plat::PDFView::mouseReleaseEvent(event);
        return;
    }
    m_dragging = None;
    // A click without a drag makes no rectangle.
    if (m_active >= 0 && (m_rects.at(m_active).width() < 2 || m_rects.at(m_active).height() < 2)) {
        m_rects.removeAt(m_active);
        m_active = m_rects.isEmpty() ? -1 : int(m_rects.size()) - 1;
    }
    // Alt keeps the margins as drawn.
    if (!(event->modifiers() & Qt::AltModifier))
        normalizeRects();
    viewport()->update();
    emit rectsChanged();
}

QRectF VRL_TextAutomationsView::textBounds(const plat::PDFPage& page, const QRectF& rect)
{
    const plat::PDFSelection selection = page.selectionForRect(rect);
    if (selection.isEmpty())
        return {};
    const QRectF bounds = selection.boundsForPage(&page);
    // Bounds that are not finite count as no text, so callers need only test for a null rectangle.
    return std::isfinite(bounds.x()) ? bounds : QRectF();
}

// Gives the rectangles an equal distance between their left border and their text, as measured on
// the current page. Those without text there are left alone, and so is the one that serves as
// reference.
void VRL_TextAutomationsView::normalizeRects()
{
    const auto page = currentPage();
    if (m_rects.size() < 2 || !page)
        return;
    const double shift = shiftFor(indexOfPage(*page));
    // Each rectangle's margin: where its text starts, from its left edge.
    std::vector<std::optional<double>> margins;
    for (const QRectF& r : m_rects) {
        const QRectF text = textBounds(*page, r.translated(shift, 0));
        margins.push_back(
            text.isNull() ? std::nullopt : std::optional<double>(text.left() - shift - r.left()));
    }
    double m = 0;
    int reference = -1;
    for (int i = 0; i < m_rects.size(); ++i)
        if (margins[size_t(i)] && *margins[size_t(i)] > m) {
            m = std::trunc(*margins[size_t(i)]);
            reference = i;
        }
    bool moved = false;
    for (int i = 0; i < m_rects.size(); ++i) {
        const auto& margin = margins[size_t(i)];
        if (i == reference || !margin || *margin == m)
            continue;
        // With a common margin of 10 and one of 4 here, d is 6 and the left border moves 6 to the
        // left. The right border stays, so the rectangle grows.
        const double d = m - *margin;
        QRectF& r = m_rects[i];
        r.setLeft(r.left() - d);
        moved = true;
    }
    if (moved) {
        viewport()->update();
        emit rectsChanged();
    }
}

std::optional<double> VRL_TextAutomationsView::detectColumnsAndOffset(double gap)
{
    const auto pdf = document();
    const auto page = currentPage();
    if (m_rects.size() != 1 || !pdf || !page)
        return std::nullopt;
    const QRectF r = m_rects.first();
    const qint64 p = indexOfPage(*page);
    // The neighbour in the range (1-based numbers as the fields show them);
    // a range of one page is its own neighbour, so no offset is found there.
    const qint64 c = p + 1, from = m_first + 1, to = m_last + 1;
    // In a range of 3 to 8, page 5 is compared with 6, and page 8, the last, with 7.
    const qint64 n = c < to ? c + 1 : (c > from ? c - 1 : c);
    const auto neighbour = pdf->pageAtIndex(n - 1);
    const auto edge = [&](const std::shared_ptr<plat::PDFPage>& on) {
        const QRectF text = on ? textBounds(*on, r) : QRectF();
        return text.isNull() ? 0.0 : text.left();
    };
    const double current = edge(page);
    const double other = neighbour ? edge(neighbour) : current;
    const bool odd = p % 2 == 1;
    // The offset is how far the text on the odd index lies to the right of that on the even one.
    // With left edges at 72 on index 4 and 90 on index 5 it is 18, whichever of the two is
    // current.
    const double offset = odd ? current - other : other - current;
    const double shift = odd ? offset : 0;

    QList<QRectF> columns;
    // Where the text of the column being scanned starts (a column is open).
    double start = 0;
    bool open = false;
    const auto close = [&](double end) {
        const QRectF text = textBounds(*page, QRectF(start, r.top(), end - start, r.height()));
        // Leaves 4 on each side of the text: text from 100 to 150 gives a column from 96, 58 wide.
        // Taking off the shift brings it into the space of even pages.
        if (!text.isNull())
            columns << QRectF(text.left() - 4 - shift, r.top(), text.width() + 8, r.height());
        open = false;
    };
    for (double sx = r.left(); sx < r.right() - 5; sx += 5) {
        // A window as wide as gap moves right in steps of 5. Text in it opens a column; the first
        // window without text closes it, so spaces narrower than gap do not divide a column.
        const QRectF text = textBounds(*page, QRectF(sx, r.top(), gap, r.height()));
        if (!open && !text.isNull()) {
            start = text.left();
            open = true;
        } else if (open && text.isNull()) {
            close(sx);
        }
    }
    // Text reaching the right edge closes the last column there.
    if (open)
        close(r.right());
    // Each column but the last is widened to 2 short of the next: with left borders at 96 and 200
    // the first becomes 102 wide.
    for (int i = 0; i + 1 < columns.size(); ++i)
        columns[i].setWidth(columns.at(i + 1).left() - columns.at(i).left() - 2);
    if (columns.size() >= 2)
        columns.last().setWidth(r.right() + shift - columns.last().left());
    m_rects = columns;
    m_active = m_rects.isEmpty() ? -1 : 0;
    // Rectangles and offset are both in place before rectsChanged, so a listener sees a matching
    // pair.
    m_offset = offset;
    viewport()->update();
    emit rectsChanged();
    return offset;
}

void VRL_TextAutomationsView::keyPressEvent(QKeyEvent* event)
{
    // Escape takes back the drawn areas first; with none it goes on (the
    // sheet cancels).
    if (event->key() == Qt::Key_Escape && !m_rects.isEmpty()) {
        m_rects.clear();
        m_active = -1;
        viewport()->update();
        emit rectsChanged();
        return;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_active >= 0) {
        m_rects.removeAt(m_active);
        // The first remaining rectangle becomes active, so pressing the key again removes the next
        // one.
        m_active = m_rects.isEmpty() ? -1 : 0;
        viewport()->update();
        emit rectsChanged();
        return;
    }
    plat::PDFView::keyPressEvent(event);
}
