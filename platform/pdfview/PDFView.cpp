#include "platform/pdfview/PDFView.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace plat {

namespace {

constexpr double kPageMargin = 6.0; // points around each page when page breaks show
constexpr double kZoomStep = 1.4142135623730951;
constexpr int kEagerPages = 1000; // documents up to this size are measured at once

bool specified(double v)
{
    return v < PDFUnspecified * 0.5;
}

// Annotations that act when clicked: links, and form buttons with an action.
bool isClickable(const PDFAnnotation& annotation)
{
    const QString type = annotation.type();
    if (type == QLatin1String("Link"))
        return true;
    if (type == QLatin1String("Widget"))
        if (auto* button = dynamic_cast<const PDFAnnotationButtonWidget*>(&annotation))
            return button->controlType() == PDFWidgetPushButtonControl && button->mouseUpAction() != nullptr;
    return false;
}

double distanceTo(const QRectF& r, const QPointF& p)
{
    const double dx = std::max({ r.left() - p.x(), 0.0, p.x() - r.right() });
    const double dy = std::max({ r.top() - p.y(), 0.0, p.y() - r.bottom() });
    return std::hypot(dx, dy);
}

} // namespace

PDFView::PDFView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    m_pool = new QThreadPool(this);
    m_pool->setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount() - 1)));
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_measurePool = new QThreadPool(this);
    m_measurePool->setMaxThreadCount(1);
}

PDFView::~PDFView()
{
    for (auto& job : m_jobs)
        job.cancel->cancel();
    if (m_measureCancel)
        *m_measureCancel = true;
    m_pool->clear();
    m_pool->waitForDone();
    m_measurePool->waitForDone();
}

// ---- document ----------------------------------------------------------------

void PDFView::setDocument(std::shared_ptr<PDFDocument> document)
{
    if (document == m_document)
        return;
    for (auto& job : m_jobs)
        job.cancel->cancel();
    m_jobs.clear();
    m_cache.clear();
    m_shown.clear();
    m_cacheCost = 0;
    m_selection = PDFSelection();
    m_highlighted.clear();
    m_back.clear();
    m_forward.clear();
    m_dragging = false;
    m_dragPage.reset();
    m_document = std::move(document);
    invalidateSizes();
    m_current.reset();
    m_shownRow = 0;
    if (m_passwordPanel)
        m_passwordPanel->hide();
    if (m_document && m_document->isLocked()) {
        m_slots.clear();
        m_slotIndex.clear();
        m_rowSizes.clear();
        m_docSize = {};
        updateScrollBars();
        showPasswordField();
    } else {
        relayout(false);
        if (m_document && m_document->pageCount() > 0)
            setCurrentPageInternal(m_document->pageAtIndex(0));
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        // The first pages start rendering now rather than at the first paint.
        for (const auto& page : visiblePages())
            requestRender(page, m_scale);
    }
    viewport()->update();
    emit documentChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::DocumentChanged, this);
}

void PDFView::placePasswordPanel()
{
    // Centred across, a third of the way down; never wider than the view.
    const int w = std::max(1, std::min(360, width() - 20));
    m_passwordPanel->resize(w, m_passwordPanel->sizeHint().height());
    m_passwordPanel->move(
        std::max(0, (width() - w) / 2), std::max(0, (height() - m_passwordPanel->height()) / 3));
}

void PDFView::showPasswordField()
{
    if (!m_passwordPanel) {
        m_passwordPanel = new QWidget(this);
        m_passwordPanel->setObjectName(QStringLiteral("passwordPanel"));
        auto* layout = new QVBoxLayout(m_passwordPanel);
        auto* label
            = new QLabel(tr("This document is locked. Enter the password to open it."), m_passwordPanel);
        label->setWordWrap(true);
        m_passwordField = new QLineEdit(m_passwordPanel);
        m_passwordField->setObjectName(QStringLiteral("passwordField"));
        m_passwordField->setEchoMode(QLineEdit::Password);
        m_passwordField->setPlaceholderText(tr("Password"));
        layout->addWidget(label);
        layout->addWidget(m_passwordField);
        connect(m_passwordField, &QLineEdit::returnPressed, this, &PDFView::tryUnlock);
    }
    m_passwordField->clear();
    placePasswordPanel();
    m_passwordPanel->show();
    m_passwordPanel->raise();
    m_passwordField->setFocus();
}

void PDFView::tryUnlock()
{
    if (!m_document || !m_passwordField)
        return;
    const QString password = m_passwordField->text();
    m_passwordField->clear();
    if (!m_document->unlockWithPassword(password)) {
        m_passwordField->setPlaceholderText(tr("Wrong password. Try again."));
        return;
    }
    m_passwordPanel->hide();
    invalidateSizes();
    relayout(false);
    if (m_document->pageCount() > 0)
        setCurrentPageInternal(m_document->pageAtIndex(0));
    viewport()->update();
    setFocus();
}

// ---- layout ----------------------------------------------------------------------

void PDFView::setDisplayMode(PDFDisplayMode mode)
{
    if (mode == m_mode)
        return;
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
    m_box = box;
    m_cache.clear();
    m_cacheCost = 0;
    invalidateSizes();
    relayout(true);
    NotificationCenter::defaultCenter().post(PDFViewNotification::DisplayBoxChanged, this);
}

void PDFView::layoutDocumentView()
{
    // Pages may have been added or removed: drop what belongs to pages gone.
    if (m_document) {
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (m_document->indexForPage(it.key()) == PDFNotFound) {
                m_cacheCost -= it->image.sizeInBytes();
                it = m_cache.erase(it);
            } else {
                ++it;
            }
        }
    }
    invalidateSizes();
    relayout(true);
    if (!currentPage() || !m_current.lock())
        if (auto p = currentPage())
            setCurrentPageInternal(p);
    emit layoutChanged();
}

QWidget* PDFView::documentView() const
{
    return viewport();
}

QSizeF PDFView::documentSize() const
{
    return m_docSize * m_scale;
}

