// The OCR language table: the catalogue of languages read from its property
// list, localised and sorted.
#include "app/OcrLanguages.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/fuzz-ocr-XXXXXX"));
    const QString path = dir->filePath(QStringLiteral("TesseractLanguages.plist"));
    {
        QFile out(path);
        VARNEL_FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    VRL_OCRLanguages languages(nullptr);
    languages.setCatalogueFile(path);
    languages.setTessdataFolder(dir->filePath(QStringLiteral("tessdata")));
    const QVariantList& list = languages.ocrLanguages();
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        VARNEL_FUZZ_CHECK(!map.isEmpty());
        (void)map.value(QStringLiteral("code")).toString();
        (void)map.value(QStringLiteral("url")).toString();
    }
    return 0;
}
