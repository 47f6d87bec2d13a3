#include "platform/pdfview/PDFThumbnailView.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"
#include "platform/pdfview/PDFView.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/undo/UndoManager.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <unordered_set>

namespace plat {

namespace {

QStringList droppedPdfFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            files << url.toLocalFile();
    return files;
}

using PageList = std::vector<std::shared_ptr<PDFPage>>;

// Puts the document's pages in the order given. Pages of `order` not in the
// document are inserted, unless another document holds them now; pages of the
// document missing from `order` are removed when listed in `removable` and
// otherwise stay, after the ordered ones. Page objects keep their identity.
void arrangePages(PDFDocument& document, const PageList& order, const PageList& removable)
{
    PageList current = document.pages();
    std::unordered_set<const PDFPage*> wanted;
    for (const auto& page : order)
        wanted.insert(page.get());
    std::unordered_set<const PDFPage*> leaving;
    for (const auto& page : removable)
        if (!wanted.count(page.get()))
            leaving.insert(page.get());
    for (qint64 i = qint64(current.size()) - 1; i >= 0; --i)
        if (leaving.count(current[size_t(i)].get())) {
            document.removePageAtIndex(i);
            current.erase(current.begin() + i);
        }
    size_t at = 0;
    for (const auto& page : order) {
        if (at < current.size() && current[at] == page) {
            ++at;
            continue;
        }
        auto it = std::find(current.begin() + qint64(at), current.end(), page);
        if (it != current.end()) {
            document.removePageAtIndex(qint64(it - current.begin()));
            current.erase(it);
        } else if (page->document()) {
            continue;  // taken into another document since: it stays there
        }
        document.insertPage(page, qint64(at));
        current.insert(current.begin() + qint64(at), page);
        ++at;
    }
}

}  // namespace

// One drop, as undo and redo see it: the part of the page order that changed,
// before and after, and the pages the drop moved or brought in.
struct PDFThumbnailView::PageOrderStep {
    std::weak_ptr<PDFDocument> document;
    qint64 start = 0;     // the pages before it did not change
    PageList before;      // the changed part before the drop
    PageList after;       // and after it
    PageList arrived;     // pages that were not in the document before
    PageList placed;      // pages moved or brought in (selected after undo and redo)
};

PDFPagesMimeData::PDFPagesMimeData(const std::shared_ptr<PDFDocument>& document,
                                   const std::vector<std::shared_ptr<PDFPage>>& pages)
    : document_(document)
{
    QStringList indices;
    for (const auto& page : pages) {
        pages_.push_back(page);
        indices << QString::number(page->index());
    }
    setData(mimeType(), indices.join(QLatin1Char(' ')).toLatin1());
}

std::vector<std::shared_ptr<PDFPage>> PDFPagesMimeData::pages() const
{
    std::vector<std::shared_ptr<PDFPage>> out;
    for (const auto& w : pages_)
        if (auto p = w.lock())
            out.push_back(std::move(p));
    return out;
}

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
    setAllowsDragging(true);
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
    if (dropIndex_ >= 0 && count() > 0) {
        // A bar where the pages will go.
        const bool after = dropIndex_ >= count();
        const QRect r = visualItemRect(item(after ? count() - 1 : dropIndex_));
        const bool vertical = flow() == QListView::TopToBottom;
        QPainter p(viewport());
        p.setPen(QPen(palette().color(QPalette::Highlight), 3));
        if (vertical) {
            const int y = after ? r.bottom() + spacing() / 2 + 1 : r.top() - spacing() / 2 - 1;
            p.drawLine(r.left(), y, r.right(), y);
        } else {
            const int x = after ? r.right() + spacing() / 2 + 1 : r.left() - spacing() / 2 - 1;
            p.drawLine(x, r.top(), x, r.bottom());
        }
    }
    requestVisible();
}

// ---- drag and drop --------------------------------------------------------------------------

