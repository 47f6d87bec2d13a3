/*
 * Loads the list of OCR languages from a property list and fetches the data of one language on
 * request. A download takes address and checksum from the cached list, stores the received bytes
 * in the tessdata folder, unpacks them on a background queue and returns to the main queue to
 * report. Once the downloader has called back, each way out posts one notification, unless this
 * object is destroyed before the unpacking ends.
 */
#include "app/OcrLanguages.h"

#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/net/Unzipper.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/store/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

// Only paths and limits are set here; the catalogue is not read until ocrLanguages() is first
// called.
VRL_OCRLanguages::VRL_OCRLanguages(const void* sender, QObject* parent)
    : QObject(parent)
    , m_sender(sender)
    , m_catalogueFile(plat::Paths::resource(QStringLiteral("TesseractLanguages.plist")))
    , m_tessdataFolder(plat::Paths::applicationSupport() + QStringLiteral("/PDF Varnel/tessdata"))
{
    // Language data files run from tens to a few hundred megabytes.
    m_limits.maxBytes = 600LL * 1024 * 1024;
}

void VRL_OCRLanguages::setCatalogueFile(const QString& path)
{
    m_catalogueFile = path;
    // Forces the next ocrLanguages() call to read the new file. References returned earlier point
    // into this cache and must not be used after the reset.
    m_languages.reset();
}

QVariantList VRL_OCRLanguages::localizedAndSorted(const QVariantList& entries)
{
    QVariantList result;
    for (const QVariant& v : entries) {
        QVariantMap entry = v.toMap();
        // A value that is not a dictionary converts to an empty map and is dropped here too.
        if (entry.isEmpty())
            continue;
        const QString name = entry.value(QStringLiteral("name")).toString();
        // The translation replaces the English name, which was the lookup key, so the result must
        // not be passed through this function again.
        entry.insert(QStringLiteral("name"), plat::tr(QStringLiteral("OCRLanguageNames"), name));
        result << entry;
    }
    // Sorting follows the translation because the order is that of the shown names. The comparison
    // goes by character code, so "Z" comes before "Ä"; equal names keep their catalogue order.
    std::stable_sort(result.begin(), result.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap()
                   .value(QStringLiteral("name"))
                   .toString()
                   .compare(b.toMap().value(QStringLiteral("name")).toString())
            < 0;
    });
    return result;
}

const QVariantList& VRL_OCRLanguages::ocrLanguages()
{
    // The optional tells "not loaded yet" from "loaded but empty": a failed read is kept as an
    // empty list and is not tried again until the catalogue file is set anew.
    if (!m_languages) {
        QVariantList entries;
        if (!m_catalogueFile.isEmpty()) {
            const plat::PlistReadResult read = plat::Plist::readFile(m_catalogueFile);
            if (read.ok())
                entries = read.value.toVariant().toList();
            else
                plat::Log::warning(
                    QStringLiteral("Cannot read the OCR language catalogue: %1").arg(read.error));
        }
        m_languages = localizedAndSorted(entries);
    }
    return *m_languages;
}

void VRL_OCRLanguages::post(const QString& code, bool success)
{
    plat::NotificationCenter::defaultCenter().post(VRL_OCRLanguageDownloadProgressNotification, m_sender,
        { { QStringLiteral("success"), success }, { QStringLiteral("code"), code } });
}

