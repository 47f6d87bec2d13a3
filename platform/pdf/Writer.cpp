// Writing documents. A document whose writing changes nothing of it is
// written as it is. Otherwise a copy of the live document is made in memory,
// the program's drawing of every page is put into the copy as Form XObjects
// behind or above the page content, and the copy is written with the
// options. Either way the file goes straight to its destination. The live
// document is never garbage-collected itself (compacting would renumber the
// objects that pages and undo hold); its trailer stays as it was.
#include "platform/pdf/EncryptionAsWritten.h"
#include "platform/pdf/FilterApply.h"
#include "platform/pdf/LogSubject.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/PageUpright.h"
#include "platform/pdf/WriteToDevice.h"
#include "platform/pdf/WrittenPages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

using namespace mu;

namespace {

// Writes a MuPDF document to memory.
Buffer writeToBuffer(pdf_document* doc, const pdf_write_options& opts)
{
    Buffer buf(run([](fz_context* c) { return fz_new_buffer(c, 1 << 16); }));
    fz_buffer* b = buf.get();
    run([&](fz_context* c) {
        fz_output* out = fz_new_output_with_buffer(c, b);
        fz_try(c)
        {
            pdf_write_document(c, doc, out, const_cast<pdf_write_options*>(&opts));
            fz_close_output(c, out);
        }
        fz_always(c)
        {
            fz_drop_output(c, out);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    return buf;
}

// Drops the entries of o's dictionaries (o and the dictionaries and arrays
// held directly in it) whose key is the empty name. MuPDF writes such a key
// as a lone "/" run together with its value ("/" and null as "/null"), which
// reads back as another key and shifts every entry after it: the object
// (a page, say) could not be read again. No entry of the format has an
// empty name.
void dropEmptyKeys(fz_context* c, pdf_obj* o, int depth = 0)
{
    if (depth > 64 || !o || pdf_is_indirect(c, o))
        return;
    if (pdf_is_dict(c, o)) {
        for (int i = pdf_dict_len(c, o) - 1; i >= 0; --i) {
            pdf_obj* key = pdf_dict_get_key(c, o, i);
            if (pdf_is_name(c, key) && pdf_to_name(c, key)[0] == '\0')
                pdf_dict_del(c, o, key);
            else
                dropEmptyKeys(c, pdf_dict_get_val(c, o, i), depth + 1);
        }
    } else if (pdf_is_array(c, o)) {
        for (int i = 0; i < pdf_array_len(c, o); ++i)
            dropEmptyKeys(c, pdf_array_get(c, o, i), depth + 1);
    }
}

// Whether o (or a dictionary held directly in it) has an empty-name key.
bool hasEmptyKey(fz_context* c, pdf_obj* o, int depth = 0)
{
    if (depth > 64 || !o || pdf_is_indirect(c, o))
        return false;
    if (pdf_is_dict(c, o)) {
        for (int i = 0; i < pdf_dict_len(c, o); ++i) {
            pdf_obj* key = pdf_dict_get_key(c, o, i);
            if ((pdf_is_name(c, key) && pdf_to_name(c, key)[0] == '\0')
                || hasEmptyKey(c, pdf_dict_get_val(c, o, i), depth + 1))
                return true;
        }
    } else if (pdf_is_array(c, o)) {
        for (int i = 0; i < pdf_array_len(c, o); ++i)
            if (hasEmptyKey(c, pdf_array_get(c, o, i), depth + 1))
                return true;
    }
    return false;
}

// Replaces every object of doc that cannot be read with null and says which
// (a damaged file that opened: a writer that reads every object stops at the
// first of them), and drops the empty keys of those that can. At most
// `limit` messages; the rest are counted.
QStringList nullUnreadableObjects(pdf_document* doc, int limit = 50)
{
    QStringList out;
    int more = 0;
    const int n = run([&](fz_context* c) { return pdf_xref_len(c, doc); });
    for (int i = 1; i < n; ++i) {
        QString failure;
        run([&](fz_context* c) {
            pdf_obj* o = nullptr;
            fz_buffer* raw = nullptr;
            fz_var(o);
            fz_var(raw);
            fz_try(c)
            {
                pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, i);
                if (e->type == 0 || e->type == 'f')
                    break;
                o = pdf_load_object(c, doc, i);
                dropEmptyKeys(c, o);
                // Stream data is copied as it is: it must be readable too.
                if (pdf_is_stream(c, o))
                    raw = pdf_load_raw_stream_number(c, doc, i);
            }
            fz_always(c)
            {
                fz_drop_buffer(c, raw);
                pdf_drop_obj(c, o);
            }
            fz_catch(c)
            {
                if (fz_caught(c) == FZ_ERROR_MEMORY)
                    fz_rethrow(c);
                failure = QString::fromUtf8(fz_caught_message(c));
            }
        });
        if (failure.isEmpty())
            continue;
        run([&](fz_context* c) { pdf_update_object(c, doc, i, PDF_NULL); });
        logWarning(
            QStringLiteral("Object %1 cannot be read (%2); it is written as null.").arg(i).arg(failure));
        if (out.size() < limit)
            out << QStringLiteral("Object %1 could not be read and was left out (%2).").arg(i).arg(failure);
        else
            ++more;
    }
    if (more > 0)
        out << QStringLiteral("%1 more objects could not be read and were left out.").arg(more);
    return out;
}

} // namespace

namespace {

// The matrix that places an appearance onto the annotation rectangle, as PDF
// readers do: it maps the appearance's BBox, transformed by its Matrix, onto
// the rectangle. The appearance is drawn as a form, whose own Matrix the form
// applies first, so the Matrix is not part of the placing matrix.
fz_matrix appearancePlacement(fz_rect bbox, fz_matrix matrix, fz_rect rect)
{
    const fz_rect t = fz_transform_rect(bbox, matrix);
    const float tw = t.x1 - t.x0, th = t.y1 - t.y0;
    const float sx = tw > 0 ? (rect.x1 - rect.x0) / tw : 1, sy = th > 0 ? (rect.y1 - rect.y0) / th : 1;
    return fz_concat(fz_translate(-t.x0, -t.y0), fz_concat(fz_scale(sx, sy), fz_translate(rect.x0, rect.y0)));
}

// Appends the decoded content streams of a page to buf.
void appendContents(fz_context* c, pdf_obj* page, fz_buffer* buf)
{
    pdf_obj* contents = pdf_dict_get(c, page, PDF_NAME(Contents));
    auto one = [&](pdf_obj* s) {
        if (!pdf_is_stream(c, s))
            return;
        fz_buffer* part = pdf_load_stream(c, s);
        fz_try(c)
        {
            fz_append_buffer(c, buf, part);
            fz_append_byte(c, buf, '\n');
        }
        fz_always(c)
        {
            fz_drop_buffer(c, part);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    };
    if (pdf_is_array(c, contents)) {
        const int n = std::min(pdf_array_len(c, contents), 10000);
        for (int i = 0; i < n; ++i)
            one(pdf_array_get(c, contents, i));
    } else {
        one(contents);
    }
}

} // namespace

pdf_obj* mu::xobjectFromPage(
    fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_obj* srcPage, fz_rect bbox, fz_matrix m)
{
    fz_buffer* buf = fz_new_buffer(c, 1024);
    pdf_obj* res = nullptr;
    pdf_obj* x = nullptr;
    fz_var(res);
    fz_try(c)
    {
        appendContents(c, srcPage, buf);
        pdf_obj* srcRes = pdf_dict_get_inheritable(c, srcPage, PDF_NAME(Resources));
        if (!srcRes)
            res = pdf_new_dict(c, dst, 1);
        else if (map)
            res = pdf_graft_mapped_object(c, map, srcRes);
        else
            res = pdf_keep_obj(c, srcRes);
        x = pdf_new_xobject(c, dst, bbox, m, res, buf);
    }
    fz_always(c)
    {
        fz_drop_buffer(c, buf);
        pdf_drop_obj(c, res);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
    return x;
}

namespace {

// Adds an XObject to a page's resources under a fresh name, written to name.
// Both helpers run inside MuPDF's fz_try, which unwinds by longjmp: they keep
// no C++ object that owns memory.
void addXObject(fz_context* c, pdf_obj* page, pdf_obj* xobj, int* counter, char (&name)[32])
{
    pdf_obj* res = pdf_dict_get(c, page, PDF_NAME(Resources));
    if (!pdf_is_dict(c, res)) {
        res = pdf_dict_put_dict(c, page, PDF_NAME(Resources), 2);
    }
    pdf_obj* xobjs = pdf_dict_get(c, res, PDF_NAME(XObject));
    if (!pdf_is_dict(c, xobjs))
        xobjs = pdf_dict_put_dict(c, res, PDF_NAME(XObject), 2);
    do {
        fz_snprintf(name, sizeof name, "VrlL%d", (*counter)++);
    } while (pdf_dict_gets(c, xobjs, name));
    pdf_dict_puts(c, xobjs, name, xobj);
}

// Writes to name the name of a graphics state in the page's resources that
// sets the blend mode (one per mode and page).
void addBlendState(fz_context* c, pdf_obj* page, const char* mode, char (&name)[64])
{
    pdf_obj* res = pdf_dict_get(c, page, PDF_NAME(Resources));
    if (!pdf_is_dict(c, res))
        res = pdf_dict_put_dict(c, page, PDF_NAME(Resources), 2);
    pdf_obj* states = pdf_dict_get(c, res, PDF_NAME(ExtGState));
    if (!pdf_is_dict(c, states))
        states = pdf_dict_put_dict(c, res, PDF_NAME(ExtGState), 2);
    fz_snprintf(name, sizeof name, "VrlBM%s", mode);
    if (!pdf_dict_gets(c, states, name)) {
        pdf_obj* gs = pdf_dict_puts_dict(c, states, name, 2);
        pdf_dict_put(c, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
        pdf_dict_put_name(c, gs, PDF_NAME(BM), mode);
    }
}

} // namespace

pdf_obj* mu::smallStream(fz_context* c, pdf_document* doc, std::string_view text)
{
    fz_buffer* b
        = fz_new_buffer_from_copied_data(c, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    pdf_obj* s = nullptr;
    fz_try(c)
    {
        s = pdf_add_stream(c, doc, b, nullptr, 0);
    }
    fz_always(c)
    {
        fz_drop_buffer(c, b);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
    return s;
}

void mu::pushWrappedContents(
    fz_context* c, pdf_document* doc, pdf_obj* page, pdf_obj* arr, std::string_view prefix)
{
    pdf_array_push_drop(c, arr, smallStream(c, doc, prefix));
    pdf_obj* old = pdf_dict_get(c, page, PDF_NAME(Contents));
    if (pdf_is_array(c, old)) {
        for (int i = 0; i < pdf_array_len(c, old); ++i)
            if (pdf_is_stream(c, pdf_array_get(c, old, i)))
                pdf_array_push(c, arr, pdf_array_get(c, old, i));
    } else if (pdf_is_stream(c, old)) {
        pdf_array_push(c, arr, old);
    }
    pdf_array_push_drop(c, arr, smallStream(c, doc, "\nQ\n"));
}

namespace {

// Names the Form XObject x (a new reference, dropped here) in the page's
// resources and appends a content stream that draws it, placed by m.
void drawXObject(fz_context* c, pdf_document* doc, pdf_obj* page, pdf_obj* contents, pdf_obj* x, int* counter,
    fz_matrix m = fz_identity, const QByteArray& blendMode = {})
{
    fz_try(c)
    {
        char buf[200];
        char name[32];
        addXObject(c, page, x, counter, name);
        // A blend mode is set by a graphics state the form inherits.
        char state[64] = "";
        char gs[80] = "";
        if (!blendMode.isEmpty()) {
            addBlendState(c, page, blendMode.constData(), state);
            fz_snprintf(gs, sizeof gs, "/%s gs ", state);
        }
        if (fz_is_identity(m))
            fz_snprintf(buf, sizeof buf, "q %s/%s Do Q\n", gs, name);
        else
            fz_snprintf(buf, sizeof buf, "q %s%g %g %g %g %g %g cm /%s Do Q\n", gs, m.a, m.b, m.c, m.d, m.e,
                m.f, name);
        pdf_array_push_drop(c, contents, smallStream(c, doc, buf));
    }
    fz_always(c)
    {
        pdf_drop_obj(c, x);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

} // namespace

bool mu::clipBoxesToMedia(fz_context* c, pdf_obj* page, bool apply)
{
    const auto rectOf = [c](pdf_obj* o) { return pdf_is_array(c, o) ? pdf_to_rect(c, o) : fz_empty_rect; };
    const auto usable
        = [](fz_rect r) { return !fz_is_empty_rect(r) && std::isfinite(r.x0) && std::isfinite(r.y1); };
    const auto same
        = [](fz_rect a, fz_rect b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; };
    const fz_rect media = rectOf(pdf_dict_get_inheritable(c, page, PDF_NAME(MediaBox)));
    if (!usable(media))
        return false;
    bool changed = false;
    const auto clip = [&](pdf_obj* key, pdf_obj* stored, fz_rect fallback) {
        const fz_rect was = rectOf(stored);
        fz_rect shown = usable(was) ? fz_intersect_rect(was, media) : fallback;
        if (fz_is_empty_rect(shown))
            shown = fallback;
        if (!same(shown, was)) {
            changed = true;
            if (apply)
                pdf_dict_put_rect(c, page, key, shown);
        }
        return shown;
    };
    fz_rect crop = media;
    if (pdf_obj* stored = pdf_dict_get_inheritable(c, page, PDF_NAME(CropBox)); pdf_is_array(c, stored))
        crop = clip(PDF_NAME(CropBox), stored, media);
    for (pdf_obj* key : { PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox) })
        if (pdf_obj* stored = pdf_dict_get(c, page, key); pdf_is_array(c, stored))
            clip(key, stored, crop);
    return changed;
}

namespace {

// Deeper page trees are looked up page by page (the document reads no
// deeper ones either: it rebuilds them flat). MuPDF's own lookup is no sure
// way down a tree more than a few levels deep: its loop check then reads
// memory it never set, and says "cycle in page tree" at random.
constexpr int kMaxPageTreeDepth = 1024;

} // namespace

std::vector<Obj> mu::pageObjectsInOneWalk(pdf_document* doc, int expected)
{
    struct Branch
    {
        pdf_obj* node;
        pdf_obj* kids;
        int next;
        int length;
        int pagesBefore;
    };
    std::vector<Branch> path;
    path.reserve(kMaxPageTreeDepth + 1);
    std::vector<pdf_obj*> found;
    found.reserve(size_t(std::max(expected, 0)));
    // Kids looked at: a tree whose branches share nodes could make a walk
    // of far more steps than it has pages.
    const int64_t maxSteps = 2 * int64_t(std::max(expected, 0)) + 10000;
    const bool whole = run([&](fz_context* c) {
        pdf_obj* root = pdf_resolve_indirect(c, pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages"));
        if (!pdf_is_dict(c, root))
            return false;
        pdf_obj* rootKids = pdf_dict_get(c, root, PDF_NAME(Kids));
        path.push_back({ root, rootKids, 0, pdf_array_len(c, rootKids), 0 });
        int64_t steps = 0;
        while (!path.empty()) {
            Branch& b = path.back();
            if (b.next >= b.length) {
                // The root's count is the document's page count, checked below.
                const int under = int(found.size()) - b.pagesBefore;
                if (path.size() > 1 && pdf_dict_get_int(c, b.node, PDF_NAME(Count)) != under)
                    return false;
                path.pop_back();
                continue;
            }
            if (++steps > maxSteps)
                return false;
            pdf_obj* kid = pdf_array_get(c, b.kids, b.next++);
            pdf_obj* type = pdf_dict_get(c, kid, PDF_NAME(Type));
            const bool node = type
                ? pdf_name_eq(c, type, PDF_NAME(Pages))
                : pdf_dict_get(c, kid, PDF_NAME(Kids)) && !pdf_dict_get(c, kid, PDF_NAME(MediaBox));
            if (!node) {
                if (!pdf_is_dict(c, kid) || int(found.size()) >= expected)
                    return false;
                found.push_back(kid);
                continue;
            }
            if (int(path.size()) > kMaxPageTreeDepth)
                return false;
            pdf_obj* resolved = pdf_resolve_indirect(c, kid);
            for (const Branch& above : path)
                if (above.node == resolved)
                    return false;
            pdf_obj* kids = pdf_dict_get(c, resolved, PDF_NAME(Kids));
            path.push_back({ resolved, kids, 0, pdf_array_len(c, kids), int(found.size()) });
        }
        return int(found.size()) == expected;
    });
    std::vector<Obj> pages;
    if (!whole)
        return pages;
    pages.reserve(found.size());
    for (pdf_obj* page : found)
        pages.push_back(keepObj(page));
    return pages;
}

void mu::composePage(pdf_document* doc, pdf_obj* page, const std::vector<Layer>& layers,
    pdf_document* overlay, pdf_graft_map* overlayMap)
{
    // Pages with only their own content stay as they are.
    if (layers.size() == 1 && layers[0].kind == Layer::OwnContent)
        return;
    int counter = 0;
    // Direct resources so added names do not leak into other pages.
    run([&](fz_context* c) {
        pdf_obj* res = pdf_dict_get_inheritable(c, page, PDF_NAME(Resources));
        pdf_obj* copy = res ? pdf_deep_copy_obj(c, res) : pdf_new_dict(c, doc, 2);
        pdf_dict_put_drop(c, page, PDF_NAME(Resources), copy);
    });
    Obj newContents(run([&](fz_context* c) { return pdf_new_array(c, doc, int(layers.size()) + 2); }));
    pdf_obj* arr = newContents.get();
    for (const Layer& l : layers) {
        switch (l.kind) {
        case Layer::OwnContent:
            run([&](fz_context* c) { pushWrappedContents(c, doc, page, arr, "q\n"); });
            break;
        case Layer::Painted: {
            const fz_rect media = toFz(l.mediaBox);
            const int index = l.overlayPage;
            run([&](fz_context* c) {
                pdf_obj* src = pdf_lookup_page_obj(c, overlay, index);
                fz_rect bbox = pdf_to_rect(c, pdf_dict_get_inheritable(c, src, PDF_NAME(MediaBox)));
                pdf_obj* x = xobjectFromPage(c, overlayMap, doc, src, bbox, fz_translate(media.x0, media.y0));
                drawXObject(c, doc, page, arr, x, &counter, fz_identity, l.blendMode);
            });
            break;
        }
        case Layer::ForeignPage: {
            const Core src = l.page->core();
            Lock lock(src->mutex);
            pdf_obj* srcPage = l.page->pageObject();
            const fz_rect bbox = toFz(boundsOfArea(*l.page, l.area));
            const fz_matrix m = toFz(l.transform);
            GraftMap map(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); }));
            pdf_graft_map* gm = map.get();
            run([&](fz_context* c) {
                pdf_obj* x = xobjectFromPage(c, gm, doc, srcPage, bbox, m);
                drawXObject(c, doc, page, arr, x, &counter);
            });
            break;
        }
        case Layer::FlatAnnotation: {
            const Core src = l.annotation->core();
            if (!src)
                break;
            Lock lock(src->mutex);
            pdf_obj* dict = l.annotation->dictionary();
            const fz_rect rect = toFz(l.annotation->bounds());
            const fz_matrix m = toFz(l.transform);
            GraftMap map(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); }));
            pdf_graft_map* gm = map.get();
            run([&](fz_context* c) {
                pdf_obj* ap = pdf_dict_getp(c, dict, "AP/N");
                if (pdf_is_dict(c, ap) && !pdf_is_stream(c, ap)) {
                    pdf_obj* as = pdf_dict_get(c, dict, PDF_NAME(AS));
                    ap = as ? pdf_dict_get(c, ap, as) : nullptr;
                }
                if (!pdf_is_stream(c, ap))
                    return;
                // Map the appearance's transformed BBox onto /Rect.
                fz_rect bbox = pdf_dict_get_rect(c, ap, PDF_NAME(BBox));
                fz_matrix apm = pdf_dict_get_matrix(c, ap, PDF_NAME(Matrix));
                fz_matrix placed = fz_concat(appearancePlacement(bbox, apm, rect), m);
                drawXObject(c, doc, page, arr, pdf_graft_mapped_object(c, gm, ap), &counter, placed);
            });
            break;
        }
        }
    }
    run([&](fz_context* c) { pdf_dict_put(c, page, PDF_NAME(Contents), arr); });
}

namespace {

// Where the next writeData() on this thread puts the file: a device (the
// file writeToFile() saves), or, without one, the bytes it returns.
thread_local QIODevice* t_writeTarget = nullptr;

struct WriteTarget
{
    explicit WriteTarget(QIODevice* device)
        : previous(std::exchange(t_writeTarget, device))
    {
    }
    ~WriteTarget() { t_writeTarget = previous; }
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;
    QIODevice* previous;
};

// MuPDF's writer straight into a device. The callbacks run inside MuPDF's
// error handling: they hold no C++ object that owns memory.
struct DeviceOutput
{
    QIODevice* device;
    bool failed = false;
};

void writeToDeviceFn(fz_context* c, void* state, const void* data, size_t n)
{
    auto* out = static_cast<DeviceOutput*>(state);
    if (out->device->write(static_cast<const char*>(data), qint64(n)) != qint64(n)) {
        out->failed = true;
        fz_throw(c, FZ_ERROR_GENERIC, "the file cannot be written");
    }
}

int64_t deviceTellFn(fz_context*, void* state)
{
    return static_cast<DeviceOutput*>(state)->device->pos();
}

void writeDocumentTo(pdf_document* doc, const pdf_write_options& opts, QIODevice* device)
{
    DeviceOutput state { device };
    Output out(run([&](fz_context* c) {
        fz_output* o = fz_new_output(c, 1 << 16, &state, writeToDeviceFn, nullptr, nullptr);
        o->tell = deviceTellFn;
        return o;
    }));
    fz_output* o = out.get();
    try {
        run([&](fz_context* c) {
            pdf_write_document(c, doc, o, const_cast<pdf_write_options*>(&opts));
            fz_close_output(c, o);
        });
    } catch (const PDFError&) {
        if (state.failed)
            throw PDFError(PDFError::Generic, device->errorString());
        throw;
    }
}

// Empties a device a failed write went into, for another try.
void rewind(QIODevice* device)
{
    if (auto* buffer = qobject_cast<QBuffer*>(device)) {
        buffer->seek(0);
        buffer->buffer().clear();
    } else if (auto* file = qobject_cast<QFileDevice*>(device)) {
        if (!file->flush() || !file->seek(0) || !file->resize(0))
            throw PDFError(PDFError::Generic, file->errorString());
    }
}

// The live document's trailer keeps its /Encrypt and /ID entries through a
// write of it (which takes the first out, or puts new ones in, for what it
// writes). They are kept as copies, the encryption dictionary by its object
// number: writing a file with cross-reference streams changes the
// reference objects the trailer held (an /Encrypt that then led to object
// 0 would leave the file's protection unreadable for every later save).
class KeepTrailerEntries
{
public:
    explicit KeepTrailerEntries(pdf_document* doc)
        : m_doc(doc)
    {
        run([&](fz_context* c) {
            pdf_obj* trailer = pdf_trailer(c, doc);
            pdf_obj* encrypt = pdf_dict_get(c, trailer, PDF_NAME(Encrypt));
            if (pdf_is_indirect(c, encrypt)) {
                m_encryptNum = pdf_to_num(c, encrypt);
                m_encryptGen = pdf_to_gen(c, encrypt);
            } else if (encrypt) {
                m_encrypt = pdf_deep_copy_obj(c, encrypt);
            }
            if (pdf_obj* id = pdf_dict_get(c, trailer, PDF_NAME(ID)))
                m_id = pdf_deep_copy_obj(c, id);
        });
    }
    ~KeepTrailerEntries()
    {
        try {
            run([&](fz_context* c) {
                const auto restore = [&](pdf_obj* trailer) {
                    if (m_encryptNum > 0)
                        pdf_dict_put_drop(c, trailer, PDF_NAME(Encrypt),
                            pdf_new_indirect(c, m_doc, m_encryptNum, m_encryptGen));
                    else if (m_encrypt)
                        pdf_dict_put(c, trailer, PDF_NAME(Encrypt), m_encrypt);
                    else
                        pdf_dict_del(c, trailer, PDF_NAME(Encrypt));
                    if (m_id)
                        pdf_dict_put(c, trailer, PDF_NAME(ID), m_id);
                    else
                        pdf_dict_del(c, trailer, PDF_NAME(ID));
                };
                pdf_obj* trailer = pdf_trailer(c, m_doc);
                restore(trailer);
                // The first change of a trailer may give the document a new
                // section of its own, whose trailer is a copy taken before
                // the change: the entries go there too.
                if (pdf_obj* now = pdf_trailer(c, m_doc); now != trailer)
                    restore(now);
            });
        } catch (...) {
        }
        pdf_drop_obj(ctx(), m_encrypt);
        pdf_drop_obj(ctx(), m_id);
    }
    KeepTrailerEntries(const KeepTrailerEntries&) = delete;
    KeepTrailerEntries& operator=(const KeepTrailerEntries&) = delete;

private:
    pdf_document* m_doc;
    int m_encryptNum = 0;
    int m_encryptGen = 0;
    pdf_obj* m_encrypt = nullptr; // a direct dictionary
    pdf_obj* m_id = nullptr;
};

// Whether every object of doc reads (streams aside). Those read stay read:
// the writer would read them all anyway.
bool everyObjectReads(pdf_document* doc)
{
    const int n = run([&](fz_context* c) { return pdf_xref_len(c, doc); });
    bool reads = true;
    for (int i = 1; i < n && reads; ++i)
        run([&](fz_context* c) {
            fz_try(c)
            {
                const pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, i);
                if (e->type != 0 && e->type != 'f') {
                    const pdf_xref_entry* cached = pdf_cache_object(c, doc, i);
                    // An empty key would not read back (dropEmptyKeys).
                    if (cached && hasEmptyKey(c, cached->obj))
                        reads = false;
                }
            }
            fz_catch(c)
            {
                if (fz_caught(c) == FZ_ERROR_MEMORY)
                    fz_rethrow(c);
                reads = false;
            }
        });
    return reads;
}

// The object numbers of the annotations the pages hold.
std::set<int> annotationsOfPages(fz_context* c, const std::vector<pdf_obj*>& pages)
{
    std::set<int> numbers;
    for (pdf_obj* page : pages) {
        pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
        const int n = pdf_array_len(c, annots);
        for (int i = 0; i < n; ++i)
            if (const int num = pdf_to_num(c, pdf_array_get(c, annots, i)); num > 0)
                numbers.insert(num);
    }
    return numbers;
}

// Whether every widget of the field is off the pages (its page was taken
// out), and with prune, the kids of the field that are so taken out of it.
// A field without widgets, or one that cannot be told, is on.
bool fieldOffThePages(fz_context* c, pdf_obj* field, const std::set<int>& onPages, bool prune, int depth)
{
    if (depth > 32 || !pdf_is_dict(c, field))
        return false;
    pdf_obj* kids = pdf_dict_get(c, field, PDF_NAME(Kids));
    if (pdf_is_array(c, kids) && pdf_array_len(c, kids) > 0) {
        bool allOff = true;
        for (int i = pdf_array_len(c, kids); i-- > 0;) {
            if (!fieldOffThePages(c, pdf_array_get(c, kids, i), onPages, prune, depth + 1))
                allOff = false;
            else if (prune)
                pdf_array_delete(c, kids, i);
        }
        return allOff;
    }
    // A widget: on when a page holds it.
    const int num = pdf_to_num(c, field);
    return num > 0 && pdf_name_eq(c, pdf_dict_get(c, field, PDF_NAME(Subtype)), PDF_NAME(Widget))
        && !onPages.count(num);
}

// The form's fields whose widgets were all on pages taken out of the
// document: a file that still listed them would show fields of pages that are
// gone, and carry those pages, content and all, through the widgets' /P.
// With prune they are taken out of the form's field tree (of a copy being
// written; the live document keeps them for the pages' return). How many.
int fieldsOffThePages(fz_context* c, pdf_document* doc, const std::vector<pdf_obj*>& pages, bool prune)
{
    pdf_obj* fields = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/AcroForm/Fields");
    const int n = pdf_array_len(c, fields);
    if (n == 0)
        return 0;
    const std::set<int> onPages = annotationsOfPages(c, pages);
    int off = 0;
    for (int i = n; i-- > 0;)
        if (fieldOffThePages(c, pdf_array_get(c, fields, i), onPages, prune, 0)) {
            ++off;
            if (prune)
                pdf_array_delete(c, fields, i);
        }
    return off;
}

// Object 0 heads the list of free objects and is never an object of the
// file; a damaged file's cross-reference table may still list it as one
// (inside an object stream). MuPDF's writer then tries to read it and stops
// ("object out of range"): it is made free again.
void freeObjectZero(pdf_document* doc)
{
    run([&](fz_context* c) {
        if (pdf_xref_len(c, doc) <= 0)
            return;
        pdf_xref_entry* e = pdf_get_xref_entry_no_null(c, doc, 0);
        if (e->type == 'f' || e->type == 0)
            return;
        pdf_drop_obj(c, e->obj);
        e->obj = nullptr;
        fz_drop_buffer(c, e->stm_buf);
        e->stm_buf = nullptr;
        e->type = 'f';
        e->ofs = 0;
        e->stm_ofs = 0;
        e->gen = 65535;
        e->num = 0;
    });
}

// Writes the live document (its lock held) with opts into device, or into
// memory without one; the trailer stays as it was. A file that opened can be
// saved: when an object cannot be read, every such object is made null and
// the write tried again; warnings says which.
Buffer writeLiveDocument(
    DocCore& core, const pdf_write_options& opts, QIODevice* device, QStringList* warnings)
{
    const KeepTrailerEntries keep(core.doc);
    freeObjectZero(core.doc);
    // Collecting garbage passes over what cannot be read, and says nothing,
    // and an empty key is written so that it does not read back (the copy
    // made to be written further, too): both are found first.
    if (!everyObjectReads(core.doc)) {
        core.prepareForEdit();
        *warnings = nullUnreadableObjects(core.doc);
    }
    const auto write = [&] {
        if (device) {
            writeDocumentTo(core.doc, opts, device);
            return Buffer();
        }
        return writeToBuffer(core.doc, opts);
    };
    try {
        return write();
    } catch (const PDFError& e) {
        if (e.code() == PDFError::Memory || e.isCancelled())
            throw;
        core.prepareForEdit();
        *warnings = nullUnreadableObjects(core.doc);
        if (warnings->isEmpty())
            throw;
    }
    if (device)
        rewind(device);
    return write();
}

} // namespace

PDFResult<QByteArray> PDFDocument::dataRepresentation(const PDFWriteOptions& options)
{
    return guardPDF("dataRepresentation", [&] { return writeData(options); });
}

QByteArray PDFDocument::writeData(const PDFWriteOptions& options)
{
    // Writes made while this one draws go where they were meant to.
    QIODevice* const target = std::exchange(t_writeTarget, nullptr);
    const WriteTarget nested(nullptr);
    if (isLocked())
        throw PDFError(PDFError::Locked, QStringLiteral("The document is locked."));
    // A damaged file whose repair found no catalog with a page tree (none
    // at all, or a stream where the catalog should be) would be written as
    // a file that opens nowhere: refused, so nothing is written over the
    // file it came from.
    {
        Lock lock(m_core->mutex);
        const bool hasCatalog = run([&](fz_context* c) {
            pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, m_core->doc), PDF_NAME(Root));
            return pdf_is_dict(c, root) && !pdf_is_stream(c, root)
                && pdf_is_dict(c, pdf_dict_get(c, root, PDF_NAME(Pages)))
                && !mu::typedAsCrossReference(c, root);
        });
        if (!hasCatalog)
            throw PDFError(PDFError::Generic,
                QStringLiteral("The document has no catalog with a page tree: it cannot be written."));
    }
    // The options of the written file.
    pdf_write_options o = pdf_default_write_options;
    o.do_garbage = options.garbageCollect ? 1 : 0;
    o.do_compress = 1;
    QString user = options.userPassword, owner = options.ownerPassword;
    if (!owner.isEmpty() || !user.isEmpty()) {
        if (owner.isEmpty())
            owner = user; // someone must be able to change the permissions
        const QByteArray u = user.toUtf8(), ow = owner.toUtf8();
        if (u.size() > 127 || ow.size() > 127)
            throw PDFError(PDFError::Range, QStringLiteral("Passwords are limited to 127 bytes."));
        o.do_encrypt = PDF_ENCRYPT_AES_256;
        qstrncpy(o.upwd_utf8, u.constData(), sizeof o.upwd_utf8);
        qstrncpy(o.opwd_utf8, ow.constData(), sizeof o.opwd_utf8);
        int perms = ~0 & ~3;
        if (!options.allowsCopying)
            perms &= ~(PDF_PERM_COPY);
        if (!options.allowsPrinting)
            perms &= ~(PDF_PERM_PRINT | PDF_PERM_PRINT_HQ);
        o.permissions = perms;
    } else if (options.keepsEncryption && m_encrypted) {
        o.do_encrypt = PDF_ENCRYPT_KEEP;
    } else {
        o.do_encrypt = PDF_ENCRYPT_NONE;
    }
    post(PDFNotification::DidBeginWrite, { { QStringLiteral("PDFDocumentPageCount"), pageCount() } });
    std::vector<std::shared_ptr<PDFPage>> pages;
    {
        Lock lock(m_core->mutex);
        m_graftCache.reset(); // later moves graft afresh (sources may have changed)
        pages = this->pages();
        // Never fewer pages than the document shows.
        if (int(pages.size()) != pageCount())
            throw PDFError(PDFError::Generic,
                QStringLiteral("%1 of the document's %2 pages could not be read.")
                    .arg(pageCount() - int(pages.size()))
                    .arg(pageCount()));
        // A damaged file whose cross-reference table only seemed sound is
        // repaired by MuPDF when an object it loads turns out broken: here,
        // before the write, not in its middle. A repair may rebuild the
        // page tree from other objects than the pages shown were read from;
        // a tree that then holds fewer pages would be written as a file
        // without them: refused, so nothing is written over the file.
        m_core->prepareForEdit();
        keepPagesAsRead();
        const int inTree = run([&](fz_context* c) { return pdf_count_pages(c, m_core->doc); });
        if (inTree < int(pages.size()))
            throw PDFError(PDFError::Generic,
                QStringLiteral(
                    "The file is damaged: its page tree holds %1 of the document's %2 pages, so it "
                    "cannot be written.")
                    .arg(inTree)
                    .arg(pages.size()));
        m_writeWarnings.clear();
    }

