/*
 * Chooses fonts for text in generated appearances and puts them into the document. chooseFaces
 * takes fontconfig's ordered list of TrueType files, loads them as HarfBuzz faces and gives each
 * UTF-16 unit of the text a face. A document's registry then hands out a code for each glyph and
 * text pair, and fontObject embeds a subset covering the codes given so far, so codes must be
 * requested before the font object that is to show them. The standard families take a separate
 * path, with names, widths and WinAnsi codes and no embedding. Faces, font lists and width tables
 * are cached for the process under mutexes; the registry belongs to one document.
 */
#include "platform/pdf/AppearanceFonts.h"

#include "platform/pdf/FontEmbedding.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace plat::mu {

// HarfBuzz accepts null here, which makeFace relies on when it gives up before creating the font.
AppearanceFace::~AppearanceFace()
{
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

// Glyph 0 is the missing-glyph box, so a character mapped to it counts as absent.
bool AppearanceFace::has(char32_t c) const
{
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(font, c, &g) && g != 0;
}

// Gives the width in thousandths of the em, the unit of PDF font widths. An advance of 1229 with
// 2048 units per em is 600.1 and becomes 600.
double AppearanceFace::width(unsigned glyph) const
{
    return std::round(hb_font_get_glyph_h_advance(font, glyph) * 1000.0 / upem);
}

namespace {

// ---- standard fonts ----

// The aliases hold the machine's own fonts of the same design (URW's Nimbus
// faces), which readers draw these fonts with.
const StandardFamily kStandardFamilies[] = {
    { "Helvetica", { "Helv", "HeBo", "HeOb", "HeBO" },
        { "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique" },
        { "Arial", "ArialMT", "Helvetica Neue", "Sans Serif", "sans-serif", "Helv", "Nimbus Sans" } },
    { "Times", { "TiRo", "TiBo", "TiIt", "TiBI" },
        { "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic" },
        { "Times New Roman", "TimesNewRoman", "TimesNewRomanPSMT", "Times-Roman", "Serif", "serif", "TiRo",
            "Nimbus Roman" } },
    { "Courier", { "Cour", "CoBo", "CoOb", "CoBO" },
        { "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique" },
        { "Courier New", "CourierNew", "CourierNewPSMT", "Monospace", "monospace", "Cour",
            "Nimbus Mono PS" } },
};

// A family name without the foundry a font list may add to tell two
// families of one name apart ("P052 [urw]" -> "P052"), as fontconfig knows it.
QString withoutFoundry(const QString& family)
{
    // The bracket must not be the first thing in the name, otherwise the family would come out
    // empty.
    const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
    return open > 0 && family.endsWith(QLatin1Char(']')) ? family.left(open) : family;
}

// A base font's name as a request: "ABCDEF+Arial-BoldItalicMT" -> Arial, bold, italic.
FontRequest requestForBaseFont(QString name)
{
    FontRequest r;
    // A subset prefix is six letters and a plus sign; the seven characters go before the name is
    // split.
    if (name.size() > 7 && name[6] == QLatin1Char('+'))
        name = name.mid(7);
    // Cuts at the first hyphen or comma, whichever comes earlier: "TimesNewRoman,Bold" gives the
    // family TimesNewRoman and bold. Style words count only after that cut, so "ArialBold" stays a
    // family name.
    const int cut
        = int(std::min(name.indexOf(QLatin1Char('-')) < 0 ? name.size() : name.indexOf(QLatin1Char('-')),
            name.indexOf(QLatin1Char(',')) < 0 ? name.size() : name.indexOf(QLatin1Char(','))));
    const QString style = name.mid(cut);
    r.family = name.left(cut);
    r.bold = style.contains(QLatin1String("Bold"), Qt::CaseInsensitive);
    r.italic = style.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
        || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive);
    // A name that starts with the separator leaves no family, and Helvetica stands in.
    if (r.family.isEmpty())
        r.family = QStringLiteral("Helvetica");
    return r;
}

// ---- faces ----

bool hasOutlineTables(hb_face_t* face)
{
    // Both tables are required: glyf holds the outlines and loca tells where each one starts. Each
    // reference to a table is released before the next is taken.
    for (hb_tag_t tag : { HB_TAG('g', 'l', 'y', 'f'), HB_TAG('l', 'o', 'c', 'a') }) {
        hb_blob_t* table = hb_face_reference_table(face, tag);
        const bool has = hb_blob_get_length(table) > 0;
        hb_blob_destroy(table);
        if (!has)
            return false;
    }
    return hb_face_get_glyph_count(face) > 0;
}

// Guards g_faces. A null entry records a file that could not be used, so it is not opened again.
std::mutex g_facesMutex;
std::map<QByteArray, FacePtr> g_faces; // by identity; null: not usable

// A face from a blob (taken over); null when it has no TrueType outlines.
FacePtr makeFace(const QByteArray& identity, hb_blob_t* blob, int index)
{
    // The face owns the blob from here on, so returning null further down releases everything
    // through its destructor.
    auto face = std::make_shared<AppearanceFace>();
    face->identity = identity;
    face->blob = blob;
    face->face = hb_face_create(blob, unsigned(std::max(0, index)));
    if (!hasOutlineTables(face->face))
        return nullptr;
    face->font = hb_font_create(face->face);
    // At least 1, because width divides by it. The scale is set to the same value so that advances
    // come out in the font's own units.
    face->upem = std::max(1u, hb_face_get_upem(face->face));
    hb_font_set_scale(face->font, int(face->upem), int(face->upem));
    // The face is cached and shared by documents and threads, so it is frozen before others can
    // see it.
    hb_face_make_immutable(face->face);
    hb_font_make_immutable(face->font);
    return face;
}

// MuPDF's own font of Chinese, Japanese and Korean characters, the last
// resort where the machine has none.
FacePtr builtinFallbackFace()
{
    // Built once, on first use; a failure is remembered as well. The blob points at MuPDF's
    // built-in data, so nothing is copied and no release function is given.
    static const FacePtr face = []() -> FacePtr {
        int length = 0, index = 0;
        const unsigned char* data = nullptr;
        try {
            data = run([&](fz_context* c) { return fz_lookup_cjk_font(c, FZ_ADOBE_GB, &length, &index); });
        } catch (const PDFError&) {
            return nullptr;
        }
        if (!data || length <= 0)
            return nullptr;
        hb_blob_t* blob = hb_blob_create(
            reinterpret_cast<const char*>(data), unsigned(length), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        return makeFace(QByteArrayLiteral("builtin-cjk#") + QByteArray::number(index), blob, index);
    }();
    return face;
}

// The machine's TrueType fonts, closest to the request first (fontconfig's
// order); kept for the process (fonts installed meanwhile come with the
// next start).
const std::vector<TrueTypeFile>& candidatesFor(const FontRequest& request)
{
    // The returned reference stays good after the lock is gone: map nodes do not move, and lists
    // are neither changed nor removed once stored. The key for bold Arial is "Arial|b-".
    static std::mutex mutex;
    static std::map<QString, std::vector<TrueTypeFile>> lists;
    const QString key = request.family + QLatin1Char('|') + QLatin1Char(request.bold ? 'b' : '-')
        + QLatin1Char(request.italic ? 'i' : '-');
    std::lock_guard l(mutex);
    auto found = lists.find(key);
    if (found != lists.end())
        return found->second;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = withoutFoundry(request.family).toUtf8();
    // After the family come the fonts fontconfig gives in its place: those
    // of its kind (a serif for a serif), else sans-serif ones.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // trueTypeFiles also destroys the pattern. Entries without a character set are removed next,
    // because chooseFaces queries the set without testing it.
    std::vector<TrueTypeFile> list = trueTypeFiles(pattern);
    // Every font considered has its characters listed.
    std::erase_if(list, [](const TrueTypeFile& f) { return !f.charset; });
    return lists[key] = std::move(list);
}

// Characters a font need not have: controls and the invisible format
// characters (joiners, direction marks) that shaping handles without a glyph.
bool needsNoGlyph(char32_t c)
{
    // Covers controls, the soft hyphen, zero-width and direction characters, the byte order mark
    // and variation selectors. The ordinary space is not among them and must be in the font.
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F)
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF
        || (c >= 0xFE00 && c <= 0xFE0F);
}

// Combining marks of the three Unicode kinds; chooseFaces tries to keep them in the font of the
// character before them.
bool isMark(char32_t c)
{
    const hb_unicode_general_category_t g = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK
        || g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

} // namespace

const StandardFamily* standardFamily(const QString& name)
{
    // The foundry is removed first so that a name picked from a font list still matches. Family
    // names and aliases are compared without regard to case.
    const QString family = withoutFoundry(name);
    for (const auto& f : kStandardFamilies) {
        if (family.compare(QLatin1String(f.family), Qt::CaseInsensitive) == 0)
            return &f;
        for (const char* a : f.aliases)
            if (a && family.compare(QLatin1String(a), Qt::CaseInsensitive) == 0)
                return &f;
    }
    return nullptr;
}

const StandardFamily& defaultStandardFamily()
{
    return kStandardFamilies[0];
}

// Matches short resource names such as "HeBo" exactly, with case. The style index is 0 to 3 in the
// table's order, here 1 for bold, and is left untouched when nothing matches.
const StandardFamily* standardFamilyOfFace(const QByteArray& name, int* style)
{
    for (const auto& f : kStandardFamilies)
        for (int i = 0; i < 4; ++i)
            if (name == f.names[i]) {
                if (style)
                    *style = i;
                return &f;
            }
    return nullptr;
}

FacePtr loadFace(const QByteArray& file, int index)
{
    const QByteArray identity = file + '#' + QByteArray::number(index);
    // Held while the file is loaded, so two threads asking for the same font get one face. Other
    // code can then compare faces by pointer.
    std::lock_guard l(g_facesMutex);
    auto found = g_faces.find(identity);
    if (found != g_faces.end())
        return found->second;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.constData());
    FacePtr face = blob ? makeFace(identity, blob, index) : nullptr;
    g_faces.emplace(identity, face);
    return face;
}

