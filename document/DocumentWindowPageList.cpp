// The document window's side lists (the page list, the thumbnails and the find
// results) and the hooks through which the document reaches the page list.
#include "document/DocumentWindow.h"

#include "document/DocumentStrings.h"
#include "document/DocumentWindowParts.h"
#include "document/PDFVarnelDocument.h"
#include "document/PageListCurrentRow.h"
#include "document/PageListHeaders.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Spinner.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentWindowParts::segments;
using VRL_DocumentWindowParts::smallButtonBar;

// The rows of the page list: number, source name and label of every page of
// the document, read only for the rows in sight.
class PageListModel : public QAbstractTableModel
{
public:
    explicit PageListModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }
    void setDocument(std::shared_ptr<VRL_PDFDocument> document)
    {
        const int count = document && !document->isLocked() ? document->pageCount() : 0;
        if (count == m_count) {
            // Same rows (a layout, or pages read back after a rebuild): they
            // show the pages again and the selection stays.
            m_document = std::move(document);
            if (count > 0)
                emit dataChanged(index(0, 0), index(count - 1, columnCount({}) - 1));
            return;
        }
        beginResetModel();
        m_count = count;
        m_document = std::move(document);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        if (index.column() == 0)
            return index.row() + 1;
        const auto document = m_document.lock();
        if (!document || index.row() >= document->pageCount())
            return {};
        const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(document->pageAtIndex(index.row()));
        if (!page)
            return {};
        if (index.column() == 1)
            return page->sourceName();
        return page->listedLabel();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return VRL_pageListHeaderData(section, orientation, role);
    }

private:
    std::weak_ptr<VRL_PDFDocument> m_document;
    int m_count = 0;
};

} // namespace

namespace {
DocumentWindowController::PageListFactory& pageListFactory()
{
    static DocumentWindowController::PageListFactory factory;
    return factory;
}
} // namespace

void DocumentWindowController::setPageListFactory(PageListFactory factory)
{
    pageListFactory() = std::move(factory);
}

