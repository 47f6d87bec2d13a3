// The page view: its document, layout and scale, navigation, geometry,
// refresh and restorable state, and the hand-over to the render scheduler.
#include "platform/pdfview/PDFView.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/pdfview/PDFPageMeasurer.h"
#include "platform/pdfview/PDFRenderScheduler.h"
#include "platform/ui/PrintInfo.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

namespace plat {

namespace {

// Compares with half of PDFUnspecified rather than for equality, so an unspecified coordinate that
// went through some arithmetic still reads as missing. NaN fails the comparison and counts as
// missing too.
bool specified(double v)
{
    return v < PDFUnspecified * 0.5;
}

} // namespace

PDFView::PDFView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // The hooks capture this and read m_pages, m_layout and m_shown, so the scheduler must not
    // outlive those members; the destructor deletes it by hand for that reason.
    m_render = new PDFRenderScheduler(this);
    m_render->setHooks({
        [this](const PDFPage* page) { return indexOf(page) >= 0; },
        [this] { return pagesInSight(); },
        [this](const std::shared_ptr<PDFPage>& page) { releaseIfHidden(page); },
    });
    connect(m_render, &PDFRenderScheduler::imageReady, this, [this] { viewport()->update(); });
    connect(m_render, &PDFRenderScheduler::finished, this, &PDFView::renderFinished);
    m_measurer = new PDFPageMeasurer(this);
    // A page unlike the one that stood in for it moves the others.
    connect(m_measurer, &PDFPageMeasurer::sizesChanged, this, [this] { relayout(true); });
    // Qt no longer clears the viewport before a paint event, so painting has to cover the whole
    // exposed area itself, the gaps between pages included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_forms = new PDFFormFiller(*this);
}

PDFView::~PDFView()
{
    // The workers stop before the view's parts go.
    delete m_render;
    m_render = nullptr;
    delete m_measurer;
    m_measurer = nullptr;
}

// ---- document ----------------------------------------------------------------

void PDFView::setDocument(std::shared_ptr<PDFDocument> document)
{
    // Setting the document already shown changes nothing: scroll position, history and selection
    // stay, and no documentChanged() is sent.
    if (document == m_document)
        return;
    // The field in focus is let go while m_document is still the old document; after the swap it
    // would belong to a document the view no longer shows.
    m_forms->focusField(nullptr);
    m_render->cancelAll();
    m_render->clearImages();
    m_shown.clear();
    m_selection = PDFSelection();
    m_highlighted.clear();
    m_history.clear();
    m_dragging = false;
    m_dragPage.reset();
    auto& center = NotificationCenter::defaultCenter();
    // The observer is registered with the document as its sender, so it has to be removed before
    // m_document is replaced; afterwards the pointer needed to name it is gone.
    if (m_document)
        center.removeObserver(this, PDFNotification::DidReloadPages, m_document.get());
    m_document = std::move(document);
    // A large file's page tree found wrong after it opened: its pages change.
    if (m_document)
        center.addObserver(this, PDFNotification::DidReloadPages, m_document.get(),
            [this](const Notification& notification) {
                if (m_document.get() == notification.sender)
                    layoutDocumentView();
            });
    // relayout() restarts the measurer only when the page counts differ. Without this reset, a new
    // document with as many pages as the old one would be laid out with the old sizes.
    invalidateSizes();
    m_current.reset();
    m_layout.setShownRow(0);
    if (m_passwordPanel)
        m_passwordPanel->hide();
    // A locked document gets an empty layout from relayout(), so there is no current page to set
    // and nothing to render, just the password field.
    if (m_document && m_document->isLocked()) {
        relayout(false);
        showPasswordField();
    } else {
        relayout(false);
        if (m_document && m_document->pageCount() > 0)
            setCurrentPageInternal(m_document->pageAtIndex(0));
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        // The view opens at the first page's left edge: a page narrower than
        // a later one sits in the middle of the document's width.
        if (const auto first = m_document && m_document->pageCount() > 0 ? pageAt(0) : nullptr) {
            // Example: at scale 1 a first page 612 wide, centred over a widest page of 1224,
            // starts 306 to the right of it, and the bar goes to 306, which leaves just the margin
            // beside the page. When the whole width fits the viewport the bar's range is 0 and
            // setValue() has no effect.
            const double left = pageRectInView(*first).left() - m_layout.margin() * m_scale;
            if (left > 0)
                horizontalScrollBar()->setValue(int(std::floor(left)));
        }
        // The first pages start rendering now rather than at the first paint.
        requestRendersInSight();
    }
    viewport()->update();
    emit documentChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::DocumentChanged, this);
}

