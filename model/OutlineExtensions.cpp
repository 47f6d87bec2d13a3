/*
 * Navigates and edits outline trees without keeping any state: levels, neighbours and positions
 * are worked out afresh from the parent and child links. The two undoable setters share one path:
 * the former target is read, its restoration is registered with the undo manager of the document
 * found up the tree, the new target is set and the document is marked as changed. Bulk insertion
 * and removal take no part in that path.
 */
#include "model/OutlineExtensions.h"

#include "model/AnnotationOwner.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

using plat::PDFOutline;

namespace {
// The tree's document is kept on its root.
plat::PDFDocument* documentOf(const PDFOutline& outline)
{
    if (plat::PDFDocument* d = outline.document())
        return d;
    VRL_OutlinePtr p = outline.parent();
    // The guard ends the climb after 100000 levels, so a parent chain that loops gives null
    // instead of hanging.
    for (int guard = 0; p && guard < 100000; ++guard) {
        if (plat::PDFDocument* d = p->document())
            return d;
        p = p->parent();
    }
    return nullptr;
}

void markDirty(const PDFOutline& outline)
{
    // The cast gives null both without a document and for a document of another class; the edit
    // then stands without a mark.
    if (auto* doc = dynamic_cast<VRL_PDFDocument*>(documentOf(outline)))
        doc->setDirty(true);
}

void registerUndo(PDFOutline& outline, std::function<void(PDFOutline&)> call)
{
    plat::UndoManager* um = outlineUndoManager(outline);
    if (!um)
        return;
    // The captured shared_ptr keeps the outline alive for as long as the undo entry exists, even
    // once it has left the tree. An outline owned in another way is captured by address and has to
    // outlive its entry.
    if (auto shared = outline.weak_from_this().lock())
        um->registerUndo(&outline, [shared, call] { call(*shared); });
    else
        um->registerUndo(&outline, [o = &outline, call] { call(*o); });
}
} // namespace

std::vector<VRL_OutlinePtr> outlineChildren(const PDFOutline& outline)
{
    std::vector<VRL_OutlinePtr> list;
    for (qint64 i = 0, n = outline.numberOfChildren(); i < n; ++i)
        list.push_back(outline.childAtIndex(i));
    return list;
}

void insertChildren(PDFOutline& outline, const std::vector<VRL_OutlinePtr>& children, qint64 index)
{
    qint64 i = index;
    // Nulls are skipped without using up a position: A, null, B inserted at 2 puts A at 2 and B at
    // 3.
    for (const auto& child : children)
        if (child)
            outline.insertChild(child, i++);
}

void removeChildren(PDFOutline&, const std::vector<VRL_OutlinePtr>& children)
{
    for (const auto& child : children)
        if (child)
            child->removeFromParent();
}

plat::UndoManager* outlineUndoManager(const PDFOutline& outline)
{
    return VRL_undoManagerForDocument(documentOf(outline));
}

namespace {
// What an outline leads to: its action, or else its destination.
struct OutlineTarget
{
    std::shared_ptr<plat::PDFAction> action;
    plat::PDFDestination destination;
};

OutlineTarget targetOf(const PDFOutline& outline)
{
    return { outline.action(), outline.destination() };
}

void restoreTarget(PDFOutline& outline, const OutlineTarget& target)
{
    // The old target has to be read before either setter runs. The registered call comes back
    // through this function, so undoing registers the opposite change in its turn.
    const OutlineTarget old = targetOf(outline);
    registerUndo(outline, [old](PDFOutline& o) { restoreTarget(o, old); });
    if (target.action)
        outline.setAction(target.action);
    else
        outline.setDestination(target.destination);
    markDirty(outline);
}
} // namespace

void undoableSetAction(PDFOutline& outline, const std::shared_ptr<plat::PDFAction>& action)
{
    restoreTarget(outline, { action ? action : nullptr, plat::PDFDestination() });
}

void undoableSetDestination(PDFOutline& outline, const plat::PDFDestination& destination)
{
    // An equal destination adds no undo entry, but only while there is no action: an action takes
    // precedence and still has to be replaced.
    if (!outline.action() && outline.destination() == destination)
        return;
    restoreTarget(outline, { nullptr, destination });
}

VRL_OutlinePtr lastDescendant(const PDFOutline& outline)
{
    if (outline.numberOfChildren() == 0)
        return std::const_pointer_cast<PDFOutline>(outline.weak_from_this().lock());
    VRL_OutlinePtr current = outline.childAtIndex(outline.numberOfChildren() - 1);
    while (current && current->numberOfChildren() > 0)
        current = current->childAtIndex(current->numberOfChildren() - 1);
    return current;
}

VRL_OutlinePtr nextOutline(const PDFOutline& outline)
{
    if (outline.numberOfChildren() > 0)
        return outline.childAtIndex(0);
    // With no child to enter, climbs until an ancestor has a following sibling. In a tree of A
    // (A1, A2) and B, A2 has none, so the search moves up to A and returns B. hold keeps the
    // parent alive while item points at it.
    const PDFOutline* item = &outline;
    VRL_OutlinePtr hold;
    while (item) {
        VRL_OutlinePtr parent = item->parent();
        if (!parent)
            return nullptr;
        const qint64 i = item->index();
        if (i != plat::PDFNotFound && i + 1 < parent->numberOfChildren())
            return parent->childAtIndex(i + 1);
        hold = parent;
        item = hold.get();
    }
    return nullptr;
}

VRL_OutlinePtr previousOutline(const PDFOutline& outline)
{
    VRL_OutlinePtr parent = outline.parent();
    if (!parent)
        return nullptr;
    // The item before B in that tree is A2, the last descendant of the preceding sibling. A first
    // child is preceded by its parent, so the first top-level item gives the root.
    const qint64 i = outline.index();
    if (i > 0 && i != plat::PDFNotFound)
        return lastDescendant(*parent->childAtIndex(i - 1));
    return parent;
}

qint64 outlineLevel(const PDFOutline& outline)
{
    qint64 level = -1;
    for (VRL_OutlinePtr p = outline.parent(); p; p = p->parent())
        ++level;
    return level;
}

qint64 indexOfDestinationPage(const PDFOutline& outline)
{
    plat::PDFDocument* doc = documentOf(outline);
    const auto page = outline.destination().page();
    if (!doc || !page)
        return plat::PDFNotFound;
    return doc->indexForPage(page.get());
}

void collectOutlinesDestinedToPage(
    const PDFOutline& outline, const plat::PDFPage* page, std::vector<VRL_OutlinePtr>& into)
{
    if (page && outline.destination().page().get() == page)
        if (auto self = std::const_pointer_cast<PDFOutline>(outline.weak_from_this().lock()))
            into.push_back(self);
    for (qint64 i = 0, n = outline.numberOfChildren(); i < n; ++i)
        if (auto child = outline.childAtIndex(i))
            collectOutlinesDestinedToPage(*child, page, into);
}

std::optional<qint64> outlineScriptingIndex(const PDFOutline& outline)
{
    if (!outline.parent())
        return std::nullopt;
    const qint64 i = outline.index();
    if (i == plat::PDFNotFound)
        return std::nullopt;
    return i;
}
