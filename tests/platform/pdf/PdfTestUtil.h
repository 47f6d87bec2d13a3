// The PDF layer tests draw their PDFs with the shared helpers.
#pragma once

#include "platform/testing/TestFiles.h"

namespace pdftest {

using plat::testing::drawPdf;
using plat::testing::makePdf;
using plat::testing::rawPdf;

} // namespace pdftest
