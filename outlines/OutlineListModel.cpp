/*
 * Serves a document's live outline tree to Qt item views and edits it with undo. Model indexes
 * carry raw pointers to the tree's nodes, so they hold only until the next model reset. Edits
 * through the VRL_OutlineEdits functions register their inverse, change the tree and emit the
 * document's outlinesChanged, which brings the model back to reload. Drags of outlines travel as
 * index paths from the root, stamped with process and session, and are looked up in the tree again
 * at the drop. Undo calls hold the document weakly and the outlines strongly, so they can outlast
 * the list.
 */
#include "outlines/OutlineListModel.h"
#include "document/DocumentStrings.h"
#include "outlines/OutlineStrings.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/DropHelper.h"
#include "platform/ui/Pasteboard.h"
#include "platform/undo/UndoManager.h"

#include <QMimeData>
#include <QTextDocumentFragment>
#include <algorithm>
#include <climits>
#include <set>
#include <utility>

using plat::PDFOutline;

namespace {

using VRL_DocumentStrings::undoingOrRedoing;
using VRL_OutlineStrings::localized;

// The page indexes a drag of the page list carries ("token\nsession\nrows"),
// when it comes from this process; the session ID of its document.
QList<qint64> draggedPageRows(const QMimeData* data, qint64 limit, QString* session)
{
    const QList<QByteArray> parts = plat::Pasteboard(data).data(VRL_OutlineListPageRowsType).split('\n');
    // Both tests come before the session is written, so a refused payload leaves the caller's
    // string as it was. The session is only handed back here; dropKind compares it with the
    // document's.
    if (parts.size() != 3 || parts.at(0) != plat::Pasteboard::processToken())
        return {};
    *session = QString::fromUtf8(parts.at(1));
    // The page count is cut to 1 << 24 (16777216) before the cast, so a larger qint64 cannot
    // overflow the int.
    const QList<int> rows = plat::DropHelper::decodeRows(parts.at(2), int(std::min<qint64>(limit, 1 << 24)));
    return QList<qint64>(rows.begin(), rows.end());
}

// Bounds both the climb in pathOf and the number of steps draggedOutlines accepts in one path.
constexpr int kMaxPathDepth = 256;
constexpr int kMaxDraggedOutlines = 100000;

// The indexes from the root down to the outline; empty for the root or an
// outline outside the tree.
QList<qint64> pathOf(const PDFOutline& outline, const PDFOutline* root)
{
    // The third child of the first top-level outline gives [0, 2]. The climb starts at the outline
    // and ends at the root, which adds no step of its own.
    QList<qint64> path;
    const PDFOutline* o = &outline;
    // The size test ends the climb even if the parents never lead to the root or to null.
    while (o && o != root && path.size() <= kMaxPathDepth) {
        const qint64 i = o->index();
        if (i == plat::PDFNotFound)
            return {};
        path.prepend(i);
        o = o->parent().get();
    }
    // Ending anywhere but at the root means another tree, or too deep a climb; both give the empty
    // path.
    return o == root ? path : QList<qint64>();
}

// Climbs from the outline through its parents, counting the outline itself. Callers use it to
// refuse a move that would hang an outline under itself and close the tree into a loop. A null
// outline is below nothing.
bool isAtOrBelow(const VRL_OutlinePtr& outline, const VRL_OutlinePtr& ancestor)
{
    for (VRL_OutlinePtr a = outline; a; a = a->parent())
        if (a == ancestor)
            return true;
    return false;
}

} // namespace

// ---- undoable edits that need only the document (their undo outlives the list)

