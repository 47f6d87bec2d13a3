/*
 * Recognises a word-processor file by its bytes and reads it into a text document. readFile()
 * hands the file's bytes to read(), which asks formatOf() for the kind, unpacks XML parts and
 * pictures within the size limits and passes them to the reader for that format. That reader
 * writes through one TextBuilder into the caller's document. The document is cleared at the start
 * and again when the reader fails, so a failure leaves it empty.
 */
#include "platform/text/WordDocument.h"

#include "platform/net/ZipReader.h"
#include "platform/text/WordTextBuilder.h"

#include <QFile>
#include <QTextDocument>

namespace plat::text {

namespace {

// The folder alone is enough, so "word/media/image1.bin" counts as a picture whatever its suffix;
// elsewhere the suffix decides. Names are compared in lower case.
bool isPicturePath(const QString& name)
{
    static const QStringList suffixes { QStringLiteral(".png"), QStringLiteral(".jpg"),
        QStringLiteral(".jpeg"), QStringLiteral(".jpe"), QStringLiteral(".gif"), QStringLiteral(".bmp"),
        QStringLiteral(".tif"), QStringLiteral(".tiff"), QStringLiteral(".webp"), QStringLiteral(".svg"),
        QStringLiteral(".emf"), QStringLiteral(".wmf"), QStringLiteral(".jp2") };
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("/media/")) || lower.startsWith(QLatin1String("pictures/")))
        return true;
    for (const QString& suffix : suffixes)
        if (lower.endsWith(suffix))
            return true;
    return false;
}

const QByteArray kOdtMimeType("application/vnd.oasis.opendocument.text");

} // namespace

WordDocumentReader::Format WordDocumentReader::formatOf(const QByteArray& data)
{
    if (!ZipReader::looksLikeZip(data))
        return Format::None;
    // An OpenDocument archive starts with its uncompressed "mimetype" entry.
    if (data.size() > 38 && data.mid(30, 8) == "mimetype"
        && data.mid(38, kOdtMimeType.size()).startsWith(kOdtMimeType))
        return Format::Odt;
    // When the archive starts differently, its entries are listed and only "mimetype" is given a
    // size to unpack. The prefix test below also accepts longer types that begin with the text
    // type.
    const ZipContents names = ZipReader::read(
        data, [](const QString& name) { return name == QLatin1String("mimetype") ? 256 : 0; });
    if (!names.ok)
        return Format::None;
    if (names.files.value(QStringLiteral("mimetype")).trimmed().startsWith(kOdtMimeType))
        return Format::Odt;
    // Either the usual main part or the package's relationships will do, as the main part may have
    // another name.
    if (names.names.contains(QStringLiteral("[Content_Types].xml"))
        && (names.names.contains(QStringLiteral("word/document.xml"))
            || names.names.contains(QStringLiteral("_rels/.rels"))))
        return Format::Docx;
    return Format::None;
}

WordReadResult WordDocumentReader::read(
    const QByteArray& data, QTextDocument* document, const WordReadOptions& options)
{
    WordReadResult result;
    document->clear();
    if (data.size() > options.maxFileBytes) {
        result.error = QStringLiteral("The document is too large to be read.");
        return result;
    }
    const Format format = formatOf(data);
    if (format == Format::None) {
        // An archive whose list of entries cannot be read (too many, damaged)
        // says so, rather than being taken for another kind of file.
        if (ZipReader::looksLikeZip(data))
            if (const ZipContents names = ZipReader::read(data, [](const QString&) { return 0; });
                !names.ok) {
                result.error = names.error;
                return result;
            }
        // Set only here, so a caller can tell another kind of file from a damaged or oversized
        // one, where it stays false.
        result.unknownFormat = true;
        result.error
            = QStringLiteral("The file is not a word-processor document that can be read (.docx, .odt).");
        return result;
    }
    const ZipContents zip = ZipReader::read(data, [&](const QString& name) -> qint64 {
        const QString lower = name.toLower();
        if (lower.endsWith(QLatin1String(".xml")) || lower.endsWith(QLatin1String(".rels")))
            return options.maxXmlBytes;
        if (isPicturePath(name))
            return options.maxPictureBytes;
        return 0;
    });
    if (!zip.ok) {
        result.error = zip.error;
        return result;
    }
    // Only an oversized main text ends the reading here; other entries over their limit do not.
    for (const QString& name : zip.tooLarge)
        if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
            && (name.endsWith(QLatin1String("document.xml")) || name == QLatin1String("content.xml"))) {
            result.error = QStringLiteral("The document's text is too large to be read.");
            return result;
        }
    // The builder keeps references to the document, the options and result.leftOut, and fills that
    // list only in finish(), which therefore comes after the reader.
    word::TextBuilder builder(*document, options, result.leftOut);
    QString error;
    const bool ok = format == Format::Docx ? word::readDocx(zip.files, builder, options, &error)
                                           : word::readOdt(zip.files, builder, options, &error);
    if (!ok) {
        // The reader may have inserted paragraphs before it failed.
        document->clear();
        result.leftOut.clear();
        result.error = error.isEmpty() ? QStringLiteral("The document cannot be read.") : error;
        return result;
    }
    builder.finish();
    result.ok = true;
    return result;
}

WordReadResult WordDocumentReader::readFile(
    const QString& path, QTextDocument* document, const WordReadOptions& options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        WordReadResult result;
        result.error = file.errorString();
        document->clear();
        return result;
    }
    // Checked before readAll() so that an oversized file is not loaded; read() checks the bytes
    // again for callers that come to it directly.
    if (file.size() > options.maxFileBytes) {
        WordReadResult result;
        result.error = QStringLiteral("The document is too large to be read.");
        document->clear();
        return result;
    }
    return read(file.readAll(), document, options);
}

} // namespace plat::text
