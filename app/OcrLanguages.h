// The OCR language catalogue and the download of one language's data.
//
// The catalogue ("TesseractLanguages.plist" among the resources) is an array
// of dictionaries with "name" (English; also the key of its localised name in
// the "OCRLanguageNames" table), "code" (the engine's language code) and
// "url" (the address of the data: a zip archive holding "<code>.traineddata",
// or the data file itself), and optionally "sha256" (the checksum of what the
// address delivers). A download fetches the address over https, stores it
// in the "tessdata" folder, unpacks it there in-process and announces the
// outcome with "VRL_OCRLanguageDownloadProgressNotification" (user info
// "success" and "code"); success means the language's data file is there.
#pragma once

#include "platform/net/Downloader.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

inline constexpr QLatin1String VRL_OCRLanguageDownloadProgressNotification(
    "VRL_OCRLanguageDownloadProgressNotification");

class VRL_OCRLanguages : public QObject
{
    Q_OBJECT
public:
    // `sender` is the object the notification names as its sender (the
    // application delegate).
    explicit VRL_OCRLanguages(const void* sender, QObject* parent = nullptr);

    // The catalogue, loaded on first use and kept: names localised, sorted by
    // name. Empty when the resource cannot be read.
    const QVariantList& ocrLanguages();

    // Starts one download; the outcome arrives as the notification.
    void downloadLanguageWithCode(const QString& code);

    // Unpacks `archivePath` into the folder that holds `destinationPath`,
    // removes Finder leftovers and the archive. When the archive is not an
    // archive but the data file itself (as the engine's data files are
    // published), it becomes `destinationPath`. Waits until done.
    static bool unzipFileAtPath(
        const QString& archivePath, const QString& destinationPath, QString* error = nullptr);

    // The catalogue entries localised and sorted (the loading rule, exposed for tests).
    static QVariantList localizedAndSorted(const QVariantList& entries);

    // Defaults: the shipped resource; Application Support/"PDF Varnel"/"tessdata".
    QString catalogueFile() const { return m_catalogueFile; }
    void setCatalogueFile(const QString& path);
    QString tessdataFolder() const { return m_tessdataFolder; }
    void setTessdataFolder(const QString& path) { m_tessdataFolder = path; }
    void setDownloadLimits(const plat::DownloadLimits& limits) { m_limits = limits; }

private:
    void post(const QString& code, bool success);

    const void* m_sender;
    QString m_catalogueFile;
    QString m_tessdataFolder;
    plat::DownloadLimits m_limits;
    std::optional<QVariantList> m_languages;
};
