/*
 * Shows a document's outline tree as an editable list and keeps its selection and the canvas's
 * page in step both ways. A changed selection enters selectionChanged and moves the canvas through
 * goToSelectedDestination; a changed page comes back through updateOutlineSelection.
 * m_ignoreSelectionChange keeps the second path from setting off the first. Edits read
 * selectedOutlines and change the tree through the document. Around a model reset the selection is
 * saved first and put back after the expansions. The free functions at the end register the list
 * and its editor as factories for document windows.
 */
#include "outlines/OutlineView.h"
#include "outlines/TextAutomationCommands.h"

#include "canvas/DocumentCanvas.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "outlines/OutlineDestinationEditor.h"
#include "outlines/OutlineFindReplace.h"
#include "outlines/OutlineListModel.h"
#include "outlines/OutlineStrings.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Workspace.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

using VRL_OutlineStrings::localized;

namespace {

// Named actions that only move through the document.
bool isNavigation(int name)
{
    switch (name) {
    case plat::PDFActionNamed::NextPage:
    case plat::PDFActionNamed::PreviousPage:
    case plat::PDFActionNamed::FirstPage:
    case plat::PDFActionNamed::LastPage:
    case plat::PDFActionNamed::GoBack:
    case plat::PDFActionNamed::GoForward:
        return true;
    default:
        return false;
    }
}

} // namespace

VRL_PDFOutlineView::VRL_PDFOutlineView(PDFVarnelDocument* document, plat::PDFView* canvas, QWidget* parent)
    : QTreeView(parent)
    , m_document(document)
    , m_canvas(canvas)
{
    setObjectName(QStringLiteral("bookmarksView"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double click is left out of the edit triggers because it activates the row, which follows
    // the outline's target.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    m_model = new VRL_OutlineListModel(document, this);
    m_model->setCanvas(canvas);
    m_model->selectedOutlines = [this] { return selectedOutlines(); };
    setModel(m_model);
    // The list keeps its selection and shows the open flags when the tree is
    // read again.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
        [this] { m_selectionBeforeReset = selectedOutlines(); });
    // Expansions come first, so that selectOutlines scrolls to its row in the final layout. The
    // saved outlines are dropped afterwards, so the view does not hold on to outlines that left
    // the tree.
    connect(m_model, &VRL_OutlineListModel::reloaded, this, [this] {
        updateExpansions();
        selectOutlines(m_selectionBeforeReset);
        m_selectionBeforeReset.clear();
    });
    connect(m_model, &VRL_OutlineListModel::selectionRequested, this,
        [this](const std::vector<VRL_OutlinePtr>& outlines) { selectOutlines(outlines); });
    // The user's expansions are the outlines' open flags.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // Expansions set by updateExpansions pass through here too and write back the flag just
        // read; those made by selectOutlines or by selecting a level really change the flag.
        if (const VRL_OutlinePtr o = m_model->outlineForIndex(index))
            o->setIsOpen(true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const VRL_OutlinePtr o = m_model->outlineForIndex(index))
            o->setIsOpen(false);
    });
    if (canvas)
        connect(canvas, &plat::PDFView::pageChanged, this, [this] { updateOutlineSelection(); });
    // Double click and Return follow the target, addresses and files too.
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (const VRL_OutlinePtr o = m_model->outlineForIndex(index))
            followTarget(*o);
    });
    // Edit > Delete and Select All reach the list when it has the keyboard;
    // a label being typed keeps them for its text.
    using RC = plat::ResponderChain;
    RC::registerHandler(
        this, QStringLiteral("delete"), [this](QObject*) { deleteSelectedOutlines(); },
        [this](plat::UserInterfaceItem&) {
            return m_document && state() != QAbstractItemView::EditingState && !selectedOutlines().empty();
        });
    RC::registerHandler(
        this, QStringLiteral("selectAll"), [this](QObject*) { selectAll(); },
        [this](plat::UserInterfaceItem&) {
            return state() != QAbstractItemView::EditingState && m_model->rowCount() > 0;
        });
    // The reload handler only serves later reloads, so the tree the model already holds gets its
    // expansions here.
    updateExpansions();
}