    // 0. A form that asks its readers to make the appearances of its fields
    //    (/NeedAppearances) has them made here, on every page as the pages
    //    show them, and then asks no more: each reader would otherwise draw
    //    the fields its own way, some not at all.
    {
        const bool asks = [&] {
            Lock lock(m_core->mutex);
            return m_core->formAskedAppearances || run([&](fz_context* c) {
                return pdf_to_bool(
                    c, pdf_dict_getp(c, pdf_trailer(c, m_core->doc), "Root/AcroForm/NeedAppearances"));
            });
        }();
        if (asks) {
            for (const auto& page : pages)
                page->annotations();
            Lock lock(m_core->mutex);
            run([&](fz_context* c) {
                pdf_dict_dels(
                    c, pdf_dict_getp(c, pdf_trailer(c, m_core->doc), "Root/AcroForm"), "NeedAppearances");
            });
        }
    }

    // 1. Every page draws itself; its own content is a marker, the program's
    //    drawing becomes overlay pages.
    QByteArray overlayBytes;
    QBuffer overlayOut(&overlayBytes);
    overlayOut.open(QIODevice::WriteOnly);
    std::vector<std::vector<Layer>> layers(pages.size());
    std::vector<bool> ownOnly(pages.size(), false);
    {
        PdfWriteCanvas canvas(&overlayOut);
        for (size_t i = 0; i < pages.size(); ++i) {
            post(PDFNotification::DidBeginPageWrite, { { PDFNotification::PageIndexKey, qint64(i) } });
            canvas.beginPage(pages[i].get());
            pages[i]->draw(canvas, PDFDisplayBox::Media);
            std::vector<Layer> drawn = canvas.takeLayers();
            // Most pages draw only their own content: they keep no layers.
            if (drawn.size() == 1 && drawn[0].kind == Layer::OwnContent)
                ownOnly[i] = true;
            else
                layers[i] = std::move(drawn);
        }
        canvas.finish();
    }
    overlayOut.close();

