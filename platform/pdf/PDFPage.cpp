// A page of a PDF document: its lifetime and binding to a document, the
// MuPDF page it loads, its boxes and rotation, rendering, and drawing onto a
// canvas. Its text and selections, and its annotations, have files of their
// own.
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/BoundedAppearance.h"
#include "platform/pdf/CanvasEffects.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PageCache.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/RenderInternal.h"

#include <QBuffer>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace plat {

using namespace mu;

namespace {

constexpr fz_rect kLetter { 0, 0, 612, 792 };

// Whether the page's parent lists it among its kids.
bool listedByItsParent(pdf_obj* page)
{
    try {
        return run([&](fz_context* cc) {
            pdf_obj* kids = pdf_dict_get(cc, pdf_dict_get(cc, page, PDF_NAME(Parent)), PDF_NAME(Kids));
            const int n = pdf_array_len(cc, kids);
            for (int i = 0; i < n; ++i)
                if (pdf_to_num(cc, pdf_array_get(cc, kids, i)) == pdf_to_num(cc, page))
                    return true;
            return false;
        });
    } catch (const PDFError&) {
        return false;
    }
}

fz_rect rectOf(fz_context* c, pdf_obj* o)
{
    if (!pdf_is_array(c, o))
        return fz_empty_rect;
    return pdf_to_rect(c, o);
}

bool usable(fz_rect r)
{
    return !fz_is_empty_rect(r) && std::isfinite(r.x0) && std::isfinite(r.y1);
}

struct Boxes
{
    fz_rect media, crop, bleed, trim, art;
};

// The value of key the page holds or inherits through its /Parent chain.
// MuPDF's own lookup throws on a chain that comes back on itself (a damaged
// file's tree, or one a repair rebuilt): here such a chain reads as one in
// which no parent holds the key (the walk stops back at the page, or after
// 256 levels).
pdf_obj* inheritable(fz_context* c, pdf_obj* page, pdf_obj* key)
{
    pdf_obj* node = page;
    for (int depth = 0; depth < 256 && pdf_is_dict(c, node); ++depth) {
        if (pdf_obj* v = pdf_dict_get(c, node, key))
            return v;
        node = pdf_dict_get(c, node, PDF_NAME(Parent));
        if (pdf_to_num(c, node) > 0 && pdf_to_num(c, node) == pdf_to_num(c, page))
            return nullptr;
    }
    return nullptr;
}

// Requires the document lock.
Boxes readBoxes(fz_context* c, pdf_obj* page)
{
    Boxes b;
    b.media = rectOf(c, inheritable(c, page, PDF_NAME(MediaBox)));
    if (!usable(b.media))
        b.media = kLetter;
    fz_rect crop = rectOf(c, inheritable(c, page, PDF_NAME(CropBox)));
    b.crop = usable(crop) ? fz_intersect_rect(crop, b.media) : b.media;
    if (fz_is_empty_rect(b.crop))
        b.crop = b.media;
    auto other = [&](pdf_obj* key) {
        fz_rect r = rectOf(c, pdf_dict_get(c, page, key));
        if (!usable(r))
            return b.crop;
        r = fz_intersect_rect(r, b.media);
        return fz_is_empty_rect(r) ? b.crop : r;
    };
    b.bleed = other(PDF_NAME(BleedBox));
    b.trim = other(PDF_NAME(TrimBox));
    b.art = other(PDF_NAME(ArtBox));
    return b;
}

int normaliseRotation(int r)
{
    r %= 360;
    if (r < 0)
        r += 360;
    return ((r + 45) / 90 % 4) * 90;
}

// User space -> display space of a box (top-left origin, y down, rotated).
QTransform displayTransformFor(const QRectF& b, int rotation)
{
    const QTransform flip(1, 0, 0, -1, -b.left(), b.bottom());
    const double w = b.width(), h = b.height();
    QTransform rot;
    switch (rotation) {
    case 90:
        rot = QTransform(0, 1, -1, 0, h, 0);
        break;
    case 180:
        rot = QTransform(-1, 0, 0, -1, w, h);
        break;
    case 270:
        rot = QTransform(0, -1, 1, 0, 0, w);
        break;
    default:
        break;
    }
    return flip * rot;
}

} // namespace

