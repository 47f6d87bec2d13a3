/*
 * Reads the text style a PDF dictionary asks for, lays text out in a box, and collects text,
 * rectangles and lines as content operators that end up in a form XObject. Text is split into
 * paragraphs, shaped into glyphs measured in thousandths of an em, broken into lines, placed in
 * points and then written. The content stream and the list of fonts grow together over successive
 * calls, and a font's place in that list is also its resource name. The form is therefore made
 * last, once the drawing calls have handed out the glyph codes its fonts must show.
 */
#include "platform/pdf/AppearanceText.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/PDFAnnotationNotes.h"

#include <unicode/ubidi.h>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace plat::mu {

namespace {

// The share of the size above and below the baseline that a line centres.
constexpr double kAscent = 0.78;
constexpr double kDescent = 0.22;
// Distance between baselines in multiples of the size: at size 10 the lines of a multi-line text
// are 11.5 apart.
constexpr double kLineSpacing = 1.15;

QByteArray num(double v)
{
    // Infinity and NaN would print as words and break the content stream, so they become zero.
    if (!std::isfinite(v))
        v = 0;
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    // A small negative such as -0.0004 rounds to "-0.000" and is trimmed to "-0".
    return s == "-0" ? QByteArray("0") : s;
}

// Gives the gray operator when the three 8-bit components are equal and the RGB one otherwise. An
// invalid colour is drawn black; callers that want nothing drawn must test for that first, as
// fillRect does.
QByteArray colorOperator(const QColor& color, bool stroke)
{
    const QColor c = (color.isValid() ? color : QColor(Qt::black)).toRgb();
    if (c.red() == c.green() && c.green() == c.blue())
        return num(c.redF()) + (stroke ? " G\n" : " g\n");
    return num(c.redF()) + ' ' + num(c.greenF()) + ' ' + num(c.blueF()) + (stroke ? " RG\n" : " rg\n");
}

// Page coordinates grow upwards, so a QRectF's top() is the lower edge here and bottom() the upper
// one. The layout code below relies on the same reading.
QByteArray rectOperands(const QRectF& r)
{
    return num(r.left()) + ' ' + num(r.top()) + ' ' + num(r.width()) + ' ' + num(r.height()) + " re";
}

// One glyph as laid out: its font (index into the content's fonts), glyph
// (a face's glyph, or a standard font's WinAnsi code), the text it shows,
// and where it goes (1000 units per em).
struct Glyph
{
    int font = 0;
    unsigned id = 0;
    QString text;
    // The advance is what shaping gives, kerning included, and moves the layout's pen; dx and dy
    // shift only this glyph.
    double advance = 0, dx = 0, dy = 0;
    double width = 0; // the font's own advance (what the reader moves by)
    // Line breaking and the choice of a line's glyphs both go by this index, so it has to count
    // from the paragraph's start, not from the item's.
    int cluster = 0; // the first UTF-16 unit of its text in the paragraph
    int itemStart = 0; // where its item starts in the paragraph
    bool rtl = false; // in a right-to-left item
};

// A stretch of a paragraph in one direction and font; its glyphs in visual order.
struct Item
{
    int start = 0, end = 0;
    UBiDiLevel level = 0;
    std::vector<Glyph> glyphs;
};

struct Paragraph
{
    QString text;
    std::vector<Item> items;
    // Other units of a cluster hold 0, so summing a range counts a cluster once, in the range that
    // holds its first unit.
    std::vector<double> unitWidth; // by UTF-16 unit, on the cluster's first
};

char32_t codePointAt(const QString& s, int i)
{
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
    return s.at(i).unicode();
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Punctuation, spaces, combining marks and unknown characters give HB_SCRIPT_INVALID, which
// shape() takes as "fits any run", so that a comma does not cut a word's run in two.
hb_script_t realScript(char32_t c)
{
    const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), c);
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN ? HB_SCRIPT_INVALID
                                                                                       : s;
}

// The text's fonts: one standard font in WinAnsi, or faces by UTF-16 unit.
struct Fonts
{
    // When this is 0 or more the whole text uses that one font and byUnit stays empty; shape()
    // tests it before anything else.
    int standard = -1; // content font index
    std::vector<int> byUnit; // content font index by unit of the whole text
    std::vector<FacePtr> faceOf; // by content font index (null for standard)
};

} // namespace

