/*
 * Finds out which recognition languages have data on disk, fills the data folder when it is
 * missing, and passes catalogue and download requests to functions handed in from outside. The
 * installed checks all end in isLanguageInstalledIn, which tests the code before it builds a path
 * from it. The two functions live in one lock-guarded Hooks object; each is copied out under the
 * lock and called after it is released.
 */
#include "ocr/OcrLanguageData.h"

#include "ocr/OcrEngine.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/net/Unzipper.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace {

// lock guards both functions. Either may be empty, which the callers take as not installed.
struct Hooks
{
    std::mutex lock;
    VRL_OCRLanguageData::Catalogue catalogue;
    VRL_OCRLanguageData::Downloader downloader;
};

// Made on first use, so the setters work however early they are called.
Hooks& hooks()
{
    static Hooks h;
    return h;
}

} // namespace

namespace VRL_OCRLanguageData {

// From 1 to 64 characters, the first a letter or digit: "chi_sim" passes, while "", "-eng" and
// "../eng" fail.
bool isSafeLanguageCode(const QString& code)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$"));
    return allowed.match(code).hasMatch();
}

QStringList folders()
{
    return VRL_OCREngines::tessdataFolders();
}

bool isLanguageInstalledIn(const QString& code, const QStringList& searched)
{
    if (!isSafeLanguageCode(code))
        return false;
    for (const QString& folder : searched) {
        // An empty file counts as missing, and the search goes on to the next folder.
        const QFileInfo file(QDir(folder).filePath(code + QStringLiteral(".traineddata")));
        if (file.isFile() && file.size() > 0)
            return true;
    }
    return false;
}

bool isLanguageInstalled(const QString& code)
{
    return isLanguageInstalledIn(code, folders());
}

QStringList filteredToInstalled(
    const QStringList& active, const std::function<bool(const QString&)>& installed)
{
    QStringList result = active;
    // removeAll can drop several entries at once, so the index may lie past the end. With [eng,
    // xxx, deu, xxx] and xxx missing, i = 3 leaves [eng, deu], i = 2 is skipped, and i = 1 tests
    // deu.
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (i >= result.size())
            continue;
        const QString code = result[i];
        if (!installed(code))
            result.removeAll(code);
    }
    return result;
}

SeedResult seedFolder(const QString& programFolder, const QStringList& archivePaths)
{
    SeedResult result;
    const QString tessdata = QDir(programFolder).filePath(QStringLiteral("tessdata"));
    // An existing folder is left alone, even an empty one: ok is true and seeded false.
    if (QFileInfo(tessdata).isDir())
        return result;
    result.seeded = true;
    if (!QDir().mkpath(programFolder)) {
        result.ok = false;
        result.error
            = plat::tr(plat::kDefaultStringsTable, "The folder %1 cannot be made.").arg(programFolder);
        return result;
    }
    for (const QString& archive : archivePaths) {
        if (archive.isEmpty() || !QFileInfo(archive).isFile())
            continue;
        // The target is the parent of tessdata, so an archive's own paths must begin with that
        // folder for its files to land there.
        const plat::UnpackResult unpacked = plat::Unzipper::extract(archive, programFolder);
        if (!unpacked.ok) {
            result.ok = false;
            result.error = plat::tr(plat::kDefaultStringsTable,
                "The language data \"%1\" could not be unpacked into the support folder (%2).")
                               .arg(QFileInfo(archive).fileName(), unpacked.error);
            return result;
        }
    }
    // No archive shipped (the system's language packages take their place):
    // the folder is there for the languages the user adds.
    if (!QDir().mkpath(tessdata)) {
        result.ok = false;
        result.error = plat::tr(plat::kDefaultStringsTable, "The folder %1 cannot be made.").arg(tessdata);
    }
    return result;
}

SeedResult copyDefaultLanguageDataToAppSupportDirectoryIfNeeded()
{
    return seedFolder(plat::Paths::applicationSupport() + QStringLiteral("/PDF Varnel"),
        { plat::Paths::resource(QStringLiteral("tessdata_lang.zip")),
            plat::Paths::resource(QStringLiteral("osdtraineddata.zip")) });
}

void setCatalogue(Catalogue catalogue)
{
    std::lock_guard guard(hooks().lock);
    hooks().catalogue = std::move(catalogue);
}

void setDownloader(Downloader downloader)
{
    std::lock_guard guard(hooks().lock);
    hooks().downloader = std::move(downloader);
}

QVariantList ocrLanguages()
{
    Catalogue catalogue;
    {
        // The lock is not recursive: calling the catalogue while holding it would deadlock if it
        // came back to a function here.
        std::lock_guard guard(hooks().lock);
        catalogue = hooks().catalogue;
    }
    return catalogue ? catalogue() : QVariantList();
}

bool downloadLanguageWithCode(const QString& code)
{
    Downloader downloader;
    {
        std::lock_guard guard(hooks().lock);
        downloader = hooks().downloader;
    }
    if (!downloader || !isSafeLanguageCode(code))
        return false;
    // True below means only that the download was handed over, not that it succeeded.
    downloader(code);
    return true;
}

} // namespace VRL_OCRLanguageData
