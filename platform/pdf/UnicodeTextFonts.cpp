/*
 * Turns text into two-byte codes in fonts found on the machine and remembers which glyph and
 * characters each code stands for. A caller splits a line with visualRuns() and passes each run
 * with its direction to encode(), which picks fonts through fontFor(), shapes with HarfBuzz and
 * hands out codes. The fonts and codes live as long as the object, so later calls reuse them.
 * embedded() reads those tables and therefore belongs after the last encode() whose codes are to
 * be written.
 */
#include "platform/pdf/UnicodeTextFonts.h"

#include "platform/pdf/AppearanceFonts.h"
#include "platform/pdf/FontEmbedding.h"

#include <harfbuzz/hb-ot.h>
#include <unicode/ubidi.h>

#include <algorithm>

namespace plat {

// One loaded font and the codes given out in it. characters and glyphs grow together, one entry
// per code; entries must not be removed or reordered, because codes already returned point at
// them.
struct UnicodeTextFonts::Font
{
    QByteArray file;
    int index = 0;
    QByteArray resourceName;
    mu::FacePtr face;
    std::vector<QString> characters; // by code - 1 (empty: a cluster's later glyph)
    std::vector<unsigned> glyphs; // by code - 1

    bool has(char32_t c) const { return face->has(c); }
};

UnicodeTextFonts::UnicodeTextFonts() = default;
UnicodeTextFonts::~UnicodeTextFonts() = default;

UnicodeTextFonts::Font* UnicodeTextFonts::load(const QByteArray& file, int index)
{
    for (const auto& f : m_fonts)
        if (f->file == file && f->index == index)
            return f.get();
    mu::FacePtr face = mu::loadFace(file, index);
    if (!face)
        return nullptr;
    auto font = std::make_unique<Font>();
    font->file = file;
    font->index = index;
    font->face = std::move(face);
    // Fonts are not removed from m_fonts, so the count gives each a name of its own: "VU1", then
    // "VU2".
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
    Font* found = nullptr;
    // A font that is already loaded serves as the carrier, so no further one is loaded just to
    // show a missing-glyph box.
    Font* carrier = m_fonts.empty() ? nullptr : m_fonts.front().get();
    for (const mu::TrueTypeFile& candidate : mu::trueTypeFiles(pattern)) {
        const bool covers = candidate.charset && FcCharSetHasChar(candidate.charset.get(), c);
        if (!covers && carrier)
            continue;
        Font* font = load(candidate.file, candidate.index);
        if (!font)
            continue;
        // The loaded face has the last word: a candidate whose charset lists the character is
        // passed over if the face lacks it.
        if (font->has(c)) {
            found = font;
            break;
        }
        if (!carrier)
            carrier = font;
    }
    // Null only if no font was loaded before and no candidate could be loaded now.
    return found ? found : carrier;
}

std::vector<UnicodeTextFonts::Shown> UnicodeTextFonts::encode(const QString& text, bool rightToLeft)
{
    // Stretches of one font in reading order: a character stays in the font
    // of the one before when that font has it (spaces, marks, punctuation).
    const QList<uint> ucs4 = text.toUcs4();
    struct Stretch
    {
        Font* font;
        qsizetype from, to;
    };
    std::vector<Stretch> stretches;
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        const char32_t c = ucs4[i];
        // Staying in the previous font keeps stretches long, which matters because letters join
        // and marks attach only within one shaped stretch.
        Font* font = !stretches.empty() && stretches.back().font->has(c) ? stretches.back().font : fontFor(c);
        if (!font)
            return {};
        if (!stretches.empty() && stretches.back().font == font)
            stretches.back().to = i + 1;
        else
            stretches.push_back({ font, i, i + 1 });
    }
    // HarfBuzz already returns the glyphs of a right-to-left stretch from left to right, so only
    // the order of the stretches has to be turned.
    if (rightToLeft)
        std::reverse(stretches.begin(), stretches.end());