// The selection model promises no list order, so each row gets its path of row numbers from the
// top and the paths are sorted. QList compares element by element and puts a prefix first: {1},
// {0, 2} and {0} become {0}, {0, 2}, {1}, so a parent comes before its children. The edits below
// rely on that order.
std::vector<VRL_OutlinePtr> VRL_PDFOutlineView::selectedOutlines() const
{
    std::vector<std::pair<QList<int>, VRL_OutlinePtr>> rows;
    if (!selectionModel())
        return {};
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        QList<int> path;
        for (QModelIndex i = index; i.isValid(); i = i.parent())
            path.prepend(i.row());
        if (const VRL_OutlinePtr o = m_model->outlineForIndex(index))
            rows.emplace_back(path, o);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<VRL_OutlinePtr> outlines;
    for (const auto& row : rows)
        outlines.push_back(row.second);
    return outlines;
}

// Replaces the selection; an empty list clears it. Outlines with no row in the model are skipped,
// so a selection saved before a reset can be put back even when some of them are gone.
void VRL_PDFOutlineView::selectOutlines(const std::vector<VRL_OutlinePtr>& outlines, bool asUser)
{
    if (!selectionModel())
        return;
    // The old value is put back at the end instead of false, so a call made while a caller already
    // ignores changes does not switch them on again. With asUser the flag is left as found, and
    // the new selection may move the canvas.
    const bool ignoring = m_ignoreSelectionChange;
    if (!asUser)
        m_ignoreSelectionChange = true;
    QItemSelection selection;
    QModelIndex first;
    for (const VRL_OutlinePtr& o : outlines) {
        const QModelIndex index = m_model->indexForOutline(o.get());
        if (!index.isValid())
            continue;
        if (!first.isValid())
            first = index;
        // scrollTo below brings up the first row only, so the ancestors of each row are expanded
        // here. That also sets their outlines' open flags through the expanded signal.
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            expand(p);
        selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first.isValid()) {
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        scrollTo(first);
    }
    m_ignoreSelectionChange = ignoring;
}

// Goes from the last row to the first, so a selected child is removed from its parent before the
// parent itself goes.
void VRL_PDFOutlineView::deleteSelectedOutlines()
{
    const std::vector<VRL_OutlinePtr> outlines = selectedOutlines();
    if (!m_document || outlines.empty())
        return;
    const bool multiple = outlines.size() > 1;
    for (auto it = outlines.rbegin(); it != outlines.rend(); ++it)
        m_document->removeOutline(*it, true, multiple);
    selectionModel()->clearSelection();
}

// Outdents from the bottom up, each outline landing directly after its old parent. With a and b
// under P, b moves first and gives P, b; then a goes between them, giving P, a, b. From the top
// down the two would end up swapped.
void VRL_PDFOutlineView::makeOutlinesSiblingOfTheirParent()
{
    const std::vector<VRL_OutlinePtr> outlines = selectedOutlines();
    const VRL_OutlinePtr root = m_model->shownRoot();
    if (!m_document || !root)
        return;
    const bool multiple = outlines.size() > 1;
    for (auto it = outlines.rbegin(); it != outlines.rend(); ++it) {
        const VRL_OutlinePtr o = *it;
        const VRL_OutlinePtr parent = o->parent();
        // Top-level outlines have no level to move up to and stay where they are, even when others
        // in the selection move.
        if (!parent || parent == root || !parent->parent())
            continue;
        m_document->removeOutline(o, true, multiple);
        m_document->insertOutline(o, parent->parent(), parent->index() + 1);
    }
    selectOutlines(outlines);
}

// Indents from the top down, looking up each outline's place at its turn. With siblings A, B, C
// and B and C selected, B goes under A; C then has index 1 and A above it, so it follows B there.
// With asFirstChild each goes in at 0, so C ends up before B.
void VRL_PDFOutlineView::makeEachOutlineChildOfSiblingAbove(bool asFirstChild)
{
    const std::vector<VRL_OutlinePtr> outlines = selectedOutlines();
    if (!m_document)
        return;
    const bool multiple = outlines.size() > 1;
    for (const VRL_OutlinePtr& o : outlines) {
        const VRL_OutlinePtr parent = o->parent();
        const qint64 index = o->index();
        if (!parent || index == 0 || index == plat::PDFNotFound)
            continue;
        const VRL_OutlinePtr above = parent->childAtIndex(index - 1);
        m_document->removeOutline(o, true, multiple);
        m_document->insertOutline(o, above, asFirstChild ? 0 : above->numberOfChildren());
        above->setIsOpen(true);
    }
    selectOutlines(outlines);
}

