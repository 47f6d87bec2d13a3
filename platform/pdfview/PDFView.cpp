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
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>

namespace plat {

namespace {

constexpr double kPageMargin = 6.0;   // points around each page when page breaks show
constexpr double kZoomStep = 1.4142135623730951;
constexpr int kEagerPages = 1000;     // documents up to this size are measured at once

bool specified(double v) { return v < PDFUnspecified * 0.5; }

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
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

}  // namespace

PDFView::PDFView(QWidget* parent) : QAbstractScrollArea(parent)
{
    pool_ = new QThreadPool(this);
    pool_->setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount() - 1)));
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    measurePool_ = new QThreadPool(this);
    measurePool_->setMaxThreadCount(1);
}

PDFView::~PDFView()
{
    for (auto& job : jobs_)
        job.cancel->cancel();
    if (measureCancel_)
        *measureCancel_ = true;
    pool_->clear();
    pool_->waitForDone();
    measurePool_->waitForDone();
}

// ---- document ----------------------------------------------------------------

void PDFView::setDocument(std::shared_ptr<PDFDocument> document)
{
    if (document == document_)
        return;
    for (auto& job : jobs_)
        job.cancel->cancel();
    jobs_.clear();
    cache_.clear();
    shown_.clear();
    cacheCost_ = 0;
    selection_ = PDFSelection();
    highlighted_.clear();
    back_.clear();
    forward_.clear();
    dragging_ = false;
    dragPage_.reset();
    document_ = std::move(document);
    invalidateSizes();
    current_.reset();
    shownRow_ = 0;
    if (passwordPanel_)
        passwordPanel_->hide();
    if (document_ && document_->isLocked()) {
        slots_.clear();
        slotIndex_.clear();
        rowSizes_.clear();
        docSize_ = {};
        updateScrollBars();
        showPasswordField();
    } else {
        relayout(false);
        if (document_ && document_->pageCount() > 0)
            setCurrentPageInternal(document_->pageAtIndex(0));
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        // The first pages start rendering now rather than at the first paint.
        for (const auto& page : visiblePages())
            requestRender(page, scale_);
    }
    viewport()->update();
    emit documentChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::DocumentChanged, this);
}

void PDFView::showPasswordField()
{
    if (!passwordPanel_) {
        passwordPanel_ = new QWidget(this);
        passwordPanel_->setObjectName(QStringLiteral("passwordPanel"));
        auto* layout = new QVBoxLayout(passwordPanel_);
        auto* label = new QLabel(tr("This document is locked. Enter the password to open it."), passwordPanel_);
        label->setWordWrap(true);
        passwordField_ = new QLineEdit(passwordPanel_);
        passwordField_->setObjectName(QStringLiteral("passwordField"));
        passwordField_->setEchoMode(QLineEdit::Password);
        passwordField_->setPlaceholderText(tr("Password"));
        layout->addWidget(label);
        layout->addWidget(passwordField_);
        connect(passwordField_, &QLineEdit::returnPressed, this, &PDFView::tryUnlock);
    }
    passwordField_->clear();
    passwordPanel_->resize(std::min(360, std::max(200, width() - 20)), passwordPanel_->sizeHint().height());
    passwordPanel_->move((width() - passwordPanel_->width()) / 2, (height() - passwordPanel_->height()) / 3);
    passwordPanel_->show();
    passwordPanel_->raise();
    passwordField_->setFocus();
}

void PDFView::tryUnlock()
{
    if (!document_ || !passwordField_)
        return;
    const QString password = passwordField_->text();
    passwordField_->clear();
    if (!document_->unlockWithPassword(password)) {
        passwordField_->setPlaceholderText(tr("Wrong password. Try again."));
        return;
    }
    passwordPanel_->hide();
    invalidateSizes();
    relayout(false);
    if (document_->pageCount() > 0)
        setCurrentPageInternal(document_->pageAtIndex(0));
    viewport()->update();
    setFocus();
}

// ---- layout ----------------------------------------------------------------------

void PDFView::setDisplayMode(PDFDisplayMode mode)
{
    if (mode == mode_)
        return;
    auto page = currentPage();
    mode_ = mode;
    relayout(false);
    if (page)
        goToDestinationInternal(PDFDestination{page});
    NotificationCenter::defaultCenter().post(PDFViewNotification::DisplayModeChanged, this);
}

void PDFView::setDisplaysPageBreaks(bool on)
{
    if (on == pageBreaks_)
        return;
    pageBreaks_ = on;
    relayout(true);
}

void PDFView::setDisplaysAsBook(bool on)
{
    if (on == asBook_)
        return;
    asBook_ = on;
    relayout(true);
}

