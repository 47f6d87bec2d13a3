// Fonts of this machine for PDF text the simple fonts cannot show (Chinese,
// Greek, Cyrillic, Arabic …). Each character is shown in a font that has it,
// found through fontconfig (TrueType outlines only, so it can be embedded as
// a CIDFontType2), and each stretch of one font is shaped by HarfBuzz (joined
// letters, vowel signs, marks); a written file embeds each font used as a
// Type0 font (Identity-H) subset to the glyphs shown, with a ToUnicode map
// that gives the characters back to text extraction. A character no font of
// the machine has is shown as the missing-glyph box of the first font found
// and keeps its place in the text.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace plat {

class UnicodeTextFonts
{
public:
    UnicodeTextFonts();
    ~UnicodeTextFonts();
    UnicodeTextFonts(const UnicodeTextFonts&) = delete;
    UnicodeTextFonts& operator=(const UnicodeTextFonts&) = delete;

    // A stretch of text in one font: the font's resource name (e.g. "VU1")
    // and its two-byte codes, as a Tj operand shows them.
    struct Shown
    {
        QByteArray font;
        QByteArray codes;
    };
    // The text split into stretches of one font each, in the order they are
    // shown from left to right (right-to-left text is shaped as such and its
    // stretches come last first); empty when the machine has no font that
    // can be embedded at all.
    std::vector<Shown> encode(const QString& text, bool rightToLeft = false);

    // A line of text split into runs of one direction, in the order they are
    // shown from left to right (the bidirectional algorithm on a
    // left-to-right line, as a painter lays out text).
    struct DirectionalRun
    {
        QString text;
        bool rightToLeft = false;
    };
    static std::vector<DirectionalRun> visualRuns(const QString& line);
    bool isEmpty() const { return m_fonts.empty(); }

    // What a writer embeds for one font: the font file subset to the glyphs
    // shown, the code (CID, from 1) of each character shown with its glyph in
    // that file, its character(s) and its width (1000 units per em).
    struct Embedded
    {
        QByteArray resourceName;
        QByteArray baseFont; // with its subset tag
        QByteArray fontFile; // TrueType; empty when it could not be subset
        std::vector<unsigned> glyphs; // by code - 1
        std::vector<QString> characters; // by code - 1
        std::vector<int> widths; // by code - 1
        QRectF bbox; // 1000 units per em
        int ascent = 0, descent = 0, capHeight = 0;
    };
    // The fonts used so far, subset (any thread, once encoding is over).
    std::vector<Embedded> embedded() const;

private:
    struct Font;
    Font* fontFor(char32_t c);
    Font* load(const QByteArray& file, int index);

    std::vector<std::unique_ptr<Font>> m_fonts;
    std::map<std::tuple<Font*, unsigned, QString>, unsigned> m_codes; // font, glyph and text -> code
    bool m_searched = false;
};

} // namespace plat