    QByteArray bytes;
    QBuffer memory(&bytes);
    QIODevice* const out = target ? target : &memory;
    if (!target)
        memory.open(QIODevice::WriteOnly);

    // 2. A document the writing changes nothing of (no drawing of the
    //    program's, no outline set, no boxes to clip, no filter, an
    //    encryption of its own or none) is written as it is, as the file
    //    it came from would be.
    Buffer snapshot;
    {
        Lock lock(m_core->mutex);
        // An outline read as empty from a file that has none is written as
        // none: the file needs no outline set.
        const bool outlineAsItIs = !m_outlineLoaded
            || ((!m_outlineRoot || m_outlineRoot->numberOfChildren() == 0) && !run([&](fz_context* c) {
                   return pdf_dict_getp(c, pdf_trailer(c, m_core->doc), "Root/Outlines");
               }));
        std::vector<pdf_obj*> pageObjects;
        pageObjects.reserve(pages.size());
        for (const auto& page : pages)
            pageObjects.push_back(page->pageObject());
        const bool fieldsAsTheyAre
            = run([&](fz_context* c) { return fieldsOffThePages(c, m_core->doc, pageObjects, false) == 0; });
        bool asItIs = overlayBytes.isEmpty() && !options.filter && o.do_encrypt != PDF_ENCRYPT_KEEP
            && outlineAsItIs && fieldsAsTheyAre
            && std::find(ownOnly.begin(), ownOnly.end(), false) == ownOnly.end();
        for (size_t i = 0; asItIs && i < pages.size(); ++i) {
            pdf_obj* page = pages[i]->pageObject();
            asItIs = !run([&](fz_context* c) { return clipBoxesToMedia(c, page, false); });
        }
        if (asItIs) {
            writeLiveDocument(*m_core, o, out, &m_writeWarnings);
        } else {
            // 3. Otherwise an unencrypted copy of the live document, in
            //    memory only.
            pdf_write_options plain = pdf_default_write_options;
            plain.do_encrypt = PDF_ENCRYPT_NONE;
            snapshot = writeLiveDocument(*m_core, plain, nullptr, &m_writeWarnings);
        }
    }
    if (!snapshot) {
        post(PDFNotification::DidEndWrite);
        return bytes;
    }
    Core copy = openCore(snapshot.get());
    snapshot.reset();
    pdf_document* doc = copy->doc;
    const int n = run([&](fz_context* c) { return pdf_count_pages(c, doc); });
    if (n != int(pages.size()))
        throw PDFError(PDFError::Generic,
            QStringLiteral("The copy has %1 pages instead of %2.").arg(n).arg(pages.size()));
    {
        // The outline tree as edited (when it was read or set at all).
        Lock lock(m_core->mutex);
        if (m_outlineLoaded)
            PDFOutline::write(m_outlineRoot.get(), pages, doc);
    }