void PDFView::setDisplayBox(PDFDisplayBox box)
{
    if (box == box_)
        return;
    box_ = box;
    cache_.clear();
    cacheCost_ = 0;
    invalidateSizes();
    relayout(true);
    NotificationCenter::defaultCenter().post(PDFViewNotification::DisplayBoxChanged, this);
}

void PDFView::layoutDocumentView()
{
    // Pages may have been added or removed: drop what belongs to pages gone.
    if (document_) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (document_->indexForPage(it.key()) == PDFNotFound) {
                cacheCost_ -= it->image.sizeInBytes();
                it = cache_.erase(it);
            } else {
                ++it;
            }
        }
    }
    invalidateSizes();
    relayout(true);
    if (!currentPage() || !current_.lock())
        if (auto p = currentPage())
            setCurrentPageInternal(p);
    emit layoutChanged();
}

QWidget* PDFView::documentView() const { return viewport(); }

QSizeF PDFView::documentSize() const { return docSize_ * scale_; }

void PDFView::relayout(bool keepPosition)
{
    auto keep = keepPosition ? currentDestination() : PDFDestination{};
    slots_.clear();
    slotIndex_.clear();
    rowSizes_.clear();
    rowTops_.clear();
    rowFirstSlot_.clear();
    if (document_ && !document_->isLocked()) {
        const double m = pageBreaks_ ? kPageMargin : 0.0;
        const bool twoUp = mode_ == PDFDisplayMode::TwoUp || mode_ == PDFDisplayMode::TwoUpContinuous;
        const int n = document_->pageCount();
        if (sizes_.size() != size_t(n)) {
            sizes_.assign(size_t(n), QSizeF());
            displayTransforms_.assign(size_t(n), QTransform());
            boxBounds_.assign(size_t(n), QRectF());
            sizesRead_ = 0;
            // Small documents are measured now; large ones start with their
            // first pages and are measured in the background.
            readSizes(n <= kEagerPages ? size_t(n) : std::min<size_t>(size_t(n), 64));
            startMeasuring();
        }
        const QSizeF standIn = n > 0 && sizes_[0].isValid() ? sizes_[0] : QSizeF(612, 792);
        std::vector<QSizeF> sizes(n);
        std::vector<int> column(n, 0), rows(n, 0);
        int row = 0;
        for (int i = 0; i < n; ++i) {
            sizes[i] = sizes_[size_t(i)].isValid() ? sizes_[size_t(i)] : standIn;
            if (!twoUp) {
                rows[i] = i;
                continue;
            }
            // Pairs; in book mode the first page stands alone on the right.
            const int k = asBook_ ? i + 1 : i;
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
            rowSizes_.push_back(QSizeF(docW, rowH[r] + 2 * m));
            rowTops_.push_back(rowTop[r]);
        }
        for (int i = 0; i < n; ++i) {
            Slot s;
            s.row = rows[i];
            double x;
            if (!twoUp)
                x = (docW - sizes[i].width()) / 2;
            else if (column[i] == 0)
                x = m + leftW - sizes[i].width();  // left page against the spine
            else
                x = 3 * m + leftW;
            const double top = rowTop[rows[i]] + m + (rowH[rows[i]] - sizes[i].height()) / 2;
            s.rect = QRectF(x, top, sizes[i].width(), sizes[i].height());
            if (size_t(s.row) >= rowFirstSlot_.size())
                rowFirstSlot_.resize(size_t(s.row) + 1, slots_.size());
            slots_.push_back(std::move(s));
        }
        const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
        shownRow_ = std::clamp(shownRow_, 0, std::max(0, rowCount - 1));
        if (rowCount == 0) {
            docTop_ = 0;
            docSize_ = QSizeF();
        } else if (continuous) {
            docTop_ = 0;
            docSize_ = QSizeF(docW, y);
        } else {
            docTop_ = rowTop[shownRow_];
            docSize_ = rowSizes_[shownRow_];
        }
    } else {
        docTop_ = 0;
        docSize_ = QSizeF();
    }
    if (autoScales_) {
        const double fit = scaleFactorForSizeToFit();
        if (fit > 0 && std::abs(fit - scale_) > 1e-9) {
            double s = delegate_ ? delegate_->willChangeScaleFactor(*this, fit) : fit;
            s = std::clamp(s, minScale_, maxScale_);
            if (s != scale_) {
                scale_ = s;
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
    const QSizeF doc = docSize_ * scale_;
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
    const QSizeF doc = docSize_ * scale_;
    const double x = doc.width() < vp.width() ? std::floor((vp.width() - doc.width()) / 2) : -horizontalScrollBar()->value();
    const double y = doc.height() < vp.height() ? std::floor((vp.height() - doc.height()) / 2) : -verticalScrollBar()->value();
    return QPointF(x, y - docTop_ * scale_);
}

const PDFView::Slot* PDFView::slotFor(const PDFPage* page) const
{
    if (!page || slots_.empty())
        return nullptr;
    const auto it = slotIndex_.constFind(page);
    if (it != slotIndex_.constEnd())
        return &slots_[size_t(*it)];
    // A page loaded elsewhere: find it in the document.
    const qint64 i = document_ ? document_->indexForPage(page) : PDFNotFound;
    if (i == PDFNotFound || i >= qint64(slots_.size()))
        return nullptr;
    pageAt(size_t(i));
    return &slots_[size_t(i)];
}

std::shared_ptr<PDFPage> PDFView::pageAt(size_t i) const
{
    if (i >= slots_.size())
        return nullptr;
    const Slot& s = slots_[i];
    if (!s.page && document_) {
        s.page = document_->pageAtIndex(qint64(i));
        if (s.page)
            slotIndex_.insert(s.page.get(), int(i));
    }
    return s.page;
}

std::pair<size_t, size_t> PDFView::slotRangeInView() const
{
    if (slots_.empty() || rowTops_.empty() || rowFirstSlot_.size() != rowTops_.size())
        return {0, 0};
    const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
    size_t firstRow, lastRow;  // inclusive
    if (!continuous) {
        firstRow = lastRow = size_t(std::clamp(shownRow_, 0, int(rowTops_.size()) - 1));
    } else {
        // Document points shown by the viewport.
        const double top = (0 - documentOrigin().y()) / scale_;
        const double bottom = (viewport()->height() - documentOrigin().y()) / scale_;
        // The last row starting at or above the top, then rows until one starts below the bottom.
        auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), top);
        firstRow = it == rowTops_.begin() ? 0 : size_t(it - rowTops_.begin()) - 1;
        lastRow = firstRow;
        while (lastRow + 1 < rowTops_.size() && rowTops_[lastRow + 1] <= bottom)
            ++lastRow;
    }
    const size_t first = rowFirstSlot_[firstRow];
    const size_t last = lastRow + 1 < rowFirstSlot_.size() ? rowFirstSlot_[lastRow + 1] : slots_.size();
    return {first, last};
}

QRectF PDFView::slotRectInView(const Slot& s) const
{
    const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && s.row != shownRow_)
        return {};
    const QPointF o = documentOrigin();
    return QRectF(o + s.rect.topLeft() * scale_, s.rect.size() * scale_);
}