// Looks for /DA in the dictionary and its parents, then in the form. With no text, or text MuPDF
// fails to parse, the defaults of DefaultAppearance come back instead of an error.
DefaultAppearance defaultAppearance(pdf_obj* dict)
{
    DefaultAppearance da;
    const QByteArray text = textOf(run([&](fz_context* c) {
        pdf_obj* o = pdf_dict_get_inheritable(c, dict, PDF_NAME(DA));
        if (!o) {
            // Fields without their own /DA use the form's.
            pdf_document* doc = pdf_get_bound_document(c, dict);
            o = doc ? pdf_dict_getp(c, pdf_trailer(c, doc), "Root/AcroForm/DA") : nullptr;
        }
        return o;
    })).toLatin1();
    if (text.isEmpty())
        return da;
    const char* font = nullptr;
    float size = 12;
    int n = 0;
    float col[4] = { 0, 0, 0, 0 };
    try {
        run([&](fz_context* c) { pdf_parse_default_appearance(c, text.constData(), &font, &size, &n, col); });
    } catch (const PDFError&) {
        return da;
    }
    // A bold or italic face of a standard font is named as written (MuPDF's
    // reading gives the regular one).
    const QByteArray styled = PDFTextStyle::styledFaceName(text);
    // A styled standard face wins over the parsed name, and Helv stands in when there is neither.
    da.font = !styled.isEmpty() ? styled : font ? QByteArray(font) : QByteArray("Helv");
    da.size = size;
    // The number of colour components tells the colour space: 1 is gray, 3 RGB, 4 CMYK. Any other
    // count leaves the default colour.
    if (n == 1)
        da.color = QColor::fromRgbF(col[0], col[0], col[0]);
    else if (n == 3)
        da.color = QColor::fromRgbF(col[0], col[1], col[2]);
    else if (n == 4)
        da.color = QColor::fromCmykF(col[0], col[1], col[2], col[3]).toRgb();
    return da;
}

QString ownFontFamily(pdf_obj* dict)
{
    return textOf(run([&](fz_context* c) { return pdf_dict_gets(c, dict, kOwnFontFamilyKey); }));
}

// Joins the /DA values with the program's own family key and brings size and alignment into the
// ranges that text() works with.
AppearanceTextStyle appearanceTextStyle(pdf_document* doc, pdf_obj* dict)
{
    AppearanceTextStyle style;
    const DefaultAppearance da = defaultAppearance(dict);
    const QString own = ownFontFamily(dict);
    // The program's own fonts take their style from the face /DA names.
    const FontRequest named = fontRequestForResource(doc, da.font);
    // An own family replaces only the family name; bold and italic still come from the face in
    // /DA.
    style.font = own.isEmpty() ? named : FontRequest { own, named.bold, named.italic };
    // Zero is kept, since text() takes it as a request to fit the size to the box. A negative or
    // non-finite size becomes 12, and 5000 becomes 1000.
    style.size = std::isfinite(da.size) && da.size >= 0 ? std::min<double>(da.size, 1000) : 12;
    style.color = da.color;
    style.quadding = std::clamp(intOf(dgetInheritable(dict, PDF_NAME(Q))), 0, 2);
    return style;
}

AppearanceContent::AppearanceContent(const Core& core)
    : m_core(core)
{
}

// Finds or adds a font and returns its index. Operators already written name fonts by this index,
// so entries may be appended but never removed or reordered.
int AppearanceContent::fontIndex(const FacePtr& face, const QByteArray& standard)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].face == face && m_fonts[i].standard == standard)
            return int(i);
    m_fonts.push_back(FontUse { face, standard });
    return int(m_fonts.size() - 1);
}

void AppearanceContent::fillRect(const QRectF& r, const QColor& color)
{
    if (!color.isValid() || r.isEmpty())
        return;
    // The q and Q pair keeps the colour from reaching what is drawn afterwards.
    m_content += "q\n" + colorOperator(color, false) + rectOperands(r) + " f\nQ\n";
}

void AppearanceContent::strokeRect(
    const QRectF& r, const QColor& color, double width, const QList<double>& dashes)
{
    // Written as a negated comparison so that a NaN width is turned away too.
    if (!(width > 0) || r.isEmpty())
        return;
    m_content += "q\n" + colorOperator(color, true) + num(width) + " w\n";
    // Values are held to at least 0.001 because num() would write anything much smaller as 0. If
    // none passes, the array is empty, which means a solid line.
    if (!dashes.isEmpty()) {
        m_content += '[';
        for (double d : dashes)
            if (std::isfinite(d) && d >= 0.001 && d < 1e6)
                m_content += num(d) + ' ';
        m_content += "] 0 d\n";
    }
    // A stroke lies half on each side of its path, so the path is drawn in by half the width to
    // keep the border inside the rectangle. With width 2, a rectangle of 100 by 20 at the origin
    // is stroked along 1, 1, 98, 18.
    const double h = width / 2;
    m_content += rectOperands(r.adjusted(h, h, -h, -h)) + " S\nQ\n";
}

