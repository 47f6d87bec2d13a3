// The document's outline tree operations: undoable insertion and removal of
// one outline, copies aimed at this document's pages, the graft of an
// imported document's outline and outlines made from a dropped text.
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"

#include "model/OutlineExtensions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/undo/UndoManager.h"

#include <QRegularExpression>
#include <algorithm>

using plat::PDFOutline;

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentStrings::undoingOrRedoing;

} // namespace

// Takes out either the whole branch or, without includingChildren, the outline alone, whose
// children then move up a level. An outline without a parent, such as a root or one already
// removed, is left alone. The multiple flag affects only the action name.
void PDFVarnelDocument::removeOutline(
    const std::shared_ptr<PDFOutline>& outline, bool includingChildren, bool multiple)
{
    const std::shared_ptr<PDFOutline> parent = outline ? outline->parent() : nullptr;
    if (!parent)
        return;
    plat::UndoManager* um = undoManager();
    // Named once registered: the undo group opens with its first call.
    const QString name = (includingChildren && outline->numberOfChildren() > 0) || multiple
        ? text("Remove outlines")
        : text("Remove outline");
    // Place and children are read before anything moves, because the steps below change both and
    // undo needs them as they were.
    const qint64 index = outline->index();
    const std::vector<VRL_OutlinePtr> children = outlineChildren(*outline);
    if (!includingChildren && !children.empty()) {
        // The children take the outline's place one level up; undo puts the
        // outline back and its children under it again.
        if (um)
            um->registerUndo(this, [this, outline, parent, index, children, multiple] {
                // The outline goes back before its children are put under it. Its old index is
                // kept within the parent's present number of children.
                parent->insertChild(outline, std::clamp<qint64>(index, 0, parent->numberOfChildren()));
                insertChildren(*outline, children, 0);
                // Registered while undoing, this becomes the redo. It removes the outline alone
                // again, which in turn registers this undo anew.
                if (plat::UndoManager* m = undoManager())
                    m->registerUndo(
                        this, [this, outline, multiple] { removeOutline(outline, false, multiple); });
                if (m_editing.reloadPageLists)
                    m_editing.reloadPageLists();
                emit outlinesChanged();
            });
        // Done while the outline is still in place, so its index is still the right spot. From A,
        // B, C with x and y under B, the parent first holds A, x, y, B, C, and removing B below
        // leaves A, x, y, C.
        insertChildren(*parent, children, index);
    } else if (um) {
        // The branch stays whole under the removed outline, so undo only has to insert that one
        // outline. The captured pointers keep it and its parent alive until then.
        um->registerUndo(this, [this, outline, parent, index] { insertOutline(outline, parent, index); });
    }
    // During undo or redo the action already has its name, and it must stay.
    if (um && !undoingOrRedoing(um))
        um->setActionName(name);
    outline->removeFromParent();
    // On a first removal the page lists are not reloaded from here. Only undo and redo do it, as
    // no command code runs around them.
    if (undoingOrRedoing(um) && m_editing.reloadPageLists)
        m_editing.reloadPageLists();
    emit outlinesChanged();
}

// The counterpart of removeOutline: each registers the other, so undo and redo can alternate
// without end.
void PDFVarnelDocument::insertOutline(
    const std::shared_ptr<PDFOutline>& outline, const std::shared_ptr<PDFOutline>& parent, qint64 index)
{
    if (!outline || !parent)
        return;
    // An outline never goes under itself or one of its descendants.
    for (auto a = parent; a; a = a->parent())
        if (a == outline)
            return;
    // Decides what undo does: an outline that arrives with children is taken out again as a
    // branch, without moving its children up.
    const bool hasChildren = outline->numberOfChildren() > 0;
    plat::UndoManager* um = undoManager();
    if (um) {
        // Read before this call registers anything, so it is the name of the action already under
        // way. Within an open group for an import or for several outlines that name stays, and
        // importing three outlines still reads "Import document".
        const QString current = um->undoActionName();
        const bool groupOpen = um->groupingLevel() > 0 && !current.isEmpty();
        um->registerUndo(this, [this, outline, hasChildren] { removeOutline(outline, hasChildren, false); });
        if (!undoingOrRedoing(um)
            && !(groupOpen
                && (current == text("Import document") || current == text("Import documents")
                    || current == text("Insert outlines"))))
            um->setActionName(hasChildren ? text("Insert outlines") : text("Insert outline"));
    }
    // An index past the end appends and a negative one goes first: 9 in a parent with 3 children
    // becomes 3.
    parent->insertChild(outline, std::clamp<qint64>(index, 0, parent->numberOfChildren()));
    if (m_editing.reloadPageLists)
        m_editing.reloadPageLists();
    emit outlinesChanged();
}

// Copies a single outline without its children and inserts it nowhere. The result is null when the
// source aims at a page that is not found in this document, so callers must expect a refusal.
std::shared_ptr<PDFOutline> PDFVarnelDocument::cloneOfOutline(const PDFOutline& source) const
{
    const auto pdf = sourcePDFDocument();
    // The page of the same index in this document, or null.
    const auto samePage = [&pdf](const plat::PDFDestination& d) -> std::shared_ptr<plat::PDFPage> {
        if (!pdf || !d.page())
            return nullptr;
        const qint64 k = pdf->indexForPage(d.page().get());
        return k == plat::PDFNotFound ? nullptr : pdf->pageAtIndex(k);
    };
    auto copy = std::make_shared<PDFOutline>();
    copy->setLabel(source.label());
    copy->setIsOpen(source.isOpen());
    const auto action = source.action();
    // An action goes before a destination. A go-to action is aimed at this document's page, other
    // actions are copied as they are, and the destination counts only when there is no action. An
    // item with none of these still gets its label and open state.
    if (const auto goTo = std::dynamic_pointer_cast<plat::PDFActionGoTo>(action)) {
        const plat::PDFDestination d = goTo->destination();
        const auto page = samePage(d);
        if (!page)
            return nullptr;
        copy->setAction(std::make_shared<plat::PDFActionGoTo>(d.onPage(page)));
    } else if (action) {
        copy->setAction(action->copy());
    } else if (const plat::PDFDestination d = source.destination(); d.isValid()) {
        const auto page = samePage(d);
        if (!page)
            return nullptr;
        copy->setDestination(d.onPage(page));
    }
    return copy;
}

