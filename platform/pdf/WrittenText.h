// Internal to platform/pdf: text the program draws into written pages (text
// boxes, watermarks, page labels, marks). Qt lays the text out and gives its
// glyphs; they are written in fonts of the written file's own: each font Qt
// drew in is embedded once per file as a Type0 font subset to the glyphs all
// its pages show, with codes whose ToUnicode entries give back the text of
// each glyph's cluster, so every reader extracts the text as typed.
#pragma once

#include "platform/pdf/MuPDF.h"

#include <QByteArray>
#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QTransform>

#include <map>
#include <memory>
#include <vector>

namespace plat::mu {

// The fonts of the text of one written file.
class WrittenTextFonts
{
public:
    WrittenTextFonts();
    ~WrittenTextFonts();
    WrittenTextFonts(const WrittenTextFonts&) = delete;
    WrittenTextFonts& operator=(const WrittenTextFonts&) = delete;

    // The font that writes the raw font's glyphs, or -1 when it cannot be
    // embedded (no TrueType outlines).
    int fontOf(const QRawFont& font);
    // A TrueType font of the machine for text no one sees (recognised text
    // over a scan) whose own font cannot be embedded, or -1.
    int invisibleTextFont();
    // The glyph of a font that shows a character (0: none).
    unsigned glyphOf(int font, char32_t c) const;
    // The weight (OS/2) of a font's file, and whether its glyphs slant.
    int fileWeight(int font) const;
    bool fileSlants(int font) const;
    // The code of a glyph showing text, and its width (1000 units per em).
    std::pair<unsigned, int> code(int font, unsigned glyph, const QString& text);
    // The font object of a font in doc with every code handed out so far
    // (borrowed; throws PDFError): made once, and made again in its own
    // place when codes came since (pages composed one by one).
    pdf_obj* fontObject(pdf_document* doc, int font);

private:
    struct Font;
    std::vector<std::unique_ptr<Font>> m_fonts;
    std::map<QByteArray, int> m_byKey;
    int m_invisible = -2; // not looked for yet
};

// Drawn text of a written page: runs of glyphs with their state, written
// into the page's content once every page has drawn (when its fonts are
// whole).
struct WrittenText
{
    struct Run
    {
        int font = -1;
        double size = 0;
        double embolden = 0; // outline width of a bold made of a regular font
        double skew = 0; // slant of an italic made of an upright font
        QColor color;
        double alpha = 1;
        bool invisible = false; // drawn in no ink at all (text render mode 3)
        QByteArray blendMode;
        QTransform toUser; // the run's logical space (y down) to user space
        QPainterPath clip; // user space; empty: none
        std::vector<unsigned> codes;
        std::vector<QPointF> positions;
        std::vector<int> widths; // 1000 units per em
    };
    std::shared_ptr<WrittenTextFonts> fonts;
    std::vector<Run> runs;

    // Appends the glyphs of a run drawn at position in a painter state
    // whose logical space maps to the page's user space by toUser, clipped
    // by clip (user space; empty: none); texts[i] is what glyph i shows.
    // False when the run's font cannot be written (the caller draws it
    // otherwise).
    bool add(const QPointF& position, const QGlyphRun& run, const QList<QString>& texts, const QColor& color,
        double opacity, const QByteArray& blendMode, const QTransform& toUser, const QPainterPath& clip);
};

// Puts the text's fonts and graphics states into the page's resources
// (under fresh names) and returns the content that draws it. Under the lock
// of doc; throws PDFError.
QByteArray placeWrittenText(pdf_document* doc, pdf_obj* page, const WrittenText& text);

} // namespace plat::mu
