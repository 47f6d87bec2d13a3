// Copies of pages: a page copied with its content, boxes and annotations;
// upright copies (the page's turn and boxes made its content's), alone or
// sharing one document and one content per source; a page's data as a file
// of its own, and a page made from an image.
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageUpright.h"
#include "platform/pdf/WrittenPages.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace plat {

using namespace mu;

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
    // The fonts of text drawn into the pages held here, each written once.
    std::shared_ptr<WrittenTextFonts> textFonts;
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
        moveAnnotationGeometry(c, a, m);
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
        // Copies that share a holding share the fonts of their text.
        std::shared_ptr<WrittenTextFonts> textFonts;
        if (CopyHolding* shared = sharedHolding(source)) {
            if (!shared->textFonts)
                shared->textFonts = std::make_shared<WrittenTextFonts>();
            textFonts = shared->textFonts;
        }
        PdfWriteCanvas canvas(&overlayOut, textFonts);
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
