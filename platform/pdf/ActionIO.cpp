/*
 * Translates between the program's destination and action classes and the PDF objects that store
 * them, using MuPDF calls wrapped in run. Reading starts at readAction, which hands targets to
 * readDestination; that reduces a name, string or dictionary to an explicit array, finds the page
 * and decodes the view. Writing goes the other way through newActionObject and the destination
 * builders, and both directions share one table of view names. An action can also be kept as a
 * copied dictionary in a small document of its own and grafted into the target when written.
 * Lookups return borrowed objects, while the builders return references the caller must drop.
 */
#include "platform/pdf/ActionIO.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <cmath>

namespace plat {

namespace {
// Indexed by the action's enum value, so the order here must follow the enum. The empty first
// entry stands for None, and the scans start at 1 so that an empty name never matches it.
const char* const kNamedActions[] = { "", "NextPage", "PrevPage", "FirstPage", "LastPage", "GoBack",
    "GoForward", "GoToPage", "Find", "Print", "ZoomIn", "ZoomOut" };
}

QString PDFActionNamed::pdfNameFor(int name)
{
    // The range check comes before the table access, since the value is a plain int; None and
    // values outside the table give an empty string.
    if (name <= None || name > ZoomOut)
        return {};
    return QString::fromLatin1(kNamedActions[name]);
}

int PDFActionNamed::nameForPdfName(const QString& pdfName)
{
    for (int i = 1; i <= ZoomOut; ++i)
        if (pdfName == QLatin1String(kNamedActions[i]))
            return i;
    // Names other readers use for the same things.
    if (pdfName == QLatin1String("PreviousPage"))
        return PreviousPage;
    // An unknown name becomes None rather than an error, so readAction still returns a named
    // action for it.
    return None;
}

namespace mu {

// The result is borrowed from the dictionary: it must not be dropped and is good only while the
// dictionary holds it.
pdf_obj* dget(pdf_obj* dict, pdf_obj* key)
{
    return run([&](fz_context* c) { return pdf_dict_get(c, dict, key); });
}
// Looks in the dictionary and then up its Parent chain, for keys that a page or field may take
// from an ancestor.
pdf_obj* dgetInheritable(pdf_obj* dict, pdf_obj* key)
{
    return run([&](fz_context* c) { return pdf_dict_get_inheritable(c, dict, key); });
}
// An object that is not a name, or a missing one, gives an empty string, so callers compare the
// result without a type check.
QString nameOf(pdf_obj* o)
{
    const char* n = run([&](fz_context* c) { return pdf_to_name(c, o); });
    return QString::fromLatin1(n ? n : "");
}
// Gives 0 for something that is not a number; where 0 and absent must differ, test isNumber first,
// as coordinate does.
double realOf(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_to_real(c, o); });
}
int intOf(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_to_int(c, o); });
}
bool isName(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_is_name(c, o); });
}
bool isArray(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_is_array(c, o); });
}
bool isDict(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_is_dict(c, o); });
}
bool isNumber(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_is_number(c, o); });
}
int arrayLength(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_array_len(c, o); });
}
pdf_obj* arrayGet(pdf_obj* o, int i)
{
    return run([&](fz_context* c) { return pdf_array_get(c, o, i); });
}
// An object written in place, rather than as an indirect reference, has the number 0.
int objNum(pdf_obj* o)
{
    return run([&](fz_context* c) { return pdf_to_num(c, o); });
}

