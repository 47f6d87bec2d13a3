// The language data recognition reads: which languages are installed, the
// seeding of the user's data folder from the archives shipped with the
// program, and the shell's language catalogue and download, which the
// program's main routine hands in (the shell lies above this library).
//
// A language with code C is installed when "C.traineddata" is a non-empty
// file in the user's "PDF Varnel/tessdata" folder or in the system's data
// folder (Debian's language packages). A code names a file in those folders
// and nothing else: a code with a path separator, a leading dot or a
// character outside letters, digits, "_" and "-" is never installed.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace VRL_OCRLanguageData {

bool isSafeLanguageCode(const QString& code);
// The folders searched, in order (the user's first).
QStringList folders();
bool isLanguageInstalled(const QString& code);
bool isLanguageInstalledIn(const QString& code, const QStringList& folders);

// The active codes without those not installed (every repeat of a missing
// code goes with it); the others keep their order.
QStringList filteredToInstalled(
    const QStringList& active, const std::function<bool(const QString&)>& installed = isLanguageInstalled);

// Seeds "tessdata" inside the program's folder when it is missing: each
// shipped archive that exists (resources "tessdata_lang.zip", then
// "osdtraineddata.zip") is unpacked in-process into the program's folder;
// the folder is made when no archive is shipped. An archive that cannot be
// unpacked installs nothing, stops the seeding and is named in the answer.
struct SeedResult
{
    bool ok = true;
    bool seeded = false; // the folder was missing and was made or filled
    QString error;
};
SeedResult copyDefaultLanguageDataToAppSupportDirectoryIfNeeded();
SeedResult seedFolder(const QString& programFolder, const QStringList& archivePaths);

// ---- the shell's catalogue and download
// Entries with "name" (localised), "code" and "url", sorted by name.
using Catalogue = std::function<QVariantList()>;
// Starts one download; its end is announced by the shell with
// "VRL_OCRLanguageDownloadProgressNotification" ("success", "code").
using Downloader = std::function<void(const QString& code)>;
void setCatalogue(Catalogue catalogue);
void setDownloader(Downloader downloader);
QVariantList ocrLanguages();
// False when no downloader is installed or the code is not a safe one.
bool downloadLanguageWithCode(const QString& code);

inline constexpr char kDownloadProgressNotification[] = "VRL_OCRLanguageDownloadProgressNotification";

} // namespace VRL_OCRLanguageData