void PDFView::relayout(bool keepPosition)
{
    auto keep = keepPosition ? currentDestination() : PDFDestination {};
    m_slots.clear();
    m_slotIndex.clear();
    m_rowSizes.clear();
    m_rowTops.clear();
    m_rowFirstSlot.clear();
    if (m_document && !m_document->isLocked()) {
        const double m = m_pageBreaks ? kPageMargin : 0.0;
        const bool twoUp = m_mode == PDFDisplayMode::TwoUp || m_mode == PDFDisplayMode::TwoUpContinuous;
        const int n = m_document->pageCount();
        if (m_sizes.size() != size_t(n)) {
            m_sizes.assign(size_t(n), QSizeF());
            m_displayTransforms.assign(size_t(n), QTransform());
            m_boxBounds.assign(size_t(n), QRectF());
            m_sizesRead = 0;
            // Small documents are measured now; large ones start with their
            // first pages and are measured in the background.
            readSizes(n <= kEagerPages ? size_t(n) : std::min<size_t>(size_t(n), 64));
            startMeasuring();
        }
        const QSizeF standIn = n > 0 && m_sizes[0].isValid() ? m_sizes[0] : QSizeF(612, 792);
        std::vector<QSizeF> sizes(n);
        std::vector<int> column(n, 0), rows(n, 0);
        int row = 0;
        for (int i = 0; i < n; ++i) {
            sizes[i] = m_sizes[size_t(i)].isValid() ? m_sizes[size_t(i)] : standIn;
            if (!twoUp) {
                rows[i] = i;
                continue;
            }
            // Pairs; in book mode the first page stands alone on the right.
            const int k = m_asBook ? i + 1 : i;
            rows[i] = k / 2;
            column[i] = k % 2;
            row = rows[i];
        }
        (void)row;
        double leftW = 0, rightW = 0;
        for (int i = 0; i < n; ++i)
            (column[i] == 0 ? leftW : rightW) = std::max(column[i] == 0 ? leftW : rightW, sizes[i].width());
        const int rowCount = n == 0 ? 0 : rows[n - 1] + 1;
        std::vector<double> rowH(rowCount, 0.0);
        for (int i = 0; i < n; ++i)
            rowH[rows[i]] = std::max(rowH[rows[i]], sizes[i].height());
        const double docW = twoUp ? leftW + rightW + 4 * m : std::max(leftW, rightW) + 2 * m;
        std::vector<double> rowTop(rowCount, 0.0);
        double y = 0;
        for (int r = 0; r < rowCount; ++r) {
            rowTop[r] = y;
            y += rowH[r] + 2 * m;
            m_rowSizes.push_back(QSizeF(docW, rowH[r] + 2 * m));
            m_rowTops.push_back(rowTop[r]);
        }
        for (int i = 0; i < n; ++i) {
            Slot s;
            s.row = rows[i];
            double x;
            if (!twoUp)
                x = (docW - sizes[i].width()) / 2;
            else if (column[i] == 0)
                x = m + leftW - sizes[i].width(); // left page against the spine
            else
                x = 3 * m + leftW;
            const double top = rowTop[rows[i]] + m + (rowH[rows[i]] - sizes[i].height()) / 2;
            s.rect = QRectF(x, top, sizes[i].width(), sizes[i].height());
            if (size_t(s.row) >= m_rowFirstSlot.size())
                m_rowFirstSlot.resize(size_t(s.row) + 1, m_slots.size());
            m_slots.push_back(std::move(s));
        }
        const bool continuous
            = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
        m_shownRow = std::clamp(m_shownRow, 0, std::max(0, rowCount - 1));
        if (rowCount == 0) {
            m_docTop = 0;
            m_docSize = QSizeF();
        } else if (continuous) {
            m_docTop = 0;
            m_docSize = QSizeF(docW, y);
        } else {
            m_docTop = rowTop[m_shownRow];
            m_docSize = m_rowSizes[m_shownRow];
        }
    } else {
        m_docTop = 0;
        m_docSize = QSizeF();
    }
    if (m_autoScales) {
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
    if (keepPosition && keep.page() && slotFor(keep.page().get()))
        goToDestinationInternal(keep);
    viewport()->update();
}

void PDFView::updateScrollBars()
{
    const QSize vp = viewport()->size();
    const QSizeF doc = m_docSize * m_scale;
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(doc.width())) - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(doc.height())) - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(20);
}

QPointF PDFView::documentOrigin() const
{
    const QSize vp = viewport()->size();
    const QSizeF doc = m_docSize * m_scale;
    const double x = doc.width() < vp.width() ? std::floor((vp.width() - doc.width()) / 2)
                                              : -horizontalScrollBar()->value();
    const double y = doc.height() < vp.height() ? std::floor((vp.height() - doc.height()) / 2)
                                                : -verticalScrollBar()->value();
    return QPointF(x, y - m_docTop * m_scale);
}

const PDFView::Slot* PDFView::slotFor(const PDFPage* page) const
{
    if (!page || m_slots.empty())
        return nullptr;
    const auto it = m_slotIndex.constFind(page);
    if (it != m_slotIndex.constEnd())
        return &m_slots[size_t(*it)];
    // A page loaded elsewhere: find it in the document.
    const qint64 i = m_document ? m_document->indexForPage(page) : PDFNotFound;
    if (i == PDFNotFound || i >= qint64(m_slots.size()))
        return nullptr;
    pageAt(size_t(i));
    return &m_slots[size_t(i)];
}

std::shared_ptr<PDFPage> PDFView::pageAt(size_t i) const
{
    if (i >= m_slots.size())
        return nullptr;
    const Slot& s = m_slots[i];
    if (!s.page && m_document) {
        s.page = m_document->pageAtIndex(qint64(i));
        if (s.page)
            m_slotIndex.insert(s.page.get(), int(i));
    }
    return s.page;
}

std::pair<size_t, size_t> PDFView::slotRangeInView() const
{
    if (m_slots.empty() || m_rowTops.empty() || m_rowFirstSlot.size() != m_rowTops.size())
        return { 0, 0 };
    const bool continuous
        = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
    size_t firstRow, lastRow; // inclusive
    if (!continuous) {
        firstRow = lastRow = size_t(std::clamp(m_shownRow, 0, int(m_rowTops.size()) - 1));
    } else {
        // Document points shown by the viewport.
        const double top = (0 - documentOrigin().y()) / m_scale;
        const double bottom = (viewport()->height() - documentOrigin().y()) / m_scale;
        // The last row starting at or above the top, then rows until one starts below the bottom.
        auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), top);
        firstRow = it == m_rowTops.begin() ? 0 : size_t(it - m_rowTops.begin()) - 1;
        lastRow = firstRow;
        while (lastRow + 1 < m_rowTops.size() && m_rowTops[lastRow + 1] <= bottom)
            ++lastRow;
    }
    const size_t first = m_rowFirstSlot[firstRow];
    const size_t last = lastRow + 1 < m_rowFirstSlot.size() ? m_rowFirstSlot[lastRow + 1] : m_slots.size();
    return { first, last };
}

