/*
 * Recognises word-processor files and reads their text into a QTextDocument for import.
 * readWordProcessorFile checks the size, then the leading bytes: a Word 97-2003 file goes to
 * readWord97File, anything else is loaded whole and given to WordDocumentReader. The result
 * carries either the text, with a list of what was left out, or a failure sentence for the user.
 * whatIsWrongWith words that sentence when the bytes are in no format the import reads.
 */
#include "foundation/WordProcessorFiles.h"

#include "platform/base/FileTypes.h"
#include "platform/l10n/Strings.h"
#include "platform/net/ZipReader.h"
#include "platform/text/Word97Document.h"
#include "platform/text/WordDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace {

QString tr(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// A Word 97-2003 document (an OLE compound file), read through wv's
// converter in a bounded process of its own.
TQWordProcessorText readWord97File(const QString& path, const QString& name, const QFont& defaultFont,
    const std::function<bool()>& cancelled)
{
    TQWordProcessorText read;
    plat::text::Word97ReadOptions options;
    options.defaultFont = defaultFont;
    plat::text::Word97ReadResult result = plat::text::Word97Reader::readFile(path, options, cancelled);
    // A missing text is the sign of failure, so this test must come before the text is moved out.
    if (!result.text) {
        // Both values go into one arg() call, which fills the places in a single pass: a file name
        // that itself contains "%2" is not taken for a placeholder.
        read.failure = tr("The Word 97-2003 document %1 could not be imported: %2").arg(name, result.error);
        return read;
    }
    read.text = std::move(result.text);
    read.leftOut = result.leftOut;
    return read;
}

// Why bytes named as a word-processor document are none the import reads:
// not such a document at all, a damaged or cut-off archive, or an archive
// of something else.
QString whatIsWrongWith(const QByteArray& bytes, const QString& name)
{
    // The order of the tests matters, as each message assumes the earlier cases are ruled out:
    // without this one, an empty file would be described as not being a word-processor document.
    if (bytes.isEmpty())
        return tr("The file %1 cannot be imported: it is empty.").arg(name);
    if (!plat::ZipReader::looksLikeZip(bytes))
        return tr("The file %1 cannot be imported: it is named as a word-processor document, but it is not "
                  "one (neither a Word 97-2003 document nor a .docx or .odt archive).")
            .arg(name);
    // The archive is read only to learn whether it is intact; nothing is taken from its entries.
    const plat::ZipContents zip = plat::ZipReader::read(bytes, [](const QString&) { return 0; });
    if (!zip.ok)
        return tr("The word-processor document %1 cannot be imported: it is damaged or incomplete (%2).")
            .arg(name, zip.error);
    return tr("The file %1 cannot be imported: it is an archive, but holds no .docx or .odt document.")
        .arg(name);
}

} // namespace

bool isWordProcessorFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool byName = suffix == QLatin1String("doc") || suffix == QLatin1String("docx")
        || suffix == QLatin1String("odt")
        || plat::FileTypes::fileConformsTo(path, QStringLiteral("com.microsoft.word.doc"))
        || plat::FileTypes::fileConformsTo(
            path, QStringLiteral("org.openxmlformats.wordprocessingml.document"))
        || plat::FileTypes::fileConformsTo(path, QStringLiteral("org.oasis-open.opendocument.text"));
    // The content check below is made only for files that pass by name or type.
    if (!byName)
        return false;
    // Word processors save rich text under a Word name too: that is read as
    // the rich text it is.
    QFile f(path);
    // A file that cannot be opened still counts as a word-processor file; readWordProcessorFile
    // then reports the failure.
    return !(f.open(QIODevice::ReadOnly) && f.peek(5) == "{\\rtf");
}

TQWordProcessorText readWordProcessorFile(
    const QString& path, const QFont& defaultFont, const std::function<bool()>& cancelled)
{
    TQWordProcessorText read;
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    // The same options give the size limit below and go to the reader, so both work from one set
    // of limits.
    const plat::text::WordReadOptions options;
    if (!f.open(QIODevice::ReadOnly)) {
        read.failure = tr("The file %1 could not be read as text.").arg(name);
        return read;
    }
    // Checked before readAll(), so that an oversized file is never loaded into memory. A file of
    // exactly the maximum size passes.
    if (f.size() > options.maxFileBytes) {
        read.failure = tr("The file %1 is too large to be imported as text.").arg(name);
        return read;
    }
    // peek() leaves the read position at the start, so readAll() below still gets the whole file.
    // The cancelled callback is handed on only along this branch.
    if (plat::text::Word97Reader::looksLikeWord97(f.peek(8)))
        return readWord97File(path, name, defaultFont, cancelled);
    const QByteArray bytes = f.readAll();
    if (plat::text::WordDocumentReader::formatOf(bytes) == plat::text::WordDocumentReader::Format::None) {
        read.failure = whatIsWrongWith(bytes, name);
        return read;
    }
    auto text = std::make_unique<QTextDocument>();
    // Set before the reader fills the document, so that the font is already the default when text
    // arrives.
    text->setDefaultFont(defaultFont);
    const plat::text::WordReadResult result
        = plat::text::WordDocumentReader::read(bytes, text.get(), options);
    // Tested ahead of ok, so that an unrecognised format gets the more exact message from
    // whatIsWrongWith instead of the general one.
    if (result.unknownFormat) {
        read.failure = whatIsWrongWith(bytes, name);
        return read;
    }
    if (!result.ok) {
        read.failure = tr("The word-processor document %1 could not be read: %2").arg(name, result.error);
        return read;
    }
    // An empty text counts as a failure only if nothing was left out either. Otherwise the read
    // succeeds with an empty document, and leftOut tells the caller what was dropped.
    if (text->isEmpty() && result.leftOut.isEmpty()) {
        // Nothing to import is said, never imported in silence.
        read.failure = tr("The word-processor document %1 holds no text that could be read.").arg(name);
        return read;
    }
    read.text = std::move(text);
    read.leftOut = result.leftOut;
    return read;
}

QString leftOutReport(const QString& fileName, const QStringList& leftOut)
{
    // With nothing left out the result is a null string, so a caller can test it for emptiness.
    // Otherwise the items are joined with commas: "pictures" and "notes" end the sentence as
    // "pictures, notes."
    if (leftOut.isEmpty())
        return {};
    return tr("Left out of %1: %2.").arg(fileName, leftOut.join(QStringLiteral(", ")));
}
