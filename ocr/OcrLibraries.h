// The functions of Tesseract that recognition calls, opened the first time a
// page is recognised, never at start-up. Leptonica's (VRL_leptonica) are the
// page model's, opened the same way.
#pragma once

#include "model/Leptonica.h"

#include <QString>

#include <tesseract/capi.h>

struct VRL_TesseractApi
{
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit4) init = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIClearAdaptiveClassifier) clearAdaptiveClassifier = nullptr;
    decltype(&TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&TessBaseAPISetImage2) setImage = nullptr;
    decltype(&TessBaseAPIGetThresholdedImage) thresholdedImage = nullptr;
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
    decltype(&TessPageIteratorOrientation) orientation = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessBaseAPIGetLoadedLanguagesAsVector) loadedLanguages = nullptr;
    decltype(&TessDeleteTextArray) deleteTextArray = nullptr;
    decltype(&TessMonitorCreate) monitorCreate = nullptr;
    decltype(&TessMonitorDelete) monitorDelete = nullptr;
    decltype(&TessMonitorSetCancelFunc) monitorSetCancelFunc = nullptr;
    decltype(&TessMonitorSetCancelThis) monitorSetCancelThis = nullptr;
};

// Opens the library on first use (thread-safe): the table, or nullptr when
// the library or one of its functions is missing; then *error, when given,
// says which.
const VRL_TesseractApi* VRL_tesseract(QString* error = nullptr);

// While it lives, the engine called on this thread works alone when alone is
// true: its OpenMP thread team is switched off for this thread. The run
// keeps several engines busy, one page each; their teams only fought over
// the cores, spinning while they waited for each other (most of a page's
// time on a busy machine, even for a single page). Nothing happens when the
// engine has no OpenMP.
class VRL_EngineThreads
{
public:
    explicit VRL_EngineThreads(bool alone);
    ~VRL_EngineThreads();
    VRL_EngineThreads(const VRL_EngineThreads&) = delete;
    VRL_EngineThreads& operator=(const VRL_EngineThreads&) = delete;

private:
    int m_previous = -1;
};