// Takes over the pattern and destroys it, so the caller must not use it afterwards. The result
// keeps fontconfig's order, closest match first.
std::vector<TrueTypeFile> trueTypeFiles(FcPattern* pattern)
{
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse turns off trimming, so fonts that add no new characters stay in the list and can
    // still be the one that covers a whole text.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::vector<TrueTypeFile> list;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* format = nullptr;
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        // Only files fontconfig reports as TrueType with a known path pass; others could not
        // supply the outline tables makeFace requires.
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch
            || qstrcmp(reinterpret_cast<const char*>(format), "TrueType") != 0
            || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        TrueTypeFile f { QByteArray(reinterpret_cast<const char*>(file)), index, {} };
        // Copied because the strings and sets found here belong to the font set, which is
        // destroyed below.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch)
            f.charset.reset(FcCharSetCopy(charset), FcCharSetDestroy);
        list.push_back(std::move(f));
    }
    if (set)
        FcFontSetDestroy(set);
    return list;
}

FontRequest fontRequestForResource(pdf_document* doc, const QByteArray& resourceName)
{
    QByteArray base;
    try {
        // A missing form, font or BaseFont gives an empty name rather than an error, and the
        // lookup goes on with the well-known names.
        base = run([&](fz_context* c) {
            pdf_obj* font = pdf_dict_gets(
                c, pdf_dict_getp(c, pdf_trailer(c, doc), "Root/AcroForm/DR/Font"), resourceName.constData());
            return pdf_to_name(c, pdf_dict_get(c, font, PDF_NAME(BaseFont)));
        });
    } catch (const PDFError&) {
    }
    // The names readers know without the form's resources.
    int style = 0;
    // The form's own font wins; "HeBo" without one becomes "Helvetica-Bold" and so a bold
    // Helvetica request. A name known in neither place gives the default request.
    if (base.isEmpty())
        if (const StandardFamily* f = standardFamilyOfFace(resourceName, &style))
            base = f->faces[style];
    if (base.isEmpty())
        return FontRequest();
    FontRequest r = requestForBaseFont(QString::fromLatin1(base));
    if (base == "Times-Roman")
        r.family = QStringLiteral("Times");
    return r;
}