QRectF PDFView::boxBoundsOf(const PDFPage& page) const
{
    const Slot* s = slotFor(&page);
    const size_t i = s ? size_t(s - slots_.data()) : sizes_.size();
    return i < sizesRead_ && i < boxBounds_.size() ? boxBounds_[i] : page.boundsForBox(box_);
}

void PDFView::releaseIfHidden(const std::shared_ptr<PDFPage>& page)
{
    if (page && !shown_.contains(page.get()) && !jobs_.contains(page.get()))
        page->releaseDisplayLists();
}

void PDFView::invalidateSizes()
{
    sizes_.clear();
    displayTransforms_.clear();
    boxBounds_.clear();
    sizesRead_ = 0;
    if (measureCancel_)
        *measureCancel_ = true;
    measureCancel_.reset();
    ++measureGeneration_;
}

void PDFView::startMeasuring()
{
    if (!document_ || sizesRead_ >= sizes_.size())
        return;
    if (measureCancel_)
        *measureCancel_ = true;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    measureCancel_ = cancel;
    const quint64 generation = ++measureGeneration_;
    const size_t first = sizesRead_, count = sizes_.size();
    const PDFDisplayBox box = box_;
    std::shared_ptr<PDFDocument> doc = document_;
    QPointer<PDFView> self(this);
    measurePool_->start([self, doc, box, first, count, generation, cancel, rendering = rendering_] {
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
    const size_t first = sizesRead_;
    const QSizeF standIn = !sizes_.empty() && sizes_[0].isValid() ? sizes_[0] : QSizeF();
    bool differ = false;
    for (size_t k = 0; k < measured.sizes.size(); ++k) {
        sizes_[first + k] = measured.sizes[k];
        displayTransforms_[first + k] = measured.transforms[k];
        boxBounds_[first + k] = measured.bounds[k];
        differ = differ || (standIn.isValid() && measured.sizes[k] != standIn);
    }
    sizesRead_ = first + measured.sizes.size();
    return differ;
}

void PDFView::applyMeasured(quint64 generation, size_t first, const Measured& measured)
{
    if (generation != measureGeneration_ || first != sizesRead_ || first + measured.sizes.size() > sizes_.size())
        return;
    // A page unlike the first one (which stood in for it) moves the others.
    if (storeMeasured(measured))
        relayout(true);
}

void PDFView::readSizes(size_t upTo)
{
    if (!document_)
        return;
    Measured measured;
    for (size_t i = sizesRead_; i < std::min(upTo, sizes_.size()); ++i)
        measurePage(*document_, i, box_, measured);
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
    if (slots_.empty())
        return scale_;
    const QSize vp = viewport()->size();
    double w = 0;
    for (const auto& r : rowSizes_)
        w = std::max(w, r.width());
    if (w <= 0)
        return scale_;
    double s = vp.width() / w;
    const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && shownRow_ < int(rowSizes_.size()) && rowSizes_[shownRow_].height() > 0)
        s = std::min(s, vp.height() / rowSizes_[shownRow_].height());
    return s;
}

void PDFView::setScaleFactor(double scale)
{
    autoScales_ = false;
    applyScale(scale, false);
}

void PDFView::setAutoScales(bool on)
{
    autoScales_ = on;
    if (on)
        applyScale(scaleFactorForSizeToFit(), true);
}

void PDFView::applyScale(double scale, bool)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    double s = delegate_ ? delegate_->willChangeScaleFactor(*this, scale) : scale;
    s = std::clamp(s, minScale_, maxScale_);
    if (std::abs(s - scale_) < 1e-12)
        return;
    // Keep the document point at the viewport's centre where it is.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QPointF docPoint = (centre - documentOrigin()) / scale_;
    scale_ = s;
    updateScrollBars();
    const QPointF target = docPoint * scale_;
    programmaticScroll_ = true;
    horizontalScrollBar()->setValue(int(std::lround(target.x() - centre.x())));
    verticalScrollBar()->setValue(int(std::lround(target.y() - docTop_ * scale_ - centre.y())));
    programmaticScroll_ = false;
    viewport()->update();
    emit scaleChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::ScaleChanged, this);
}