QRectF PDFView::slotRectInView(const Slot& s) const
{
    const bool continuous
        = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && s.row != m_shownRow)
        return {};
    const QPointF o = documentOrigin();
    return QRectF(o + s.rect.topLeft() * m_scale, s.rect.size() * m_scale);
}

QRectF PDFView::boxBoundsOf(const PDFPage& page) const
{
    const Slot* s = slotFor(&page);
    const size_t i = s ? size_t(s - m_slots.data()) : m_sizes.size();
    return i < m_sizesRead && i < m_boxBounds.size() ? m_boxBounds[i] : page.boundsForBox(m_box);
}

void PDFView::releaseIfHidden(const std::shared_ptr<PDFPage>& page)
{
    if (page && !m_shown.contains(page.get()) && !m_jobs.contains(page.get()))
        page->releaseDisplayLists();
}

void PDFView::invalidateSizes()
{
    m_sizes.clear();
    m_displayTransforms.clear();
    m_boxBounds.clear();
    m_sizesRead = 0;
    if (m_measureCancel)
        *m_measureCancel = true;
    m_measureCancel.reset();
    ++m_measureGeneration;
}

void PDFView::startMeasuring()
{
    if (!m_document || m_sizesRead >= m_sizes.size())
        return;
    if (m_measureCancel)
        *m_measureCancel = true;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_measureCancel = cancel;
    const quint64 generation = ++m_measureGeneration;
    const size_t first = m_sizesRead, count = m_sizes.size();
    const PDFDisplayBox box = m_box;
    std::shared_ptr<PDFDocument> doc = m_document;
    QPointer<PDFView> self(this);
    m_measurePool->start([self, doc, box, first, count, generation, cancel, rendering = m_rendering] {
        QElapsedTimer clock;
        clock.start();
        size_t sliceStart = first;
        Measured slice;
        auto hand = [&] {
            if (slice.sizes.empty())
                return;
            const size_t handed = slice.sizes.size();
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, sliceStart, slice = std::move(slice)] {
                    if (self)
                        self->applyMeasured(generation, sliceStart, slice);
                },
                Qt::QueuedConnection);
            sliceStart += handed;
            slice = Measured();
            clock.restart();
        };
        for (size_t i = first; i < count && !*cancel; ++i) {
            measurePage(*doc, i, box, slice);
            if (slice.sizes.size() >= 1024 || clock.elapsed() >= 50)
                hand();
            // A mutex is no queue: without a pause this loop would take the
            // document again before a waiting render could.
            if (rendering->load() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!*cancel)
            hand();
    });
}

void PDFView::measurePage(const PDFDocument& document, size_t index, PDFDisplayBox box, Measured& into)
{
    QSizeF size(0, 0);
    QTransform transform;
    QRectF bounds;
    try {
        if (auto page = document.pageAtIndex(qint64(index))) {
            size = page->displaySize(box);
            transform = page->displayTransform(box);
            bounds = page->boundsForBox(box);
        }
    } catch (const std::exception&) {
        // A page that cannot be read shows empty.
    }
    into.sizes.push_back(size);
    into.transforms.push_back(transform);
    into.bounds.push_back(bounds);
}

bool PDFView::storeMeasured(const Measured& measured)
{
    const size_t first = m_sizesRead;
    const QSizeF standIn = !m_sizes.empty() && m_sizes[0].isValid() ? m_sizes[0] : QSizeF();
    bool differ = false;
    for (size_t k = 0; k < measured.sizes.size(); ++k) {
        m_sizes[first + k] = measured.sizes[k];
        m_displayTransforms[first + k] = measured.transforms[k];
        m_boxBounds[first + k] = measured.bounds[k];
        differ = differ || (standIn.isValid() && measured.sizes[k] != standIn);
    }
    m_sizesRead = first + measured.sizes.size();
    return differ;
}

void PDFView::applyMeasured(quint64 generation, size_t first, const Measured& measured)
{
    if (generation != m_measureGeneration || first != m_sizesRead
        || first + measured.sizes.size() > m_sizes.size())
        return;
    // A page unlike the first one (which stood in for it) moves the others.
    if (storeMeasured(measured))
        relayout(true);
}

void PDFView::readSizes(size_t upTo)
{
    if (!m_document)
        return;
    Measured measured;
    for (size_t i = m_sizesRead; i < std::min(upTo, m_sizes.size()); ++i)
        measurePage(*m_document, i, m_box, measured);
    storeMeasured(measured);
}

int PDFView::rowOfPage(const PDFPage* page) const
{
    const Slot* s = slotFor(page);
    return s ? s->row : -1;
}

// ---- scale ---------------------------------------------------------------------------

double PDFView::scaleFactorForSizeToFit() const
{
    if (m_slots.empty())
        return m_scale;
    const QSize vp = viewport()->size();
    double w = 0;
    for (const auto& r : m_rowSizes)
        w = std::max(w, r.width());
    if (w <= 0)
        return m_scale;
    double s = vp.width() / w;
    const bool continuous
        = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && m_shownRow < int(m_rowSizes.size()) && m_rowSizes[m_shownRow].height() > 0)
        s = std::min(s, vp.height() / m_rowSizes[m_shownRow].height());
    return s;
}

void PDFView::setScaleFactor(double scale)
{
    m_autoScales = false;
    applyScale(scale, false);
}

void PDFView::setAutoScales(bool on)
{
    m_autoScales = on;
    if (on)
        applyScale(scaleFactorForSizeToFit(), true);
}

void PDFView::applyScale(double scale, bool)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    double s = m_delegate ? m_delegate->willChangeScaleFactor(*this, scale) : scale;
    s = std::clamp(s, m_minScale, m_maxScale);
    if (std::abs(s - m_scale) < 1e-12)
        return;
    // Keep the document point at the viewport's centre where it is.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QPointF docPoint = (centre - documentOrigin()) / m_scale;
    m_scale = s;
    updateScrollBars();
    const QPointF target = docPoint * m_scale;
    m_programmaticScroll = true;
    horizontalScrollBar()->setValue(int(std::lround(target.x() - centre.x())));
    verticalScrollBar()->setValue(int(std::lround(target.y() - m_docTop * m_scale - centre.y())));
    m_programmaticScroll = false;
    viewport()->update();
    emit scaleChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::ScaleChanged, this);
}

