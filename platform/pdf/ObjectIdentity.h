// Internal to platform/pdf: whether two objects are the same object of one
// document.
#pragma once

#include "platform/pdf/MuPDF.h"

namespace plat::mu {

// The same pointer, or references that lead to the same object. Two direct
// dictionaries that merely hold equal values are different objects (two
// annotations written inline with the same keys stay apart). Requires the
// document lock; call inside run().
inline bool sameObject(fz_context* c, pdf_obj* a, pdf_obj* b)
{
    if (a == b)
        return a != nullptr;
    if (!a || !b || (!pdf_is_indirect(c, a) && !pdf_is_indirect(c, b)))
        return false;
    pdf_obj* resolved = pdf_resolve_indirect(c, a);
    return resolved && resolved == pdf_resolve_indirect(c, b);
}

} // namespace plat::mu