void dputName(pdf_obj* dict, pdf_obj* key, const QString& name)
{
    const QByteArray n = name.toLatin1();
    run([&](fz_context* c) { pdf_dict_put_name(c, dict, key, n.constData()); });
}
// MuPDF takes the text as UTF-8 and picks the PDF string encoding itself. The byte array is a
// local so that its data lives through the call.
void dputText(pdf_obj* dict, pdf_obj* key, const QString& text)
{
    const QByteArray t = text.toUtf8();
    run([&](fz_context* c) { pdf_dict_put_text_string(c, dict, key, t.constData()); });
}
void dputReal(pdf_obj* dict, pdf_obj* key, double v)
{
    run([&](fz_context* c) { pdf_dict_put_real(c, dict, key, v); });
}
void dputInt(pdf_obj* dict, pdf_obj* key, qint64 v)
{
    run([&](fz_context* c) { pdf_dict_put_int(c, dict, key, v); });
}
void dputBool(pdf_obj* dict, pdf_obj* key, bool v)
{
    run([&](fz_context* c) { pdf_dict_put_bool(c, dict, key, v); });
}
void ddel(pdf_obj* dict, pdf_obj* key)
{
    run([&](fz_context* c) { pdf_dict_del(c, dict, key); });
}
// Takes over the caller's reference to value, so the caller must not drop it afterwards.
void dputDrop(pdf_obj* dict, pdf_obj* key, pdf_obj* value)
{
    run([&](fz_context* c) { pdf_dict_put_drop(c, dict, key, value); });
}

// Pages are compared by object number, because two pdf_obj pointers may stand for the same page.
// The extra pages are searched first and win over the document's own.
std::shared_ptr<PDFPage> PageResolver::find(pdf_obj* pageObj) const
{
    if (!pageObj)
        return nullptr;
    const int num = objNum(pageObj);
    // Objects without a number all read as 0, so comparing them would match unrelated pages.
    if (num <= 0)
        return nullptr;
    for (const auto& p : extra)
        if (p && objNum(p->pageObject()) == num)
            return p;
    if (document)
        for (const auto& p : document->pages())
            if (objNum(p->pageObject()) == num)
                return p;
    return nullptr;
}

namespace {

// Reads one number of a destination array. A null, a missing entry, another type or a number that
// is not finite comes back as unspecified, so short arrays need no length check.
double coordinate(pdf_obj* arr, int i)
{
    pdf_obj* o = arrayGet(arr, i);
    if (!isNumber(o))
        return PDFUnspecified;
    const double v = realOf(o);
    return std::isfinite(v) ? v : PDFUnspecified;
}

struct ViewName
{
    const char* name;
    PDFDestination::Kind kind;
};
// Used in both directions: readView goes from name to kind and pushView from kind to name. A new
// kind needs a row here and a case in both switches.
constexpr ViewName kViewNames[] = {
    { "XYZ", PDFDestination::Kind::XYZ },
    { "Fit", PDFDestination::Kind::Fit },
    { "FitH", PDFDestination::Kind::FitH },
    { "FitV", PDFDestination::Kind::FitV },
    { "FitR", PDFDestination::Kind::FitR },
    { "FitB", PDFDestination::Kind::FitB },
    { "FitBH", PDFDestination::Kind::FitBH },
    { "FitBV", PDFDestination::Kind::FitBV },
};

// The view of an explicit destination array (after its page). An unknown or
// missing kind reads as XYZ with nothing specified: the page's top.
PDFDestination readView(pdf_obj* arr, std::shared_ptr<PDFPage> page)
{
    const QString name = nameOf(arrayGet(arr, 1));
    PDFDestination::Kind kind = PDFDestination::Kind::XYZ;
    for (const ViewName& v : kViewNames)
        if (name == QLatin1String(v.name))
            kind = v.kind;
    using K = PDFDestination::Kind;
    switch (kind) {
    case K::XYZ: {
        // A zoom of 0 means the same as null in PDF, keep the current zoom, so it is folded into
        // unspecified. [page /XYZ 0 792 0] gives left 0, top 792 and no zoom.
        double z = coordinate(arr, 4);
        if (z == 0)
            z = PDFUnspecified;
        return PDFDestination::fitting(
            std::move(page), kind, coordinate(arr, 2), coordinate(arr, 3), PDFUnspecified, PDFUnspecified, z);
    }
    case K::Fit:
    case K::FitB:
        return PDFDestination::fitting(std::move(page), kind);
    case K::FitH:
    case K::FitBH:
        // The single number of these kinds is the top edge, so it goes in the second coordinate
        // slot and left stays unspecified. For FitV and FitBV it is the left edge.
        return PDFDestination::fitting(std::move(page), kind, PDFUnspecified, coordinate(arr, 2));
    case K::FitV:
    case K::FitBV:
        return PDFDestination::fitting(std::move(page), kind, coordinate(arr, 2));
    case K::FitR:
        // [page /FitR left bottom right top]
        return PDFDestination::fitting(std::move(page), kind, coordinate(arr, 2), coordinate(arr, 5),
            coordinate(arr, 4), coordinate(arr, 3));
    }
    return PDFDestination(std::move(page));
}

} // namespace