QString standardFamilyName(const QString& family)
{
    const StandardFamily* f = standardFamily(family);
    return f ? QString::fromLatin1(f->family) : QString();
}

QByteArray standardBaseFont(const FontRequest& request)
{
    const StandardFamily* f = standardFamily(request.family);
    // Bold adds 1 and italic 2, so bold italic Times takes entry 3, "Times-BoldItalic". The result
    // is empty for a family outside the table.
    return f ? QByteArray(f->faces[(request.bold ? 1 : 0) + (request.italic ? 2 : 0)]) : QByteArray();
}

int winAnsiCode(char32_t c)
{
    // Gives -1 for what the encoding cannot show. The euro sign, U+20AC, gives 128; controls and
    // characters above 0xFFFF are refused before the lookup.
    if (c < 0x20 || c > 0xFFFF)
        return -1;
    const int code = fz_windows_1252_from_unicode(int(c));
    return code >= 0x20 ? code : -1;
}

// Gives a width in thousandths of the em, from a table built once for each base font. Codes below
// 32 and codes without a character keep 500, as do those not reached when MuPDF fails; that table
// is cached too.
double standardWidth(const QByteArray& baseFont, int code)
{
    static std::mutex mutex;
    static std::map<QByteArray, std::array<float, 256>> tables;
    std::lock_guard l(mutex);
    auto found = tables.find(baseFont);
    if (found == tables.end()) {
        std::array<float, 256> widths {};
        widths.fill(500);
        try {
            run([&](fz_context* c) {
                fz_font* font = fz_new_base14_font(c, baseFont.constData());
                fz_try(c)
                {
                    for (int i = 32; i < 256; ++i) {
                        const int u = fz_unicode_from_windows_1252[i];
                        if (u > 0)
                            widths[size_t(i)]
                                = 1000 * fz_advance_glyph(c, font, fz_encode_character(c, font, u), 0);
                    }
                }
                fz_always(c)
                {
                    fz_drop_font(c, font);
                }
                fz_catch(c)
                {
                    fz_rethrow(c);
                }
            });
        } catch (const PDFError&) {
        }
        found = tables.emplace(baseFont, widths).first;
    }
    // The clamp keeps the index in range: -1 from winAnsiCode reads entry 0 and gives 500.
    return found->second[size_t(std::clamp(code, 0, 255))];
}

