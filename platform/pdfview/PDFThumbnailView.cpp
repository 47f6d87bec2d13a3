/*
 * Shows the pages of a view's document as a list of thumbnails and lets them be moved, copied and
 * imported by drag and drop. Row numbers index m_pages, so reload() rebuilds the rows and that
 * list together. Painting drives the rendering: paintEvent() ends by starting pool jobs for
 * visible rows without a current image, and each result comes back by a queued call that sets the
 * row's icon. A drop goes to the page operations, whose notification leads to finishEdit() and a
 * reload. m_syncing is raised while code changes the selection, so that the view is not told to go
 * to a page in answer.
 */
#include "platform/pdfview/PDFThumbnailView.h"

#include "platform/base/Dispatch.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"
#include "platform/pdfview/PDFPageOperations.h"
#include "platform/pdfview/PDFView.h"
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

namespace plat {

namespace {

// Goes by the last suffix of local files, in any case: "A.PDF" counts, "a.pdf.zip" does not. The
// contents are not looked at.
QStringList droppedPdfFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()
            && QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            files << url.toLocalFile();
    return files;
}

} // namespace

// Keeps the pages themselves for drops inside the program and writes their indices as text beside
// them: pages 0 and 3 give "0 3".
PDFPagesMimeData::PDFPagesMimeData(
    const std::shared_ptr<PDFDocument>& document, const std::vector<std::shared_ptr<PDFPage>>& pages)
    : m_document(document)
{
    QStringList indices;
    for (const auto& page : pages) {
        m_pages.push_back(page);
        indices << QString::number(page->index());
    }
    setData(mimeType(), indices.join(QLatin1Char(' ')).toLatin1());
}

// Pages destroyed since the drag began are left out, so the result can be shorter than what was
// dragged, or empty.
std::vector<std::shared_ptr<PDFPage>> PDFPagesMimeData::pages() const
{
    std::vector<std::shared_ptr<PDFPage>> out;
    for (const auto& w : m_pages)
        if (auto p = w.lock())
            out.push_back(std::move(p));
    return out;
}

PDFThumbnailView::PDFThumbnailView(QWidget* parent)
    : QListWidget(parent)
{
    m_pool = new QThreadPool(this);
    // Between one and two threads, leaving a processor free where there is one: 2 processors give
    // 1 thread, 4 give 2.
    m_pool->setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount() - 1)));
    setViewMode(QListView::IconMode);
    // A grid: as many columns as the pane's width holds, laid out again as it
    // is resized.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(m_thumbSize);
    // Must follow setMovement(): static movement switches the list's own dragging and dropping
    // off.
    setAllowsDragging(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        emit selectedPagesChanged();
        // Listeners hear of each selection change, but the view follows just those made by the
        // user.
        if (m_syncing || !m_view)
            return;
        auto* item = currentItem();
        // A Ctrl-click can leave an item current though no longer selected; the view then stays
        // where it is.
        if (item && item->isSelected()) {
            const int row = this->row(item);
            if (row >= 0 && row < int(m_pages.size()) && m_view->currentPage() != m_pages[row])
                m_view->goToPage(m_pages[row]);
        }
    });
}

// The jobs hold a bare pointer to this widget, so the pool must be empty before the members go.
PDFThumbnailView::~PDFThumbnailView()
{
    for (auto& job : m_jobs)
        job.cancel->cancel();
    m_pool->clear();
    m_pool->waitForDone();
}

// Accepts null, which empties the list. The old view's connections are cut first, so that it can
// no longer trigger a reload or move the selection here.
void PDFThumbnailView::setPDFView(PDFView* view)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_view = view;
    if (m_view) {
        m_connections << connect(m_view, &PDFView::documentChanged, this, &PDFThumbnailView::reload);
        m_connections << connect(m_view, &PDFView::pageChanged, this, [this] {
            if (!m_view)
                return;
            auto page = m_view->currentPage();
            auto it = std::find(m_pages.begin(), m_pages.end(), page);
            // The view's page may have no row, for instance while the list is empty for a locked
            // document.
            if (it == m_pages.end())
                return;
            // A page picked among others (Ctrl- or Shift-click) keeps them picked.
            if (QListWidgetItem* shown = item(int(it - m_pages.begin())); shown && shown->isSelected())
                return;
            // The selection signal fires inside setCurrentRow(), so the flag has to be up around
            // that very call.
            m_syncing = true;
            setCurrentRow(int(it - m_pages.begin()), QItemSelectionModel::ClearAndSelect);
            m_syncing = false;
        });
        m_connections << connect(m_view, &QObject::destroyed, this, [this] { setPDFView(nullptr); });
        // A page turned, resized or drawn over shows so here too.
        m_connections << connect(m_view, &PDFView::layoutChanged, this, [this] { viewport()->update(); });
        m_connections << connect(
            m_view, &PDFView::pageImageChanged, this, &PDFThumbnailView::pageImageChanged);
    }
    reload();
}