// ---- layout ----------------------------------------------------------------------

void PDFView::setDisplayMode(PDFDisplayMode mode)
{
    if (mode == m_mode)
        return;
    // The page is read before the mode changes, because the new layout may show another row.
    // goToDestinationInternal() then brings its row back, without a history entry.
    auto page = currentPage();
    m_mode = mode;
    relayout(false);
    if (page)
        goToDestinationInternal(PDFDestination { page });
    NotificationCenter::defaultCenter().post(PDFViewNotification::DisplayModeChanged, this);
}

void PDFView::setDisplaysPageBreaks(bool on)
{
    if (on == m_pageBreaks)
        return;
    m_pageBreaks = on;
    relayout(true);
}

void PDFView::setDisplaysAsBook(bool on)
{
    if (on == m_asBook)
        return;
    m_asBook = on;
    relayout(true);
}

void PDFView::setDisplayBox(PDFDisplayBox box)
{
    if (box == m_box)
        return;
    // m_box has to be set before relayout(), which hands it to the measurer. Page sizes depend on
    // the box, so the old measurements go as well as the images.
    m_box = box;
    m_render->setDisplayBox(box);
    emit pageImageChanged(nullptr);
    invalidateSizes();
    relayout(true);
    NotificationCenter::defaultCenter().post(PDFViewNotification::DisplayBoxChanged, this);
}

void PDFView::layoutDocumentView()
{
    // Pages may have been added or removed: drop what belongs to pages gone.
    if (m_document) {
        const auto document = m_document;
        m_render->dropImages(
            [document](const PDFPage* page) { return document->indexForPage(page) == PDFNotFound; });
    }
    invalidateSizes();
    relayout(true);
    // relayout() has cleared m_pageIndex by now, so indexOf() asks the document itself whether the
    // page is still there.
    const auto current = m_current.lock();
    if (!current || indexOf(current.get()) < 0) {
        // The page shown has gone (replaced or removed): the page now in its
        // place is the current one, so the page number matches what is shown.
        recomputeCurrentPage();
        // recomputeCurrentPage() changes nothing when no page has a visible area, for instance in
        // a viewport of no size. currentPage() then falls back to the first page.
        const auto now = m_current.lock();
        if (!now || indexOf(now.get()) < 0)
            if (auto p = currentPage())
                setCurrentPageInternal(p);
    }
    emit layoutChanged();
}

QWidget* PDFView::documentView() const
{
    return viewport();
}

QSizeF PDFView::documentSize() const
{
    return m_layout.documentSize() * m_scale;
}

