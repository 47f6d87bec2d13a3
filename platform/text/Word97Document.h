// Word 97-2003 documents (".doc", an OLE compound file) read into a text
// document through wv's converter (wvWare with its HTML output, the Debian
// package "wv"): paragraphs with their alignment and spacing, bold, italic,
// underline, strike-through, super- and subscript, the sixteen colours of
// the format, lists, tables, links, footnotes at the end and pictures. The
// converter gives no font names or sizes: the text takes the default font.
//
// The converter is an old C parser of an involved binary format, so it runs
// as a process of its own on the file's path, within bounds (time, memory,
// the size of what it writes, see BoundedProcess), in a fresh folder under
// the private temporary folder, removed afterwards. Its HTML is read with
// pictures from that folder only (no other file, no address is opened); a
// crash, a time-out or output that is not its HTML gives an error.
#pragma once

#include "platform/base/BoundedProcess.h"
#include "platform/text/WordDocument.h"

#include <QFont>

#include <functional>
#include <memory>

class QTextDocument;

namespace plat::text {

struct Word97ReadOptions
{
    // Bounds of the file, its pictures and its text.
    WordReadOptions bounds;
    // The converter: a program name looked up in PATH, or a path.
    QString converter = QStringLiteral("wvWare");
    ProcessLimits limits;
    // The font of text without a font of its own.
    QFont defaultFont;
};

struct Word97ReadResult
{
    std::unique_ptr<QTextDocument> text; // none when the document was not read
    QString error; // why not: a phrase that follows "could not be imported: "
    QStringList leftOut; // what was read but not taken into the text, one line each
};

class Word97Reader
{
public:
    // Whether the bytes start as an OLE compound file (the container of
    // Word 97-2003 documents, and of other programs' files).
    static bool looksLikeWord97(const QByteArray& head);

    static Word97ReadResult readFile(const QString& path, const Word97ReadOptions& options = {},
        const std::function<bool()>& cancelled = {});

    // The converter's HTML read into a text document, its pictures taken
    // from the folder only (used by readFile; separate for tests and fuzzing).
    static Word97ReadResult readConverterOutput(
        const QString& html, const QString& folder, const Word97ReadOptions& options = {});
};

} // namespace plat::text
