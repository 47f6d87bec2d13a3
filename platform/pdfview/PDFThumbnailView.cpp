#include "platform/pdfview/PDFThumbnailView.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"
#include "platform/pdfview/PDFView.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace plat {

PDFThumbnailView::PDFThumbnailView(QWidget* parent) : QListWidget(parent)
{
    pool_ = new QThreadPool(this);
    pool_->setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount() - 1)));
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(thumbSize_);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        emit selectedPagesChanged();
        if (syncing_ || !view_)
            return;
        auto* item = currentItem();
        if (item && item->isSelected()) {
            const int row = this->row(item);
            if (row >= 0 && row < int(pages_.size()) && view_->currentPage() != pages_[row])
                view_->goToPage(pages_[row]);
        }
    });
}

PDFThumbnailView::~PDFThumbnailView()
{
    for (auto& c : jobs_)
        c->cancel();
    pool_->clear();
    pool_->waitForDone();
}

void PDFThumbnailView::setPDFView(PDFView* view)
{
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    view_ = view;
    if (view_) {
        connections_ << connect(view_, &PDFView::documentChanged, this, &PDFThumbnailView::reload);
        connections_ << connect(view_, &PDFView::pageChanged, this, [this] {
            if (!view_)
                return;
            auto page = view_->currentPage();
            auto it = std::find(pages_.begin(), pages_.end(), page);
            if (it == pages_.end())
                return;
            syncing_ = true;
            setCurrentRow(int(it - pages_.begin()), QItemSelectionModel::ClearAndSelect);
            syncing_ = false;
        });
        connections_ << connect(view_, &QObject::destroyed, this, [this] { setPDFView(nullptr); });
    }
    reload();
}

void PDFThumbnailView::reload()
{
    for (auto& c : jobs_)
        c->cancel();
    jobs_.clear();
    images_.clear();
    syncing_ = true;
    clear();
    pages_.clear();
    document_ = view_ ? view_->document() : nullptr;
    if (document_ && !document_->isLocked()) {
        pages_ = document_->pages();
        QPixmap blank(thumbSize_);
        blank.fill(Qt::transparent);
        for (size_t i = 0; i < pages_.size(); ++i) {
            auto* item = new QListWidgetItem(QIcon(blank), document_->labelForPageIndex(qint64(i)), this);
            item->setTextAlignment(Qt::AlignHCenter);
        }
        if (view_) {
            auto it = std::find(pages_.begin(), pages_.end(), view_->currentPage());
            if (it != pages_.end())
                setCurrentRow(int(it - pages_.begin()), QItemSelectionModel::ClearAndSelect);
        }
    }
    syncing_ = false;
    viewport()->update();
}

void PDFThumbnailView::setThumbnailSize(const QSize& size)
{
    const QSize s(std::clamp(size.width(), 16, 1024), std::clamp(size.height(), 16, 1024));
    if (s == thumbSize_)
        return;
    thumbSize_ = s;
    setIconSize(s);
    reload();
}

void PDFThumbnailView::setAllowsMultipleSelection(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QColor PDFThumbnailView::backgroundColor() const { return viewport()->palette().color(QPalette::Base); }

void PDFThumbnailView::setBackgroundColor(const QColor& color)
{
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, color);
    viewport()->setPalette(pal);
    setPalette(pal);
}

std::vector<std::shared_ptr<PDFPage>> PDFThumbnailView::selectedPages() const
{
    std::vector<int> rows;
    for (auto* item : selectedItems())
        rows.push_back(row(item));
    std::sort(rows.begin(), rows.end());
    std::vector<std::shared_ptr<PDFPage>> out;
    for (int r : rows)
        if (r >= 0 && r < int(pages_.size()))
            out.push_back(pages_[r]);
    return out;
}

QImage PDFThumbnailView::thumbnailForPage(const PDFPage* page) const { return images_.value(page); }

void PDFThumbnailView::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    requestVisible();
}

void PDFThumbnailView::requestVisible()
{
    const QRect vp = viewport()->rect();
    for (int r = 0; r < count(); ++r) {
        if (!visualItemRect(item(r)).intersects(vp))
            continue;
        const PDFPage* key = pages_[r].get();
        if (!images_.contains(key) && !jobs_.contains(key))
            render(r);
    }
}

void PDFThumbnailView::render(int row)
{
    auto page = pages_[row];
    const PDFDisplayBox box = view_ ? view_->displayBox() : PDFDisplayBox::Crop;
    const QSize target = thumbSize_;
    auto cancel = std::make_shared<RenderCancel>();
    jobs_.insert(page.get(), cancel);
    pool_->start([this, page, box, target, cancel] {
        QImage image;
        if (!cancel->isCancelled()) {
            try {
                const QSizeF size = page->displaySize(box);
                if (size.width() > 0 && size.height() > 0) {
                    const double scale = std::min(target.width() / size.width(), target.height() / size.height());
                    image = ScreenPageCanvas::renderPage(*page, box, scale, false);
                }
            } catch (const std::exception&) {
                image = QImage();
            }
        }
        const PDFPage* key = page.get();
        QMetaObject::invokeMethod(
            this, [this, key, image, cancel] {
                auto it = jobs_.find(key);
                if (it == jobs_.end() || *it != cancel)
                    return;
                jobs_.erase(it);
                if (image.isNull())
                    return;
                images_.insert(key, image);
                for (size_t i = 0; i < pages_.size(); ++i)
                    if (pages_[i].get() == key) {
                        QPixmap pm(thumbSize_);
                        pm.fill(Qt::transparent);
                        QPainter p(&pm);
                        const QPoint at((thumbSize_.width() - image.width()) / 2, (thumbSize_.height() - image.height()) / 2);
                        p.drawImage(at, image);
                        p.setPen(QColor(0, 0, 0, 80));
                        p.drawRect(QRect(at, image.size()).adjusted(0, 0, -1, -1));
                        p.end();
                        item(int(i))->setIcon(QIcon(pm));
                    }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace plat