// Rebuilds the page slots empty, with sizes alone; pageAt() loads the page objects when they are
// needed, so laying out a long document doesn't load its pages. A missing or locked document gives
// no slots.
void PDFView::relayout(bool keepPosition)
{
    // The position must be read before the slots are cleared. Even if the document has changed
    // already, m_pageIndex and m_layout still describe the former layout, so the place on screen
    // can be worked out from them.
    auto keep = keepPosition ? currentDestination() : PDFDestination {};
    m_pages.clear();
    m_pageIndex.clear();
    std::vector<QSizeF> sizes;
    if (m_document && !m_document->isLocked()) {
        // A negative count would turn into a huge size_t, so it is raised to 0 first.
        const size_t n = size_t(std::max(0, m_document->pageCount()));
        // sizesChanged leads back to relayout(), and with equal counts the measurements so far are
        // kept. Starting again each time would throw them away and measuring would never get
        // ahead.
        if (m_measurer->count() != n)
            m_measurer->start(m_document, m_box, m_render->busy());
        // Pages not measured yet take the first page's size meanwhile.
        const QSizeF standIn = m_measurer->isMeasured(0) ? m_measurer->size(0) : QSizeF(612, 792);
        sizes.resize(n);
        for (size_t i = 0; i < n; ++i)
            sizes[i] = m_measurer->isMeasured(i) ? m_measurer->size(i) : standIn;
    }
    m_pages.resize(sizes.size());
    m_layout.layOut(sizes, m_mode, m_pageBreaks, m_asBook, m_layout.shownRow());
    if (m_autoScales) {
        // The fit is read after layOut() because it depends on the new document size. The clamp
        // comes after the delegate, so its answer can't leave the limits: with m_maxScale at 5, an
        // answer of 7 gives 5. If the delegate holds the scale where it is, s equals m_scale and
        // no change is announced.
        const double fit = scaleFactorForSizeToFit();
        if (fit > 0 && std::abs(fit - m_scale) > 1e-9) {
            double s = m_delegate ? m_delegate->willChangeScaleFactor(*this, fit) : fit;
            s = std::clamp(s, m_minScale, m_maxScale);
            if (s != m_scale) {
                m_scale = s;
                emit scaleChanged();
                NotificationCenter::defaultCenter().post(PDFViewNotification::ScaleChanged, this);
            }
        }
    }
    updateScrollBars();
    // If the page has left the document, the bars stay where their new ranges put them. This can
    // run relayout() once more through showRowOf(), but with keepPosition false, so it does not
    // recurse further.
    if (keepPosition && keep.page() && indexOf(keep.page().get()) >= 0)
        goToDestinationInternal(keep);
    viewport()->update();
}

void PDFView::updateScrollBars()
{
    const QSize vp = viewport()->size();
    const QSizeF doc = m_layout.documentSize() * m_scale;
    // Rounded up so the last fraction of a pixel can be reached: a document 1000.2 wide in a
    // viewport of 800 gives a range of 0 to 201. One that fits gives 0 to 0. Qt pulls the bar's
    // value into the new range, which may scroll the view.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(doc.width())) - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(doc.height())) - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(20);
}