// Starts over from the view's document. Results of the old jobs may already be queued; with m_jobs
// emptied they find no entry and are dropped.
void PDFThumbnailView::reload()
{
    for (auto& job : m_jobs)
        job.cancel->cancel();
    m_jobs.clear();
    m_images.clear();
    m_imageVersions.clear();
    // Raised before clear(), which may change the selection while m_pages still holds the old
    // pages.
    m_syncing = true;
    clear();
    m_pages.clear();
    m_document = m_view ? m_view->document() : nullptr;
    // Compares against m_document, so it has to come after that is set. A locked document is
    // observed too, though it gets no rows.
    observeDocument();
    if (m_document && !m_document->isLocked()) {
        m_pages = m_document->pages();
        // A transparent icon of full size gives the rows their final size before a thumbnail is
        // drawn.
        QPixmap blank(m_thumbSize);
        blank.fill(Qt::transparent);
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // Passing the list as parent appends the item, which keeps row i on page i.
            auto* item = new QListWidgetItem(QIcon(blank), m_document->labelForPageIndex(qint64(i)), this);
            item->setTextAlignment(Qt::AlignHCenter);
        }
        if (m_view) {
            auto it = std::find(m_pages.begin(), m_pages.end(), m_view->currentPage());
            if (it != m_pages.end())
                setCurrentRow(int(it - m_pages.begin()), QItemSelectionModel::ClearAndSelect);
        }
    }
    m_syncing = false;
    viewport()->update();
}

// Each side is held to 16 to 1024 before the comparison: 5000 × 8 becomes 1024 × 16. The cached
// images were fitted to the old size, hence the reload.
void PDFThumbnailView::setThumbnailSize(const QSize& size)
{
    const QSize s(std::clamp(size.width(), 16, 1024), std::clamp(size.height(), 16, 1024));
    if (s == m_thumbSize)
        return;
    m_thumbSize = s;
    setIconSize(s);
    reload();
}

void PDFThumbnailView::setAllowsMultipleSelection(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QColor PDFThumbnailView::backgroundColor() const
{
    return viewport()->palette().color(QPalette::Base);
}

// Sets the colour on the viewport, where backgroundColor() reads it, and on the list itself.
void PDFThumbnailView::setBackgroundColor(const QColor& color)
{
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, color);
    viewport()->setPalette(pal);
    setPalette(pal);
}

// The selected items come in no promised order, so the rows are sorted: picking row 5 and then row
// 2 gives pages 2 and 5. Drags thus carry pages in list order.
std::vector<std::shared_ptr<PDFPage>> PDFThumbnailView::selectedPages() const
{
    std::vector<int> rows;
    for (auto* item : selectedItems())
        rows.push_back(row(item));
    std::sort(rows.begin(), rows.end());
    std::vector<std::shared_ptr<PDFPage>> out;
    for (int r : rows)
        if (r >= 0 && r < int(m_pages.size()))
            out.push_back(m_pages[r]);
    return out;
}

// A null image means that none has been drawn yet or that the drawing failed.
QImage PDFThumbnailView::thumbnailForPage(const PDFPage* page) const
{
    return m_images.value(page);
}

void PDFThumbnailView::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    // An index of -1 means that no drag is over the list.
    if (m_dropIndex >= 0 && count() > 0) {
        // A bar where the pages will go.
        const bool after = m_dropIndex >= count();
        // An index equal to count() has no item of its own, so the bar goes at the far edge of the
        // last one.
        const QRect r = visualItemRect(item(after ? count() - 1 : m_dropIndex));
        // One thumbnail a row (a narrow pane): the bar lies between rows;
        // else it stands between the thumbnails of a row.
        const bool vertical = oneThumbnailARow();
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
    // Asking on each paint covers scrolling, resizing and new rows with no further hooks. The
    // bar's painter has ended by now.
    requestVisible();
}

// ---- drag and drop --------------------------------------------------------------------------

