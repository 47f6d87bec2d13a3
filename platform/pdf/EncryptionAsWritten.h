// Internal to platform/pdf: a protected file's encryption dictionary as the
// file holds it.
#pragma once

#include "platform/pdf/MuPDF.h"

namespace plat::mu {

// The encryption dictionary the trailer of doc names, read straight from
// doc's file without decryption (a new reference), or null when it cannot be
// read so (a dictionary held in the trailer itself or in an object stream,
// or one that does not parse); never throws. MuPDF decrypts the strings of
// every object it reads once the file's key is known; the encryption
// dictionary, read before that, keeps its own, unless it is read again later
// (as in some repaired files): its /O and /U then come back decrypted and no
// longer lead to the key. Call inside run(), the document's lock held.
pdf_obj* encryptionDictionaryAsWritten(fz_context* c, pdf_document* doc);

} // namespace plat::mu