pdf_obj* resolveNamed(pdf_document* doc, pdf_obj* dest)
{
    // Names and strings go through the name tree / the /Dests dictionary;
    // the result may be a dictionary with /D. Bounded: two steps at most.
    for (int step = 0; step < 2 && dest; ++step) {
        // A name may need both steps: the first looks it up and gets a dictionary, the second
        // takes that dictionary's /D. The array is then accepted by the check after the loop. The
        // bound also stops a name that leads to another name from going round forever.
        if (isArray(dest))
            return dest;
        if (isDict(dest)) {
            dest = dget(dest, PDF_NAME(D));
            continue;
        }
        const bool named = run([&](fz_context* c) { return pdf_is_name(c, dest) || pdf_is_string(c, dest); });
        if (!named)
            return nullptr;
        try {
            dest = run([&](fz_context* c) { return pdf_lookup_dest(c, doc, dest); });
        } catch (const PDFError&) {
            // A failed lookup counts as a destination that does not exist, so one bad link does
            // not stop the caller from reading the rest.
            return nullptr;
        }
    }
    return isArray(dest) ? dest : nullptr;
}

PDFDestination readDestination(pdf_document* doc, pdf_obj* dest, const PageResolver& pages)
{
    pdf_obj* arr = resolveNamed(doc, dest);
    if (!arr)
        return {};
    auto page = pages.find(arrayGet(arr, 0));
    // Without a known page the whole destination is invalid, even if its view could be read.
    if (!page)
        return {};
    return readView(arr, page);
}

namespace {

QUrl urlFromFileSpec(pdf_obj* fs)
{
    QString path;
    if (isDict(fs)) {
        // The Unicode name is preferred, then the plain one, then the older Unix entry; the first
        // that is not empty wins.
        for (pdf_obj* key : { PDF_NAME(UF), PDF_NAME(F), PDF_NAME(Unix) }) {
            path = textOf(dget(fs, key));
            if (!path.isEmpty())
                break;
        }
    } else {
        path = textOf(fs);
    }
    if (path.isEmpty())
        return {};
    const QUrl u(path);
    if (u.isValid() && !u.scheme().isEmpty() && u.scheme().size() > 1)
        return u;
    return QUrl::fromLocalFile(path);
}

} // namespace