void PDFView::zoomIn()
{
    if (canZoomIn())
        setScaleFactor(std::min(maxScale_, scale_ * kZoomStep));
}

void PDFView::zoomOut()
{
    if (canZoomOut())
        setScaleFactor(std::max(minScale_, scale_ / kZoomStep));
}

bool PDFView::canZoomIn() const { return document_ && scale_ < maxScale_ - 1e-9; }
bool PDFView::canZoomOut() const { return document_ && scale_ > minScale_ + 1e-9; }

// ---- navigation -------------------------------------------------------------------------

std::shared_ptr<PDFPage> PDFView::currentPage() const
{
    auto page = current_.lock();
    if (page && slotFor(page.get()))
        return page;
    return slots_.empty() ? nullptr : pageAt(0);
}

void PDFView::setCurrentPageInternal(const std::shared_ptr<PDFPage>& page)
{
    if (current_.lock() == page)
        return;
    current_ = page;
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
        const QRectF r = slotRectInView(slots_[i]).intersected(vp);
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
    back_.push_back(currentDestination());
    if (back_.size() > 200)
        back_.erase(back_.begin());
    forward_.clear();
}

void PDFView::goToPage(const std::shared_ptr<PDFPage>& page)
{
    if (!slotFor(page.get()))
        return;
    recordHistory();
    goToDestinationInternal(PDFDestination{page});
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
    const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && slot->row != shownRow_) {
        shownRow_ = slot->row;
        relayout(false);
        slot = slotFor(d.page().get());
    }
    if (specified(d.zoom()) && d.zoom() > 0) {
        autoScales_ = false;
        applyScale(d.zoom(), false);
    }
    const double m = pageBreaks_ ? kPageMargin : 0.0;
    const QRectF pageView = pageRectInView(*d.page());
    QPointF target = convertPointFromPage(QPointF(specified(d.point().x()) ? d.point().x() : 0,
                                                  specified(d.point().y()) ? d.point().y() : 0),
                                          *d.page());
    const QPointF origin = documentOrigin();
    programmaticScroll_ = true;
    if (specified(d.point().x()))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(target.x())));
    if (specified(d.point().y()))
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(target.y())));
    else
        verticalScrollBar()->setValue(
            int(std::lround(pageView.top() - m * scale_ - origin.y() - docTop_ * scale_)));
    programmaticScroll_ = false;
    setCurrentPageInternal(d.page());
    viewport()->update();
}

