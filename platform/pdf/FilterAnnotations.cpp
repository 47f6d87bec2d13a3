// The colour filter on what annotations say of their colours: the colour
// entries (border, interior, a widget's border and background) and the
// colours of the default appearance strings that text is drawn from when an
// appearance is made again. Their appearances are content streams, turned
// with the rest.
#include "platform/pdf/FilterShading.h"

#include <QByteArray>
#include <QList>

namespace plat::mu {

namespace {

// The gray tone of a colour array of 1, 3 or 4 numbers (gray, RGB, CMYK);
// other arrays (the empty array of no colour among them) stay as they are.
void toneArray(fz_context* c, pdf_obj* owner, pdf_obj* key, const PDFFilter& filter)
{
    // A missing key reads as a null object of length 0, so it picks no space and returns below
    // without an entry being added.
    pdf_obj* colour = pdf_dict_get(c, owner, key);
    const int n = pdf_array_len(c, colour);
    fz_colorspace* cs = n == 1 ? fz_device_gray(c)
        : n == 3               ? fz_device_rgb(c)
        : n == 4               ? fz_device_cmyk(c)
                               : nullptr;
    if (!cs || !pdf_is_array(c, colour))
        return;
    float v[4] = {};
    for (int i = 0; i < n; ++i)
        v[i] = pdf_array_get_real(c, colour, i);
    const float gray
        = toneOf(c, cs, n, v, filter.colour == PDFFilter::Colour::BlackAndWhite, float(filter.threshold));
    // The put replaces the old array, which is why its numbers were copied to v first. The new
    // array has one number, so an RGB border [1 0 0] becomes a gray one [tone].
    pdf_obj* toned = pdf_dict_put_array(c, owner, key, 1);
    pdf_array_push_real(c, toned, gray);
}

bool isNumberToken(const QByteArray& token)
{
    bool ok = false;
    token.toDouble(&ok);
    return ok;
}

void filterOneAnnotation(pdf_obj* annot, const PDFFilter& filter)
{
    // Borrowed from the annotation's DA string object; at stays null when there is no such string.
    struct Text
    {
        const char* at;
        size_t size;
    } da {};
    // MuPDF leaves a failing call by longjmp, which skips C++ destructors, so the QByteArrays are
    // made between the two run() calls and not inside them.
    run([&](fz_context* c) {
        if (!pdf_is_dict(c, annot))
            return;
        toneArray(c, annot, PDF_NAME(C), filter);
        toneArray(c, annot, PDF_NAME(IC), filter);
        pdf_obj* mk = pdf_dict_get(c, annot, PDF_NAME(MK));
        if (pdf_is_dict(c, mk)) {
            toneArray(c, mk, PDF_NAME(BC), filter);
            toneArray(c, mk, PDF_NAME(BG), filter);
        }
        pdf_obj* s = pdf_dict_get(c, annot, PDF_NAME(DA));
        if (pdf_is_string(c, s))
            da.at = pdf_to_string(c, s, &da.size);
    });
    if (!da.at)
        return;
    // A copy, because the put at the end replaces the string object that da.at points into.
    const QByteArray original(da.at, qsizetype(da.size));
    const QByteArray toned = tonedAppearanceString(original, filter);
    if (toned == original)
        return;
    run([&](fz_context* c) { pdf_dict_put_string(c, annot, PDF_NAME(DA), toned.constData(), toned.size()); });
}

} // namespace

// Operators follow their operands, so out serves as a stack: numbers are copied to it until a
// colour operator finds its own at the end. In "/Helv 12 Tf 1 0 0 rg" the rg takes the last three
// tokens, which gives "/Helv 12 Tf tone g". A string without a colour comes back byte for byte; a
// changed one has its white space reduced to single spaces.
QByteArray tonedAppearanceString(const QByteArray& da, const PDFFilter& filter)
{
    const QList<QByteArray> tokens = da.simplified().split(' ');
    QList<QByteArray> out;
    bool changed = false;
    for (const QByteArray& token : tokens) {
        const int operands = token == "g" ? 1 : token == "rg" ? 3 : token == "k" ? 4 : 0;
        // An operator with too few tokens before it is copied as it is, which also keeps out.at()
        // below from a negative index.
        if (operands == 0 || out.size() < operands) {
            out << token;
            continue;
        }
        float v[4] = {};
        bool numbers = true;
        for (int i = 0; i < operands; ++i) {
            const QByteArray& operand = out.at(out.size() - operands + i);
            // toFloat() gives 0 for a token that is no number, so without this test a name would
            // count as a black component.
            numbers = numbers && isNumberToken(operand);
            v[i] = operand.toFloat();
        }
        if (!numbers) {
            out << token;
            continue;
        }
        const float gray = run([&](fz_context* c) {
            fz_colorspace* cs = operands == 1 ? fz_device_gray(c)
                : operands == 3               ? fz_device_rgb(c)
                                              : fz_device_cmyk(c);
            return toneOf(c, cs, operands, v, filter.colour == PDFFilter::Colour::BlackAndWhite,
                float(filter.threshold));
        });
        // The operands are already in out and must go before the tone takes their place.
        out.resize(out.size() - operands);
        out << QByteArray::number(gray, 'g', 4) << "g";
        changed = true;
    }
    return changed ? out.join(' ') : da;
}

void filterAnnotationColours(pdf_document* doc, const PDFFilter& filter)
{
    const int pages = run([&](fz_context* c) { return pdf_count_pages(c, doc); });
    for (int i = 0; i < pages; ++i) {
        // Errors are caught at two levels: the inner try gives up one annotation, this one the
        // rest of a page whose object or Annots array can't be read. What stopsFilter() picks out
        // passes both and ends the filter.
        try {
            pdf_obj* annots = run([&](fz_context* c) {
                return pdf_dict_get(c, pdf_lookup_page_obj(c, doc, i), PDF_NAME(Annots));
            });
            const int count = run([&](fz_context* c) { return pdf_array_len(c, annots); });
            for (int k = 0; k < count; ++k) {
                try {
                    filterOneAnnotation(
                        run([&](fz_context* c) { return pdf_array_get(c, annots, k); }), filter);
                } catch (const PDFError& e) {
                    if (stopsFilter(e))
                        throw;
                }
            }
        } catch (const PDFError& e) {
            if (stopsFilter(e))
                throw;
        }
    }
}

} // namespace plat::mu