    // 4. Layers into the copy.
    Core overlay;
    GraftMap overlayMap;
    if (!overlayBytes.isEmpty()) {
        Buffer ob = copiedBuffer(overlayBytes);
        overlay = openCore(ob.get());
        overlayMap.reset(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); }));
    }
    const std::vector<Obj> pageObjects = pageObjectsInOneWalk(doc, int(pages.size()));
    std::vector<pdf_obj*> copyPages;
    copyPages.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        pdf_obj* page = !pageObjects.empty()
            ? pageObjects[i].get()
            : run([&](fz_context* c) { return pdf_lookup_page_obj(c, doc, int(i)); });
        copyPages.push_back(page);
        run([&](fz_context* c) { clipBoxesToMedia(c, page); });
        if (ownOnly[i])
            continue;
        composePage(doc, page, layers[i], overlay ? overlay->doc : nullptr, overlayMap.get());
    }
    overlayMap.reset();
    run([&](fz_context* c) { fieldsOffThePages(c, doc, copyPages, true); });
    if (options.filter)
        applyFilter(doc, *options.filter);

    // 5. The copy with the options.
    if (o.do_encrypt == PDF_ENCRYPT_KEEP)
        keepEncryption(doc);
    writeDocumentTo(doc, o, out);
    post(PDFNotification::DidEndWrite);
    return bytes;
}

