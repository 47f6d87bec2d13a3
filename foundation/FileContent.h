// The content of a dropped file: its raw bytes ("pdfc" clippings), a PDF
// document, an image or a text with attributes (word-processor documents
// too, with what their text left out).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <any>
#include <functional>
#include <memory>

class QTextDocument;

struct TQFileContent
{
    enum class Kind { None, Data, PDFDocument, Image, AttributedString };
    Kind kind = Kind::None;
    QByteArray data;
    std::any pdfDocument; // what the registered PDF opener returned
    QImage image;
    std::shared_ptr<QTextDocument> text;
    // A word-processor document's: what its text does not hold, one line
    // each; why it gave no text (naming the file).
    QStringList leftOut;
    QString failure;

    bool isNull() const { return kind == Kind::None; }
};

// Opens a file as the program's PDF document type; an empty result when the
// file is not a PDF. The page model registers it; until then no file reads as
// a PDF document.
using TQPDFDocumentOpener = std::function<std::any(const QString& path)>;
void TQSetPDFDocumentOpener(TQPDFDocumentOpener opener);

// The content of the file: "pdfc" gives its bytes, "textclipping" nothing; any
// other file is tried as a PDF document, then as an image, then as a text
// (a word-processor document by its name, RTF, HTML or plain text); none
// when nothing reads it. A word-processor document read through a converter
// stops when cancelled answers true.
TQFileContent contentObjectForFileURL(const QUrl& fileURL, const std::function<bool()>& cancelled = {});
