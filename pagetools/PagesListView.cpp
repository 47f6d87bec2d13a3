/*
 * Shows the pages as a table and turns menus, keys, header clicks, in-place edits and drops into
 * calls on the page list controller, which does the work on the pages. validateCommand() holds the
 * rules that enable menu items and gate the edit commands, the delete keys and sorting. Merging,
 * OCR and detaching are sent through the responder chain instead. For drops, the session stored in
 * the drag data decides between move and copy, and the mouse position gives the target row. The
 * view owns its model and controller, and the controller works on the view's own selection model.
 */
#include "pagetools/PagesListView.h"

#include "pagetools/PageListController.h"
#include "pagetools/PageListModel.h"
#include "pagetools/PagePopovers.h"

#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {

using VRL_DocumentStrings::text;

// Commands the list sends on through the responder chain (their handlers
// live with the document's commands and the OCR set-up).
const char* const kMergeVertically = "mergeSelectedPagesVertically";
// These names serve both as the key checked in validateCommand() and as the command sent, so the
// handlers must be registered under the same spelling.
const char* const kMergeHorizontally = "mergeSelectedPagesHorizontally";
const char* const kOcrSelectedPages = "ocrSelectedPages";
const char* const kDetachSelectedPages = "detachSelectedPagesFromBase";

} // namespace

// Builds the model and controller as children of the view, wires them together, sets up the table
// and then registers the edit commands on the view itself.
VRL_PagesListView::VRL_PagesListView(PDFVarnelDocument* document, plat::PDFView* canvas, QWidget* parent)
    : VRL_InnerShadowTableView(parent)
    , m_document(document)
    , m_model(new VRL_PageListModel(document, this))
    , m_controller(new VRL_PageListController(document, this))
{
    setObjectName(QStringLiteral("pagesListView"));
    setModel(m_model);
    // Must follow setModel(), which gives the view a new selection model; fetched earlier, the
    // controller would watch the wrong one.
    m_controller->setSelectionModel(selectionModel());
    m_controller->setCanvas(canvas);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    // Widths can be set only for columns that exist, so this too comes after setModel(). The last
    // column has no width here because it stretches.
    setColumnWidth(0, 44);
    setColumnWidth(1, 90);
    setShowGrid(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &VRL_PagesListView::headerClicked);
    // The signal is emitted on the controller's behalf with feedback computed afresh, so its
    // listeners hear of selection changes made by mouse or keyboard as well.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, m_controller,
        [this] { emit m_controller->selectionFeedbackChanged(m_controller->selectionFeedback()); });

    // The edit menu's commands reach the list when it has the focus.
    using RC = plat::ResponderChain;
    // One validator serves the six commands below by reading the command name from the item being
    // validated.
    const auto validator = [this](plat::UserInterfaceItem& item) { return validateCommand(item.command()); };
    RC::registerHandler(
        this, QStringLiteral("copy"), [this](QObject*) { copy(); }, validator);
    RC::registerHandler(
        this, QStringLiteral("cut"), [this](QObject*) { cut(); }, validator);
    RC::registerHandler(
        this, QStringLiteral("paste"), [this](QObject*) { paste(); }, validator);
    RC::registerHandler(
        this, QStringLiteral("duplicate"), [this](QObject*) { duplicate(); }, validator);
    RC::registerHandler(
        this, QStringLiteral("delete"), [this](QObject*) { deletePages(); }, validator);
    // Goes to the controller's selectAllRows() rather than the table's own selectAll().
    RC::registerHandler(
        this, QStringLiteral("selectAll"), [this](QObject*) { m_controller->selectAllRows(); }, validator);
}

// The controller is a child object and is destroyed after this body has run, so it can still be
// told to stop here.
VRL_PagesListView::~VRL_PagesListView()
{
    if (m_popover)
        m_popover->close();
    m_controller->requestStop();
}

// ---- commands ------------------------------------------------------------------------------------

