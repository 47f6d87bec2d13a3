/*
 * Turns glyph runs laid out by Qt into PDF text operators drawn with embedded subset fonts.
 * WrittenText::add() gives each pair of glyph and text a code in a shared WrittenTextFonts and
 * stores the codes and positions as a run. placeWrittenText() later enters fonts and graphics
 * states in the page's resources and builds the content string from the runs. A font object holds
 * the codes handed out up to the moment it is built, so a font that gains codes afterwards is
 * built again under the same object number. A run's font index has meaning only with the
 * WrittenTextFonts that gave it.
 */
#include "platform/pdf/WrittenText.h"

#include "platform/pdf/FontEmbedding.h"

#include <QFont>

#include <harfbuzz/hb.h>

#include <algorithm>
#include <cmath>

namespace plat::mu {

namespace {

// The tables of a TrueType font that a subset may need; the rest (colour,
// bitmaps, variations) a PDF TrueType font does not use.
constexpr const char* kWrittenTables[] = { "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea",
    "hmtx", "kern", "loca", "maxp", "name", "post", "prep", "GDEF", "GSUB", "GPOS" };

// Adds the data up as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zeros: the bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
quint32 tableChecksum(const QByteArray& data)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? uchar(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Appends the lowest bytes of value, highest first: 0x0102 in 2 bytes gives 01 02. Bits above the
// asked width are dropped.
void putBigEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k)
        out += char((value >> (8 * k)) & 0xFF);
}

// A font file made of the raw font's tables (Qt gives the tables, not the
// file); empty when it has no TrueType outlines.
QByteArray fontFileOf(const QRawFont& font)
{
    std::vector<std::pair<QByteArray, QByteArray>> tables; // tag, data (tags sorted)
    for (const char* tag : kWrittenTables) {
        QByteArray data = font.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag, 4), std::move(data));
    }
    // One missing table of these six ends the work with an empty file, which fontOf() turns into
    // -1.
    for (const char* needed : { "glyf", "loca", "head", "hhea", "hmtx", "maxp" })
        if (std::none_of(tables.begin(), tables.end(), [&](const auto& t) { return t.first == needed; }))
            return {};
    // The table directory has to be in tag order, and kWrittenTables is not: in byte order
    // capitals come before small letters, so GDEF moves ahead of cmap.
    std::sort(tables.begin(), tables.end());
    const quint32 n = quint32(tables.size());
    quint32 selector = 0;
    // Ends with the largest power of two that is not above n. For 10 tables selector is 3, range
    // is 8 * 16 = 128 and the remainder written last is 160 - 128 = 32.
    while ((2u << selector) <= n)
        ++selector;
    const quint32 range = (1u << selector) * 16;
    QByteArray out;
    putBigEndian(out, 0x00010000, 4);
    putBigEndian(out, n, 2);
    putBigEndian(out, range, 2);
    putBigEndian(out, selector, 2);
    putBigEndian(out, n * 16 - range, 2);
    // Table data begins behind the 12 byte header and one 16 byte entry per table: at 172 for 10
    // tables.
    quint32 offset = 12 + 16 * n;
    for (const auto& [tag, data] : tables) {
        out += tag;
        putBigEndian(out, tableChecksum(data), 4);
        putBigEndian(out, offset, 4);
        putBigEndian(out, quint32(data.size()), 4);
        // The entry records the true length, while the offset moves on by the length rounded up to
        // 4 (5 bytes take 8). The loop below pads in the same way; if the two differed, later
        // offsets would point into the wrong table.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto& table : tables) {
        out += table.second;
        while (out.size() % 4)
            out += '\0';
    }
    return out;
}