bool mu::formAsksAppearances(DocCore& c)
{
    if (!c.formAskedAppearances)
        run([&](fz_context* cc) {
            pdf_obj* form = pdf_dict_getp(cc, pdf_trailer(cc, c.doc), "Root/AcroForm");
            if (pdf_to_bool(cc, pdf_dict_gets(cc, form, "NeedAppearances"))) {
                c.formAskedAppearances = true;
                pdf_dict_dels(cc, form, "NeedAppearances");
            }
        });
    return c.formAskedAppearances;
}

int mu::readRotation(fz_context* c, pdf_obj* page)
{
    return normaliseRotation(pdf_to_int(c, inheritable(c, page, PDF_NAME(Rotate))));
}

namespace {

// Forgets what the core kept of the page (under the core's lock, so that a
// reading under way on another thread cannot put it back afterwards).
void forgetGeometry(DocCore& core, const PDFPage* page)
{
    std::lock_guard l(core.geometryMutex);
    core.pageGeometry.erase(page);
}

// What the page's dictionary gives, as kept by its core when still good.
PageGeometry geometryOf(const PDFPage& page)
{
    // The version first: a page bound anew has its new core before its
    // version moves on, so what is read below is never older than its tag.
    const quint64 version = page.version();
    const Core c = page.core();
    const quint64 tree = c->treeGeneration.load();
    {
        std::lock_guard l(c->geometryMutex);
        const auto kept = c->pageGeometry.find(&page);
        if (kept != c->pageGeometry.end() && kept->second.version == version
            && kept->second.treeGeneration == tree)
            return kept->second.geometry;
    }
    PageGeometry g;
    Lock lock(c->mutex);
    pdf_obj* obj = page.pageObject();
    Boxes b;
    int rotation = 0;
    float unit = 1;
    run([&](fz_context* cc) {
        b = readBoxes(cc, obj);
        rotation = readRotation(cc, obj);
        if (pdf_dict_get(cc, obj, PDF_NAME(UserUnit)))
            unit = pdf_dict_get_real(cc, obj, PDF_NAME(UserUnit));
    });
    g.media = toQt(b.media);
    g.crop = toQt(b.crop);
    g.bleed = toQt(b.bleed);
    g.trim = toQt(b.trim);
    g.art = toQt(b.art);
    g.rotation = rotation;
    g.userUnit = (unit > 0 && unit < 1000) ? unit : 1.0;
    // Kept (still under the lock) only while the page is bound to this core:
    // bind() forgets the page's entry in its old core under that core's lock,
    // after the page changed cores. Never over a reading tagged later
    // (another thread's, racing this one).
    if (page.core() == c) {
        std::lock_guard l(c->geometryMutex);
        auto& kept = c->pageGeometry[&page];
        if (kept.version < version || (kept.version == version && kept.treeGeneration <= tree))
            kept = DocCore::KeptPageGeometry { g, version, tree };
    }
    return g;
}

} // namespace

// ---- lifetime and binding ---------------------------------------------------------

PDFPage::PDFPage() = default;

PDFPage::~PDFPage()
{
    std::shared_ptr<DocCore> core;
    pdf_obj* obj = nullptr;
    pdf_obj* dict = nullptr;
    {
        std::lock_guard l(m_stateMutex);
        forgetCachedLocked();
        core = m_core;
        obj = m_obj;
        dict = m_readDict;
    }
    if (core) {
        Lock lock(core->mutex);
        forgetGeometry(*core, this);
        pdf_drop_obj(ctx(), obj);
        pdf_drop_obj(ctx(), dict);
    }
}