namespace {

// Copies of the item's children with their own children; an item whose copy
// is refused gives way to the copies of its children.
std::vector<VRL_OutlinePtr> copiesOfChildren(
    const PDFVarnelDocument& document, const PDFOutline& item, int depth)
{
    std::vector<VRL_OutlinePtr> copies;
    // Bounds the recursion on a very deep tree. Items more than 257 levels down are left out of
    // the copy.
    if (depth > 256)
        return copies;
    for (const VRL_OutlinePtr& child : outlineChildren(item)) {
        if (!child)
            continue;
        // The children are copied first because both outcomes need them. If a chapter is refused,
        // its two sections take its place in the list, in their order.
        std::vector<VRL_OutlinePtr> below = copiesOfChildren(document, *child, depth + 1);
        if (VRL_OutlinePtr copy = document.cloneOfOutline(*child)) {
            insertChildren(*copy, below, 0);
            copies.push_back(copy);
        } else {
            copies.insert(copies.end(), below.begin(), below.end());
        }
    }
    return copies;
}

} // namespace

// Grafts copies of the other root's children into the target: at the front for index 0, at the end
// when no page is given, and otherwise beside or under the outline that fits the page.
void PDFVarnelDocument::insertRootOutline(const std::shared_ptr<PDFOutline>& otherRoot,
    const std::shared_ptr<PDFOutline>& target, qint64 index, const std::shared_ptr<plat::PDFPage>& page)
{
    if (!target || !otherRoot)
        return;
    // All copies exist before the first insertion, so an outline with nothing to take over changes
    // nothing and registers no undo.
    const std::vector<VRL_OutlinePtr> copies = copiesOfChildren(*this, *otherRoot, 0);
    if (copies.empty())
        return;
    const auto insertAll = [&](const VRL_OutlinePtr& parent, qint64 first) {
        // A negative first appends each copy at the current end. Otherwise the position advances
        // with each copy to keep their order: from 2, three copies land at 2, 3 and 4.
        for (const VRL_OutlinePtr& copy : copies)
            insertOutline(copy, parent, first < 0 ? parent->numberOfChildren() : first++);
    };
    if (index == 0) {
        insertAll(target, 0);
        return;
    }
    const auto pdf = sourcePDFDocument();
    if (!page || !pdf) {
        insertAll(target, -1);
        return;
    }
    // The anchor: the first outline aimed at the page, or else at the nearest
    // earlier page that has one.
    qint64 k = pdf->indexForPage(page.get());
    // Kept to tell an outline on the page itself from one on an earlier page once the search has
    // moved back.
    const qint64 start = k;
    for (; k != plat::PDFNotFound && k >= 0; --k) {
        std::vector<VRL_OutlinePtr> found;
        collectOutlinesDestinedToPage(*target, pdf->pageAtIndex(k).get(), found);
        // The target can be among the outlines found but is no anchor, since inserting beside it
        // would put the copies outside it.
        const auto first
            = std::find_if(found.begin(), found.end(), [&](const auto& o) { return o != target; });
        if (first == found.end())
            continue;
        const VRL_OutlinePtr anchor = *first;
        // An outline on the page itself gets the copies before it as siblings. One on an earlier
        // page is taken as the section the page belongs to, and the copies become its first
        // children.
        if (k == start && anchor->parent())
            insertAll(anchor->parent(), anchor->index());
        else
            insertAll(anchor, 0);
        return;
    }
    // Also reached when the page is not in the document, as the search then never starts.
    insertAll(target, 0);
}

// Existing roots are returned without a signal; outlinesChanged goes out only when one is made.
// Null means that there is no source document.
std::shared_ptr<PDFOutline> PDFVarnelDocument::makeOutlineRootIfNeeded()
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return nullptr;
    if (auto root = pdf->outlineRoot())
        return root;
    pdf->setOutlineRoot(std::make_shared<PDFOutline>());
    emit outlinesChanged();
    return pdf->outlineRoot();
}

std::shared_ptr<PDFOutline> PDFVarnelDocument::outlineForString(const QString& string)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    const QString t = string.trimmed();
    const QStringList words = t.split(space, Qt::SkipEmptyParts);
    std::shared_ptr<plat::PDFPage> page;
    QString label = t;
    if (!words.isEmpty()) {
        // The last word is tried as a page label first and is then cut from the text: "Preface iv"
        // becomes "Preface" aimed at page iv. A first word that is a page label also sets the page
        // but stays in the text.
        if ((page = pageForLabel(words.last()))) {
            label = t.left(t.lastIndexOf(words.last())).trimmed();
        } else {
            page = pageForLabel(words.first());
        }
    }
    // Without a matching label the outline leads to the first page, and in a document without
    // pages it gets no destination.
    if (!page)
        page = objectInPagesAtIndex(0);
    auto outline = std::make_shared<PDFOutline>();
    outline->setLabel(label);
    if (page)
        outline->setDestination(plat::PDFDestination(page));
    // Only the root is made sure of here. The new outline is not in the tree yet, and placing it
    // is left to the caller.
    makeOutlineRootIfNeeded();
    return outline;
}
