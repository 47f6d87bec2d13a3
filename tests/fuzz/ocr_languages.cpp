// The OCR language table: the catalogue of languages read from its property
// list, localised and sorted.
#include "app/OcrLanguages.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString catalogue()
{
    static QTemporaryDir* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/fuzz-ocr-XXXXXX"));
    return dir->filePath(QStringLiteral("TesseractLanguages.plist"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(false);
    // What the first reading keeps for the process (the resource folders,
    // the strings tables) is made here, not counted in the first input.
    VRL_OCRLanguages warm(nullptr);
    warm.setCatalogueFile(catalogue());
    (void)warm.ocrLanguages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = catalogue();
    {
        QFile out(path);
        VARNEL_FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    VRL_OCRLanguages languages(nullptr);
    languages.setCatalogueFile(path);
    const QVariantList& list = languages.ocrLanguages();
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        VARNEL_FUZZ_CHECK(!map.isEmpty());
        (void)map.value(QStringLiteral("code")).toString();
        (void)map.value(QStringLiteral("url")).toString();
    }
    return 0;
}