QWidget* DocumentWindowController::buildSideLists()
{
    using T = plat::SegmentedControl::Tracking;
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("sideLists"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);

    m_activeList = segments(pane, { "page-list", "thumbnails", "search" }, T::SelectOne);
    m_activeList->setObjectName(QStringLiteral("activeListSegmentedControl"));
    connect(m_activeList, &plat::SegmentedControl::clicked, this,
        [this](int s) { selectedListTabChangedToIndex(s); });
    layout->addWidget(m_activeList, 0, Qt::AlignHCenter);

    m_listsTabView = new QStackedWidget(pane);
    m_listsTabView->setObjectName(QStringLiteral("listsTabView"));

    if (const PageListFactory& factory = pageListFactory()) {
        const PageListPane pane = factory(m_varnelDocument, m_pdfView);
        m_pageList = pane.view;
        m_reloadPageList = pane.reload;
    }
    if (!m_pageList) {
        m_pageList = new QTableView;
        m_pageList->setObjectName(QStringLiteral("pagesListView"));
        auto* pageModel = new PageListModel(m_pageList);
        m_pageModel = pageModel;
        m_pageList->setModel(pageModel);
        m_pageList->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_pageList->verticalHeader()->hide();
        m_pageList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_pageList->verticalHeader()->setDefaultSectionSize(20);
        m_pageList->horizontalHeader()->setStretchLastSection(true);
        m_pageList->setColumnWidth(0, 44);
        m_pageList->setColumnWidth(1, 90);
        m_pageList->setShowGrid(true);
        // The list shows the document's pages, whatever the canvas shows
        // meanwhile (it lets go of the pages while they are rebuilt).
        m_reloadPageList = [this, pageModel] {
            pageModel->setDocument(m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr);
        };
    }
    // The status bar counts the page list's selection while the list shows.
    // Pages put in or taken out change the count, and a rebuilt list loses its
    // selection without telling: the status bar says so again.
    const auto feedbackOnListTab = [this] {
        if (m_listsTabView && m_listsTabView->currentWidget() == m_pageList)
            feedbackPageSelection();
    };
    // Set while the list follows the canvas: the canvas is not sent back to
    // the page it shows (which would throw it to the top of a tall page).
    const auto following = std::make_shared<bool>(false);
    connect(m_pageList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this, feedbackOnListTab, following] {
            feedbackOnListTab();
            if (*following)
                return;
            const QModelIndex current = m_pageList->selectionModel()->currentIndex();
            const auto document = m_pdfView ? m_pdfView->document() : nullptr;
            if (current.isValid() && document && current.row() < document->pageCount()) {
                // The page the list turns to is not followed back (the
                // canvas may settle on a neighbour of a short last page).
                const QScopedValueRollback<bool> guard(*following, true);
                m_pdfView->goToPage(document->pageAtIndex(current.row()));
                // With Alt the assistant canvas follows too.
                if ((QGuiApplication::keyboardModifiers() & Qt::AltModifier) && m_assistant
                    && m_assistant->document() && current.row() < m_assistant->document()->pageCount())
                    m_assistant->goToPage(m_assistant->document()->pageAtIndex(current.row()));
            }
        });
    // The list keeps the page the canvas shows in sight and marks its row.
    // A page turned to in the canvas becomes the list's selection unless the
    // user has picked several rows there, which stay picked.
    auto* currentRow = new VRL_PageListCurrentRowDelegate(m_pageList);
    m_pageList->setItemDelegate(currentRow);
    // How far the list follows: the mark alone (rows changed), the mark and
    // the scroll (another document shown), or also the selection (a page
    // turned to in the canvas).
    enum Follow { Mark, Show, Select };
    const auto followCanvas = [this, currentRow, following](Follow how) {
        const auto pdf = m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr;
        const QAbstractItemModel* model = m_pageList ? m_pageList->model() : nullptr;
        const auto page = m_pdfView ? m_pdfView->currentPage() : nullptr;
        qint64 row = -1;
        if (pdf && model && page && m_pdfView->document() == pdf)
            row = pdf->indexForPage(page.get());
        if (row < 0 || !model || row >= model->rowCount())
            row = -1;
        currentRow->setCurrentRow(int(row));
        // Not while the user types a name or label there.
        const QWidget* focus = QApplication::focusWidget();
        const bool typing = focus && focus != m_pageList && m_pageList->isAncestorOf(focus);
        if (how == Mark || row < 0 || typing)
            return;
        const QModelIndex index = model->index(int(row), 0);
        QItemSelectionModel* selection = m_pageList->selectionModel();
        if (how == Select && !*following && selection && selection->selectedRows().size() < 2
            && !selection->isRowSelected(int(row), {})) {
            const QScopedValueRollback<bool> guard(*following, true);
            selection->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        m_pageList->scrollTo(index, QAbstractItemView::EnsureVisible);
    };
    if (m_pdfView) {
        connect(m_pdfView, &plat::PDFView::pageChanged, currentRow, [followCanvas] { followCanvas(Select); });
        connect(
            m_pdfView, &plat::PDFView::documentChanged, currentRow, [followCanvas] { followCanvas(Show); });
    }
    if (QAbstractItemModel* model = m_pageList->model()) {
        // Rows put in, taken out or rebuilt move the mark with its page.
        connect(model, &QAbstractItemModel::modelReset, currentRow, [followCanvas] { followCanvas(Mark); });
        connect(
            model, &QAbstractItemModel::layoutChanged, currentRow, [followCanvas] { followCanvas(Mark); });
        connect(model, &QAbstractItemModel::rowsInserted, currentRow, [followCanvas] { followCanvas(Mark); });
        connect(model, &QAbstractItemModel::rowsRemoved, currentRow, [followCanvas] { followCanvas(Mark); });
        connect(model, &QAbstractItemModel::rowsMoved, currentRow, [followCanvas] { followCanvas(Mark); });
        connect(model, &QAbstractItemModel::modelReset, this, feedbackOnListTab);
        connect(model, &QAbstractItemModel::rowsInserted, this, feedbackOnListTab);
        connect(model, &QAbstractItemModel::rowsRemoved, this, feedbackOnListTab);
    }
    m_listsTabView->addWidget(m_pageList);

    m_thumbnails = new plat::PDFThumbnailView;
    m_thumbnails->setObjectName(QStringLiteral("thumbnailView"));
    m_thumbnails->setAllowsMultipleSelection(true);
    m_listsTabView->addWidget(m_thumbnails);

    m_findResults = new QTableView;
    m_findResults->setObjectName(QStringLiteral("searchTableView"));
    m_findResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_findResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_findResults->verticalHeader()->hide();
    m_findResults->horizontalHeader()->setStretchLastSection(true);
    m_findResults->setShowGrid(false);
    m_searchResultsDelegate = new VRL_SearchResultsDelegate(m_varnelDocument, m_findResults);
    m_searchResultsDelegate->setSearchTableView(m_findResults);
    m_findResults->setColumnWidth(0, 44);
    m_listsTabView->addWidget(m_findResults);
    layout->addWidget(m_listsTabView, 1);

    // The small bar under the lists; its handle at the right end drags the
    // divider beside them.
    QHBoxLayout* barRow = nullptr;
    m_listsButtonBar = smallButtonBar(pane, QStringLiteral("listsButtonBar"), QMargins(6, 1, 16, 0), &barRow);
    TQAnchoredButtonBar* bar = m_listsButtonBar;
    QFont small = bar->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    bar->setFont(small);
    barRow->setSpacing(4);
    m_listStatus = new QLabel(bar);
    m_listStatus->setObjectName(QStringLiteral("listStatusLabel"));
    m_listStatus->hide();
    // Turns while a find runs.
    m_findSpinner = new plat::Spinner(bar);
    m_findSpinner->setObjectName(QStringLiteral("searchProgress"));
    m_findSpinner->setFixedSize(12, 12);
    m_findSpinner->hide();
    m_searchResultsDelegate->setSearchProgress(m_findSpinner);
    m_thumbnailSlider = new QSlider(Qt::Horizontal, bar);
    m_thumbnailSlider->setObjectName(QStringLiteral("thumbnailSizeSlider"));
    m_thumbnailSlider->setRange(48, 256);
    m_thumbnailSlider->setValue(m_thumbnails->thumbnailSize().width());
    m_thumbnailSlider->setFixedHeight(13);
    m_thumbnailSlider->hide();
    connect(m_thumbnailSlider, &QSlider::valueChanged, this, [this](int v) { changeThumbnailSize(v); });
    barRow->addWidget(m_findSpinner);
    barRow->addWidget(m_listStatus, 1);
    barRow->addWidget(m_thumbnailSlider, 1);
    layout->addWidget(bar);
    m_activeList->setSelectedSegment(0);
    return pane;
}

