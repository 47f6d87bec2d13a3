// Word-processor documents (Office Open XML ".docx" and OpenDocument text
// ".odt") read into a text document: paragraphs with their alignment,
// indents and spacing; runs with their font, size, bold, italic, underline,
// strike-through, colour, highlight, super- and subscript and links; list
// items with their bullets or numbers; tables as text (a row a paragraph,
// its cells apart by tabs); text boxes in the flow; pictures in the formats
// the image readers know, at their size in the document. Styles and their
// inheritance are resolved into the runs and paragraphs.
//
// What is not taken into the text (headers and footers, footnotes,
// comments, charts, drawn shapes, equations, embedded objects, pictures in
// formats that cannot be drawn or beyond the bounds) is listed in words,
// never left out in silence.
//
// Input is treated as untrusted: the archive's unpacked sizes, the XML's
// size and nesting, the number and pixel size of the pictures and the
// amount of text are bounded; malformed input gives an error, never a crash.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace plat::text {

struct WordReadOptions
{
    // The file itself.
    qint64 maxFileBytes = 256LL * 1024 * 1024;
    // One XML part of the document, unpacked.
    qint64 maxXmlBytes = 64LL * 1024 * 1024;
    // One picture, unpacked.
    qint64 maxPictureBytes = 64LL * 1024 * 1024;
    int maxPictures = 500;
    // A picture's longer side is scaled down to this many pixels.
    int maxPictureSide = 4096;
    // Characters of text taken in.
    qint64 maxCharacters = 32LL * 1024 * 1024;
    // Elements nested deeper than this are passed over.
    int maxDepth = 200;
};

struct WordReadResult
{
    bool ok = false;
    QString error; // why nothing was read
    // The data is no document of these formats (nor an archive that could
    // not be listed): another kind of file.
    bool unknownFormat = false;
    QStringList leftOut; // what was read but not taken into the text, one line each
};

class WordDocumentReader
{
public:
    enum class Format { None, Docx, Odt };

    // The kind of document the bytes hold (by content, not by name).
    static Format formatOf(const QByteArray& data);

    // Replaces the content of the document with the word-processor document
    // in data; on failure the document is left empty.
    static WordReadResult read(
        const QByteArray& data, QTextDocument* document, const WordReadOptions& options = {});
    static WordReadResult readFile(
        const QString& path, QTextDocument* document, const WordReadOptions& options = {});
};

} // namespace plat::text
