/*
 * Binds the Leptonica functions at run time: each exported name is paired with the pointer field
 * it fills, and a caller gets the filled table only when the library has loaded.
 */
#include "model/Leptonica.h"

#include "platform/base/SharedLibrary.h"

const VRL_LeptonicaApi* VRL_leptonica(QString* error)
{
    // Declared before the library because the list below refers to its fields. Both are static
    // locals: the language lets one thread construct them while others wait, and the address
    // handed out stays valid for later calls.
    static VRL_LeptonicaApi api;
    // A new function takes two edits: a field in VRL_LeptonicaApi and a line here that pairs it
    // with its exported name. A field without its line stays nullptr.
    static plat::SharedLibrary library(QStringLiteral(VARNEL_LEPTONICA_LIBRARY),
        QStringLiteral("Deskewing, text recognition, GIF and JPEG 2000 images (Leptonica)"),
        {
            plat::SharedLibrary::function("pixCreate", api.create),
            plat::SharedLibrary::function("pixSetSpp", api.setSpp),
            plat::SharedLibrary::function("pixGetData", api.getData),
            plat::SharedLibrary::function("pixGetWpl", api.getWpl),
            plat::SharedLibrary::function("composeRGBAPixel", api.composeRGBA),
            plat::SharedLibrary::function("pixFindSkewAndDeskew", api.findSkewAndDeskew),
            plat::SharedLibrary::function("pixOctreeColorQuant", api.octreeColorQuant),
            plat::SharedLibrary::function("pixGetColormap", api.getColormap),
            plat::SharedLibrary::function("pixcmapGetCount", api.colormapCount),
            plat::SharedLibrary::function("pixcmapAddColor", api.colormapAddColor),
            plat::SharedLibrary::function("pixWriteMem", api.writeMem),
            plat::SharedLibrary::function("lept_free", api.free),
            plat::SharedLibrary::function("pixDestroy", api.destroy),
            plat::SharedLibrary::function("pixSetResolution", api.setResolution),
            plat::SharedLibrary::function("pixClone", api.clone),
            plat::SharedLibrary::function("pixCopy", api.copy),
            plat::SharedLibrary::function("pixGammaTRC", api.gammaTRC),
            plat::SharedLibrary::function("pixContrastTRC", api.contrastTRC),
            plat::SharedLibrary::function("pixConvertRGBToGrayMinMax", api.rgbToGrayMinMax),
            plat::SharedLibrary::function("pixConvertTo1", api.convertTo1),
            plat::SharedLibrary::function("pixMorphSequence", api.morphSequence),
            plat::SharedLibrary::function("pixConnComp", api.connComp),
            plat::SharedLibrary::function("boxaGetExtent", api.extent),
            plat::SharedLibrary::function("boxaGetCount", api.boxCount),
            plat::SharedLibrary::function("boxaDestroy", api.destroyBoxa),
            plat::SharedLibrary::function("boxDestroy", api.destroyBox),
            plat::SharedLibrary::function("pixGetDepth", api.getDepth),
            plat::SharedLibrary::function("pixGetWidth", api.getWidth),
            plat::SharedLibrary::function("pixGetHeight", api.getHeight),
        });
    // load() is asked on each call, so a later caller that meets the failure gets the error text
    // as well, not just the first one.
    if (library.load())
        return &api;
    // On success *error keeps what it held, so callers must test the returned pointer, not the
    // string.
    if (error)
        *error = library.errorString();
    return nullptr;
}