QPointF PDFView::documentOrigin() const
{
    return m_layout.origin(QSizeF(viewport()->size()), m_scale,
        QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

// Gives the page's slot, or -1 for null, for a page outside the document and while nothing is laid
// out. The hash answers for pages already loaded; others cost a search in the document.
long PDFView::indexOf(const PDFPage* page) const
{
    if (!page || m_pages.empty())
        return -1;
    const auto it = m_pageIndex.constFind(page);
    if (it != m_pageIndex.constEnd())
        return *it;
    // A page loaded elsewhere: find it in the document.
    const qint64 i = m_document ? m_document->indexForPage(page) : PDFNotFound;
    // The document may have gained pages since the last relayout(). An index past the slots has no
    // geometry yet, so the page counts as not shown.
    if (i == PDFNotFound || i >= qint64(m_pages.size()))
        return -1;
    // Called for its side effect: it fills the slot and m_pageIndex for later lookups.
    pageAt(size_t(i));
    return long(i);
}

// Loads a slot's page on first use. An index out of range gives null, and a slot the document
// could not fill is tried again on the next call.
std::shared_ptr<PDFPage> PDFView::pageAt(size_t i) const
{
    if (i >= m_pages.size())
        return nullptr;
    auto& page = m_pages[i];
    if (!page && m_document) {
        // m_pageIndex is keyed by raw pointers. The shared pointer kept in the slot keeps the page
        // alive, so its address can't be reused by another page while the entry stands; the two
        // containers must be cleared together, as relayout() does.
        page = m_document->pageAtIndex(qint64(i));
        if (page)
            m_pageIndex.insert(page.get(), int(i));
    }
    return page;
}

std::pair<size_t, size_t> PDFView::slotRangeInView() const
{
    const QPointF origin = documentOrigin();
    // Document points shown by the viewport.
    const double top = (0 - origin.y()) / m_scale;
    const double bottom = (viewport()->height() - origin.y()) / m_scale;
    return m_layout.pagesInBand(top, bottom);
}

QRectF PDFView::slotRectInView(size_t i) const
{
    return m_layout.pageRectInView(i, documentOrigin(), m_scale);
}

QRectF PDFView::boxBoundsOf(const PDFPage& page) const
{
    // The measurer was started with m_box, so its bounds and the page's own describe the same box;
    // the page is asked only until its measurement is in.
    const long i = indexOf(&page);
    return i >= 0 && m_measurer->isMeasured(size_t(i)) ? m_measurer->bounds(size_t(i))
                                                       : page.boundsForBox(m_box);
}

void PDFView::releaseIfHidden(const std::shared_ptr<PDFPage>& page)
{
    // The display lists stay while the page is in m_shown or a render is still using it; otherwise
    // they are given up to save memory.
    if (page && !m_shown.contains(page.get()) && !m_render->isRendering(page.get()))
        page->releaseDisplayLists();
}

// Must be followed by relayout(), which starts the measuring again; until then boxBoundsOf() and
// pageToViewTransform() ask the pages themselves.
void PDFView::invalidateSizes()
{
    m_measurer->reset();
}

int PDFView::rowOfPage(const PDFPage* page) const
{
    const long i = indexOf(page);
    return i >= 0 ? m_layout.rowOfPage(size_t(i)) : -1;
}

// Needed before any conversion for a page when the mode isn't continuous, since a page in another
// row may have no rectangle. It uses relayout(false) because relayout(true) would go back to the
// old current page and switch the row back; the callers scroll afterwards.
void PDFView::showRowOf(const PDFPage* page)
{
    const int row = rowOfPage(page);
    if (!isContinuous(m_mode) && row >= 0 && row != m_layout.shownRow()) {
        m_layout.setShownRow(row);
        relayout(false);
    }
}

// ---- scale ---------------------------------------------------------------------------

double PDFView::scaleFactorForSizeToFit() const
{
    const double fit = m_layout.scaleToFit(QSizeF(viewport()->size()));
    // With nothing to fit, the current scale is returned, so callers can apply the result without
    // a check.
    return fit > 0 ? fit : m_scale;
}

void PDFView::setScaleFactor(double scale)
{
    // Switched off first; otherwise the next relayout() would replace the chosen scale with the
    // fitting one.
    m_autoScales = false;
    applyScale(scale);
}

void PDFView::setAutoScales(bool on)
{
    m_autoScales = on;
    if (on)
        applyScale(scaleFactorForSizeToFit());
}

void PDFView::applyScale(double scale)
{
    // Written as !(scale > 0) so that NaN is refused along with zero and negative values.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    double s = m_delegate ? m_delegate->willChangeScaleFactor(*this, scale) : scale;
    s = std::clamp(s, m_minScale, m_maxScale);
    if (std::abs(s - m_scale) < 1e-12)
        return;
    // Keep the document point at the viewport's centre where it is.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    // Taken before m_scale changes. Example, with documentTop() at 0: a viewport 600 high, origin
    // y = -200, scale going from 1 to 2. The centre, 300, lies on document point 500, which moves
    // to 1000, so the bar goes to 700 and the point is at 300 again.
    const QPointF docPoint = (centre - documentOrigin()) / m_scale;
    m_scale = s;
    // The ranges must grow before setValue(), or a position beyond the old range would be cut off
    // when zooming in.
    updateScrollBars();
    const QPointF target = docPoint * m_scale;
    m_programmaticScroll = true;
    horizontalScrollBar()->setValue(int(std::lround(target.x() - centre.x())));
    verticalScrollBar()->setValue(
        int(std::lround(target.y() - m_layout.documentTop() * m_scale - centre.y())));
    m_programmaticScroll = false;
    // Other pages may fill the view now: the current page is the one shown.
    recomputeCurrentPage();
    // A scale set before the view is shown (a window opening on a document)
    // is the one its first paint needs: the renders at the old one give way.
    if (!isVisible())
        requestRendersInSight();
    viewport()->update();
    emit scaleChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::ScaleChanged, this);
}

void PDFView::zoomIn()
{
    // Goes through setScaleFactor(), so zooming by hand also ends automatic scaling.
    if (canZoomIn())
        setScaleFactor(PDFPageLayout::zoomedIn(m_scale, m_maxScale));
}

void PDFView::zoomOut()
{
    if (canZoomOut())
        setScaleFactor(PDFPageLayout::zoomedOut(m_scale, m_minScale));
}

bool PDFView::canZoomIn() const
{
    // The tolerance makes a scale that rounding left a hair below the limit count as having
    // reached it.
    return m_document && m_scale < m_maxScale - 1e-9;
}
bool PDFView::canZoomOut() const
{
    return m_document && m_scale > m_minScale + 1e-9;
}

// ---- navigation -------------------------------------------------------------------------

std::shared_ptr<PDFPage> PDFView::currentPage() const
{
    // m_current is a weak pointer and may name a page that has been freed or removed. The first
    // page then stands in, and null comes back only if there is no page to load.
    auto page = m_current.lock();
    if (page && indexOf(page.get()) >= 0)
        return page;
    return m_pages.empty() ? nullptr : pageAt(0);
}

void PDFView::setCurrentPageInternal(const std::shared_ptr<PDFPage>& page)
{
    if (m_current.lock() == page)
        return;
    // Stored before the signal goes out, so receivers that ask currentPage() get the new page.
    m_current = page;
    emit pageChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::PageChanged, this);
}