void PDFDocument::keepEncryption(pdf_document* copy)
{
    // The copy takes the file's encryption dictionary (made direct: it is
    // never encrypted itself) and ID, and the key of the password the file
    // was opened with; written so, it opens with the same passwords and
    // grants the same permissions.
    QByteArray password;
    pdf_obj* encrypt = nullptr;
    pdf_obj* id = nullptr;
    {
        Lock lock(m_core->mutex);
        password = m_password;
        run([&](fz_context* c) {
            pdf_obj* trailer = pdf_trailer(c, m_core->doc);
            // As the file holds it: the dictionary in memory may have been
            // read again and decrypted.
            pdf_obj* written = encryptionDictionaryAsWritten(c, m_core->doc);
            pdf_obj* own
                = written ? written : pdf_resolve_indirect(c, pdf_dict_get(c, trailer, PDF_NAME(Encrypt)));
            fz_try(c)
            {
                if (pdf_is_dict(c, own))
                    encrypt = pdf_graft_object(c, copy, own);
                if (pdf_obj* ownId = pdf_dict_get(c, trailer, PDF_NAME(ID)); pdf_is_array(c, ownId))
                    id = pdf_graft_object(c, copy, ownId);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, written);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        });
    }
    if (!encrypt) {
        if (id)
            run([&](fz_context* c) { pdf_drop_obj(c, id); });
        throw PDFError(PDFError::Generic, QStringLiteral("The file's encryption could not be read again."));
    }
    // Once the copy has a key, whatever it reads from its file would be
    // decrypted: every object and stream it holds is read in first, plain.
    run([&](fz_context* c) {
        const int count = pdf_xref_len(c, copy);
        for (int num = 1; num < count; ++num) {
            pdf_obj* object = pdf_load_object(c, copy, num);
            pdf_drop_obj(c, object);
            if (!pdf_obj_num_is_stream(c, copy, num))
                continue;
            fz_buffer* raw = pdf_load_raw_stream_number(c, copy, num);
            pdf_obj* ref = pdf_new_indirect(c, copy, num, 0);
            fz_try(c)
            {
                pdf_update_stream(c, copy, ref, raw, 1);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, ref);
                fz_drop_buffer(c, raw);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        }
    });
    run([&](fz_context* c) {
        pdf_obj* trailer = pdf_trailer(c, copy);
        pdf_dict_put_drop(c, trailer, PDF_NAME(Encrypt), encrypt);
        if (id)
            pdf_dict_put_drop(c, trailer, PDF_NAME(ID), id);
        pdf_drop_crypt(c, copy->crypt);
        copy->crypt = nullptr;
        copy->crypt = pdf_new_crypt(
            c, pdf_dict_get(c, trailer, PDF_NAME(Encrypt)), pdf_dict_get(c, trailer, PDF_NAME(ID)));
    });
    const int granted
        = run([&](fz_context* c) { return pdf_authenticate_password(c, copy, password.constData()); });
    if (!granted)
        throw PDFError(PDFError::Generic, QStringLiteral("The file's encryption could not be kept."));
}

