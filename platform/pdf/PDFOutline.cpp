/*
 * Keeps a bookmark tree in memory and converts it from and to the linked dictionaries of a PDF.
 * Parents own their children, while a child points back weakly, so every move has to update both
 * sides. An item holds a destination or an action, and setting one clears the other. Reading walks
 * the file with its own stack and keeps what it got when an error stops it. Writing recurses over
 * the tree, builds new objects in the target and finds target pages by comparing page pointers.
 */
#include "platform/pdf/PDFOutline.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <unordered_map>
#include <unordered_set>

namespace plat {

using namespace mu;

namespace {
// Reading stops at this many items; those already read stay in the tree.
constexpr int kMaxOutlineItems = 100000;
// Top-level items have depth 0, so levels 0 to 63 are read; an item at level 63 is kept without
// its children.
constexpr int kMaxOutlineDepth = 64;
} // namespace

PDFDestination PDFOutline::destination() const
{
    if (m_destination.isValid())
        return m_destination;
    if (auto g = std::dynamic_pointer_cast<PDFActionGoTo>(m_action))
        return g->destination();
    return {};
}

void PDFOutline::setDestination(const PDFDestination& destination)
{
    m_destination = destination;
    m_action.reset();
}

void PDFOutline::setAction(const std::shared_ptr<PDFAction>& action)
{
    m_action = action;
    m_destination = {};
}

qint64 PDFOutline::index() const
{
    auto p = parent();
    if (!p)
        return PDFNotFound;
    for (size_t i = 0; i < p->m_children.size(); ++i)
        if (p->m_children[i].get() == this)
            return qint64(i);
    return PDFNotFound;
}

std::shared_ptr<PDFOutline> PDFOutline::childAtIndex(qint64 index) const
{
    if (index < 0 || index >= qint64(m_children.size()))
        return nullptr;
    return m_children[size_t(index)];
}

void PDFOutline::insertChild(const std::shared_ptr<PDFOutline>& child, qint64 index)
{
    if (!child)
        return;
    // The walk starts at this item itself, so inserting an item into itself is refused too.
    for (const PDFOutline* a = this; a; a = a->parent().get())
        if (a == child.get())
            return; // an item cannot become its own descendant
    // Holds the item while its old parent lets go of it, whichever pointer the argument refers to.
    auto keep = child;
    // The index counts positions before the move. In A, B, C, moving A to index 2 lowers it to 1,
    // because taking A out shifts the rest; the result is B, A, C, with A still in front of C.
    if (child->parent().get() == this) {
        const qint64 old = child->index();
        if (old != PDFNotFound && old < index)
            --index;
    }
    child->removeFromParent();
    // Checked only after the removal, which may have shortened this very list. A negative index
    // appends as well.
    if (index < 0 || index > qint64(m_children.size()))
        index = qint64(m_children.size());
    m_children.insert(m_children.begin() + index, keep);
    // This item must itself be owned by a shared_ptr; otherwise the weak pointer is empty and the
    // child has no parent.
    keep->m_parent = weak_from_this();
}

void PDFOutline::removeFromParent()
{
    auto p = parent();
    if (!p)
        return;
    // The parent's pointer may be the last one to this item, and m_parent is still to be reset
    // after the erase.
    auto self = shared_from_this();
    std::erase(p->m_children, self);
    m_parent.reset();
}

PDFDocument* PDFOutline::document() const
{
    // Climbs to the topmost item, as read() sets the document on the root alone. An item taken out
    // of the tree is its own root and no longer finds the document through its old parents.
    const PDFOutline* o = this;
    for (int i = 0; i < 100000 && o->parent(); ++i)
        o = o->parent().get();
    return o->m_document;
}

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<PDFOutline> PDFOutline::read(PDFDocument& document)
{
    const Core c = document.core();
    Lock lock(c->mutex);
    pdf_document* doc = c->doc;
    pdf_obj* outlines = nullptr;
    try {
        outlines
            = run([&](fz_context* cc) { return pdf_dict_getp(cc, pdf_trailer(cc, doc), "Root/Outlines"); });
    } catch (const PDFError& e) {
        logWarning(QStringLiteral("The outline cannot be read: %1").arg(e.message()));
        return nullptr;
    }
    if (!isDict(outlines))
        return nullptr;
    PageResolver pages;
    pages.document = &document;
    auto root = std::make_shared<PDFOutline>();
    root->m_document = &document;
    std::unordered_set<int> seen;
    std::unordered_map<int, std::shared_ptr<PDFAction>> actions;
    // The outline dictionary counts as seen, so a list that leads back to it ends there.
    seen.insert(objNum(outlines));
    int count = 0;
    // A frame is one list of siblings still being read: the item due next, the parent that
    // receives it and its depth.
    struct Frame
    {
        std::shared_ptr<PDFOutline> parent;
        pdf_obj* next;
        int depth;
    };
    std::vector<Frame> stack;
    stack.push_back({ root, dget(outlines, PDF_NAME(First)), 0 });
    try {
        while (!stack.empty() && count < kMaxOutlineItems) {
            Frame& f = stack.back();
            pdf_obj* item = f.next;
            // A missing or malformed entry ends this list, and the loop goes on with the list one
            // level up.
            if (!isDict(item)) {
                stack.pop_back();
                continue;
            }
            const int num = objNum(item);
            // Items without an object number cannot be recognised again; for them the item limit
            // bounds the walk.
            if (num > 0 && !seen.insert(num).second) {
                // A loop in the file: stop this list here.
                logWarning(
                    QStringLiteral("The outline refers to item %1 twice; the rest of its list is skipped.")
                        .arg(num));
                stack.pop_back();
                continue;
            }
            // Moved on before any children are pushed, so that this list resumes at the next
            // sibling once their frame is popped.
            f.next = dget(item, PDF_NAME(Next));
            ++count;
            auto o = std::make_shared<PDFOutline>();
            o->m_label = textOf(dget(item, PDF_NAME(Title)));
            // Only the sign matters here: a zero, negative or absent count reads as closed.
            o->m_open = intOf(dget(item, PDF_NAME(Count))) > 0;
            // An action takes precedence; Dest is read only when the item has no A entry.
            if (pdf_obj* a = dget(item, PDF_NAME(A))) {
                // Items that refer to one action object of the file hold one
                // action object.
                const int actionNum = objNum(a);
                if (const auto shared = actions.find(actionNum); actionNum > 0 && shared != actions.end())
                    o->m_action = shared->second;
                else {
                    o->m_action = readAction(doc, a, pages);
                    // Scripts, program launches and kinds the program does not
                    // edit are kept as the file has them, never run.
                    // So are links to a named place in another file, which
                    // only that file can resolve.
                    const QString kind = nameOf(dget(a, PDF_NAME(S)));
                    if (!o->m_action || kind == QLatin1String("Launch")
                        || (kind == QLatin1String("GoToR") && !isArray(dget(a, PDF_NAME(D)))))
                        o->m_action = keptAction(a);
                    // Stored after the choice above, so that later items share the kept form where
                    // that was chosen.
                    if (actionNum > 0)
                        actions.emplace(actionNum, o->m_action);
                }
            } else if (pdf_obj* d = dget(item, PDF_NAME(Dest)))
                o->m_destination = readDestination(doc, d, pages);
            // The item joins the tree only once its own fields are read, so an error in them
            // leaves no half-read item behind.
            o->m_parent = f.parent;
            f.parent->m_children.push_back(o);
            // Copied because the push below may reallocate the stack and leave f dangling.
            const int depth = f.depth;
            pdf_obj* first = dget(item, PDF_NAME(First));
            if (first && depth + 1 < kMaxOutlineDepth)
                stack.push_back({ o, first, depth + 1 });
        }
    } catch (const PDFError& e) {
        logWarning(QStringLiteral("The outline was read in part: %1").arg(e.message()));
    }
    // An outline dictionary without items gives a root without children, not nullptr.
    return root;
}

// ---- writing --------------------------------------------------------------------------------

namespace {

struct Writer
{
    pdf_document* doc;
    const std::vector<std::shared_ptr<PDFPage>>& pages;