void PDFThumbnailView::setAllowsDragging(bool on)
{
    // The flag governs drops as well: canDropMimeData() refuses everything while it is off.
    m_allowsDragging = on;
    setDragEnabled(on);
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

// The caller owns the returned object; startDrag() passes it on to the drag.
QMimeData* PDFThumbnailView::mimeDataForPages(const std::vector<std::shared_ptr<PDFPage>>& pages) const
{
    return new PDFPagesMimeData(m_document, pages);
}

// Our own page data is tested before files, and counts only while at least one of its pages is
// still alive.
bool PDFThumbnailView::canDropMimeData(const QMimeData* data) const
{
    if (!m_allowsDragging || !data || !m_document || m_document->isLocked())
        return false;
    if (auto* pages = qobject_cast<const PDFPagesMimeData*>(data))
        return !pages->pages().empty();
    return !droppedPdfFiles(data).isEmpty();
}

// Must agree with dropMimeDataAtIndex(): pages of this document are moved, while pages of another
// and files are copied in.
Qt::DropAction PDFThumbnailView::dropActionFor(const QMimeData* data) const
{
    auto* pages = qobject_cast<const PDFPagesMimeData*>(data);
    return pages && pages->document() == m_document ? Qt::MoveAction : Qt::CopyAction;
}

// Compares the tops of the first two items; with fewer than two the list counts as a column.
bool PDFThumbnailView::oneThumbnailARow() const
{
    return count() < 2 || visualItemRect(item(1)).top() > visualItemRect(item(0)).top();
}

// Returns where dropped pages would go, from 0 (before the first) to count() (after the last).
int PDFThumbnailView::dropIndexForPosition(const QPoint& pos) const
{
    // Past a thumbnail is below its row, or in its row beyond its middle: the
    // lower half of a thumbnail in a column; in rows of several, its right
    // half, taken along the diagonal so that its lower half counts too.
    const bool column = oneThumbnailARow();
    for (int r = 0; r < count(); ++r) {
        const QRect rect = visualItemRect(item(r));
        if (pos.y() > rect.bottom())
            continue;
        // Reached from the gap above a row, and from the empty space right of the previous row's
        // last thumbnail.
        if (pos.y() < rect.top())
            return r;
        const QPointF d = QPointF(pos) - QRectF(rect).center();
        // In a 100 × 100 thumbnail, a point 30 right of and 10 below the centre gives 0.3 + 0.1,
        // so it is past; 30 left and 20 below gives -0.3 + 0.2, so it is before. The floor of 1
        // prevents a division by zero.
        const bool past = column
            ? d.y() >= 0
            : d.x() / std::max(1, rect.width()) + d.y() / std::max(1, rect.height()) >= 0;
        if (!past)
            return r;
    }
    return count();
}

// Checks the data again, as it can be called without a drag. Returns true if at least one page was
// placed.
bool PDFThumbnailView::dropMimeDataAtIndex(const QMimeData* data, int index)
{
    if (!canDropMimeData(data))
        return false;
    PDFPageOperations* operations = pageOperations();
    if (!operations)
        return false;
    // An index of -1 puts the pages first, one beyond the end puts them last.
    index = std::clamp(index, 0, m_document->pageCount());
    // The operations announce the edit: finishEdit() follows.
    PDFPageOperations::PageList placed;
    if (auto* pagesData = qobject_cast<const PDFPagesMimeData*>(data)) {
        if (pagesData->document() == m_document)
            placed = operations->movePages(pagesData->pages(), index);
        else
            placed = operations->copyPages(pagesData->pages(), index);
    } else {
        placed = operations->importFiles(droppedPdfFiles(data), index);
    }
    return !placed.empty();
}

UndoManager* PDFThumbnailView::undoManager() const
{
    return m_undoManager;
}

// Reaches the operations made here; those handed in through setPageOperations() keep their own
// undo manager.
void PDFThumbnailView::setUndoManager(UndoManager* manager)
{
    m_undoManager = manager;
    if (m_ownOperations)
        m_ownOperations->setUndoManager(manager);
}

void PDFThumbnailView::setPageOperations(std::shared_ptr<PDFPageOperations> operations)
{
    m_operations = std::move(operations);
}

// Operations handed in count only while they belong to the document shown; after a change of
// document the list falls back on its own.
PDFPageOperations* PDFThumbnailView::pageOperations() const
{
    if (!m_document)
        return nullptr;
    if (m_operations && m_operations->document() == m_document)
        return m_operations.get();
    return m_ownOperations.get();
}

// Runs on each reload, and returns early for the same document so that an edit's reload keeps the
// observers and m_ownOperations in place.
void PDFThumbnailView::observeDocument()
{
    if (m_observed == m_document.get())
        return;
    auto& center = NotificationCenter::defaultCenter();
    if (m_observed) {
        center.removeObserver(this, PDFPageOperationsNotification::PagesChanged);
        center.removeObserver(this, PDFNotification::DidReloadPages);
    }
    m_observed = m_document.get();
    m_ownOperations
        = m_document ? std::make_shared<PDFDocumentPageOperations>(m_document, m_undoManager) : nullptr;
    if (!m_observed)
        return;
    center.addObserver(this, PDFPageOperationsNotification::PagesChanged, m_observed,
        [this](const Notification& notification) {
            if (m_document.get() == notification.sender)
                finishEdit(PDFPageOperations::pagesOf(notification.userInfo));
        });
    center.addObserver(
        this, PDFNotification::DidReloadPages, m_observed, [this](const Notification& notification) {
            if (m_document.get() == notification.sender)
                reload();
        });
}

// Runs for edits announced by the document's operations, whether or not they began with a drop
// here. The view lays itself out first, because reload() then asks it for its current page.
void PDFThumbnailView::finishEdit(const std::vector<std::shared_ptr<PDFPage>>& placed)
{
    if (m_view)
        m_view->layoutDocumentView();
    reload();
    // The pages put in place are the selection (with none of them left, the
    // view's current page stays selected).
    m_syncing = true;
    bool first = true;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (std::find(placed.begin(), placed.end(), m_pages[i]) != placed.end()) {
            // The first placed page replaces the selection left by reload() and the others are
            // added to it: with pages placed at rows 2 and 3, row 2 becomes current and both are
            // selected.
            if (first)
                setCurrentRow(int(i), QItemSelectionModel::ClearAndSelect);
            else
                item(int(i))->setSelected(true);
            first = false;
        }
    m_syncing = false;
    emit selectedPagesChanged();
    emit documentEdited();
    NotificationCenter::defaultCenter().post(PDFThumbnailViewNotification::DocumentEdited, this);
}

// Takes the place of the base version, which would remove the dragged items itself after a move.
// Here the page operations change the document and the rows are rebuilt from it.
void PDFThumbnailView::startDrag(Qt::DropActions)
{
    if (!m_allowsDragging || !m_document)
        return;
    const auto pages = selectedPages();
    if (pages.empty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeDataForPages(pages));
    if (auto* it = currentItem())
        drag->setPixmap(it->icon().pixmap(m_thumbSize / 2));
    // Blocks until the drag ends. A drop on this same list has then already rebuilt the rows, so
    // no item obtained earlier may be used below.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    m_dropIndex = -1;
    viewport()->update();
}

// The action is set explicitly and then accepted, since the one proposed by the drag source need
// not be the one a drop here would carry out.
void PDFThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!canDropMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(dropActionFor(event->mimeData()));
    event->accept();
    m_dropIndex = dropIndexForPosition(event->position().toPoint());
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
    // Move events come in quick succession; a repaint is needed only when the bar changes place.
    if (index != m_dropIndex) {
        m_dropIndex = index;
        viewport()->update();
    }
}