void PDFView::goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page)
{
    if (!slotFor(page.get()))
        return;
    recordHistory();
    const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
    if (!continuous && rowOfPage(page.get()) != shownRow_) {
        shownRow_ = rowOfPage(page.get());
        relayout(false);
    }
    const QRectF r = convertRectFromPage(rect, *page);
    const QRectF vp(QPointF(0, 0), QSizeF(viewport()->size()));
    programmaticScroll_ = true;
    // Scroll only as far as needed; a rectangle larger than the view shows its top-left.
    auto scrollAxis = [](QScrollBar* bar, double lo, double hi, double size) {
        if (hi - lo > size || lo < 0)
            bar->setValue(bar->value() + int(std::floor(lo)));
        else if (hi > size)
            bar->setValue(bar->value() + int(std::ceil(hi - size)));
    };
    scrollAxis(horizontalScrollBar(), r.left(), r.right(), vp.width());
    scrollAxis(verticalScrollBar(), r.top(), r.bottom(), vp.height());
    programmaticScroll_ = false;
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
    return p && p != pageAt(slots_.size() - 1);
}

bool PDFView::canGoToNextPage() const
{
    auto p = currentPage();
    if (!p)
        return false;
    const bool twoUp = mode_ == PDFDisplayMode::TwoUp || mode_ == PDFDisplayMode::TwoUpContinuous;
    return twoUp ? rowOfPage(p.get()) < slots_.back().row : p != pageAt(slots_.size() - 1);
}

bool PDFView::canGoToPreviousPage() const
{
    auto p = currentPage();
    if (!p)
        return false;
    const bool twoUp = mode_ == PDFDisplayMode::TwoUp || mode_ == PDFDisplayMode::TwoUpContinuous;
    return twoUp ? rowOfPage(p.get()) > 0 : p != pageAt(0);
}

void PDFView::goToFirstPage()
{
    if (!slots_.empty())
        goToPage(pageAt(0));
}

void PDFView::goToLastPage()
{
    if (!slots_.empty())
        goToPage(pageAt(slots_.size() - 1));
}

void PDFView::goToNextPage()
{
    if (!canGoToNextPage())
        return;
    const Slot* s = slotFor(currentPage().get());
    const size_t i = size_t(s - slots_.data());
    const bool twoUp = mode_ == PDFDisplayMode::TwoUp || mode_ == PDFDisplayMode::TwoUpContinuous;
    size_t next = i + 1;
    if (twoUp)
        while (next < slots_.size() && slots_[next].row == s->row)
            ++next;
    if (next < slots_.size())
        goToPage(pageAt(next));
}

void PDFView::goToPreviousPage()
{
    if (!canGoToPreviousPage())
        return;
    const Slot* s = slotFor(currentPage().get());
    size_t i = size_t(s - slots_.data());
    const bool twoUp = mode_ == PDFDisplayMode::TwoUp || mode_ == PDFDisplayMode::TwoUpContinuous;
    if (i == 0)
        return;
    size_t prev = i - 1;
    if (twoUp) {
        // First page of the previous row.
        const int row = slots_[prev].row;
        while (prev > 0 && slots_[prev - 1].row == row)
            --prev;
    }
    goToPage(pageAt(prev));
}

void PDFView::goBack()
{
    if (back_.empty())
        return;
    PDFDestination d = back_.back();
    back_.pop_back();
    forward_.push_back(currentDestination());
    goToDestinationInternal(d);
}

void PDFView::goForward()
{
    if (forward_.empty())
        return;
    PDFDestination d = forward_.back();
    forward_.pop_back();
    back_.push_back(currentDestination());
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
    const size_t i = size_t(s - slots_.data());
    const QTransform display = i < sizesRead_ && i < displayTransforms_.size() ? displayTransforms_[i] : page.displayTransform(box_);
    return display * QTransform::fromScale(scale_, scale_) * QTransform::fromTranslate(r.left(), r.top());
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
    for (size_t i = 0; i < slots_.size(); ++i) {
        const QRectF r = slotRectInView(slots_[i]);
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
        const QRectF r = slotRectInView(slots_[i]);
        if (!r.isNull() && r.intersects(vp))
            out.push_back(pageAt(i));
    }
    return out;
}

// ---- selection ---------------------------------------------------------------------------

void PDFView::setCurrentSelection(const PDFSelection& selection) { setCurrentSelection(selection, false); }

void PDFView::setCurrentSelection(const PDFSelection& selection, bool)
{
    selection_ = selection;
    viewport()->update();
    emit selectionChanged();
    NotificationCenter::defaultCenter().post(PDFViewNotification::SelectionChanged, this);
}

void PDFView::clearSelection()
{
    if (selection_.isEmpty())
        return;
    setCurrentSelection(PDFSelection());
}

