// The appearances of text fields, choice fields, push-button captions and
// free text, drawn by the layer in fonts that cover their text
// (AppearanceText.h), for every reader alike.
#include "platform/pdf/ActionIO.h"
#include "platform/pdf/AppearanceText.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFBorder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace plat {

using namespace mu;

namespace {

// A widget's box as its content lies: a turned field (/MK /R 90, 270) runs
// across its rectangle, and the form's matrix turns it back.
struct Frame
{
    double w = 1, h = 1;
    QTransform matrix;
    QColor background, border;
    double borderWidth = 0;
    int style = PDFBorder::Solid;
    QList<double> dashes;
    QRectF inside() const
    {
        const double inset = (style == PDFBorder::Beveled || style == PDFBorder::Inset ? 2 : 1) * borderWidth;
        if (style == PDFBorder::Underline)
            return QRectF(0, borderWidth, w, std::max(0.0, h - borderWidth));
        return QRectF(inset, inset, std::max(0.0, w - 2 * inset), std::max(0.0, h - 2 * inset));
    }
};

Frame widgetFrame(const PDFAnnotation& a, pdf_obj* d, bool turns)
{
    Frame f;
    const QRectF r = toQt(run([&](fz_context* cc) { return pdf_dict_get_rect(cc, d, PDF_NAME(Rect)); }));
    pdf_obj* mk = dget(d, PDF_NAME(MK));
    const int turn = turns ? ((intOf(dget(mk, PDF_NAME(R))) % 360) + 360) % 360 : 0;
    f.w = std::max(1.0, turn % 180 ? r.height() : r.width());
    f.h = std::max(1.0, turn % 180 ? r.width() : r.height());
    f.matrix = turn == 90 ? QTransform(0, 1, -1, 0, f.h, 0)
        : turn == 180     ? QTransform(-1, 0, 0, -1, f.w, f.h)
        : turn == 270     ? QTransform(0, -1, 1, 0, 0, f.w)
                          : QTransform();
    f.background = readColor(dget(mk, PDF_NAME(BG)));
    // The frame in the field's own border colour (/MK /BC); a field that
    // names that colour but no border style has the default, 1 point solid.
    const QColor bc = readColor(dget(mk, PDF_NAME(BC)));
    const bool styled = dget(d, PDF_NAME(BS)) || dget(d, PDF_NAME(Border));
    const auto b = a.border();
    f.borderWidth = b ? std::max(0.0, b->lineWidth()) : (!styled && bc.isValid() ? 1.0 : 0.0);
    f.borderWidth = std::min(f.borderWidth, std::min(f.w, f.h) / 4);
    const QColor c = a.color();
    f.border = bc.isValid() ? bc : c.isValid() ? c : QColor(Qt::black);
    if (b) {
        f.style = b->style();
        if (f.style == PDFBorder::Dashed)
            f.dashes = b->dashPattern().isEmpty() ? QList<double> { 3 } : b->dashPattern();
    }
    return f;
}

void drawFrame(AppearanceContent& content, const Frame& f)
{
    const QRectF all(0, 0, f.w, f.h);
    content.fillRect(all, f.background);
    if (f.borderWidth <= 0)
        return;
    if (f.style == PDFBorder::Underline)
        content.strokeLine(
            QPointF(0, f.borderWidth / 2), QPointF(f.w, f.borderWidth / 2), f.border, f.borderWidth);
    else
        content.strokeRect(all, f.border, f.borderWidth, f.dashes);
}

// Puts the drawn form as the annotation's normal appearance; MuPDF is not
// to make its own in its place for the changes made. Under the lock.
void putAppearance(pdf_obj* d, AppearanceContent& content, const Frame& f)
{
    Obj form(content.makeForm(QRectF(0, 0, f.w, f.h), f.matrix));
    run([&](fz_context* cc) {
        pdf_obj* ap = pdf_dict_put_dict(cc, d, PDF_NAME(AP), 1);
        pdf_dict_put(cc, ap, PDF_NAME(N), form.get());
        pdf_clean_obj(cc, d);
    });
}

// A widget's appearance: its frame, then the text draw adds in the style of
// its /DA; put as its normal appearance.
bool writeWidgetAppearance(const PDFAnnotation& widget, pdf_obj* d,
    const std::function<void(AppearanceContent&, const Frame&, AppearanceTextStyle&)>& draw)
{
    const Core c = widget.core();
    if (!c || !isDict(d))
        return false;
    const Frame f = widgetFrame(widget, d, true);
    AppearanceContent content(c);
    drawFrame(content, f);
    AppearanceTextStyle style = appearanceTextStyle(c->doc, d);
    draw(content, f, style);
    putAppearance(d, content, f);
    return true;
}

} // namespace