void PDFView::recomputeCurrentPage()
{
    // The page that takes most of the viewport.
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    double bestArea = -1;
    size_t bestIndex = 0;
    const auto [from, to] = slotRangeInView();
    for (size_t i = from; i < to; ++i) {
        const QRectF r = slotRectInView(i).intersected(vp);
        const double area = r.isEmpty() ? 0 : r.width() * r.height();
        // The small margin lets the earlier page win a tie: of two equal pages side by side, the
        // first stays current instead of rounding deciding.
        if (area > bestArea + 1e-6) {
            bestArea = area;
            bestIndex = i;
        }
    }
    // With no page visible the current page is left as it is.
    if (bestArea > 0)
        if (auto best = pageAt(bestIndex))
            setCurrentPageInternal(best);
}

PDFDestination PDFView::currentDestination() const
{
    const auto page = currentPage();
    if (!page)
        return PDFDestination();
    const QRectF r = pageRectInView(*page);
    // The view's top-left corner, kept on the page.
    const QPointF corner(std::clamp(0.0, r.left(), r.right()), std::clamp(0.0, r.top(), r.bottom()));
    return PDFDestination(page, convertPointToPage(corner, *page));
}

void PDFView::recordHistory()
{
    // Must run before the view moves, since it stores the place being left. goBack() and
    // goForward() skip it by calling goToDestinationInternal() directly.
    if (currentPage())
        m_history.record(currentDestination());
}

void PDFView::goToPage(const std::shared_ptr<PDFPage>& page)
{
    if (indexOf(page.get()) < 0)
        return;
    recordHistory();
    goToDestinationInternal(PDFDestination { page });
}

void PDFView::goToDestination(const PDFDestination& destination)
{
    if (indexOf(destination.page().get()) < 0)
        return;
    recordHistory();
    goToDestinationInternal(destination);
}

// Sets the scale a fitting destination asks for and returns the corner to scroll to. It scrolls by
// that corner later, so the caller must use the returned destination, not the one passed in. XYZ
// comes back untouched.
PDFDestination PDFView::fitDestination(const PDFDestination& d)
{
    using K = PDFDestination::Kind;
    const PDFPage& page = *d.page();
    const QRectF box = boxBoundsOf(page);
    QRectF part = box;
    bool fitWidth = true, fitHeight = true;
    PDFDestination corner(d.page());
    switch (d.kind()) {
    case K::XYZ:
        return d;
    case K::Fit:
    case K::FitB:
        break;
    case K::FitH:
    case K::FitBH:
        fitHeight = false;
        corner = PDFDestination(d.page(), QPointF(PDFUnspecified, d.top()));
        break;
    case K::FitV:
    case K::FitBV:
        fitWidth = false;
        corner = PDFDestination(d.page(), QPointF(d.left(), PDFUnspecified));
        break;
    case K::FitR:
        if (specified(d.left()) && specified(d.top()) && specified(d.right()) && specified(d.bottom())) {
            // Page coordinates run upwards while QRectF's run downwards, so after normalized()
            // bottom() is the upper edge on the page. Left 100, bottom 200, right 300, top 500
            // gives the corner (100, 500). With an edge missing, the whole box is fitted instead.
            part = QRectF(QPointF(d.left(), d.bottom()), QPointF(d.right(), d.top())).normalized();
            corner = PDFDestination(d.page(), QPointF(part.left(), part.bottom()));
        }
        break;
    }
    // The part's size as shown (a turned page swaps width and height) at
    // scale 1, with the margin around a page.
    const QSizeF shown = convertRectFromPage(part, page).size() / m_scale;
    const double margin = 2 * m_layout.margin();
    const QSizeF room(viewport()->size());
    double scale = std::numeric_limits<double>::infinity();
    // The smaller ratio wins so that both sides fit. A page of 600 by 800 with a margin of 10
    // needs 620 by 820; a viewport of 930 by 820 allows 1.5 across but 1 down, so the scale is 1.
    // If no side can be used, it stays infinite and the scale is left alone.
    if (fitWidth && shown.width() > 0)
        scale = std::min(scale, room.width() / (shown.width() + margin));
    if (fitHeight && shown.height() > 0)
        scale = std::min(scale, room.height() / (shown.height() + margin));
    if (std::isfinite(scale) && scale > 0) {
        m_autoScales = false;
        applyScale(scale);
    }
    return corner;
}