std::shared_ptr<PDFAction> readAction(pdf_document* doc, pdf_obj* a, const PageResolver& pages)
{
    if (!isDict(a))
        return nullptr;
    const QString s = nameOf(dget(a, PDF_NAME(S)));
    if (s == QLatin1String("GoTo"))
        return std::make_shared<PDFActionGoTo>(readDestination(doc, dget(a, PDF_NAME(D)), pages));
    if (s == QLatin1String("GoToR")) {
        auto r = std::make_shared<PDFActionRemoteGoTo>();
        r->setURL(urlFromFileSpec(dget(a, PDF_NAME(F))));
        pdf_obj* d = dget(a, PDF_NAME(D));
        if (isArray(d)) {
            pdf_obj* first = arrayGet(d, 0);
            // A remote target gives its page as a number counted from 0. With a named destination
            // or a first entry of another type the page index keeps its default.
            if (isNumber(first) && intOf(first) >= 0)
                r->setPageIndex(intOf(first));
            // The view the link asks for in the other file, kept as it is.
            r->setView(readView(d, nullptr));
        }
        return r;
    }
    if (s == QLatin1String("URI")) {
        // The address is read as raw bytes and decoded as UTF-8, not as PDF text; spaces around it
        // are trimmed before parsing.
        const QString uri = QString::fromUtf8(
            run([&](fz_context* c) { return pdf_to_str_buf(c, pdf_dict_get(c, a, PDF_NAME(URI))); }));
        return std::make_shared<PDFActionURL>(QUrl(uri.trimmed()));
    }
    if (s == QLatin1String("Launch"))
        return std::make_shared<PDFActionURL>(urlFromFileSpec(dget(a, PDF_NAME(F))));
    if (s == QLatin1String("Named"))
        return std::make_shared<PDFActionNamed>(PDFActionNamed::nameForPdfName(nameOf(dget(a, PDF_NAME(N)))));
    if (s == QLatin1String("ResetForm")) {
        auto r = std::make_shared<PDFActionResetForm>();
        pdf_obj* fields = dget(a, PDF_NAME(Fields));
        QStringList names;
        // Bounds the work for a huge array. A missing Fields entry has length 0 and leaves the
        // list empty.
        const int n = std::min(arrayLength(fields), 10000);
        for (int i = 0; i < n; ++i) {
            pdf_obj* f = arrayGet(fields, i);
            QString name;
            if (isDict(f)) {
                // A field dictionary: its fully qualified name.
                char* full = nullptr;
                // A name that cannot be built leaves full null, and that field is skipped while
                // the others are still read.
                try {
                    full = run([&](fz_context* c) { return pdf_field_name(c, f); });
                } catch (const PDFError&) {
                }
                if (full) {
                    name = QString::fromUtf8(full);
                    // The string was allocated by MuPDF and belongs to us, so it goes back through
                    // fz_free after QString has copied it.
                    fz_free(ctx(), full);
                }
            } else {
                name = textOf(f);
            }
            if (!name.isEmpty())
                names << name;
        }
        r->setFields(names);
        // Bit 0 of Flags turns the list into the fields to leave alone. Flags 0 or absent gives
        // true, Flags 1 gives false.
        r->setFieldsIncludedAreCleared(!(intOf(dget(a, PDF_NAME(Flags))) & 1));
        return r;
    }
    return nullptr;
}

} // namespace mu

// Owns a private document and the action grafted into it, so a kept action does not depend on the
// document it came from. The object is dropped before the document it belongs to.
struct PDFActionKept::Stored
{
    pdf_document* doc = nullptr;
    pdf_obj* obj = nullptr;
    ~Stored()
    {
        pdf_drop_obj(mu::ctx(), obj);
        pdf_drop_document(mu::ctx(), doc);
    }
};

