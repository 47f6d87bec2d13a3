// Internal to platform/pdf: applying a filter to a document copy that is
// about to be written.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFFilter.h"

namespace plat::mu {

// Recolours the content of every page, form and tiling pattern (its inline
// images and the shadings it names among it) and re-encodes the images of
// doc as the filter asks. Objects that cannot be
// read or interpreted are left as they are.
void applyFilter(pdf_document* doc, const PDFFilter& filter);

} // namespace plat::mu
