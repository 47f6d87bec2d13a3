/*
 * Reads and writes the form-field entries of button, text and choice widgets directly in their PDF
 * dictionaries; the one value kept outside them here is a button's highlight. Setters edit inside
 * withDictionary() and then call updateAppearance(), changed() or fieldValueChanged(), most of
 * them stopping early when no dictionary was reached. A value shared by several widgets belongs to
 * the field, so it is written through fieldDictionary(), which may be the parent, and
 * fieldValueChanged() then redraws the siblings too. Check boxes and radio buttons get an on and
 * an off stream drawn here, and a widget put on a page is tied into the form's field tree.
 */
#include "platform/pdf/PDFAnnotationWidgets.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/AppearanceText.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/ObjectIdentity.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

namespace plat {

using namespace mu;

namespace {
// Masks for the field flags /Ff. PDF counts bit positions from 1, so Multiline, position 13, is 1
// << 12.
constexpr int kFlagReadOnly = 1 << 0;
constexpr int kFlagMultiline = 1 << 12;
constexpr int kFlagPassword = 1 << 13;
constexpr int kFlagEditable = 1 << 18;
constexpr int kFlagMultiSelect = 1 << 21;
constexpr int kFlagComb = 1 << 24;
// Bounds the walk over a field's /Kids; entries past it are ignored.
constexpr int kMaxKids = 10000;
constexpr int kFlagNoToggleToOff = 1 << 14;
constexpr int kFlagRadio = 1 << 15;
constexpr int kFlagPushButton = 1 << 16;
constexpr int kFlagCombo = 1 << 17;
// Bounds the reading of /Opt and of a list in /V. Both option parts stop at the same entry, so
// their indices stay in step.
constexpr int kMaxChoices = 100000;

// A value of /V, /T, /Opt entries: text strings or names.
QString valueText(pdf_obj* o)
{
    // Button values are names and text values are strings, so the object's own type decides how it
    // is read: /Yes and (Yes) both give "Yes".
    if (isName(o))
        return nameOf(o);
    return textOf(o);
}

// A field value (/V, /DV, inherited); the first of a list.
QString fieldValueText(pdf_obj* widget, pdf_obj* key)
{
    // The list is unwrapped after the inherited lookup, so a parent's list works as well: /V [(A)
    // (B)] gives "A". selectedValues() is the way to get the whole list.
    pdf_obj* v = dgetInheritable(widget, key);
    if (isArray(v))
        v = arrayGet(v, 0);
    return valueText(v);
}

// One part of every option of /Opt (inherited): 0 the stored value, 1 the
// displayed text; an option given as one text is both.
QStringList optionParts(pdf_obj* widget, int part)
{
    // With /Opt [[(de) (German)] (Other)], part 0 gives "de", "Other" and part 1 gives "German",
    // "Other". One entry is added per option even when its text is empty, because displayedText()
    // and setSelectedValues() match the parts and /I by index.
    QStringList out;
    pdf_obj* opt = dgetInheritable(widget, PDF_NAME(Opt));
    for (int i = 0, n = std::min(arrayLength(opt), kMaxChoices); i < n; ++i) {
        pdf_obj* e = arrayGet(opt, i);
        out << (isArray(e) ? valueText(arrayGet(e, part)) : valueText(e));
    }
    return out;
}

// Every entry of a value that may be a list (/V of a list box).
QStringList valueList(pdf_obj* v)
{
    QStringList out;
    // A single value becomes a list of one, and a missing value an empty list.
    if (isArray(v)) {
        for (int i = 0, n = std::min(arrayLength(v), kMaxChoices); i < n; ++i)
            out << valueText(arrayGet(v, i));
    } else if (v) {
        out << valueText(v);
    }
    return out;
}
} // namespace

// ---- common ------------------------------------------------------------------------------

void PDFAnnotationWidget::initField(const char* fieldType)
{
    withDictionary([&](pdf_obj* d) {
        run([&](fz_context* cc) {
            pdf_dict_put_name(cc, d, PDF_NAME(FT), fieldType);
            // The default appearance for text in the field: font resource Helv at 12 points, black
            // fill (0 g). setFont() and setFontColor() can replace it later.
            const char* da = "/Helv 12 Tf 0 g";
            pdf_dict_put_string(cc, d, PDF_NAME(DA), da, strlen(da));
        });
    });
}

pdf_obj* PDFAnnotationWidget::fieldDictionary() const
{
    // A widget with its own /T is its own field. Otherwise the direct parent is the field if it
    // has a /T; deeper ancestors are not looked at, and without a named parent the widget itself
    // is used. The result is borrowed, not a new reference, and callers here ask for it from
    // inside withDictionary().
    pdf_obj* d = dictionary();
    if (dget(d, PDF_NAME(T)))
        return d;
    pdf_obj* parent = dget(d, PDF_NAME(Parent));
    return (isDict(parent) && dget(parent, PDF_NAME(T))) ? parent : d;
}

QString PDFAnnotationWidget::fieldName() const
{
    return withDictionary([&](pdf_obj* d) -> QString {
        // MuPDF builds the full name by joining the /T parts of the ancestors with dots, so this
        // can be longer than the /T that setFieldName() writes.
        char* full = run([&](fz_context* cc) { return pdf_field_name(cc, d); });
        const QString name = QString::fromUtf8(full ? full : "");
        // The string was allocated for the caller, so it is freed once the QString has its copy.
        fz_free(ctx(), full);
        return name;
    });
}

void PDFAnnotationWidget::setFieldName(const QString& name)
{
    // /T holds only the last part of a full name, since the dots separate levels of the field
    // tree: "person.address.city" stores "city". The ancestors' parts are left as they are, so a
    // rename cannot move the field to another branch.
    if (!withDictionary(
            [&](pdf_obj*) { dputText(fieldDictionary(), PDF_NAME(T), name.section(QLatin1Char('.'), -1)); }))
        return;
    changed();
}

QFont PDFAnnotationWidget::font() const
{
    return withDictionary([&](pdf_obj* d) -> QFont { return PDFTextStyle::font(d); });
}

void PDFAnnotationWidget::setFont(const QFont& font)
{
    if (!withDictionary([&](pdf_obj* d) { PDFTextStyle::setFont(d, font); }))
        return;
    updateAppearance();
}

QColor PDFAnnotationWidget::fontColor() const
{
    return withDictionary([&](pdf_obj* d) -> QColor { return PDFTextStyle::fontColor(d); });
}

void PDFAnnotationWidget::setFontColor(const QColor& color)
{
    if (!withDictionary([&](pdf_obj* d) { PDFTextStyle::setFontColor(d, color); }))
        return;
    updateAppearance();
}

QColor PDFAnnotationWidget::backgroundColor() const
{
    return withDictionary(
        [&](pdf_obj* d) -> QColor { return readColor(dget(dget(d, PDF_NAME(MK)), PDF_NAME(BG))); });
}

void PDFAnnotationWidget::setBackgroundColor(const QColor& color)
{
    if (!withDictionary([&](pdf_obj* d) {
            // /MK is optional, so it is made on first use; one that is present keeps its other
            // entries, such as the caption and the rotation.
            pdf_obj* mk = dget(d, PDF_NAME(MK));
            if (!isDict(mk))
                mk = run([&](fz_context* cc) { return pdf_dict_put_dict(cc, d, PDF_NAME(MK), 2); });
            putColor(mk, PDF_NAME(BG), color);
        }))
        return;
    updateAppearance();
}

int PDFAnnotationWidget::fieldFlags() const
{
    // Flags may stand on the parent field, hence the inherited lookup; without a dictionary the
    // answer is 0, which means no flag set.
    return withDictionary([&](pdf_obj* d) -> int { return intOf(dgetInheritable(d, PDF_NAME(Ff))); }, 0);
}

void PDFAnnotationWidget::setFieldFlag(int bit, bool on)
{
    withDictionary([&](pdf_obj* d) {
        // Starts from the flags in effect, inherited ones included, and writes the whole number
        // back, so the other bits survive: 4096 with bit 8192 turned on gives 12288, and turned
        // off again 4096. Nothing is redrawn or reported here; callers that need it do so after
        // their last flag.
        const int f = intOf(dgetInheritable(d, PDF_NAME(Ff)));
        dputInt(fieldDictionary(), PDF_NAME(Ff), on ? (f | bit) : (f & ~bit));
    });
}

QString PDFAnnotationWidget::defaultValue() const
{
    return withDictionary([&](pdf_obj* d) { return fieldValueText(d, PDF_NAME(DV)); });
}

bool PDFAnnotationWidget::isReadOnly() const
{
    return fieldFlags() & kFlagReadOnly;
}

std::vector<std::shared_ptr<PDFAnnotationWidget>> PDFAnnotationWidget::otherWidgetsOfField() const
{
    // Works in two passes: the /Kids of the field give object numbers and page indices, then the
    // annotation lists of those pages are searched for the live widgets with these numbers.
    // Without a page or document the result is empty.
    std::vector<std::shared_ptr<PDFAnnotationWidget>> out;
    const auto pg = page();
    PDFDocument* doc = pg ? pg->document() : nullptr;
    if (!doc)
        return out;
    // The kids of the field (object numbers) with the index of their page.
    std::vector<std::pair<int, int>> kids;
    withDictionary([&](pdf_obj* d) {
        pdf_obj* field = fieldDictionary();
        // A widget that is its own field has no siblings to look for.
        if (field == d)
            return;
        pdf_obj* list = dget(field, PDF_NAME(Kids));
        for (int i = 0, n = std::min(arrayLength(list), kMaxKids); i < n; ++i) {
            pdf_obj* k = arrayGet(list, i);
            // The list holds this widget too, which is told apart by its object number.
            if (!isDict(k) || objNum(k) == objNum(d))
                continue;
            pdf_obj* p = dget(k, PDF_NAME(P));
            // A kid without a /P entry gets the index -1 and is passed over in the second pass.
            const int index
                = p ? run([&](fz_context* cc) { return pdf_lookup_page_number(cc, core()->doc, p); }) : -1;
            kids.emplace_back(objNum(k), index);
        }
    });
    for (const auto& [num, index] : kids) {
        auto other = index >= 0 ? doc->pageAtIndex(index) : nullptr;
        if (!other)
            continue;
        for (const auto& a : other->annotations()) {
            auto w = std::dynamic_pointer_cast<PDFAnnotationWidget>(a);
            // The dictionary's object number ties the kid found in the file to the object that
            // represents it on the page.
            if (w && w.get() != this && w->withDictionary([](pdf_obj* k) { return objNum(k); }, 0) == num)
                out.push_back(w);
        }
    }
    return out;
}

void PDFAnnotationWidget::fieldValueChanged()
{
    // The new value must already be in the dictionaries, because each widget redraws from them.
    // This widget comes first, then each sibling, whose page is told as well since it may be a
    // different one.
    updateAppearance();
    for (const auto& w : otherWidgetsOfField()) {
        w->updateAppearance();
        if (auto p = w->page())
            p->annotationsChanged();
    }
}

void PDFAnnotationWidget::annotationWasAdded()
{
    // Without a page there is no document to register the field in, and only the base class is
    // told.
    if (page()) {
        // A field of the document's form, with a name of its own.
        withDictionary([&](pdf_obj* d) {
            pdf_document* doc = core()->doc;
            pdf_obj* field = d;
            // Climbs to the root of the field tree, as only roots belong in the form's field list.
            // The limit of 32 levels also ends the climb when /Parent entries form a loop.
            for (int depth = 0; depth < 32; ++depth) { // the top of a field tree is the form's field
                pdf_obj* parent = dget(field, PDF_NAME(Parent));
                if (!isDict(parent))
                    break;
                // A widget put back (an undone removal) is a kid of its field again.
                run([&](fz_context* cc) {
                    pdf_obj* kids = pdf_dict_get(cc, parent, PDF_NAME(Kids));
                    if (!pdf_is_array(cc, kids))
                        kids = pdf_dict_put_array(cc, parent, PDF_NAME(Kids), 2);
                    // The link is added only when missing, so adding the same widget again does
                    // not list it twice. Each level is checked, not just the lowest one.
                    for (int i = 0; i < pdf_array_len(cc, kids); ++i)
                        if (sameObject(cc, pdf_array_get(cc, kids, i), field))
                            return;
                    pdf_array_push(cc, kids, field);
                });
                field = parent;
            }
            // The type may stand on the parent, so it is looked up with inheritance. It picks the
            // prefix of a generated name: "Text", "Choice", or "Button" for the rest.
            const QString ft = nameOf(dgetInheritable(d, PDF_NAME(FT)));
            const QByteArray prefix = (ft == QLatin1String("Tx") ? "Text"
                    : ft == QLatin1String("Ch")                  ? "Choice"
                                                                 : "Button");
            run([&](fz_context* cc) {
                pdf_obj* fields = formFields(cc, doc);
                // Only a widget without a parent gets a generated name, and only when it has none;
                // a kid is known by the name of its field.
                if (field == d && !pdf_dict_get(cc, d, PDF_NAME(T))) {
                    char name[64];
                    pdf_create_field_name(cc, doc, prefix.constData(), name, sizeof name);
                    pdf_dict_put_text_string(cc, d, PDF_NAME(T), name);
                }
                // The root is entered once. For a kid that is the top ancestor and not the widget
                // itself, which would otherwise count as a field of its own.
                if (pdf_array_find(cc, fields, field) < 0)
                    pdf_array_push(cc, fields, field);
            });
        });
    }
    // Called last, so the base class finds a widget that already has its name and its place in the
    // form.
    PDFAnnotation::annotationWasAdded();
}

// ---- button ----------------------------------------------------------------------------------

PDFAnnotationButtonWidget::PDFAnnotationButtonWidget(const QRectF& bounds, int controlType)
    : PDFAnnotationWidget(bounds, QStringLiteral("Widget"))
{
    initField("Btn");
    withDictionary([&](pdf_obj* d) {
        // A new button starts switched off, with the shown state /AS and the value /V in
        // agreement.
        dputName(d, PDF_NAME(AS), QStringLiteral("Off"));
        dputName(d, PDF_NAME(V), QStringLiteral("Off"));
    });
    setControlType(controlType);
    setBorder(PDFBorder());
    setColor(Qt::black);
}

int PDFAnnotationButtonWidget::controlType() const
{
    // Push button is tested first and so wins if both bits are set; with neither bit the button is
    // a check box. 65536 is a push button, 32768 a radio button, 0 a check box.
    const int f = fieldFlags();
    if (f & kFlagPushButton)
        return PDFWidgetPushButtonControl;
    if (f & kFlagRadio)
        return PDFWidgetRadioButtonControl;
    return PDFWidgetCheckBoxControl;
}

void PDFAnnotationButtonWidget::setControlType(int type)
{
    // Types outside the enum's range are ignored and leave the flags as they were.
    if (type < PDFWidgetPushButtonControl || type > PDFWidgetCheckBoxControl)
        return;
    // Both bits are written each time, so the old type is cleared along with setting the new one;
    // for a check box both end up off. The redraw waits until both are right, because
    // controlType() decides what is drawn.
    setFieldFlag(kFlagPushButton, type == PDFWidgetPushButtonControl);
    setFieldFlag(kFlagRadio, type == PDFWidgetRadioButtonControl);
    updateAppearance();
}

int PDFAnnotationButtonWidget::state() const
{
    return withDictionary(
        [&](pdf_obj* d) -> int {
            // /AS belongs to this widget while /V is shared by the whole group, so /V is asked
            // only when /AS is absent. In a group with the value "B", button A has /AS Off and
            // reads as 0.
            pdf_obj* as = dget(d, PDF_NAME(AS));
            const QString s = as ? nameOf(as) : nameOf(dgetInheritable(d, PDF_NAME(V)));
            return (!s.isEmpty() && s != QLatin1String("Off")) ? 1 : 0;
        },
        0);
}

namespace {
// The on-state name of a button widget dictionary ("Yes" when it has none).
QString onStateOf(pdf_obj* d)
{
    // The names of the normal appearances tell the on state: << /Off ... /B ... >> gives "B". Only
    // the first 16 keys are looked at; after that a current /AS other than Off is used, and last
    // "Yes". The result is never "Off", which setState() relies on.
    pdf_obj* n = dget(dget(d, PDF_NAME(AP)), PDF_NAME(N));
    if (isDict(n)) {
        const int len = run([&](fz_context* cc) { return pdf_dict_len(cc, n); });
        for (int i = 0; i < len && i < 16; ++i) {
            const QString key = nameOf(run([&](fz_context* cc) { return pdf_dict_get_key(cc, n, i); }));
            if (!key.isEmpty() && key != QLatin1String("Off"))
                return key;
        }
    }
    const QString as = nameOf(dget(d, PDF_NAME(AS)));
    if (!as.isEmpty() && as != QLatin1String("Off"))
        return as;
    return QStringLiteral("Yes");
}
} // namespace

void PDFAnnotationButtonWidget::setState(int state)
{
    // Sets this widget's /AS and the field's /V together, then brings the siblings in line. In a
    // group A, B, C, switching on B writes /V B and turns A and C off; switching off writes Off
    // everywhere.
    const QString v = state ? onStateValue() : QStringLiteral("Off");
    std::vector<int> otherPages; // pages of other widgets of the field that changed
    const bool bound = withDictionary([&](pdf_obj* d) {
        dputName(d, PDF_NAME(AS), v);
        pdf_obj* field = fieldDictionary();
        dputName(field, PDF_NAME(V), v);
        // The other widgets of the field (a radio group) show the new value.
        pdf_obj* kids = field != d ? dget(field, PDF_NAME(Kids)) : nullptr;
        for (int i = 0, n = std::min(arrayLength(kids), 10000); i < n; ++i) {
            pdf_obj* k = arrayGet(kids, i);
            if (!isDict(k) || objNum(k) == objNum(d))
                continue;
            // A sibling with the same on-state name is switched on as well, so buttons that share
            // a name change together.
            const QString as = onStateOf(k) == v ? v : QStringLiteral("Off");
            // Siblings that already show the right state are skipped, which keeps their pages off
            // the list of those to notify.
            if (nameOf(dget(k, PDF_NAME(AS))) == as)
                continue;
            dputName(k, PDF_NAME(AS), as);
            otherPages.push_back(objNum(dget(k, PDF_NAME(P))));
        }
    });
    if (!bound)
        return;
    // Notifies the other pages on which a sibling's state changed. Pages are compared by object
    // number, since the kids name them by dictionary and not by page object.
    if (auto pg = page(); pg && !otherPages.empty())
        if (PDFDocument* doc = pg->document())
            for (const auto& p : doc->pages())
                if (p != pg
                    && std::find(otherPages.begin(), otherPages.end(), objNum(p->pageObject()))
                        != otherPages.end())
                    p->annotationsChanged();
    fieldValueChanged();
}

namespace {
// The form's resource dictionary (/DR), made when missing.
pdf_obj* formResources(fz_context* cc, pdf_document* doc)
{
    // The returned field list is not needed; the call comes first because the lines below expect
    // an /AcroForm to hold /DR.
    formFields(cc, doc);
    pdf_obj* form = pdf_dict_getp(cc, pdf_trailer(cc, doc), "Root/AcroForm");
    pdf_obj* dr = pdf_dict_get(cc, form, PDF_NAME(DR));
    if (!pdf_is_dict(cc, dr))
        dr = pdf_dict_put_dict(cc, form, PDF_NAME(DR), 1);
    return dr;
}

// Whether a font dictionary is the standard font base (not embedded) in its
// built-in encoding.
bool isPlainStandardFont(fz_context* cc, pdf_obj* font, const char* base)
{
    // An /Encoding would map the character codes to other glyphs, and a /FontDescriptor marks a
    // font described by the file, so either one rules the font out.
    return pdf_is_dict(cc, font)
        && pdf_name_eq(cc, pdf_dict_get(cc, font, PDF_NAME(Subtype)), PDF_NAME(Type1))
        && !strcmp(pdf_to_name(cc, pdf_dict_get(cc, font, PDF_NAME(BaseFont))), base)
        && !pdf_dict_get(cc, font, PDF_NAME(FontDescriptor)) && !pdf_dict_get(cc, font, PDF_NAME(Encoding));
}

// The form's ZapfDingbats (/DR /Font /ZaDb), put there when missing or
// when the entry would not draw the symbols (a text encoding given to it);
// a font the file embeds under that name stays. A new reference.
pdf_obj* formDingbats(fz_context* cc, pdf_document* doc)
{
    pdf_obj* dr = formResources(cc, doc);
    pdf_obj* fonts = pdf_dict_get(cc, dr, PDF_NAME(Font));
    if (!pdf_is_dict(cc, fonts))
        fonts = pdf_dict_put_dict(cc, dr, PDF_NAME(Font), 2);
    pdf_obj* zadb = pdf_dict_gets(cc, fonts, "ZaDb");
    // The reference is kept so that the caller drops one in every case, whether the font was found
    // or made.
    if (isPlainStandardFont(cc, zadb, "ZapfDingbats"))
        return pdf_keep_obj(cc, zadb);
    // An embedded ZaDb is left in the form. The new font is then reachable only through the
    // resources of the appearance being written.
    const bool embedded = pdf_is_dict(cc, zadb) && pdf_dict_get(cc, zadb, PDF_NAME(FontDescriptor));
    pdf_obj* font = pdf_add_new_dict(cc, doc, 3);
    fz_try(cc)
    {
        pdf_dict_put(cc, font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(cc, font, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(cc, font, PDF_NAME(BaseFont), "ZapfDingbats");
        if (!embedded)
            pdf_dict_puts(cc, fonts, "ZaDb", font);
    }
    fz_catch(cc)
    {
        // On failure the caller gets no font, so the reference is released before the error goes
        // on.
        pdf_drop_obj(cc, font);
        fz_rethrow(cc);
    }
    return font;
}

// The colour operands of a content stream (gray, RGB).
QByteArray colorOperands(const QColor& color, bool stroke)
{
    // Equal components need just one gray operand: black as a fill gives "0.000 g", red gives
    // "1.000 0.000 0.000 rg". Capital operators set the stroke colour, small ones the fill.
    const QColor c = color.toRgb();
    if (c.red() == c.green() && c.green() == c.blue())
        return QByteArray::number(c.redF(), 'f', 3) + (stroke ? " G\n" : " g\n");
    return QByteArray::number(c.redF(), 'f', 3) + ' ' + QByteArray::number(c.greenF(), 'f', 3) + ' '
        + QByteArray::number(c.blueF(), 'f', 3) + (stroke ? " RG\n" : " rg\n");
}

QByteArray num(double v)
{
    // Fixed notation with three decimals, because PDF numbers have no exponent form.
    return QByteArray::number(v, 'f', 3);
}

// A circle path of radius r around (cx, cy).
QByteArray circlePath(double cx, double cy, double r)
{
    // Four Bezier quarters approximate the circle, with control points 0.5523 r away from the ends
    // of each: 5.523 for a radius of 10. The path starts at the right and runs counterclockwise
    // back to its start; painting it is left to the caller.
    const double k = r * 0.5523;
    QByteArray s;
    s += num(cx + r) + ' ' + num(cy) + " m\n";
    s += num(cx + r) + ' ' + num(cy + k) + ' ' + num(cx + k) + ' ' + num(cy + r) + ' ' + num(cx) + ' '
        + num(cy + r) + " c\n";
    s += num(cx - k) + ' ' + num(cy + r) + ' ' + num(cx - r) + ' ' + num(cy + k) + ' ' + num(cx - r) + ' '
        + num(cy) + " c\n";
    s += num(cx - r) + ' ' + num(cy - k) + ' ' + num(cx - k) + ' ' + num(cy - r) + ' ' + num(cx) + ' '
        + num(cy - r) + " c\n";
    s += num(cx + k) + ' ' + num(cy - r) + ' ' + num(cx + r) + ' ' + num(cy - k) + ' ' + num(cx + r) + ' '
        + num(cy) + " c\n";
    return s;
}

// A PDF string operand of one byte.
QByteArray stringOperand(char c)
{
    // Parentheses delimit a PDF string and the backslash escapes, so these three get a backslash
    // in front: "(" becomes "(\()".
    if (c == '(' || c == ')' || c == '\\')
        return QByteArray("(\\") + c + ')';
    return QByteArray("(") + c + ')';
}
} // namespace

bool PDFAnnotationButtonWidget::writeOwnAppearanceStreams(pdf_obj* d)
{
    // Draws the box in a coordinate system of its own, w by h from the origin, and stores it as
    // two form objects: the frame alone for Off, and the frame with the symbol for on. Push
    // buttons have a single caption appearance and take another path. The result is false when
    // there is no dictionary to write to.
    const int type = controlType();
    if (!isDict(d))
        return false;
    if (type == PDFWidgetPushButtonControl)
        return writeCaptionAppearance(d);
    const bool radio = type == PDFWidgetRadioButtonControl;
    // Read before anything is written: the name usually comes from the old /AP, which is replaced
    // below.
    const QString onState = onStateOf(d);
    const QRectF r = toQt(run([&](fz_context* cc) { return pdf_dict_get_rect(cc, d, PDF_NAME(Rect)); }));
    // A turned field (/MK /R 90, 270) lies across its rectangle.
    pdf_obj* mk = dget(d, PDF_NAME(MK));
    // Brings any angle into 0 to 359, negative ones too: -90 becomes 270 and 450 becomes 90.
    const int turn = ((intOf(dget(mk, PDF_NAME(R))) % 360) + 360) % 360;
    // The size as seen upright: a rectangle 100 wide and 20 high with a turn of 90 gives w = 20, h
    // = 100. At least 1 each way, so an empty rectangle still yields a usable box.
    const double w = std::max(1.0, turn % 180 ? r.height() : r.width());
    const double h = std::max(1.0, turn % 180 ? r.width() : r.height());
    const QColor bg = readColor(dget(mk, PDF_NAME(BG)));
    const QColor bc = readColor(dget(mk, PDF_NAME(BC)));
    double bw = 0;
    // No border colour means no border, whatever the width says. With one, the width defaults to 1
    // and is held to a quarter of the shorter side, so at least half of it stays free for the
    // symbol: width 5 in an 8 by 8 box becomes 2.
    if (bc.isValid()) {
        pdf_obj* bs = dget(d, PDF_NAME(BS));
        pdf_obj* width = dget(bs, PDF_NAME(W));
        bw = width ? realOf(width) : 1.0;
        bw = std::clamp(bw, 0.0, std::min(w, h) / 4);
    }
    QString ca = textOf(dget(mk, PDF_NAME(CA)));
    // A caption of one printable ASCII character picks the symbol. Otherwise the defaults apply,
    // which in ZapfDingbats are a filled circle for "l" and a check mark for "4".
    const char glyph = ca.size() == 1 && ca[0].unicode() > 32 && ca[0].unicode() < 127 ? char(ca[0].unicode())
                                                                                       : (radio ? 'l' : '4');
    QColor ink = PDFTextStyle::fontColor(d);
    if (!ink.isValid())
        ink = Qt::black;
    const double inner = std::min(w, h) - 2 * bw;
    // A size of 0 (or one too large) fits the symbol to the box.
    double size = appearanceTextStyle(core()->doc, d).size;
    // In a 20 by 20 box with a border of 1, inner is 18, so a size of 0 becomes 14.4. The
    // comparison is negated so that a size that is not a number is replaced as well.
    if (!(size > 0) || size > inner)
        size = std::max(1.0, inner * 0.8);

    // The frame both states share: background and border, round for a radio
    // button.
    QByteArray frame = "q\n";
    if (bg.isValid()) {
        frame += colorOperands(bg, false);
        frame += radio ? circlePath(w / 2, h / 2, std::min(w, h) / 2) + "f\n"
                       : "0 0 " + num(w) + ' ' + num(h) + " re f\n";
    }
    if (bw > 0) {
        frame += colorOperands(bc, true) + num(bw) + " w\n";
        // A stroke is centred on its path, so the path is moved in by half the width to keep the
        // line inside the box: 20 by 20 with width 2 strokes the rectangle 1 1 18 18. The circle
        // is closed by the "s" operator.
        frame += radio ? circlePath(w / 2, h / 2, (std::min(w, h) - bw) / 2) + "s\n"
                       : num(bw / 2) + ' ' + num(bw / 2) + ' ' + num(w - bw) + ' ' + num(h - bw) + " re S\n";
    }
    // Restores the graphics state, so the frame's colours and line width do not carry over into
    // the symbol that follows.
    frame += "Q\n";
    // The symbols of ZapfDingbats are about 0.78 em wide and 0.72 em high.
    QByteArray on = frame;
    on += "q BT\n" + colorOperands(ink, false) + "/ZaDb " + num(size) + " Tf\n";
    // Centres the symbol by its estimated extent: with w = 20 and size 14.4 the text starts at (20
    // - 11.232) / 2 = 4.384.
    on += num((w - size * 0.78) / 2) + ' ' + num((h - size * 0.70) / 2) + " Td\n";
    on += stringOperand(glyph) + " Tj\nET Q\n";
    const QByteArray onName = onState.toLatin1();

    // Turns the upright box and shifts it back to the origin, so it covers the rectangle. At 90 a
    // point (x, y) goes to (h - y, x): the corner (w, 0) lands on (h, w), and the box is then h
    // wide and w high.
    const fz_matrix matrix = turn == 90 ? fz_make_matrix(0, 1, -1, 0, float(h), 0)
        : turn == 180                   ? fz_make_matrix(-1, 0, 0, -1, float(w), float(h))
        : turn == 270                   ? fz_make_matrix(0, -1, 1, 0, 0, float(w))
                                        : fz_identity;
    pdf_document* doc = core()->doc;
    run([&](fz_context* cc) {
        pdf_obj* font = formDingbats(cc, doc);
        pdf_obj* res = nullptr;
        fz_buffer* offBuf = nullptr;
        fz_buffer* onBuf = nullptr;
        pdf_obj* offObj = nullptr;
        pdf_obj* onObj = nullptr;
        // These are assigned inside fz_try and read in fz_always; fz_var keeps their values valid
        // when an error jumps out of the block.
        fz_var(offBuf);
        fz_var(onBuf);
        fz_var(offObj);
        fz_var(onObj);
        fz_var(res);
        fz_try(cc)
        {
            res = pdf_new_dict(cc, doc, 1);
            pdf_obj* fonts = pdf_dict_put_dict(cc, res, PDF_NAME(Font), 1);
            pdf_dict_puts(cc, fonts, "ZaDb", font);
            const fz_rect bbox = fz_make_rect(0, 0, float(w), float(h));
            offBuf = fz_new_buffer_from_copied_data(
                cc, reinterpret_cast<const unsigned char*>(frame.constData()), size_t(frame.size()));
            onBuf = fz_new_buffer_from_copied_data(
                cc, reinterpret_cast<const unsigned char*>(on.constData()), size_t(on.size()));
            // Both states share box, matrix and resources, so switching between them moves nothing
            // but the symbol.
            offObj = pdf_new_xobject(cc, doc, bbox, matrix, res, offBuf);
            onObj = pdf_new_xobject(cc, doc, bbox, matrix, res, onBuf);
            // Replaces the whole /AP, including any pressed or rollover appearances it held.
            pdf_obj* ap = pdf_dict_put_dict(cc, d, PDF_NAME(AP), 1);
            pdf_obj* n = pdf_dict_put_dict(cc, ap, PDF_NAME(N), 2);
            pdf_dict_puts(cc, n, onName.constData(), onObj);
            pdf_dict_put(cc, n, PDF_NAME(Off), offObj);
            // A viewer picks the stream by /AS, so a widget with two states needs one; a state
            // already set is kept.
            if (!pdf_dict_get(cc, d, PDF_NAME(AS)))
                pdf_dict_put(cc, d, PDF_NAME(AS), PDF_NAME(Off));
            // The appearances are those of the widget as it stands: MuPDF
            // must not make its own in their place for the changes made.
            pdf_clean_obj(cc, d);
        }
        fz_always(cc)
        {
            // Runs on success and on failure. The dictionaries hold references of their own, so
            // only the local ones are released here, among them the one from formDingbats().
            fz_drop_buffer(cc, offBuf);
            fz_drop_buffer(cc, onBuf);
            pdf_drop_obj(cc, offObj);
            pdf_drop_obj(cc, onObj);
            pdf_drop_obj(cc, res);
            pdf_drop_obj(cc, font);
        }
        fz_catch(cc)
        {
            fz_rethrow(cc);
        }
    });
    return true;
}

bool PDFAnnotationButtonWidget::resetToDefault()
{
    // A push button keeps no value, so there is nothing to reset. For the others the result tells
    // whether the state changed.
    if (controlType() == PDFWidgetPushButtonControl)
        return false;
    const QString value = defaultValue();
    // The default names one button of a group, so each compares it with its own on-state name:
    // with /DV B only button B is to be on.
    const int wanted = !value.isEmpty() && value == onStateValue() ? 1 : 0;
    if (state() == wanted)
        return false;
    setState(wanted);
    return true;
}

QString PDFAnnotationButtonWidget::onStateValue() const
{
    return withDictionary([](pdf_obj* d) { return onStateOf(d); }, QStringLiteral("Yes"));
}

void PDFAnnotationButtonWidget::setOnStateValue(const QString& value)
{
    // "Off" is the reserved name of the off state and would make the two states indistinguishable.
    if (value.isEmpty() || value == QLatin1String("Off"))
        return;
    const QString old = onStateValue();
    // Taken before the rename, as state() reads the dictionary that is about to change.
    const bool on = state() == 1;
    const QByteArray o = old.toLatin1(), v = value.toLatin1();
    const bool bound = withDictionary([&](pdf_obj* d) {
        run([&](fz_context* cc) {
            // Rename the on-state appearances.
            pdf_obj* ap = pdf_dict_get(cc, d, PDF_NAME(AP));
            // Normal and pressed appearances are keyed by the same state names, so both are
            // renamed. An entry that is no dictionary of states is left alone.
            for (pdf_obj* which : { PDF_NAME(N), PDF_NAME(D) }) {
                pdf_obj* states = pdf_dict_get(cc, ap, which);
                if (!pdf_is_dict(cc, states))
                    continue;
                pdf_obj* s = pdf_dict_gets(cc, states, o.constData());
                if (s) {
                    pdf_dict_puts(cc, states, v.constData(), s);
                    pdf_dict_dels(cc, states, o.constData());
                }
            }
        });
        // Only a button that is on carries its name in /AS and the field's /V. For one that is
        // off, /V may name another button of the group and must stay.
        if (on) {
            dputName(d, PDF_NAME(AS), value);
            dputName(fieldDictionary(), PDF_NAME(V), value);
        }
    });
    if (bound)
        changed();
}

QString PDFAnnotationButtonWidget::caption() const
{
    return withDictionary(
        [&](pdf_obj* d) -> QString { return textOf(dget(dget(d, PDF_NAME(MK)), PDF_NAME(CA))); });
}

void PDFAnnotationButtonWidget::setCaption(const QString& caption)
{
    if (!withDictionary([&](pdf_obj* d) {
            pdf_obj* mk = dget(d, PDF_NAME(MK));
            if (!isDict(mk))
                mk = run([&](fz_context* cc) { return pdf_dict_put_dict(cc, d, PDF_NAME(MK), 2); });
            // For check boxes and radio buttons a single printable ASCII character here selects
            // the symbol they draw.
            dputText(mk, PDF_NAME(CA), caption);
        }))
        return;
    updateAppearance();
}

bool PDFAnnotationButtonWidget::allowsToggleToOff() const
{
    // The flag forbids switching off, so getter and setter both negate it.
    return !(fieldFlags() & kFlagNoToggleToOff);
}
void PDFAnnotationButtonWidget::setAllowsToggleToOff(bool allows)
{
    setFieldFlag(kFlagNoToggleToOff, !allows);
    changed();
}

void PDFAnnotationButtonWidget::setHighlighted(bool h)
{
    // Held in the object and not in the PDF dictionary, so copyStateFrom() has to carry it over to
    // a copy.
    m_highlighted = h;
    changed();
}

void PDFAnnotationButtonWidget::copyStateFrom(const PDFAnnotation& other)
{
    // A source of another annotation type leaves the highlight unchanged.
    if (auto* b = dynamic_cast<const PDFAnnotationButtonWidget*>(&other))
        m_highlighted = b->m_highlighted;
}

// ---- text field ------------------------------------------------------------------------------

PDFAnnotationTextWidget::PDFAnnotationTextWidget(const QRectF& bounds)
    : PDFAnnotationWidget(bounds, QStringLiteral("Widget"))
{
    initField("Tx");
    setFieldFlag(kFlagMultiline, true);
    setBorder(PDFBorder());
    setColor(Qt::black);
}

QString PDFAnnotationTextWidget::stringValue() const
{
    return withDictionary([&](pdf_obj* d) -> QString { return valueText(dgetInheritable(d, PDF_NAME(V))); });
}

bool PDFAnnotationTextWidget::resetToDefault()
{
    const QString value = defaultValue();
    // An equal value is not written again, so nothing is redrawn and the caller learns that
    // nothing changed.
    if (stringValue() == value)
        return false;
    setStringValue(value);
    return true;
}

void PDFAnnotationTextWidget::setStringValue(const QString& value)
{
    // Written to the field and not to the widget, so every widget of the field that inherits the
    // value shows it after fieldValueChanged().
    if (!withDictionary([&](pdf_obj*) { dputText(fieldDictionary(), PDF_NAME(V), value); }))
        return;
    fieldValueChanged();
}

int PDFAnnotationTextWidget::alignment() const
{
    return withDictionary([&](pdf_obj* d) -> int { return PDFTextStyle::alignment(d); }, 0);
}

void PDFAnnotationTextWidget::setAlignment(int alignment)
{
    if (!withDictionary([&](pdf_obj* d) { PDFTextStyle::setAlignment(d, alignment); }))
        return;
    updateAppearance();
}

int PDFAnnotationTextWidget::rotation() const
{
    return withDictionary(
        [&](pdf_obj* d) -> int { return intOf(dget(dget(d, PDF_NAME(MK)), PDF_NAME(R))); }, 0);
}

void PDFAnnotationTextWidget::setRotation(int degrees)
{
    if (!withDictionary([&](pdf_obj* d) {
            pdf_obj* mk = dget(d, PDF_NAME(MK));
            if (!isDict(mk))
                mk = run([&](fz_context* cc) { return pdf_dict_put_dict(cc, d, PDF_NAME(MK), 2); });
            dputInt(mk, PDF_NAME(R), degrees);
        }))
        return;
    updateAppearance();
}

int PDFAnnotationTextWidget::maximumLength() const
{
    // 0 stands for no limit, and a negative entry is read that way too. setMaximumLength() matches
    // this by removing the entry for lengths of 0 or less.
    return withDictionary(
        [&](pdf_obj* d) -> int { return std::max(0, intOf(dgetInheritable(d, PDF_NAME(MaxLen)))); }, 0);
}

void PDFAnnotationTextWidget::setMaximumLength(int length)
{
    if (!withDictionary([&](pdf_obj*) {
            if (length > 0)
                dputInt(fieldDictionary(), PDF_NAME(MaxLen), length);
            else
                ddel(fieldDictionary(), PDF_NAME(MaxLen));
        }))
        return;
    updateAppearance();
}

bool PDFAnnotationTextWidget::isMultiline() const
{
    return fieldFlags() & kFlagMultiline;
}
void PDFAnnotationTextWidget::setMultiline(bool multiline)
{
    setFieldFlag(kFlagMultiline, multiline);
    updateAppearance();
}

bool PDFAnnotationTextWidget::isPassword() const
{
    return fieldFlags() & kFlagPassword;
}

bool PDFAnnotationTextWidget::isComb() const
{
    // A comb splits the field into as many cells as the maximum length, so the flag has no effect
    // without one.
    return (fieldFlags() & kFlagComb) && maximumLength() > 0;
}

namespace {
QString masked(const QString& value)
{
    // Counts code points and not UTF-16 units, so a character stored as a surrogate pair gives one
    // asterisk.
    return QString(value.toUcs4().size(), QLatin1Char('*'));
}
} // namespace

QString PDFAnnotationTextWidget::displayedText() const
{
    return isPassword() ? masked(stringValue()) : stringValue();
}

std::function<void()> PDFAnnotationTextWidget::appearanceWillRegenerate()
{
    // The returned function undoes the masking and must be run once the appearance is drawn; an
    // empty function means there is nothing to undo.
    if (!isPassword())
        return {};
    // MuPDF draws the field's value: it gets the mask on this widget for the
    // while, and the widget's own entry (or none) back afterwards.
    pdf_obj* d = dictionary();
    // The effective value may come from the parent field, so the mask is put on the widget, where
    // it hides the inherited value without touching the siblings.
    const QString value = valueText(dgetInheritable(d, PDF_NAME(V)));
    if (value.isEmpty())
        return {};
    // Writing the mask replaces the widget's /V, so a reference keeps the old object alive until
    // it is put back. It is null when the value is inherited, and the entry is then deleted again.
    pdf_obj* own = run([&](fz_context* cc) { return pdf_keep_obj(cc, pdf_dict_get(cc, d, PDF_NAME(V))); });
    dputText(d, PDF_NAME(V), masked(value));
    // The dictionary is captured as a plain pointer and must outlive the function. The kept
    // reference is released at its end, so it may run only once.
    return [d, own] {
        try {
            run([&](fz_context* cc) {
                if (own)
                    pdf_dict_put(cc, d, PDF_NAME(V), own);
                else
                    pdf_dict_del(cc, d, PDF_NAME(V));
                // What is back is what the appearance was made from, as far
                // as MuPDF's own regeneration is concerned.
                pdf_clean_obj(cc, d);
            });
        } catch (...) {
        }
        // Reached after an error as well, since the errors above are swallowed; dropping a null
        // reference is allowed.
        pdf_drop_obj(ctx(), own);
    };
}

// ---- choice field ------------------------------------------------------------------------------

PDFAnnotationChoiceWidget::PDFAnnotationChoiceWidget(const QRectF& bounds, bool listChoice)
    : PDFAnnotationWidget(bounds, QStringLiteral("Widget"))
{
    initField("Ch");
    // The flag marks a combo box, the opposite of a list box, so it is negated here and in the
    // accessors below.
    setFieldFlag(kFlagCombo, !listChoice);
    setBorder(PDFBorder());
}

bool PDFAnnotationChoiceWidget::resetToDefault()
{
    const QString value = defaultValue();
    if (stringValue() == value)
        return false;
    setStringValue(value);
    return true;
}

QString PDFAnnotationChoiceWidget::stringValue() const
{
    // With several options selected this is the first of them. It is the stored value, not the
    // displayed text.
    return withDictionary([&](pdf_obj* d) { return fieldValueText(d, PDF_NAME(V)); });
}

void PDFAnnotationChoiceWidget::setStringValue(const QString& value)
{
    if (!withDictionary([&](pdf_obj*) { dputText(fieldDictionary(), PDF_NAME(V), value); }))
        return;
    fieldValueChanged();
}

QStringList PDFAnnotationChoiceWidget::choices() const
{
    return withDictionary([](pdf_obj* d) { return optionParts(d, 1); });
}

void PDFAnnotationChoiceWidget::setChoices(const QStringList& choices)
{
    if (!withDictionary([&](pdf_obj*) {
            // Replaces /Opt with plain texts, so stored value and displayed text are the same for
            // each option and earlier pairs are gone. The current /V is not adjusted.
            pdf_obj* f = fieldDictionary();
            pdf_obj* arr = run([&](fz_context* cc) {
                return pdf_dict_put_array(cc, f, PDF_NAME(Opt), int(choices.size()));
            });
            for (const QString& s : choices) {
                const QByteArray t = s.toUtf8();
                run([&](fz_context* cc) { pdf_array_push_text_string(cc, arr, t.constData()); });
            }
        }))
        return;
    updateAppearance();
}

bool PDFAnnotationChoiceWidget::isListChoice() const
{
    return !(fieldFlags() & kFlagCombo);
}
void PDFAnnotationChoiceWidget::setIsListChoice(bool list)
{
    setFieldFlag(kFlagCombo, !list);
    updateAppearance();
}

bool PDFAnnotationChoiceWidget::isEditable() const
{
    // Text can be typed into a combo box only, so the flag is ignored on a list box.
    return !isListChoice() && (fieldFlags() & kFlagEditable);
}

namespace {
// The font a choice field draws its rows in (its own size, or 12 points
// where the size follows the field).
QFont rowFont(QFont f)
{
    // A size that is not positive means the font has no fixed point size; 12 keeps rowHeight()
    // above zero, which the divisions below need.
    if (!(f.pointSizeF() > 0))
        f.setPointSizeF(12);
    return f;
}
} // namespace

// 14.4 for a 12-point font. The hit test, the scroll position and showsAsList() all measure with
// this, so a change moves them together.
double PDFAnnotationChoiceWidget::rowHeight() const
{
    // The font's size and a fifth, in points whatever the device.
    return 1.2 * rowFont(font()).pointSizeF();
}

double PDFAnnotationChoiceWidget::valueRowHeight() const
{
    // The border, one row and 2 points of space: 1 + 14.4 + 2 = 17.4 with a border of 1 and a
    // 12-point font.
    const double bw = border() ? std::max(0.0, border()->lineWidth()) : 0.0;
    return bw + rowHeight() + 2;
}

int PDFAnnotationChoiceWidget::firstShownOption(double height) const
{
    // The options scrolled so that the picked one is in sight.
    const double bw = border() ? std::max(0.0, border()->lineWidth()) : 0.0;
    // Whole rows that fit below the value's row, at least one: for a height of 75, (75 - 1 - 17.4)
    // / 14.4 = 3.93 gives 3.
    const int rows = std::max(1, int((height - bw - valueRowHeight()) / rowHeight()));
    const int picked = int(exportValues().indexOf(stringValue()));
    // The picked option becomes the last one in sight when it would not fit otherwise: option 5
    // with 3 rows starts at 3. A value that is not among the options has the index -1, which ends
    // at 0.
    return std::max(0, picked - rows + 1);
}

int PDFAnnotationChoiceWidget::optionAtDepth(double depth) const
{
    if (!showsAsList())
        return -1;
    const double height = bounds().normalized().height();
    const double bw = border() ? std::max(0.0, border()->lineWidth()) : 0.0;
    // The value's row and the far border belong to no option.
    if (depth < valueRowHeight() || depth > height - bw)
        return -1;
    // The depth is counted from the edge at the value's row. At 40, with rows of 14.4 starting at
    // 17.4, (40 - 17.4) / 14.4 gives row 1, so a list scrolled to option 3 answers 4.
    const int i = firstShownOption(height) + int((depth - valueRowHeight()) / rowHeight());
    // The space after the last option answers -1.
    return i < choices().size() ? i : -1;
}

bool PDFAnnotationChoiceWidget::showsAsList() const
{
    // Room for the value's row and at least three options.
    return !isListChoice() && bounds().height() >= 4 * rowHeight();
}

bool PDFAnnotationChoiceWidget::allowsMultipleSelection() const
{
    // The flag counts for list boxes only; a combo box has a single value.
    return isListChoice() && (fieldFlags() & kFlagMultiSelect);
}

QStringList PDFAnnotationChoiceWidget::exportValues() const
{
    return withDictionary([](pdf_obj* d) { return optionParts(d, 0); });
}

QStringList PDFAnnotationChoiceWidget::selectedValues() const
{
    return withDictionary([&](pdf_obj* d) { return valueList(dgetInheritable(d, PDF_NAME(V))); });
}

void PDFAnnotationChoiceWidget::setSelectedValues(const QStringList& values)
{
    // The indices for /I are found by comparing stored values, so the options are read in that
    // form and not as displayed texts.
    const QStringList options = exportValues();
    QStringList chosen = values;
    // A field with a single selection keeps the first value given and drops the rest.
    if (!allowsMultipleSelection() && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    const bool list = isListChoice();
    if (!withDictionary([&](pdf_obj*) {
            pdf_obj* f = fieldDictionary();
            run([&](fz_context* cc) {
                // /V takes one of three forms: removed for no selection, a text for one value, an
                // array for several. valueList() reads all three back.
                if (chosen.isEmpty()) {
                    pdf_dict_del(cc, f, PDF_NAME(V));
                } else if (chosen.size() == 1) {
                    pdf_dict_put_text_string(cc, f, PDF_NAME(V), chosen.front().toUtf8().constData());
                } else {
                    pdf_obj* arr = pdf_dict_put_array(cc, f, PDF_NAME(V), int(chosen.size()));
                    for (const QString& v : chosen)
                        pdf_array_push_text_string(cc, arr, v.toUtf8().constData());
                }
                // A list box also names its selection by the options' indices
                // (in ascending order); a stale list would contradict the value.
                pdf_dict_del(cc, f, PDF_NAME(I));
                // Walking the options rather than the chosen values gives ascending order: options
                // a, b, c, d with d and b chosen write /I [1 3]. Options with the same stored
                // value are all listed.
                if (list && !chosen.isEmpty()) {
                    std::vector<int> indices;
                    for (int i = 0; i < options.size(); ++i)
                        if (chosen.contains(options[i]))
                            indices.push_back(i);
                    // Values that match no option leave the list without an /I instead of with an
                    // empty one.
                    if (!indices.empty()) {
                        pdf_obj* arr = pdf_dict_put_array(cc, f, PDF_NAME(I), int(indices.size()));
                        for (int i : indices)
                            pdf_array_push_int(cc, arr, i);
                    }
                }
            });
        }))
        return;
    fieldValueChanged();
}

QString PDFAnnotationChoiceWidget::displayedText() const
{
    const QString value = stringValue();
    const int i = int(exportValues().indexOf(value));
    // Turns the stored value into the displayed text at the same index. A value outside the
    // options, such as one typed into an editable combo box, is shown as it is.
    return i >= 0 ? choices().value(i, value) : value;
}

// ---- registration --------------------------------------------------------------------------------

} // namespace plat