void PDFView::zoomIn()
{
    if (canZoomIn())
        setScaleFactor(std::min(m_maxScale, m_scale * kZoomStep));
}

void PDFView::zoomOut()
{
    if (canZoomOut())
        setScaleFactor(std::max(m_minScale, m_scale / kZoomStep));
}

bool PDFView::canZoomIn() const
{
    return m_document && m_scale < m_maxScale - 1e-9;
}
bool PDFView::canZoomOut() const
{
    return m_document && m_scale > m_minScale + 1e-9;
}

// ---- navigation -------------------------------------------------------------------------

std::shared_ptr<PDFPage> PDFView::currentPage() const
{
    auto page = m_current.lock();
    if (page && slotFor(page.get()))
        return page;
    return m_slots.empty() ? nullptr : pageAt(0);
}

void PDFView::setCurrentPageInternal(const std::shared_ptr<PDFPage>& page)
{
    if (m_current.lock() == page)
        return;
    m_current = page;
    emit pageChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::PageChanged, this);
}

void PDFView::recomputeCurrentPage()
{
    // The page that takes most of the viewport.
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    std::shared_ptr<PDFPage> best;
    double bestArea = -1;
    size_t bestIndex = 0;
    const auto [from, to] = slotRangeInView();
    for (size_t i = from; i < to; ++i) {
        const QRectF r = slotRectInView(m_slots[i]).intersected(vp);
        const double area = r.isEmpty() ? 0 : r.width() * r.height();
        if (area > bestArea + 1e-6) {
            bestArea = area;
            bestIndex = i;
        }
    }
    if (bestArea > 0)
        best = pageAt(bestIndex);
    if (best && bestArea > 0)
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
    if (!currentPage())
        return;
    m_back.push_back(currentDestination());
    if (m_back.size() > 200)
        m_back.erase(m_back.begin());
    m_forward.clear();
}

void PDFView::goToPage(const std::shared_ptr<PDFPage>& page)
{
    if (!slotFor(page.get()))
        return;
    recordHistory();
    goToDestinationInternal(PDFDestination { page });
}

void PDFView::goToDestination(const PDFDestination& destination)
{
    if (!slotFor(destination.page().get()))
        return;
    recordHistory();
    goToDestinationInternal(destination);
}

void PDFView::goToDestinationInternal(const PDFDestination& d)
{
    const Slot* slot = slotFor(d.page().get());
    if (!slot)
        return;
    const bool continuous
        = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && slot->row != m_shownRow) {
        m_shownRow = slot->row;
        relayout(false);
        slot = slotFor(d.page().get());
    }
    if (specified(d.zoom()) && d.zoom() > 0) {
        m_autoScales = false;
        applyScale(d.zoom(), false);
    }
    const double m = m_pageBreaks ? kPageMargin : 0.0;
    const QRectF pageView = pageRectInView(*d.page());
    QPointF target = convertPointFromPage(
        QPointF(specified(d.point().x()) ? d.point().x() : 0, specified(d.point().y()) ? d.point().y() : 0),
        *d.page());
    const QPointF origin = documentOrigin();
    m_programmaticScroll = true;
    if (specified(d.point().x()))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(target.x())));
    if (specified(d.point().y()))
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(target.y())));
    else
        verticalScrollBar()->setValue(
            int(std::lround(pageView.top() - m * m_scale - origin.y() - m_docTop * m_scale)));
    m_programmaticScroll = false;
    setCurrentPageInternal(d.page());
    viewport()->update();
}

void PDFView::goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page)
{
    if (!slotFor(page.get()))
        return;
    recordHistory();
    const bool continuous
        = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && rowOfPage(page.get()) != m_shownRow) {
        m_shownRow = rowOfPage(page.get());
        relayout(false);
    }
    const QRectF r = convertRectFromPage(rect, *page);
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    m_programmaticScroll = true;
    // Scroll only as far as needed; a rectangle larger than the view shows its top-left.
    auto scrollAxis = [](QScrollBar* bar, double lo, double hi, double size) {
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
    return p && p != pageAt(m_slots.size() - 1);
}

bool PDFView::canGoToNextPage() const
{
    auto p = currentPage();
    if (!p)
        return false;
    const bool twoUp = m_mode == PDFDisplayMode::TwoUp || m_mode == PDFDisplayMode::TwoUpContinuous;
    return twoUp ? rowOfPage(p.get()) < m_slots.back().row : p != pageAt(m_slots.size() - 1);
}

bool PDFView::canGoToPreviousPage() const
{
    auto p = currentPage();
    if (!p)
        return false;
    const bool twoUp = m_mode == PDFDisplayMode::TwoUp || m_mode == PDFDisplayMode::TwoUpContinuous;
    return twoUp ? rowOfPage(p.get()) > 0 : p != pageAt(0);
}

void PDFView::goToFirstPage()
{
    if (!m_slots.empty())
        goToPage(pageAt(0));
}

void PDFView::goToLastPage()
{
    if (!m_slots.empty())
        goToPage(pageAt(m_slots.size() - 1));
}

void PDFView::goToNextPage()
{
    if (!canGoToNextPage())
        return;
    const Slot* s = slotFor(currentPage().get());
    const size_t i = size_t(s - m_slots.data());
    const bool twoUp = m_mode == PDFDisplayMode::TwoUp || m_mode == PDFDisplayMode::TwoUpContinuous;
    size_t next = i + 1;
    if (twoUp)
        while (next < m_slots.size() && m_slots[next].row == s->row)
            ++next;
    if (next < m_slots.size())
        goToPage(pageAt(next));
}

void PDFView::goToPreviousPage()
{
    if (!canGoToPreviousPage())
        return;
    const Slot* s = slotFor(currentPage().get());
    size_t i = size_t(s - m_slots.data());
    const bool twoUp = m_mode == PDFDisplayMode::TwoUp || m_mode == PDFDisplayMode::TwoUpContinuous;
    if (i == 0)
        return;
    size_t prev = i - 1;
    if (twoUp) {
        // First page of the previous row.
        const int row = m_slots[prev].row;
        while (prev > 0 && m_slots[prev - 1].row == row)
            --prev;
    }
    goToPage(pageAt(prev));
}

void PDFView::goBack()
{
    if (m_back.empty())
        return;
    PDFDestination d = m_back.back();
    m_back.pop_back();
    m_forward.push_back(currentDestination());
    goToDestinationInternal(d);
}

