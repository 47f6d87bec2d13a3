// Internal to platform/pdf: embedding TrueType fonts as Type0 fonts
// (Identity-H over a CIDFontType2) subset to the glyphs shown, with a
// ToUnicode map that gives the text back to extraction and search.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/UnicodeTextFonts.h"

#include <harfbuzz/hb.h>

namespace plat::mu {

// What a writer embeds for the codes 1..n of a font: glyphs[i] is the glyph
// of code i + 1 in the file's numbering, characters[i] the text it shows
// (empty: none of its own, as the second glyph of a cluster). The result's
// glyphs are those of the subset; its file is empty when no subset could be
// made. identity names the font file (it tells the subset's tag).
UnicodeTextFonts::Embedded subsetFont(hb_face_t* face, hb_font_t* font, const QByteArray& identity,
    const std::vector<unsigned>& glyphs, const std::vector<QString>& characters);

// The map from the font's codes to the characters they show.
QByteArray toUnicodeCMap(const UnicodeTextFonts::Embedded& font);

// The map from the font's codes to the glyphs of its file (two bytes each).
QByteArray codesToGlyphs(const UnicodeTextFonts::Embedded& font);

// A Type0 font (Identity-H) over a CIDFontType2 of the embedded TrueType
// subset, codes mapped to its glyphs and back to their characters. New
// reference to the indirect font dictionary.
// fontFile (none: not embedded), codes (codesToGlyphs) and unicode
// (toUnicodeCMap) hold the font's streams.
pdf_obj* addType0Font(fz_context* c, pdf_document* doc, const UnicodeTextFonts::Embedded& font,
    fz_buffer* file, fz_buffer* codes, fz_buffer* unicodeMap);

// The same, made from the font's description: the streams are made here.
// Plain MuPDF calls: for use inside run(), under the document's lock.
pdf_obj* addType0Font(fz_context* c, pdf_document* doc, const UnicodeTextFonts::Embedded& font);

// Puts the Type0 font made (a new reference, dropped here) in the place of
// the Type0 font num made before, whose own objects (descendant,
// descriptor, font file, maps) are freed, and frees the one made: what
// showed the earlier font shows the new one (a superset keeps its codes),
// and a file carries the font once. Plain MuPDF calls, under the lock.
void replaceType0Font(fz_context* c, pdf_document* doc, int num, pdf_obj* made);

} // namespace plat::mu