namespace mu {

std::shared_ptr<PDFAction> keptAction(pdf_obj* a)
{
    if (!isDict(a))
        return nullptr;
    // Created before the MuPDF work so that its destructor releases the new document if copying or
    // grafting throws.
    auto stored = std::make_shared<PDFActionKept::Stored>();
    try {
        run([&](fz_context* c) {
            stored->doc = pdf_create_document(c);
            // A shallow copy without the chain of following actions, which
            // may lead to pages (and through them to the whole page tree).
            pdf_obj* copy = pdf_copy_dict(c, a);
            // Next is removed from the copy before grafting, since grafting follows references.
            // The always block drops the copy on success and failure alike, and the rethrow lets
            // run report the error.
            fz_try(c)
            {
                pdf_dict_del(c, copy, PDF_NAME(Next));
                stored->obj = pdf_graft_object(c, stored->doc, copy);
            }
            fz_always(c) pdf_drop_obj(c, copy);
            fz_catch(c) fz_rethrow(c);
        });
    } catch (const PDFError&) {
        return nullptr;
    }
    return std::make_shared<PDFActionKept>(nameOf(dget(a, PDF_NAME(S))), stored);
}

namespace {

void pushCoordinate(fz_context* c, pdf_obj* arr, double v)
{
    // Null keeps the position filled, so later coordinates do not move into the wrong slot.
    if (PDFDestination::isUnspecified(v))
        pdf_array_push(c, arr, PDF_NULL);
    else
        pdf_array_push_real(c, arr, v);
}

// The view's name and its coordinates, as they follow the page in a
// destination array.
void pushView(fz_context* c, pdf_obj* arr, const PDFDestination& d)
{
    using K = PDFDestination::Kind;
    const K kind = d.kind();
    const char* name = "XYZ";
    for (const ViewName& v : kViewNames)
        if (v.kind == kind)
            name = v.name;
    // The values are listed in the order the array needs, the reverse of what readView does. For
    // XYZ with only top set to 700 the output is /XYZ null 700 null.
    std::vector<double> values;
    switch (kind) {
    case K::XYZ:
        values = { d.left(), d.top(), d.zoom() };
        break;
    case K::Fit:
    case K::FitB:
        break;
    case K::FitH:
    case K::FitBH:
        values = { d.top() };
        break;
    case K::FitV:
    case K::FitBV:
        values = { d.left() };
        break;
    case K::FitR:
        values = { d.left(), d.bottom(), d.right(), d.top() };
        break;
    }
    pdf_array_push_name(c, arr, name);
    for (double v : values)
        pushCoordinate(c, arr, v);
}

} // namespace

pdf_obj* newDestinationArray(pdf_document* doc, pdf_obj* pageObj, const PDFDestination& d)
{
    return run([&](fz_context* c) {
        pdf_obj* arr = pdf_new_array(c, doc, 6);
        fz_try(c)
        {
            pdf_array_push(c, arr, pageObj);
            pushView(c, arr, d);
        }
        // The array is dropped here only on failure; on success its reference passes to the
        // caller.
        fz_catch(c)
        {
            pdf_drop_obj(c, arr);
            fz_rethrow(c);
        }
        return arr;
    });
}

pdf_obj* newDestinationObject(pdf_document* doc, const PDFDestination& d)
{
    const auto page = d.page();
    // A page reference is only an object number within one file, so a page of another document
    // would point at an unrelated object here.
    if (!page || !page->core() || page->core()->doc != doc)
        return nullptr;
    return newDestinationArray(doc, page->pageObject(), d);
}

pdf_obj* newActionObject(pdf_document* doc, const PDFAction& a)
{
    // Tested before a new dictionary is built, because a kept action is copied whole, with the
    // entries this layer does not know.
    if (auto* kept = dynamic_cast<const PDFActionKept*>(&a)) {
        const auto& stored = kept->stored();
        if (!stored || !stored->obj)
            return nullptr;
        return run([&](fz_context* c) { return pdf_graft_object(c, doc, stored->obj); });
    }
    // Obj holds the reference while the dictionary is filled, so the early return and exceptions
    // release it.
    Obj dict(run([&](fz_context* c) { return pdf_new_dict(c, doc, 4); }));
    pdf_obj* d = dict.get();
    run([&](fz_context* c) { pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(Action)); });
    const QString type = a.type();
    dputName(d, PDF_NAME(S), type);
    if (auto* g = dynamic_cast<const PDFActionGoTo*>(&a)) {
        pdf_obj* dest = newDestinationObject(doc, g->destination());
        if (!dest)
            return nullptr; // a go-to action with no page in this document leads nowhere
        dputDrop(d, PDF_NAME(D), dest);
    } else if (auto* r = dynamic_cast<const PDFActionRemoteGoTo*>(&a)) {
        const QUrl url = r->url();
        // Local files are written as plain paths and other addresses as URLs; urlFromFileSpec
        // tells the two apart again when reading.
        const QString file = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QByteArray f = file.toUtf8();
        // An unset page index is written as 0, the first page, since the destination array needs a
        // page.
        const qint64 index = r->pageIndex() == PDFNotFound ? 0 : r->pageIndex();
        const PDFDestination view = r->view();
        run([&](fz_context* c) {
            pdf_obj* fs = pdf_dict_put_dict(c, d, PDF_NAME(F), 3);
            pdf_dict_put(c, fs, PDF_NAME(Type), PDF_NAME(Filespec));
            pdf_dict_put_text_string(c, fs, PDF_NAME(F), f.constData());
            pdf_dict_put_text_string(c, fs, PDF_NAME(UF), f.constData());
            pdf_obj* dest = pdf_dict_put_array(c, d, PDF_NAME(D), 5);
            // The page is written as a number, not as a reference, because it lies in another
            // file.
            pdf_array_push_int(c, dest, index);
            pushView(c, dest, view);
        });
    } else if (auto* u = dynamic_cast<const PDFActionURL*>(&a)) {
        const QByteArray s = u->url().toEncoded();
        run([&](fz_context* c) {
            pdf_dict_put_string(c, d, PDF_NAME(URI), s.constData(), size_t(s.size()));
        });
    } else if (auto* n = dynamic_cast<const PDFActionNamed*>(&a)) {
        const QString name = PDFActionNamed::pdfNameFor(n->name());
        if (!name.isEmpty())
            dputName(d, PDF_NAME(N), name);
    } else if (auto* rf = dynamic_cast<const PDFActionResetForm*>(&a)) {
        const QStringList fields = rf->fields();
        // An empty list is left out; a form reset without Fields applies to every field.
        if (!fields.isEmpty()) {
            pdf_obj* arr = run([&](fz_context* c) {
                return pdf_dict_put_array(c, d, PDF_NAME(Fields), int(fields.size()));
            });
            for (const QString& f : fields) {
                const QByteArray t = f.toUtf8();
                run([&](fz_context* c) { pdf_array_push_text_string(c, arr, t.constData()); });
            }
        }
        dputInt(d, PDF_NAME(Flags), rf->fieldsIncludedAreCleared() ? 0 : 1);
    }
    // Takes a second reference for the caller, because Obj drops its own on return.
    return pdf_keep_obj(ctx(), d);
}

