/*
 * Implements notes, their pop-ups and free text on top of the annotation dictionary. Notes and
 * pop-ups share the Open flag helpers. Text style lives in the default appearance string, the
 * alignment entry Q and, for fonts readers do not supply, a separate family entry; PDFTextStyle
 * reads and writes these. The free-text setters go through it and then redraw, so the dictionary
 * has to be updated before the appearance.
 */
#include "platform/pdf/PDFAnnotationNotes.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/AppearanceText.h"
#include "platform/pdf/MuPDF.h"

namespace plat {

using namespace mu;

namespace {
// Indexed by PDFTextAnnotationIconType; the order must match the enum.
const char* const kIcons[] = { "Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert" };

bool openOf(const PDFAnnotation& a)
{
    return a.withDictionary(
        [&](pdf_obj* d) -> bool {
            // A missing Open entry reads as false.
            return run([&](fz_context* cc) { return pdf_dict_get_bool(cc, d, PDF_NAME(Open)); });
        },
        false);
}

void writeOpen(PDFAnnotation& a, bool open)
{
    a.withDictionary([&](pdf_obj* d) { dputBool(d, PDF_NAME(Open), open); });
}

// Fills gaps before writing: no font becomes Helv, an invalid colour black, and a size of 0 or
// less 12. The colour is written as three RGB components whatever its own model. The string is
// replaced whole, so callers pass the parts they want to keep.
void writeDA(pdf_obj* dict, const DefaultAppearance& da)
{
    const QByteArray font = da.font.isEmpty() ? QByteArray("Helv") : da.font;
    const QColor rgb = da.color.isValid() ? da.color.toRgb() : QColor(Qt::black);
    const float col[3] = { float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF()) };
    const float size = float(da.size > 0 ? da.size : 12);
    run([&](fz_context* c) {
        char buf[200];
        pdf_print_default_appearance(c, buf, sizeof buf, font.constData(), size, 3, col);
        pdf_dict_put_string(c, dict, PDF_NAME(DA), buf, strlen(buf));
    });
}

} // namespace

// ---- note ------------------------------------------------------------------------------

PDFAnnotationText::PDFAnnotationText(const QRectF& bounds)
    : PDFAnnotation(bounds, QStringLiteral("Text"))
{
    withDictionary([&](pdf_obj* d) {
        dputName(d, PDF_NAME(Name), QStringLiteral("Note"));
        // The flags make the icon print, and keep its size and upright position when the page is
        // zoomed or rotated.
        dputInt(d, PDF_NAME(F), PDF_ANNOT_IS_PRINT | PDF_ANNOT_IS_NO_ZOOM | PDF_ANNOT_IS_NO_ROTATE);
    });
    setColor(QColor(255, 255, 0));
}

int PDFAnnotationText::iconType() const
{
    return withDictionary(
        [&](pdf_obj* d) -> int {
            const QString n = nameOf(dget(d, PDF_NAME(Name)));
            for (int i = 0; i < 7; ++i)
                if (n == QLatin1String(kIcons[i]))
                    return i;
            // No name at all means a note, which is the PDF default; a name outside the table
            // reads as a comment.
            return n.isEmpty() ? PDFIconNote : PDFIconComment;
        },
        0);
}

void PDFAnnotationText::setIconType(int icon)
{
    if (!withDictionary([&](pdf_obj* d) {
            // Numbers outside the table are clamped: 9 writes Insert, -1 writes Comment.
            dputName(d, PDF_NAME(Name), QString::fromLatin1(kIcons[std::clamp(icon, 0, 6)]));
        }))
        return;
    updateAppearance();
}

bool PDFAnnotationText::isOpen() const
{
    return openOf(*this);
}
void PDFAnnotationText::setIsOpen(bool open)
{
    // Only the flag changes, so this reports the change without redrawing the icon.
    writeOpen(*this, open);
    changed();
}

// ---- pop-up ------------------------------------------------------------------------------

PDFAnnotationPopup::PDFAnnotationPopup(const QRectF& bounds)
    : PDFAnnotation(bounds, QStringLiteral("Popup"))
{
}

bool PDFAnnotationPopup::isOpen() const
{
    return openOf(*this);
}
void PDFAnnotationPopup::setIsOpen(bool open)
{
    writeOpen(*this, open);
    changed();
}

// ---- text style -----------------------------------------------------------------------------