FaceChoice chooseFaces(const FontRequest& request, const QString& text)
{
    // Tries for one face that shows the whole text, since mixed fonts look uneven, and splits the
    // text only when that fails. With no usable face the result has no faces and no unit
    // assignments, which callers must handle.
    FaceChoice choice;
    const std::vector<TrueTypeFile>& candidates = candidatesFor(request);
    const FacePtr builtin = builtinFallbackFace();
    std::vector<char32_t> wanted;
    // Each character is listed once, so later checks depend on the distinct characters and not on
    // the text's length. An empty list is satisfied by the first font that loads.
    for (char32_t c : text.toUcs4())
        if (!needsNoGlyph(c) && std::find(wanted.begin(), wanted.end(), c) == wanted.end())
            wanted.push_back(c);
    // Gives the face's place in the result, adding it on first use, so the list holds just the
    // faces that carry something.
    auto indexOf = [&](const FacePtr& face) {
        auto at = std::find(choice.faces.begin(), choice.faces.end(), face);
        if (at != choice.faces.end())
            return int(at - choice.faces.begin());
        choice.faces.push_back(face);
        return int(choice.faces.size() - 1);
    };
    // The closest font that has every character draws them all.
    FacePtr whole;
    FacePtr first; // the closest usable font, which carries what none has
    for (const TrueTypeFile& c : candidates) {
        const bool all = std::all_of(
            wanted.begin(), wanted.end(), [&](char32_t u) { return FcCharSetHasChar(c.charset.get(), u); });
        // Once a fallback is known, fonts with gaps are passed over without opening their files.
        if (!all && first)
            continue;
        FacePtr face = loadFace(c.file, c.index);
        if (!face)
            continue;
        if (!first)
            first = face;
        // Fontconfig's list of characters only preselects; the loaded face must confirm each one.
        if (all && std::all_of(wanted.begin(), wanted.end(), [&](char32_t u) { return face->has(u); })) {
            whole = face;
            break;
        }
    }
    // The built-in font is tried after the machine's fonts, and also serves as the fallback when
    // none of them loads.
    if (!whole && builtin
        && std::all_of(wanted.begin(), wanted.end(), [&](char32_t u) { return builtin->has(u); }))
        whole = builtin;
    if (!first)
        first = builtin;
    if (!first)
        return choice;
    if (whole) {
        choice.faces.push_back(whole);
        choice.byUnit.assign(size_t(text.size()), 0);
        return choice;
    }
    // Else each character in the closest font that has it.
    std::map<char32_t, int> chosen;
    // Remembers the answer for each character, which saves repeated searches and puts a missing
    // character in the report once.
    auto faceFor = [&](char32_t u) -> int {
        auto known = chosen.find(u);
        if (known != chosen.end())
            return known->second;
        FacePtr face;
        for (const TrueTypeFile& c : candidates) {
            if (!FcCharSetHasChar(c.charset.get(), u))
                continue;
            FacePtr f = loadFace(c.file, c.index);
            if (f && f->has(u)) {
                face = f;
                break;
            }
        }
        if (!face && builtin && builtin->has(u))
            face = builtin;
        if (!face) {
            // A character no font has is still given a face, so its units have a valid index; it
            // is listed as missing unless it needs no glyph.
            face = first;
            if (!needsNoGlyph(u))
                choice.missing.push_back(u);
        }
        return chosen[u] = indexOf(face);
    };
    choice.byUnit.assign(size_t(text.size()), -1);
    int previous = -1;
    for (int i = 0; i < text.size();) {
        const char32_t u = text.at(i).isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : char32_t(text.at(i).unicode());
        // byUnit follows the QString's units, not its characters: U+1F600 takes two units and both
        // get the same face.
        const int units = u > 0xFFFF ? 2 : 1;
        // Marks and invisible characters stay with what they belong to.
        int face = previous >= 0 && (needsNoGlyph(u) || (isMark(u) && choice.faces[size_t(previous)]->has(u)))
            ? previous
            : faceFor(u);
        for (int k = 0; k < units; ++k)
            choice.byUnit[size_t(i + k)] = face;
        previous = face;
        i += units;
    }
    return choice;
}

