/*
 * Takes the object number from the trailer's Encrypt reference, finds its offset in the
 * cross-reference table and parses the object there anew.
 */
#include "platform/pdf/EncryptionAsWritten.h"

namespace plat::mu {

pdf_obj* encryptionDictionaryAsWritten(fz_context* c, pdf_document* doc)
{
    pdf_obj* found = nullptr;
    // Changed inside fz_try and read after its longjmp, which could otherwise bring back a stale
    // null.
    fz_var(found);
    fz_try(c)
    {
        pdf_obj* ref = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Encrypt));
        const int num = pdf_is_indirect(c, ref) ? pdf_to_num(c, ref) : 0;
        if (num > 0 && num < pdf_xref_len(c, doc) && doc->file) {
            const pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, num);
            // For a compressed object ofs is no file position.
            if (e->type == 'n' && e->ofs > 0) {
                int readNum = 0, readGen = 0;
                int64_t streamOffset = 0;
                fz_seek(c, doc->file, e->ofs, SEEK_SET);
                found = pdf_parse_ind_obj(c, doc, doc->file, &readNum, &readGen, &streamOffset, nullptr);
                // If entry 12 leads to "7 0 obj", the result is null.
                if (readNum != num || !pdf_is_dict(c, found) || pdf_is_stream(c, found)) {
                    pdf_drop_obj(c, found);
                    found = nullptr;
                }
            }
        }
    }
    fz_catch(c)
    {
        pdf_drop_obj(c, found);
        found = nullptr;
    }
    return found;
}

} // namespace plat::mu