    qint64 pageIndex(const std::shared_ptr<PDFPage>& p) const
    {
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == p)
                return qint64(i);
        return -1;
    }

    // The destination array in the target, or nullptr (new reference).
    pdf_obj* destination(const PDFDestination& d) const
    {
        const qint64 i = pageIndex(d.page());
        // The page is not among those written; the item then keeps its title but gets no Dest.
        if (i < 0)
            return nullptr;
        pdf_obj* page = run([&](fz_context* c) { return pdf_lookup_page_obj(c, doc, int(i)); });
        return newDestinationArray(doc, page, d);
    }

    // Writes the children of item under parentObj; returns the number of
    // items visible when parentObj is open.
    int children(const PDFOutline& item, pdf_obj* parentObj, int depth) const
    {
        const qint64 n = item.numberOfChildren();
        if (n == 0 || depth > 256)
            return 0;
        // All siblings are created before any is filled, so that Next can refer to an item still
        // to come.
        std::vector<Obj> objs;
        for (qint64 i = 0; i < n; ++i)
            objs.emplace_back(run([&](fz_context* c) { return pdf_add_new_dict(c, doc, 6); }));
        int visible = 0;
        for (qint64 i = 0; i < n; ++i) {
            const auto child = item.childAtIndex(i);
            pdf_obj* o = objs[size_t(i)].get();
            pdf_obj* prev = i > 0 ? objs[size_t(i - 1)].get() : nullptr;
            pdf_obj* next = i + 1 < n ? objs[size_t(i + 1)].get() : nullptr;
            run([&](fz_context* c) {
                pdf_dict_put(c, o, PDF_NAME(Parent), parentObj);
                if (prev)
                    pdf_dict_put(c, o, PDF_NAME(Prev), prev);
                if (next)
                    pdf_dict_put(c, o, PDF_NAME(Next), next);
            });
            dputText(o, PDF_NAME(Title), child->label());
            const auto action = child->action();
            // A go-to action is written as a plain Dest instead, which destination() points at the
            // page object of the target.
            if (action && action->type() != QLatin1String("GoTo")) {
                if (pdf_obj* a = newActionObject(doc, *action))
                    dputDrop(o, PDF_NAME(A), a);
            } else if (pdf_obj* d = destination(child->destination())) {
                dputDrop(o, PDF_NAME(Dest), d);
            }
            const int below = children(*child, o, depth + 1);
            if (child->numberOfChildren() > 0) {
                dputInt(o, PDF_NAME(Count), child->isOpen() ? below : -int(child->numberOfChildren()));
            }
            // A closed item adds only itself. An open item with two children, one of them open
            // over three closed ones, has 5 below it and adds 6.
            visible += 1 + (child->isOpen() ? below : 0);
        }
        // The early return for an empty list makes front() and back() valid here.
        run([&](fz_context* c) {
            pdf_dict_put(c, parentObj, PDF_NAME(First), objs.front().get());
            pdf_dict_put(c, parentObj, PDF_NAME(Last), objs.back().get());
        });
        return visible;
    }
};

} // namespace

void PDFOutline::write(
    const PDFOutline* root, const std::vector<std::shared_ptr<PDFPage>>& pages, pdf_document* target)
{
    pdf_obj* catalog
        = run([&](fz_context* c) { return pdf_dict_get(c, pdf_trailer(c, target), PDF_NAME(Root)); });
    if (!isDict(catalog))
        return;
    // Removed before the root is looked at, so a null or empty tree leaves the target without an
    // outline.
    ddel(catalog, PDF_NAME(Outlines));
    if (!root || root->numberOfChildren() == 0)
        return;
    Obj top(run([&](fz_context* c) { return pdf_add_new_dict(c, target, 4); }));
    pdf_obj* t = top.get();
    run([&](fz_context* c) { pdf_dict_put(c, t, PDF_NAME(Type), PDF_NAME(Outlines)); });
    Writer w { target, pages };
    const int visible = w.children(*root, t, 0);
    dputInt(t, PDF_NAME(Count), visible);
    // Linked last: if an error ends the writing earlier, the catalog has no Outlines entry rather
    // than a partly linked tree.
    run([&](fz_context* c) { pdf_dict_put(c, catalog, PDF_NAME(Outlines), t); });
}

} // namespace plat
