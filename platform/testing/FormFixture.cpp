/*
 * Builds two small PDF form documents as bytes, for tests that fill or draw fields. Each function
 * writes its objects out as text and hands the list to rawPdf(); an object's place in the list,
 * counted from 1, is the number by which the others refer to it. A field therefore appears in up
 * to three places that must agree: its own entry, the form's /Fields and its page's /Annots.
 */
#include "platform/testing/FormFixture.h"

#include "platform/testing/TestFiles.h"

#include <QList>

namespace plat::testing {

namespace {
// Wraps data as a stream object. /Length counts the data alone, not the line break before
// "endstream": "% off" gives 5.
QByteArray stream(const QByteArray& dict, const QByteArray& data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
        + "\nendstream";
}
} // namespace

QByteArray formPdf()
{
    // The shared start of the page 1 widgets. It names object 3 as their page, so "city" on page 2
    // spells out its own with 18 0 R.
    const QByteArray widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R ";
    // The box has the 15 x 15 size of the check box and radio rectangles, so the marks are drawn
    // at their natural scale. The streams select /ZaDb, which must be in these resources.
    const QByteArray apBox
        = "/Type /XObject /Subtype /Form /BBox [0 0 15 15] /Resources << /Font << /ZaDb 17 0 R >> >>";
    // Append new objects at the end: one put in between shifts the numbers after it and breaks the
    // references. /Ff values are sums of flag bits: 49152 is 32768 (radio) + 16384 (one button
    // stays on), and 393216 is 131072 (pop-up) + 262144 (editable). The radio field 8 has no
    // widget of its own, so /Fields lists 8 while /Annots lists its kids 9 and 10.
    QList<QByteArray> o {
        // 1 catalog, 2 pages, 3 page 1, 4 its contents
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 11 0 R 12 0 R 13 0 R "
        "14 0 R "
        "15 0 R 19 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 16 0 R /ZaDb 17 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 18 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Resources << /Font << /Helv "
        "16 0 R "
        ">> >> /Annots [5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>",
        stream({}, "BT /Helv 10 Tf 20 345 Td (Name) Tj 0 -50 Td (Notes) Tj 0 -50 Td (Agree) Tj ET"),
        // 5 name
        "<< " + widget
            + "/FT /Tx /T (name) /Rect [100 340 300 360] /DA (/Helv 12 Tf 0 0 1 rg) /V (Bob) /DV (Bob) "
              "/MK << /BG [0.9 0.9 0.9] >> >>",
        // 6 notes
        "<< " + widget
            + "/FT /Tx /T (notes) /Ff 4096 /Rect [100 270 300 330] /DA (/Helv 10 Tf 0 g) /V (line one) >>",
        // 7 agree
        "<< " + widget
            + "/FT /Btn /T (agree) /Rect [100 240 115 255] /V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) /MK << /CA "
              "(4) >> "
              "/AP << /N << /Ja 20 0 R /Off 21 0 R >> >> >>",
        // 8 colour, 9 red, 10 blue
        "<< /FT /Btn /T (colour) /Ff 49152 /Kids [9 0 R 10 0 R] /V /red /DV /red >>",
        "<< " + widget
            + "/Parent 8 0 R /Rect [100 210 115 225] /AS /red /DA (/ZaDb 0 Tf 0 g) /MK << /CA (l) >> "
              "/AP << /N << /red 22 0 R /Off 21 0 R >> >> >>",
        "<< " + widget
            + "/Parent 8 0 R /Rect [140 210 155 225] /AS /Off /DA (/ZaDb 0 Tf 0 g) /MK << /CA (l) >> "
              "/AP << /N << /blue 22 0 R /Off 21 0 R >> >> >>",
        // 11 size
        "<< " + widget
            + "/FT /Ch /T (size) /Ff 393216 /Rect [100 180 200 198] /DA (/Helv 10 Tf 0 g) "
              "/Opt [[(s) (Small)] [(m) (Medium)] [(l) (Large)]] /V (m) /DV (s) >>",
        // 12 fruit
        "<< " + widget
            + "/FT /Ch /T (fruit) /Ff 2097152 /Rect [220 150 300 198] /DA (/Helv 10 Tf 0 g) "
              "/Opt [(Apple) (Banana) (Cherry)] /V (Banana) /I [1] >>",
        // 13 pin, 14 locked
        "<< " + widget
            + "/FT /Tx /T (pin) /Ff 8192 /MaxLen 4 /Rect [100 120 160 138] /DA (/Helv 10 Tf 0 g) >>",
        "<< " + widget
            + "/FT /Tx /T (locked) /Ff 1 /Rect [180 120 300 138] /DA (/Helv 10 Tf 0 g) /V (fixed) >>",
        // 15 reset
        "<< " + widget
            + "/FT /Btn /T (reset) /Ff 65536 /Rect [100 80 160 100] /DA (/Helv 10 Tf 0 g) "
              "/MK << /CA (Reset) /BG [0.8 0.8 0.8] >> /A << /S /ResetForm >> >>",
        // 16, 17 fonts
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        // 18 page 2
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [19 0 R] >>",
        // 19 city
        "<< /Type /Annot /Subtype /Widget /F 4 /P 18 0 R /FT /Tx /T (city) /Rect [100 340 300 360] "
        "/DA (/Helv 12 Tf 0 g) >>",
        // 20 the check mark, 21 off (nothing), 22 the radio dot
        stream(apBox, "q 0 g BT /ZaDb 12 Tf 2 3 Td (4) Tj ET Q"),
        stream(apBox, "% off"),
        stream(apBox, "q 0 g BT /ZaDb 10 Tf 3 4 Td (l) Tj ET Q"),
    };
    // On states must match by name: /red is the value of field 8, the /AS of widget 9 and a key in
    // that widget's /N. Only the check box and radio buttons bring appearances; they share 21 for
    // off.
    return rawPdf(o);
}

// Covers both kinds of turning. /MK /R turns a widget's content counterclockwise while a page's
// /Rotate turns clockwise, so on page 2 the 90 of "level" cancels the page's 90. The comb field is
// 180 points wide with /MaxLen 6, which makes cells of 30 points.
QByteArray turnedFormPdf()
{
    // The page is passed as a whole reference, and extra goes in verbatim. No call passes a /V, so
    // the fields start empty.
    auto text = [](const char* page, const char* name, const char* rect, const char* extra) {
        return QByteArray("<< /Type /Annot /Subtype /Widget /F 4 /P ") + page + " /FT /Tx /T (" + name
            + ") /Rect [" + rect + "] /DA (/Helv 12 Tf 0 g) " + extra + " >>";
    };
    // The six text() entries take the numbers 5 to 10, which puts the font at 11.
    return rawPdf({
        // 1 catalog, 2 pages, 3 page 1, 4 page 2
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] "
        "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 11 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Rotate 90 /Annots [9 0 R 10 0 R] >>",
        text("3 0 R", "code", "100 340 280 364", "/Ff 16777216 /MaxLen 6 /MK << /BC [0 0 0] >>"),
        text("3 0 R", "up", "40 100 64 300", "/MK << /R 90 >>"),
        text("3 0 R", "flip", "100 200 300 224", "/MK << /R 180 >>"),
        text("3 0 R", "down", "330 100 354 300", "/MK << /R 270 >>"),
        text("4 0 R", "side", "100 100 300 124", ""),
        text("4 0 R", "level", "40 60 64 260", "/MK << /R 90 >>"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

} // namespace plat::testing
