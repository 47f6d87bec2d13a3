// Image preparation for recognition on Leptonica: gamma, contrast, grey and
// one bit per pixel, in that fixed order. Each operation answers a new image
// and leaves its argument to the caller. One call of applyFilters runs at a
// time in the whole program.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVariantMap>

struct Pix;

namespace VRL_LeptonicaWrapper {

// Null when Leptonica is missing (*error names it).
Pix* applyGamma(float gamma, Pix* pix);
Pix* applyContrast(float factor, Pix* pix);
Pix* applyConvertTo1WithThreshold(int threshold, Pix* pix);
Pix* applyFilters(const QVariantMap& filters, Pix* pix);

// The background threshold the settings start with. Recognition leaves the
// cut into black and white at this value to the engine, which places it from
// the grey image's own histogram and reads thin strokes better from the grey
// values; a threshold the user chose is applied as applyFilters does.
constexpr int kFactoryBackgroundThreshold = 128;
// The image recognition hands to the engine: applyFilters, except that the
// factory threshold leaves the image grey.
Pix* applyFiltersForRecognition(const QVariantMap& filters, Pix* pix);

// A 32-bit Leptonica image of the picture, made in memory; null when
// Leptonica is missing (*error names it) or the image is empty.
Pix* pixFromImage(const QImage& image, QString* error = nullptr);
// An 8-bit Leptonica image of the picture, each pixel the smallest of its
// red, green and blue values: the grey the filters make. Gamma and contrast
// map every channel through one rising curve, so they give the same image
// applied to this grey as applied to the colours before it.
Pix* greyPixFromImage(const QImage& image, QString* error = nullptr);
// The picture of a Leptonica image (1, 8 or 32 bits deep).
QImage imageFromPix(Pix* pix);
// Releases the image and clears the pointer.
void destroy(Pix*& pix);
// The prepared image for display (the set-up sheet's preview).
QImage preparedImageForPix(Pix* pix, const QVariantMap& filters);

// The part of the image that holds ink, in pixels from its lower-left
// corner, grown by the margin; empty when the image holds none.
QRect textExtent(Pix* pix, int margin = 0);

} // namespace VRL_LeptonicaWrapper