QByteArray number(double v)
{
    // Without this a tiny negative value would come out as -0.
    if (std::abs(v) < 0.0005)
        return "0";
    QByteArray s = QByteArray::number(v, 'f', 3);
    // There is a decimal point in s, so the zeros of a whole number are kept: 100.000 is cut to
    // "100." and then to 100.
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

// Writes the path in the coordinates it has, without a painting operator; the caller adds what is
// to be done with it.
QByteArray pathOperators(const QPainterPath& path)
{
    QByteArray ops;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            ops += number(e.x) + ' ' + number(e.y) + " m\n";
        } else if (e.isLineTo()) {
            ops += number(e.x) + ' ' + number(e.y) + " l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element b = path.elementAt(i + 1), d = path.elementAt(i + 2);
            ops += number(e.x) + ' ' + number(e.y) + ' ' + number(b.x) + ' ' + number(b.y) + ' ' + number(d.x)
                + ' ' + number(d.y) + " c\n";
            // Qt stores a cubic curve as three elements, the two control points and the end point,
            // so the two just used are skipped.
            i += 2;
        }
    }
    return ops;
}

} // namespace

struct WrittenTextFonts::Font
{
    // Runs before the members are destroyed, so the blob is released while the bytes it points to
    // still exist.
    ~Font()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    QByteArray identity;
    // The blob reads these bytes in place, so they must not change once it is made.
    QByteArray file;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    unsigned upem = 1000;
    int weight = 400; // of the file (OS/2)
    bool slants = false; // the file's italic angle (post)
    // The key holds the text as well as the glyph: one glyph that shows two different texts gets
    // two codes, and each code has a single text to give back.
    std::map<std::pair<unsigned, QString>, unsigned> codes;
    std::vector<unsigned> glyphs; // by code - 1
    std::vector<QString> texts; // by code - 1
    std::vector<int> widths; // by code - 1
    // The document for which made was built. A different document gets a font object of its own.
    pdf_document* madeIn = nullptr;
    Obj made;
    // How many codes made covers; fewer than glyphs.size() means it is out of date.
    size_t madeCodes = 0;
};

WrittenTextFonts::WrittenTextFonts() = default;
WrittenTextFonts::~WrittenTextFonts() = default;