void PDFView::setHighlightedSelections(const std::vector<PDFSelection>& selections)
{
    highlighted_ = selections;
    viewport()->update();
}

void PDFView::scrollSelectionToVisible()
{
    if (selection_.isEmpty())
        return;
    auto page = selection_.pages().front();
    const QRectF b = selection_.boundsForPage(page.get());
    if (slotFor(page.get()) && !b.isEmpty()) {
        // Not a navigation step: keep the history as it is.
        auto back = back_;
        auto fwd = forward_;
        goToRect(b, page);
        back_ = std::move(back);
        forward_ = std::move(fwd);
    }
}

bool PDFView::copy()
{
    if (!document_ || selection_.isEmpty() || !document_->allowsCopying())
        return false;
    auto* mime = new QMimeData;
    mime->setText(selection_.string());
    mime->setHtml(selection_.html());
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

void PDFView::selectAll()
{
    PDFSelection all;
    for (size_t i = 0; i < slots_.size(); ++i) {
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
    size_t ia = size_t(sa - slots_.data()), ib = size_t(sb - slots_.data());
    QPointF from = pa, to = pb;
    if (ia > ib) {
        std::swap(ia, ib);
        std::swap(from, to);
    }
    // From the start point to the end of its page, whole pages between, the
    // start of the last page to the end point.
    const auto first = pageAt(ia);
    const auto last = pageAt(ib);
    const QRectF fb = first->boundsForBox(box_);
    const QRectF lb = last->boundsForBox(box_);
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
        auto it = cache_.find(page.get());
        if (it != cache_.end())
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
        {PDFViewStateKey::DisplayBox, int(box_)},
        {PDFViewStateKey::ScaleFactor, scale_},
        {PDFViewStateKey::AutoScales, autoScales_},
        {PDFViewStateKey::DisplayMode, int(mode_)},
        {PDFViewStateKey::DisplaysPageBreaks, pageBreaks_},
        {PDFViewStateKey::DisplaysAsBook, asBook_},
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
        setDisplayBox(PDFDisplayBox(intIn(PDFViewStateKey::DisplayBox, 0, 4, int(box_))));
    if (state.contains(PDFViewStateKey::DisplayMode))
        setDisplayMode(PDFDisplayMode(intIn(PDFViewStateKey::DisplayMode, 0, 3, int(mode_))));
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
    cacheLimit_ = std::max<qint64>(bytes, 0);
    trimCache();
}

void PDFView::requestRender(const std::shared_ptr<PDFPage>& page, double scale)
{
    const quint64 version = page->version();
    auto it = jobs_.find(page.get());
    if (it != jobs_.end()) {
        if (it->scale == scale && it->version == version)
            return;
        it->cancel->cancel();
        jobs_.erase(it);
    }
    auto cancel = std::make_shared<RenderCancel>();
    jobs_.insert(page.get(), Job{cancel, scale, version});
    const PDFDisplayBox box = box_;
    const double dpr = viewport()->devicePixelRatioF();
    pool_->start([this, page, scale, version, box, cancel, dpr, rendering = rendering_] {
        // The page measuring steps aside while this runs (both need the document).
        rendering->fetch_add(1);
        struct Done {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1); }
        } done{*rendering};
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
                        ScreenPageCanvas canvas(p, page->displayTransform(box) * QTransform::fromScale(scale * dpr, scale * dpr));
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
            this, [this, key, weak, image, scale, version, box, cancel] {
                auto it = jobs_.find(key);
                if (it == jobs_.end() || it->cancel != cancel) {
                    releaseIfHidden(weak.lock());
                    return;  // superseded
                }
                jobs_.erase(it);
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
    if (box != box_ || !slotFor(page))
        return;
    auto it = cache_.find(page);
    if (it != cache_.end()) {
        cacheCost_ -= it->image.sizeInBytes();
        cache_.erase(it);
    }
    CacheEntry e;
    e.image = std::move(image);
    e.scale = scale;
    e.version = version;
    e.box = box;
    e.lastUse = ++useCounter_;
    cacheCost_ += e.image.sizeInBytes();
    cache_.insert(page, std::move(e));
    trimCache();
    viewport()->update();
}

void PDFView::trimCache()
{
    if (cacheCost_ <= cacheLimit_)
        return;
    std::vector<const PDFPage*> visible;
    for (const auto& p : visiblePages())
        visible.push_back(p.get());
    std::vector<std::pair<quint64, const PDFPage*>> order;
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (std::find(visible.begin(), visible.end(), it.key()) == visible.end())
            order.push_back({it->lastUse, it.key()});
    std::sort(order.begin(), order.end());
    for (const auto& [use, key] : order) {
        if (cacheCost_ <= cacheLimit_)
            break;
        auto it = cache_.find(key);
        cacheCost_ -= it->image.sizeInBytes();
        cache_.erase(it);
    }
}

void PDFView::cancelOffscreenJobs()
{
    std::vector<const PDFPage*> visible;
    for (const auto& p : visiblePages())
        visible.push_back(p.get());
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (std::find(visible.begin(), visible.end(), it.key()) == visible.end()) {
            it->cancel->cancel();
            it = jobs_.erase(it);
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
    auto it = cache_.find(page.get());
    if (it != cache_.end()) {
        // The image may be from an earlier scale while the new one renders.
        painter.save();
        const QRectF target = pageRectInView(*page);
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(it->scale - scale_) > 1e-9);
        painter.drawImage(target, it->image);
        painter.restore();
    }
}

void PDFView::drawPagePost(const std::shared_ptr<PDFPage>&, QPainter&) {}

void PDFView::drawSelection(QPainter& painter, const PDFPage& page, const PDFSelection& selection, const QColor& color)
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
    if (!document_ || document_->isLocked())
        return;
    const double wanted = scale_;
    const auto visible = visiblePages();
    QColor selColor = palette().color(QPalette::Highlight);
    selColor.setAlpha(110);
    for (const auto& page : visible) {
        const QTransform t = pageToViewTransform(*page);
        const QRectF rect = pageRectInView(*page);
        if (pageBreaks_)
            painter.fillRect(rect.translated(1.5, 1.5), QColor(0, 0, 0, 60));  // shadow
        painter.save();
        painter.setClipRect(rect);
        painter.setWorldTransform(t);
        drawPage(page, painter);
        for (const auto& h : highlighted_) {
            QColor c = h.color().isValid() ? h.color() : QColor(255, 235, 0);
            c.setAlpha(std::min(c.alpha(), 120));
            drawSelection(painter, *page, h, c);
        }
        if (!selection_.isEmpty())
            drawSelection(painter, *page, selection_, selColor);
        painter.restore();
        painter.save();
        painter.setWorldTransform(t);
        drawPagePost(page, painter);
        painter.restore();
        auto it = cache_.find(page.get());
        if (it != cache_.end())
            it->lastUse = ++useCounter_;
        if (it == cache_.end() || it->scale != wanted || it->version != page->version() || it->box != box_)
            requestRender(page, wanted);
    }
    // Pages gone from sight give up their display lists (their images stay cached).
    QHash<const PDFPage*, std::weak_ptr<PDFPage>> shown;
    for (const auto& page : visible)
        shown.insert(page.get(), page);
    std::swap(shown_, shown);
    cancelOffscreenJobs();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (!shown_.contains(it.key()))
            releaseIfHidden(it.value().lock());
}

void PDFView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (autoScales_)
        relayout(true);
    else
        updateScrollBars();
    if (passwordPanel_ && passwordPanel_->isVisible())
        passwordPanel_->move((width() - passwordPanel_->width()) / 2, (height() - passwordPanel_->height()) / 3);
}

void PDFView::scrollContentsBy(int, int)
{
    if (!programmaticScroll_)
        recomputeCurrentPage();
    viewport()->update();
}

// ---- mouse and keys --------------------------------------------------------------------------

void PDFView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || slots_.empty()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->position();
    auto page = pageForPoint(pos, true);
    if (!page)
        return;
    const QPointF pagePoint = convertPointToPage(pos, *page);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool triple = lastDoubleClickMs_ >= 0 && now - lastDoubleClickMs_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                        (pos - lastDoubleClickPos_).manhattanLength() < 6;
    lastDoubleClickMs_ = -1;
    if (triple) {
        setCurrentSelection(page->selectionForLineAtPoint(pagePoint));
        dragging_ = false;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier && dragPage_) {
        setCurrentSelection(selectionBetween(dragPage_, dragStart_, page, pagePoint));
        dragging_ = true;
        return;
    }
    // A press on a link is followed on release (over the same link).
    pressedLink_.reset();
    if (auto annotation = annotationAtPoint(pos); annotation && isClickable(*annotation)) {
        pressedLink_ = annotation;
        pressedLinkPos_ = pos;
        dragging_ = false;
        return;
    }
    dragPage_ = page;
    dragStart_ = pagePoint;
    dragging_ = true;
    clearSelection();
}