void PDFView::goToDestinationInternal(const PDFDestination& destination)
{
    if (indexOf(destination.page().get()) < 0)
        return;
    // The order matters: the row, then the fit, then the zoom each change where the page lies, so
    // the rectangle and target point are read after them.
    showRowOf(destination.page().get());
    const PDFDestination d = fitDestination(destination);
    if (specified(d.zoom()) && d.zoom() > 0) {
        m_autoScales = false;
        applyScale(d.zoom());
    }
    const double m = m_layout.margin();
    const QRectF pageView = pageRectInView(*d.page());
    // A missing coordinate is mapped as 0 just to have a point to convert; the checks below keep
    // that axis from scrolling by it.
    QPointF target = convertPointFromPage(
        QPointF(specified(d.point().x()) ? d.point().x() : 0, specified(d.point().y()) ? d.point().y() : 0),
        *d.page());
    const QPointF origin = documentOrigin();
    m_programmaticScroll = true;
    // target is relative to the viewport, so it is added to the bar: a point at x = 250 with the
    // bar at 100 moves it to 350. Without an x the horizontal position stays.
    if (specified(d.point().x()))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(target.x())));
    if (specified(d.point().y()))
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(target.y())));
    else
        verticalScrollBar()->setValue(
            int(std::lround(pageView.top() - m * m_scale - origin.y() - m_layout.documentTop() * m_scale)));
    m_programmaticScroll = false;
    // Set outright rather than recomputed: near the document's end the bar stops short, and a
    // neighbouring page may fill more of the viewport than the one asked for.
    setCurrentPageInternal(d.page());
    viewport()->update();
}

void PDFView::goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page)
{
    if (indexOf(page.get()) < 0)
        return;
    recordHistory();
    showRowOf(page.get());
    const QRectF r = convertRectFromPage(rect, *page);
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    m_programmaticScroll = true;
    // Scroll only as far as needed; a rectangle larger than the view shows its top-left.
    auto scrollAxis = [](QScrollBar* bar, double lo, double hi, double size) {
        // Example in a viewport of 600: 650 to 700 scrolls by 100, so the end just shows; -40 to
        // 20 scrolls back by 40; 100 to 900 is too large and scrolls by 100 to its start. Rounding
        // goes outwards so no edge is cut.
        if (hi - lo > size || lo < 0)
            bar->setValue(bar->value() + int(std::floor(lo)));
        else if (hi > size)
            bar->setValue(bar->value() + int(std::ceil(hi - size)));
    };
    scrollAxis(horizontalScrollBar(), r.left(), r.right(), vp.width());
    scrollAxis(verticalScrollBar(), r.top(), r.bottom(), vp.height());
    m_programmaticScroll = false;
    setCurrentPageInternal(page);
    viewport()->update();
}

bool PDFView::canGoToFirstPage() const
{
    auto p = currentPage();
    return p && p != pageAt(0);
}

bool PDFView::canGoToLastPage() const
{
    auto p = currentPage();
    // p is tested first: with no pages, size() - 1 would wrap round.
    return p && p != pageAt(m_pages.size() - 1);
}

bool PDFView::canGoToNextPage() const
{
    auto p = currentPage();
    const long i = p ? indexOf(p.get()) : -1;
    return i >= 0 && m_layout.nextPage(size_t(i)) >= 0;
}