namespace VRL_OutlineEdits {

// Undo calls this same function with the old label, which in turn registers the label it replaces;
// that is how redo comes about. The old label must therefore be captured before the new one is
// set. If the document is gone by then, the QPointer is null and the call does nothing.
void setLabel(PDFVarnelDocument* document, const VRL_OutlinePtr& outline, const QString& label)
{
    if (!outline || !document)
        return;
    plat::UndoManager* um = document->undoManager();
    if (um) {
        QPointer<PDFVarnelDocument> d(document);
        um->registerUndo(document, [d, outline, old = outline->label()] { setLabel(d, outline, old); });
        // The name is set for a fresh edit only, not while an undo or redo runs this function
        // again.
        if (!undoingOrRedoing(um))
            um->setActionName(localized("Edit outline label"));
    }
    outline->setLabel(label);
    emit document->outlinesChanged();
}

void setLabels(PDFVarnelDocument* document, const std::vector<std::pair<VRL_OutlinePtr, QString>>& labels)
{
    if (!document || labels.empty())
        return;
    // Collects the replaced labels in the same pass that sets the new ones, so a single undo call
    // can hand the whole list back to this function.
    std::vector<std::pair<VRL_OutlinePtr, QString>> old;
    old.reserve(labels.size());
    for (const auto& [outline, label] : labels) {
        old.emplace_back(outline, outline->label());
        outline->setLabel(label);
    }
    if (plat::UndoManager* um = document->undoManager()) {
        QPointer<PDFVarnelDocument> d(document);
        um->registerUndo(document, [d, old = std::move(old)] { setLabels(d, old); });
    }
    // Sent once after the whole batch, so the list model resets once and not per label.
    emit document->outlinesChanged();
}

void placeOutline(PDFVarnelDocument* document, const VRL_OutlinePtr& outline, const VRL_OutlinePtr& parent,
    const VRL_OutlinePtr& before)
{
    // An outline without a parent stands in no tree, or is the root, and cannot be moved; a null
    // outline ends up here too.
    const VRL_OutlinePtr oldParent = outline ? outline->parent() : nullptr;
    if (!document || !oldParent || !parent || isAtOrBelow(parent, outline))
        return;
    // The outline that followed it: undo puts it back before that one.
    const VRL_OutlinePtr oldNext = oldParent->childAtIndex(outline->index() + 1);
    if (plat::UndoManager* um = document->undoManager()) {
        QPointer<PDFVarnelDocument> d(document);
        um->registerUndo(
            document, [d, outline, oldParent, oldNext] { placeOutline(d, outline, oldParent, oldNext); });
    }
    outline->removeFromParent();
    // The position is read after the removal, because taking the outline out can shift its
    // siblings. With children A, B, C and A moved before C, C is at 1 once A is gone, and
    // inserting there gives B, A, C. The earlier index 2 would have put A last.
    const qint64 at = before && before->parent() == parent ? before->index() : parent->numberOfChildren();
    parent->insertChild(outline, at);
    emit document->outlinesChanged();
}

// Forms an undo pair with removeItemFromParent: each registers the other as its inverse, so undo
// and redo alternate between them.
void insertChild(
    PDFVarnelDocument* document, const VRL_OutlinePtr& outline, const VRL_OutlinePtr& parent, qint64 index)
{
    if (!document || !outline || !parent || isAtOrBelow(parent, outline))
        return;
    if (plat::UndoManager* um = document->undoManager()) {
        QPointer<PDFVarnelDocument> d(document);
        um->registerUndo(document, [d, outline] { removeItemFromParent(d, outline); });
    }
    // The index is held to the children there are now: -1 becomes 0, and anything past the end
    // becomes last.
    parent->insertChild(outline, std::clamp<qint64>(index, 0, parent->numberOfChildren()));
    emit document->outlinesChanged();
}

void removeItemFromParent(PDFVarnelDocument* document, const VRL_OutlinePtr& outline)
{
    const VRL_OutlinePtr parent = outline ? outline->parent() : nullptr;
    if (!document || !parent)
        return;
    // Parent and index are read while the outline is still in the tree, since undo needs them to
    // put it back. The undo call also holds the outline itself, which the tree lets go of below.
    const qint64 index = outline->index();
    if (plat::UndoManager* um = document->undoManager()) {
        QPointer<PDFVarnelDocument> d(document);
        um->registerUndo(document, [d, outline, parent, index] { insertChild(d, outline, parent, index); });
    }
    outline->removeFromParent();
    emit document->outlinesChanged();
}

} // namespace VRL_OutlineEdits