QStringList PDFDocument::lastWriteWarnings() const
{
    Lock lock(m_core->mutex);
    return m_writeWarnings;
}

bool PDFDocument::writeToFile(const QString& path, const PDFWriteOptions& options, QString* error)
{
    // Messages while writing name the file written.
    const mu::LogSubject subject(QFileInfo(path).fileName());
    const PDFResult<void> written = guardPDF("writeToFile", [&] {
        // Temporary file beside the target, renamed over it only when complete.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw PDFError(PDFError::Generic, f.errorString());
        {
            const WriteTarget into(&f);
            writeData(options);
        }
        if (!f.commit())
            throw PDFError(PDFError::Generic, f.errorString());
    });
    if (!written && error)
        *error = written.failure().message;
    return written.ok();
}

bool writeToDevice(PDFDocument& document, QIODevice& device, const PDFWriteOptions& options, QString* error)
{
    if (!device.isWritable()) {
        if (error)
            *error = QStringLiteral("The device is not open for writing.");
        return false;
    }
    const auto* file = qobject_cast<QFileDevice*>(&device);
    const mu::LogSubject subject(file ? QFileInfo(file->fileName()).fileName() : QString());
    const WriteTarget into(&device);
    const PDFResult<QByteArray> written = document.dataRepresentation(options);
    if (!written && error)
        *error = written.failure().message;
    return written.ok();
}

// ---- page copies, data and images ---------------------------------------------------------

PDFResult<std::shared_ptr<PDFPage>> PDFPage::copy() const
{
    return guardPDF("copy", [&] { return copyPage(); });
}

namespace {

// Where copies of a document's pages go: a new document for each copy,
// or, in a SharedUprightCopies scope, one per source document and rotation.
struct CopyHolding
{
    Core holding;
    GraftMap map;
    // Appearance streams turned upright (pages held here share them).
    std::set<int> turned;
};

// count copies (at least one) of the page's content, boxes, rotation and
// annotations, in no document, held by the holding's document (a new one
// without): through its graft map they share what they take from the
// source (content streams, resources, fonts, appearances), there and in
// the document they go to together.
std::vector<std::shared_ptr<PDFPage>> copiesOfPage(const PDFPage& source, int count, CopyHolding* shared)
{
    PDFDocument* d = source.document();
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < std::max(count, 1); ++i)
        pages.push_back(d ? d->createPage() : Engine::newPage());
    CopyHolding own;
    CopyHolding& to = shared ? *shared : own;
    if (!to.holding)
        to.holding = newCore();
    const Core src = source.core();
    std::scoped_lock locks(src->mutex, to.holding->mutex);
    pdf_document* doc = to.holding->doc;
    if (!to.map)
        to.map.reset(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); }));
    pdf_obj* srcObj = source.pageObject();
    for (const auto& page : pages) {
        std::vector<pdf_obj*> annots;
        Obj obj(copyPageInto(to.holding, src, to.map.get(), srcObj, &annots));
        // Added at the end of the holding's flat page tree (MuPDF's insertion
        // looks the last page up from the root each time).
        run([&](fz_context* c) {
            pdf_obj* tree = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
            pdf_obj* kids = pdf_dict_get(c, tree, PDF_NAME(Kids));
            pdf_array_push(c, kids, obj.get());
            pdf_dict_put(c, obj.get(), PDF_NAME(Parent), tree);
            pdf_dict_put_int(c, tree, PDF_NAME(Count), pdf_array_len(c, kids));
        });
        page->bind(to.holding, obj.get(), nullptr);
    }
    return pages;
}

} // namespace

std::shared_ptr<PDFPage> PDFPage::copyPage() const
{
    return copiesOfPage(*this, 1, nullptr).front();
}