void PDFView::goForward()
{
    if (m_forward.empty())
        return;
    PDFDestination d = m_forward.back();
    m_forward.pop_back();
    m_back.push_back(currentDestination());
    goToDestinationInternal(d);
}

// ---- geometry ---------------------------------------------------------------------------

QRectF PDFView::pageRectInView(const PDFPage& page) const
{
    const Slot* s = slotFor(&page);
    return s ? slotRectInView(*s) : QRectF();
}

QTransform PDFView::pageToViewTransform(const PDFPage& page) const
{
    const Slot* s = slotFor(&page);
    if (!s)
        return {};
    const QRectF r = slotRectInView(*s);
    if (r.isNull())
        return {};
    const size_t i = size_t(s - m_slots.data());
    const QTransform display = i < m_sizesRead && i < m_displayTransforms.size()
        ? m_displayTransforms[i]
        : page.displayTransform(m_box);
    return display * QTransform::fromScale(m_scale, m_scale) * QTransform::fromTranslate(r.left(), r.top());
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
    return pageToViewTransform(page).inverted().mapRect(viewRect);
}

QRectF PDFView::convertRectFromPage(const QRectF& pageRect, const PDFPage& page) const
{
    return pageToViewTransform(page).mapRect(pageRect);
}

std::shared_ptr<PDFPage> PDFView::pageForPoint(const QPointF& viewPoint, bool nearest) const
{
    std::shared_ptr<PDFPage> best;
    double bestDistance = 0;
    bool found = false;
    size_t bestIndex = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const QRectF r = slotRectInView(m_slots[i]);
        if (r.isNull())
            continue;
        if (r.contains(viewPoint))
            return pageAt(i);
        const double d = distanceTo(r, viewPoint);
        if (nearest && (!found || d < bestDistance)) {
            found = true;
            bestIndex = i;
            bestDistance = d;
        }
    }
    return found ? pageAt(bestIndex) : best;
}

std::vector<std::shared_ptr<PDFPage>> PDFView::visiblePages() const
{
    std::vector<std::shared_ptr<PDFPage>> out;
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    const auto [from, to] = slotRangeInView();
    for (size_t i = from; i < to; ++i) {
        const QRectF r = slotRectInView(m_slots[i]);
        if (!r.isNull() && r.intersects(vp))
            out.push_back(pageAt(i));
    }
    return out;
}

// ---- selection ---------------------------------------------------------------------------

void PDFView::setCurrentSelection(const PDFSelection& selection)
{
    setCurrentSelection(selection, false);
}

void PDFView::setCurrentSelection(const PDFSelection& selection, bool)
{
    m_selection = selection;
    viewport()->update();
    emit selectionChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::SelectionChanged, this);
}

void PDFView::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    setCurrentSelection(PDFSelection());
}

void PDFView::setHighlightedSelections(const std::vector<PDFSelection>& selections)
{
    m_highlighted = selections;
    viewport()->update();
}

void PDFView::scrollSelectionToVisible()
{
    if (m_selection.isEmpty())
        return;
    auto page = m_selection.pages().front();
    const QRectF b = m_selection.boundsForPage(page.get());
    if (slotFor(page.get()) && !b.isEmpty()) {
        // Not a navigation step: keep the history as it is.
        auto back = m_back;
        auto fwd = m_forward;
        goToRect(b, page);
        m_back = std::move(back);
        m_forward = std::move(fwd);
    }
}

bool PDFView::copy()
{
    if (!m_document || m_selection.isEmpty() || !m_document->allowsCopying())
        return false;
    auto* mime = new QMimeData;
    mime->setText(m_selection.string());
    mime->setHtml(m_selection.html());
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

void PDFView::selectAll()
{
    PDFSelection all;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        auto page = pageAt(i);
        const qint64 n = page ? page->numberOfCharacters() : 0;
        if (n > 0)
            all.addSelection(page->selectionForRange(0, n));
    }
    setCurrentSelection(all);
}

PDFSelection PDFView::selectionBetween(const std::shared_ptr<PDFPage>& a, const QPointF& pa,
    const std::shared_ptr<PDFPage>& b, const QPointF& pb) const
{
    if (!a || !b)
        return {};
    if (a == b)
        return a->selectionFromPointToPoint(pa, pb);
    const Slot* sa = slotFor(a.get());
    const Slot* sb = slotFor(b.get());
    if (!sa || !sb)
        return {};
    size_t ia = size_t(sa - m_slots.data()), ib = size_t(sb - m_slots.data());
    QPointF from = pa, to = pb;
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

// ---- refresh and state ---------------------------------------------------------------------

void PDFView::annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page)
{
    // The cached image stays on screen until its replacement is rendered.
    if (page) {
        auto it = m_cache.find(page.get());
        if (it != m_cache.end())
            it->version = 0;
        const QRectF r = pageRectInView(*page);
        if (!r.isEmpty()) {
            viewport()->update(r.toAlignedRect().adjusted(-2, -2, 2, 2));
            return;
        }
    }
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
    if (state.value(PDFViewStateKey::AutoScales).toBool())
        setAutoScales(true);
    else if (state.contains(PDFViewStateKey::ScaleFactor))
        setScaleFactor(state.value(PDFViewStateKey::ScaleFactor).toDouble());
}

// ---- rendering --------------------------------------------------------------------------------

void PDFView::setCacheLimit(qint64 bytes)
{
    m_cacheLimit = std::max<qint64>(bytes, 0);
    trimCache();
}