VRL_OutlineListModel::VRL_OutlineListModel(PDFVarnelDocument* document, QObject* parent)
    : QAbstractItemModel(parent)
    , m_document(document)
{
    // The edits do not tell the model directly. They emit outlinesChanged on the document, so a
    // change made elsewhere and announced there refreshes this list in the same way.
    if (document) {
        connect(document, &PDFVarnelDocument::outlinesChanged, this, &VRL_OutlineListModel::reload);
        connect(document, &PDFVarnelDocument::pagesChanged, this, &VRL_OutlineListModel::reload);
        connect(document, &PDFVarnelDocument::pdfDidUnlock, this, &VRL_OutlineListModel::reload);
    }
    reload();
}

void VRL_OutlineListModel::reload()
{
    // setData raises the flag around its label change, whose outlinesChanged leads back here. A
    // reset at that point would invalidate the index being edited.
    if (m_renaming)
        return;
    // The root is swapped between the begin and end of the reset, so views drop their indexes, and
    // the raw pointers in them, along with the old tree.
    beginResetModel();
    m_root.reset();
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    // Remembered even when no root is shown, so that reloadIfStale can tell which PDF the last
    // reading was of.
    m_rootPDF = pdf;
    if (pdf && !pdf->isLocked() && !m_document->rotatingPages())
        m_root = pdf->outlineRoot();
    endResetModel();
    // Sent after the reset has ended, when listeners can already ask for the new rows.
    emit reloaded();
}

bool VRL_OutlineListModel::reloadIfStale()
{
    if (!m_root)
        return false;
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    // A PDF that has been destroyed locks to null, which differs from the current one and so
    // counts as stale. A closed document has no current PDF and is stale as well.
    if (pdf && m_rootPDF.lock() == pdf)
        return false;
    // Renaming in place or not, the tree goes.
    const bool renaming = std::exchange(m_renaming, false);
    // The flag is down for this call, because reload returns at once while it is up and the old
    // root would stay.
    reload();
    m_renaming = renaming;
    return true;
}

void VRL_OutlineListModel::setCanvas(plat::PDFView* canvas)
{
    // Drops the connections from the former canvas to this model, so a change of its PDF no longer
    // causes a reload here.
    if (m_canvas)
        disconnect(m_canvas, nullptr, this, nullptr);
    m_canvas = canvas;
    if (canvas)
        connect(canvas, &plat::PDFView::documentChanged, this, [this] { reloadIfStale(); });
}

VRL_OutlinePtr VRL_OutlineListModel::outlineForIndex(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, may hold a different kind of pointer, so it is
    // refused before the cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    auto* o = static_cast<PDFOutline*>(index.internalPointer());
    return o ? o->shared_from_this() : nullptr;
}

QModelIndex VRL_OutlineListModel::indexForOutline(const PDFOutline* outline) const
{
    if (!outline || !m_root || outline == m_root.get())
        return {};
    const QList<qint64> path = pathOf(*outline, m_root.get());
    if (path.isEmpty())
        return {};
    QModelIndex index;
    // Goes down from the top, each index serving as parent of the next: path [0, 2] gives row 0 at
    // the top level, then row 2 beneath it.
    for (const qint64 row : path)
        index = this->index(int(row), 0, index);
    return index;
}

QModelIndex VRL_OutlineListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The invalid index stands for the root, which has no row of its own; its children are the
    // top-level rows.
    const PDFOutline* p
        = parent.isValid() ? static_cast<PDFOutline*>(parent.internalPointer()) : m_root.get();
    if (!p || row >= p->numberOfChildren())
        return {};
    // The index keeps only the raw pointer and does not keep the outline alive. The tree does
    // that, and reload replaces the two together.
    return createIndex(row, 0, p->childAtIndex(row).get());
}

