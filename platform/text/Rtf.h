// Rich Text Format: reading into and writing from a QTextDocument.
//
// The reader understands the parts of RTF that text editors and word
// processors write for formatted text: font and colour tables, font family,
// size, bold, italic, underline, strike-through, super- and subscript,
// foreground and background colours, paragraph alignment, indents and
// spacing, tabs, line breaks, special characters, "\'hh" bytes in the
// document's code page and "\uN" Unicode escapes (with their "\ucN" fallback
// counts), and hyperlink fields. Destinations it does not know (pictures,
// headers, style sheets, document info, "\*" destinations) are skipped with
// their content. Input is treated as untrusted: group nesting, numeric
// parameters and the input size are bounded, and malformed input gives an
// error message, never a crash.
//
// The writer produces RTF that this reader and other RTF readers accept, with
// one font table and one colour table, paragraph alignment and indents, and
// every character outside ASCII written as a Unicode escape.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;

namespace plat::text {

struct RtfReadOptions
{
    // Input larger than this is refused.
    qsizetype maxInputBytes = 64 * 1024 * 1024;
    // Groups nested deeper than this make the input invalid.
    int maxGroupDepth = 512;
};

class RtfReader
{
public:
    // Replaces the content of `document` with the RTF in `rtf`. Returns false
    // (with a readable reason in `error`) when the data is not RTF or is
    // malformed beyond repair; the document is then left empty.
    static bool read(const QByteArray& rtf, QTextDocument* document, QString* error = nullptr,
        const RtfReadOptions& options = {});

    // Reads a file; a file that cannot be read is an error like bad content.
    static bool readFile(const QString& path, QTextDocument* document, QString* error = nullptr,
        const RtfReadOptions& options = {});

    // Convenience: a new document, or none on error.
    static std::unique_ptr<QTextDocument> documentFromFile(const QString& path, QString* error = nullptr);

    // Whether the data starts like an RTF file ("{\rtf", blanks allowed before).
    static bool looksLikeRtf(const QByteArray& data);

    // What reading leaves out that the reader should be told of, counted as
    // the word-processor imports count it ("1 picture", "3 pictures"): the
    // pictures (a picture's plain alternative for older readers is not
    // counted again).
    static QStringList leftOut(const QByteArray& rtf);
};

class RtfWriter
{
public:
    static QByteArray write(const QTextDocument& document);
    static bool writeFile(const QTextDocument& document, const QString& path, QString* error = nullptr);
};

} // namespace plat::text