std::shared_ptr<DocCore> PDFPage::core() const
{
    {
        std::lock_guard l(m_stateMutex);
        if (m_core)
            return m_core;
    }
    // A page made without a document: a blank Letter page in a private
    // holding document, created on first use. It is made without the page's
    // lock, which is never held while a document's lock is taken (see the
    // header); a thread that binds the page meanwhile wins, and the holding
    // document made here is dropped.
    Core holding = newCore();
    pdf_obj* obj = nullptr;
    {
        Lock lock(holding->mutex);
        obj = run([&](fz_context* c) {
            pdf_obj* res = pdf_new_dict(c, holding->doc, 1);
            fz_buffer* contents = nullptr;
            pdf_obj* p = nullptr;
            fz_var(contents);
            fz_try(c)
            {
                contents = fz_new_buffer(c, 1);
                p = pdf_add_page(c, holding->doc, kLetter, 0, res, contents);
                pdf_insert_page(c, holding->doc, -1, p);
            }
            fz_always(c)
            {
                pdf_drop_obj(c, res);
                fz_drop_buffer(c, contents);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
            return p;
        });
    }
    Core bound;
    {
        std::lock_guard l(m_stateMutex);
        if (!m_core) {
            auto* self = const_cast<PDFPage*>(this);
            self->m_core = holding;
            self->m_obj = obj;
            return holding;
        }
        bound = m_core;
    }
    Lock lock(holding->mutex);
    pdf_drop_obj(ctx(), obj);
    return bound;
}

pdf_obj* PDFPage::pageObject() const
{
    core();
    std::lock_guard l(m_stateMutex);
    return m_obj;
}

void PDFPage::bind(std::shared_ptr<DocCore> core, pdf_obj* obj, PDFDocument* document)
{
    std::shared_ptr<DocCore> oldCore;
    pdf_obj* oldObj = nullptr;
    pdf_obj* oldDict = nullptr;
    // Under the new core's lock (the callers hold it): the reference may be
    // read from the file here.
    pdf_obj* dict = obj ? run([&](fz_context* c) {
        return pdf_is_indirect(c, obj) ? pdf_keep_obj(c, pdf_resolve_indirect(c, obj)) : nullptr;
    })
                        : nullptr;
    {
        std::lock_guard l(m_stateMutex);
        oldCore = m_core;
        oldObj = m_obj;
        oldDict = m_readDict;
        m_core = std::move(core);
        m_obj = obj ? pdf_keep_obj(ctx(), obj) : nullptr;
        m_readDict = dict;
        m_document = document;
        forgetCachedLocked();
    }
    if (oldCore) {
        Lock lock(oldCore->mutex);
        forgetGeometry(*oldCore, this);
        pdf_drop_obj(ctx(), oldObj);
        pdf_drop_obj(ctx(), oldDict);
    }
    ++m_version;
}

void PDFPage::setDocument(PDFDocument* document)
{
    std::lock_guard l(m_stateMutex);
    m_document = document;
}

PDFDocument* PDFPage::document() const
{
    std::lock_guard l(m_stateMutex);
    return m_document;
}

qint64 PDFPage::index() const
{
    PDFDocument* d = document();
    return d ? d->indexForPage(this) : PDFNotFound;
}

void PDFPage::changed()
{
    ++m_version;
    std::lock_guard l(m_stateMutex);
    forgetCachedLocked();
}

void PDFPage::annotationsChanged()
{
    ++m_version;
    std::lock_guard l(m_stateMutex);
    forgetListsLocked();
}

void PDFPage::forgetListsLocked()
{
    if (auto lists = m_lists.lock())
        PageCache::instance().remove(lists.get());
    m_lists.reset();
}

void PDFPage::forgetCachedLocked()
{
    forgetListsLocked();
    if (auto text = m_text.lock())
        PageCache::instance().remove(text.get());
    m_text.reset();
}

void PDFPage::releaseDisplayLists() const
{
    std::lock_guard l(m_stateMutex);
    m_lists.reset();
}

void PDFPage::invalidate()
{
    changed();
    std::lock_guard l(m_stateMutex);
    m_annotationsLoaded = false;
}

// ---- loading a MuPDF page ---------------------------------------------------------

namespace mu {
LoadedPage::LoadedPage(const Core& core, pdf_obj* obj, qint64 hint)
{
    m_doc = core->doc;
    fz_context* c = ctx();
    int index = -1;
    if (hint >= 0 && hint < PDFNotFound) {
        pdf_obj* at = run([&](fz_context* cc) { return pdf_lookup_page_obj(cc, m_doc, int(hint)); });
        if (at == obj || pdf_to_num(c, at) == pdf_to_num(c, obj))
            index = int(hint);
    }
    // A page out of the document (taken out, held for an undo; no hint) may
    // still name the parent it had: it is not looked for in the tree.
    if (index < 0 && (hint >= 0 || listedByItsParent(obj))) {
        try {
            index = run([&](fz_context* cc) { return pdf_lookup_page_number(cc, m_doc, obj); });
        } catch (const PDFError&) {
            index = -1;
        }
    }
    if (index < 0) {
        index = run([&](fz_context* cc) {
            const int n = pdf_count_pages(cc, m_doc);
            pdf_insert_page(cc, m_doc, n, obj);
            return n;
        });
        m_temp = index;
    }
    try {
        m_page = Page(run([&](fz_context* cc) {
            boundAppearanceSynthesis(cc, m_doc, obj, nullptr);
            return pdf_load_page(cc, m_doc, index);
        }));
    } catch (...) {
        restore();
        throw;
    }
}
LoadedPage::~LoadedPage()
{
    m_page.reset();
    restore();
}

void LoadedPage::restore()
{
    if (m_temp >= 0) {
        try {
            run([&](fz_context* cc) { pdf_delete_page(cc, m_doc, m_temp); });
        } catch (const PDFError& e) {
            logWarning(
                QStringLiteral("Could not take a held page out of the page tree: %1").arg(e.message()));
        }
        m_temp = -1;
    }
}

} // namespace mu

QTransform PDFPage::userToMuPDF() const
{
    const Core c = core();
    Lock lock(c->mutex);
    pdf_obj* obj = pageObject();
    fz_matrix m = run([&](fz_context* cc) {
        fz_rect media;
        fz_matrix ctm;
        pdf_page_obj_transform(cc, obj, &media, &ctm);
        return ctm;
    });
    return toQt(m);
}

std::shared_ptr<PageLists> PDFPage::displayLists(
    bool content, bool annotations, bool printing, const RenderCancel* cancel) const
{
    const quint64 ver = m_version.load();
    std::shared_ptr<PageLists> cached;
    {
        std::lock_guard l(m_stateMutex);
        cached = m_lists.lock();
    }
    if (cached && cached->version == ver && cached->printing == printing && (!content || cached->content)
        && (!annotations || cached->annotations)) {
        // Still alive but pushed out of the cache by others: take it back in.
        if (!PageCache::instance().touch(cached.get()))
            PageCache::instance().insert(cached, cached->contentBytes + cached->annotationBytes);
        return cached;
    }

    auto lists = std::make_shared<PageLists>();
    lists->version = ver;
    lists->printing = printing;
    if (cached && cached->version == ver && cached->printing == printing) {
        lists->content = cached->content;
        lists->annotations = cached->annotations;
        lists->contentNonSeparable = cached->contentNonSeparable;
        lists->annotationsNonSeparable = cached->annotationsNonSeparable;
        lists->contentBytes = cached->contentBytes;
        lists->annotationBytes = cached->annotationBytes;
    }
    fz_cookie local {};
    fz_cookie* cookie = cancel ? &cancel->box()->cookie : &local;
    const Core c = core();
    {
        Lock lock(c->mutex);
        pdf_obj* obj = pageObject();
        const qint64 hint = index();
        lists->userToMuPDF = userToMuPDF();
        (void)formAsksAppearances(*c);
        LoadedPage page(c, obj, hint == PDFNotFound ? -1 : hint);
        const char* usage = printing ? "Print" : "View";
        // nonSeparable: set when the list blends in hue, saturation, colour or
        // luminosity.
        auto build = [&](bool annots, bool& nonSeparable) {
            int blends = 0;
            SharedList made = share(run([&](fz_context* cc) {
                fz_rect bounds = pdf_bound_page(cc, page.get());
                fz_display_list* list = fz_new_display_list(cc, bounds);
                fz_device* recorder = nullptr;
                fz_device* dev = nullptr;
                fz_var(recorder);
                fz_var(dev);
                fz_try(cc)
                {
                    recorder = fz_new_list_device(cc, list);
                    dev = newPassOnDevice(cc, recorder, 0, &blends);
                    fz_try(cc)
                    {
                        if (annots) {
                            pdf_run_page_annots_with_usage(cc, page.get(), dev, fz_identity, usage, cookie);
                            pdf_run_page_widgets_with_usage(cc, page.get(), dev, fz_identity, usage, cookie);
                        } else {
                            pdf_run_page_contents_with_usage(cc, page.get(), dev, fz_identity, usage, cookie);
                        }
                    }
                    fz_catch(cc)
                    {
                        // Keep what was recorded of a damaged page; a cancel goes on up.
                        if (fz_caught(cc) == FZ_ERROR_ABORT || fz_caught(cc) == FZ_ERROR_MEMORY)
                            fz_rethrow(cc);
                        fz_warn(cc, "page drawn in part: %s", fz_caught_message(cc));
                        // What the page opened before it failed (clips, masks,
                        // groups, tiles) is closed, so that the list plays back
                        // whole and what follows it is drawn.
                        closeOpenContainers(cc, dev);
                    }
                    fz_close_device(cc, dev);
                }
                fz_always(cc)
                {
                    fz_drop_device(cc, dev);
                    fz_drop_device(cc, recorder);
                }
                fz_catch(cc)
                {
                    fz_drop_display_list(cc, list);
                    fz_rethrow(cc);
                }
                return list;
            }));
            nonSeparable = blends != 0;
            return made;
        };
        // What a list keeps is estimated as what MuPDF allocated while it was
        // recorded and did not free (resources loaded for it included).
        auto measured = [&](bool annots, std::size_t& bytes, bool& nonSeparable) {
            const std::int64_t before = threadAllocated();
            SharedList list = build(annots, nonSeparable);
            bytes = std::size_t(std::max<std::int64_t>(threadAllocated() - before, 0)) + 256;
            return list;
        };
        if (content && !lists->content)
            lists->content = measured(false, lists->contentBytes, lists->contentNonSeparable);
        if (annotations && !lists->annotations)
            lists->annotations = measured(true, lists->annotationBytes, lists->annotationsNonSeparable);
    }
    if (mu::isAborted(cookie))
        throw PDFError(PDFError::Aborted, QStringLiteral("Rendering was cancelled."));
    lists->core = c;
    std::lock_guard l(m_stateMutex);
    if (m_version.load() == ver) {
        // The new entry replaces the page's previous one (it shares its lists).
        if (auto old = m_lists.lock())
            PageCache::instance().remove(old.get());
        m_lists = lists;
        PageCache::instance().insert(lists, lists->contentBytes + lists->annotationBytes);
    }
    return lists;
}

// ---- boxes and rotation -----------------------------------------------------------

QRectF PageGeometry::box(PDFDisplayBox which) const
{
    switch (which) {
    case PDFDisplayBox::Media:
        return media;
    case PDFDisplayBox::Crop:
        return crop;
    case PDFDisplayBox::Bleed:
        return bleed;
    case PDFDisplayBox::Trim:
        return trim;
    case PDFDisplayBox::Art:
        return art;
    }
    return crop;
}

QRectF PDFPage::boundsForBox(PDFDisplayBox box) const
{
    return geometryOf(*this).box(box);
}

void PDFPage::setBoundsForBox(const QRectF& bounds, PDFDisplayBox box)
{
    const Core c = core();
    {
        Lock lock(c->mutex);
        c->prepareForEdit();
        pdf_obj* obj = pageObject();
        pdf_obj* key = nullptr;
        switch (box) {
        case PDFDisplayBox::Media:
            key = PDF_NAME(MediaBox);
            break;
        case PDFDisplayBox::Crop:
            key = PDF_NAME(CropBox);
            break;
        case PDFDisplayBox::Bleed:
            key = PDF_NAME(BleedBox);
            break;
        case PDFDisplayBox::Trim:
            key = PDF_NAME(TrimBox);
            break;
        case PDFDisplayBox::Art:
            key = PDF_NAME(ArtBox);
            break;
        }
        const bool remove = bounds.isEmpty() || !bounds.isValid();
        if (remove && box == PDFDisplayBox::Media)
            throw PDFError(PDFError::Range, QStringLiteral("A page needs a media box."));
        const fz_rect r = toFz(bounds);
        run([&](fz_context* cc) {
            if (!remove) {
                pdf_dict_put_rect(cc, obj, key, r);
                return;
            }
            pdf_dict_del(cc, obj, key);
            // A crop box the page tree gives the page would still show:
            // the page then crops to its media box itself.
            if (key == PDF_NAME(CropBox) && pdf_dict_get_inheritable(cc, obj, key))
                pdf_dict_put_rect(cc, obj, key, readBoxes(cc, obj).media);
        });
    }
    changed();
}

int PDFPage::rotation() const
{
    return geometryOf(*this).rotation;
}

void PDFPage::setRotation(int degrees)
{
    const int r = normaliseRotation(degrees);
    const Core c = core();
    {
        Lock lock(c->mutex);
        c->prepareForEdit();
        pdf_obj* obj = pageObject();
        run([&](fz_context* cc) { pdf_dict_put_int(cc, obj, PDF_NAME(Rotate), r); });
    }
    changed();
}

char PDFPage::annotationTabOrder() const
{
    const Core c = core();
    if (!c)
        return 0;
    Lock lock(c->mutex);
    pdf_obj* obj = pageObject();
    const char* tabs
        = obj ? run([&](fz_context* cc) { return pdf_to_name(cc, pdf_dict_gets(cc, obj, "Tabs")); }) : "";
    return tabs && tabs[0] && !tabs[1] ? tabs[0] : 0;
}

QString PDFPage::label() const
{
    PDFDocument* d = document();
    if (!d)
        return {};
    const qint64 i = d->indexForPage(this);
    return i == PDFNotFound ? QString() : d->labelForPageIndex(i);
}

double PDFPage::userUnit() const
{
    return geometryOf(*this).userUnit;
}

QTransform PDFPage::displayTransform(PDFDisplayBox box) const
{
    const PageGeometry g = geometryOf(*this);
    const double u = g.userUnit;
    return displayTransformFor(g.box(box), g.rotation) * QTransform::fromScale(u, u);
}

QSizeF PDFPage::displaySize(PDFDisplayBox box) const
{
    const PageGeometry g = geometryOf(*this);
    const QRectF b = g.box(box);
    const int r = g.rotation;
    return ((r == 90 || r == 270) ? QSizeF(b.height(), b.width()) : b.size()) * g.userUnit;
}

// ---- rendering ----------------------------------------------------------------------

PDFResult<QImage> PDFPage::render(const PDFRenderOptions& o) const
{
    return guardPDF("render", [&] { return renderImage(o); });
}

QImage PDFPage::renderImage(const PDFRenderOptions& o) const
{
    if (!(o.scale > 0) || !std::isfinite(o.scale))
        throw PDFError(PDFError::Range, QStringLiteral("Invalid render scale."));
    // Lists are built with the same cookie, so a timeout also ends a slow
    // interpretation of the content.
    RenderCancel local;
    const RenderCancel& cancel = o.cancel ? *o.cancel : local;
    fz_cookie* cookie = &cancel.box()->cookie;
    Deadline deadline(cookie, o.timeoutMs);
    const std::shared_ptr<PageLists> lists = displayLists(o.content, o.annotations, o.printing, &cancel);
    const QTransform toDevice = displayTransform(o.box) * QTransform::fromScale(o.scale, o.scale);
    bool invertible = false;
    const QTransform muToUser = lists->userToMuPDF.inverted(&invertible);
    const QTransform ctm = muToUser * toDevice;
    const QSizeF size = displaySize(o.box) * o.scale;
    const double wf = std::ceil(size.width() - 0.01), hf = std::ceil(size.height() - 0.01);
    if (!(wf < 1e6 && hf < 1e6))
        throw PDFError(PDFError::Limit,
            QStringLiteral("The page is too large to render (%1 by %2 points).")
                .arg(displaySize(o.box).width(), 0, 'g', 6)
                .arg(displaySize(o.box).height(), 0, 'g', 6));
    if (!(wf >= 1 && hf >= 1))
        throw PDFError(PDFError::Range, QStringLiteral("The page has no area to render."));
    std::vector<fz_display_list*> ls;
    if (o.content)
        ls.push_back(lists->content.get());
    if (o.annotations)
        ls.push_back(lists->annotations.get());
    RasterOptions raster;
    raster.rgb = o.opaqueRGB;
    raster.nonSeparable
        = (o.content && lists->contentNonSeparable) || (o.annotations && lists->annotationsNonSeparable);
    QImage image = rasterise(ls, toFz(ctm), int(wf), int(hf), o.transparent && !o.opaqueRGB, cookie, raster);
    if (o.content)
        lists->contentWasDrawn();
    return image;
}

PDFResult<QImage> PDFPage::contentImage(PDFDisplayBox box, double dpi, bool transparent) const
{
    PDFRenderOptions o;
    o.box = box;
    o.scale = dpi / 72.0;
    o.annotations = false;
    o.transparent = transparent;
    return guardPDF("contentImage", [&] {
        QImage img = renderImage(o);
        const int dpm = int(std::lround(dpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    });
}

// ---- drawing ----------------------------------------------------------------------------------

void PDFPage::draw(PageCanvas& canvas, PDFDisplayBox box)
{
    canvas.drawPdfPage(*this, box, QTransform(), QPainterPath());
    for (const auto& a : annotations())
        if (a->shouldDisplay())
            a->draw(canvas, box);
}

std::shared_ptr<const PDFPageDrawingState> PDFPage::captureDrawingState(bool) const
{
    return nullptr;
}

void PDFPage::draw(PageCanvas& canvas, PDFDisplayBox box, const PDFPageDrawingState*)
{
    draw(canvas, box);
}

bool PDFPage::drawsOwnContentOnly(const PDFPageDrawingState*) const
{
    return false;
}

} // namespace plat