bool VRL_PagesListView::validateCommand(const QString& command) const
{
    // Comes before the individual rules, so a busy or vanished document disables every command,
    // including those without a rule of their own.
    if (!m_document || m_document->isSaving() || m_document->longWindedOperationInProgress())
        return false;
    const qint64 selected = m_controller->selectedRows().size();
    // Reversing is done by the controller and needs just two selected rows; merging also needs a
    // responder that handles it. With one row selected, all three are refused.
    if (command == QLatin1String("reverseSelectedPages") || command == QLatin1String(kMergeVertically)
        || command == QLatin1String(kMergeHorizontally))
        return selected > 1
            && (command == QLatin1String("reverseSelectedPages")
                || plat::ResponderChain::targetFor(command, const_cast<VRL_PagesListView*>(this)));
    if (command == QLatin1String("showRelabelPanel")
        || command == QLatin1String("showRenameSourceNamesPanel"))
        return selected > 0;
    if (command == QLatin1String(kOcrSelectedPages)) {
        // OCR depends on the source PDF permitting both copying and printing, and on a handler
        // being present. The selection is not looked at.
        const auto pdf = m_document->sourcePDFDocument();
        return pdf && pdf->allowsCopying() && pdf->allowsPrinting()
            && plat::ResponderChain::targetFor(command, const_cast<VRL_PagesListView*>(this));
    }
    if (command == QLatin1String(kDetachSelectedPages))
        return plat::ResponderChain::targetFor(command, const_cast<VRL_PagesListView*>(this));
    if (command == QLatin1String("paste"))
        return m_controller->canPaste();
    if (command == QLatin1String("selectAll"))
        return m_controller->rowCount() > 0;
    // Commands not named above, such as "delete", "copy" or "sort", need no more than an idle
    // document.
    return true;
}