int WrittenTextFonts::fontOf(const QRawFont& raw)
{
    if (!raw.isValid())
        return -1;
    // One font file in several sizes, weights or painters is one font: told
    // by its names and its header (dates and checksum).
    const QByteArray key
        = raw.familyName().toUtf8() + '\n' + raw.styleName().toUtf8() + '\n' + raw.fontTable("head");
    if (auto found = m_byKey.find(key); found != m_byKey.end())
        return found->second;
    int index = -1;
    QByteArray file = fontFileOf(raw);
    if (!file.isEmpty()) {
        auto f = std::make_unique<Font>();
        f->identity = raw.familyName().toUtf8() + ' ' + raw.styleName().toUtf8();
        f->file = std::move(file);
        // HarfBuzz gets a pointer to the bytes and makes no copy in this mode.
        f->blob = hb_blob_create(
            f->file.constData(), unsigned(f->file.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        f->face = hb_face_create(f->blob, 0);
        f->font = hb_font_create(f->face);
        // code() divides by this, so it is kept at 1 or more.
        f->upem = std::max(1u, hb_face_get_upem(f->face));
        const QByteArray os2 = raw.fontTable("OS/2"), post = raw.fontTable("post");
        // The weight class is the big-endian 16-bit number at byte 4 of OS/2: 02 BC is 700. A
        // shorter table leaves the 400 set by default.
        if (os2.size() >= 6)
            f->weight = uchar(os2[4]) << 8 | uchar(os2[5]);
        // Bytes 4 to 7 of post hold the italic angle; a bit set in one of them means that the
        // file's own glyphs slant.
        f->slants = post.size() >= 8 && (post[4] || post[5] || post[6] || post[7]);
        if (hb_face_get_glyph_count(f->face) > 0) {
            index = int(m_fonts.size());
            m_fonts.push_back(std::move(f));
        }
    }
    // A failure is remembered as -1 too, so a font that cannot be embedded is not taken apart
    // again for each run.
    m_byKey.emplace(key, index);
    return index;
}

// Gives a known pair its old code and a new pair the next one, counted from 1 so that 0 can report
// a full font. Codes do not change later, since runs store them.
std::pair<unsigned, int> WrittenTextFonts::code(int font, unsigned glyph, const QString& text)
{
    Font& f = *m_fonts.at(size_t(font));
    const auto key = std::make_pair(glyph, text);
    if (auto found = f.codes.find(key); found != f.codes.end())
        return { found->second, f.widths[found->second - 1] };
    // The highest code given out is 0xFFFE, which fits the four hex digits placeWrittenText()
    // writes.
    if (f.glyphs.size() >= 0xFFFE)
        return { 0, 0 };
    f.glyphs.push_back(glyph);
    f.texts.push_back(text);
    // The font has HarfBuzz's default scale, so the advance is in font units: 1229 of 2048 units
    // per em gives 600.
    const int width = int(std::lround(hb_font_get_glyph_h_advance(f.font, glyph) * 1000.0 / f.upem));
    f.widths.push_back(width);
    const auto code = unsigned(f.glyphs.size());
    f.codes.emplace(key, code);
    return { code, width };
}

pdf_obj* WrittenTextFonts::fontObject(pdf_document* doc, int font)
{
    Font& f = *m_fonts.at(size_t(font));
    // Tells a font to be replaced from one to be made for the first time in this document.
    const bool made = f.madeIn == doc && f.made;
    if (made && f.madeCodes == f.glyphs.size())
        return f.made.get();
    const UnicodeTextFonts::Embedded embedded = subsetFont(f.face, f.font, f.identity, f.glyphs, f.texts);
    pdf_obj* fresh = run([&](fz_context* c) { return addType0Font(c, doc, embedded); });
    if (made) {
        // The superset goes where the font stood: pages composed before
        // show it too.
        const int num = pdf_to_num(ctx(), f.made.get());
        run([&](fz_context* c) { replaceType0Font(c, doc, num, fresh); });
    } else {
        // From here on f.made owns the object; what is returned below is only borrowed from it.
        f.made.reset(fresh);
        f.madeIn = doc;
    }
    f.madeCodes = f.glyphs.size();
    return f.made.get();
}

// Looks the font up on the first call and keeps the answer, even when it is -1.
int WrittenTextFonts::invisibleTextFont()
{
    if (m_invisible == -2)
        m_invisible = fontOf(QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans"))));
    return m_invisible;
}

int WrittenTextFonts::fileWeight(int font) const
{
    return m_fonts.at(size_t(font))->weight;
}

bool WrittenTextFonts::fileSlants(int font) const
{
    return m_fonts.at(size_t(font))->slants;
}

unsigned WrittenTextFonts::glyphOf(int font, char32_t c) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(m_fonts.at(size_t(font))->font, c, &glyph))
        return 0;
    return glyph;
}

// Stores the run only after each glyph kept has a code, so a false return leaves no half run
// behind. Codes given out before the failure stay in the font.
bool WrittenText::add(const QPointF& position, const QGlyphRun& glyphRun, const QList<QString>& texts,
    const QColor& color, double opacity, const QByteArray& blendMode, const QTransform& toUser,
    const QPainterPath& clip)
{
    if (!fonts)
        fonts = std::make_shared<WrittenTextFonts>();
    const QRawFont raw = glyphRun.rawFont();
    int font = fonts->fontOf(raw);
    const bool invisible = opacity * color.alphaF() <= 0;
    // Text no one sees in a font that cannot be embedded goes in another
    // font: each glyph becomes that font's glyph of the text it shows.
    const bool substitute = font < 0 && invisible;
    if (substitute)
        font = fonts->invisibleTextFont();
    if (font < 0)
        return false;
    QList<quint32> glyphs = glyphRun.glyphIndexes();
    const QList<QPointF> positions = glyphRun.positions();
    Run r;
    r.font = font;
    r.size = raw.pixelSize();
    // Bold or italic Qt makes of a font that has none (thicker outlines, a
    // slant), as the file draws it.
    if (!substitute && raw.weight() >= QFont::DemiBold && fonts->fileWeight(font) < QFont::DemiBold)
        r.embolden = r.size / 32;
    // A slant of 0.2 moves a point to the right by a fifth of its height over the baseline, about
    // 11 degrees.
    if (!substitute && raw.style() != QFont::StyleNormal && !fonts->fileSlants(font))
        r.skew = 0.2;
    r.color = color;
    r.invisible = invisible;
    // Invisible text is hidden by its render mode, so it keeps alpha 1 and needs no graphics state
    // for transparency.
    r.alpha = invisible ? 1 : std::clamp(opacity * color.alphaF(), 0.0, 1.0);
    r.blendMode = blendMode;
    r.toUser = toUser;
    r.clip = clip;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        const QString text = i < texts.size() ? texts[i] : QString();
        if (substitute) {
            // With no text there is nothing to choose a substitute glyph by. Leaving it out does
            // not move the others, as each has its own position.
            if (text.isEmpty())
                continue;
            // Only the first character picks the glyph, but the whole text goes with the code: a
            // ligature for "fi" becomes the glyph of f and still reads "fi".
            glyphs[i] = fonts->glyphOf(font, text.toUcs4().value(0));
        }
        const auto [code, width] = fonts->code(font, glyphs[i], text);
        if (code == 0)
            return false;
        r.codes.push_back(code);
        r.widths.push_back(width);
        r.positions.push_back(position + positions[i]);
    }
    // placeWrittenText() divides by the size, so a run of size 0 is dropped. The result is still
    // true, as there is nothing for the caller to draw.
    if (!r.codes.empty() && r.size > 0)
        runs.push_back(std::move(r));
    return true;
}

