/*
 * Loads a local file as one content value by trying readers in a fixed order: raw pdfc data, the
 * registered PDF opener, images, word processor files, then text. A reader that succeeds ends the
 * search. The opener is the shared state, set by TQSetPDFDocumentOpener() and guarded by a mutex.
 */
#include "foundation/FileContent.h"

#include "foundation/Utilities.h"
#include "foundation/WordProcessorFiles.h"

#include "platform/text/Rtf.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QStringDecoder>
#include <QTextDocument>

namespace {
QMutex g_openerMutex;
TQPDFDocumentOpener g_opener;

// Texts larger than this are not read whole into memory for a drop.
constexpr qint64 maxTextBytes = 64 * 1024 * 1024;

// leftOut: what a rich text's reading leaves out.
std::shared_ptr<QTextDocument> readText(const QString& path, QStringList& leftOut)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxTextBytes)
        return nullptr;
    const QByteArray bytes = file.readAll();
    auto doc = std::make_shared<QTextDocument>();
    // Tested before the MIME type, because RTF needs its own reader to become a formatted
    // document.
    if (plat::text::RtfReader::looksLikeRtf(bytes)) {
        if (!plat::text::RtfReader::read(bytes, doc.get()))
            return nullptr;
        leftOut = plat::text::RtfReader::leftOut(bytes);
        return doc;
    }
    static const QMimeDatabase db;
    // Name and first 4096 bytes together decide, so the name can separate kinds of text that look
    // alike.
    QMimeType type = db.mimeTypeForFileNameAndData(path, bytes.left(4096));
    if (!type.inherits(QStringLiteral("text/plain"))) {
        // A name that promises something else (notes.pdf) does not make text
        // unreadable: the bytes decide.
        type = db.mimeTypeForData(bytes.left(4096));
        if (!type.inherits(QStringLiteral("text/plain")))
            return nullptr;
    }
    // Only valid UTF-8 is accepted: a file holding the byte 0xFF is refused rather than shown with
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return nullptr;
    // HTML passes the checks above because its MIME type inherits from text/plain.
    if (type.inherits(QStringLiteral("text/html")))
        doc->setHtml(text);
    else
        doc->setPlainText(text);
    return doc;
}
} // namespace

void TQSetPDFDocumentOpener(TQPDFDocumentOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    g_opener = std::move(opener);
}

TQFileContent contentObjectForFileURL(const QUrl& fileURL, const std::function<bool()>& cancelled)
{
    TQFileContent content;
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return content;
    // These two kinds are settled by the path alone and return before any other reader is tried,
    // even when the file cannot be opened.
    const QString kind = fileKindForPath(path);
    if (kind == QLatin1String("pdfc")) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            content.kind = TQFileContent::Kind::Data;
            content.data = file.readAll();
        }
        return content;
    }
    if (kind == QLatin1String("textclipping"))
        return content;
    // The opener is copied under the lock and called after its release, so a slow one does not
    // hold up TQSetPDFDocumentOpener(), and one that calls it does not deadlock.
    TQPDFDocumentOpener opener;
    {
        QMutexLocker lock(&g_openerMutex);
        opener = g_opener;
    }
    if (opener) {
        std::any pdf = opener(path);
        if (pdf.has_value()) {
            content.kind = TQFileContent::Kind::PDFDocument;
            content.pdfDocument = std::move(pdf);
            return content;
        }
    }
    QImageReader reader(path);
    // Applies the orientation stored in the image's metadata, and has to be set before read().
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QImage image = reader.read();
        // canRead() is no promise that decoding succeeds; a null image passes the file on to the
        // next readers.
        if (!image.isNull()) {
            content.kind = TQFileContent::Kind::Image;
            content.image = image;
            return content;
        }
    }
    // Returns even without text, so the caller gets the failure and the file is not tried again as
    // plain text.
    if (isWordProcessorFile(path)) {
        TQWordProcessorText word = readWordProcessorFile(path, QFont(), cancelled);
        content.failure = word.failure;
        content.leftOut = word.leftOut;
        if (word.text) {
            content.kind = TQFileContent::Kind::AttributedString;
            content.text = std::move(word.text);
        }
        return content;
    }
    if (auto text = readText(path, content.leftOut)) {
        content.kind = TQFileContent::Kind::AttributedString;
        content.text = std::move(text);
    }
    return content;
}
