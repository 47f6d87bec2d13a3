// What MuPDF keeps of what it loads from a document's objects (fonts, colour
// spaces, images, functions, shadings, patterns, character maps), found
// again by the object it was loaded from: the layer's own definition of
// MuPDF's five functions for it, which take the library's place when the
// program is linked (MuPDF's own would be a second definition).
//
// All documents share one store (one memory budget, scavenged as a whole).
// An object written inline (a font dictionary in a page's resources) is a
// key without a hash: a look-up compares it, under MuPDF's allocation lock,
// with every stored key. MuPDF compares two such keys as equal across
// documents, and to tell a stream's dictionary from an inline one it reads
// the second key's parent object from the first key's document, which grows
// that document's cross-reference table where the number lies past its end:
// an allocation under the lock the thread holds (it waited for itself for
// ever), and a change to a document whose lock the thread need not hold.
// Here keys of two documents are never equal and never compared, and a
// comparison reads each object's table as it is, allocating nothing.
#include "platform/pdf/MuPDF.h"

namespace plat::mu {

void linkObjectStore() { }

} // namespace plat::mu

namespace {

// The entry of object num as the document's tables hold it now, the local
// table of an appearance being made first, as MuPDF reads it; null where
// none holds it. Unlike pdf_get_xref_entry it never grows a table.
const pdf_xref_entry* storeEntryAsItIs(pdf_document* doc, int num)
{
    if (!doc || num <= 0)
        return nullptr;
    const auto find = [num](const pdf_xref& xref) -> const pdf_xref_entry* {
        if (num >= xref.num_objects)
            return nullptr;
        for (const pdf_xref_subsec* sub = xref.subsec; sub; sub = sub->next)
            if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type)
                return &sub->table[num - sub->start];
        return nullptr;
    };
    if (doc->local_xref && doc->local_xref_nesting > 0)
        if (const pdf_xref_entry* e = find(*doc->local_xref))
            return e;
    for (int j = std::max(doc->xref_base, 0); j < doc->num_xref_sections; ++j)
        if (const pdf_xref_entry* e = find(doc->xref_sections[j]))
            return e;
    return nullptr;
}

// Whether the (direct) dictionary is a stream object's own.
bool storeKeyIsStreamDict(fz_context* c, pdf_obj* dict)
{
    const pdf_xref_entry* e = storeEntryAsItIs(pdf_get_bound_document(c, dict), pdf_obj_parent_num(c, dict));
    return e && e->obj == dict && (e->stm_ofs != 0 || e->stm_buf);
}

// 0 when the two objects of one document are equal as MuPDF compares keys
// (references by number, two distinct streams never), resolving nothing.
int storeKeysDiffer(fz_context* c, pdf_obj* a, pdf_obj* b, int depth)
{
    if (a == b)
        return 0;
    if (depth > plat::mu::kMaxTreeDepth)
        return 1;
    // (pdf_is_array and pdf_is_dict resolve a reference: references first.)
    if (pdf_is_indirect(c, a) || pdf_is_indirect(c, b))
        return pdf_objcmp(c, a, b);
    if (pdf_is_array(c, a)) {
        const int n = pdf_array_len(c, a);
        if (!pdf_is_array(c, b) || pdf_array_len(c, b) != n)
            return 1;
        for (int i = 0; i < n; ++i)
            if (storeKeysDiffer(c, pdf_array_get(c, a, i), pdf_array_get(c, b, i), depth + 1))
                return 1;
        return 0;
    }
    if (pdf_is_dict(c, a)) {
        const int n = pdf_dict_len(c, a);
        if (!pdf_is_dict(c, b) || pdf_dict_len(c, b) != n)
            return 1;
        for (int i = 0; i < n; ++i) {
            pdf_obj* other = pdf_dict_get(c, b, pdf_dict_get_key(c, a, i));
            if (!other || storeKeysDiffer(c, pdf_dict_get_val(c, a, i), other, depth + 1))
                return 1;
        }
        return storeKeyIsStreamDict(c, a) || storeKeyIsStreamDict(c, b);
    }
    return pdf_objcmp(c, a, b);
}

int storeMakeHashKey(fz_context* c, fz_store_hash* hash, void* key)
{
    pdf_obj* o = static_cast<pdf_obj*>(key);
    if (!pdf_is_indirect(c, o))
        return 0;
    hash->u.pi.i = pdf_to_num(c, o);
    hash->u.pi.ptr = pdf_get_indirect_document(c, o);
    return 1;
}

void* storeKeepKey(fz_context* c, void* key)
{
    return pdf_keep_obj(c, static_cast<pdf_obj*>(key));
}

void storeDropKey(fz_context* c, void* key)
{
    pdf_drop_obj(c, static_cast<pdf_obj*>(key));
}

int storeCompareKeys(fz_context* c, void* ka, void* kb)
{
    pdf_obj* a = static_cast<pdf_obj*>(ka);
    pdf_obj* b = static_cast<pdf_obj*>(kb);
    if (pdf_get_bound_document(c, a) != pdf_get_bound_document(c, b))
        return 1;
    return storeKeysDiffer(c, a, b, 0);
}

void storeFormatKey(fz_context* c, char* buf, size_t size, void* key)
{
    pdf_obj* o = static_cast<pdf_obj*>(key);
    if (pdf_is_indirect(c, o))
        fz_snprintf(buf, size, "(%d 0 R)", pdf_to_num(c, o));
    else
        fz_snprintf(buf, size, "(inline %s)", pdf_is_dict(c, o) ? "dictionary" : "object");
}

const fz_store_type kObjectStoreType
    = { "pdf_obj", storeMakeHashKey, storeKeepKey, storeDropKey, storeCompareKeys, storeFormatKey, nullptr };

int storeKeyOfDocument(fz_context* c, void* doc, void* key)
{
    return pdf_get_bound_document(c, static_cast<pdf_obj*>(key)) == doc;
}

int storeLocalKeyOfDocument(fz_context* c, void* doc, void* key)
{
    pdf_obj* o = static_cast<pdf_obj*>(key);
    return pdf_get_bound_document(c, o) == doc && pdf_is_local_object(c, static_cast<pdf_document*>(doc), o);
}

} // namespace

void pdf_store_item(fz_context* ctx, pdf_obj* key, void* val, size_t itemsize)
{
    if (fz_store_item(ctx, key, val, itemsize, &kObjectStoreType))
        fz_warn(ctx, "found duplicate object in the store");
}

void* pdf_find_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key)
{
    return fz_find_item(ctx, drop, key, &kObjectStoreType);
}

void pdf_remove_item(fz_context* ctx, fz_store_drop_fn* drop, pdf_obj* key)
{
    fz_remove_item(ctx, drop, key, &kObjectStoreType);
}

void pdf_empty_store(fz_context* ctx, pdf_document* doc)
{
    fz_filter_store(ctx, storeKeyOfDocument, doc, &kObjectStoreType);
}

void pdf_purge_locals_from_store(fz_context* ctx, pdf_document* doc)
{
    fz_filter_store(ctx, storeLocalKeyOfDocument, doc, &kObjectStoreType);
}
