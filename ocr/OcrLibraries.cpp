/*
 * Binds Tesseract's C functions, and two of the OpenMP runtime's, to tables of function pointers
 * when they are first needed, so the program starts without either library. A caller gets a table
 * only after its library has loaded, and a null pointer otherwise. VRL_EngineThreads uses the
 * OpenMP table to limit the calling thread for as long as the guard lives, then puts the earlier
 * limit back.
 */
#include "ocr/OcrLibraries.h"

#include "platform/base/SharedLibrary.h"

const VRL_TesseractApi* VRL_tesseract(QString* error)
{
    static VRL_TesseractApi api;
    // Each entry ties an exported name to a pointer in api, which must therefore live as long as
    // library; both are static. The signatures come from the decltype declarations in the header,
    // so a new function needs a field there and an entry here.
    static plat::SharedLibrary library(QStringLiteral(VARNEL_TESSERACT_LIBRARY),
        QStringLiteral("Text recognition (Tesseract)"),
        {
            plat::SharedLibrary::function("TessBaseAPICreate", api.create),
            plat::SharedLibrary::function("TessBaseAPIDelete", api.destroy),
            plat::SharedLibrary::function("TessBaseAPIInit4", api.init),
            plat::SharedLibrary::function("TessBaseAPIEnd", api.end),
            plat::SharedLibrary::function("TessBaseAPIClear", api.clear),
            plat::SharedLibrary::function("TessBaseAPIClearAdaptiveClassifier", api.clearAdaptiveClassifier),
            plat::SharedLibrary::function("TessBaseAPISetVariable", api.setVariable),
            plat::SharedLibrary::function("TessBaseAPISetImage2", api.setImage),
            plat::SharedLibrary::function("TessBaseAPIGetThresholdedImage", api.thresholdedImage),
            plat::SharedLibrary::function("TessBaseAPISetSourceResolution", api.setSourceResolution),
            plat::SharedLibrary::function("TessBaseAPISetRectangle", api.setRectangle),
            plat::SharedLibrary::function("TessBaseAPISetPageSegMode", api.setPageSegMode),
            plat::SharedLibrary::function("TessBaseAPIRecognize", api.recognize),
            plat::SharedLibrary::function("TessBaseAPIGetIterator", api.getIterator),
            plat::SharedLibrary::function("TessResultIteratorDelete", api.iteratorDelete),
            plat::SharedLibrary::function("TessResultIteratorGetPageIteratorConst", api.pageIterator),
            plat::SharedLibrary::function("TessResultIteratorNext", api.next),
            plat::SharedLibrary::function("TessResultIteratorGetUTF8Text", api.utf8Text),
            plat::SharedLibrary::function("TessResultIteratorConfidence", api.confidence),
            plat::SharedLibrary::function("TessResultIteratorWordFontAttributes", api.wordFontAttributes),
            plat::SharedLibrary::function("TessResultIteratorSymbolIsSuperscript", api.isSuperscript),
            plat::SharedLibrary::function("TessResultIteratorSymbolIsSubscript", api.isSubscript),
            plat::SharedLibrary::function("TessResultIteratorSymbolIsDropcap", api.isDropcap),
            plat::SharedLibrary::function("TessPageIteratorIsAtBeginningOf", api.isAtBeginningOf),
            plat::SharedLibrary::function("TessPageIteratorIsAtFinalElement", api.isAtFinalElement),
            plat::SharedLibrary::function("TessPageIteratorBoundingBox", api.boundingBox),
            plat::SharedLibrary::function("TessPageIteratorBaseline", api.baseline),
            plat::SharedLibrary::function("TessPageIteratorOrientation", api.orientation),
            plat::SharedLibrary::function("TessDeleteText", api.deleteText),
            plat::SharedLibrary::function("TessBaseAPIGetLoadedLanguagesAsVector", api.loadedLanguages),
            plat::SharedLibrary::function("TessDeleteTextArray", api.deleteTextArray),
            plat::SharedLibrary::function("TessMonitorCreate", api.monitorCreate),
            plat::SharedLibrary::function("TessMonitorDelete", api.monitorDelete),
            plat::SharedLibrary::function("TessMonitorSetCancelFunc", api.monitorSetCancelFunc),
            plat::SharedLibrary::function("TessMonitorSetCancelThis", api.monitorSetCancelThis),
        });
    // The pointer handed out is the same at each call and stays valid while the program runs;
    // callers don't free it.
    if (library.load())
        return &api;
    if (error)
        *error = library.errorString();
    return nullptr;
}

namespace {

// The engine's OpenMP runtime, already loaded with the engine (and, through
// other libraries, often at start-up: its environment is read then, so the
// team is limited per thread here).
struct OpenMpApi
{
    void (*setMaxActiveLevels)(int) = nullptr;
    int (*getMaxActiveLevels)() = nullptr;
};

// A missing runtime is no error for the caller: it gets null and no reason, and the engine is left
// with its own threading.
const OpenMpApi* openMp()
{
    static OpenMpApi api;
    static plat::SharedLibrary library(QStringLiteral("libgomp.so.1"), QStringLiteral("OpenMP"),
        {
            plat::SharedLibrary::function("omp_set_max_active_levels", api.setMaxActiveLevels),
            plat::SharedLibrary::function("omp_get_max_active_levels", api.getMaxActiveLevels),
        });
    return library.load() ? &api : nullptr;
}

} // namespace

// When alone is false or there is no OpenMP, m_previous stays -1, which tells the destructor that
// nothing was changed. The limit belongs to the thread, so the guard must be destroyed on the
// thread that made it.
VRL_EngineThreads::VRL_EngineThreads(bool alone)
{
    const OpenMpApi* omp = alone ? openMp() : nullptr;
    if (!omp)
        return;
    // No active parallel level: every parallel region of the engine runs
    // on the calling thread alone.
    m_previous = omp->getMaxActiveLevels();
    // Guards may nest: the outer one reads 1 and sets 0, the inner one reads 0 and puts 0 back,
    // and the outer one then restores 1.
    omp->setMaxActiveLevels(0);
}

VRL_EngineThreads::~VRL_EngineThreads()
{
    // A value of 0 or more is stored only after the constructor got the table, so openMp() is used
    // here without a null test.
    if (m_previous >= 0)
        openMp()->setMaxActiveLevels(m_previous);
}