void PDFThumbnailView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropIndex = -1;
    viewport()->update();
    event->accept();
}

// The base handler is not called, so it inserts no rows of its own: they come from the reload
// after the edit.
void PDFThumbnailView::dropEvent(QDropEvent* event)
{
    m_dropIndex = -1;
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (!canDropMimeData(data)) {
        event->ignore();
        return;
    }
    // Reported to the drag source once the drop has succeeded, so that it learns whether the pages
    // were moved or copied.
    const Qt::DropAction action = dropActionFor(data);
    if (dropMimeDataAtIndex(data, dropIndexForPosition(event->position().toPoint()))) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

// A null page stands for all of them. Version 0 marks an image as stale: if a page is at version 7
// and its image was stored as 7, the 0 no longer matches and the next paint asks for a new one.
void PDFThumbnailView::pageImageChanged(const PDFPage* page)
{
    if (!page) {
        for (auto it = m_imageVersions.begin(); it != m_imageVersions.end(); ++it)
            it.value() = 0;
        // The drawing under way began before the change, so it must not count as current either.
        for (auto& job : m_jobs)
            job.version = 0;
    } else {
        if (auto it = m_imageVersions.find(page); it != m_imageVersions.end())
            it.value() = 0;
        if (auto it = m_jobs.find(page); it != m_jobs.end())
            it->version = 0;
    }
    viewport()->update();
}

// Walks all rows but asks only for those that touch the viewport. Relies on there being a page in
// m_pages for each row.
void PDFThumbnailView::requestVisible()
{
    // Drawing asks for no drawing: a job is started only for an image
    // missing or out of date, and its result says nothing new of the page.
    const QRect vp = viewport()->rect();
    for (int r = 0; r < count(); ++r) {
        if (!visualItemRect(item(r)).intersects(vp))
            continue;
        const PDFPage* key = m_pages[r].get();
        const quint64 version = m_pages[r]->version();
        if (auto job = m_jobs.constFind(key); job != m_jobs.constEnd()) {
            if (job->version == version)
                continue;
            // Drawing what the page was: a new job takes its place.
            job->cancel->cancel();
            m_jobs.erase(job);
        } else if (m_images.contains(key) && m_imageVersions.value(key) == version) {
            continue;
        }
        render(r);
    }
}

// Expects no job recorded for the page; requestVisible() has removed an outdated one before
// calling. The size, box and version are copied now, and the worker's shared pointer keeps the
// page alive while it draws.
void PDFThumbnailView::render(int row)
{
    auto page = m_pages[row];
    const PDFDisplayBox box = m_view ? m_view->displayBox() : PDFDisplayBox::Crop;
    const QSize target = m_thumbSize;
    auto cancel = std::make_shared<RenderCancel>();
    const quint64 version = page->version();
    m_jobs.insert(page.get(), Job { cancel, version });
    // Taken here, on the thread that edits the page: the worker reads no live object.
    std::shared_ptr<const PDFPageDrawingState> state = page->captureDrawingState(false);
    Dispatch::start(*m_pool, [this, page, box, target, cancel, state] {
        QImage image;
        // The token is read just here: a drawing once begun runs to its end, and a cancelled one
        // is refused on return.
        if (!cancel->isCancelled()) {
            try {
                const QSizeF size = page->displaySize(box);
                if (size.width() > 0 && size.height() > 0) {
                    // The smaller ratio lets the whole page fit: a 612 × 792 page in 120 × 160
                    // takes 120 / 612, about 0.196, and comes out about 120 × 155.
                    const double scale
                        = std::min(target.width() / size.width(), target.height() / size.height());
                    image = ScreenPageCanvas::renderPage(*page, box, scale, false, state.get())
                                .valueOr(QImage());
                }
            } catch (const std::exception&) {
                image = QImage();
            }
        }
        // From here on the address is only compared and looked up, so the page may be gone when
        // the queued call runs.
        const PDFPage* key = page.get();
        QMetaObject::invokeMethod(
            this,
            [this, key, image, cancel] {
                auto it = m_jobs.find(key);
                // The same page may have a newer job by now; comparing tokens tells the two apart.
                if (it == m_jobs.end() || it->cancel != cancel)
                    return;
                // Out of date while it ran (what is drawn over the page
                // changed): the image shows, and the next paint asks again.
                const quint64 drawn = it->version;
                m_jobs.erase(it);
                // A page that cannot be drawn is not tried again until it changes.
                m_images.insert(key, image);
                m_imageVersions.insert(key, drawn);
                // The stored null image and its version stay behind as the record of the failure;
                // the icon is left as it was.
                if (image.isNull())
                    return;
                for (size_t i = 0; i < m_pages.size(); ++i)
                    if (m_pages[i].get() == key) {
                        // The pixmap has the full thumbnail size with the page centred in it, so
                        // pages of different shapes line up: an image 155 high in 160 starts at y
                        // = 2.
                        QPixmap pm(m_thumbSize);
                        pm.fill(Qt::transparent);
                        QPainter p(&pm);
                        const QPoint at((m_thumbSize.width() - image.width()) / 2,
                            (m_thumbSize.height() - image.height()) / 2);
                        p.drawImage(at, image);
                        p.setPen(QColor(0, 0, 0, 80));
                        // A one-pixel pen draws the right and bottom edges one pixel beyond the
                        // rectangle's size, so it is shrunk by one to keep the frame on the image.
                        p.drawRect(QRect(at, image.size()).adjusted(0, 0, -1, -1));
                        p.end();
                        // Changing the icon repaints the row; requestVisible() then finds the
                        // entry stored above and starts nothing new unless it is out of date.
                        item(int(i))->setIcon(QIcon(pm));
                    }
            },
            Qt::QueuedConnection);
    });
}

} // namespace plat