void PDFView::requestRender(const std::shared_ptr<PDFPage>& page, double scale)
{
    const quint64 version = page->version();
    auto it = m_jobs.find(page.get());
    if (it != m_jobs.end()) {
        if (it->scale == scale && it->version == version)
            return;
        it->cancel->cancel();
        m_jobs.erase(it);
    }
    auto cancel = std::make_shared<RenderCancel>();
    m_jobs.insert(page.get(), Job { cancel, scale, version });
    const PDFDisplayBox box = m_box;
    const double dpr = viewport()->devicePixelRatioF();
    m_pool->start([this, page, scale, version, box, cancel, dpr, rendering = m_rendering] {
        // The page measuring steps aside while this runs (both need the document).
        rendering->fetch_add(1);
        struct Done
        {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1); }
        } done { *rendering };
        QImage image;
        if (!cancel->isCancelled()) {
            try {
                const QSizeF size = page->displaySize(box) * scale * dpr;
                const int w = int(std::ceil(size.width() - 0.01)), h = int(std::ceil(size.height() - 0.01));
                // Bound a single page image (about 64 megapixels).
                if (w > 0 && h > 0 && double(w) * h <= 64.0 * 1024 * 1024) {
                    image = newTransparentImage(w, h);
                    if (!image.isNull()) {
                        QPainter p(&image);
                        ScreenPageCanvas canvas(
                            p, page->displayTransform(box) * QTransform::fromScale(scale * dpr, scale * dpr));
                        canvas.setCancel(cancel.get());
                        page->draw(canvas, box);
                        p.end();
                        image.setDevicePixelRatio(dpr);
                    }
                }
            } catch (const std::exception&) {
                image = QImage();
            }
        }
        if (cancel->isCancelled())
            image = QImage();
        const PDFPage* key = page.get();
        std::weak_ptr<PDFPage> weak = page;
        QMetaObject::invokeMethod(
            this,
            [this, key, weak, image, scale, version, box, cancel] {
                auto it = m_jobs.find(key);
                if (it == m_jobs.end() || it->cancel != cancel) {
                    releaseIfHidden(weak.lock());
                    return; // superseded
                }
                m_jobs.erase(it);
                releaseIfHidden(weak.lock());
                if (!image.isNull())
                    renderDone(key, image, scale, version, box);
                emit renderFinished();
            },
            Qt::QueuedConnection);
    });
}

void PDFView::renderDone(const PDFPage* page, QImage image, double scale, quint64 version, PDFDisplayBox box)
{
    if (box != m_box || !slotFor(page))
        return;
    auto it = m_cache.find(page);
    if (it != m_cache.end()) {
        m_cacheCost -= it->image.sizeInBytes();
        m_cache.erase(it);
    }
    CacheEntry e;
    e.image = std::move(image);
    e.scale = scale;
    e.version = version;
    e.box = box;
    e.lastUse = ++m_useCounter;
    m_cacheCost += e.image.sizeInBytes();
    m_cache.insert(page, std::move(e));
    trimCache();
    viewport()->update();
}

void PDFView::trimCache()
{
    if (m_cacheCost <= m_cacheLimit)
        return;
    std::vector<const PDFPage*> visible;
    for (const auto& p : visiblePages())
        visible.push_back(p.get());
    std::vector<std::pair<quint64, const PDFPage*>> order;
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if (std::find(visible.begin(), visible.end(), it.key()) == visible.end())
            order.push_back({ it->lastUse, it.key() });
    std::sort(order.begin(), order.end());
    for (const auto& [use, key] : order) {
        if (m_cacheCost <= m_cacheLimit)
            break;
        auto it = m_cache.find(key);
        m_cacheCost -= it->image.sizeInBytes();
        m_cache.erase(it);
    }
}

void PDFView::cancelOffscreenJobs()
{
    std::vector<const PDFPage*> visible;
    for (const auto& p : visiblePages())
        visible.push_back(p.get());
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (std::find(visible.begin(), visible.end(), it.key()) == visible.end()) {
            it->cancel->cancel();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- painting ---------------------------------------------------------------------------------

void PDFView::drawPage(const std::shared_ptr<PDFPage>& page, QPainter& painter)
{
    const QRectF bounds = boxBoundsOf(*page);
    painter.fillRect(bounds, Qt::white);
    auto it = m_cache.find(page.get());
    if (it != m_cache.end()) {
        // The image may be from an earlier scale while the new one renders.
        painter.save();
        const QRectF target = pageRectInView(*page);
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(it->scale - m_scale) > 1e-9);
        painter.drawImage(target, it->image);
        painter.restore();
    }
}

void PDFView::drawPagePost(const std::shared_ptr<PDFPage>&, QPainter&) { }

void PDFView::drawSelection(
    QPainter& painter, const PDFPage& page, const PDFSelection& selection, const QColor& color)
{
    for (const auto& line : selection.selectionsByLine()) {
        const QRectF b = line.boundsForPage(&page);
        if (!b.isEmpty())
            painter.fillRect(b, color);
    }
}

void PDFView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!m_document || m_document->isLocked())
        return;
    const double wanted = m_scale;
    const auto visible = visiblePages();
    QColor selColor = palette().color(QPalette::Highlight);
    selColor.setAlpha(110);
    for (const auto& page : visible) {
        const QTransform t = pageToViewTransform(*page);
        const QRectF rect = pageRectInView(*page);
        if (m_pageBreaks)
            painter.fillRect(rect.translated(1.5, 1.5), QColor(0, 0, 0, 60)); // shadow
        painter.save();
        painter.setClipRect(rect);
        painter.setWorldTransform(t);
        drawPage(page, painter);
        for (const auto& h : m_highlighted) {
            QColor c = h.color().isValid() ? h.color() : QColor(255, 235, 0);
            c.setAlpha(std::min(c.alpha(), 120));
            drawSelection(painter, *page, h, c);
        }
        if (!m_selection.isEmpty())
            drawSelection(painter, *page, m_selection, selColor);
        painter.restore();
        painter.save();
        painter.setWorldTransform(t);
        drawPagePost(page, painter);
        painter.restore();
        auto it = m_cache.find(page.get());
        if (it != m_cache.end())
            it->lastUse = ++m_useCounter;
        if (it == m_cache.end() || it->scale != wanted || it->version != page->version() || it->box != m_box)
            requestRender(page, wanted);
    }
    // Pages gone from sight give up their display lists (their images stay cached).
    QHash<const PDFPage*, std::weak_ptr<PDFPage>> shown;
    for (const auto& page : visible)
        shown.insert(page.get(), page);
    std::swap(m_shown, shown);
    cancelOffscreenJobs();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (!m_shown.contains(it.key()))
            releaseIfHidden(it.value().lock());
}

void PDFView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_autoScales)
        relayout(true);
    else
        updateScrollBars();
    // Before the window is first shown the panel is not "visible" yet, but it
    // must follow the view's first real size all the same.
    if (m_passwordPanel && !m_passwordPanel->isHidden())
        placePasswordPanel();
}

void PDFView::scrollContentsBy(int, int)
{
    if (!m_programmaticScroll)
        recomputeCurrentPage();
    viewport()->update();
}

// ---- mouse and keys --------------------------------------------------------------------------