qint64 VRL_PDFOutlineView::maxOutlineLevels() const
{
    const VRL_OutlinePtr root = m_model->shownRoot();
    qint64 deepest = 0;
    if (root && root->numberOfChildren() > 0)
        for (VRL_OutlinePtr o = root->childAtIndex(0); o; o = nextOutline(*o))
            deepest = std::max(deepest, outlineLevel(*o));
    return deepest + 1;
}

// For level 1, top rows with children are expanded, rows of level 1 are collapsed and selected,
// and deeper rows are only collapsed. The open flags follow through the expanded and collapsed
// signals. Selection changes are ignored meanwhile, so the canvas stays put even when a single row
// matches.
void VRL_PDFOutlineView::selectItemsAtRequestedLevel(qint64 level)
{
    const VRL_OutlinePtr root = m_model->shownRoot();
    m_ignoreSelectionChange = true;
    selectionModel()->clearSelection();
    QItemSelection selection;
    if (root && root->numberOfChildren() > 0) {
        for (VRL_OutlinePtr o = root->childAtIndex(0); o; o = nextOutline(*o)) {
            const qint64 v = outlineLevel(*o);
            const QModelIndex index = m_model->indexForOutline(o.get());
            if (v >= level) {
                collapse(index);
                if (v == level)
                    selection.select(index, index);
            } else if (o->numberOfChildren() > 0 && !isExpanded(index)) {
                expand(index);
            }
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ignoreSelectionChange = false;
}

// Goes down into open rows only: what lies under a closed one is not shown and is left as it is.
// Rows without children are passed over, so their flag has no effect here.
void VRL_PDFOutlineView::updateExpansions()
{
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m_model->rowCount(parent); ++r) {
            const QModelIndex index = m_model->index(r, 0, parent);
            const VRL_OutlinePtr o = m_model->outlineForIndex(index);
            if (!o || o->numberOfChildren() == 0)
                continue;
            setExpanded(index, o->isOpen());
            if (o->isOpen())
                walk(index);
        }
    };
    walk({});
}

void VRL_PDFOutlineView::updateOutlineSelection()
{
    // The canvas tells of its new page before it tells of its new PDF.
    m_model->reloadIfStale();
    if (!m_canvas || !m_document || !m_model->shownRoot())
        return;
    const auto pdf = m_document->sourcePDFDocument();
    const auto page = m_canvas->currentPage();
    const qint64 c = pdf && page ? pdf->indexForPage(page.get()) : plat::PDFNotFound;
    if (c == plat::PDFNotFound || c >= m_document->countOfPages())
        return;
    const std::vector<VRL_OutlinePtr> selected = selectedOutlines();
    // Several rows may aim at the same page. If the first selected one already does, it stays,
    // instead of giving way to the topmost of them.
    if (!selected.empty() && indexOfDestinationPage(*selected.front()) == c)
        return;
    // The rows as shown, from the top.
    QModelIndex previous;
    QModelIndex chosen;
    // indexBelow steps through the visible rows, so an outline inside a collapsed branch is not
    // chosen.
    for (QModelIndex index = m_model->index(0, 0); index.isValid(); index = indexBelow(index)) {
        const VRL_OutlinePtr o = m_model->outlineForIndex(index);
        const qint64 k = o ? indexOfDestinationPage(*o) : plat::PDFNotFound;
        if (k == plat::PDFNotFound)
            continue;
        if (k == c) {
            chosen = index;
            break;
        }
        // With rows aimed at pages 0, 4 and 9 and the canvas on 6, the row for 9 is the first
        // beyond it, so the row for 4 is chosen. If no earlier row has a page, the top row is
        // taken. When the rows run out before the current page is reached, nothing is chosen and
        // the selection stays.
        if (k > c) {
            chosen = previous.isValid() ? previous : m_model->index(0, 0);
            break;
        }
        previous = index;
    }
    if (!chosen.isValid())
        return;
    if (const VRL_OutlinePtr o = m_model->outlineForIndex(chosen))
        selectOutlines({ o });
}

