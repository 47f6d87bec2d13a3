// The page view's painting, mouse and keys, and text selection.
#include "platform/pdfview/PDFView.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/BandedFill.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/pdfview/PDFRenderScheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace plat {

// ---- selection ---------------------------------------------------------------------------

void PDFView::setCurrentSelection(const PDFSelection& selection)
{
    setCurrentSelection(selection, false);
}

// The bool is unnamed and ignored, so both overloads behave the same. The selection is stored
// before the signal and the notification go out, so a listener that reads it back sees the new
// one. Both are sent on every call, even when the new selection equals the old.
void PDFView::setCurrentSelection(const PDFSelection& selection, bool)
{
    m_selection = selection;
    viewport()->update();
    emit selectionChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::SelectionChanged, this);
}

void PDFView::clearSelection()
{
    // Returning early keeps a click with nothing selected from repainting and telling every
    // listener about a change that did not happen.
    if (m_selection.isEmpty())
        return;
    setCurrentSelection(PDFSelection());
}

// Highlights are kept apart from the current selection: replacing them repaints but sends no
// selection change, and copy() does not see them.
void PDFView::setHighlightedSelections(const std::vector<PDFSelection>& selections)
{
    m_highlighted = selections;
    viewport()->update();
}

// Scrolls to the part of the selection on its first page only. A page that is not in this view, or
// a selection with no area on that page, leaves the position alone.
void PDFView::scrollSelectionToVisible()
{
    if (m_selection.isEmpty())
        return;
    auto page = m_selection.pages().front();
    const QRectF b = m_selection.boundsForPage(page.get());
    if (indexOf(page.get()) >= 0 && !b.isEmpty()) {
        // Not a navigation step: keep the history as it is.
        const PDFNavigationHistory history = m_history;
        goToRect(b, page);
        m_history = history;
    }
}