bool PDFView::canGoToPreviousPage() const
{
    auto p = currentPage();
    const long i = p ? indexOf(p.get()) : -1;
    return i >= 0 && m_layout.previousPage(size_t(i)) >= 0;
}

void PDFView::goToFirstPage()
{
    if (!m_pages.empty())
        goToPage(pageAt(0));
}

void PDFView::goToLastPage()
{
    if (!m_pages.empty())
        goToPage(pageAt(m_pages.size() - 1));
}

void PDFView::goToNextPage()
{
    auto p = currentPage();
    const long i = p ? indexOf(p.get()) : -1;
    const long next = i >= 0 ? m_layout.nextPage(size_t(i)) : -1;
    if (next >= 0)
        goToPage(pageAt(size_t(next)));
}

void PDFView::goToPreviousPage()
{
    auto p = currentPage();
    const long i = p ? indexOf(p.get()) : -1;
    const long previous = i >= 0 ? m_layout.previousPage(size_t(i)) : -1;
    if (previous >= 0)
        goToPage(pageAt(size_t(previous)));
}

void PDFView::goBack()
{
    // The present place is handed over so that the history can lead forward to it again.
    if (auto d = m_history.goBack(currentDestination()))
        goToDestinationInternal(*d);
}

void PDFView::goForward()
{
    if (auto d = m_history.goForward(currentDestination()))
        goToDestinationInternal(*d);
}

// ---- geometry ---------------------------------------------------------------------------

QRectF PDFView::pageRectInView(const PDFPage& page) const
{
    const long i = indexOf(&page);
    return i >= 0 ? slotRectInView(size_t(i)) : QRectF();
}

QTransform PDFView::pageToViewTransform(const PDFPage& page) const
{
    const long i = indexOf(&page);
    // A page without a slot or rectangle gets the identity, so the convert functions return their
    // input unchanged. Callers that need to tell this apart have to check pageRectInView() first.
    if (i < 0)
        return {};
    const QRectF r = slotRectInView(size_t(i));
    if (r.isNull())
        return {};
    // Measured transforms spare painting the document's lock.
    const QTransform display = m_measurer->isMeasured(size_t(i)) ? m_measurer->displayTransform(size_t(i))
                                                                 : page.displayTransform(m_box);
    return PDFPageLayout::pageToView(display, r, m_scale);
}

QPointF PDFView::convertPointToPage(const QPointF& viewPoint, const PDFPage& page) const
{
    return pageToViewTransform(page).inverted().map(viewPoint);
}

QPointF PDFView::convertPointFromPage(const QPointF& pagePoint, const PDFPage& page) const
{
    return pageToViewTransform(page).map(pagePoint);
}

QRectF PDFView::convertRectToPage(const QRectF& viewRect, const PDFPage& page) const
{
    // mapRect() returns an upright rectangle with ordered edges, also for a turned page or where
    // the y axis flips.
    return pageToViewTransform(page).inverted().mapRect(viewRect);
}

QRectF PDFView::convertRectFromPage(const QRectF& pageRect, const PDFPage& page) const
{
    return pageToViewTransform(page).mapRect(pageRect);
}

std::shared_ptr<PDFPage> PDFView::pageForPoint(const QPointF& viewPoint, bool nearest) const
{
    const long i = m_layout.pageAtPoint(viewPoint, documentOrigin(), m_scale, nearest);
    return i >= 0 ? pageAt(size_t(i)) : nullptr;
}

std::vector<std::shared_ptr<PDFPage>> PDFView::visiblePages() const
{
    std::vector<std::shared_ptr<PDFPage>> out;
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    // The range looks at the vertical band alone; the intersection below drops pages scrolled out
    // sideways. Just the pages that pass are loaded.
    const auto [from, to] = slotRangeInView();
    for (size_t i = from; i < to; ++i) {
        const QRectF r = slotRectInView(i);
        if (!r.isNull() && r.intersects(vp))
            if (auto page = pageAt(i))
                out.push_back(std::move(page));
    }
    return out;
}