bool VRL_PDFOutlineView::isInThisDocument(const plat::PDFDestination& d) const
{
    return d.isValid() && m_document && m_document->sourcePDFDocument()
        && m_document->sourcePDFDocument()->indexForPage(d.page().get()) != plat::PDFNotFound;
}

void VRL_PDFOutlineView::goToSelectedDestination()
{
    const std::vector<VRL_OutlinePtr> outlines = selectedOutlines();
    // With Caps Lock down a selection only fills the editor.
    if (!m_canvas || outlines.size() != 1 || plat::ModifierKeys::isCapsLockKeyDown())
        return;
    // Only targets in this document and moves through it: web and file
    // targets never open on a mere selection.
    const VRL_OutlinePtr& o = outlines.front();
    const auto action = o->action();
    if (auto* named = dynamic_cast<const plat::PDFActionNamed*>(action.get())) {
        if (isNavigation(named->name()))
            m_canvas->performAction(*named);
        return;
    }
    // An outline may carry a plain destination and no action, which passes on to the code below;
    // an action of a type other than GoTo stops here.
    if (action && action->type() != QLatin1String("GoTo"))
        return;
    const plat::PDFDestination destination = o->destination();
    if (!isInThisDocument(destination))
        return;
    m_canvas->goToDestination(destination);
    // With Alt held the assistant page view goes there too, when it shows
    // the document.
    if (!plat::ModifierKeys::isAlternateKeyDown())
        return;
    DocumentWindowController* window = VRL_loadedDocumentWindow(m_document);
    plat::PDFView* assistant = window ? window->assistantPreviewCanvas() : nullptr;
    if (assistant && assistant->document()
        && assistant->document()->indexForPage(destination.page().get()) != plat::PDFNotFound)
        assistant->goToDestination(destination);
}

// The order of the tests decides: GoTo and plain destinations first, then kept actions, which end
// here unperformed, then addresses for the desktop, and only what is left reaches the canvas.
void VRL_PDFOutlineView::followTarget(const plat::PDFOutline& outline)
{
    if (!m_canvas)
        return;
    const auto action = outline.action();
    if (!action || action->type() == QLatin1String("GoTo")) {
        if (isInThisDocument(outline.destination()))
            m_canvas->goToDestination(outline.destination());
        return;
    }
    if (dynamic_cast<const plat::PDFActionKept*>(action.get()))
        return;
    if (auto* url = dynamic_cast<const plat::PDFActionURL*>(action.get())) {
        // Web and mail addresses open at once, anything else after the user
        // agreed to open the file named.
        plat::Workspace::shared()->openUrl(url->url(), window());
        return;
    }
    // Another PDF file, named actions, form resets; the page view asks
    // before handing anything to the desktop, and has no way to run a
    // script or to launch a program.
    m_canvas->performAction(*action);
}

void VRL_PDFOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (!m_ignoreSelectionChange)
        goToSelectedDestination();
}

bool VRL_PDFOutlineView::event(QEvent* event)
{
    // Tab and Shift-Tab indent and outdent here instead of moving the focus.
    if (event->type() == QEvent::KeyPress && state() != QAbstractItemView::EditingState) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event would turn these keys into a focus change before keyPressEvent saw them,
        // so they are passed on directly and reported as handled.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

void VRL_PDFOutlineView::focusInEvent(QFocusEvent* event)
{
    // The focus a click gives comes just before its press, in the same
    // turn of the event loop.
    if (event->reason() == Qt::MouseFocusReason) {
        m_focusedByClick = true;
        // The zero timer fires on a later turn of the event loop, so a press that comes when the
        // list already has the focus does not find the flag set.
        QTimer::singleShot(0, this, [this] { m_focusedByClick = false; });
    }
    QTreeView::focusInEvent(event);
}

void VRL_PDFOutlineView::mousePressEvent(QMouseEvent* event)
{
    // Takes the flag and clears it in one step, so that only the press that brought the focus
    // counts. The result is kept for edit, which Qt calls for a click when the button is released.
    m_pressTookFocus = std::exchange(m_focusedByClick, false);
    QTreeView::mousePressEvent(event);
}

bool VRL_PDFOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == QAbstractItemView::SelectedClicked && m_pressTookFocus)
        return false;
    return QTreeView::edit(index, trigger, event);
}

