// Internal to platform/pdf: keeps MuPDF's own drawing of annotation
// appearances within bounds.
//
// MuPDF draws the appearance of every annotation of every opened page that
// has none (or was changed) whenever a page is loaded or an annotation's
// appearance is made anew, without a deadline. For most kinds the drawing is
// in proportion to the annotation's own values; for a squiggly underline it
// is not: MuPDF steps along each quadrilateral in steps of a seventh of its
// height, so a damaged file's quadrilateral of no height (or one a hundred
// million times longer than high) makes it write until the memory runs out.
// Nor for a comb text field with a border: MuPDF draws a divider for each
// of the /MaxLen cells, a single number that may say two thousand million.
// Before MuPDF is asked to draw, such an annotation gets an appearance of
// ours, drawn as MuPDF draws it but within bounds (at most kMaxSquiggleSteps
// steps along each quadrilateral; beyond kMaxCombCells cells, the dividers
// as the one area they cover); MuPDF then leaves it alone. Its values
// (/QuadPoints, /Rect, /MaxLen) stay as they are. Every other annotation is
// left to MuPDF.
#pragma once

#include "platform/pdf/MuPDF.h"

namespace plat::mu {

// The steps along one quadrilateral of a squiggly underline beyond which it
// is drawn here. A line of text a page wide in a small font takes about a
// thousand.
inline constexpr int kMaxSquiggleSteps = 10000;
// The cells of a comb text field beyond which it is drawn here: a tenth of
// a point wide in a field of a thousand.
inline constexpr int kMaxCombCells = 10000;

// Whether MuPDF's drawing of the annotation d would run out of proportion to
// its values (plain MuPDF calls: for use inside run()).
bool appearanceSynthesisUnbounded(fz_context* c, pdf_obj* d);

// Gives each annotation MuPDF would draw next an appearance of ours where
// its drawing would be unbounded: those of pageToLoad (a page dictionary
// about to be loaded, or null), of page (a loaded page, or null) and of
// every opened page of doc. Plain MuPDF calls: for use inside run(), with
// the document's lock held.
void boundAppearanceSynthesis(fz_context* c, pdf_document* doc, pdf_obj* pageToLoad, pdf_page* page);

} // namespace plat::mu