// ---- the document's fonts ----

AppearanceFontRegistry::Embedded& AppearanceFontRegistry::entry(const FacePtr& face)
{
    // Comparing pointers is enough because loadFace returns one shared face for each file and
    // index.
    for (auto& e : m_fonts)
        if (e.face == face)
            return e;
    m_fonts.push_back(Embedded { face, {}, {}, {}, {}, 0, 0 });
    return m_fonts.back();
}

// Codes start at 1 and code n uses entry n - 1 of the three parallel lists. The text is part of
// the key, so one glyph used for two different texts gets two codes and each can be extracted
// correctly. The width of the first request stays; a later advance for the same pair is ignored.
std::pair<unsigned, double> AppearanceFontRegistry::code(
    const FacePtr& face, unsigned glyph, const QString& text, double advance)
{
    Embedded& e = entry(face);
    auto found = e.codes.find({ glyph, text });
    if (found != e.codes.end())
        return { found->second, e.widths[found->second - 1] };
    // Codes end at 0xFFFE to fit two bytes. After that the answer is code 0, the missing glyph,
    // with a width of 1000.
    if (e.glyphs.size() >= 0xFFFE)
        return { 0, 1000 };
    // Limited before rounding so the conversion to int cannot overflow; a value that is not finite
    // becomes 0.
    const int width = std::isfinite(advance) ? int(std::lround(std::clamp(advance, -10000.0, 10000.0))) : 0;
    e.glyphs.push_back(glyph);
    e.texts.push_back(text);
    e.widths.push_back(width);
    const unsigned code = unsigned(e.glyphs.size());
    e.codes.emplace(std::pair(glyph, text), code);
    return { code, width };
}