void VRL_PDFOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (state() == QAbstractItemView::EditingState) {
        QTreeView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelectedOutlines();
        return;
    case Qt::Key_Backtab:
        makeOutlinesSiblingOfTheirParent();
        return;
    case Qt::Key_Tab:
        if (event->modifiers() & Qt::ShiftModifier)
            makeOutlinesSiblingOfTheirParent();
        else
            makeEachOutlineChildOfSiblingAbove(event->modifiers().testFlag(Qt::AltModifier));
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

QMenu* VRL_PDFOutlineView::makeContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* remove = menu->addAction(localized("Remove Selected Outlines"));
    remove->setObjectName(QStringLiteral("removeSelectedOutlines"));
    connect(remove, &QAction::triggered, this, [this] { deleteSelectedOutlines(); });
    QAction* edit = menu->addAction(localized("Edit Destination"));
    edit->setObjectName(QStringLiteral("editOutlineDestination"));
    edit->setEnabled(selectedOutlines().size() == 1);
    connect(edit, &QAction::triggered, this, [this] { showDestinationEditor(); });
    QAction* find = menu->addAction(localized("Find and Replace…"));
    find->setObjectName(QStringLiteral("findAndReplaceOutlines"));
    connect(find, &QAction::triggered, this, [this] { showFindReplace(); });
    menu->addSeparator();
    const qint64 levels = maxOutlineLevels();
    // Labels count from 1 and levels from 0: with a deepest level of 2 the entries read 1 to 3 and
    // select levels 0 to 2. A translation has to keep %ld, which is replaced as plain text.
    for (qint64 n = 1; n <= levels; ++n) {
        QAction* item = menu->addAction(
            localized("Select Level %ld").replace(QLatin1String("%ld"), QString::number(n)));
        item->setData(n - 1);
        connect(item, &QAction::triggered, this, [this, n] { selectItemsAtRequestedLevel(n - 1); });
    }
    return menu;
}

void VRL_PDFOutlineView::showDestinationEditor()
{
    // The editor's pane under the list opens when it is closed.
    auto* window = m_document
        ? qobject_cast<DocumentWindowController*>(m_document->windowControllers().value(0))
        : nullptr;
    // The call toggles the pane, so it is skipped when the pane is already open; otherwise it
    // would close it.
    if (window && !window->isShowingBookmarksEditor())
        window->toggleBookmarksEditorState();
}

void VRL_PDFOutlineView::showFindReplace()
{
    if (!m_findReplace) {
        m_findReplace = new VRL_OutlineListFindReplaceController(this);
        m_popover = new plat::Popover(m_findReplace, this);
        m_popover->setBehavior(plat::Popover::Behavior::ApplicationDefined);
        // It stays while a Replace All runs: Escape then stops the Replace
        // All (the popover takes the key ahead of the window's Cancel).
        m_popover->setShouldCloseHandler([this] {
            if (!m_findReplace->isReplacingAll())
                return true;
            m_findReplace->stopReplaceAll();
            return false;
        });
        connect(m_findReplace, &VRL_OutlineListFindReplaceController::dismissRequested, this, [this] {
            if (!m_findReplace->isReplacingAll())
                m_popover->close();
        });
    }
    m_popover->show(viewport()->rect(), viewport(), plat::Popover::Edge::MaxX);
    m_findReplace->findField()->setFocus();
}

void VRL_PDFOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu();
    // makeContextMenu gives a new menu each time, with this view as its parent; without this
    // attribute they would pile up until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void VRL_installOutlineList()
{
    DocumentWindowController::setOutlineListFactory(
        [](PDFVarnelDocument* document, plat::PDFView* canvas) -> QTreeView* {
            VRL_attachTextAutomationCommands(document);
            return new VRL_PDFOutlineView(document, canvas);
        });
    DocumentWindowController::setOutlineEditorFactory([](QTreeView* list) -> QWidget* {
        // A list of another class gets no editor: the cast gives null, and so does the factory.
        auto* outlines = qobject_cast<VRL_PDFOutlineView*>(list);
        return outlines ? new VRL_OutlineDestinationEditor(outlines) : nullptr;
    });
}

void VRL_uninstallOutlineList()
{
    // Empty functions take the factories out again; this does not touch lists already made.
    DocumentWindowController::setOutlineListFactory({});
    DocumentWindowController::setOutlineEditorFactory({});
}