namespace PDFTextStyle {

QByteArray styledFaceName(const QByteArray& da)
{
    // MuPDF names only the regular standard faces: the name as written tells
    // a bold or italic one.
    const QList<QByteArray> tokens = da.simplified().split(' ');
    // Looks for the operands "/name size Tf". In "/HeBo 12 Tf 0 g" the Tf is token 2 and the name
    // token 0, returned without its slash. A regular face is passed over and the search goes on.
    for (qsizetype i = 2; i < tokens.size(); ++i)
        if (tokens.at(i) == "Tf" && tokens.at(i - 2).startsWith('/'))
            if (int style = 0; standardFamilyOfFace(tokens.at(i - 2).mid(1), &style) && style > 0)
                return tokens.at(i - 2).mid(1);
    return {};
}

bool isStandardFont(const QFont& font)
{
    // A bold or italic font counts as not standard even in a standard family, so setFont() also
    // records its family.
    return standardFamily(font.family()) && !font.bold() && !font.italic();
}

QFont font(pdf_obj* dict)
{
    const DefaultAppearance da = defaultAppearance(dict);
    QFont f;
    const QString own = ownFontFamily(dict);
    // The face's name tells the family of a standard font and the style of
    // every font (bold and italic faces of the program's own fonts are named
    // after Helvetica's).
    int style = 0;
    const StandardFamily* standard = standardFamilyOfFace(da.font, &style);
    const QString family = QLatin1String(standard ? standard->family : defaultStandardFamily().family);
    // A recorded family wins over the one the face name implies; the style still comes from the
    // face name.
    f.setFamily(own.isEmpty() ? family : own);
    // Bit 1 is bold and bit 2 italic, so 3 is both; setFont() builds its index the same way.
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setPointSizeF(da.size > 0 ? da.size : 12);
    return f;
}

void setFont(pdf_obj* dict, const QFont& font)
{
    // Starting from the present appearance keeps the text colour, which writeDA() would otherwise
    // reset.
    DefaultAppearance da = defaultAppearance(dict);
    const StandardFamily* std = standardFamily(font.family());
    const int style = (font.bold() ? 1 : 0) + (font.italic() ? 2 : 0);
    // A font outside the standard families borrows the default family's face of the same style.
    // Its bold version is written with names[1], and font() puts the recorded family and the bold
    // style together again.
    da.font = (std ? *std : defaultStandardFamily()).names[style];
    // pointSizeF() is -1 for a font sized in pixels; the pixel size is then taken as it stands,
    // and 12 if neither is set.
    da.size = font.pointSizeF() > 0 ? font.pointSizeF() : (font.pixelSize() > 0 ? font.pixelSize() : 12);
    writeDA(dict, da);
    const QByteArray family = font.family().toUtf8();
    const bool own = !isStandardFont(font);
    run([&](fz_context* c) {
        if (own)
            pdf_dict_puts_drop(c, dict, kOwnFontFamilyKey, pdf_new_text_string(c, family.constData()));
        else
            pdf_dict_dels(c, dict, kOwnFontFamilyKey);
    });
}

QColor fontColor(pdf_obj* dict)
{
    return defaultAppearance(dict).color;
}

void setFontColor(pdf_obj* dict, const QColor& color)
{
    // Font and size are read first and written back with the new colour.
    DefaultAppearance da = defaultAppearance(dict);
    da.color = color;
    writeDA(dict, da);
}

int alignment(pdf_obj* dict)
{
    // The numberings swap centre and right: Q is 1 for centre and 2 for right, the platform's
    // values are 2 and 1. Q may also be inherited from a parent.
    switch (intOf(dgetInheritable(dict, PDF_NAME(Q)))) {
    case 1:
        return PDFTextAlignmentCenter;
    case 2:
        return PDFTextAlignmentRight;
    default:
        return PDFTextAlignmentLeft;
    }
}

void setAlignment(pdf_obj* dict, int alignment)
{
    // Any value other than centre or right is written as 0, left.
    dputInt(dict, PDF_NAME(Q),
        alignment == PDFTextAlignmentCenter      ? 1
            : alignment == PDFTextAlignmentRight ? 2
                                                 : 0);
}

} // namespace PDFTextStyle

// ---- free text ---------------------------------------------------------------------------------

PDFAnnotationFreeText::PDFAnnotationFreeText(const QRectF& bounds)
    : PDFAnnotation(bounds, QStringLiteral("FreeText"))
{
    withDictionary([&](pdf_obj* d) {
        writeDA(d, DefaultAppearance());
        run([&](fz_context* cc) {
            pdf_obj* bs = pdf_dict_put_dict(cc, d, PDF_NAME(BS), 2);
            // Width 0 means no frame; without an entry a PDF border is 1 wide.
            pdf_dict_put_real(cc, bs, PDF_NAME(W), 0);
        });
    });
}

QFont PDFAnnotationFreeText::font() const
{
    return withDictionary([&](pdf_obj* d) -> QFont { return PDFTextStyle::font(d); });
}

void PDFAnnotationFreeText::setFont(const QFont& font)
{
    // Redraws only after the style was written, as the other style setters here do.
    if (!withDictionary([&](pdf_obj* d) { PDFTextStyle::setFont(d, font); }))
        return;
    updateAppearance();
}

QColor PDFAnnotationFreeText::fontColor() const
{
    return withDictionary([&](pdf_obj* d) -> QColor { return PDFTextStyle::fontColor(d); });
}

void PDFAnnotationFreeText::setFontColor(const QColor& color)
{
    if (!withDictionary([&](pdf_obj* d) { PDFTextStyle::setFontColor(d, color); }))
        return;
    updateAppearance();
}

int PDFAnnotationFreeText::alignment() const
{
    // The fallback 0 is left alignment.
    return withDictionary([&](pdf_obj* d) -> int { return PDFTextStyle::alignment(d); }, 0);
}

void PDFAnnotationFreeText::setAlignment(int alignment)
{
    if (!withDictionary([&](pdf_obj* d) { PDFTextStyle::setAlignment(d, alignment); }))
        return;
    updateAppearance();
}

void PDFAnnotationFreeText::setContents(const QString& text)
{
    // The text is stored first because the redraw takes it from the contents.
    PDFAnnotation::setContents(text);
    updateAppearance();
}

} // namespace plat