namespace {

// Writes to name a name the dictionary has not, from prefix and a counter.
void freshName(fz_context* c, pdf_obj* dict, const char* prefix, int* counter, char (&name)[32])
{
    do {
        fz_snprintf(name, sizeof name, "%s%d", prefix, (*counter)++);
    } while (pdf_dict_gets(c, dict, name));
}

// The page's resource dictionary of a kind (Font, ExtGState), made when
// missing.
pdf_obj* resourcesOfKind(fz_context* c, pdf_obj* page, pdf_obj* kind)
{
    pdf_obj* res = pdf_dict_get(c, page, PDF_NAME(Resources));
    if (!pdf_is_dict(c, res))
        res = pdf_dict_put_dict(c, page, PDF_NAME(Resources), 2);
    pdf_obj* d = pdf_dict_get(c, res, kind);
    if (!pdf_is_dict(c, d))
        d = pdf_dict_put_dict(c, res, kind, 2);
    return d;
}

} // namespace

// Goes through the runs twice: first to name each font and state once in the resources, then to
// write operators that use those names.
QByteArray placeWrittenText(pdf_document* doc, pdf_obj* page, const WrittenText& text)
{
    std::map<int, QByteArray> fontNames;
    std::map<std::pair<double, QByteArray>, QByteArray> stateNames;
    int fontCounter = 0, stateCounter = 0;
    for (const WrittenText::Run& r : text.runs) {
        if (!fontNames.count(r.font)) {
            pdf_obj* font = text.fonts->fontObject(doc, r.font);
            char name[32];
            run([&](fz_context* c) {
                pdf_obj* fonts = resourcesOfKind(c, page, PDF_NAME(Font));
                freshName(c, fonts, "VrlT", &fontCounter, name);
                pdf_dict_puts(c, fonts, name, font);
            });
            fontNames[r.font] = name;
        }
        // Runs with equal alpha and blend mode share one state; an opaque run without a blend mode
        // gets none.
        const auto state = std::make_pair(r.alpha, r.blendMode);
        if ((r.alpha < 1 || !r.blendMode.isEmpty()) && !stateNames.count(state)) {
            char name[32];
            const float alpha = float(r.alpha);
            const char* blend = r.blendMode.isEmpty() ? nullptr : r.blendMode.constData();
            run([&](fz_context* c) {
                pdf_obj* states = resourcesOfKind(c, page, PDF_NAME(ExtGState));
                freshName(c, states, "VrlTG", &stateCounter, name);
                pdf_obj* gs = pdf_dict_puts_dict(c, states, name, 3);
                pdf_dict_put(c, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
                // ca acts on fills and CA on strokes. Both are set because a run made bold is
                // filled and stroked.
                if (alpha < 1) {
                    pdf_dict_put_real(c, gs, PDF_NAME(ca), alpha);
                    pdf_dict_put_real(c, gs, PDF_NAME(CA), alpha);
                }
                if (blend)
                    pdf_dict_put_name(c, gs, PDF_NAME(BM), blend);
            });
            stateNames[state] = name;
        }
    }

    QByteArray ops;
    for (const WrittenText::Run& r : text.runs) {
        // Each run stands between q and Q, so its clip, matrix, colours and render mode do not
        // reach the next one.
        ops += "q\n";
        if (auto s = stateNames.find(std::make_pair(r.alpha, r.blendMode)); s != stateNames.end())
            ops += '/' + s->second + " gs\n";
        // The clip is in user space and so has to come before cm changes the coordinates. The n
        // ends the path without painting it.
        if (!r.clip.isEmpty())
            ops += pathOperators(r.clip) + (r.clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
        const QTransform& t = r.toUser;
        ops += number(t.m11()) + ' ' + number(t.m12()) + ' ' + number(t.m21()) + ' ' + number(t.m22()) + ' '
            + number(t.dx()) + ' ' + number(t.dy()) + " cm\n";
        const QColor rgb = r.color.toRgb();
        const QByteArray colour = number(rgb.redF()) + ' ' + number(rgb.greenF()) + ' ' + number(rgb.blueF());
        ops += "BT\n/" + fontNames[r.font] + ' ' + number(r.size) + " Tf\n" + colour + " rg\n";
        // Mode 3 paints nothing. Mode 2 fills and strokes, so it also needs the stroke colour and
        // a line width: size / 32, or 0.5 at size 16.
        if (r.invisible)
            ops += "3 Tr\n";
        else if (r.embolden > 0)
            ops += colour + " RG " + number(r.embolden) + " w 2 Tr\n";
        const QByteArray matrix = "1 0 " + number(r.skew) + " -1 ";
        bool open = false;
        double x = 0, y = 0; // where the next glyph goes without adjustment
        for (size_t i = 0; i < r.codes.size(); ++i) {
            const QPointF p = r.positions[i];
            // The logical space runs downwards: the text matrix turns the
            // glyphs upright in it.
            if (!open || std::abs(p.y() - y) > 1e-4) {
                if (open)
                    ops += "] TJ\n";
                // A change of line, or the first glyph, gets an absolute position; glyphs that
                // follow on the same line are placed by widths and shifts.
                ops += matrix + number(p.x()) + ' ' + number(p.y()) + " Tm [";
                open = true;
                x = p.x();
                y = p.y();
            } else if (const double shift = std::round(-(p.x() - x) * 10000 / r.size) / 10; shift != 0) {
                // x follows where the reader puts the glyph, so that
                // roundings do not add up along a line.
                ops += number(shift);
                // A number in TJ is subtracted, in thousandths of the size. At size 10, a glyph
                // due 1.23 to the right of x gives a shift of -123, and x grows by 123 * 10 / 1000
                // = 1.23.
                x -= shift * r.size / 1000;
            }
            // Holds the six characters of <FFFE> and the closing null.
            char hex[8];
            snprintf(hex, sizeof hex, "<%04X>", r.codes[i]);
            ops += hex;
            // Uses the rounded width given by code(), not Qt's exact advance, so that the
            // difference turns up in the next shift.
            x += r.widths[i] * r.size / 1000;
        }
        if (open)
            ops += "] TJ\n";
        ops += "ET\nQ\n";
    }
    return ops;
}

} // namespace plat::mu
