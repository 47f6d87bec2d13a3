// Reads rich text (RTF) into a text document: paragraphs with their
// alignment, and runs with their font, size, colour, bold, italic, underline
// and strike-through; Unicode and code-page characters. Pictures, objects,
// headers, footers, footnotes and field instructions are left out.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace VRL_RichTextReader {

// Replaces the document's text; false (the document left empty) when the
// bytes are not rich text.
bool read(const QByteArray& rtf, QTextDocument& document);

} // namespace VRL_RichTextReader