std::vector<const PDFPage*> PDFView::pagesInSight() const
{
    std::vector<const PDFPage*> out;
    // The raw pointers stay valid because the slots in m_pages hold the pages, but relayout()
    // empties the slots, so they must not be kept beyond it.
    for (const auto& p : visiblePages())
        out.push_back(p.get());
    return out;
}

// ---- refresh and state ---------------------------------------------------------------------

void PDFView::annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page)
{
    // The cached image stays on screen until its replacement is rendered.
    emit pageImageChanged(page.get());
    if (page) {
        m_render->invalidate(page.get());
        const QRectF r = pageRectInView(*page);
        // The two extra pixels cover what is drawn on the page's edge. A null page, or one without
        // a rectangle, repaints the whole viewport.
        if (!r.isEmpty()) {
            viewport()->update(r.toAlignedRect().adjusted(-2, -2, 2, 2));
            return;
        }
    }
    viewport()->update();
}

void PDFView::redrawPages()
{
    m_render->invalidateAll();
    emit pageImageChanged(nullptr);
    viewport()->update();
}

void PDFView::setNeedsDisplay(bool flag)
{
    if (flag)
        viewport()->update();
}

void PDFView::setNeedsDisplayInRect(const QRectF& viewRect)
{
    const QRect r = viewRect.toAlignedRect().intersected(viewport()->rect());
    if (!r.isEmpty())
        viewport()->update(r);
}

QVariantMap PDFView::restorableState() const
{
    return {
        { PDFViewStateKey::DisplayBox, int(m_box) },
        { PDFViewStateKey::ScaleFactor, m_scale },
        { PDFViewStateKey::AutoScales, m_autoScales },
        { PDFViewStateKey::DisplayMode, int(m_mode) },
        { PDFViewStateKey::DisplaysPageBreaks, m_pageBreaks },
        { PDFViewStateKey::DisplaysAsBook, m_asBook },
    };
}

void PDFView::restoreState(const QVariantMap& state)
{
    // A value that is missing, not a number or out of range gives the current setting, which the
    // setter then ignores as no change.
    auto intIn = [&](const QString& key, int lo, int hi, int fallback) {
        bool ok = false;
        const int v = state.value(key).toInt(&ok);
        return ok && v >= lo && v <= hi ? v : fallback;
    };
    if (state.contains(PDFViewStateKey::DisplayBox))
        setDisplayBox(PDFDisplayBox(intIn(PDFViewStateKey::DisplayBox, 0, 4, int(m_box))));
    if (state.contains(PDFViewStateKey::DisplayMode))
        setDisplayMode(PDFDisplayMode(intIn(PDFViewStateKey::DisplayMode, 0, 3, int(m_mode))));
    if (state.contains(PDFViewStateKey::DisplaysPageBreaks))
        setDisplaysPageBreaks(state.value(PDFViewStateKey::DisplaysPageBreaks).toBool());
    if (state.contains(PDFViewStateKey::DisplaysAsBook))
        setDisplaysAsBook(state.value(PDFViewStateKey::DisplaysAsBook).toBool());
    // The scale comes last, since a fit depends on the box, mode and breaks set above. Automatic
    // scaling wins over a stored factor. A factor that can't be read becomes 0, which applyScale()
    // refuses, though automatic scaling is then off.
    if (state.value(PDFViewStateKey::AutoScales).toBool())
        setAutoScales(true);
    else if (state.contains(PDFViewStateKey::ScaleFactor))
        setScaleFactor(state.value(PDFViewStateKey::ScaleFactor).toDouble());
}

// ---- rendering --------------------------------------------------------------------------------

int PDFView::pendingRenders() const
{
    return m_render->pending();
}

qint64 PDFView::cacheCost() const
{
    return m_render->cacheCost();
}

void PDFView::setCacheLimit(qint64 bytes)
{
    m_render->setCacheLimit(bytes);
}

void PDFView::requestRender(const std::shared_ptr<PDFPage>& page, double scale)
{
    // The device pixel ratio goes along so that images are rendered at the screen's real
    // resolution.
    m_render->request(page, scale, viewport()->devicePixelRatioF());
}

void PDFView::requestRendersInSight()
{
    if (!m_document || m_document->isLocked())
        return;
    for (const auto& page : visiblePages())
        if (m_render->needsRender(*page, m_scale))
            requestRender(page, m_scale);
}

} // namespace plat
