#include "platform/pdf/UnicodeTextFonts.h"

#include "platform/pdf/FontEmbedding.h"

#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb.h>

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
        std::vector<QString> characters;
        for (char32_t c : f->characters)
            characters.push_back(QString::fromUcs4(&c, 1));
        Embedded e = mu::subsetFont(f->face, f->font, f->file, f->glyphs, characters);
        e.resourceName = f->resourceName;
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace plat