namespace {
// Whether an object number still holds a font dictionary of this subtype.
bool stillFont(fz_context* c, pdf_document* doc, int num, pdf_obj* subtype)
{
    // The remembered number may since have been freed or given to something else, so the object is
    // loaded and checked before it is used again. Number 0 means no font has been made yet.
    if (num <= 0 || num >= pdf_xref_len(c, doc))
        return false;
    pdf_obj* o = pdf_load_object(c, doc, num);
    const bool ok = pdf_is_dict(c, o) && pdf_name_eq(c, pdf_dict_get(c, o, PDF_NAME(Subtype)), subtype);
    pdf_drop_obj(c, o);
    return ok;
}

} // namespace

// Returns a new reference to the embedded font, which covers all codes handed out so far.
pdf_obj* AppearanceFontRegistry::fontObject(pdf_document* doc, const FacePtr& face)
{
    Embedded& e = entry(face);
    const int known = e.objectNumber;
    // Reused when no code was added since the object was written and the object is still a font.
    // The count is enough to tell, because codes are only appended.
    if (e.objectCodes == e.glyphs.size()
        && run([&](fz_context* c) { return stillFont(c, doc, known, PDF_NAME(Type0)); }))
        return run([&](fz_context* c) { return pdf_new_indirect(c, doc, known, 0); });
    UnicodeTextFonts::Embedded described
        = subsetFont(face->face, face->font, face->identity, e.glyphs, e.texts);
    // The widths recorded with the codes are used, so the font agrees with what code returned to
    // the callers who laid out the text.
    described.widths = e.widths;
    pdf_obj* made = run([&](fz_context* c) { return addType0Font(c, doc, described); });
    // The superset takes the place of the font made before (its codes are
    // the first ones of the superset's).
    if (run([&](fz_context* c) { return stillFont(c, doc, known, PDF_NAME(Type0)); })) {
        // The old object number is kept, so appearances that already refer to it go on working and
        // show the same glyphs.
        run([&](fz_context* c) { replaceType0Font(c, doc, known, made); });
        e.objectCodes = e.glyphs.size();
        return run([&](fz_context* c) { return pdf_new_indirect(c, doc, known, 0); });
    }
    // Reached for the first font or when the old object is gone; the new number is the one later
    // calls check.
    e.objectNumber = pdf_to_num(ctx(), made);
    e.objectCodes = e.glyphs.size();
    return made;
}

// Returns a new reference to a standard font, which needs no font file. The object is reused while
// its remembered number still holds a Type1 font.
pdf_obj* AppearanceFontRegistry::standardFontObject(pdf_document* doc, const QByteArray& baseFont)
{
    auto found = m_standard.find(baseFont);
    const int known = found != m_standard.end() ? found->second : 0;
    if (known && run([&](fz_context* c) { return stillFont(c, doc, known, PDF_NAME(Type1)); }))
        return run([&](fz_context* c) { return pdf_new_indirect(c, doc, known, 0); });
    const char* base = baseFont.constData();
    pdf_obj* font = run([&](fz_context* c) {
        pdf_obj* f = pdf_add_new_dict(c, doc, 4);
        fz_try(c)
        {
            pdf_dict_put(c, f, PDF_NAME(Type), PDF_NAME(Font));
            pdf_dict_put(c, f, PDF_NAME(Subtype), PDF_NAME(Type1));
            pdf_dict_put_name(c, f, PDF_NAME(BaseFont), base);
            // Matches the codes winAnsiCode produces; another encoding here would show different
            // characters.
            pdf_dict_put(c, f, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
        }
        fz_catch(c)
        {
            pdf_drop_obj(c, f);
            fz_rethrow(c);
        }
        return f;
    });
    // operator[] replaces a stale number as well as adding a new one.
    m_standard[baseFont] = pdf_to_num(ctx(), font);
    return font;
}

// True on the first call for this document and false afterwards, so a report of missing characters
// can be given once.
bool AppearanceFontRegistry::firstMissingReport()
{
    const bool first = !m_reportedMissing;
    m_reportedMissing = true;
    return first;
}

AppearanceFontRegistry& appearanceFonts(DocCore& core)
{
    // Created on first use and then kept by the document's core, so its codes and object numbers
    // last as long as they are needed there.
    if (!core.appearanceFonts)
        core.appearanceFonts = std::make_shared<AppearanceFontRegistry>();
    return *core.appearanceFonts;
}

} // namespace plat::mu
