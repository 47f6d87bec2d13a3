// Internal to platform/pdf: the fonts the appearances of free text, form
// fields and buttons are drawn in. The font a field or annotation asks for
// draws its text where it covers every character; otherwise the machine's
// font closest to it that does, found through fontconfig by coverage
// (TrueType outlines only, so it can be embedded), character by character
// where no one font has them all; last MuPDF's own CJK font. Text in one of
// the standard fonts readers carry is written in it only where its
// encoding (WinAnsi) holds every character.
//
// Fonts of the machine are embedded subset to the glyphs shown, one Type0
// font for each font file in a document, made anew (a superset) when an
// appearance needs glyphs it has not, in the place of the one before: the
// appearances made before show the superset, and a file carries one subset
// of each font.
#pragma once

#include "platform/pdf/MuPDF.h"

#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb.h>

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace plat::mu {

// A font file of the machine (or MuPDF's), loaded for shaping.
struct AppearanceFace
{
    AppearanceFace() = default;
    ~AppearanceFace();
    AppearanceFace(const AppearanceFace&) = delete;
    AppearanceFace& operator=(const AppearanceFace&) = delete;
    QByteArray identity; // file and index
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr; // scaled to its units per em
    unsigned upem = 1000;
    bool has(char32_t c) const;
    // Advance of a glyph without positioning, 1000 units per em.
    double width(unsigned glyph) const;
};
using FacePtr = std::shared_ptr<const AppearanceFace>;

// The face of a font file of the machine (index: of a collection), loaded
// once for the process; null when it has no TrueType outlines (glyf and
// loca), which embedding needs.
FacePtr loadFace(const QByteArray& file, int index);

// A TrueType font file of the machine as fontconfig lists it.
struct TrueTypeFile
{
    QByteArray file;
    int index = 0;
    std::shared_ptr<FcCharSet> charset; // its characters; null when fontconfig tells none
};
// The machine's TrueType fonts closest to a pattern first (fontconfig's
// sort, after its substitutions); takes the pattern over.
std::vector<TrueTypeFile> trueTypeFiles(FcPattern* pattern);

// The family and style an appearance's text asks for.
struct FontRequest
{
    QString family = QStringLiteral("Helvetica");
    bool bold = false;
    bool italic = false;
};

// The font of a /DA font name: the form's resources (/DR) tell its base
// font, else the names readers know (Helv, TiRo, Cour, HeBo …). Under the
// document's lock.
FontRequest fontRequestForResource(pdf_document* doc, const QByteArray& resourceName);

// A standard font family readers carry, its faces as /DA names them and as
// base fonts, and the family names that mean it.
struct StandardFamily
{
    const char* family; // "Helvetica", "Times", "Courier"
    const char* names[4]; // regular, bold, italic, bold italic in /DA: "Helv", "HeBo", "HeOb", "HeBO"
    const char* faces[4]; // the same as base fonts: "Helvetica", "Helvetica-Bold" …
    const char* aliases[8];
};
// The standard family a family name or one of its aliases names, or null.
const StandardFamily* standardFamily(const QString& family);
// Helvetica, the family of text that asks for no other.
const StandardFamily& defaultStandardFamily();
// The standard family whose face a /DA name is, and the face's style (0
// regular, 1 bold, 2 italic, 3 both); null for any other name.
const StandardFamily* standardFamilyOfFace(const QByteArray& name, int* style = nullptr);
// The standard family ("Helvetica", "Times", "Courier") a family name or
// one of its usual aliases ("Arial", "serif", "Courier New" …) names, or empty.
QString standardFamilyName(const QString& family);
// The standard font ("Helvetica-Bold") that answers a request, or empty.
QByteArray standardBaseFont(const FontRequest& request);
// The WinAnsi code of a character, or -1.
int winAnsiCode(char32_t c);
// A WinAnsi code's width in a standard font, 1000 units per em.
double standardWidth(const QByteArray& baseFont, int code);

// The faces that draw text, one per UTF-16 unit (the second unit of a pair
// has the first's): for text the request's font does not cover. missing
// lists the characters no font has (drawn as boxes).
struct FaceChoice
{
    std::vector<FacePtr> faces;
    std::vector<int> byUnit; // index into faces
    std::vector<char32_t> missing;
};
FaceChoice chooseFaces(const FontRequest& request, const QString& text);

// A document's fonts of appearances: Type0 fonts by font file, and the
// standard fonts in WinAnsi. Held by the document's core; used under its lock.
class AppearanceFontRegistry
{
public:
    // The code of a glyph of a face showing text, and the width the font
    // gives it (1000 units per em): the advance it first had in text (so a
    // mark that takes no room is written taking none).
    std::pair<unsigned, double> code(
        const FacePtr& face, unsigned glyph, const QString& text, double advance);
    // The font object showing every code handed out for the face so far
    // (a new reference; throws PDFError), and a standard font in WinAnsi.
    pdf_obj* fontObject(pdf_document* doc, const FacePtr& face);
    pdf_obj* standardFontObject(pdf_document* doc, const QByteArray& baseFont);
    // True the first time: a document reports characters without a font once.
    bool firstMissingReport();

private:
    struct Embedded
    {
        FacePtr face;
        std::map<std::pair<unsigned, QString>, unsigned> codes;
        std::vector<unsigned> glyphs; // by code - 1
        std::vector<QString> texts; // by code - 1
        std::vector<int> widths; // by code - 1
        int objectNumber = 0; // the font object made last, for objectCodes codes
        size_t objectCodes = 0;
    };
    Embedded& entry(const FacePtr& face);
    std::vector<Embedded> m_fonts;
    std::map<QByteArray, int> m_standard;
    bool m_reportedMissing = false;
};

AppearanceFontRegistry& appearanceFonts(DocCore& core);

} // namespace plat::mu