// Builds the menu for the state of this moment: the enabled flags are computed once as the items
// are added, so a menu kept for later would show outdated ones.
QMenu* VRL_PagesListView::makeContextMenu()
{
    auto* menu = new QMenu(this);
    // Stores the command name as the action's data and uses the same name for validation. The slot
    // may be a member function or a lambda.
    const auto add = [this](QMenu* into, const char* title, const QString& command, auto slot) {
        QAction* action = into->addAction(text(title));
        action->setData(command);
        action->setEnabled(validateCommand(command));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Makes a slot that sends a command up the chain. It keeps the bare pointer, which is sound
    // for the file's string constants but would dangle for a temporary string.
    const auto send = [this](const char* command) {
        return [this, command] { plat::ResponderChain::send(QString::fromLatin1(command), this, this); };
    };
    add(menu, "Add Blank Page", QStringLiteral("addBlankPage"), &VRL_PagesListView::addBlankPage);
    add(menu, "Insert Blank Page", QStringLiteral("insertBlankPage"), &VRL_PagesListView::insertBlankPage);
    add(menu, "Remove Selected Pages", QStringLiteral("delete"), &VRL_PagesListView::deletePages);
    QMenu* merge = menu->addMenu(text("Merge Selected Pages"));
    add(merge, "Stacking", QString::fromLatin1(kMergeVertically), send(kMergeVertically));
    add(merge, "Side by Side", QString::fromLatin1(kMergeHorizontally), send(kMergeHorizontally));
    // The submenu as a whole follows the vertical merge command, while its two items are validated
    // separately.
    merge->setEnabled(validateCommand(QString::fromLatin1(kMergeVertically)));
    menu->addSeparator();
    add(menu, "Relabel Selected Pages…", QStringLiteral("showRelabelPanel"),
        &VRL_PagesListView::showRelabelPanel);
    add(menu, "Rename Source of Selected Pages…", QStringLiteral("showRenameSourceNamesPanel"),
        &VRL_PagesListView::showRenameSourceNamesPanel);
    menu->addSeparator();
    QMenu* select = menu->addMenu(text("Select"));
    add(select, "Alternating Pages", QStringLiteral("selectAlternatingPages"),
        &VRL_PagesListView::selectAlternatingPages);
    add(select, "Every N-th Page…", QStringLiteral("selectEveryNthPage"),
        &VRL_PagesListView::selectEveryNthPage);
    // Selection commands have no rule of their own, so this greys out the submenu just when the
    // document is busy or gone.
    select->setEnabled(validateCommand(QStringLiteral("selectAlternatingPages")));
    add(menu, "Invert Selection", QStringLiteral("invertPageSelection"),
        &VRL_PagesListView::invertPageSelection);
    add(menu, "Reverse Order of Selected Pages", QStringLiteral("reverseSelectedPages"),
        &VRL_PagesListView::reverseSelectedPages);
    menu->addSeparator();
    add(menu, "OCR selected pages…", QString::fromLatin1(kOcrSelectedPages), send(kOcrSelectedPages));
    add(menu, "Detach Selected Pages From Base…", QString::fromLatin1(kDetachSelectedPages),
        send(kDetachSelectedPages));
    return menu;
}

void VRL_PagesListView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu();
    // popup() returns at once, so the menu has to delete itself on closing; otherwise one menu per
    // right-click would pile up as children of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void VRL_PagesListView::copy()
{
    m_controller->copy();
}

void VRL_PagesListView::cut()
{
    m_controller->cut();
}

void VRL_PagesListView::paste()
{
    m_controller->paste();
}

void VRL_PagesListView::duplicate()
{
    m_controller->duplicate();
}

void VRL_PagesListView::deletePages()
{
    m_controller->deleteSelection();
}

void VRL_PagesListView::reverseSelectedPages()
{
    m_controller->reverseSelectedPages();
}

void VRL_PagesListView::selectAlternatingPages()
{
    m_controller->selectAlternatingPages();
}

void VRL_PagesListView::invertPageSelection()
{
    m_controller->invertPageSelection();
}

void VRL_PagesListView::addBlankPage()
{
    m_controller->addBlankPage();
}

void VRL_PagesListView::insertBlankPage()
{
    // The new page goes in at the first selected row, or at the end without a selection: with 5
    // pages and nothing selected the index is 5.
    const QList<qint64> rows = m_controller->selectedRows();
    m_controller->insertBlankPageAtIndex(rows.isEmpty() ? m_controller->rowCount() : rows.first());
}

// ---- popovers ------------------------------------------------------------------------------------

void VRL_PagesListView::showPopover(QWidget* content)
{
    if (m_popover) {
        // Closed at once but deleted later, so the old popover stays valid for calls still running
        // in it.
        m_popover->close();
        m_popover->deleteLater();
    }
    m_popover = new plat::Popover(content, this);
    m_popover->setAnimates(true);
    auto* page = static_cast<VRL_PagePopover*>(content);
    // Links the content's action and Cancel buttons to the popover, which the content itself knows
    // nothing about.
    connect(page, &VRL_PagePopover::closeRequested, m_popover, &plat::Popover::close);
    // Anchored in the enclosing scroll area, at the golden section of its height.
    QWidget* anchor = parentWidget() ? parentWidget() : this;
    const QRect frame = anchor->rect();
    // A one-pixel target rectangle: for an anchor of 400 by 600 it sits at x 200 and y 370, as
    // 370.8 is cut to an integer.
    m_popover->show(
        QRect(frame.width() / 2, int(frame.height() * 0.618), 1, 1), anchor, plat::Popover::Edge::MaxY);
}

void VRL_PagesListView::showRelabelPanel()
{
    // Checked again because this slot is public and can be called without the menu item; with no
    // page selected nothing opens.
    if (validateCommand(QStringLiteral("showRelabelPanel")))
        showPopover(new VRL_RelabelViewController(m_controller));
}

void VRL_PagesListView::showRenameSourceNamesPanel()
{
    if (validateCommand(QStringLiteral("showRenameSourceNamesPanel")))
        showPopover(new VRL_RenameSourceNameViewController(m_controller));
}

void VRL_PagesListView::selectEveryNthPage()
{
    showPopover(new VRLSelectEveryNthPageViewController(m_controller));
}

// ---- keys and sorting ------------------------------------------------------------------------------

void VRL_PagesListView::keyPressEvent(QKeyEvent* event)
{
    // Escape stops a running import and goes no further; without an import it falls through to the
    // table's usual handling.
    if (event->key() == Qt::Key_Escape && m_controller->isImporting()) {
        m_controller->requestStop();
        return;
    }
    // While a cell is being edited these keys must not remove pages. Outside editing they are
    // consumed even if deleting is refused, so the base class does not see them.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && state() != EditingState) {
        if (validateCommand(QStringLiteral("delete")))
            deletePages();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Sorts the pages by the clicked column. A first click sorts ascending and a repeated one flips
// the direction: label, label, source name gives ascending, descending, ascending.
void VRL_PagesListView::headerClicked(int section)
{
    // "sort" has no rule of its own in validateCommand(), so this asks only whether the document
    // is idle.
    if (section == VRL_PageListModel::IndexColumn || !validateCommand(QStringLiteral("sort")))
        return;
    // Compares with the previous column, so it has to run before m_sortColumn is overwritten. The
    // initial -1 matches no section, which makes the first click ascending.
    m_sortAscending = section == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = section;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(section, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_controller->sortPagesByColumn(section, m_sortAscending);
}

// In-place editing moves on: Return to the same column of the next row
// (Shift: the previous one), Tab to the next column and then to the next
// row's source name, Backtab back to the previous row's label.
void VRL_PagesListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Read before the base class closes the editor, so that the cell just edited is the starting
    // point.
    const QModelIndex at = currentIndex();
    // The hint is withheld from the base class, which would otherwise move on and open an editor
    // by its own rules besides the ones below.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!at.isValid())
        return;
    const int row = at.row(), column = at.column(), rows = m_model->rowCount();
    // The hint does not say whether Shift was held with Return, so the modifier state is read from
    // the application.
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    // Selects the row through the controller before opening the editor, so the page selection
    // moves along with the edited cell.
    auto editAt = [this](int r, int c) {
        const QModelIndex index = m_model->index(r, c);
        m_controller->selectRows({ r });
        setCurrentIndex(index);
        edit(index);
    };
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache:
        // With 5 rows, Return in row 2 edits row 3, and in row 4 it just leaves that row selected.
        // Shift+Return in row 0 opens the same cell again.
        if (!shift && row + 1 < rows)
            editAt(row + 1, column);
        else if (shift && row > 0)
            editAt(row - 1, column);
        else if (shift)
            editAt(row, column);
        else
            m_controller->selectRows({ row });
        break;
    case QAbstractItemDelegate::EditNextItem:
        // Tab in the last row's label has nowhere to go and reopens that label.
        if (column < VRL_PageListModel::LabelColumn)
            editAt(row, column + 1);
        else if (row + 1 < rows)
            editAt(row + 1, VRL_PageListModel::SourceNameColumn);
        else
            editAt(row, VRL_PageListModel::LabelColumn);
        break;
    case QAbstractItemDelegate::EditPreviousItem:
        // From a label, or from the source name in row 0, Backtab lands on the source name of the
        // same row.
        if (column == VRL_PageListModel::SourceNameColumn && row > 0)
            editAt(row - 1, VRL_PageListModel::LabelColumn);
        else
            editAt(row, VRL_PageListModel::SourceNameColumn);
        break;
    default:
        break;
    }
    // Runs for the other hints too, such as a cancelled edit, so the canvas is redrawn after each
    // close with a valid current cell.
    if (m_document)
        m_document->setCanvasNeedsDisplay();
}

// ---- drag and drop -----------------------------------------------------------------------------------

void VRL_PagesListView::startDrag(Qt::DropActions)
{
    const QList<qint64> rows = m_controller->selectedRows();
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(m_controller->mimeDataForRows(rows));
    // Offers both actions with move as the default. The result is not used, because a move within
    // the list is completed in dropEvent() and no rows are to be removed here.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

// True if the data holds page rows and their session matches this document's. Rows from another
// document fail the comparison and are therefore copied.
bool VRL_PagesListView::isDragFromThisList(const QMimeData* data) const
{
    QString session;
    return m_document && !VRL_PageListController::draggedRows(data, 1 << 24, &session).isEmpty()
        && session == m_document->sessionID();
}

bool VRL_PagesListView::acceptsDrag(const QMimeData* data, bool fromThisList) const
{
    if (!m_document || !data || m_document->isSaving() || m_document->longWindedOperationInProgress())
        return false;
    const plat::Pasteboard pasteboard(data);
    // Data marked as page rows must yield at least one row, or else carry file URLs. Other data is
    // judged by its URLs alone.
    if (fromThisList || pasteboard.hasType(VRL_ExternalDragPagesRowsType))
        return !VRL_PageListController::draggedRows(data, 1 << 24).isEmpty() || data->hasUrls();
    return data->hasUrls();
}

void VRL_PagesListView::dragEnterEvent(QDragEnterEvent* event)
{
    const bool fromThisList = isDragFromThisList(event->mimeData());
    if (!acceptsDrag(event->mimeData(), fromThisList)) {
        event->ignore();
        return;
    }
    // The action shown to the user matches what the drop will do: move within the list, copy from
    // elsewhere.
    event->setDropAction(fromThisList ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void VRL_PagesListView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool fromThisList = isDragFromThisList(event->mimeData());
    if (!acceptsDrag(event->mimeData(), fromThisList)) {
        event->ignore();
        return;
    }
    // The base class scrolls and places the drop indicator.
    QTableView::dragMoveEvent(event);
    // Set after the base call, which applies its own verdict to the event; in the other order that
    // verdict would stand.
    event->setDropAction(fromThisList ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

// Gives the index at which dropped pages are inserted, from 0 to the row count; a point below the
// last row means the end.
qint64 VRL_PagesListView::dropRow(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return m_model->rowCount();
    // Drops go between rows: above the row, or below it in its lower half.
    const QRect rect = visualRect(index);
    // If row 2 covers y 40 to 58, its centre is 49: a drop at 49 gives 2 and one at 50 gives 3.
    return position.y() > rect.center().y() ? index.row() + 1 : index.row();
}

void VRL_PagesListView::dropEvent(QDropEvent* event)
{
    const bool fromThisList = isDragFromThisList(event->mimeData());
    const qint64 row = dropRow(event->position().toPoint());
    // The base dropEvent() is not called, so the dragging state and the drawn drop indicator have
    // to be cleared here, whether or not the drop is accepted.
    setState(NoState);
    viewport()->update();
    if (m_controller->acceptDrop(event->mimeData(), row, fromThisList)) {
        // A move is done here: the source must not remove anything.
        event->setDropAction(fromThisList ? Qt::IgnoreAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