void DocumentWindowController::installPageListHooks()
{
    if (!m_varnelDocument)
        return;
    QPointer<DocumentWindowController> self(this);
    PDFVarnelDocument::EditingHooks hooks = m_varnelDocument->editingHooks();
    // The thumbnails' selection while their tab shows, else the page list's.
    hooks.selectedPageRows = [self] {
        QList<qint64> rows;
        if (!self)
            return rows;
        if (self->m_thumbnails && self->m_listsTabView
            && self->m_listsTabView->currentWidget() == self->m_thumbnails) {
            const auto document
                = self->m_varnelDocument ? self->m_varnelDocument->sourcePDFDocument() : nullptr;
            for (const auto& page : self->m_thumbnails->selectedPages())
                if (const qint64 index = document ? document->indexForPage(page.get()) : plat::PDFNotFound;
                    index != plat::PDFNotFound)
                    rows << index;
        } else if (self->m_pageList && self->m_pageList->selectionModel()) {
            for (const QModelIndex& row : self->m_pageList->selectionModel()->selectedRows())
                rows << row.row();
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    hooks.canvasHasKeyboardFocus = [self] {
        if (!self || !self->m_pdfView)
            return false;
        const QWidget* focus = self->m_pdfView->window()->focusWidget();
        return focus && (focus == self->m_pdfView || self->m_pdfView->isAncestorOf(focus));
    };
    // Adds the row to the selection: a rebuild of the pages selects the rows
    // it noted one by one.
    hooks.selectPageListRow = [self](qint64 row) {
        if (!self || !self->m_pageList || !self->m_pageList->model() || !self->m_pageList->selectionModel())
            return;
        QAbstractItemModel* model = self->m_pageList->model();
        if (row < 0 || row >= model->rowCount())
            return;
        const QModelIndex index = model->index(int(row), 0);
        self->m_pageList->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        self->m_pageList->scrollTo(index);
    };
    hooks.reloadPageLists = [self] {
        if (self && self->m_reloadPageList)
            self->m_reloadPageList();
    };
    hooks.pageListScrollPosition
        = [self] { return self && self->m_pageList ? self->m_pageList->verticalScrollBar()->value() : 0; };
    hooks.setPageListScrollPosition = [self](int position) {
        if (self && self->m_pageList)
            self->m_pageList->verticalScrollBar()->setValue(position);
    };
    m_varnelDocument->setEditingHooks(std::move(hooks));
}