QModelIndex VRL_OutlineListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const auto* o = static_cast<PDFOutline*>(child.internalPointer());
    const auto p = o ? o->parent() : nullptr;
    // Children of the root are top-level rows, and Qt expects the invalid index as their parent.
    if (!p || p == m_root)
        return {};
    // The row needed is the parent's place among its own siblings, not that of the child.
    const qint64 row = p->index();
    return row == plat::PDFNotFound ? QModelIndex() : createIndex(int(row), 0, p.get());
}

int VRL_OutlineListModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention for tree models, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const PDFOutline* p
        = parent.isValid() ? static_cast<PDFOutline*>(parent.internalPointer()) : m_root.get();
    return p ? int(std::min<qint64>(p->numberOfChildren(), INT_MAX)) : 0;
}

int VRL_OutlineListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool VRL_OutlineListModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant VRL_OutlineListModel::data(const QModelIndex& index, int role) const
{
    const auto* o = index.isValid() ? static_cast<PDFOutline*>(index.internalPointer()) : nullptr;
    if (!o)
        return {};
    // The editor starts from the same text the row shows, and the tooltip gives it in full when
    // the row is too narrow.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return o->label();
    return {};
}

bool VRL_OutlineListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    const VRL_OutlinePtr outline = outlineForIndex(index);
    if (!outline)
        return false;
    // The rows stay as they are: the list is not read again under its editor.
    m_renaming = true;
    // This emits outlinesChanged before it returns. The reload it triggers here does nothing while
    // m_renaming is set, so the index is still valid for dataChanged below.
    setLabel(outline, value.toString());
    m_renaming = false;
    emit dataChanged(index, index);
    return true;
}

void VRL_OutlineListModel::setLabel(const VRL_OutlinePtr& outline, const QString& label)
{
    VRL_OutlineEdits::setLabel(m_document, outline, label);
}

Qt::ItemFlags VRL_OutlineListModel::flags(const QModelIndex& index) const
{
    // The invalid index is the empty area of the list; accepting drops there lets them go to the
    // top level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled;
}

QStringList VRL_OutlineListModel::mimeTypes() const
{
    QStringList types { QStringLiteral("text/plain"), QStringLiteral("text/html") };
    types << plat::Pasteboard::mimeTypesFor(VRL_MovedOutlinesRowsType);
    types << plat::Pasteboard::mimeTypesFor(VRL_OutlineListPageRowsType);
    return types;
}

QMimeData* VRL_OutlineListModel::mimeData(const QModelIndexList& indexes) const
{
    auto* data = new QMimeData;
    if (!m_document || !m_root)
        return data;
    // Paths in list order: an outline before its children, siblings in order.
    std::vector<QList<qint64>> paths;
    for (const QModelIndex& index : indexes)
        if (const VRL_OutlinePtr o = outlineForIndex(index))
            if (QList<qint64> path = pathOf(*o, m_root.get()); !path.isEmpty())
                paths.push_back(path);
    // Paths compare step by step and a prefix comes first, so [0] precedes [0, 2], which precedes
    // [1]. The sort also brings repeated paths together for unique.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    QByteArray encoded;
    for (const QList<qint64>& path : paths) {
        if (!encoded.isEmpty())
            encoded += ';';
        QByteArrayList parts;
        for (const qint64 i : path)
            parts << QByteArray::number(i);
        // Steps are joined by dots and paths by semicolons: the outlines at [0, 2] and [1] become
        // "0.2;1".
        encoded += parts.join('.');
    }
    plat::Pasteboard pasteboard(data);
    pasteboard.setData(VRL_MovedOutlinesRowsType,
        plat::Pasteboard::processToken() + '\n' + m_document->sessionID().toUtf8() + '\n' + encoded);
    return data;
}