namespace {

// Applies m to the coordinate pairs of a number array (QuadPoints, InkList
// paths, L, Vertices, CL).
void transformPairs(fz_context* c, pdf_obj* array, fz_matrix m)
{
    if (!pdf_is_array(c, array))
        return;
    const int n = pdf_array_len(c, array);
    for (int i = 0; i + 1 < n; i += 2) {
        const fz_point p = fz_transform_point(
            fz_make_point(pdf_array_get_real(c, array, i), pdf_array_get_real(c, array, i + 1)), m);
        pdf_array_put_drop(c, array, i, pdf_new_real(c, p.x));
        pdf_array_put_drop(c, array, i + 1, pdf_new_real(c, p.y));
    }
}

// Turns an appearance (a stream, or a dictionary of appearance states) by
// the rotation: its Matrix is followed by the turn, and the placement onto
// the turned /Rect does the rest. Streams shared by several annotations are
// turned once. done belongs to the caller, outside MuPDF's error handling
// (a longjmp there skips no destructor of it).
void turnAppearance(fz_context* c, pdf_obj* ap, fz_matrix turn, std::set<int>& done)
{
    auto one = [&](pdf_obj* s) {
        if (!pdf_is_stream(c, s))
            return;
        if (const int num = pdf_to_num(c, s); num > 0 && !done.insert(num).second)
            return;
        const fz_matrix old = pdf_dict_get_matrix(c, s, PDF_NAME(Matrix));
        pdf_dict_put_matrix(c, s, PDF_NAME(Matrix), fz_concat(old, turn));
    };
    if (pdf_is_stream(c, ap)) {
        one(ap);
    } else if (pdf_is_dict(c, ap)) {
        const int n = pdf_dict_len(c, ap);
        for (int i = 0; i < n; ++i)
            one(pdf_dict_get_val(c, ap, i));
    }
}

// Turns the page's content upright: its old streams between prefix, the
// content that sets the turn up ("q ... cm"), and its end.
void turnContentUpright(fz_context* c, pdf_document* doc, pdf_obj* page, std::string_view prefix)
{
    pdf_obj* arr = pdf_new_array(c, doc, 4);
    fz_try(c)
    {
        pushWrappedContents(c, doc, page, arr, prefix);
        pdf_dict_put(c, page, PDF_NAME(Contents), arr);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, arr);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

// The keys a content stream may have that do not clash with those of a form.
bool isPlainContentStream(fz_context* c, pdf_obj* s)
{
    if (!pdf_is_stream(c, s))
        return false;
    const int n = pdf_dict_len(c, s);
    for (int i = 0; i < n; ++i) {
        pdf_obj* key = pdf_dict_get_key(c, s, i);
        if (!pdf_name_eq(c, key, PDF_NAME(Length)) && !pdf_name_eq(c, key, PDF_NAME(Filter))
            && !pdf_name_eq(c, key, PDF_NAME(DecodeParms)) && !pdf_name_eq(c, key, PDF_NAME(DL)))
            return false;
    }
    return true;
}

// Gives the copies of one page (all held by doc, the first composed) one
// content: the first copy's content becomes one Form XObject, drawn by each
// copy through one content stream (text: "q <m> cm /Fx Do Q") with one resource
// dictionary. The form keeps the page's user space; its box is the media
// box widened on every side by the largest page size, since a copy's boxes
// may reach beyond the page (overlapping tiles) and the page's content was
// never clipped to its media box there. A single content stream of the
// copy's own becomes the form as it is (its data is not decoded): the very
// stream when mayTakeStream (the copy's own, not shared with a page kept
// beside it), else a new stream of the same encoded data. wrapper, when not
// null, is a content stream of doc with that text (made for copies of
// another page), used instead of a new one. Returns the content stream the
// copies draw with (a new reference).
pdf_obj* shareContentAsForm(fz_context* c, pdf_document* doc, pdf_obj* const* copies, size_t count,
    const char* text, bool mayTakeStream, pdf_obj* wrapper)
{
    pdf_obj* first = copies[0];
    const float reach = 14400;
    fz_rect bbox = pdf_to_rect(c, pdf_dict_get_inheritable(c, first, PDF_NAME(MediaBox)));
    bbox = fz_make_rect(bbox.x0 - reach, bbox.y0 - reach, bbox.x1 + reach, bbox.y1 + reach);
    pdf_obj* form = nullptr;
    pdf_obj* res = nullptr;
    pdf_obj* contents = nullptr;
    pdf_obj* dict = nullptr;
    fz_buffer* raw = nullptr;
    fz_var(form);
    fz_var(res);
    fz_var(contents);
    fz_var(dict);
    fz_var(raw);
    fz_try(c)
    {
        pdf_obj* own = pdf_dict_get(c, first, PDF_NAME(Contents));
        if (pdf_is_array(c, own) && pdf_array_len(c, own) == 1)
            own = pdf_array_get(c, own, 0);
        if (pdf_is_indirect(c, own) && isPlainContentStream(c, own)) {
            if (mayTakeStream) {
                form = pdf_keep_obj(c, own);
            } else {
                // The encoded data as it is, under its filters.
                raw = pdf_load_raw_stream(c, own);
                dict = pdf_new_dict(c, doc, 8);
                for (pdf_obj* key : { PDF_NAME(Filter), PDF_NAME(DecodeParms) })
                    if (pdf_obj* v = pdf_dict_get(c, own, key))
                        pdf_dict_put_drop(c, dict, key, pdf_deep_copy_obj(c, v));
                form = pdf_add_stream(c, doc, raw, dict, 1);
            }
            pdf_dict_put(c, form, PDF_NAME(Type), PDF_NAME(XObject));
            pdf_dict_put(c, form, PDF_NAME(Subtype), PDF_NAME(Form));
            pdf_dict_put_rect(c, form, PDF_NAME(BBox), bbox);
            pdf_obj* pageRes = pdf_dict_get_inheritable(c, first, PDF_NAME(Resources));
            if (pageRes)
                pdf_dict_put(c, form, PDF_NAME(Resources), pageRes);
            else
                pdf_dict_put_dict(c, form, PDF_NAME(Resources), 1);
        } else {
            form = xobjectFromPage(c, nullptr, doc, first, bbox, fz_identity);
        }
        res = pdf_add_new_dict(c, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(c, res, PDF_NAME(XObject), 1);
        pdf_dict_puts(c, xobjects, "Fx", form);
        contents = wrapper ? pdf_keep_obj(c, wrapper) : smallStream(c, doc, text);
        for (size_t i = 0; i < count; ++i) {
            pdf_dict_put(c, copies[i], PDF_NAME(Resources), res);
            pdf_dict_put(c, copies[i], PDF_NAME(Contents), contents);
        }
    }
    fz_always(c)
    {
        fz_drop_buffer(c, raw);
        pdf_drop_obj(c, dict);
        pdf_drop_obj(c, form);
        pdf_drop_obj(c, res);
    }
    fz_catch(c)
    {
        pdf_drop_obj(c, contents);
        fz_rethrow(c);
    }
    return contents;
}

// Turns the page dictionary's boxes and annotations upright by m (user
// space to the upright space) and rot (the same without its translation);
// the content is left to the caller. Appearance streams whose numbers are
// in turned were turned before (pages of one document share them) and are
// added there when turned now.
void turnPageUpright(fz_context* c, pdf_obj* page, fz_matrix m, fz_matrix rot, std::set<int>& turned)
{
    // An upright page keeps its boxes and annotations as they are.
    if (fz_is_identity(m)) {
        if (pdf_dict_get_inheritable(c, page, PDF_NAME(Rotate)))
            pdf_dict_put_int(c, page, PDF_NAME(Rotate), 0);
        return;
    }
    // Boxes: the inherited ones become the page's own.
    static pdf_obj* const boxes[]
        = { PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox) };
    for (pdf_obj* key : boxes) {
        pdf_obj* box = pdf_dict_get_inheritable(c, page, key);
        if (!pdf_is_array(c, box))
            continue;
        pdf_dict_put_rect(c, page, key, fz_transform_rect(pdf_to_rect(c, box), m));
    }
    pdf_dict_put_int(c, page, PDF_NAME(Rotate), 0);

    // Annotations: their geometry and appearances.
    pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
    const int n = pdf_is_array(c, annots) ? pdf_array_len(c, annots) : 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj* a = pdf_array_get(c, annots, i);
        if (!pdf_is_dict(c, a))
            continue;
        if (pdf_is_array(c, pdf_dict_get(c, a, PDF_NAME(Rect))))
            pdf_dict_put_rect(
                c, a, PDF_NAME(Rect), fz_transform_rect(pdf_dict_get_rect(c, a, PDF_NAME(Rect)), m));
        transformPairs(c, pdf_dict_get(c, a, PDF_NAME(QuadPoints)), m);
        transformPairs(c, pdf_dict_get(c, a, PDF_NAME(L)), m);
        transformPairs(c, pdf_dict_get(c, a, PDF_NAME(Vertices)), m);
        transformPairs(c, pdf_dict_gets(c, a, "CL"), m);
        pdf_obj* ink = pdf_dict_get(c, a, PDF_NAME(InkList));
        if (pdf_is_array(c, ink))
            for (int k = 0; k < pdf_array_len(c, ink); ++k)
                transformPairs(c, pdf_array_get(c, ink, k), m);
        // A form field's text keeps its direction on the screen when its
        // appearance is made again: its own turn (/MK /R, counter-clockwise)
        // takes the page's.
        if (pdf_name_eq(c, pdf_dict_get(c, a, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
            pdf_obj* mk = pdf_dict_get(c, a, PDF_NAME(MK));
            const int r = pdf_dict_get_int(c, mk, PDF_NAME(R));
            const double along = r * M_PI / 180;
            const fz_point v
                = fz_transform_vector(fz_make_point(float(std::cos(along)), float(std::sin(along))), rot);
            const int quarters = int(std::lround(std::atan2(v.y, v.x) * 2 / M_PI));
            const int turnedR = ((quarters * 90) % 360 + 360) % 360;
            if (turnedR != ((r % 360) + 360) % 360) {
                if (!pdf_is_dict(c, mk))
                    mk = pdf_dict_put_dict(c, a, PDF_NAME(MK), 1);
                pdf_dict_put_int(c, mk, PDF_NAME(R), turnedR);
            }
        }
        pdf_obj* ap = pdf_dict_get(c, a, PDF_NAME(AP));
        if (pdf_is_dict(c, ap)) {
            turnAppearance(c, pdf_dict_get(c, ap, PDF_NAME(N)), rot, turned);
            turnAppearance(c, pdf_dict_get(c, ap, PDF_NAME(D)), rot, turned);
            turnAppearance(c, pdf_dict_get(c, ap, PDF_NAME(R)), rot, turned);
        }
    }
}

} // namespace

QTransform uprightTransformOfPage(const PDFPage& page)
{
    const QRectF m = page.boundsForBox(PDFDisplayBox::Media);
    const double x0 = m.left(), y0 = m.top(), x1 = m.left() + m.width(), y1 = m.top() + m.height();
    switch (page.rotation()) {
    case 90:
        return QTransform(0, -1, 1, 0, -y0, x1);
    case 180:
        return QTransform(-1, 0, 0, -1, x1, y1);
    case 270:
        return QTransform(0, 1, -1, 0, y1, -x0);
    default:
        return QTransform();
    }
}

namespace {
thread_local bool t_replacingPages = false;
}

bool drawingReplacesDocumentPages()
{
    return t_replacingPages;
}

ReplacingPagesScope::ReplacingPagesScope()
    : m_previous(t_replacingPages)
{
    t_replacingPages = true;
}

ReplacingPagesScope::~ReplacingPagesScope()
{
    t_replacingPages = m_previous;
}

struct SharedUprightCopies::Holdings
{
    struct Entry
    {
        std::weak_ptr<DocCore> source;
        int rotation = 0;
        CopyHolding holding;
    };
    std::vector<Entry> entries;
    Placement placement = Placement::Apart;
    // The content streams that draw a page's form by one matrix, one per
    // document and matrix: copies of every page share them ("/Fx" names
    // each page's own form in the copies' resources).
    struct Wrapper
    {
        Core core;
        std::string text;
        Obj stream; // dropped before the core
    };
    std::vector<Wrapper> wrappers;
};

namespace {
thread_local SharedUprightCopies::Holdings* t_sharedCopies = nullptr;
}

SharedUprightCopies::SharedUprightCopies(Placement placement)
    : m_holdings(std::make_unique<Holdings>())
    , m_previous(t_sharedCopies)
{
    m_holdings->placement = placement;
    t_sharedCopies = m_holdings.get();
}

SharedUprightCopies::~SharedUprightCopies()
{
    t_sharedCopies = m_previous;
}

namespace {

// The shared holding of upright copies of the page on this thread, or null
// outside a SharedUprightCopies scope. Pages of one rotation share it: an
// appearance stream they share is turned once, by the same turn.
CopyHolding* sharedHolding(const PDFPage& source)
{
    SharedUprightCopies::Holdings* holdings = t_sharedCopies;
    if (!holdings)
        return nullptr;
    const Core src = source.core();
    const int rotation = source.rotation();
    std::erase_if(holdings->entries, [](const auto& e) { return e.source.expired(); });
    for (auto& e : holdings->entries)
        if (e.source.lock() == src && e.rotation == rotation)
            return &e.holding;
    holdings->entries.push_back({ src, rotation, {} });
    return &holdings->entries.back().holding;
}

// Whether the page's dictionary lists annotations (under the lock).
bool hasAnnotations(const PDFPage& page)
{
    const Core core = page.core();
    Lock lock(core->mutex);
    pdf_obj* obj = page.pageObject();
    return run([&](fz_context* c) { return pdf_array_len(c, pdf_dict_get(c, obj, PDF_NAME(Annots))) > 0; });
}

// count copies (at least two) of the page in its own document, in no page
// list (see SharedUprightCopies::Placement::InSourceDocument).
std::vector<std::shared_ptr<PDFPage>> copiesWithinDocument(const PDFPage& source, int count)
{
    PDFDocument* d = source.document();
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(d->createPage());
    const Core core = source.core();
    Lock lock(core->mutex);
    core->prepareForEdit();
    pdf_obj* srcObj = source.pageObject();
    for (const auto& page : pages) {
        Obj obj(copyPageWithin(core, srcObj));
        page->bind(core, obj.get(), nullptr);
    }
    return pages;
}

// count upright copies of the page (at least one), held by one document.
std::vector<std::shared_ptr<PDFPage>> makeUprightCopies(
    const PDFPage& source, const PDFPageDrawingState* state, bool replacesDocumentPage, int count)
{
    const QTransform transform = uprightTransformOfPage(source);
    const QRectF media = source.boundsForBox(PDFDisplayBox::Media);
    SharedUprightCopies::Holdings* holdings = t_sharedCopies;

    // The page's drawing, as the writer takes it: its own content is a
    // marker, the rest becomes overlay pages and foreign layers. A page the
    // state says draws its own content alone is not drawn to learn so.
    QByteArray overlayBytes;
    std::vector<Layer> layers;
    if (state && !replacesDocumentPage && source.drawsOwnContentOnly(state)) {
        layers.emplace_back(Layer::OwnContent);
    } else {
        QBuffer overlayOut(&overlayBytes);
        overlayOut.open(QIODevice::WriteOnly);
        std::optional<ReplacingPagesScope> replacing;
        if (replacesDocumentPage)
            replacing.emplace();
        PdfWriteCanvas canvas(&overlayOut);
        canvas.beginPage(&source, media);
        const auto drawn = std::const_pointer_cast<PDFPage>(source.shared_from_this());
        if (state)
            drawn->draw(canvas, PDFDisplayBox::Media, state);
        else
            drawn->draw(canvas, PDFDisplayBox::Media);
        layers = canvas.takeLayers();
        canvas.finish();
    }
    const bool ownContentOnly = layers.size() == 1 && layers[0].kind == Layer::OwnContent;

    // Copies that stay in the page's document are made there.
    const bool within = holdings && holdings->placement == SharedUprightCopies::Placement::InSourceDocument
        && count > 1 && source.document() && ownContentOnly && !hasAnnotations(source);
    CopyHolding* shared = within ? nullptr : sharedHolding(source);
    CopyHolding own;
    std::set<int> turnedHere;
    const std::vector<std::shared_ptr<PDFPage>> pages
        = within ? copiesWithinDocument(source, count) : copiesOfPage(source, count, shared ? shared : &own);
    std::set<int>& turned = within ? turnedHere : shared ? shared->turned : own.turned;

    const Core holding = pages.front()->core();
    Core overlay;
    if (!overlayBytes.isEmpty()) {
        Buffer ob = copiedBuffer(overlayBytes);
        overlay = openCore(ob.get());
    }
    {
        Lock lock(holding->mutex);
        pdf_document* doc = holding->doc;
        const fz_matrix m = toFz(transform);
        const fz_matrix rot = fz_make_matrix(m.a, m.b, m.c, m.d, 0, 0);
        GraftMap overlayMap;
        if (overlay)
            overlayMap.reset(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); }));
        if (pages.size() == 1) {
            char prefix[160];
            fz_snprintf(prefix, sizeof prefix, "q %g %g %g %g %g %g cm\n", m.a, m.b, m.c, m.d, m.e, m.f);
            pdf_obj* obj = pages.front()->pageObject();
            composePage(doc, obj, layers, overlay ? overlay->doc : nullptr, overlayMap.get());
            run([&](fz_context* c) {
                if (!fz_is_identity(m))
                    turnContentUpright(c, doc, obj, prefix);
                turnPageUpright(c, obj, m, rot, turned);
            });
        } else {
            // Several copies draw the page's content once, as one form.
            std::vector<pdf_obj*> objs;
            for (const auto& page : pages)
                objs.push_back(page->pageObject());
            composePage(doc, objs.front(), layers, overlay ? overlay->doc : nullptr, overlayMap.get());
            char text[200];
            fz_snprintf(text, sizeof text, "q %g %g %g %g %g %g cm /Fx Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f);
            SharedUprightCopies::Holdings::Wrapper* wrapper = nullptr;
            if (holdings)
                for (auto& w : holdings->wrappers)
                    if (w.core == holding && w.text == text)
                        wrapper = &w;
            Obj contents(run([&](fz_context* c) {
                return shareContentAsForm(c, doc, objs.data(), objs.size(), text, !within,
                    wrapper ? wrapper->stream.get() : nullptr);
            }));
            if (holdings && !wrapper)
                holdings->wrappers.push_back({ holding, text, std::move(contents) });
            run([&](fz_context* c) {
                for (pdf_obj* obj : objs)
                    turnPageUpright(c, obj, m, rot, turned);
            });
        }
    }
    for (const auto& page : pages)
        page->invalidate();
    return pages;
}

} // namespace

