// Reading the files of a zip archive held in memory (a word-processor
// document is one), for archives that come from outside.
//
// Only the entries the caller asks for are unpacked, each into memory and
// each bounded by the size the caller allows it: what is counted is the data
// actually unpacked, never what the headers claim, so a small archive that
// unpacks to gigabytes stops at the bound. The number of entries and the sum
// of the unpacked data are bounded too; a damaged archive is an error.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace plat {

struct ZipReadLimits
{
    // The unpacked data of all entries read, together.
    qint64 maxTotalBytes = 512LL * 1024 * 1024;
    int maxEntries = 20'000;
};

struct ZipContents
{
    bool ok = false;
    QString error; // a readable reason when !ok
    QHash<QString, QByteArray> files; // the entries read, by their names in the archive
    QStringList tooLarge; // entries asked for that unpack to more than their bound
    QStringList names; // every file entry's name, in archive order
};

namespace ZipReader {

// Whether the data starts like a zip archive.
bool looksLikeZip(const QByteArray& data);

// Reads the archive: boundFor(name) gives the most bytes an entry may unpack
// to, 0 for an entry not wanted (it is skipped). An entry beyond its bound is
// listed in tooLarge and left out; beyond the total the whole read fails.
ZipContents read(const QByteArray& archive, const std::function<qint64(const QString& name)>& boundFor,
    const ZipReadLimits& limits = {});

} // namespace ZipReader

} // namespace plat
