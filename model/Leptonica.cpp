#include "model/Leptonica.h"

#include "platform/base/SharedLibrary.h"

const VRL_LeptonicaApi* VRL_leptonica(QString* error)
{
    static VRL_LeptonicaApi api;
    static plat::SharedLibrary library(QStringLiteral(VARNEL_LEPTONICA_LIBRARY),
        QStringLiteral("Deskewing, GIF and JPEG 2000 images (Leptonica)"),
        {
            plat::SharedLibrary::function("pixCreate", api.create),
            plat::SharedLibrary::function("pixSetSpp", api.setSpp),
            plat::SharedLibrary::function("pixGetData", api.getData),
            plat::SharedLibrary::function("pixGetWpl", api.getWpl),
            plat::SharedLibrary::function("composeRGBAPixel", api.composeRGBA),
            plat::SharedLibrary::function("pixFindSkewAndDeskew", api.findSkewAndDeskew),
            plat::SharedLibrary::function("pixOctreeColorQuant", api.octreeColorQuant),
            plat::SharedLibrary::function("pixWriteMem", api.writeMem),
            plat::SharedLibrary::function("lept_free", api.free),
            plat::SharedLibrary::function("pixDestroy", api.destroy),
        });
    if (library.load())
        return &api;
    if (error)
        *error = library.errorString();
    return nullptr;
}