// Returns false, with the clipboard untouched, when there is no document, nothing is selected or
// the document forbids copying.
bool PDFView::copy()
{
    if (!m_document || m_selection.isEmpty() || !m_document->allowsCopying())
        return false;
    auto* mime = new QMimeData;
    mime->setText(m_selection.string());
    mime->setHtml(m_selection.html());
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

// Gathers the full character range of each page in the layout; pages without text add nothing. The
// result goes through setCurrentSelection, so listeners are told even if it turns out empty.
void PDFView::selectAll()
{
    PDFSelection all;
    for (size_t i = 0; i < m_layout.pageCount(); ++i) {
        auto page = pageAt(i);
        const qint64 n = page ? page->numberOfCharacters() : 0;
        if (n > 0)
            all.addSelection(page->selectionForRange(0, n));
    }
    setCurrentSelection(all);
}

// Points are in the coordinates of their own page. On one page the page itself does the work;
// across pages the ends are first put in document order, so dragging backwards gives the same text
// as dragging forwards. A missing page, or one not in this view, gives an empty selection.
PDFSelection PDFView::selectionBetween(const std::shared_ptr<PDFPage>& a, const QPointF& pa,
    const std::shared_ptr<PDFPage>& b, const QPointF& pb) const
{
    if (!a || !b)
        return {};
    if (a == b)
        return a->selectionFromPointToPoint(pa, pb);
    const long indexA = indexOf(a.get()), indexB = indexOf(b.get());
    if (indexA < 0 || indexB < 0)
        return {};
    size_t ia = size_t(indexA), ib = size_t(indexB);
    QPointF from = pa, to = pb;
    // Pages and points must be swapped together, since each point only has meaning on its own
    // page. A drag from page 5 back to page 2 becomes one from page 2 to page 5.
    if (ia > ib) {
        std::swap(ia, ib);
        std::swap(from, to);
    }
    // From the start point to the end of its page, whole pages between, the
    // start of the last page to the end point.
    const auto first = pageAt(ia);
    const auto last = pageAt(ib);
    const QRectF fb = first->boundsForBox(m_box);
    const QRectF lb = last->boundsForBox(m_box);
    // PDF page coordinates grow upwards while QRectF calls the smaller y its top, so right() with
    // top() is the lower right corner of the page, where its text ends. The last page below uses
    // left() with bottom(), its upper left corner, for the same reason.
    PDFSelection sel = first->selectionFromPointToPoint(from, QPointF(fb.right(), fb.top()));
    for (size_t i = ia + 1; i < ib; ++i) {
        auto page = pageAt(i);
        const qint64 n = page ? page->numberOfCharacters() : 0;
        if (n > 0)
            sel.addSelection(page->selectionForRange(0, n));
    }
    sel.addSelection(last->selectionFromPointToPoint(QPointF(lb.left(), lb.bottom()), to));
    return sel;
}

// ---- painting ---------------------------------------------------------------------------------

void PDFView::drawPage(const std::shared_ptr<PDFPage>& page, QPainter& painter)
{
    const QRectF bounds = boxBoundsOf(*page);
    painter.fillRect(bounds, Qt::white);
    if (const auto* image = m_render->image(page.get())) {
        // The image may be from an earlier scale while the new one renders.
        painter.save();
        const QRectF target = pageRectInView(*page);
        // The image is placed by the page's rectangle in the view, so the page transform has to go
        // first or it would be applied twice. The clip set by paintEvent stays in force.
        painter.resetTransform();
        // Smoothing is only needed when an image of another scale is stretched to fit; at the same
        // scale it would merely cost time and could soften the text.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(image->scale - m_scale) > 1e-9);
        painter.drawImage(target, image->image);
        painter.restore();
    }
}

// Draws nothing here. paintEvent calls it after the page and its selections, in page coordinates
// but without the clip to the page, so drawing may reach past the page's edge.
void PDFView::drawPagePost(const std::shared_ptr<PDFPage>&, QPainter&) { }

void PDFView::drawSelection(
    QPainter& painter, const PDFPage& page, const PDFSelection& selection, const QColor& color)
{
    // Only a selection on the page reads the text of its pages (a find's
    // highlights are on every page of the document).
    const auto& ranges = selection.ranges();
    if (std::none_of(ranges.begin(), ranges.end(), [&](const auto& r) { return r.page.get() == &page; }))
        return;
    // One rectangle is filled for each line, so the colour follows the text instead of covering a
    // single box around the whole selection.
    for (const auto& line : selection.selectionsByLine()) {
        const QRectF b = line.boundsForPage(&page);
        if (!b.isEmpty())
            painter.fillRect(b, color);
    }
}

// For each visible page the order is shadow, page, highlights, selection, then the overlay and
// form focus. Rendering is only requested here, never waited for: a page without an up to date
// image is painted with what there is.
void PDFView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!m_document || m_document->isLocked())
        return;
    m_forms->placeEditor();
    const double wanted = m_scale;
    const auto visible = visiblePages();
    QColor selColor = palette().color(QPalette::Highlight);
    selColor.setAlpha(110);
    for (const auto& page : visible) {
        const QTransform t = pageToViewTransform(*page);
        const QRectF rect = pageRectInView(*page);
        if (m_pageBreaks)
            fillInBands(painter, rect.translated(1.5, 1.5), QColor(0, 0, 0, 60)); // shadow
        painter.save();
        // The rectangle is in view coordinates, so the clip must be set before the page transform
        // is.
        painter.setClipRect(rect);
        painter.setWorldTransform(t);
        drawPage(page, painter);
        for (const auto& h : m_highlighted) {
            QColor c = h.color().isValid() ? h.color() : QColor(255, 235, 0);
            // Colours go over the finished page, so their alpha is capped at 120 to keep the text
            // readable. The default yellow, with alpha 255, is drawn at 120, while a colour with
            // alpha 80 keeps it.
            c.setAlpha(std::min(c.alpha(), 120));
            drawSelection(painter, *page, h, c);
        }
        if (!m_selection.isEmpty())
            drawSelection(painter, *page, m_selection, selColor);
        painter.restore();
        painter.save();
        painter.setWorldTransform(t);
        drawPagePost(page, painter);
        m_forms->drawFocus(*page, painter);
        painter.restore();
        m_render->touch(page.get());
        if (m_render->needsRender(*page, wanted))
            requestRender(page, wanted);
    }
    // Pages gone from sight give up their display lists (their images stay cached).
    QHash<const PDFPage*, std::weak_ptr<PDFPage>> shown;
    for (const auto& page : visible)
        shown.insert(page.get(), page);
    // After the swap m_shown holds the pages of this paint and shown those of the one before. If
    // pages 2 and 3 were visible and now 3 and 4 are, only page 2 is released below. The weak
    // pointers keep no page alive in between.
    std::swap(m_shown, shown);
    m_render->cancelExcept(pagesInSight());
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (!m_shown.contains(it.key()))
            releaseIfHidden(it.value().lock());
}

void PDFView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page images kept are a few screenfuls of the view.
    const double dpr = viewport()->devicePixelRatioF();
    // Four bytes for each device pixel: a viewport of 800 by 600 at a ratio of 2 gives 800 * 600 *
    // 2 * 2 * 4 = 7,680,000 bytes.
    m_render->setViewBytes(qint64(double(viewport()->width()) * viewport()->height() * dpr * dpr * 4));
    if (m_autoScales)
        relayout(true);
    else
        updateScrollBars();
    // Before the window is first shown the panel is not "visible" yet, but it
    // must follow the view's first real size all the same.
    if (m_passwordPanel && !m_passwordPanel->isHidden())
        placePasswordPanel();
}

void PDFView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The view has its size and scale now, and the window paints it only
    // after everything else is shown and laid out: its first pages start
    // rendering at once, with the scale and pages that paint will draw.
    requestRendersInSight();
}

void PDFView::scrollContentsBy(int, int)
{
    // When the view moves the scroll bars itself, the current page is not worked out again from
    // the scroll position.
    if (!m_programmaticScroll)
        recomputeCurrentPage();
    viewport()->update();
}

// ---- mouse and keys --------------------------------------------------------------------------

