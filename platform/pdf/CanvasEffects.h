// Internal to platform/pdf: PDF's non-separable blend modes for the screen
// canvas, and a device that draws a page's images downsampled and notes
// non-separable blending.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PageCanvas.h"

#include <QImage>

namespace plat::mu {

// The backdrop with the layer (what was painted in the mode, alone on a
// transparent image of the same size) blended onto it in the mode, as
// MuPDF blends them, on white paper: where the layer paints the result is
// opaque, elsewhere it is the backdrop. Both premultiplied ARGB32.
QImage blendedOnto(const QImage& backdrop, const QImage& layer, BlendMode::NonSeparable mode);

// A device that hands everything on to target: images of more than
// maxPixels on their longer side (when not 0) scaled down to it first, and
// *nonSeparable (when given) set to 1 once a group blends in hue,
// saturation, colour or luminosity. The caller drops it before target.
fz_device* newPassOnDevice(fz_context* c, fz_device* target, int maxPixels, int* nonSeparable = nullptr);

} // namespace plat::mu