void PDFView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursorForAreaOfInterest(areaOfInterestForMouse(*event));
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if (pressedLink_) {
        // Dragging off the link gives the click up.
        if ((event->position() - pressedLinkPos_).manhattanLength() >= QApplication::startDragDistance() &&
            annotationAtPoint(event->position()) != pressedLink_)
            pressedLink_.reset();
        return;
    }
    if (!dragging_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    auto page = pageForPoint(event->position(), true);
    if (!page || !dragPage_)
        return;
    setCurrentSelection(selectionBetween(dragPage_, dragStart_, page, convertPointToPage(event->position(), *page)));
}

void PDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        if (auto link = std::move(pressedLink_)) {
            pressedLink_.reset();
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
    dragging_ = false;
    lastDoubleClickMs_ = QDateTime::currentMSecsSinceEpoch();
    lastDoubleClickPos_ = event->position();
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
    const bool continuous = mode_ == PDFDisplayMode::SinglePageContinuous || mode_ == PDFDisplayMode::TwoUpContinuous;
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

}  // namespace plat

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
    if (!document_ || document_->isLocked())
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

int PDFView::areaOfInterestForMouse(const QMouseEvent& event) { return areaOfInterestAtPoint(event.position()); }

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
        if (!document_ || document_->isLocked())
            return;
        const QStringList fields = reset->fields();
        auto listed = [&](const QString& name) {
            for (const QString& f : fields)
                if (name == f || name.startsWith(f + QLatin1Char('.')))
                    return true;
            return false;
        };
        for (size_t i = 0; i < slots_.size(); ++i) {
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
    if (url.isRelative() && document_ && !document_->path().isEmpty() && !url.path().isEmpty()) {
        url = QUrl::fromLocalFile(QFileInfo(document_->path()).dir().absoluteFilePath(url.path()));
        resolved.setURL(url);
    }
    if (delegate_ && delegate_->openPDFForRemoteGoToAction(*this, resolved))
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
        if (!delegate_ || !delegate_->performFind(*this))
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
    if (slots_.empty())
        return;
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("goToPageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setLabelText(tr("Go to page:"));
    dialog->setIntRange(1, int(slots_.size()));
    const auto page = currentPage();
    const Slot* s = slotFor(page.get());
    dialog->setIntValue(s ? int(s - slots_.data()) + 1 : 1);
    connect(dialog, &QInputDialog::intValueSelected, this, [this](int n) {
        if (n >= 1 && n <= int(slots_.size()))
            goToPage(pageAt(size_t(n - 1)));
    });
    dialog->open();
}

PrintInfo& PDFView::printInfo()
{
    if (!printInfo_)
        printInfo_ = std::make_unique<PrintInfo>();
    return *printInfo_;
}

void PDFView::printDocument()
{
    if (delegate_ && delegate_->performPrint(*this))
        return;
    if (!document_ || document_->isLocked() || !document_->allowsPrinting())
        return;
    auto* controller = new PrintController(document_, &printInfo(), this);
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
    const bool shown = document_ && !document_->isLocked() && !slots_.empty();
    if (c == QLatin1String("copy"))
        return shown && !selection_.isEmpty() && document_->allowsCopying();
    if (c == QLatin1String("selectAll"))
        return shown;
    if (c == QLatin1String("zoomIn"))
        return shown && canZoomIn();
    if (c == QLatin1String("zoomOut"))
        return shown && canZoomOut();
    if (c == QLatin1String("zoomToActualSize"))
        return shown;
    if (c == QLatin1String("toggleAutoScales")) {
        item.setState(autoScales_ ? Qt::Checked : Qt::Unchecked);
        return shown;
    }
    if (c == QLatin1String("changeDisplayMode")) {
        item.setState(item.tag() == int(mode_) ? Qt::Checked : Qt::Unchecked);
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
        return shown && document_->allowsPrinting();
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
        const bool checkable = command == QLatin1String("toggleAutoScales") || command == QLatin1String("changeDisplayMode");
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
            add(tr("Copy Link"), QStringLiteral("copyLink"), 0, [url] {
                QGuiApplication::clipboard()->setText(url.toString());
            });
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
    const QString modeTitles[] = {tr("Single Page"), tr("Single Page Continuous"), tr("Two Pages"),
                                  tr("Two Pages Continuous")};
    for (int mode = 0; mode < 4; ++mode)
        add(modeTitles[mode], QStringLiteral("changeDisplayMode"), mode,
            [this, mode] { setDisplayMode(PDFDisplayMode(mode)); });
    menu->addSeparator();
    add(tr("Next Page"), QStringLiteral("goToNextPage"), 0, [this] { goToNextPage(); });
    add(tr("Previous Page"), QStringLiteral("goToPreviousPage"), 0, [this] { goToPreviousPage(); });
    return menu;
}

}  // namespace plat