bool PDFAnnotationTextWidget::writeOwnAppearanceStreams(pdf_obj* d)
{
    return writeWidgetAppearance(
        *this, d, [&](AppearanceContent& content, const Frame& f, AppearanceTextStyle& style) {
            const bool multiline = isMultiline();
            const int cells = isComb() && !multiline ? maximumLength() : 0;
            content.beginMarked();
            content.text(displayedText(), style, f.inside(),
                cells > 0       ? AppearanceTextKind::Comb
                    : multiline ? AppearanceTextKind::MultiLine
                                : AppearanceTextKind::SingleLine,
                cells);
            content.endMarked();
        });
}

bool PDFAnnotationChoiceWidget::writeOwnAppearanceStreams(pdf_obj* d)
{
    return writeWidgetAppearance(
        *this, d, [&](AppearanceContent& content, const Frame& f, AppearanceTextStyle& style) {
            const QRectF inside = f.inside();
            content.beginMarked();
            const bool list = isListChoice();
            if (!list && !showsAsList()) {
                content.text(displayedText(), style, inside, AppearanceTextKind::SingleLine);
            } else {
                // Rows from the top: a pop-up menu shown as a list has its value on
                // the first, ruled off from its options.
                if (!(style.size > 0))
                    style.size = 12;
                const QStringList shown = choices();
                const QStringList values = exportValues();
                const QStringList chosen = selectedValues();
                const double line = rowHeight();
                double y = inside.bottom(); // the top edge, y up
                int first = list
                    ? withDictionary(
                        [](pdf_obj* o) { return std::max(0, intOf(dgetInheritable(o, PDF_NAME(TI)))); }, 0)
                    : 0;
                if (!list) {
                    const double valueRow = valueRowHeight() - f.borderWidth;
                    content.text(displayedText(), style,
                        QRectF(inside.left(), y - valueRow, inside.width(), valueRow),
                        AppearanceTextKind::SingleLine);
                    y -= valueRow;
                    content.strokeLine(QPointF(inside.left(), y), QPointF(inside.right(), y), f.border,
                        std::max(0.5, f.borderWidth / 2));
                    first = firstShownOption(f.h);
                }
                AppearanceTextStyle rows = style;
                rows.quadding = 0;
                for (int i = first; i < shown.size() && y > inside.top() + 0.001; ++i, y -= line) {
                    const QRectF row(inside.left(), std::max(inside.top(), y - line), inside.width(),
                        std::min(line, y - inside.top()));
                    if (row.height() <= 0)
                        break;
                    if (chosen.contains(values.value(i)))
                        content.fillRect(row, QColor::fromRgbF(0.6f, 0.75f, 0.85f));
                    content.text(shown[i], rows, QRectF(row.left(), y - line, row.width(), line),
                        AppearanceTextKind::SingleLine);
                }
            }
            content.endMarked();
        });
}

bool PDFAnnotationButtonWidget::writeCaptionAppearance(pdf_obj* d)
{
    // A button that shows an icon keeps MuPDF's drawing of it.
    if (dget(dget(d, PDF_NAME(MK)), PDF_NAME(I)))
        return false;
    return writeWidgetAppearance(
        *this, d, [&](AppearanceContent& content, const Frame& f, AppearanceTextStyle& style) {
            style.quadding = 1;
            content.text(caption(), style, f.inside(), AppearanceTextKind::SingleLine);
        });
}

bool PDFAnnotationFreeText::writeOwnAppearanceStreams(pdf_obj* d)
{
    const Core c = core();
    if (!c || !isDict(d))
        return false;
    // Call-outs keep MuPDF's drawing, which draws their lines.
    const bool callout = run([&](fz_context* cc) {
        return pdf_dict_gets(cc, d, "CL") != nullptr
            || !strcmp(pdf_to_name(cc, pdf_dict_gets(cc, d, "IT")), "FreeTextCallout");
    });
    if (callout)
        return false;
    Frame f = widgetFrame(*this, d, false);
    const AppearanceTextStyle style = appearanceTextStyle(c->doc, d);
    f.background = color();
    f.border = style.color;
    f.borderWidth = border() ? std::max(0.0, border()->lineWidth()) : 0.0;
    f.matrix = QTransform();
    AppearanceContent content(c);
    drawFrame(content, f);
    // The text box lies inside the rectangle's differences (/RD).
    QRectF box = f.inside();
    pdf_obj* rd = run([&](fz_context* cc) { return pdf_dict_gets(cc, d, "RD"); });
    if (arrayLength(rd) == 4) {
        const double l = realOf(arrayGet(rd, 0)), t = realOf(arrayGet(rd, 1)), r = realOf(arrayGet(rd, 2)),
                     b = realOf(arrayGet(rd, 3));
        if (l >= 0 && t >= 0 && r >= 0 && b >= 0 && l + r < f.w && t + b < f.h)
            box = box.intersected(QRectF(l, b, f.w - l - r, f.h - t - b));
    }
    content.text(contents(), style, box, AppearanceTextKind::MultiLine);
    putAppearance(d, content, f);
    return true;
}

} // namespace plat
