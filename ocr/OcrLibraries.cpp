#include "ocr/OcrLibraries.h"

#include "platform/base/SharedLibrary.h"

const VRL_TesseractApi* VRL_tesseract(QString* error)
{
    // The run recognises several pages at once, one engine each: the
    // engine's own thread team (read when the library loads) would only
    // compete with them. A limit the user set stays.
    static const bool limited = [] {
        if (!qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
            qputenv("OMP_THREAD_LIMIT", "1");
        return true;
    }();
    Q_UNUSED(limited);
    static VRL_TesseractApi api;
    static plat::SharedLibrary library(QStringLiteral(VARNEL_TESSERACT_LIBRARY),
        QStringLiteral("Text recognition (Tesseract)"),
        {
            plat::SharedLibrary::function("TessBaseAPICreate", api.create),
            plat::SharedLibrary::function("TessBaseAPIDelete", api.destroy),
            plat::SharedLibrary::function("TessBaseAPIInit4", api.init),
            plat::SharedLibrary::function("TessBaseAPIEnd", api.end),
            plat::SharedLibrary::function("TessBaseAPISetVariable", api.setVariable),
            plat::SharedLibrary::function("TessBaseAPISetImage2", api.setImage),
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
            plat::SharedLibrary::function("TessDeleteText", api.deleteText),
        });
    if (library.load())
        return &api;
    if (error)
        *error = library.errorString();
    return nullptr;
}
