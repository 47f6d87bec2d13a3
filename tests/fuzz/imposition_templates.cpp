// The imposition templates file: read, written back and read again, every
// template comes back as it was written (refused entries are kept in the
// file as they are).
#include "imposition/TemplatesFile.h"
#include "platform/store/Plist.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir* folder()
{
    static QTemporaryDir* dir
        = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/fuzz-imposition-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    varnel::fuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir dir(folder()->path());
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
    ImpositionTemplatesFile file(dir.path());
    {
        QFile out(file.path());
        VARNEL_FUZZ_CHECK(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const ImpositionTemplatesRead first = file.read();
    VARNEL_FUZZ_CHECK(file.write(first.templates).ok());
    ImpositionTemplatesFile again(dir.path());
    const ImpositionTemplatesRead second = again.read();
    VARNEL_FUZZ_CHECK(second.templates.size() == first.templates.size());
    for (qsizetype i = 0; i < first.templates.size(); ++i)
        VARNEL_FUZZ_CHECK(second.templates[i]->dictionaryForSerialization()
            == first.templates[i]->dictionaryForSerialization());
    return 0;
}
