/*
 * Takes a snapshot of a file's identity and uses it later to find the file again after a rename.
 * create() fills the fields from one stat call, data() and fromData() carry them through an XML
 * property list, and resolve() tries the recorded path before it searches the old parent folder by
 * device and inode. Size and modification time are stored and read back, but resolve() does not
 * compare them. Failure is reported as an empty optional.
 */
#include "platform/base/FileBookmark.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sys/stat.h>

namespace plat {

namespace {

constexpr qsizetype kMaxBookmarkBytes = 64 * 1024;
// Bounds the lstat calls resolve() makes in a huge folder.
constexpr int kMaxFolderEntries = 100000;

// Follows symbolic links, so a link yields the device and inode of its target.
bool statPath(const QString& path, struct stat* st)
{
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), st) == 0;
}

qint64 mtimeMs(const struct stat& st)
{
    // Widened to 64 bits before the multiplication; 5 s and 250000000 ns give 5000 + 250 = 5250.
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

} // namespace

std::optional<FileBookmark> FileBookmark::create(const QString& path, QString* error)
{
    struct stat st
    {
    };
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty() || !statPath(absolute, &st)) {
        if (error)
            *error = QStringLiteral("The file \"%1\" could not be found.").arg(path);
        return std::nullopt;
    }
    FileBookmark b;
    b.m_path = QDir::cleanPath(absolute);
    b.m_device = quint64(st.st_dev);
    b.m_inode = quint64(st.st_ino);
    b.m_size = qint64(st.st_size);
    b.m_mtime = mtimeMs(st);
    return b;
}

QByteArray FileBookmark::data() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("dict"));
    // Each value directly follows its key, because fromData() pairs them by order alone.
    auto entry = [&w](const char* key, const char* type, const QString& value) {
        w.writeTextElement(QStringLiteral("key"), QString::fromLatin1(key));
        w.writeTextElement(QString::fromLatin1(type), value);
    };
    // The marker fromData() requires; without it the data is refused.
    entry("Kind", "string", QStringLiteral("FileBookmark"));
    entry("Path", "string", m_path);
    entry("Device", "integer", QString::number(m_device));
    entry("Inode", "integer", QString::number(m_inode));
    entry("Size", "integer", QString::number(m_size));
    entry("ModificationTime", "integer", QString::number(m_mtime));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

std::optional<FileBookmark> FileBookmark::fromData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaxBookmarkBytes)
        return std::nullopt;
    QXmlStreamReader r(data);
    QHash<QString, QString> values;
    QString key;
    int depth = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        // The DTD that data() writes is skipped; an entity the reader could not resolve makes the
        // data invalid.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            if (token == QXmlStreamReader::EntityReference)
                return std::nullopt;
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            // plist is depth 1, dict 2, and a key or value 3; anything nested deeper is refused.
            if (++depth > 3)
                return std::nullopt;
            const auto name = r.name();
            if (name == QLatin1String("key")) {
                key = r.readElementText();
                // readElementText() has already consumed the end tag, so the EndElement branch
                // will not see it and the depth is lowered here.
                --depth;
            } else if (name == QLatin1String("string") || name == QLatin1String("integer")) {
                if (key.isEmpty())
                    return std::nullopt;
                values.insert(key, r.readElementText());
                // Clearing the key makes a second value without a key of its own fail the check
                // above. A repeated key replaces the earlier value.
                key.clear();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A parse error also ends the loop, so it has to be checked before the values are used.
    if (r.hasError() || values.value(QStringLiteral("Kind")) != QLatin1String("FileBookmark"))
        return std::nullopt;
    FileBookmark b;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    b.m_path = values.value(QStringLiteral("Path"));
    b.m_device = values.value(QStringLiteral("Device")).toULongLong(&ok1);
    b.m_inode = values.value(QStringLiteral("Inode")).toULongLong(&ok2);
    b.m_size = values.value(QStringLiteral("Size")).toLongLong(&ok3);
    b.m_mtime = values.value(QStringLiteral("ModificationTime")).toLongLong(&ok4);
    // A missing number reads as an empty string, whose conversion fails, so all four must be
    // present and well formed. The path must be absolute.
    if (b.m_path.isEmpty() || !b.m_path.startsWith(QLatin1Char('/')) || !(ok1 && ok2 && ok3 && ok4))
        return std::nullopt;
    return b;
}

std::optional<FileBookmark::Resolved> FileBookmark::resolve() const
{
    if (m_path.isEmpty())
        return std::nullopt;
    struct stat st
    {
    };
    if (statPath(m_path, &st))
        return Resolved { m_path, false };
    // Renamed in place: the same file in the old folder.
    const QFileInfo old(m_path);
    QDir folder = old.dir();
    if (!folder.exists())
        return std::nullopt;
    // Hidden and System keep dot files and special entries in the search; the order does not
    // matter, so sorting is skipped.
    const QStringList entries = folder.entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    int seen = 0;
    for (const QString& name : entries) {
        if (++seen > kMaxFolderEntries)
            break;
        const QString candidate = folder.filePath(name);
        struct stat cs
        {
        };
        const QByteArray native = QFile::encodeName(candidate);
        // lstat keeps a symbolic link to the file from being taken for the file itself. Inode
        // numbers are unique only within one device, so both must match.
        if (::lstat(native.constData(), &cs) == 0 && quint64(cs.st_dev) == m_device
            && quint64(cs.st_ino) == m_inode)
            return Resolved { QDir::cleanPath(candidate), true };
    }
    return std::nullopt;
}

} // namespace plat
