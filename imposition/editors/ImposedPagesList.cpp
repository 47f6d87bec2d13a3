/*
 * Lists the sides of the document's imposed sheets in a table below the page list, and keeps the
 * table's current row and the preview canvas on the same page. publish attaches the list to the
 * loaded window, then sets the imposed document; the document's signals show, hide and refill the
 * list. A refill takes the sheets from the controller's cached array into the table model.
 * Selecting a row turns the canvas, and a page change on the canvas selects the row, both only
 * while the canvas shows the imposed document.
 */
#include "imposition/editors/ImposedPagesList.h"

#include "imposition/editors/ImpositionPreview.h"

#include "document/DocumentStrings.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "document/PageListHeaders.h"
#include "imposition/ImposedDocument.h"
#include "imposition/SheetSide.h"
#include "platform/l10n/Strings.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStackedWidget>

#include <algorithm>
#include <vector>

namespace {

QString localized(const char* key)
{
    return plat::tr("Imposition", key);
}

// The rows: the side's number, the pages it shows (their numbers, in slot
// order) and which side of which sheet it is.
class SheetSidesModel : public QAbstractTableModel
{
public:
    explicit SheetSidesModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    void reload(const VRL_ImposedSheetsArray& sheets)
    {
        beginResetModel();
        m_sheets = sheets;
        m_sheetNumbers.clear();
        qint64 sheet = 0;
        for (const VRL_SheetSide* side : m_sheets) {
            // A front side opens a new sheet and a back side shares the number before it: front,
            // back, front gives 1, 1, 2. A back side at the very start still opens sheet 1.
            if (!side->isBackSide() || sheet == 0)
                ++sheet;
            m_sheetNumbers.push_back(sheet);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_sheetNumbers.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()
            || size_t(index.row()) >= m_sheetNumbers.size())
            return {};
        if (role == Qt::ToolTipRole) {
            const VRL_SheetSide* side = m_sheets.objectAtIndex(index.row());
            return side ? side->sourceName() : QString();
        }
        if (index.column() == 0)
            return index.row() + 1;
        const VRL_SheetSide* side = m_sheets.objectAtIndex(index.row());
        if (!side)
            return {};
        // Slots that hold no source page are skipped, and the zero-based index is shown plus one:
        // indexes 7 and 0 with an empty slot between them read "8, 1".
        if (index.column() == 1) {
            QStringList pages;
            for (const auto& slot : side->sheetSlots())
                if (slot->page.kind == SlotPage::Source)
                    pages << QString::number(slot->page.index + 1);
            return pages.join(QStringLiteral(", "));
        }
        return localized(side->isBackSide() ? "Sheet %1 Back" : "Sheet %1 Front")
            .arg(m_sheetNumbers[size_t(index.row())]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return VRL_pageListHeaderData(section, orientation, role);
    }

private:
    VRL_ImposedSheetsArray m_sheets;
    std::vector<qint64> m_sheetNumbers;
};

// The first of the document's windows that is loaded and has a lists tab view, or null. Callers
// use listsTabView() without a check because of that test.
DocumentWindowController* loadedWindowOf(PDFVarnelDocument* document)
{
    if (document)
        for (plat::WindowController* wc : document->windowControllers())
            if (auto* window = qobject_cast<DocumentWindowController*>(wc);
                window && window->isWindowLoaded() && window->listsTabView())
                return window;
    return nullptr;
}

} // namespace

// ---- controller

VRL_ImposedPageListController::VRL_ImposedPageListController(PDFVarnelDocument* document, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_model(new SheetSidesModel(this))
{
}

const VRL_ImposedSheetsArray& VRL_ImposedPageListController::sheets()
{
    const auto imposed = m_document ? m_document->imposedPDFDocument() : nullptr;
    // The cache is replaced only when it does not present the current imposed document. The caller
    // gets a reference to the cache, so a later call can change what it sees.
    if (!m_sheets.presents(imposed))
        m_sheets = VRL_ImposedSheetsArray(imposed);
    return m_sheets;
}

void VRL_ImposedPageListController::setCanvas(VRL_ImpositionPreview* canvas)
{
    if (canvas == m_canvas)
        return;
    // The old canvas is let go first, so its page changes stop moving the selection. A null canvas
    // leaves no connection behind.
    disconnect(m_pageChanged);
    m_canvas = canvas;
    if (canvas)
        m_pageChanged = connect(canvas, &VRL_ImpositionPreview::pageChanged, this, [this] { pageChanged(); });
}

bool VRL_ImposedPageListController::canvasShowsImposedDocument() const
{
    // Row and page numbers match only while the canvas shows the imposed document itself; on
    // another document the same number means another page. Both directions of the synchronisation
    // therefore ask here first.
    const auto imposed = m_document ? m_document->imposedPDFDocument() : nullptr;
    return m_canvas && imposed && m_canvas->document() == imposed.get();
}

qint64 VRL_ImposedPageListController::rowCount() const
{
    return m_model->rowCount({});
}

QList<qint64> VRL_ImposedPageListController::selectedRows() const
{
    QList<qint64> rows;
    if (m_selection)
        for (const QModelIndex& index : m_selection->selectedRows())
            rows << index.row();
    // The selection model promises no order, so rows picked as 5, 2 come back as 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString VRL_ImposedPageListController::selectionFeedback() const
{
    return VRL_DocumentStrings::pageSelectionFeedback(selectedRows().size(), rowCount());
}

void VRL_ImposedPageListController::feedbackPageSelection()
{
    // Only while the list shows: else the status bar is the page list's.
    if (m_status && m_document && m_document->imposedPDFDocument())
        m_status->setText(selectionFeedback());
}

void VRL_ImposedPageListController::reload()
{
    // The model goes first: its reset drops the selection, and pageChanged() checks the canvas
    // page against the new row count before selecting that row again. The status text comes last
    // because it counts the selection.
    static_cast<SheetSidesModel*>(m_model)->reload(sheets());
    pageChanged();
    feedbackPageSelection();
}

void VRL_ImposedPageListController::tableViewSelectionDidChange()
{
    // The current row decides the page, not the whole selection: with rows 2 to 6 selected and 6
    // current, the canvas goes to its zero-based page 6. Without a current row only the status is
    // updated.
    const QModelIndex current = m_selection ? m_selection->currentIndex() : QModelIndex();
    if (current.isValid() && current.row() < rowCount() && canvasShowsImposedDocument())
        m_canvas->goToPage(current.row());
    feedbackPageSelection();
}

void VRL_ImposedPageListController::pageChanged()
{
    if (!m_selection || !canvasShowsImposedDocument())
        return;
    const qint64 row = m_canvas->currentPage();
    // A canvas page with no row, such as -1 or one past the end of the list, leaves the selection
    // as it is.
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = m_model->index(int(row), 0);
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- view

VRL_ImposedPagesListView::VRL_ImposedPagesListView(PDFVarnelDocument* document, QWidget* parent)
    : VRL_InnerShadowTableView(parent)
    , m_document(document)
    , m_controller(new VRL_ImposedPageListController(document, this))
{
    setObjectName(QStringLiteral("imposedPagesListView"));
    setModel(m_controller->model());
    // setModel() gives the view a new selection model, so handing it on here and connecting to it
    // below must come after that call.
    m_controller->setSelectionModel(selectionModel());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    setColumnWidth(0, 44);
    setColumnWidth(1, 90);
    setShowGrid(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, m_controller,
        [this] { m_controller->tableViewSelectionDidChange(); });
}

// ---- the window's list

namespace VRL_ImposedPagesList {

VRL_ImposedPagesListView* listOf(PDFVarnelDocument* document)
{
    DocumentWindowController* window = loadedWindowOf(document);
    QWidget* pane = window ? window->listsTabView()->parentWidget() : nullptr;
    // Found by type among the direct children of the pane around the tab view; this is how
    // attach() knows that a list is already there.
    return pane ? pane->findChild<VRL_ImposedPagesListView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

VRL_ImposedPagesListView* attach(PDFVarnelDocument* document, VRL_ImpositionPreview* canvas)
{
    if (VRL_ImposedPagesListView* list = listOf(document)) {
        // An existing list keeps its signal connections, so only the canvas is exchanged;
        // connecting again would run each handler twice.
        list->controller()->setCanvas(canvas);
        return list;
    }
    DocumentWindowController* window = loadedWindowOf(document);
    QWidget* pane = window ? window->listsTabView()->parentWidget() : nullptr;
    auto* layout = pane ? qobject_cast<QBoxLayout*>(pane->layout()) : nullptr;
    if (!layout)
        return nullptr;
    // Below the page list and its sister lists, sharing their height.
    auto* list = new VRL_ImposedPagesListView(document, pane);
    list->hide();
    layout->insertWidget(layout->indexOf(window->listsTabView()) + 1, list, 1);
    VRL_ImposedPageListController* controller = list->controller();
    controller->setCanvas(canvas);
    controller->setStatusLabel(window->statusBarLeftSideLabel());
    // Guarded because the handler can run after the window controller is gone. The list is the
    // context object of both connections, which end when it is destroyed, so the handlers can use
    // its plain pointer.
    const QPointer<DocumentWindowController> owner(window);
    QObject::connect(document, &PDFVarnelDocument::imposedPDFDocumentChanged, list, [list, owner] {
        const bool imposed = list->document() && list->document()->imposedPDFDocument();
        list->setVisible(imposed);
        if (imposed || !owner)
            return;
        // The page list's count comes back (the other lists leave the status empty).
        if (owner->listsTabView()->currentWidget() == owner->pagesListView())
            owner->feedbackPageSelection();
        else if (owner->statusBarLeftSideLabel())
            owner->statusBarLeftSideLabel()->clear();
    });
    QObject::connect(
        document, &PDFVarnelDocument::imposedSheetsChanged, list, [list] { list->controller()->reload(); });
    return list;
}

void publish(PDFVarnelDocument* document, const std::shared_ptr<VRL_ImposedPDFDocument>& imposed,
    VRL_ImpositionPreview* canvas)
{
    if (!document)
        return;
    // The list is connected before the imposed document is set, so it can follow that change.
    // Where no window is loaded attach() returns null, and the document still gets its imposed
    // one.
    attach(document, canvas);
    document->setImposedPDFDocument(imposed);
}

void withdraw(PDFVarnelDocument* document, const std::shared_ptr<VRL_ImposedPDFDocument>& imposed)
{
    // Acts only on the imposed document that is still current: if B was published after A,
    // withdrawing A leaves B in place.
    if (document && document->imposedPDFDocument() == imposed)
        document->setImposedPDFDocument(nullptr);
}

void laidOut(PDFVarnelDocument* document, const std::shared_ptr<VRL_ImposedPDFDocument>& imposed)
{
    if (document && document->imposedPDFDocument() == imposed)
        document->imposedPDFDocumentDidLayout();
}

} // namespace VRL_ImposedPagesList
