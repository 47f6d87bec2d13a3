// Composing written pages: a page's layers put into its copy as Form
// XObjects (the program's painting from the overlay document, other pages,
// flattened annotations, its own content in a state of its own), its boxes
// clipped to the media box, and the pages of a copy found in one walk.
#include "platform/pdf/WrittenPages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

using namespace mu;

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

// Where the annotation's dictionary stands in its page's /Annots; -1 when
// it is not there.
int indexInAnnots(fz_context* c, pdf_obj* page, pdf_obj* annot)
{
    pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
    const int n = pdf_is_array(c, annots) ? pdf_array_len(c, annots) : 0;
    pdf_obj* wanted = pdf_resolve_indirect(c, annot);
    for (int i = 0; i < n; ++i)
        if (pdf_resolve_indirect(c, pdf_array_get(c, annots, i)) == wanted)
            return i;
    return -1;
}

} // namespace

void mu::appendPageContents(fz_context* c, pdf_obj* page, fz_buffer* buf)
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

namespace {

// Moves the coordinate pairs of a number array (x y x y ...) by m.
void moveCoordinatePairs(fz_context* c, pdf_obj* array, fz_matrix m)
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

} // namespace

void mu::moveAnnotationGeometry(fz_context* c, pdf_obj* annot, fz_matrix m)
{
    if (pdf_obj* rect = pdf_dict_get(c, annot, PDF_NAME(Rect)); pdf_is_array(c, rect))
        pdf_dict_put_rect(c, annot, PDF_NAME(Rect), fz_transform_rect(pdf_to_rect(c, rect), m));
    for (pdf_obj* key : { PDF_NAME(QuadPoints), PDF_NAME(Vertices), PDF_NAME(L) })
        moveCoordinatePairs(c, pdf_dict_get(c, annot, key), m);
    moveCoordinatePairs(c, pdf_dict_gets(c, annot, "CL"), m);
    pdf_obj* ink = pdf_dict_get(c, annot, PDF_NAME(InkList));
    const int strokes = pdf_is_array(c, ink) ? pdf_array_len(c, ink) : 0;
    for (int i = 0; i < strokes; ++i)
        moveCoordinatePairs(c, pdf_array_get(c, ink, i), m);
}

pdf_obj* mu::xobjectFromPage(
    fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_obj* srcPage, fz_rect bbox, fz_matrix m)
{
    fz_buffer* buf = fz_new_buffer(c, 1024);
    pdf_obj* res = nullptr;
    pdf_obj* x = nullptr;
    fz_var(res);
    fz_try(c)
    {
        appendPageContents(c, srcPage, buf);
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

// Whether a page of the overlay document marks nothing.
bool overlayPageIsBlank(pdf_document* overlay, int index)
{
    if (!overlay)
        return true;
    fz_rect marked = fz_empty_rect;
    fz_rect* out = &marked;
    run([&](fz_context* c) {
        pdf_page* page = pdf_load_page(c, overlay, index);
        fz_device* dev = nullptr;
        fz_var(dev);
        fz_try(c)
        {
            dev = fz_new_bbox_device(c, out);
            pdf_run_page_contents(c, page, dev, fz_identity, nullptr);
            fz_close_device(c, dev);
        }
        fz_always(c)
        {
            fz_drop_device(c, dev);
            fz_drop_page(c, &page->super);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    return fz_is_empty_rect(marked);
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
    // Text layers in a row are written as one stream.
    QByteArray text;
    const auto endText = [&] {
        if (text.isEmpty())
            return;
        const std::string_view ops(text.constData(), size_t(text.size()));
        run([&](fz_context* c) { pdf_array_push_drop(c, arr, smallStream(c, doc, ops)); });
        text.clear();
    };
    for (const Layer& l : layers) {
        if (l.kind == Layer::Text) {
            text += placeWrittenText(doc, page, *l.text);
            continue;
        }
        // A painted layer where nothing was painted (the painter was only
        // handed out, or text came next) leaves no trace.
        if (l.kind == Layer::Painted && overlayPageIsBlank(overlay, l.overlayPage))
            continue;
        endText();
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
        case Layer::MovedAnnotation: {
            // The written page holds its annotations in the order its source
            // page does: the one at the same place, of the same kind and
            // rectangle, is moved.
            const Core src = l.annotation->core();
            if (!src || !l.page)
                break;
            int index = -1;
            std::string subtype;
            fz_rect rect = fz_empty_rect;
            {
                Lock lock(src->mutex);
                pdf_obj* dict = l.annotation->dictionary();
                pdf_obj* srcPage = l.page->pageObject();
                if (!dict || !srcPage)
                    break;
                run([&](fz_context* c) {
                    index = indexInAnnots(c, srcPage, dict);
                    if (const char* name = pdf_to_name(c, pdf_dict_get(c, dict, PDF_NAME(Subtype))))
                        subtype = name;
                    rect = pdf_dict_get_rect(c, dict, PDF_NAME(Rect));
                });
            }
            if (index < 0)
                break;
            const fz_matrix m = toFz(l.transform);
            run([&](fz_context* c) {
                pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
                if (!pdf_is_array(c, annots) || index >= pdf_array_len(c, annots))
                    return;
                pdf_obj* annot = pdf_array_get(c, annots, index);
                const char* name = pdf_to_name(c, pdf_dict_get(c, annot, PDF_NAME(Subtype)));
                const fz_rect written = pdf_dict_get_rect(c, annot, PDF_NAME(Rect));
                auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
                if (subtype != (name ? name : "") || !near(written.x0, rect.x0) || !near(written.y0, rect.y0)
                    || !near(written.x1, rect.x1) || !near(written.y1, rect.y1))
                    return;
                moveAnnotationGeometry(c, annot, m);
            });
            break;
        }
        case Layer::Text:
            break;
        }
    }
    endText();
    run([&](fz_context* c) { pdf_dict_put(c, page, PDF_NAME(Contents), arr); });
}

} // namespace plat