std::vector<VRL_OutlinePtr> VRL_OutlineListModel::draggedOutlines(const QMimeData* data) const
{
    std::vector<VRL_OutlinePtr> outlines;
    if (!data || !m_document || !m_root)
        return outlines;
    const QByteArray bytes = plat::Pasteboard(data).data(VRL_MovedOutlinesRowsType);
    const QList<QByteArray> parts = bytes.split('\n');
    // Paths are mere positions and would fit any tree, so the process and the document session
    // must both match before they are looked up.
    if (parts.size() != 3 || parts.at(0) != plat::Pasteboard::processToken()
        || QString::fromUtf8(parts.at(1)) != m_document->sessionID())
        return outlines;
    const QList<QByteArray> paths = parts.at(2).split(';');
    if (paths.size() > kMaxDraggedOutlines)
        return {};
    // Keeps the first of several paths that lead to the same outline, so none is moved twice.
    std::set<const PDFOutline*> seen;
    for (const QByteArray& path : paths) {
        const QList<QByteArray> steps = path.split('.');
        if (steps.size() > kMaxPathDepth)
            return {};
        VRL_OutlinePtr o = m_root;
        for (const QByteArray& step : steps) {
            // "0.2" goes from the root to child 0, then to its child 2. A step that is no number,
            // or names no child, voids the whole drag and not just its path. An empty list of
            // paths ends here too, as it splits into one empty step.
            bool ok = false;
            const qint64 i = step.toLongLong(&ok);
            o = ok && o ? o->childAtIndex(i) : nullptr;
            if (!o)
                return {};
        }
        if (seen.insert(o.get()).second)
            outlines.push_back(o);
    }
    return outlines;
}

VRL_OutlineListModel::DropKind VRL_OutlineListModel::dropKind(const QMimeData* data) const
{
    if (!data || !m_document)
        return DropKind::None;
    // The private formats are tested before text, and a payload that has one but fails its checks
    // is refused instead of being taken as text.
    if (plat::Pasteboard(data).hasType(VRL_MovedOutlinesRowsType))
        return draggedOutlines(data).empty() ? DropKind::None : DropKind::Outlines;
    if (plat::Pasteboard(data).hasType(VRL_OutlineListPageRowsType)) {
        QString session;
        const QList<qint64> rows = draggedPageRows(data, m_document->countOfPages(), &session);
        return !rows.isEmpty() && session == m_document->sessionID() ? DropKind::Pages : DropKind::None;
    }
    return droppedText(data).trimmed().isEmpty() ? DropKind::None : DropKind::Text;
}

QString VRL_OutlineListModel::droppedText(const QMimeData* data) const
{
    // HTML goes first and is reduced to its plain text, so no markup ends up in a label.
    if (data->hasHtml())
        return QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    if (data->hasText())
        return data->text();
    return {};
}

bool VRL_OutlineListModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    const DropKind kind = dropKind(data);
    if (kind == DropKind::None)
        return false;
    if (kind == DropKind::Outlines) {
        // No outline goes under itself or one of its descendants.
        const VRL_OutlinePtr target = parent.isValid() ? outlineForIndex(parent) : m_root;
        // One outline that would land in its own subtree refuses the whole drag.
        for (const VRL_OutlinePtr& o : draggedOutlines(data))
            if (isAtOrBelow(target, o))
                return false;
    }
    return true;
}

