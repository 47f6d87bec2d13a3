// Moving pages into, out of and within a PDF document: a page from another
// document is copied with what it holds (links that still lead somewhere,
// form fields, radio groups kept together), and pages are inserted,
// removed and exchanged in the page tree.
#include "platform/pdf/PDFDocument.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"

#include <algorithm>
#include <cstring>

namespace plat {

using namespace mu;

namespace {

// Keys copied when a page moves to another document; inheritable ones are
// resolved through the tree.
struct PageKey
{
    pdf_obj* key;
    bool inheritable;
};

} // namespace

namespace mu {

namespace {

// A go-to link of a copied page, as found in the source (all borrowed).
struct CopiedLink
{
    pdf_obj* copy; // the new annotation dictionary
    pdf_obj* dest; // its destination in the source (/Dest, or the go-to action's /D)
    bool viaAction;
    // Compared with the annotation numbers in the source's pendingLinks by targetOf(); 0 for an
    // annotation written directly into the array.
    int sourceNum; // the source annotation's object number
};

// A copied widget that belongs to a field with several widgets (a radio
// group, say): the field is copied once per target and the widget joins it.
struct CopiedKid
{
    pdf_obj* copy; // the new widget dictionary
    pdf_obj* field; // its field in the source
};

// Field values a widget may inherit through Parent. They are written out on the copy, whose Parent
// is cut, and on the field copies joinFieldCopy() makes.
pdf_obj* const kFieldKeys[] = { PDF_NAME(FT), PDF_NAME(T), PDF_NAME(V), PDF_NAME(DV), PDF_NAME(Ff),
    PDF_NAME(DA), PDF_NAME(Opt), PDF_NAME(Q) };

// What a copy of a page takes from it (inherited values resolved).
const PageKey kCopiedPageKeys[] = {
    { PDF_NAME(Contents), false },
    { PDF_NAME(Resources), true },
    { PDF_NAME(MediaBox), true },
    { PDF_NAME(CropBox), true },
    { PDF_NAME(BleedBox), false },
    { PDF_NAME(TrimBox), false },
    { PDF_NAME(ArtBox), false },
    { PDF_NAME(Rotate), true },
    { PDF_NAME(UserUnit), false },
    { PDF_NAME(Group), false },
};

// Returns an owned reference to a page that is not in the page tree yet and has no Parent. The
// pointers added to annots, links and kids are borrowed: the new page's Annots array keeps them
// alive, so they must not outlive that page.
pdf_obj* copyPageObjects(fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_obj* src,
    std::vector<pdf_obj*>* annots, std::vector<CopiedLink>* links, std::vector<CopiedKid>* kids)
{
    const auto& keys = kCopiedPageKeys;
    pdf_obj* page = pdf_new_dict(c, dst, 12);
    pdf_obj* result = nullptr;
    pdf_obj* newAnnots = nullptr;
    // Assigned inside the try and dropped in the always block; without fz_var its value could be
    // lost when an error jumps out.
    fz_var(newAnnots);
    fz_try(c)
    {
        pdf_dict_put(c, page, PDF_NAME(Type), PDF_NAME(Page));
        for (const PageKey& k : keys) {
            // An inherited value is written on the page itself, since the copy will hang under a
            // different parent.
            pdf_obj* v
                = k.inheritable ? pdf_dict_get_inheritable(c, src, k.key) : pdf_dict_get(c, src, k.key);
            if (v)
                pdf_dict_put_drop(c, page, k.key, pdf_graft_mapped_object(c, map, v));
        }
        // US Letter in points, used when neither the page nor an ancestor gives a size.
        if (!pdf_dict_get(c, page, PDF_NAME(MediaBox)))
            pdf_dict_put_rect(c, page, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
        // Added before the annotations are copied, because the P entry of each one refers to it.
        result = pdf_add_object(c, dst, page);

        pdf_obj* srcAnnots = pdf_dict_get(c, src, PDF_NAME(Annots));
        const int n = std::min(pdf_array_len(c, srcAnnots), 100000);
        newAnnots = pdf_new_array(c, dst, n);
        // One entry for each dictionary in the source array, in the same order. The second pass
        // below counts on that.
        std::vector<std::pair<int, pdf_obj*>> mapped; // source num -> new dict
        std::vector<pdf_obj*> ownFields; // widgets that are fields of their own
        for (int i = 0; i < n; ++i) {
            pdf_obj* a = pdf_array_get(c, srcAnnots, i);
            if (!pdf_is_dict(c, a))
                continue;
            // Keys are removed from this copy only, so the source annotation keeps its own.
            pdf_obj* shallow = pdf_copy_dict(c, a);
            pdf_obj* grafted = nullptr;
            fz_var(grafted);
            fz_var(i);
            fz_try(c)
            {
                const bool widget = pdf_name_eq(c, pdf_dict_get(c, a, PDF_NAME(Subtype)), PDF_NAME(Widget));
                pdf_obj* field = widget ? pdf_dict_get(c, a, PDF_NAME(Parent)) : nullptr;
                // A widget with a name of its own counts as a field even below a parent; only a
                // nameless one in a Kids list joins a shared field.
                const bool kid = pdf_is_dict(c, field)
                    && pdf_is_array(c, pdf_dict_get(c, field, PDF_NAME(Kids)))
                    && !pdf_dict_get(c, a, PDF_NAME(T));
                // Has to happen before Parent is removed, as a value such as FT may exist only on
                // an ancestor.
                if (widget && !kid)
                    for (pdf_obj* k : kFieldKeys)
                        if (!pdf_dict_get(c, shallow, k))
                            if (pdf_obj* v = pdf_dict_get_inheritable(c, a, k))
                                pdf_dict_put(c, shallow, k, v);
                // Grafting follows references. Left in, these keys would pull in the source page,
                // other annotations or the whole field tree. P is set again right after grafting,
                // the others in the second pass or by joinFieldCopy().
                pdf_dict_del(c, shallow, PDF_NAME(P));
                pdf_dict_del(c, shallow, PDF_NAME(Popup));
                pdf_dict_del(c, shallow, PDF_NAME(Parent));
                pdf_dict_del(c, shallow, PDF_NAME(IRT));
                // Destinations name pages of the source: taken off here and
                // put back by carryLinks() where the target comes along.
                CopiedLink link { nullptr, pdf_dict_get(c, a, PDF_NAME(Dest)), false, pdf_to_num(c, a) };
                pdf_dict_del(c, shallow, PDF_NAME(Dest));
                pdf_obj* act = pdf_dict_get(c, shallow, PDF_NAME(A));
                // Only go-to actions are taken off; others, such as web links, are grafted with
                // the annotation. If both Dest and a go-to action exist, Dest is the one
                // remembered.
                if (pdf_name_eq(c, pdf_dict_get(c, act, PDF_NAME(S)), PDF_NAME(GoTo))) {
                    if (!link.dest) {
                        link.dest = pdf_dict_get(c, act, PDF_NAME(D));
                        link.viaAction = true;
                    }
                    pdf_dict_del(c, shallow, PDF_NAME(A));
                }
                // The map remembers what it has already copied, so a font or image used by several
                // pages arrives once as long as the same map is used.
                grafted = pdf_graft_mapped_object(c, map, shallow);
                pdf_obj* ind = pdf_add_object(c, dst, grafted);
                pdf_dict_put(c, ind, PDF_NAME(P), result);
                link.copy = ind;
                // Done for every copied annotation, of whatever subtype; targetOf() later turns
                // away those without a target.
                links->push_back(link); // also a link that lost its target on an earlier copy
                if (kid)
                    kids->push_back(CopiedKid { ind, field });
                else if (widget)
                    ownFields.push_back(ind);
                pdf_array_push(c, newAnnots, ind);
                mapped.push_back({ pdf_to_num(c, a), ind });
                annots->push_back(ind); // the array keeps it alive; borrowed here
                pdf_drop_obj(c, ind);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, shallow);
                pdf_drop_obj(c, grafted);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        }
        // Popup <-> parent pairs on the same page.
        auto find = [&](pdf_obj* o) -> pdf_obj* {
            // Direct and missing objects have number 0 and must not match each other, hence the
            // test for num > 0.
            const int num = pdf_to_num(c, o);
            for (auto& [k, v] : mapped)
                if (k == num && num > 0)
                    return v;
            return nullptr;
        };
        // A pass of its own, because an annotation may refer to one that stands later in the
        // array. The dictionary test must match the one in the first pass, or j would pair copies
        // with the wrong sources.
        for (int i = 0, j = 0; i < n; ++i) {
            pdf_obj* a = pdf_array_get(c, srcAnnots, i);
            if (!pdf_is_dict(c, a))
                continue;
            pdf_obj* mine = mapped[size_t(j++)].second;
            if (pdf_obj* pop = find(pdf_dict_get(c, a, PDF_NAME(Popup))))
                pdf_dict_put(c, mine, PDF_NAME(Popup), pop);
            // Restores the Parent of a popup. A widget's parent is a field, normally not listed
            // among the annotations, so it is not found here.
            if (pdf_obj* par = find(pdf_dict_get(c, a, PDF_NAME(Parent))))
                pdf_dict_put(c, mine, PDF_NAME(Parent), par);
            if (pdf_obj* irt = find(pdf_dict_get(c, a, PDF_NAME(IRT))))
                pdf_dict_put(c, mine, PDF_NAME(IRT), irt);
        }
        if (n > 0)
            pdf_dict_put(c, result, PDF_NAME(Annots), newAnnots);
        // Widgets that are fields of their own become fields of the target's
        // form; kids of a shared field join its copy (copyPageInto).
        for (pdf_obj* w : ownFields)
            pdf_array_push(c, formFields(c, dst), w);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, page);
        pdf_drop_obj(c, newAnnots);
    }
    fz_catch(c)
    {
        pdf_drop_obj(c, result);
        fz_rethrow(c);
    }
    return result;
}

// Every place an object of core came from: itself, then what it was copied
// from, as the table (arrivals or fieldCopies of core) records.
std::vector<PageOrigin> originsOf(
    const Core& core, const std::vector<std::pair<int, std::vector<PageOrigin>>>& table, int num)
{
    // The table entry already holds the whole chain, so one lookup is enough. If page 12 of A
    // became 30 in B, the origins of 30 in B are B 30 and A 12.
    std::vector<PageOrigin> all { PageOrigin { core, num } };
    for (const auto& [here, from] : table)
        if (here == num) {
            all.insert(all.end(), from.begin(), from.end());
            break;
        }
    return all;
}

bool intersects(const std::vector<PageOrigin>& a, const std::vector<PageOrigin>& b)
{
    for (const PageOrigin& x : a)
        for (const PageOrigin& y : b)
            if (x == y)
                return true;
    return false;
}

// Being known by number is not enough: a page taken out of the tree can still be named in
// arrivals, and a link to it would lead nowhere. A failed lookup counts as not in the tree.
bool inPageTree(pdf_document* doc, int num)
{
    try {
        return run([&](fz_context* c) {
            pdf_obj* ref = pdf_new_indirect(c, doc, num, 0);
            int index = -1;
            fz_try(c)
            {
                index = pdf_lookup_page_number(c, doc, ref);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, ref);
            }
            fz_catch(c)
            {
                index = -1;
            }
            return index >= 0;
        });
    } catch (const PDFError&) {
        return false;
    }
}

// The page of dst that a link to one of these places should point to, or 0.
int pageFor(const Core& dst, const std::vector<PageOrigin>& target)
{
    // A page of dst itself comes first, so a link that has travelled with its page to another
    // document and back finds its original target. After that the earliest arrival still in the
    // tree wins.
    for (const PageOrigin& o : target)
        if (o.core.lock() == dst && inPageTree(dst->doc, o.num))
            return o.num;
    for (const auto& [here, from] : dst->arrivals)
        if (intersects(from, target) && inPageTree(dst->doc, here))
            return here;
    return 0;
}

// Builds the array of page, fit and arguments: fit XYZ with 72, 700 and NaN becomes [page /XYZ 72
// 700 null]. An empty fit is written as Fit.
void writeLink(const Core& dst, const PendingLink& link, int pageNum)
{
    pdf_document* doc = dst->doc;
    run([&](fz_context* c) {
        pdf_obj* annot = pdf_new_indirect(c, doc, link.annotation, 0);
        pdf_obj* arr = nullptr;
        fz_var(arr);
        fz_try(c)
        {
            arr = pdf_new_array(c, doc, int(link.args.size()) + 2);
            pdf_array_push_drop(c, arr, pdf_new_indirect(c, doc, pageNum, 0));
            pdf_array_push_name(c, arr, link.fit.isEmpty() ? "Fit" : link.fit.constData());
            for (double v : link.args) {
                // NaN marks an argument that was not a number in the source, see targetOf(); it
                // goes back as null.
                if (std::isnan(v))
                    pdf_array_push(c, arr, PDF_NULL);
                else
                    pdf_array_push_real(c, arr, v);
            }
            // The target is written in the form the source used, as an action or as a plain Dest.
            if (link.viaAction) {
                pdf_obj* a = pdf_dict_put_dict(c, annot, PDF_NAME(A), 2);
                pdf_dict_put(c, a, PDF_NAME(S), PDF_NAME(GoTo));
                pdf_dict_put(c, a, PDF_NAME(D), arr);
            } else {
                pdf_dict_put(c, annot, PDF_NAME(Dest), arr);
            }
        }
        fz_always(c)
        {
            pdf_drop_obj(c, arr);
            pdf_drop_obj(c, annot);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
}

// The target of a copied link as seen from the source; false when it has none
// that can follow it (a destination into nowhere).
bool targetOf(const Core& src, const CopiedLink& copied, PendingLink* out)
{
    // A link already pending in the source lost its destination when it was copied there, so this
    // record is the only place that still knows the target. It takes precedence over copied.dest.
    for (const PendingLink& p : src->pendingLinks)
        if (p.annotation == copied.sourceNum) {
            // The record carries the number of the source annotation, while the caller has already
            // filled in that of the new copy, which must survive the assignment.
            const int annotation = out->annotation;
            *out = p;
            out->annotation = annotation;
            return true;
        }
    if (!copied.dest)
        return false;
    pdf_document* doc = src->doc;
    pdf_obj* arr = resolveNamed(doc, copied.dest);
    if (!arr)
        return false;
    pdf_obj* first = arrayGet(arr, 0);
    int num = objNum(first);
    // A page index is turned into an object number here, while the source is at hand. An index
    // that cannot be looked up leaves the link without a target.
    if (num <= 0 && isNumber(first)) { // a page index, as some writers put it
        const int index = intOf(first);
        try {
            num = run([&](fz_context* c) { return pdf_to_num(c, pdf_lookup_page_obj(c, doc, index)); });
        } catch (const PDFError&) {
            num = 0;
        }
    }
    if (num <= 0)
        return false;
    // Includes the places the target page itself came from, so the link can also meet a copy that
    // reached dst directly from an earlier document.
    out->target = originsOf(src, src->arrivals, num);
    out->fit = nameOf(arrayGet(arr, 1)).toLatin1();
    out->args.clear();
    // Entries 2 to 5 at most, which is room for the four numbers of a FitR destination.
    for (int i = 2, n = std::min(arrayLength(arr), 6); i < n; ++i) {
        pdf_obj* v = arrayGet(arr, i);
        out->args.push_back(isNumber(v) ? realOf(v) : std::nan(""));
    }
    out->viaAction = copied.viaAction;
    return true;
}

// A name for a new top-level field of doc that no field there has yet.
QByteArray uniqueFieldName(fz_context* c, pdf_obj* fields, const QByteArray& wanted)
{
    const int n = std::min(pdf_array_len(c, fields), 100000);
    auto taken = [&](const QByteArray& name) {
        for (int i = 0; i < n; ++i)
            if (name == pdf_to_text_string(c, pdf_dict_get(c, pdf_array_get(c, fields, i), PDF_NAME(T))))
                return true;
        return false;
    };
    QByteArray name = wanted;
    // Numbering starts at 2: if "Group" is taken, "Group 2" is tried, then "Group 3".
    for (int i = 2; taken(name) && i < 10000; ++i)
        name = wanted + ' ' + QByteArray::number(i);
    return name;
}

// Puts a copied widget under the copy of its source field in dst (made the
// first time a widget of that field arrives, with a name no other field of
// dst has), so that widgets of one radio group stay one group.
void joinFieldCopy(const Core& dst, const Core& src, pdf_graft_map* map, const CopiedKid& kid)
{
    // The field is known by all its origins, so widgets that reach dst by way of different
    // documents still meet in one copy.
    const std::vector<PageOrigin> origins = originsOf(src, src->fieldCopies, objNum(kid.field));
    int fieldNum = 0;
    for (const auto& [here, from] : dst->fieldCopies)
        if (intersects(from, origins)) {
            fieldNum = here;
            break;
        }
    pdf_document* doc = dst->doc;
    run([&](fz_context* c) {
        pdf_obj* field = nullptr;
        fz_var(field);
        fz_try(c)
        {
            // A number above 0 means a widget of this field came earlier; its copy is reused and
            // only the Kids list grows.
            if (fieldNum > 0) {
                field = pdf_new_indirect(c, doc, fieldNum, 0);
            } else {
                pdf_obj* fresh = pdf_new_dict(c, doc, 10);
                fz_try(c)
                {
                    // Values are resolved through the field's ancestors, because those are not
                    // copied and the new field stands at the top level.
                    for (pdf_obj* k : kFieldKeys)
                        if (pdf_obj* v = pdf_dict_get_inheritable(c, kid.field, k))
                            pdf_dict_put_drop(c, fresh, k, pdf_graft_mapped_object(c, map, v));
                    pdf_obj* fields = formFields(c, doc);
                    const char* t = pdf_dict_get_text_string(c, fresh, PDF_NAME(T));
                    // A field with an empty or absent name is called "Field" before the search for
                    // a free name.
                    const QByteArray name = uniqueFieldName(c, fields, QByteArray(*t ? t : "Field"));
                    pdf_dict_put_text_string(c, fresh, PDF_NAME(T), name.constData());
                    pdf_dict_put_array(c, fresh, PDF_NAME(Kids), 2);
                    field = pdf_add_object(c, doc, fresh);
                    pdf_array_push(c, fields, field);
                }
                fz_always(c)
                {
                    pdf_drop_obj(c, fresh);
                }
                fz_catch(c)
                {
                    fz_rethrow(c);
                }
            }
            pdf_obj* list = pdf_dict_get(c, field, PDF_NAME(Kids));
            if (!pdf_is_array(c, list))
                list = pdf_dict_put_array(c, field, PDF_NAME(Kids), 2);
            // Both directions are needed: Kids leads from the field to the widget, Parent from the
            // widget to the values it inherits.
            pdf_array_push(c, list, kid.copy);
            pdf_dict_put(c, kid.copy, PDF_NAME(Parent), field);
            if (fieldNum <= 0)
                fieldNum = pdf_to_num(c, field);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, field);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    // Recorded once for each field copy. Without it the next widget of the same group would get a
    // field of its own.
    if (std::none_of(dst->fieldCopies.begin(), dst->fieldCopies.end(),
            [&](const auto& e) { return e.first == fieldNum; }))
        dst->fieldCopies.emplace_back(fieldNum, origins);
}

} // namespace

// The caller owns the returned page and still has to insert it into the tree. Both documents must
// be locked, as placePage() does, since src is read and the records of dst change.
pdf_obj* copyPageInto(
    const Core& dst, const Core& src, pdf_graft_map* map, pdf_obj* srcPage, std::vector<pdf_obj*>* annots)
{
    std::vector<CopiedLink> links;
    std::vector<CopiedKid> kids;
    Obj page(run(
        [&](fz_context* c) { return copyPageObjects(c, map, dst->doc, srcPage, annots, &links, &kids); }));
    for (const CopiedKid& k : kids)
        joinFieldCopy(dst, src, map, k);
    const int pageNum = objNum(page.get());
    // The new page stands for the source page and whatever that came from.
    std::vector<PageOrigin> origins = originsOf(src, src->arrivals, objNum(srcPage));
    dst->arrivals.emplace_back(pageNum, origins);
    // Links waiting for this page.
    std::erase_if(dst->pendingLinks, [&](const PendingLink& p) {
        // Say page 1 links to page 2 and is copied first: the link waits in pendingLinks. When
        // page 2 is copied, its origins match the target and the link is written and removed from
        // the list.
        if (!intersects(p.target, origins))
            return false;
        writeLink(dst, p, pageNum);
        return true;
    });
    // The copied page's own links.
    for (const CopiedLink& l : links) {
        PendingLink link;
        link.annotation = objNum(l.copy);
        if (!targetOf(src, l, &link))
            continue;
        // If no page of dst stands for the target now, the link is kept until a matching page is
        // copied in.
        if (const int target = pageFor(dst, link.target))
            writeLink(dst, link, target);
        else
            dst->pendingLinks.push_back(std::move(link));
    }
    return page.release();
}

// Annotations are not taken along, as Annots is not among the copied keys. The result has no
// Parent and is in no page list; the caller owns it and has to insert it.
pdf_obj* copyPageWithin(const Core& core, pdf_obj* srcPage)
{
    pdf_document* doc = core->doc;
    Obj page(run([&](fz_context* c) {
        pdf_obj* d = pdf_new_dict(c, doc, 12);
        pdf_obj* result = nullptr;
        fz_try(c)
        {
            pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(Page));
            for (const PageKey& k : kCopiedPageKeys) {
                pdf_obj* v = k.inheritable ? pdf_dict_get_inheritable(c, srcPage, k.key)
                                           : pdf_dict_get(c, srcPage, k.key);
                // Objects of their own are shared; direct values are the copy's.
                if (v)
                    pdf_dict_put_drop(
                        c, d, k.key, pdf_is_indirect(c, v) ? pdf_keep_obj(c, v) : pdf_deep_copy_obj(c, v));
            }
            if (!pdf_dict_get(c, d, PDF_NAME(MediaBox)))
                pdf_dict_put_rect(c, d, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
            result = pdf_add_object(c, doc, d);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, d);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return result;
    }));
    // The new page stands for the page and whatever that came from.
    core->arrivals.emplace_back(objNum(page.get()), originsOf(core, core->arrivals, objNum(srcPage)));
    return page.release();
}

// Creates whatever is missing of the form, so it changes the document even when used only to look.
// The returned array is borrowed from it.
pdf_obj* formFields(fz_context* c, pdf_document* doc)
{
    pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
    pdf_obj* form = pdf_dict_get(c, root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(c, form)) {
        form = pdf_add_new_dict(c, doc, 2);
        // Hands the only owned reference to the catalog; form stays usable because the catalog now
        // keeps it alive.
        pdf_dict_put_drop(c, root, PDF_NAME(AcroForm), form);
    }
    pdf_obj* fields = pdf_dict_get(c, form, PDF_NAME(Fields));
    if (!pdf_is_array(c, fields))
        fields = pdf_dict_put_array(c, form, PDF_NAME(Fields), 4);
    // Fields without a default appearance fall back on this one: Helv in automatic size, in black.
    if (!pdf_dict_get(c, form, PDF_NAME(DA))) {
        const char* da = "/Helv 0 Tf 0 g";
        pdf_dict_put_string(c, form, PDF_NAME(DA), da, strlen(da));
    }
    return fields;
}

} // namespace mu

struct PDFDocument::GraftCache
{
    // Oldest first. The weak pointers keep the cache from holding a source document open.
    std::vector<std::pair<std::weak_ptr<DocCore>, GraftMap>> maps;
};

PDFResult<void> PDFDocument::insertPage(const std::shared_ptr<PDFPage>& page, qint64 index)
{
    return guardPDF("insertPage", [&] {
        if (!page)
            throw PDFError(PDFError::Range, QStringLiteral("No page to insert."));
        // Only a page still held by this document is refused. One taken out by removePageAtIndex()
        // has no document and may come back.
        if (page->document() == this)
            throw PDFError(PDFError::Range, QStringLiteral("The page is already in this document."));
        const Core src = page->core();
        // std::lock takes both mutexes without deadlock even if another thread moves a page the
        // opposite way. When the page belongs to this core there is just one mutex, and it may be
        // locked only through a.
        std::unique_lock<DocMutex> a(m_core->mutex, std::defer_lock), b(src->mutex, std::defer_lock);
        if (src == m_core)
            a.lock();
        else
            std::lock(a, b);
        // Checked before the page leaves its document, which keeps it when
        // it cannot come here.
        if (isLocked())
            throw PDFError(PDFError::Locked, QStringLiteral("The document is locked."));
        // An index equal to the page count is allowed and appends.
        if (index < 0 || index > qint64(m_pages.size()))
            throw PDFError(PDFError::Range, QStringLiteral("Page index %1 out of range.").arg(index));
        PDFDocument* other = page->document();
        // A page that is in no document has nothing to be removed from and nowhere to be put back.
        const qint64 from = other ? other->indexForPage(page.get()) : PDFNotFound;
        if (from != PDFNotFound)
            other->removePageAtIndex(from);
        try {
            placePage(page, index);
        } catch (...) {
            if (from != PDFNotFound) {
                // A failure here is only logged, so that the caller gets the error that stopped
                // the move in the first place.
                try {
                    other->placePage(page, from);
                } catch (const PDFError& e) {
                    logWarning(
                        QStringLiteral("A page that could not be moved could not be put back either: %1")
                            .arg(e.message()));
                }
            }
            throw;
        }
    });
}

void PDFDocument::placePage(const std::shared_ptr<PDFPage>& page, qint64 index)
{
    const Core src = page->core();
    // insertPage() already holds these locks, so DocMutex has to allow the same thread to lock it
    // again.
    std::unique_lock<DocMutex> a(m_core->mutex, std::defer_lock), b(src->mutex, std::defer_lock);
    if (src == m_core)
        a.lock();
    else
        std::lock(a, b);
    if (isLocked())
        throw PDFError(PDFError::Locked, QStringLiteral("The document is locked."));
    if (index < 0 || index > qint64(m_pages.size()))
        throw PDFError(PDFError::Range, QStringLiteral("Page index %1 out of range.").arg(index));
    m_core->prepareForEdit();
    // Afterwards the position in Root/Pages/Kids is the page index. The insertion below and the
    // Count taken from the array length both depend on that.
    flattenPageTree();
    pdf_document* doc = m_core->doc;
    pdf_obj* obj = page->pageObject();
    std::vector<pdf_obj*> annotDicts;
    // False for a page removed from this document earlier: its object still lives here and is hung
    // back without copying.
    const bool moved = src != m_core;
    if (moved) {
        if (!m_graftCache)
            m_graftCache = std::make_shared<GraftCache>();
        auto& maps = m_graftCache->maps;
        std::erase_if(maps, [](const auto& e) { return e.first.expired(); });
        pdf_graft_map* m = nullptr;
        // Reusing the map for the same source is what lets pages moved one by one share their
        // fonts and images.
        for (auto& [weak, map] : maps)
            if (weak.lock() == src)
                m = map.get();
        if (!m) {
            // At most four sources are remembered. If the dropped one is used again, it gets a new
            // map and its shared objects are copied once more.
            if (maps.size() >= 4)
                maps.erase(maps.begin());
            maps.emplace_back(src, GraftMap(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); })));
            m = maps.back().second.get();
        }
        obj = copyPageInto(m_core, src, m, obj, &annotDicts);
    } else {
        obj = keep(obj);
    }
    // Owns one reference in both cases: copyPageInto() returns one, and keep() adds one.
    Obj held(obj);
    run([&](fz_context* c) {
        pdf_obj* pages = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(c, pages, PDF_NAME(Kids));
        pdf_array_insert(c, kids, obj, int(index));
        pdf_dict_put(c, obj, PDF_NAME(Parent), pages);
        pdf_dict_put_int(c, pages, PDF_NAME(Count), pdf_array_len(c, kids));
    });
    {
        // Held only while the vector changes; the PDF tree is guarded by the core's mutex.
        std::lock_guard pl(m_pagesMutex);
        m_pages.insert(m_pages.begin() + index, page);
    }
    if (moved) {
        // The same PDFPage object goes on, now standing for the copy, so holders of the pointer
        // follow the move. annotDicts has the copies in the order of the source's annotations.
        page->bind(m_core, obj, this);
        page->rebindAnnotations(annotDicts);
    } else {
        page->setDocument(this);
    }
    page->changed();
}

std::shared_ptr<PDFPage> PDFDocument::removePageAtIndex(qint64 index)
{
    Lock lock(m_core->mutex);
    if (index < 0 || index >= qint64(m_pages.size()))
        throw PDFError(PDFError::Range, QStringLiteral("Page index %1 out of range.").arg(index));
    flattenPageTree();
    pdf_document* doc = m_core->doc;
    run([&](fz_context* c) {
        pdf_obj* pages = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(c, pages, PDF_NAME(Kids));
        // Removes only the entry in Kids. The page object stays in the document, so placePage()
        // can hang it back in.
        pdf_array_delete(c, kids, int(index));
        pdf_dict_put_int(c, pages, PDF_NAME(Count), pdf_array_len(c, kids));
    });
    // Taken before the erase, so that the page outlives its place in the list and can be returned.
    auto page = m_pages[size_t(index)];
    {
        std::lock_guard pl(m_pagesMutex);
        m_pages.erase(m_pages.begin() + index);
    }
    // With no document set, insertPage() will accept the page again, here or in another document.
    page->setDocument(nullptr);
    page->changed();
    return page;
}

void PDFDocument::exchangePageAtIndex(qint64 a, qint64 b)
{
    Lock lock(m_core->mutex);
    const qint64 n = qint64(m_pages.size());
    if (a < 0 || b < 0 || a >= n || b >= n)
        throw PDFError(PDFError::Range, QStringLiteral("Page index out of range."));
    // Leaves before the tree is flattened, so exchanging a page with itself changes nothing.
    if (a == b)
        return;
    flattenPageTree();
    pdf_document* doc = m_core->doc;
    pdf_obj* oa = m_pages[size_t(a)]->pageObject();
    pdf_obj* ob = m_pages[size_t(b)]->pageObject();
    run([&](fz_context* c) {
        pdf_obj* kids = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages/Kids");
        // Parent and Count stay right, because both pages remain under the same node. Only the two
        // entries change places.
        pdf_array_put(c, kids, int(a), ob);
        pdf_array_put(c, kids, int(b), oa);
    });
    {
        std::lock_guard pl(m_pagesMutex);
        // Keeps m_pages in the same order as Kids, on which every index in these methods depends.
        std::swap(m_pages[size_t(a)], m_pages[size_t(b)]);
    }
    m_pages[size_t(a)]->changed();
    m_pages[size_t(b)]->changed();
}

} // namespace plat
