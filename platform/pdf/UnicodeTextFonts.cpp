#include "platform/pdf/UnicodeTextFonts.h"

#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb-subset.h>
#include <harfbuzz/hb.h>

#include <QCryptographicHash>

#include <algorithm>

namespace plat {

struct UnicodeTextFonts::Font
{
    QByteArray file;
    int index = 0;
    QByteArray resourceName;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    std::vector<char32_t> characters; // by code - 1
    std::vector<unsigned> glyphs; // by code - 1

    ~Font()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    bool has(char32_t c, unsigned* glyph = nullptr) const
    {
        hb_codepoint_t g = 0;
        const bool found = hb_font_get_nominal_glyph(font, c, &g) && g != 0;
        if (glyph)
            *glyph = found ? g : 0;
        return found;
    }
};

namespace {

bool hasTable(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* table = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return has;
}

int toThousand(double units, unsigned upem)
{
    return int(std::lround(units * 1000.0 / std::max(1u, upem)));
}

// A PostScript name fit for a PDF name: letters, digits and hyphens.
QByteArray postScriptName(hb_face_t* face)
{
    char buffer[128] = {};
    unsigned length = sizeof buffer;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, buffer);
    QByteArray name;
    for (const char* p = buffer; *p && name.size() < 100; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-')
            name += *p;
    return name.isEmpty() ? QByteArray("Font") : name;
}

} // namespace

UnicodeTextFonts::UnicodeTextFonts() = default;
UnicodeTextFonts::~UnicodeTextFonts() = default;

UnicodeTextFonts::Font* UnicodeTextFonts::load(const QByteArray& file, int index)
{
    for (const auto& f : m_fonts)
        if (f->file == file && f->index == index)
            return f.get();
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.constData());
    if (!blob)
        return nullptr;
    auto font = std::make_unique<Font>();
    font->file = file;
    font->index = index;
    font->blob = blob;
    font->face = hb_face_create(blob, unsigned(std::max(0, index)));
    // Only TrueType outlines go into a CIDFontType2.
    if (hb_face_get_glyph_count(font->face) == 0 || !hasTable(font->face, HB_TAG('g', 'l', 'y', 'f'))
        || !hasTable(font->face, HB_TAG('l', 'o', 'c', 'a')))
        return nullptr;
    font->font = hb_font_create(font->face);
    font->resourceName = "VU" + QByteArray::number(m_fonts.size() + 1);
    m_fonts.push_back(std::move(font));
    return m_fonts.back().get();
}

UnicodeTextFonts::Font* UnicodeTextFonts::fontFor(char32_t c)
{
    for (const auto& f : m_fonts)
        if (f->has(c))
            return f.get();
    // The machine's sans-serif fonts in fontconfig's order for the character;
    // with none that has it, the first that can be embedded carries its box.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    Font* found = nullptr;
    Font* carrier = m_fonts.empty() ? nullptr : m_fonts.front().get();
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcPattern* candidate = set->fonts[i];
        FcChar8* format = nullptr;
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        if (FcPatternGetString(candidate, FC_FONTFORMAT, 0, &format) != FcResultMatch
            || qstrcmp(reinterpret_cast<const char*>(format), "TrueType") != 0
            || FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        const bool covers = FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) == FcResultMatch
            && FcCharSetHasChar(charset, c);
        if (!covers && carrier)
            continue;
        Font* font = load(QByteArray(reinterpret_cast<const char*>(file)), index);
        if (!font)
            continue;
        if (font->has(c))
            found = font;
        else if (!carrier)
            carrier = font;
    }
    if (set)
        FcFontSetDestroy(set);
    return found ? found : carrier;
}