bool VRL_OutlineListModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // A drop outside the rows goes to the root, which is made here if the document has none yet,
    // so the first outline can come from a drop.
    VRL_OutlinePtr target
        = parent.isValid() ? outlineForIndex(parent) : m_document->makeOutlineRootIfNeeded();
    if (!target)
        return false;
    // Qt passes row -1 for a drop on an item rather than between two; the new outlines then go
    // last among its children.
    const qint64 k = row < 0 ? target->numberOfChildren() : row;
    switch (dropKind(data)) {
    case DropKind::Outlines:
        return moveItems(draggedOutlines(data), target, k);
    case DropKind::Pages: {
        QString session;
        insertOutlinesForPageIndexes(draggedPageRows(data, m_document->countOfPages(), &session), target, k);
        return true;
    }
    case DropKind::Text: {
        const QString s = droppedText(data).trimmed();
        const VRL_OutlinePtr outline = m_document->outlineForString(s);
        // The canvas's own text selection gives the point too.
        if (m_canvas) {
            const plat::PDFSelection& selection = m_canvas->currentSelection();
            const auto pages = selection.pages();
            // The selection counts as the source only when its trimmed text equals the dropped
            // text. Text from elsewhere keeps the destination it came with.
            if (!pages.empty() && selection.string().trimmed() == s) {
                // Page coordinates grow upwards, so the upper edge is top plus height: a top of
                // 700 and a height of 12 put the point at y 712. For a selection over several
                // pages, the first page counts.
                const QRectF bounds = selection.boundsForPage(pages.front().get());
                outline->setDestination(plat::PDFDestination(
                    pages.front(), QPointF(bounds.left(), bounds.top() + bounds.height())));
            }
        }
        insertChild(outline, target, k);
        // insertChild names no action, so the name is given here, after its undo call is
        // registered.
        if (plat::UndoManager* um = m_document->undoManager(); um && !undoingOrRedoing(um))
            um->setActionName(localized("Add outline"));
        return true;
    }
    case DropKind::None:
        break;
    }
    return false;
}

