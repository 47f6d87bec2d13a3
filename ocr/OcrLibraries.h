// The functions of Tesseract and Leptonica that recognition calls. Both are
// opened the first time a page is recognised, never at start-up.
#pragma once

#include <QString>

#include <leptonica/allheaders.h>
#include <tesseract/capi.h>

struct VRL_LeptonicaOCRApi
{
    decltype(&pixCreate) create = nullptr;
    decltype(&pixGetData) getData = nullptr;
    decltype(&pixGetWpl) getWpl = nullptr;
    decltype(&pixSetResolution) setResolution = nullptr;
    decltype(&pixClone) clone = nullptr;
    decltype(&pixCopy) copy = nullptr;
    decltype(&pixDestroy) destroy = nullptr;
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

struct VRL_TesseractApi
{
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit4) init = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&TessBaseAPISetImage2) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPISetRectangle) setRectangle = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetIterator) getIterator = nullptr;
    decltype(&TessResultIteratorDelete) iteratorDelete = nullptr;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) utf8Text = nullptr;
    decltype(&TessResultIteratorConfidence) confidence = nullptr;
    decltype(&TessResultIteratorWordFontAttributes) wordFontAttributes = nullptr;
    decltype(&TessResultIteratorSymbolIsSuperscript) isSuperscript = nullptr;
    decltype(&TessResultIteratorSymbolIsSubscript) isSubscript = nullptr;
    decltype(&TessResultIteratorSymbolIsDropcap) isDropcap = nullptr;
    decltype(&TessPageIteratorIsAtBeginningOf) isAtBeginningOf = nullptr;
    decltype(&TessPageIteratorIsAtFinalElement) isAtFinalElement = nullptr;
    decltype(&TessPageIteratorBoundingBox) boundingBox = nullptr;
    decltype(&TessPageIteratorBaseline) baseline = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
};

// Each opens its library on first use (thread-safe): the table, or nullptr
// when the library or one of its functions is missing; then *error, when
// given, names what is missing.
const VRL_LeptonicaOCRApi* VRL_leptonicaForOCR(QString* error = nullptr);
const VRL_TesseractApi* VRL_tesseract(QString* error = nullptr);
