/*
 * Translates between type identifiers, MIME types and file extensions, and decides whether one
 * type is a kind of another. A fixed table holds the known identifiers with their parents, and the
 * system's MIME database fills in what the table lacks. Arguments that may be bare extensions go
 * through normalized() first; conformance then walks the table's parents and falls back to MIME
 * inheritance in mimeConformsTo(). The pattern and filter functions build on the same lookups. The
 * list of readable image types is the only state that changes after start-up, and a mutex guards
 * it.
 */
#include "platform/base/FileTypes.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>

namespace plat {

namespace {

// One row of the table. The pointers refer to string literals, so nothing has to be freed.
struct TypeInfo
{
    const char* uti;
    const char* mime; // "" for none
    QList<const char*> parents;
    const char* extensions; // space separated, first is preferred
};

// Row order matters: lookups by MIME type and by extension return the first row that fits. Parents
// are named by identifier and may stand further down, as public.audiovisual-content does for
// public.audio. A new parent needs its own row, or the walk in conformsTo() stops there.
const QList<TypeInfo>& table()
{
    static const QList<TypeInfo> types {
        { "public.item", "", {}, "" },
        { "public.content", "", { "public.item" }, "" },
        { "public.data", "application/octet-stream", { "public.item" }, "" },
        { "public.composite-content", "", { "public.content" }, "" },
        { "public.directory", "inode/directory", { "public.item" }, "" },
        { "public.folder", "inode/directory", { "public.directory" }, "" },
        { "com.apple.package", "", { "public.directory" }, "" },
        { "com.adobe.pdf", "application/pdf", { "public.data", "public.composite-content" }, "pdf" },
        { "public.text", "", { "public.data", "public.content" }, "" },
        { "public.plain-text", "text/plain", { "public.text" }, "txt text" },
        { "public.utf8-plain-text", "", { "public.plain-text" }, "" },
        { "public.rtf", "application/rtf", { "public.text" }, "rtf" },
        { "public.html", "text/html", { "public.text" }, "html htm" },
        { "public.xml", "application/xml", { "public.text" }, "xml" },
        { "public.comma-separated-values-text", "text/csv", { "public.text" }, "csv" },
        { "com.apple.rtfd", "", { "com.apple.package", "public.composite-content" }, "rtfd" },
        { "com.microsoft.word.doc", "application/msword", { "public.data", "public.composite-content" },
            "doc" },
        { "org.openxmlformats.wordprocessingml.document",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
            { "public.data", "public.composite-content" }, "docx" },
        { "org.oasis-open.opendocument.text", "application/vnd.oasis.opendocument.text",
            { "public.data", "public.composite-content" }, "odt" },
        { "public.image", "", { "public.data", "public.content" }, "" },
        { "public.tiff", "image/tiff", { "public.image" }, "tiff tif" },
        { "public.png", "image/png", { "public.image" }, "png" },
        { "public.jpeg", "image/jpeg", { "public.image" }, "jpeg jpg jpe" },
        { "com.compuserve.gif", "image/gif", { "public.image" }, "gif" },
        { "com.microsoft.bmp", "image/bmp", { "public.image" }, "bmp" },
        { "public.jpeg-2000", "image/jp2", { "public.image" }, "jp2" },
        { "org.webmproject.webp", "image/webp", { "public.image" }, "webp" },
        { "public.svg-image", "image/svg+xml", { "public.image" }, "svg" },
        { "public.audio", "", { "public.audiovisual-content" }, "" },
        { "public.audiovisual-content", "", { "public.data", "public.content" }, "" },
        { "public.aiff-audio", "audio/x-aiff", { "public.audio" }, "aiff aif" },
        { "com.microsoft.waveform-audio", "audio/x-wav", { "public.audio" }, "wav" },
    };
    return types;
}

// Exact, case-sensitive search. The result points into the static table and stays valid; it is
// null for an unknown identifier.
const TypeInfo* info(const QString& uti)
{
    for (const TypeInfo& t : table())
        if (uti == QLatin1String(t.uti))
            return &t;
    return nullptr;
}

// Guards g_imageTypes, which one thread may replace while another reads it.
QMutex g_imageMutex;
QStringList g_imageTypes { QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
    QStringLiteral("image/tiff"), QStringLiteral("image/gif"), QStringLiteral("image/bmp"),
    QStringLiteral("image/webp"), QStringLiteral("image/jp2"), QStringLiteral("image/x-portable-bitmap"),
    QStringLiteral("image/x-portable-graymap"), QStringLiteral("image/x-portable-pixmap") };

QMimeDatabase& mimeDb()
{
    static QMimeDatabase db; // thread-safe by Qt
    return db;
}

// A bare extension ("tif") stands for the type of that extension.
QString normalized(const QString& type)
{
    // A dot marks an identifier, which is returned unchanged even when the table does not know it.
    // "tif" has none and becomes "public.tiff"; an unknown extension becomes "".
    if (type.contains(QLatin1Char('.')) || type.isEmpty())
        return type;
    return FileTypes::utiForExtension(type);
}

// The MIME side of conformance, for types the parent walk could not connect. inherits() is also
// true for the type itself.
bool mimeConformsTo(const QMimeType& mime, const QString& uti)
{
    if (!mime.isValid())
        return false;
    // Here the readable list decides, not the "image/" prefix.
    if (uti == QLatin1String("public.image")) {
        const QStringList readable = FileTypes::readableImageTypes();
        for (const QString& m : readable)
            if (mime.inherits(m))
                return true;
        return false;
    }
    // public.text has no MIME type in the table, so text/plain stands in for it.
    if (uti == QLatin1String("public.text"))
        return mime.inherits(QStringLiteral("text/plain"));
    // Anything but a folder counts as data. A folder reaches public.item through the parent walk
    // in conformsTo() instead.
    if (uti == QLatin1String("public.data") || uti == QLatin1String("public.item"))
        return mime.name() != QLatin1String("inode/directory");
    const QString wanted = FileTypes::mimeTypeForUti(uti);
    // An abstract type has no MIME type to compare with, and the two generic ones say too little
    // about a file to prove conformance.
    return !wanted.isEmpty() && wanted != QLatin1String("application/octet-stream")
        && wanted != QLatin1String("inode/directory") && mime.inherits(wanted);
}

} // namespace

QString FileTypes::mimeTypeForUti(const QString& uti)
{
    const TypeInfo* t = info(normalized(uti));
    return t ? QString::fromLatin1(t->mime) : QString();
}

// Tries the canonical name, then its aliases, then the ancestors. The table may list a type under
// a name the database treats as an alias, so both are compared.
QString FileTypes::utiForMimeType(const QString& mimeType)
{
    QMimeType mime = mimeDb().mimeTypeForName(mimeType);
    QStringList candidates { mime.isValid() ? mime.name() : mimeType };
    if (mime.isValid())
        candidates += mime.aliases();
    for (const QString& c : std::as_const(candidates))
        for (const TypeInfo& t : table())
            if (c == QLatin1String(t.mime) && QLatin1String(t.uti) != QLatin1String("public.folder"))
                return QString::fromLatin1(t.uti);
    if (!mime.isValid())
        return QString();
    // A subclass of a known type: the nearest known ancestor.
    for (const QString& parent : mime.parentMimeTypes()) {
        // Recursion climbs one level at a time: text/markdown has no row, but its parent
        // text/plain gives "public.plain-text". public.data is passed over because it would hide a
        // better match from another parent or the image fallback below.
        const QString uti = utiForMimeType(parent);
        if (!uti.isEmpty() && uti != QLatin1String("public.data"))
            return uti;
    }
    if (mime.name().startsWith(QLatin1String("image/")))
        return QStringLiteral("public.image");
    return QString();
}

QString FileTypes::utiForExtension(const QString& extension)
{
    const QString ext
        = extension.startsWith(QLatin1Char('.')) ? extension.mid(1).toLower() : extension.toLower();
    if (ext.isEmpty())
        return QString();
    // The table comes first, so its extensions give the same answer whatever the MIME database
    // says. Splitting compares whole words: ".TIF" becomes "tif" and matches the second word of
    // "tiff tif".
    for (const TypeInfo& t : table())
        if (QString::fromLatin1(t.extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(ext))
            return QString::fromLatin1(t.uti);
    // The made-up name "x.ext" is matched by extension only, so no file is opened. The default
    // type means the database does not know the extension.
    const QMimeType mime
        = mimeDb().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    return mime.isDefault() ? QString() : utiForMimeType(mime.name());
}

QString FileTypes::utiForFile(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir()) {
        // A folder has no content to examine, so only its suffix sets an RTFD apart from a plain
        // folder.
        if (fi.suffix().compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("com.apple.rtfd");
        return QStringLiteral("public.folder");
    }
    const QMimeType mime = mimeDb().mimeTypeForFile(fi); // name, then content
    const QString uti = utiForMimeType(mime.name());
    return uti.isEmpty() ? QStringLiteral("public.data") : uti;
}

bool FileTypes::conformsTo(const QString& utiIn, const QString& typeIn)
{
    const QString uti = normalized(utiIn);
    const QString type = normalized(typeIn);
    // Two unknown extensions both normalise to "" and would otherwise compare as equal.
    if (uti.isEmpty() || type.isEmpty())
        return false;
    // Breadth-first walk up the parents. For "public.rtf" against "public.content" the queue goes
    // from public.rtf to public.text, then to public.data and public.content, where it matches. An
    // identifier without a row still conforms to itself.
    QStringList todo { uti };
    QStringList seen;
    while (!todo.isEmpty()) {
        const QString u = todo.takeFirst();
        if (u == type)
            return true;
        // Parents can be reached twice: com.adobe.pdf leads to public.item through both
        // public.data and public.composite-content.
        if (seen.contains(u))
            continue;
        seen << u;
        if (const TypeInfo* t = info(u))
            for (const char* p : t->parents)
                todo << QString::fromLatin1(p);
    }
    // Types known only by MIME type (subclasses in shared-mime-info).
    const QString mime = mimeTypeForUti(uti);
    return !mime.isEmpty() && mimeConformsTo(mimeDb().mimeTypeForName(mime), type);
}

bool FileTypes::fileConformsTo(const QString& path, const QString& typeIn)
{
    const QString type = normalized(typeIn);
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    if (conformsTo(utiForFile(path), type))
        return true;
    // utiForFile() reduces the file to a single identifier, which can lose a second line of
    // ancestors. The full MIME type is therefore tried as well, except for folders.
    return !fi.isDir() && mimeConformsTo(mimeDb().mimeTypeForFile(fi), type);
}

// Merges the patterns of all the types into one list without duplicates, in the order they are
// found. Types with neither extensions nor a usable MIME type add nothing.
QStringList FileTypes::globPatternsFor(const QStringList& utis)
{
    QStringList patterns;
    auto addMime = [&patterns](const QString& name) {
        const QMimeType m = mimeDb().mimeTypeForName(name);
        for (const QString& g : m.globPatterns())
            if (!patterns.contains(g))
                patterns << g;
    };
    for (const QString& raw : utis) {
        const QString uti = normalized(raw);
        if (uti == QLatin1String("public.image")) {
            for (const QString& m : readableImageTypes())
                addMime(m);
        } else if (uti == QLatin1String("public.text")) {
            // Wider than text/plain alone: the rich and structured text formats are listed by name
            // so that their patterns are included.
            for (const char* m : { "text/plain", "application/rtf", "text/html", "application/xml",
                     "text/csv", "text/markdown" })
                addMime(QString::fromLatin1(m));
        } else if (const TypeInfo* t = info(uti)) {
            // The table's extensions go in before the database's, so the preferred one leads:
            // public.jpeg starts with "*.jpeg", "*.jpg", "*.jpe".
            for (const QString& e :
                QString::fromLatin1(t->extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (!patterns.contains(QStringLiteral("*.") + e))
                    patterns << QStringLiteral("*.") + e;
            // The first test skips an empty MIME string; the generic types are skipped because
            // they do not select files by name.
            if (*t->mime && QLatin1String(t->mime) != QLatin1String("application/octet-stream")
                && QLatin1String(t->mime) != QLatin1String("inode/directory"))
                addMime(QString::fromLatin1(t->mime));
        }
    }
    return patterns;
}

// Makes one filter for each type, where globPatternsFor() merges them. A type without patterns,
// such as public.folder, gets no filter.
QStringList FileTypes::nameFiltersFor(const QStringList& utis)
{
    QStringList filters;
    for (const QString& raw : utis) {
        const QString uti = normalized(raw);
        const QStringList patterns = globPatternsFor({ uti });
        if (patterns.isEmpty())
            continue;
        QString description;
        // These two cover many MIME types and have none of their own, so the database has no
        // description for them.
        if (uti == QLatin1String("public.image"))
            description = QStringLiteral("Images");
        else if (uti == QLatin1String("public.text"))
            description = QStringLiteral("Text documents");
        else
            description = mimeDb().mimeTypeForName(mimeTypeForUti(uti)).comment();
        // com.apple.rtfd has an extension but no MIME type, so its filter reads "com.apple.rtfd
        // (*.rtfd)".
        if (description.isEmpty())
            description = uti;
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

// Replaces the whole list, defaults included; later conformance checks and patterns use the new
// one.
void FileTypes::setReadableImageTypes(const QStringList& mimeTypes)
{
    QMutexLocker lock(&g_imageMutex);
    g_imageTypes = mimeTypes;
}

// Returns a copy, so callers can loop over it without holding the lock.
QStringList FileTypes::readableImageTypes()
{
    QMutexLocker lock(&g_imageMutex);
    return g_imageTypes;
}

} // namespace plat