QColor readColor(pdf_obj* arr)
{
    if (!isArray(arr))
        return {};
    const int n = arrayLength(arr);
    // Clamped because a file may hold components outside 0 to 1. One component is a grey level, so
    // [0.5] becomes mid grey; four are CMYK, converted to RGB so that callers see a single colour
    // model. Other lengths, 0 included, give an invalid colour.
    auto comp = [&](int i) { return std::clamp(realOf(arrayGet(arr, i)), 0.0, 1.0); };
    if (n == 1)
        return QColor::fromRgbF(float(comp(0)), float(comp(0)), float(comp(0)));
    if (n == 3)
        return QColor::fromRgbF(float(comp(0)), float(comp(1)), float(comp(2)));
    if (n == 4)
        return QColor::fromCmykF(float(comp(0)), float(comp(1)), float(comp(2)), float(comp(3))).toRgb();
    return {};
}

void putColor(pdf_obj* dict, pdf_obj* key, const QColor& color)
{
    if (!color.isValid()) {
        ddel(dict, key);
        return;
    }
    // Converted first because the colour may be held in another model, and three components mark
    // the array as RGB in the file.
    const QColor rgb = color.toRgb();
    const double r = rgb.redF(), g = rgb.greenF(), b = rgb.blueF();
    run([&](fz_context* c) {
        pdf_obj* arr = pdf_dict_put_array(c, dict, key, 3);
        pdf_array_push_real(c, arr, r);
        pdf_array_push_real(c, arr, g);
        pdf_array_push_real(c, arr, b);
    });
}

} // namespace mu
} // namespace plat