void PDFThumbnailView::setAllowsDragging(bool on)
{
    allowsDragging_ = on;
    setDragEnabled(on);
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

QMimeData* PDFThumbnailView::mimeDataForPages(const std::vector<std::shared_ptr<PDFPage>>& pages) const
{
    return new PDFPagesMimeData(document_, pages);
}

bool PDFThumbnailView::canDropMimeData(const QMimeData* data) const
{
    if (!allowsDragging_ || !data || !document_ || document_->isLocked())
        return false;
    if (auto* pages = qobject_cast<const PDFPagesMimeData*>(data))
        return !pages->pages().empty();
    return !droppedPdfFiles(data).isEmpty();
}

Qt::DropAction PDFThumbnailView::dropActionFor(const QMimeData* data) const
{
    auto* pages = qobject_cast<const PDFPagesMimeData*>(data);
    return pages && pages->document() == document_ ? Qt::MoveAction : Qt::CopyAction;
}

int PDFThumbnailView::dropIndexForPosition(const QPoint& pos) const
{
    const bool vertical = flow() == QListView::TopToBottom;
    for (int r = 0; r < count(); ++r) {
        const QRect rect = visualItemRect(item(r));
        if (vertical ? pos.y() < rect.center().y()
                     : (pos.y() < rect.bottom() && pos.x() < rect.center().x()) || pos.y() < rect.top())
            return r;
    }
    return count();
}

bool PDFThumbnailView::dropMimeDataAtIndex(const QMimeData* data, int index)
{
    if (!canDropMimeData(data))
        return false;
    const int n = document_->pageCount();
    index = std::clamp(index, 0, n);
    std::vector<std::shared_ptr<PDFPage>> placed;
    auto* pagesData = qobject_cast<const PDFPagesMimeData*>(data);
    const PageList before = document_->pages();
    QString actionName;
    bool failed = false;
    try {
        if (pagesData && pagesData->document() == document_) {
            // Move within the document: take the pages out, put them back at the index.
            std::vector<qint64> indices;
            for (const auto& page : pagesData->pages()) {
                const qint64 i = document_->indexForPage(page.get());
                if (i != PDFNotFound && std::find(indices.begin(), indices.end(), i) == indices.end())
                    indices.push_back(i);
            }
            if (indices.empty())
                return false;
            std::vector<qint64> sorted = indices;
            std::sort(sorted.begin(), sorted.end());
            qint64 target = index;
            for (qint64 i : sorted)
                if (i < index)
                    --target;
            // Nothing to do when the block already sits there in that order.
            bool same = true;
            for (size_t k = 0; k < indices.size(); ++k)
                same = same && indices[k] == target + qint64(k);
            if (same)
                return false;
            std::vector<std::shared_ptr<PDFPage>> moving;
            for (qint64 i : indices)
                moving.push_back(document_->pageAtIndex(i));
            for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
                document_->removePageAtIndex(*it);
            for (size_t k = 0; k < moving.size(); ++k)
                document_->insertPage(moving[k], target + qint64(k));
            placed = moving;
            actionName = plat::tr(kDefaultStringsTable, moving.size() == 1 ? "Move page" : "Move pages");
        } else {
            // Copies of pages from elsewhere.
            std::vector<std::shared_ptr<PDFPage>> sources;
            std::vector<std::shared_ptr<PDFDocument>> keepAlive;
            if (pagesData) {
                sources = pagesData->pages();
                actionName = plat::tr(kDefaultStringsTable, "Dragged rows drop");
            } else {
                for (const QString& file : droppedPdfFiles(data)) {
                    auto doc = PDFDocument::fromFile(file);
                    if (!doc || doc->isLocked())
                        continue;
                    keepAlive.push_back(doc);
                    for (const auto& page : doc->pages())
                        sources.push_back(page);
                }
                actionName = plat::tr(kDefaultStringsTable, keepAlive.size() == 1 ? "Import document" : "Import documents");
            }
            qint64 at = index;
            for (const auto& source : sources) {
                auto page = source->copy();
                if (!page)
                    continue;
                document_->insertPage(page, at++);
                placed.push_back(page);
            }
            if (placed.empty())
                return false;
        }
    } catch (const std::exception& e) {
        // Whatever was placed before the failure stays (and can be undone); the
        // list shows the document as it is.
        Log::warning(QStringLiteral("Thumbnail drop stopped: %1").arg(QString::fromUtf8(e.what())));
        failed = true;
    }
    const PageList after = document_->pages();
    if (undoManager_ && after != before) {
        auto step = std::make_shared<PageOrderStep>();
        step->document = document_;
        size_t start = 0;
        while (start < before.size() && start < after.size() && before[start] == after[start])
            ++start;
        size_t endBefore = before.size(), endAfter = after.size();
        while (endBefore > start && endAfter > start && before[endBefore - 1] == after[endAfter - 1]) {
            --endBefore;
            --endAfter;
        }
        step->start = qint64(start);
        step->before.assign(before.begin() + qint64(start), before.begin() + qint64(endBefore));
        step->after.assign(after.begin() + qint64(start), after.begin() + qint64(endAfter));
        std::unordered_set<const PDFPage*> was;
        for (const auto& page : step->before)
            was.insert(page.get());
        for (const auto& page : step->after)
            if (!was.count(page.get()))
                step->arrived.push_back(page);
        step->placed = placed;
        UndoManager* manager = undoManager_;
        manager->beginUndoGrouping();
        registerPageOrderStep(manager, this, std::move(step), true);
        manager->setActionName(actionName);
        manager->endUndoGrouping();
    }
    if (failed && placed.empty()) {
        finishEdit({});
        return false;
    }
    finishEdit(placed);
    return true;
}

UndoManager* PDFThumbnailView::undoManager() const { return undoManager_; }

void PDFThumbnailView::setUndoManager(UndoManager* manager) { undoManager_ = manager; }

// Registers the call that takes the document to the step's order before the
// drop (undoing) or after it; that call registers the opposite one in turn.
void PDFThumbnailView::registerPageOrderStep(UndoManager* manager, QPointer<PDFThumbnailView> view,
                                             std::shared_ptr<const PageOrderStep> step, bool undoing)
{
    auto* target = step->document.lock().get();
    manager->registerUndo(target, [manager, view, step, undoing] {
        auto document = step->document.lock();
        if (!document)
            return;
        const PageList& wanted = undoing ? step->before : step->after;
        // The order wanted: the pages the step does not touch stay as they are,
        // the wanted part goes in at the start of the changed part, and pages
        // that came with the drop and are not wanted leave.
        std::unordered_set<const PDFPage*> drop;
        for (const auto& page : wanted)
            drop.insert(page.get());
        for (const auto& page : step->arrived)
            drop.insert(page.get());
        PageList order;
        for (const auto& page : document->pages())
            if (!drop.count(page.get()))
                order.push_back(page);
        const qint64 at = std::min<qint64>(step->start, qint64(order.size()));
        order.insert(order.begin() + at, wanted.begin(), wanted.end());
        try {
            arrangePages(*document, order, step->arrived);
        } catch (const std::exception& e) {
            Log::warning(QStringLiteral("Could not restore the page order: %1").arg(QString::fromUtf8(e.what())));
        }
        registerPageOrderStep(manager, view, step, !undoing);
        if (view && view->document_ == document)
            view->finishEdit(step->placed);
    });
}

void PDFThumbnailView::finishEdit(const std::vector<std::shared_ptr<PDFPage>>& placed)
{
    if (view_)
        view_->layoutDocumentView();
    reload();
    // The pages put in place are the selection (with none of them left, the
    // view's current page stays selected).
    syncing_ = true;
    bool first = true;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (std::find(placed.begin(), placed.end(), pages_[i]) != placed.end()) {
            if (first)
                setCurrentRow(int(i), QItemSelectionModel::ClearAndSelect);
            else
                item(int(i))->setSelected(true);
            first = false;
        }
    syncing_ = false;
    emit selectedPagesChanged();
    emit documentEdited();
    NotificationCenter::defaultCenter().post(PDFThumbnailViewNotification::DocumentEdited, this);
}

void PDFThumbnailView::startDrag(Qt::DropActions)
{
    if (!allowsDragging_ || !document_)
        return;
    const auto pages = selectedPages();
    if (pages.empty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeDataForPages(pages));
    if (auto* it = currentItem())
        drag->setPixmap(it->icon().pixmap(thumbSize_ / 2));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    dropIndex_ = -1;
    viewport()->update();
}

void PDFThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!canDropMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(dropActionFor(event->mimeData()));
    event->accept();
    dropIndex_ = dropIndexForPosition(event->position().toPoint());
    viewport()->update();
}

void PDFThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!canDropMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(dropActionFor(event->mimeData()));
    event->accept();
    const int index = dropIndexForPosition(event->position().toPoint());
    if (index != dropIndex_) {
        dropIndex_ = index;
        viewport()->update();
    }
}

void PDFThumbnailView::dragLeaveEvent(QDragLeaveEvent* event)
{
    dropIndex_ = -1;
    viewport()->update();
    event->accept();
}

void PDFThumbnailView::dropEvent(QDropEvent* event)
{
    dropIndex_ = -1;
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (!canDropMimeData(data)) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = dropActionFor(data);
    if (dropMimeDataAtIndex(data, dropIndexForPosition(event->position().toPoint()))) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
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