Qt::DropActions VRL_OutlineListModel::supportedDropActions() const
{
    // What a drop does depends on the kind of its data, not on the action, so sources that offer
    // only a copy are accepted as well.
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions VRL_OutlineListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

// ---- operations -------------------------------------------------------------------------

bool VRL_OutlineListModel::moveItems(
    const std::vector<VRL_OutlinePtr>& outlines, const VRL_OutlinePtr& parent, qint64 k)
{
    if (!m_document || !parent || outlines.empty())
        return false;
    // All outlines are checked before the first one moves, so a refused call leaves the tree
    // untouched.
    for (const VRL_OutlinePtr& o : outlines)
        if (!o || !o->parent() || isAtOrBelow(parent, o))
            return false;
    plat::UndoManager* um = m_document->undoManager();
    // The outline the moved ones end up before: the first of parent's
    // children from k on that is not moved (none: they go last).
    const std::set<const PDFOutline*> moving = [&] {
        std::set<const PDFOutline*> s;
        for (const auto& o : outlines)
            s.insert(o.get());
        return s;
    }();
    // With children A, B, C, D, moving A and C to k = 2 finds C there, which moves itself, so D
    // becomes the anchor. C is placed before D, then A before C, giving B, A, C, D.
    VRL_OutlinePtr before;
    for (qint64 i = std::max<qint64>(k, 0); i < parent->numberOfChildren(); ++i) {
        const VRL_OutlinePtr c = parent->childAtIndex(i);
        if (!moving.count(c.get())) {
            before = c;
            break;
        }
    }
    // Asked before the first move, because each move makes the model reset.
    const std::vector<VRL_OutlinePtr> formerSelection
        = selectedOutlines ? selectedOutlines() : std::vector<VRL_OutlinePtr>();
    // The last first, each before the one placed after it.
    for (auto it = outlines.rbegin(); it != outlines.rend(); ++it) {
        // Each call registers its own undo and emits outlinesChanged, so the model reloads between
        // the moves. Anchors are therefore outlines, not rows or indexes. If an outline and its
        // child are both in the list, they end up side by side under parent.
        VRL_OutlineEdits::placeOutline(m_document, *it, parent, before);
        before = *it;
    }
    if (um && !undoingOrRedoing(um))
        um->setActionName(outlines.size() == 1 ? localized("Move outline") : localized("Move outlines"));
    // Comes after the last move, since an earlier selection would meet the resets the moves cause.
    adjustSelection(outlines);
    // Redo selects the moved outlines again; undo gives back the former
    // selection.
    if (um) {
        // The undo is registered on the document and can run after the list has been closed, hence
        // the weak pointer to the model.
        QPointer<VRL_OutlineListModel> self(this);
        um->registerUndo(m_document.data(), [self, formerSelection] {
            if (self)
                self->adjustSelection(formerSelection);
        });
    }
    if (m_canvas && !outlines.empty()) {
        const plat::PDFDestination d = outlines.front()->destination();
        if (d.isValid())
            m_canvas->goToDestination(d);
    }
    return true;
}

void VRL_OutlineListModel::adjustSelection(const std::vector<VRL_OutlinePtr>& outlines)
{
    emit selectionRequested(outlines);
}

void VRL_OutlineListModel::insertOutlinesForPageIndexes(
    QList<qint64> pageIndexes, VRL_OutlinePtr parent, qint64 k)
{
    if (!m_document)
        return;
    if (!parent)
        parent = m_document->makeOutlineRootIfNeeded();
    if (!parent)
        return;
    if (k < 0)
        k = parent->numberOfChildren();
    // Sorting gives page order whatever the order of selection, and unique keeps one outline per
    // page.
    std::sort(pageIndexes.begin(), pageIndexes.end());
    pageIndexes.erase(std::unique(pageIndexes.begin(), pageIndexes.end()), pageIndexes.end());
    plat::UndoManager* um = m_document->undoManager();
    // Runs from the last page to the first while k stays the same, so each insertion pushes the
    // later pages down. Pages 3 and 5 at k = 1: 5 goes to 1, then 3 goes to 1, leaving 3 before 5.
    for (auto it = pageIndexes.rbegin(); it != pageIndexes.rend(); ++it) {
        const auto page = m_document->objectInPagesAtIndex(*it);
        if (!page)
            continue;
        auto outline = std::make_shared<PDFOutline>();
        outline->setLabel(localized("Page %@").replace(QLatin1String("%@"), page->label()));
        // The y value is the height of the media box, so the outline leads to the top of the page
        // and not its bottom: a page 792 points high gives (0, 792).
        outline->setDestination(
            plat::PDFDestination(page, QPointF(0, page->boundsForBox(plat::PDFDisplayBox::Media).height())));
        parent->insertChild(outline, std::min(k, parent->numberOfChildren()));
        // Opens the parent so that the new outlines can be seen; the expansions are restored from
        // these flags after a reload.
        parent->setIsOpen(true);
        if (um) {
            QPointer<PDFVarnelDocument> document = m_document;
            um->registerUndo(m_document.data(), [document, outline] {
                if (document)
                    document->removeOutline(outline, true, false);
            });
        }
    }
    // The count is taken after duplicates are gone, so the same page given twice is named as one.
    if (um && !undoingOrRedoing(um))
        um->setActionName(pageIndexes.size() == 1 ? localized("Add outline for page")
                                                  : localized("Add outlines for pages"));
    // Sent once after the loop. The outlines are inserted directly and not through
    // VRL_OutlineEdits, which would reload the list for every page.
    emit m_document->outlinesChanged();
}

// A negative index puts the outline first here, unlike in insertOutlinesForPageIndexes, where it
// means last.
void VRL_OutlineListModel::insertChild(
    const VRL_OutlinePtr& outline, const VRL_OutlinePtr& parent, qint64 index)
{
    VRL_OutlineEdits::insertChild(m_document, outline, parent, index);
}

void VRL_OutlineListModel::removeItemFromParent(const VRL_OutlinePtr& outline)
{
    VRL_OutlineEdits::removeItemFromParent(m_document, outline);
}