std::vector<UnicodeTextFonts::Shown> UnicodeTextFonts::encode(const QString& text)
{
    std::vector<Shown> out;
    for (char32_t c : text.toUcs4()) {
        auto known = m_codes.find(c);
        if (known == m_codes.end()) {
            Font* font = fontFor(c);
            if (!font || font->characters.size() >= 0xFFFF)
                return {};
            unsigned glyph = 0;
            font->has(c, &glyph);
            font->characters.push_back(c);
            font->glyphs.push_back(glyph);
            known = m_codes.emplace(c, std::pair(font, unsigned(font->characters.size()))).first;
        }
        const auto [font, code] = known->second;
        if (out.empty() || out.back().font != font->resourceName)
            out.push_back(Shown { font->resourceName, {} });
        out.back().codes += char(code >> 8);
        out.back().codes += char(code & 0xFF);
    }
    return out;
}

std::vector<UnicodeTextFonts::Embedded> UnicodeTextFonts::embedded() const
{
    std::vector<Embedded> out;
    for (const auto& f : m_fonts) {
        if (f->characters.empty())
            continue;
        Embedded e;
        e.resourceName = f->resourceName;
        const unsigned upem = hb_face_get_upem(f->face);
        for (size_t i = 0; i < f->characters.size(); ++i) {
            const char32_t c = f->characters[i];
            e.characters.push_back(QString::fromUcs4(&c, 1));
            e.widths.push_back(toThousand(hb_font_get_glyph_h_advance(f->font, f->glyphs[i]), upem));
        }
        hb_position_t position = 0;
        if (hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &position))
            e.ascent = toThousand(position, upem);
        if (hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &position))
            e.descent = toThousand(position, upem);
        e.capHeight = hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &position)
            ? toThousand(position, upem)
            : e.ascent;
        {
            hb_blob_t* head = hb_face_reference_table(f->face, HB_TAG('h', 'e', 'a', 'd'));
            unsigned length = 0;
            const auto* d = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
            if (length >= 44) {
                auto at = [&](int o) { return double(int16_t(uint16_t(d[o] << 8 | d[o + 1]))); };
                e.bbox = QRectF(QPointF(toThousand(at(36), upem), toThousand(at(38), upem)),
                    QPointF(toThousand(at(40), upem), toThousand(at(42), upem)));
            }
            hb_blob_destroy(head);
        }

        // The subset keeps the glyphs shown (and the missing-glyph box);
        // codes then point to the glyphs' new numbers.
        e.glyphs = f->glyphs;
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        if (input) {
            hb_set_t* glyphs = hb_subset_input_glyph_set(input);
            for (unsigned g : f->glyphs)
                hb_set_add(glyphs, g);
            hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
            for (hb_tag_t tag : { HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                     HB_TAG('G', 'D', 'E', 'F'), HB_TAG('c', 'm', 'a', 'p'), HB_TAG('n', 'a', 'm', 'e') })
                hb_set_add(dropped, tag);
            hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
            if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(f->face, input)) {
                if (hb_face_t* subset = hb_subset_plan_execute_or_fail(plan)) {
                    const hb_map_t* renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan);
                    for (unsigned& g : e.glyphs) {
                        const hb_codepoint_t n = hb_map_get(renumbered, g);
                        g = n == HB_MAP_VALUE_INVALID ? 0 : n;
                    }
                    hb_blob_t* blob = hb_face_reference_blob(subset);
                    unsigned length = 0;
                    const char* data = hb_blob_get_data(blob, &length);
                    e.fontFile = QByteArray(data, int(length));
                    hb_blob_destroy(blob);
                    hb_face_destroy(subset);
                }
                hb_subset_plan_destroy(plan);
            }
            hb_subset_input_destroy(input);
        }
        if (e.fontFile.isEmpty())
            e.glyphs = f->glyphs; // written without the file: a reader finds the font by name

        // A subset's name starts with a tag of six capitals told by its glyphs.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(f->file);
        for (char32_t c : f->characters)
            hash.addData(QByteArray::number(uint(c)));
        const QByteArray digest = hash.result();
        QByteArray tag;
        for (int i = 0; i < 6; ++i)
            tag += char('A' + uchar(digest[i]) % 26);
        e.baseFont = tag + '+' + postScriptName(f->face);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace plat
