// Recognised words that a page already has as text. A born-digital page, or
// a scan that carries a text layer, is drawn with its text for the engine,
// which reads that text again: searchable pages made of it would hold every
// such word twice (in the page's text and in the invisible words beneath
// it), and Find and text extraction would find each twice.
#pragma once

#include <memory>

class VRL_OCRPage;
class VRL_PDFPage;

namespace VRL_OCRExistingText {

// Takes out of the result the words that lie on the page's own text (at
// least half of a word's box covered by the boxes of the page's
// characters), and the lines left without words; the words recognised
// elsewhere on the page (its images) stay. The result is in the page's
// upright space from its media box's corner, as the run recognises it.
// Answers how many words were taken out.
int dropWordsOnPageText(VRL_OCRPage& result, const VRL_PDFPage& page);

// Whether the result holds a word.
bool hasWords(const VRL_OCRPage& result);

} // namespace VRL_OCRExistingText