void VRL_OCRLanguages::downloadLanguageWithCode(const QString& code)
{
    // The last entry with the code wins.
    QUrl url;
    QByteArray checksum;
    for (const QVariant& v : ocrLanguages()) {
        const QVariantMap entry = v.toMap();
        if (entry.value(QStringLiteral("code")).toString() == code) {
            url = QUrl(entry.value(QStringLiteral("url")).toString());
            checksum = entry.value(QStringLiteral("sha256")).toString().toLatin1();
        }
    }
    // A copy, so that this language's checksum does not stay behind in the limits of later
    // downloads.
    plat::DownloadLimits limits = m_limits;
    limits.expectedSha256Hex = checksum;

    // One downloader per download, gone when its download has ended.
    auto* downloader = new plat::Downloader(this);
    // Copied now, so a later setTessdataFolder() does not redirect a download that is already
    // running.
    const QString tessdata = m_tessdataFolder;
    downloader->get(url, limits, [this, downloader, url, code, tessdata](const plat::DownloadResult& result) {
        // Deletion waits for the event loop, because this callback is run by the downloader
        // itself.
        downloader->deleteLater();
        if (!result.ok) {
            plat::Log::warning(
                QStringLiteral("Download of OCR language \"%1\" failed: %2").arg(code, result.error));
            post(code, false);
            return;
        }
        // A language code names a file in the folder: nothing else.
        if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\'))
            || code.startsWith(QLatin1Char('.'))) {
            // Codes such as "../x" or ".x" end here, before the code becomes part of a path and
            // before anything is written.
            post(code, false);
            return;
        }
        const QString target = QDir(tessdata).filePath(code + QStringLiteral(".traineddata"));
        // The archive's name: the last component of the address, unless that
        // is unusable or is a data file's name (which could replace another
        // language's data before it is unpacked).
        QString archiveName = QFileInfo(url.path()).fileName();
        // An address ending in "deu.zip" keeps that name, while "deu.traineddata" becomes
        // "deu.download.part". That suffix matters later: unzipFileAtPath() accepts a file as bare
        // data only when its name ends with it.
        if (archiveName.isEmpty() || archiveName.startsWith(QLatin1Char('.'))
            || archiveName.endsWith(QLatin1String(".traineddata")))
            archiveName = code + QStringLiteral(".download.part");
        const QString archivePath = QDir(tessdata).filePath(archiveName);
        // QSaveFile writes to a temporary file and renames it on commit, so a half-written archive
        // never appears under this name. It does not create the folder, which must exist.
        QSaveFile file(archivePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(result.data) != result.data.size()
            || !file.commit()) {
            plat::Log::warning(QStringLiteral("Cannot store the OCR language data \"%1\".").arg(archivePath));
            post(code, false);
            return;
        }
        // The object may be destroyed while the worker runs. The worker itself calls only a static
        // function and leaves this pointer to the main queue.
        QPointer<VRL_OCRLanguages> self(this);
        plat::Dispatch::global(
            [self, archivePath, target, code] {
                QString error;
                const bool unpacked = unzipFileAtPath(archivePath, target, &error);
                if (!unpacked)
                    plat::Log::warning(
                        QStringLiteral("Cannot unpack OCR language \"%1\": %2").arg(code, error));
                // An archive can unpack without error and still lack "<code>.traineddata", so the
                // file itself is checked as well.
                const bool present = unpacked && QFileInfo(target).isFile();
                plat::Dispatch::mainAsync([self, code, present] {
                    if (self)
                        self->post(code, present);
                });
            },
            plat::Dispatch::Priority::Background);
    });
}

bool VRL_OCRLanguages::unzipFileAtPath(
    const QString& archivePath, const QString& destinationPath, QString* error)
{
    // Only the folder of the destination is used for an archive; the names of the unpacked files
    // come from the archive.
    const QString folder = QFileInfo(destinationPath).absolutePath();
    plat::UnpackResult result = plat::Unzipper::extract(archivePath, folder);
    bool ok = result.ok;
    if (!ok) {
        // The engine's data files are published as they are, not archived.
        QFile raw(archivePath);
        const bool isDataFile = destinationPath.endsWith(QLatin1String(".traineddata"))
            && archivePath.endsWith(QLatin1String(".download.part")) && raw.size() > 0;
        if (isDataFile) {
            // QFile::rename() refuses to overwrite, so data from an earlier download has to go
            // first.
            QFile::remove(destinationPath);
            ok = QFile::rename(archivePath, destinationPath);
            if (!ok && error)
                *error = QStringLiteral("Cannot place the data file.");
        } else if (error) {
            *error = result.error;
        }
    }
    QDir(QDir(folder).filePath(QStringLiteral("__MACOSX"))).removeRecursively();
    // Runs after failure as well, so no archive is left behind; after a successful rename there is
    // nothing left to remove.
    QFile::remove(archivePath);
    return ok;
}
