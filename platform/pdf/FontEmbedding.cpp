/*
 * Turns glyphs chosen by a caller into a Type0 font inside a PDF. The subsetting step measures the
 * glyphs with HarfBuzz, cuts the font file down to them and fills one description. From that
 * description two byte strings are made, one from codes to glyphs and one from codes to text, and
 * the dictionary builder stores them as streams beside the font file. All of them share one
 * numbering: entry i of the glyphs, characters and widths belongs to code i + 1, and code 0 stays
 * with the missing-glyph box. A finished font can then take over the object number of an earlier
 * one.
 */
#include "platform/pdf/FontEmbedding.h"

#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb-subset.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace plat::mu {

namespace {

// Writes the UTF-16 code units high byte first, as a ToUnicode map needs them. A character beyond
// U+FFFF is two units in a QString and so comes out as its surrogate pair: "A" gives <0041>,
// U+1F600 gives <D83DDE00>.
QByteArray utf16Hex(const QString& s)
{
    QByteArray b;
    for (QChar ch : s) {
        b += char(ch.unicode() >> 8);
        b += char(ch.unicode() & 0xFF);
    }
    return '<' + b.toHex().toUpper() + '>';
}

// PDF counts glyph measures in thousandths of the em, whatever the font's own units: 1229 units at
// 2048 per em give 600. The max keeps a upem of 0 from dividing by zero.
int toThousand(double units, unsigned upem)
{
    return int(std::lround(units * 1000.0 / std::max(1u, upem)));
}

// A PostScript name fit for a PDF name: letters, digits and hyphens.
QByteArray postScriptName(hb_face_t* face)
{
    // Zeroed, so that a face without the name leaves an empty string and the loop below ends at
    // once, giving "Font".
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

// The map from the font's codes to the characters they show.
QByteArray toUnicodeCMap(const UnicodeTextFonts::Embedded& font)
{
    QByteArray m = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Codes that show no text of their own (a cluster's further glyphs) are left out.
    std::vector<unsigned> shown;
    // Collects indexes rather than codes; the 1 that turns an index into a code is added when the
    // line is written.
    for (size_t i = 0; i < font.characters.size(); ++i)
        if (!font.characters[i].isEmpty())
            shown.push_back(unsigned(i));
    // A CMap allows at most 100 entries in one bfchar block, so 250 shown codes make blocks of
    // 100, 100 and 50, each headed by its own count.
    for (size_t start = 0; start < shown.size(); start += 100) {
        const size_t end = std::min(shown.size(), start + 100);
        m += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            // Index 9 is code 10 and is written <000A>. The four digits match the two-byte code
            // space declared above.
            const unsigned code = shown[i] + 1;
            m += '<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> "
                + utf16Hex(font.characters[shown[i]]) + '\n';
        }
        m += "endbfchar\n";
    }
    m += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return m;
}

// The map from the font's codes to the glyphs of its file (two bytes each).
QByteArray codesToGlyphs(const UnicodeTextFonts::Embedded& font)
{
    // One entry more than there are glyphs: the zeros of entry 0 stay, so code 0 shows glyph 0.
    // Glyph 300 for code 1 fills bytes 2 and 3 with 01 and 2C, high byte first as CIDToGIDMap
    // requires.
    QByteArray map(int(2 * (font.glyphs.size() + 1)), 0);
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        map[int(2 * (i + 1))] = char(font.glyphs[i] >> 8);
        map[int(2 * (i + 1) + 1)] = char(font.glyphs[i] & 0xFF);
    }
    return map;
}

// A Type0 font (Identity-H) over a CIDFontType2 of the embedded TrueType
// subset, codes mapped to its glyphs and back to their characters. New
// reference to the indirect font dictionary.
// fontFile (none: not embedded), codes (codesToGlyphs) and unicode
// (toUnicodeCMap) hold the font's streams.
pdf_obj* addType0Font(fz_context* c, pdf_document* doc, const UnicodeTextFonts::Embedded& font,
    fz_buffer* file, fz_buffer* codes, fz_buffer* unicodeMap)
{
    pdf_obj* type0 = nullptr;
    // Made before fz_try and not assigned again, so it needs no fz_var. The pointers set inside
    // the try do, or their values could be lost when MuPDF jumps to the cleanup.
    pdf_obj* descriptor = pdf_new_dict(c, doc, 10);
    pdf_obj* cidFont = nullptr;
    pdf_obj* fontFile = nullptr;
    pdf_obj* map = nullptr;
    pdf_obj* unicode = nullptr;
    pdf_obj* lengths = nullptr;
    fz_var(type0);
    fz_var(cidFont);
    fz_var(fontFile);
    fz_var(map);
    fz_var(unicode);
    fz_var(lengths);
    fz_try(c)
    {
        pdf_dict_put(c, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
        pdf_dict_put_name(c, descriptor, PDF_NAME(FontName), font.baseFont.constData());
        pdf_dict_put_int(c, descriptor, PDF_NAME(Flags), 4); // symbolic
        pdf_dict_put_rect(c, descriptor, PDF_NAME(FontBBox), toFz(font.bbox));
        pdf_dict_put_int(c, descriptor, PDF_NAME(ItalicAngle), 0);
        pdf_dict_put_int(c, descriptor, PDF_NAME(Ascent), font.ascent);
        pdf_dict_put_int(c, descriptor, PDF_NAME(Descent), font.descent);
        pdf_dict_put_int(c, descriptor, PDF_NAME(CapHeight), font.capHeight);
        pdf_dict_put_int(c, descriptor, PDF_NAME(StemV), 80);
        if (file) {
            // Length1 is the font file's length before any compression, which a TrueType FontFile2
            // stream has to state.
            lengths = pdf_new_dict(c, doc, 1);
            pdf_dict_put_int(c, lengths, PDF_NAME(Length1), int(fz_buffer_storage(c, file, nullptr)));
            fontFile = pdf_add_stream(c, doc, file, lengths, 0);
            pdf_dict_put(c, descriptor, PDF_NAME(FontFile2), fontFile);
        }

        cidFont = pdf_add_new_dict(c, doc, 8);
        pdf_dict_put(c, cidFont, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, cidFont, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
        pdf_dict_put_name(c, cidFont, PDF_NAME(BaseFont), font.baseFont.constData());
        pdf_obj* info = pdf_dict_put_dict(c, cidFont, PDF_NAME(CIDSystemInfo), 3);
        pdf_dict_put_string(c, info, PDF_NAME(Registry), "Adobe", 5);
        pdf_dict_put_string(c, info, PDF_NAME(Ordering), "Identity", 8);
        pdf_dict_put_int(c, info, PDF_NAME(Supplement), 0);
        // The descriptor becomes an indirect object here and the dictionary takes over that new
        // reference. The reference made at the top is still held and is dropped in the cleanup.
        pdf_dict_put_drop(c, cidFont, PDF_NAME(FontDescriptor), pdf_add_object(c, doc, descriptor));
        pdf_dict_put_int(c, cidFont, PDF_NAME(DW), 1000);
        // W has the form [1 [w1 w2 ...]]: the widths run on from code 1, in the order of
        // font.widths. Code 0 is not listed and takes the default width of 1000.
        pdf_obj* w = pdf_dict_put_array(c, cidFont, PDF_NAME(W), 2);
        pdf_array_push_int(c, w, 1);
        pdf_obj* widths = pdf_array_push_array(c, w, int(font.widths.size()));
        for (int width : font.widths)
            pdf_array_push_int(c, widths, width);
        // Needed because the subset numbers its glyphs anew: under Identity-H a code is the CID,
        // and this stream leads from there to the glyph.
        map = pdf_add_stream(c, doc, codes, nullptr, 0);
        pdf_dict_put(c, cidFont, PDF_NAME(CIDToGIDMap), map);

        type0 = pdf_add_new_dict(c, doc, 6);
        pdf_dict_put(c, type0, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, type0, PDF_NAME(Subtype), PDF_NAME(Type0));
        pdf_dict_put_name(c, type0, PDF_NAME(BaseFont), font.baseFont.constData());
        pdf_dict_put(c, type0, PDF_NAME(Encoding), PDF_NAME(Identity_H));
        pdf_array_push(c, pdf_dict_put_array(c, type0, PDF_NAME(DescendantFonts), 1), cidFont);
        unicode = pdf_add_stream(c, doc, unicodeMap, nullptr, 0);
        pdf_dict_put(c, type0, PDF_NAME(ToUnicode), unicode);
    }
    fz_always(c)
    {
        // The dictionaries hold references of their own, so these are dropped on success and
        // failure alike. Only type0 passes to the caller, which is why it is dropped in the catch
        // alone.
        pdf_drop_obj(c, descriptor);
        pdf_drop_obj(c, cidFont);
        pdf_drop_obj(c, fontFile);
        pdf_drop_obj(c, map);
        pdf_drop_obj(c, unicode);
        pdf_drop_obj(c, lengths);
    }
    fz_catch(c)
    {
        pdf_drop_obj(c, type0);
        fz_rethrow(c);
    }
    return type0;
}

// Makes both maps from the same description, so their codes agree, wraps them in buffers and calls
// the overload above. That call is the last step in the try, so a failure leaves no font for this
// function to release.
pdf_obj* addType0Font(fz_context* c, pdf_document* doc, const UnicodeTextFonts::Embedded& font)
{
    const QByteArray codes = codesToGlyphs(font), unicode = toUnicodeCMap(font);
    fz_buffer* file = nullptr;
    fz_buffer* codesBuffer = nullptr;
    fz_buffer* unicodeBuffer = nullptr;
    pdf_obj* made = nullptr;
    fz_var(file);
    fz_var(codesBuffer);
    fz_var(unicodeBuffer);
    fz_try(c)
    {
        // Without font data file stays null, and the descriptor is then written without a
        // FontFile2.
        if (!font.fontFile.isEmpty())
            file = fz_new_buffer_from_copied_data(c,
                reinterpret_cast<const unsigned char*>(font.fontFile.constData()),
                size_t(font.fontFile.size()));
        codesBuffer = fz_new_buffer_from_copied_data(
            c, reinterpret_cast<const unsigned char*>(codes.constData()), size_t(codes.size()));
        unicodeBuffer = fz_new_buffer_from_copied_data(
            c, reinterpret_cast<const unsigned char*>(unicode.constData()), size_t(unicode.size()));
        made = addType0Font(c, doc, font, file, codesBuffer, unicodeBuffer);
    }
    fz_always(c)
    {
        fz_drop_buffer(c, file);
        fz_drop_buffer(c, codesBuffer);
        fz_drop_buffer(c, unicodeBuffer);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
    return made;
}

// Puts the font object made (a new reference, dropped here) in the place of
// the earlier font num, whose own objects (descendant, descriptor, font
// file, maps) are freed, and frees the one made: what showed the earlier
// font shows the new one, and a file carries the font once.
void replaceType0Font(fz_context* c, pdf_document* doc, int num, pdf_obj* made)
{
    pdf_obj* old = pdf_load_object(c, doc, num);
    fz_try(c)
    {
        // The numbers are noted before anything changes, since the earlier dictionary that leads
        // to these objects is about to be replaced. Direct objects have no number and are passed
        // over; five notes at most fit the eight places.
        int parts[8];
        int n = 0;
        const auto note = [&](pdf_obj* o) {
            if (pdf_is_indirect(c, o) && n < 8)
                parts[n++] = pdf_to_num(c, o);
        };
        pdf_obj* descendant = pdf_array_get(c, pdf_dict_get(c, old, PDF_NAME(DescendantFonts)), 0);
        pdf_obj* descriptor = pdf_dict_get(c, descendant, PDF_NAME(FontDescriptor));
        note(pdf_dict_get(c, old, PDF_NAME(ToUnicode)));
        note(descendant);
        note(descriptor);
        note(pdf_dict_get(c, descriptor, PDF_NAME(FontFile2)));
        note(pdf_dict_get(c, descendant, PDF_NAME(CIDToGIDMap)));
        // The new dictionary is stored under the old number before its own number is deleted; the
        // other way round it could be gone before it was stored. Its descendant and streams keep
        // their numbers, as the dictionary still refers to them.
        pdf_update_object(c, doc, num, pdf_resolve_indirect(c, made));
        pdf_delete_object(c, doc, pdf_to_num(c, made));
        for (int i = 0; i < n; ++i)
            if (parts[i] != num)
                pdf_delete_object(c, doc, parts[i]);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, old);
        pdf_drop_obj(c, made);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}
// Takes the measures from the whole font and then tries the subset. Each HarfBuzz step that can
// fail is nested in the one before, so a failure falls through to the fallback with what was made
// released. characters must be at least as long as glyphs, for both are read by the same index.
UnicodeTextFonts::Embedded subsetFont(hb_face_t* face, hb_font_t* font, const QByteArray& identity,
    const std::vector<unsigned>& glyphs, const std::vector<QString>& characters)
{
    UnicodeTextFonts::Embedded e;
    const unsigned upem = hb_face_get_upem(face);
    e.characters = characters;
    // Advances are divided by the face's upem, so font has to keep HarfBuzz's default scale of one
    // unit per font unit.
    for (unsigned g : glyphs)
        e.widths.push_back(toThousand(hb_font_get_glyph_h_advance(font, g), upem));
    hb_position_t position = 0;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &position))
        e.ascent = toThousand(position, upem);
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &position))
        e.descent = toThousand(position, upem);
    e.capHeight = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &position)
        ? toThousand(position, upem)
        : e.ascent;
    {
        // Offsets 36 to 43 of the head table hold xMin, yMin, xMax and yMax as signed 16-bit
        // numbers, high byte first: FF 38 reads as -200. A missing or short table fails the length
        // test and leaves the box as it was.
        hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
        unsigned length = 0;
        const auto* d = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
        if (length >= 44) {
            auto at = [&](int o) { return double(int16_t(uint16_t(d[o] << 8 | d[o + 1]))); };
            e.bbox = QRectF(QPointF(toThousand(at(36), upem), toThousand(at(38), upem)),
                QPointF(toThousand(at(40), upem), toThousand(at(42), upem)));
        }
        hb_blob_destroy(head);
    }

    // The subset keeps the glyphs shown (and the missing-glyph box); codes
    // then point to the glyphs' new numbers.
    e.glyphs = glyphs;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input) {
        hb_set_t* kept = hb_subset_input_glyph_set(input);
        for (unsigned g : glyphs)
            hb_set_add(kept, g);
        // The codes already stand for chosen glyphs and reach them through CIDToGIDMap, so the
        // tables for shaping, character lookup and names would only add size.
        hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (hb_tag_t tag : { HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                 HB_TAG('G', 'D', 'E', 'F'), HB_TAG('c', 'm', 'a', 'p'), HB_TAG('n', 'a', 'm', 'e') })
            hb_set_add(dropped, tag);
        // Without this flag HarfBuzz keeps glyph 0 but empties its outline.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face, input)) {
            if (hb_face_t* subset = hb_subset_plan_execute_or_fail(plan)) {
                const hb_map_t* renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan);
                // HarfBuzz numbers the kept glyphs anew in ascending order after glyph 0: 5, 40
                // and 7 become 1, 3 and 2 when no composite brings in others. The map belongs to
                // the plan and must be read before the plan is destroyed.
                for (unsigned& g : e.glyphs) {
                    const hb_codepoint_t n = hb_map_get(renumbered, g);
                    g = n == HB_MAP_VALUE_INVALID ? 0 : n;
                }
                hb_blob_t* blob = hb_face_reference_blob(subset);
                unsigned length = 0;
                const char* data = hb_blob_get_data(blob, &length);
                // Copies the bytes, which belong to the blob destroyed next.
                e.fontFile = QByteArray(data, int(length));
                hb_blob_destroy(blob);
                hb_face_destroy(subset);
            }
            hb_subset_plan_destroy(plan);
        }
        hb_subset_input_destroy(input);
    }
    // Also undoes the renumbering when a subset was made but its data came out empty.
    if (e.fontFile.isEmpty())
        e.glyphs = glyphs; // written without the file: a reader finds the font by name

    // A subset's name starts with a tag of six capitals told by its glyphs.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The same font, glyphs and texts give the same tag again, and other sets almost surely a
    // different one. Each letter comes from one digest byte: 200 % 26 is 18, an S.
    hash.addData(identity);
    for (size_t i = 0; i < glyphs.size(); ++i)
        hash.addData(QByteArray::number(glyphs[i]) + characters[i].toUtf8());
    const QByteArray digest = hash.result();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + uchar(digest[i]) % 26);
    e.baseFont = tag + '+' + postScriptName(face);
    return e;
}

} // namespace plat::mu