    std::vector<Shown> out;
    hb_buffer_t* buffer = hb_buffer_create();
    for (const Stretch& s : stretches) {
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the stretch as a window, so HarfBuzz sees the neighbouring
        // characters when it chooses joined forms. Cluster values then count from the start of the
        // text, not of the stretch, hence the s.from subtracted below.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(ucs4.constData()), int(ucs4.size()),
            unsigned(s.from), int(s.to - s.from));
        hb_buffer_guess_segment_properties(buffer);
        // Set after the guess, which also fills in a direction: the caller's has to win, since
        // digits or punctuation alone do not tell it.
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // At this level marks are not merged into their base letter's cluster beforehand, so
        // characters can be matched to glyphs more finely.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_shape(s.font->face->font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        std::vector<qsizetype> starts; // of the clusters, ascending
        for (unsigned k = 0; k < count; ++k)
            starts.push_back(qsizetype(info[k].cluster));
        // Right-to-left glyphs come with descending clusters and several glyphs can share one, so
        // the starts are sorted and made unique for the search below. In a stretch [0, 4) with
        // clusters 0 0 2 3, the first glyph gets characters 0 and 1, the second none, and the last
        // ends at s.to.
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        // The characters of a cluster go with the first of its glyphs shown;
        // its other glyphs show none of their own.
        std::vector<char> given(size_t(s.to - s.from) + 1, 0);
        Shown shown { s.font->resourceName, {} };
        for (unsigned k = 0; k < count; ++k) {
            const qsizetype cluster = qsizetype(info[k].cluster);
            const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
            const qsizetype end = next == starts.end() ? s.to : *next;
            QString characters;
            char& done = given[size_t(cluster - s.from)];
            if (!done) {
                characters = QString::fromUcs4(
                    reinterpret_cast<const char32_t*>(ucs4.constData()) + cluster, end - cluster);
                done = 1;
            }
            // The characters are part of the key: one glyph shown for two different characters
            // needs two codes, or text extraction would give back the same character for both.
            const auto key = std::make_tuple(s.font, unsigned(info[k].codepoint), characters);
            auto known = m_codes.find(key);
            if (known == m_codes.end()) {
                // Codes must fit two bytes, so a font takes at most 65535 of them. When they run
                // out the result is empty, as it is when no font is found.
                if (s.font->characters.size() >= 0xFFFF) {
                    hb_buffer_destroy(buffer);
                    return {};
                }
                s.font->characters.push_back(characters);
                s.font->glyphs.push_back(info[k].codepoint);
                // The size after the push is the code, so codes start at 1 and entry code - 1
                // describes it.
                known = m_codes.emplace(key, unsigned(s.font->characters.size())).first;
            }
            // High byte first: code 258 becomes the bytes 1 and 2.
            shown.codes += char(known->second >> 8);
            shown.codes += char(known->second & 0xFF);
        }
        if (!out.empty() && out.back().font == shown.font)
            out.back().codes += shown.codes;
        else
            out.push_back(std::move(shown));
    }
    hb_buffer_destroy(buffer);
    return out;
}

std::vector<UnicodeTextFonts::DirectionalRun> UnicodeTextFonts::visualRuns(const QString& line)
{
    std::vector<DirectionalRun> out;
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(line.size()), 0, &status);
    // ICU keeps a pointer to the text instead of copying it, so line has to outlive bidi.
    if (U_SUCCESS(status))
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(line.utf16()), int32_t(line.size()), UBIDI_LTR,
            nullptr, &status);
    const int32_t runs = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
    for (int32_t r = 0; U_SUCCESS(status) && r < runs; ++r) {
        int32_t start = 0, length = 0;
        const UBiDiDirection d = ubidi_getVisualRun(bidi, r, &start, &length);
        // The runs come in visual order, but the text inside each stays in reading order, as
        // encode() expects it.
        out.push_back({ line.mid(start, length), d == UBIDI_RTL });
    }
    if (bidi)
        ubidi_close(bidi);
    // If ICU fails, the line is still shown, as a single left-to-right run; an empty line gives no
    // runs.
    if (!U_SUCCESS(status) || out.empty())
        return line.isEmpty() ? std::vector<DirectionalRun> {}
                              : std::vector<DirectionalRun> { { line, false } };
    return out;
}

std::vector<UnicodeTextFonts::Embedded> UnicodeTextFonts::embedded() const
{
    std::vector<Embedded> out;
    for (const auto& f : m_fonts) {
        // A font can be loaded without giving out a code, for example when its face turned out to
        // lack the character; it is not embedded.
        if (f->characters.empty())
            continue;
        Embedded e = mu::subsetFont(f->face->face, f->face->font, f->file, f->glyphs, f->characters);
        e.resourceName = f->resourceName;
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace plat