void AppearanceContent::strokeLine(const QPointF& a, const QPointF& b, const QColor& color, double width)
{
    if (!(width > 0))
        return;
    m_content += "q\n" + colorOperator(color, true) + num(width) + " w\n" + num(a.x()) + ' ' + num(a.y())
        + " m " + num(b.x()) + ' ' + num(b.y()) + " l S\nQ\n";
}

// Must be paired with endMarked() in the same content, as the marked-content operators have to
// balance.
void AppearanceContent::beginMarked()
{
    m_content += "/Tx BMC\n";
}

void AppearanceContent::endMarked()
{
    m_content += "EMC\n";
}

namespace {

// Shapes a paragraph (text[offset, offset + length) of the whole text).
Paragraph shape(const QString& whole, int offset, int length, const Fonts& fonts,
    const std::vector<AppearanceContent::FontUse>& uses)
{
    Paragraph p;
    p.text = whole.mid(offset, length);
    const int n = int(p.text.size());
    p.unitWidth.assign(size_t(n), 0);
    if (n == 0)
        return p;
    if (fonts.standard >= 0) {
        Item item { 0, n, 0, {} };
        // One glyph is made for each UTF-16 unit, all in one left-to-right item, so cluster and
        // unit index are the same. A unit without a WinAnsi code is drawn as a question mark, yet
        // keeps its own text.
        const QByteArray& base = uses[size_t(fonts.standard)].standard;
        for (int i = 0; i < n; ++i) {
            const int code = winAnsiCode(p.text.at(i).unicode());
            Glyph g;
            g.font = fonts.standard;
            g.id = unsigned(code < 0 ? '?' : code);
            g.text = p.text.mid(i, 1);
            g.width = g.advance = standardWidth(base, int(g.id));
            g.cluster = i;
            p.unitWidth[size_t(i)] = g.advance;
            item.glyphs.push_back(std::move(g));
        }
        p.items.push_back(std::move(item));
        return p;
    }
    // Levels of the bidirectional algorithm (the paragraph's direction from
    // its first strong character).
    std::vector<UBiDiLevel> levels(size_t(n), 0);
    {
        UErrorCode status = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized(n, 0, &status);
        if (U_SUCCESS(status))
            ubidi_setPara(
                bidi, reinterpret_cast<const UChar*>(p.text.utf16()), n, UBIDI_DEFAULT_LTR, nullptr, &status);
        if (U_SUCCESS(status)) {
            const UBiDiLevel* l = ubidi_getLevels(bidi, &status);
            if (U_SUCCESS(status) && l)
                std::copy(l, l + n, levels.begin());
        }
        if (bidi)
            ubidi_close(bidi);
    }
    // Items: runs of one level, font and script.
    struct Run
    {
        int start, end;
        UBiDiLevel level;
        int font;
        hb_script_t script;
    };
    std::vector<Run> runs;
    for (int i = 0; i < n;) {
        const char32_t u = codePointAt(p.text, i);
        const int units = u > 0xFFFF ? 2 : 1;
        // Fonts are looked up by place in the whole text, levels by place in the paragraph; hence
        // the offset here only.
        const int font = fonts.byUnit[size_t(offset + i)];
        const hb_script_t script = realScript(u);
        Run* last = runs.empty() ? nullptr : &runs.back();
        if (last && last->level == levels[size_t(i)] && last->font == font
            && (script == HB_SCRIPT_INVALID || last->script == HB_SCRIPT_INVALID || last->script == script)) {
            // A character without a script of its own joins the run, and a run that has none yet
            // takes the first real one. In "1a" the digit opens a run without a script and the
            // letter makes it Latin; a Greek letter after that starts a new run.
            last->end = i + units;
            if (last->script == HB_SCRIPT_INVALID)
                last->script = script;
        } else {
            runs.push_back(Run { i, i + units, levels[size_t(i)], font, script });
        }
        i += units;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    for (const Run& r : runs) {
        const FacePtr& face = fonts.faceOf[size_t(r.font)];
        Item item { r.start, r.end, r.level, {} };
        // Clearing also resets direction, script and language, so nothing set for the run before
        // carries over.
        hb_buffer_clear_contents(buffer);
        // The whole paragraph is passed with the run marked out in it. HarfBuzz then sees the
        // characters around the run, which Arabic joining needs, and its cluster values count from
        // the paragraph's start.
        hb_buffer_add_utf16(
            buffer, reinterpret_cast<const uint16_t*>(p.text.utf16()), n, unsigned(r.start), r.end - r.start);
        hb_buffer_set_direction(buffer, (r.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (r.script != HB_SCRIPT_INVALID)
            hb_buffer_set_script(buffer, r.script);
        // Fills in only what is still unset, so it must follow the direction and script set above.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face->font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // The clusters' starts, to tell each cluster's text.
        std::vector<int> starts;
        // Right-to-left glyphs come with falling clusters and several glyphs may share one, so the
        // starts are sorted and made unique before the next start can serve as a cluster's end.
        for (unsigned i = 0; i < count; ++i)
            starts.push_back(int(info[i].cluster));
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        // The font is scaled to its units per em: with 2048 of them, an advance of 1024 becomes
        // 500.
        const double scale = 1000.0 / face->upem;
        for (unsigned i = 0; i < count; ++i) {
            Glyph g;
            g.font = r.font;
            g.id = info[i].codepoint;
            g.cluster = std::clamp(int(info[i].cluster), r.start, r.end - 1);
            g.advance = pos[i].x_advance * scale;
            g.dx = pos[i].x_offset * scale;
            g.dy = pos[i].y_offset * scale;
            g.width = face->width(g.id);
            g.itemStart = r.start;
            g.rtl = r.level & 1;
            p.unitWidth[size_t(g.cluster)] += g.advance;
            item.glyphs.push_back(std::move(g));
        }
        // Each cluster's characters shared out among its glyphs in reading
        // order (visual order read backwards for right-to-left text), so that
        // what the glyphs show, read as a reader reads them, is the text.
        const bool rtl = r.level & 1;
        // Takes neighbouring glyphs of one cluster together, as glyphs i to j.
        for (size_t i = 0; i < item.glyphs.size();) {
            size_t j = i;
            while (j < item.glyphs.size() && item.glyphs[j].cluster == item.glyphs[i].cluster)
                ++j;
            const int cluster = item.glyphs[i].cluster;
            auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
            const int end = next == starts.end() ? r.end : std::min(*next, r.end);
            // Whole characters (a surrogate pair stays together).
            std::vector<QString> characters;
            for (int u = cluster; u < end;) {
                const int units = codePointAt(p.text, u) > 0xFFFF ? 2 : 1;
                characters.push_back(p.text.mid(u, units));
                u += units;
            }
            const size_t glyphs = j - i;
            for (size_t k = 0; k < glyphs; ++k) {
                // The k-th glyph in reading order takes its share; the last all that is left.
                const size_t from = k * characters.size() / glyphs;
                const size_t to = k + 1 == glyphs ? characters.size() : (k + 1) * characters.size() / glyphs;
                QString share;
                for (size_t c = from; c < to; ++c)
                    share += characters[c];
                // In a right-to-left item the rightmost glyph of the cluster is read first, so
                // shares are handed out from its end.
                item.glyphs[rtl ? j - 1 - k : i + k].text = share;
            }
            i = j;
        }
        p.items.push_back(std::move(item));
    }
    hb_buffer_destroy(buffer);
    return p;
}

// Ranges should begin and end at cluster starts. A cut inside a ligature gives its full width to
// the part with the first unit and none to the other.
double widthOf(const Paragraph& p, int start, int end)
{
    double w = 0;
    for (int i = start; i < end; ++i)
        w += p.unitWidth[size_t(i)];
    return w;
}

// The end of a line's visible text (trailing spaces left out).
int visibleEnd(const Paragraph& p, int start, int end)
{
    while (end > start && isSpace(p.text.at(end - 1)))
        --end;
    return end;
}

// Lines of the paragraph no wider than width (1000 units per em).
std::vector<std::pair<int, int>> wrap(const Paragraph& p, double width)
{
    std::vector<std::pair<int, int>> lines;
    const int n = int(p.text.size());
    if (n == 0) {
        // An empty paragraph still gives one empty line, so that a blank line takes up height.
        lines.emplace_back(0, 0);
        return lines;
    }
    QTextBoundaryFinder words(QTextBoundaryFinder::Line, p.text);
    std::vector<int> breaks;
    for (qsizetype b = words.toNextBoundary(); b > 0 && b <= n; b = words.toNextBoundary())
        breaks.push_back(int(b));
    // The last break must be the paragraph's end, or the text after it would not be measured.
    if (breaks.empty() || breaks.back() != n)
        breaks.push_back(n);
    int lineStart = 0, segmentStart = 0;
    double used = 0;
    for (int segmentEnd : breaks) {
        // Trailing spaces do not count against the width but do count once another word follows.
        // At width 1000, with 500 used, a word of 500 and a space of 100 still fits; used is then
        // 1100 and the next word starts a new line.
        const double visible = widthOf(p, segmentStart, visibleEnd(p, segmentStart, segmentEnd));
        if (used + visible > width && segmentStart > lineStart) {
            lines.emplace_back(lineStart, segmentStart);
            lineStart = segmentStart;
            used = 0;
        }
        // A segment this wide has already been moved to the start of a line by the test above,
        // unless it was there already.
        if (visible > width && segmentStart == lineStart) {
            // A word longer than the line breaks between its characters.
            const QString word = p.text.mid(segmentStart, segmentEnd - segmentStart);
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
            int from = segmentStart;
            double run = 0;
            for (qsizetype g = graphemes.toNextBoundary(); g > 0; g = graphemes.toNextBoundary()) {
                const int next = segmentStart + int(g);
                const double w = widthOf(p, from, next);
                // Requiring from to be past lineStart leaves at least one grapheme on each line,
                // even one wider than the line. At width 1000, graphemes of 600 go one to a line.
                if (run + w > width && from > lineStart) {
                    lines.emplace_back(lineStart, from);
                    lineStart = from;
                    run = 0;
                }
                run += w;
                from = next;
            }
            // The last piece stays open, so the next word may follow it on the same line.
            used = run;
        } else {
            used += widthOf(p, segmentStart, segmentEnd);
        }
        segmentStart = segmentEnd;
    }
    lines.emplace_back(lineStart, n);
    return lines;
}

// The glyphs of a line in visual order (its trailing spaces left out).
std::vector<const Glyph*> lineGlyphs(const Paragraph& p, int start, int end)
{
    end = visibleEnd(p, start, end);
    std::vector<const Item*> items;
    std::vector<UBiDiLevel> levels;
    for (const Item& item : p.items)
        if (item.end > start && item.start < end) {
            items.push_back(&item);
            levels.push_back(item.level);
        }
    std::vector<int32_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    // Reordering is done for each line after wrapping, since the visual order of mixed directions
    // depends on which items share the line.
    if (!levels.empty())
        ubidi_reorderVisual(levels.data(), int32_t(levels.size()), order.data());
    std::vector<const Glyph*> out;
    for (int32_t i : order) {
        // An item's clusters run one way (backwards when right to left): the
        // line's glyphs are one stretch of them, found by halving.
        const std::vector<Glyph>& glyphs = items[size_t(i)]->glyphs;
        const bool backwards = items[size_t(i)]->level & 1;
        auto before = [&](int at) {
            return [at, backwards](const Glyph& g) { return backwards ? g.cluster >= at : g.cluster < at; };
        };
        // Both searches need clusters that run one way. For a right-to-left item with clusters 5,
        // 4, 3, 2, 1, 0 and a line from 2 to 4, the first skips 5 and 4 and the second stops after
        // 3 and 2.
        auto from = std::partition_point(glyphs.begin(), glyphs.end(), before(backwards ? end : start));
        auto to = std::partition_point(from, glyphs.end(), before(backwards ? start : end));
        for (auto g = from; g != to; ++g)
            if (g->cluster >= start && g->cluster < end)
                out.push_back(&*g);
    }
    return out;
}

} // namespace

// Chooses fonts, shapes, settles the size, places the glyphs and appends the operators. Returns
// the size used, which differs from the style's when that is 0 and the text is fitted to the box.
double AppearanceContent::text(const QString& given, const AppearanceTextStyle& style, const QRectF& box,
    AppearanceTextKind kind, int cells)
{
    QString text = given;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Pairs are replaced before single carriage returns, otherwise one line end would count as
    // two. All of this comes before fonts are chosen, because their indices go by units of the
    // altered text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char('\n');
    // Leaves exactly one paragraph, which the comb and single-line code below takes with front().
    if (kind != AppearanceTextKind::MultiLine)
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const double padX = kind == AppearanceTextKind::Comb ? 0 : 2;
    const double padY = kind == AppearanceTextKind::MultiLine ? 2 : 1;
    const QRectF area = box.adjusted(padX, padY, -padX, -padY);
    // Nothing is written and the size comes back as asked, so it may still be 0.
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return style.size;

    // The fonts: the standard one asked for where WinAnsi holds the text.
    Fonts fonts;
    const QByteArray standard = standardBaseFont(style.font);
    const QList<uint> points = text.toUcs4();
    const bool winAnsi = std::all_of(
        points.begin(), points.end(), [](uint u) { return u == '\n' || winAnsiCode(char32_t(u)) >= 0; });
    FaceChoice choice;
    if (!standard.isEmpty() && winAnsi) {
        fonts.standard = fontIndex(nullptr, standard);
    } else {
        choice = chooseFaces(style.font, text);
        if (choice.faces.empty()) {
            // No font at all on the machine: the standard one, with what it can show.
            fonts.standard = fontIndex(nullptr, standard.isEmpty() ? QByteArray("Helvetica") : standard);
            logWarning(
                QStringLiteral("No font of this machine can be embedded: text is shown in Helvetica."));
        } else {
            std::vector<int> indexOfFace;
            for (const FacePtr& f : choice.faces)
                indexOfFace.push_back(fontIndex(f, {}));
            // A unit without a face has a negative index and is given the first face.
            for (int i : choice.byUnit)
                fonts.byUnit.push_back(indexOfFace[size_t(std::max(0, i))]);
            if (!choice.missing.empty() && appearanceFonts(*m_core).firstMissingReport()) {
                QStringList codes;
                for (char32_t u : choice.missing)
                    codes << QStringLiteral("U+%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
                logWarning(QStringLiteral("No font of this machine has the characters %1: they are shown as "
                                          "boxes in this document's form fields and annotations.")
                               .arg(codes.join(QLatin1String(", "))));
            }
        }
    }
    // The list may hold fonts of earlier text() calls, so all of it is mirrored to keep indices
    // equal. This has to follow the last fontIndex() call.
    for (const FontUse& u : m_fonts)
        fonts.faceOf.push_back(u.face);

    std::vector<Paragraph> paragraphs;
    // The bound includes the text's size so that a final newline gives an empty last paragraph:
    // "a\n" becomes "a" and "".
    for (int start = 0; start <= text.size();) {
        int end = int(text.indexOf(QLatin1Char('\n'), start));
        if (end < 0)
            end = int(text.size());
        paragraphs.push_back(shape(text, start, end - start, fonts, m_fonts));
        start = end + 1;
    }

    // Graphemes of a comb field, each in its cell.
    std::vector<std::pair<int, int>> graphemes;
    if (kind == AppearanceTextKind::Comb) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, paragraphs.front().text);
        int from = 0;
        for (qsizetype g = finder.toNextBoundary(); g > 0; g = finder.toNextBoundary()) {
            graphemes.emplace_back(from, int(g));
            from = int(g);
        }
        // The cell width is divided by this number, so it must not be 0.
        cells = std::max(1, cells);
    }

    // The size: the one asked for, or the largest that fits.
    double size = style.size;
    std::vector<std::vector<std::pair<int, int>>> lines;
    // Wraps all paragraphs at a size and returns the number of lines. The box width is converted
    // to glyph units: 200 points at size 10 are 20000.
    auto layOut = [&](double s) {
        lines.clear();
        int count = 0;
        for (const Paragraph& p : paragraphs) {
            lines.push_back(wrap(p, area.width() * 1000 / s));
            count += int(lines.back().size());
        }
        return count;
    };
    if (kind == AppearanceTextKind::MultiLine) {
        if (!(size > 0)) {
            // Tries sizes from 12 down in halves and stops at 4 even if the text is still too
            // tall. Three lines in a height of 30 need 41.4 at 12 and 31.05 at 9, and fit at 8.5
            // with 29.3.
            size = 12;
            while (size > 4 && layOut(size) * kLineSpacing * size > area.height())
                size -= 0.5;
        }
        // Needed after the loop as well, so that lines belongs to the final size and is filled for
        // a fixed one.
        layOut(size);
    } else if (!(size > 0)) {
        // Starts from nine tenths of the height, so a height of 18 allows 16.2, and is then
        // lowered to what the width allows.
        size = std::max(1.0, area.height() / (kAscent + kDescent) * 0.9);
        if (kind == AppearanceTextKind::Comb) {
            double widest = 0;
            for (const auto& [from, to] : graphemes)
                widest = std::max(widest, widthOf(paragraphs.front(), from, to));
            // The widest grapheme may fill nine tenths of a cell: in a box of 100 with 10 cells, a
            // widest of 600 gives size 15.
            if (widest > 0)
                size = std::min(size, 0.9 * box.width() / cells * 1000 / widest);
        } else {
            const Paragraph& p = paragraphs.front();
            const double natural = widthOf(p, 0, visibleEnd(p, 0, int(p.text.size())));
            if (natural > 0)
                size = std::min(size, area.width() * 1000 / natural);
        }
        size = std::max(size, 1.0);
    }
    const double k = size / 1000;

    // The glyphs with their places.
    struct Placed
    {
        const Glyph* glyph;
        double x, y;
    };
    std::vector<Placed> placed;
    // Glyphs placed in visual order are shown in reading order: text
    // extraction follows the order glyphs are shown in.
    auto inReadingOrder = [&](size_t from) {
        std::vector<std::pair<std::pair<int, ptrdiff_t>, Placed>> keyed;
        for (size_t i = from; i < placed.size(); ++i) {
            const Glyph* g = placed[i].glyph;
            // Sorts by item, then by place, with places negated for right-to-left items. Such
            // glyphs placed as 0, 1, 2 get the keys 0, -1, -2 and are shown as 2, 1, 0. Their
            // coordinates do not change, only the order of writing.
            keyed.push_back({ { g->itemStart, g->rtl ? -ptrdiff_t(i) : ptrdiff_t(i) }, placed[i] });
        }
        std::stable_sort(
            keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            placed[from + i] = keyed[i].second;
    };
    if (kind == AppearanceTextKind::Comb) {
        const Paragraph& p = paragraphs.front();
        const double cellWidth = box.width() / cells;
        const double baseline
            = box.top() + (box.height() - size * (kAscent + kDescent)) / 2 + size * kDescent;
        // Graphemes beyond the last cell are not drawn. Each is centred in its cell, whatever the
        // style's quadding.
        for (size_t c = 0; c < graphemes.size() && int(c) < cells; ++c) {
            const auto [from, to] = graphemes[c];
            const std::vector<const Glyph*> glyphs = lineGlyphs(p, from, to);
            double x = box.left() + c * cellWidth + (cellWidth - widthOf(p, from, to) * k) / 2;
            const size_t first = placed.size();
            for (const Glyph* g : glyphs) {
                placed.push_back(Placed { g, x + g->dx * k, baseline + g->dy * k });
                x += g->advance * k;
            }
            inReadingOrder(first);
        }
    } else {
        // A single line is centred in height: in an area 20 high from 0, at size 10, the baseline
        // is at 5 + 2.2 = 7.2. Multi-line text hangs from the upper edge, which is area.bottom(),
        // with its first baseline 0.78 of the size below it.
        double baseline = kind == AppearanceTextKind::SingleLine
            ? area.top() + (area.height() - size * (kAscent + kDescent)) / 2 + size * kDescent
            : area.bottom() - size * kAscent;
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            const Paragraph& p = paragraphs[i];
            // A single line is never wrapped, so lines is empty for it and the whole paragraph
            // stands in as one range.
            for (const auto& [from, to] : (kind == AppearanceTextKind::SingleLine
                         ? std::vector<std::pair<int, int>> { { 0, int(p.text.size()) } }
                         : lines[i])) {
                const double width = widthOf(p, from, visibleEnd(p, from, to)) * k;
                double x = style.quadding == 1 ? area.left() + (area.width() - width) / 2
                    : style.quadding == 2      ? area.right() - width
                                               : area.left();
                if (kind == AppearanceTextKind::SingleLine && width > area.width() && style.quadding != 0)
                    x = area.left(); // too long: its start stays in sight
                // Lines below the box are not drawn, nor glyphs past its right edge.
                if (baseline + size * kAscent < area.top() - size)
                    break;
                const size_t first = placed.size();
                for (const Glyph* g : lineGlyphs(p, from, to)) {
                    if (x <= area.right() + size)
                        placed.push_back(Placed { g, x + g->dx * k, baseline + g->dy * k });
                    // The pen moves on even for a glyph left out, so the test above sees its true
                    // place.
                    x += g->advance * k;
                }
                // Done line by line from the line's first glyph, because item starts repeat
                // between paragraphs and would mix their lines.
                inReadingOrder(first);
                baseline -= size * kLineSpacing;
            }
        }
    }
    if (placed.empty())
        return size;

    // The operators: the text clipped to its box, each glyph by its code;
    // a glyph off the place the previous one leaves moves there.
    AppearanceFontRegistry& registry = appearanceFonts(*m_core);
    QByteArray t = "q\n" + rectOperands(box) + " W n\nBT\n" + colorOperator(style.color, false);
    int font = -1;
    bool inArray = false, located = false;
    // Where the reader's pen stands after the last glyph; comparing it with the next glyph's place
    // tells whether a move is needed.
    double cx = 0, cy = 0;
    auto closeArray = [&] {
        if (inArray)
            t += "] TJ\n";
        inArray = false;
    };
    for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        if (g.font != font) {
            // Font and matrix operators cannot stand inside a TJ array, so it is closed before
            // either is written.
            closeArray();
            font = g.font;
            t += "/F" + QByteArray::number(font) + ' ' + num(size) + " Tf\n";
        }
        // A new height needs a new text matrix; shifts along the same baseline are left to numbers
        // in the array.
        if (!located || std::abs(p.y - cy) > 0.001) {
            closeArray();
            t += "1 0 0 1 " + num(p.x) + ' ' + num(p.y) + " Tm\n";
            cx = p.x;
            cy = p.y;
            located = true;
        }
        if (!inArray) {
            t += '[';
            inArray = true;
        }
        // TJ subtracts its numbers, in thousandths of the size. At size 10, a glyph 600 wide whose
        // shaped advance is 550 leaves the pen at 6 while the next glyph belongs at 5.5, so 50 is
        // written to pull it back.
        if (std::abs(p.x - cx) > 0.001)
            t += num((cx - p.x) / k) + ' ';
        const FacePtr& face = m_fonts[size_t(g.font)].face;
        double width = g.width;
        if (face) {
            // The code depends on the glyph and the text it shows, and the registry also tells the
            // width its font object will state. That width, not the shaped advance, is what the
            // reader moves by.
            const auto [code, written] = registry.code(face, g.id, g.text, g.advance);
            // Embedded fonts take two-byte codes, hence four hex digits; a standard font takes one
            // byte and two digits.
            t += '<' + QByteArray::number(code, 16).rightJustified(4, '0') + '>';
            width = written;
        } else {
            t += '<' + QByteArray::number(g.id, 16).rightJustified(2, '0') + '>';
        }
        cx = p.x + width * k;
    }
    closeArray();
    t += "ET\nQ\n";
    m_content += t;
    return size;
}

// Call it after all drawing: it copies the stream as it stands and asks for fonts that show the
// codes handed out so far. The caller owns the new object it returns.
pdf_obj* AppearanceContent::makeForm(const QRectF& bbox, const QTransform& matrix)
{
    pdf_document* doc = m_core->doc;
    AppearanceFontRegistry& registry = appearanceFonts(*m_core);
    // Obj holds the new references until the end of the function, so they are released even if a
    // later call throws.
    std::vector<Obj> fonts;
    for (const FontUse& u : m_fonts)
        fonts.emplace_back(
            u.face ? registry.fontObject(doc, u.face) : registry.standardFontObject(doc, u.standard));
    Obj resources(run([&](fz_context* c) { return pdf_new_dict(c, doc, 1); }));
    if (!fonts.empty()) {
        pdf_obj* dict
            = run([&](fz_context* c) { return pdf_dict_put_dict(c, resources.get(), PDF_NAME(Font), 4); });
        for (size_t i = 0; i < fonts.size(); ++i) {
            // These names must match the /F numbers text() wrote, which holds because both are
            // indices into m_fonts.
            const QByteArray name = 'F' + QByteArray::number(int(i));
            pdf_obj* f = fonts[i].get();
            run([&](fz_context* c) { pdf_dict_puts(c, dict, name.constData(), f); });
        }
    }
    const Buffer content = copiedBuffer(m_content);
    const fz_rect box = toFz(bbox);
    const fz_matrix m = toFz(matrix);
    return run(
        [&](fz_context* c) { return pdf_new_xobject(c, doc, box, m, resources.get(), content.get()); });
}

} // namespace plat::mu