void PDFView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_layout.pageCount() == 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->position();
    auto page = pageForPoint(pos, true);
    if (!page)
        return;
    // A form field takes the press (it is filled in where it stands).
    if (m_forms->mousePress(pos)) {
        m_dragging = false;
        m_pressedLink.reset();
        return;
    }
    const QPointF pagePoint = convertPointToPage(pos, *page);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A third click is a press soon after a double click and close to it. With an interval of 400
    // ms, a press 300 ms later and moved by (3, 2) counts, as 3 + 2 is below 6; one moved by (3,
    // 3) does not.
    const bool triple = m_lastDoubleClickMs >= 0
        && now - m_lastDoubleClickMs <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (pos - m_lastDoubleClickPos).manhattanLength() < 6;
    // Cleared on use, so a fourth quick click starts afresh instead of selecting the line again.
    m_lastDoubleClickMs = -1;
    if (triple) {
        setCurrentSelection(page->selectionForLineAtPoint(pagePoint));
        m_dragging = false;
        return;
    }
    // Extends from the anchor of the last drag, which is left unchanged, so repeated Shift clicks
    // all measure from the same point.
    if (event->modifiers() & Qt::ShiftModifier && m_dragPage) {
        setCurrentSelection(selectionBetween(m_dragPage, m_dragStart, page, pagePoint));
        m_dragging = true;
        return;
    }
    // A press on a link is followed on release (over the same link).
    m_pressedLink.reset();
    if (auto annotation = annotationAtPoint(pos); annotation && isClickableAnnotation(*annotation)) {
        m_pressedLink = annotation;
        m_pressedLinkPos = pos;
        m_dragging = false;
        return;
    }
    m_dragPage = page;
    // The anchor is kept in page coordinates, so it stays on the same text if the view scrolls or
    // zooms during the drag.
    m_dragStart = pagePoint;
    m_dragging = true;
    clearSelection();
}

void PDFView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursorForAreaOfInterest(areaOfInterestForMouse(*event));
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if (m_pressedLink) {
        // Dragging off the link gives the click up.
        if ((event->position() - m_pressedLinkPos).manhattanLength() >= QApplication::startDragDistance()
            && annotationAtPoint(event->position()) != m_pressedLink)
            m_pressedLink.reset();
        return;
    }
    if (!m_dragging) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    auto page = pageForPoint(event->position(), true);
    if (!page || !m_dragPage)
        return;
    // The selection is rebuilt from the anchor on each move, so moving back towards the start
    // shrinks it again.
    setCurrentSelection(
        selectionBetween(m_dragPage, m_dragStart, page, convertPointToPage(event->position(), *page)));
}

void PDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        // The link moves into a local and the member is cleared before the action runs, so the
        // action finds no press still pending.
        if (auto link = std::move(m_pressedLink)) {
            m_pressedLink.reset();
            if (annotationAtPoint(event->position()) == link)
                performAnnotationAction(*link);
            return;
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void PDFView::leaveEvent(QEvent* event)
{
    viewport()->unsetCursor();
    QAbstractScrollArea::leaveEvent(event);
}

void PDFView::contextMenuEvent(QContextMenuEvent* event)
{
    // Delivered through the viewport: the position is in viewport pixels.
    QMenu* menu = menuForEvent(QPointF(event->pos()));
    if (!menu)
        return;
    // popup() returns at once while the menu stays open, so the menu deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void PDFView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    auto page = pageForPoint(event->position(), false);
    if (!page)
        return;
    setCurrentSelection(page->selectionForWordAtPoint(convertPointToPage(event->position(), *page)));
    // Without this, a small movement before the button comes up would replace the word with a drag
    // selection. The time and place stored next let mousePressEvent recognise a third click.
    m_dragging = false;
    m_lastDoubleClickMs = QDateTime::currentMSecsSinceEpoch();
    m_lastDoubleClickPos = event->position();
}

// An active form field is offered each key first, so copying, selecting all and Space can act on
// its text rather than on the page.
void PDFView::keyPressEvent(QKeyEvent* event)
{
    if (m_forms->keyPress(*event))
        return;
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool continuous = isContinuous(m_mode);
    switch (event->key()) {
    case Qt::Key_Home:
        goToFirstPage();
        return;
    case Qt::Key_End:
        goToLastPage();
        return;
    case Qt::Key_PageDown:
        if (!continuous) {
            goToNextPage();
            return;
        }
        // In the continuous modes the key goes on to the base class, which scrolls by a page step.
        break;
    case Qt::Key_PageUp:
        if (!continuous) {
            goToPreviousPage();
            return;
        }
        break;
    case Qt::Key_Space: {
        // Space scrolls a screenful down, Shift-Space up (a page in a
        // single-page mode that shows all of it).
        const bool up = event->modifiers() & Qt::ShiftModifier;
        QScrollBar* bar = verticalScrollBar();
        // A page that fits the view has its bar at minimum and maximum at once, so each press
        // turns the page. On a taller page Space scrolls until the bar reaches its end, and the
        // next press turns.
        if (!continuous && (up ? bar->value() == bar->minimum() : bar->value() == bar->maximum())) {
            if (up)
                goToPreviousPage();
            else
                goToNextPage();
        } else {
            bar->triggerAction(up ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
        }
        return;
    }
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace plat