void PDFView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_slots.empty()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->position();
    auto page = pageForPoint(pos, true);
    if (!page)
        return;
    const QPointF pagePoint = convertPointToPage(pos, *page);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool triple = m_lastDoubleClickMs >= 0
        && now - m_lastDoubleClickMs <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (pos - m_lastDoubleClickPos).manhattanLength() < 6;
    m_lastDoubleClickMs = -1;
    if (triple) {
        setCurrentSelection(page->selectionForLineAtPoint(pagePoint));
        m_dragging = false;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier && m_dragPage) {
        setCurrentSelection(selectionBetween(m_dragPage, m_dragStart, page, pagePoint));
        m_dragging = true;
        return;
    }
    // A press on a link is followed on release (over the same link).
    m_pressedLink.reset();
    if (auto annotation = annotationAtPoint(pos); annotation && isClickable(*annotation)) {
        m_pressedLink = annotation;
        m_pressedLinkPos = pos;
        m_dragging = false;
        return;
    }
    m_dragPage = page;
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
    setCurrentSelection(
        selectionBetween(m_dragPage, m_dragStart, page, convertPointToPage(event->position(), *page)));
}

void PDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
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
    m_dragging = false;
    m_lastDoubleClickMs = QDateTime::currentMSecsSinceEpoch();
    m_lastDoubleClickPos = event->position();
}

