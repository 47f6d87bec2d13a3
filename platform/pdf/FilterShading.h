// Internal to platform/pdf: the colour filter's work on shadings, inline
// images and annotations' colour entries, beside the content recolouring of
// FilterApply.cpp.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFFilter.h"

#include <QSize>

#include <set>

namespace plat::mu {

// Whether a failure ends the filter's work (out of memory, cancelled)
// rather than leaving one object as it was.
bool stopsFilter(const PDFError& e);

// The gray (0 black, 1 white) of a colour of the space, cut at the
// threshold when blackAndWhite. Never throws: a space this build cannot
// convert (spot colours among them) gives the tone of its tints.
float toneOf(fz_context* c, fz_colorspace* cs, int n, const float* v, bool blackAndWhite, float threshold);

// Turns the shadings that resources name (its shadings and the shadings of
// its shading patterns) to their gray tone in place, each object once:
// done collects those met. A shading that cannot be read is left as it is.
void filterShadingsOf(
    pdf_document* doc, pdf_obj* resources, const PDFFilter& filter, std::set<pdf_obj*>& done);

// An inline image as the colour filter makes it (its gray tone, 1-bit in
// black and white, no larger than maxSize pixels when maxSize is not 0), or
// null to keep the image as it is (masks, colour-keyed images, images the
// filter would not change, images that cannot be decoded). Called inside
// MuPDF's content processing: plain C, throws only MuPDF errors.
fz_image* filteredInlineImage(
    fz_context* c, fz_image* image, int blackAndWhite, float threshold, int maxSize);

// The colour entries of every annotation (border, interior, a widget's
// border and background) and the colours of their default appearance
// strings turned to their gray tone.
void filterAnnotationColours(pdf_document* doc, const PDFFilter& filter);
// A default appearance string ("/Helv 12 Tf 0 0 1 rg") with its colour
// operators as one gray "g".
QByteArray tonedAppearanceString(const QByteArray& da, const PDFFilter& filter);

// The size w by h scaled down so that its longer side is limit.
QSize limitedSize(int w, int h, int limit);

// Scales a pixmap's samples (gray, RGB, or RGB with premultiplied alpha)
// into another of the same kind, averaging the pixels that fall together.
// Calls no MuPDF.
void scaleSamples(fz_pixmap* from, fz_pixmap* to);

} // namespace plat::mu