std::shared_ptr<PDFPage> uprightCopyOfPage(const PDFPage& source)
{
    return makeUprightCopies(source, nullptr, true, 1).front();
}

std::shared_ptr<PDFPage> uprightCopyOfPageAsShown(const PDFPage& source, const PDFPageDrawingState* state)
{
    return makeUprightCopies(source, state, false, 1).front();
}

std::vector<std::shared_ptr<PDFPage>> uprightCopiesOfPageAsShown(
    const PDFPage& source, const PDFPageDrawingState* state, int count)
{
    return makeUprightCopies(source, state, false, count);
}

PDFResult<QByteArray> PDFPage::dataRepresentation() const
{
    return guardPDF("dataRepresentation", [&] {
        auto doc = Engine::newDocument();
        doc->placePage(copyPage(), 0);
        return doc->writeData({});
    });
}

std::shared_ptr<PDFPage> PDFPage::fromImage(const QImage& image)
{
    if (image.isNull())
        throw PDFError(PDFError::Range, QStringLiteral("No image."));
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 72 / 0.0254;
    const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 72 / 0.0254;
    const double w = image.width() / dpmX / 0.0254 * 72, h = image.height() / dpmY / 0.0254 * 72;
    Core holding = newCore();
    Lock lock(holding->mutex);
    Buffer data = copiedBuffer(png);
    fz_buffer* dataPtr = data.get();
    const Buffer contents = copiedBuffer(
        QStringLiteral("q %1 0 0 %2 0 0 cm /Im0 Do Q\n").arg(w, 0, 'f', 4).arg(h, 0, 'f', 4).toLatin1());
    fz_buffer* contentsPtr = contents.get();
    Obj obj(run([&](fz_context* c) {
        fz_image* img = fz_new_image_from_buffer(c, dataPtr);
        pdf_obj* res = nullptr;
        pdf_obj* page = nullptr;
        fz_var(res);
        fz_try(c)
        {
            pdf_obj* ref = pdf_add_image(c, holding->doc, img);
            res = pdf_new_dict(c, holding->doc, 1);
            pdf_obj* xo = pdf_dict_put_dict(c, res, PDF_NAME(XObject), 1);
            pdf_dict_puts_drop(c, xo, "Im0", ref);
            page = pdf_add_page(c, holding->doc, fz_make_rect(0, 0, float(w), float(h)), 0, res, contentsPtr);
            pdf_insert_page(c, holding->doc, 0, page);
        }
        fz_always(c)
        {
            fz_drop_image(c, img);
            pdf_drop_obj(c, res);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return page;
    }));
    auto p = Engine::newPage();
    p->bind(holding, obj.get(), nullptr);
    return p;
}

} // namespace plat