void PDFView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool continuous
        = m_mode == PDFDisplayMode::SinglePageContinuous || m_mode == PDFDisplayMode::TwoUpContinuous;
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
        break;
    case Qt::Key_PageUp:
        if (!continuous) {
            goToPreviousPage();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace plat

namespace plat {

// ---- annotations, areas and cursors -------------------------------------------------------------

std::shared_ptr<PDFAnnotation> PDFView::annotationAtPoint(const QPointF& viewPoint) const
{
    auto page = pageForPoint(viewPoint, false);
    if (!page)
        return nullptr;
    const QPointF p = convertPointToPage(viewPoint, *page);
    const auto annotations = page->annotations();
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        const auto& a = *it;
        if (!a || a->type() == QLatin1String("Popup") || !a->shouldDisplay())
            continue;
        if (a->bounds().normalized().contains(p))
            return a;
    }
    return nullptr;
}

int PDFView::areaOfInterestAtPoint(const QPointF& viewPoint) const
{
    if (!m_document || m_document->isLocked())
        return PDFNoArea;
    auto page = pageForPoint(viewPoint, false);
    if (!page)
        return PDFNoArea;
    int area = PDFPageArea;
    const QPointF onPage = convertPointToPage(viewPoint, *page);
    if (page->characterIndexAtPoint(onPage) >= 0)
        area |= PDFTextArea;
    if (page->isImageAtPoint(onPage))
        area |= PDFImageArea;
    if (auto a = annotationAtPoint(viewPoint)) {
        area |= PDFAnnotationArea;
        const QString type = a->type();
        if (type == QLatin1String("Link"))
            area |= PDFLinkArea;
        else if (type == QLatin1String("Widget")) {
            area |= PDFControlArea;
            if (dynamic_cast<const PDFAnnotationTextWidget*>(a.get()))
                area |= PDFTextFieldArea;
        } else if (type == QLatin1String("Text")) {
            area |= PDFIconArea;
        }
        if (isClickable(*a))
            area |= PDFLinkArea;
    }
    return area;
}

int PDFView::areaOfInterestForMouse(const QMouseEvent& event)
{
    return areaOfInterestAtPoint(event.position());
}

void PDFView::setCursorForAreaOfInterest(int area)
{
    if (area & PDFLinkArea)
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (area & PDFTextFieldArea)
        viewport()->setCursor(Qt::IBeamCursor);
    else if ((area & PDFTextArea) && !(area & PDFAnnotationArea))
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// ---- actions ---------------------------------------------------------------------------------

bool PDFView::performAnnotationAction(const PDFAnnotation& annotation)
{
    if (auto action = annotation.mouseUpAction()) {
        performAction(*action);
        return true;
    }
    if (auto* link = dynamic_cast<const PDFAnnotationLink*>(&annotation)) {
        const PDFDestination d = link->destination();
        if (d.isValid()) {
            goToDestination(d);
            return true;
        }
        const QUrl url = link->url();
        if (!url.isEmpty()) {
            openURL(url);
            return true;
        }
    }
    return false;
}

void PDFView::performAction(const PDFAction& action)
{
    if (auto* go = dynamic_cast<const PDFActionGoTo*>(&action)) {
        if (go->destination().isValid())
            goToDestination(go->destination());
    } else if (auto* remote = dynamic_cast<const PDFActionRemoteGoTo*>(&action)) {
        openRemote(*remote);
    } else if (auto* url = dynamic_cast<const PDFActionURL*>(&action)) {
        openURL(url->url());
    } else if (auto* named = dynamic_cast<const PDFActionNamed*>(&action)) {
        performNamed(named->name());
    } else if (auto* reset = dynamic_cast<const PDFActionResetForm*>(&action)) {
        if (!m_document || m_document->isLocked())
            return;
        const QStringList fields = reset->fields();
        auto listed = [&](const QString& name) {
            for (const QString& f : fields)
                if (name == f || name.startsWith(f + QLatin1Char('.')))
                    return true;
            return false;
        };
        for (size_t i = 0; i < m_slots.size(); ++i) {
            auto page = pageAt(i);
            if (!page)
                continue;
            bool touched = false;
            for (const auto& a : page->annotations()) {
                auto* widget = dynamic_cast<PDFAnnotationWidget*>(a.get());
                if (!widget)
                    continue;
                if (!fields.isEmpty() && listed(widget->fieldName()) != reset->fieldsIncludedAreCleared())
                    continue;
                // The field's stored default, else empty or off.
                if (widget->resetToDefault())
                    touched = true;
            }
            if (touched)
                annotationsChangedOnPage(page);
        }
    }
}

void PDFView::openURL(const QUrl& url)
{
    // The desktop opens web and mail addresses; it asks before anything else.
    Workspace::shared()->openUrl(url, window());
}

void PDFView::openRemote(const PDFActionRemoteGoTo& action)
{
    PDFActionRemoteGoTo resolved(action);
    QUrl url = action.url();
    // A file named relative to this document lies beside it.
    if (url.isRelative() && m_document && !m_document->path().isEmpty() && !url.path().isEmpty()) {
        url = QUrl::fromLocalFile(QFileInfo(m_document->path()).dir().absoluteFilePath(url.path()));
        resolved.setURL(url);
    }
    if (m_delegate && m_delegate->openPDFForRemoteGoToAction(*this, resolved))
        return;
    if (!url.isEmpty())
        openURL(url);
}

void PDFView::performNamed(int name)
{
    switch (name) {
    case PDFActionNamed::NextPage:
        goToNextPage();
        break;
    case PDFActionNamed::PreviousPage:
        goToPreviousPage();
        break;
    case PDFActionNamed::FirstPage:
        goToFirstPage();
        break;
    case PDFActionNamed::LastPage:
        goToLastPage();
        break;
    case PDFActionNamed::GoBack:
        goBack();
        break;
    case PDFActionNamed::GoForward:
        goForward();
        break;
    case PDFActionNamed::GoToPage:
        askForPageNumber();
        break;
    case PDFActionNamed::Find:
        if (!m_delegate || !m_delegate->performFind(*this))
            emit findRequested();
        break;
    case PDFActionNamed::Print:
        printDocument();
        break;
    case PDFActionNamed::ZoomIn:
        zoomIn();
        break;
    case PDFActionNamed::ZoomOut:
        zoomOut();
        break;
    default:
        break;
    }
}

void PDFView::askForPageNumber()
{
    if (m_slots.empty())
        return;
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("goToPageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setLabelText(tr("Go to page:"));
    dialog->setIntRange(1, int(m_slots.size()));
    const auto page = currentPage();
    const Slot* s = slotFor(page.get());
    dialog->setIntValue(s ? int(s - m_slots.data()) + 1 : 1);
    connect(dialog, &QInputDialog::intValueSelected, this, [this](int n) {
        if (n >= 1 && n <= int(m_slots.size()))
            goToPage(pageAt(size_t(n - 1)));
    });
    dialog->open();
}

PrintInfo& PDFView::printInfo()
{
    if (!m_printInfo)
        m_printInfo = std::make_unique<PrintInfo>();
    return *m_printInfo;
}

void PDFView::printDocument()
{
    if (m_delegate && m_delegate->performPrint(*this))
        return;
    if (!m_document || m_document->isLocked() || !m_document->allowsPrinting())
        return;
    auto* controller = new PrintController(m_document, &printInfo(), this);
    controller->beginSheet(window(), [controller](bool, const QString&) { controller->deleteLater(); });
}

// ---- menus ----------------------------------------------------------------------------------------

void PDFView::changeDisplayMode(QObject* sender)
{
    auto* action = qobject_cast<QAction*>(sender);
    const int tag = action ? MenuItemState::tag(action) : -1;
    if (tag >= 0 && tag <= 3)
        setDisplayMode(PDFDisplayMode(tag));
}

bool PDFView::validateUserInterfaceItem(UserInterfaceItem& item)
{
    const QString& c = item.command();
    const bool shown = m_document && !m_document->isLocked() && !m_slots.empty();
    if (c == QLatin1String("copy"))
        return shown && !m_selection.isEmpty() && m_document->allowsCopying();
    if (c == QLatin1String("selectAll"))
        return shown;
    if (c == QLatin1String("zoomIn"))
        return shown && canZoomIn();
    if (c == QLatin1String("zoomOut"))
        return shown && canZoomOut();
    if (c == QLatin1String("zoomToActualSize"))
        return shown;
    if (c == QLatin1String("toggleAutoScales")) {
        item.setState(m_autoScales ? Qt::Checked : Qt::Unchecked);
        return shown;
    }
    if (c == QLatin1String("changeDisplayMode")) {
        item.setState(item.tag() == int(m_mode) ? Qt::Checked : Qt::Unchecked);
        return shown;
    }
    if (c == QLatin1String("goToNextPage"))
        return shown && canGoToNextPage();
    if (c == QLatin1String("goToPreviousPage"))
        return shown && canGoToPreviousPage();
    if (c == QLatin1String("goToFirstPage"))
        return shown && canGoToFirstPage();
    if (c == QLatin1String("goToLastPage"))
        return shown && canGoToLastPage();
    if (c == QLatin1String("goBack"))
        return shown && canGoBack();
    if (c == QLatin1String("goForward"))
        return shown && canGoForward();
    if (c == QLatin1String("printDocument"))
        return shown && m_document->allowsPrinting();
    return true;
}

QMenu* PDFView::menuForEvent(const QPointF& viewPoint)
{
    auto* menu = new QMenu(this);
    auto add = [&](const QString& title, const QString& command, int tag, std::function<void()> run) {
        auto* action = menu->addAction(title);
        action->setObjectName(command);
        MenuItemState::setCommand(action, command);
        MenuItemState::setTag(action, tag);
        UserInterfaceItem item(action);
        const bool checkable
            = command == QLatin1String("toggleAutoScales") || command == QLatin1String("changeDisplayMode");
        action->setCheckable(checkable);
        action->setEnabled(validateUserInterfaceItem(item));
        if (checkable)
            action->setChecked(item.state() == Qt::Checked);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    // A web or mail link under the mouse.
    if (auto link = std::dynamic_pointer_cast<PDFAnnotationLink>(annotationAtPoint(viewPoint))) {
        const QUrl url = link->url();
        if (!url.isEmpty()) {
            add(tr("Open Link"), QStringLiteral("openLink"), 0, [this, url] { openURL(url); });
            add(tr("Copy Link"), QStringLiteral("copyLink"), 0,
                [url] { QGuiApplication::clipboard()->setText(url.toString()); });
            menu->addSeparator();
        }
    }
    add(tr("Copy"), QStringLiteral("copy"), 0, [this] { copy(); });
    menu->addSeparator();
    add(tr("Automatically Resize"), QStringLiteral("toggleAutoScales"), 0, [this] { toggleAutoScales(); });
    add(tr("Zoom In"), QStringLiteral("zoomIn"), 0, [this] { zoomIn(); });
    add(tr("Zoom Out"), QStringLiteral("zoomOut"), 0, [this] { zoomOut(); });
    add(tr("Actual Size"), QStringLiteral("zoomToActualSize"), 0, [this] { zoomToActualSize(); });
    menu->addSeparator();
    const QString modeTitles[]
        = { tr("Single Page"), tr("Single Page Continuous"), tr("Two Pages"), tr("Two Pages Continuous") };
    for (int mode = 0; mode < 4; ++mode)
        add(modeTitles[mode], QStringLiteral("changeDisplayMode"), mode,
            [this, mode] { setDisplayMode(PDFDisplayMode(mode)); });
    menu->addSeparator();
    add(tr("Next Page"), QStringLiteral("goToNextPage"), 0, [this] { goToNextPage(); });
    add(tr("Previous Page"), QStringLiteral("goToPreviousPage"), 0, [this] { goToPreviousPage(); });
    return menu;
}

} // namespace plat
