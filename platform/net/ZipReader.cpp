/*
 * Unpacks chosen entries of a zip held in memory with libarchive's streaming reader. read() checks
 * the signature, loads the library, then walks the entries once in archive order; boundFor decides
 * by name whether an entry's data is read in pieces of up to 64 KB or passed over. Failures leave
 * through one lambda that clears the result first, so a caller gets a finished read or an error
 * with no partial data.
 */
#include "platform/net/ZipReader.h"

#include "platform/net/ArchiveLibrary.h"

#include <memory>
#include <vector>

namespace plat::ZipReader {

bool looksLikeZip(const QByteArray& data)
{
    // A local file header, or the end record of an empty archive.
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

ZipContents read(const QByteArray& data, const std::function<qint64(const QString& name)>& boundFor,
    const ZipReadLimits& limits)
{
    using archive_library::api;
    ZipContents result;
    auto fail = [&](const QString& reason) {
        result = ZipContents {};
        result.error = reason;
        return result;
    };
    if (!looksLikeZip(data))
        return fail(QStringLiteral("The file is not a zip archive."));
    if (!archive_library::library().load())
        return fail(archive_library::library().errorString());
    // libarchive reads straight from data's buffer without copying it, so data must stay alive
    // until the reader is closed, which the Closer does on every return.
    std::unique_ptr<archive, archive_library::Closer> reader(api.readNew());
    api.readSupportFormatZip(reader.get());
    if (api.readOpenMemory(reader.get(), data.constData(), size_t(data.size())) != ARCHIVE_OK)
        return fail(
            QStringLiteral("The archive cannot be opened: %1").arg(archive_library::errorOf(reader.get())));

    qint64 total = 0;
    int entries = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = api.readNextHeader(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(
                QStringLiteral("The archive is damaged: %1").arg(archive_library::errorOf(reader.get())));
        // Stands before the type check, so folders and links count too: with maxEntries 20000, the
        // 20001st header fails the read.
        if (++entries > limits.maxEntries)
            return fail(QStringLiteral("The archive holds too many entries."));
        if (api.entryFiletype(entry) != AE_IFREG)
            continue;
        const char* utf8 = api.entryPathnameUtf8(entry);
        const char* raw = utf8 ? utf8 : api.entryPathname(entry);
        if (!raw)
            continue;
        const QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLatin1(raw);
        result.names << name;
        const qint64 bound = boundFor ? boundFor(name) : 0;
        // A repeated name keeps its first stored data, though names lists it each time. The next
        // readNextHeader passes over data left unread here.
        if (bound <= 0 || result.files.contains(name))
            continue;
        QByteArray bytes;
        bool over = false;
        for (;;) {
            const la_ssize_t n = api.readData(reader.get(), buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0)
                return fail(
                    QStringLiteral("The archive is damaged: %1").arg(archive_library::errorOf(reader.get())));
            total += n;
            if (total > limits.maxTotalBytes)
                return fail(QStringLiteral("The archive unpacks to more data than allowed."));
            // Checked before appending, so bytes never outgrows bound: with a bound of 100000 and
            // two reads of 65536, the first is kept and the second would make 131072, so the entry
            // is given up. What was read still counts towards total.
            if (bytes.size() + n > bound) {
                over = true;
                break;
            }
            bytes.append(buffer.data(), n);
        }
        if (over) {
            result.tooLarge << name;
            continue;
        }
        result.files.insert(name, bytes);
    }
    result.ok = true;
    return result;
}

} // namespace plat::ZipReader
