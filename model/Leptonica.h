// Leptonica, which measures the skew of page images, writes GIF and JPEG 2000
// images and prepares page images for text recognition. It brings the image
// codecs along, so it is opened the first time one of these is needed, not at
// start-up.
#pragma once

#include <QString>

#include <leptonica/allheaders.h>

// The functions the program calls.
struct VRL_LeptonicaApi
{
    decltype(&pixCreate) create = nullptr;
    decltype(&pixSetSpp) setSpp = nullptr;
    decltype(&pixGetData) getData = nullptr;
    decltype(&pixGetWpl) getWpl = nullptr;
    decltype(&composeRGBAPixel) composeRGBA = nullptr;
    decltype(&pixFindSkewAndDeskew) findSkewAndDeskew = nullptr;
    decltype(&pixOctreeColorQuant) octreeColorQuant = nullptr;
    decltype(&pixGetColormap) getColormap = nullptr;
    decltype(&pixcmapGetCount) colormapCount = nullptr;
    decltype(&pixcmapAddColor) colormapAddColor = nullptr;
    decltype(&pixWriteMem) writeMem = nullptr;
    decltype(&lept_free) free = nullptr;
    decltype(&pixDestroy) destroy = nullptr;
    // Text recognition: preparing the image and finding the text on it.
    decltype(&pixSetResolution) setResolution = nullptr;
    decltype(&pixClone) clone = nullptr;
    decltype(&pixCopy) copy = nullptr;
    decltype(&pixGammaTRC) gammaTRC = nullptr;
    decltype(&pixContrastTRC) contrastTRC = nullptr;
    decltype(&pixConvertRGBToGrayMinMax) rgbToGrayMinMax = nullptr;
    decltype(&pixConvertTo1) convertTo1 = nullptr;
    decltype(&pixMorphSequence) morphSequence = nullptr;
    decltype(&pixConnComp) connComp = nullptr;
    decltype(&::boxaGetExtent) extent = nullptr;
    decltype(&::boxaGetCount) boxCount = nullptr;
    decltype(&::boxaDestroy) destroyBoxa = nullptr;
    decltype(&::boxDestroy) destroyBox = nullptr;
    decltype(&pixGetDepth) getDepth = nullptr;
    decltype(&pixGetWidth) getWidth = nullptr;
    decltype(&pixGetHeight) getHeight = nullptr;
};

// Opens the library on first use (thread-safe). Every function, or nullptr
// when the library or one of its functions is missing; then *error, when
// given, says which.
const VRL_LeptonicaApi* VRL_leptonica(QString* error = nullptr);
