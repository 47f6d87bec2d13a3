#include "platform/pdf/ImposedPdfWriter.h"

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace plat {

using namespace mu;

namespace {

bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

bool finiteTransform(const QTransform& t)
{
    for (double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() }) {
        if (!std::isfinite(v))
            return false;
    }
    return t.isInvertible();
}

// A Form XObject of the page's content (all its content streams, read as
// one), its box as BBox, its resources copied through map. New reference.
pdf_obj* pageForm(
    fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_document* src, pdf_obj* page, fz_rect bbox)
{
    fz_stream* in = nullptr;
    fz_buffer* content = nullptr;
    pdf_obj* res = nullptr;
    pdf_obj* form = nullptr;
    fz_var(in);
    fz_var(content);
    fz_var(res);
    fz_var(form);
    fz_try(c)
    {
        pdf_obj* contents = pdf_dict_get(c, page, PDF_NAME(Contents));
        if (contents) {
            in = pdf_open_contents_stream(c, src, contents);
            content = fz_read_all(c, in, 4096);
        } else {
            content = fz_new_buffer(c, 1);
        }
        pdf_obj* srcRes = pdf_dict_get_inheritable(c, page, PDF_NAME(Resources));
        res = srcRes ? pdf_graft_mapped_object(c, map, srcRes) : pdf_new_dict(c, dst, 1);
        form = pdf_new_xobject(c, dst, bbox, fz_identity, res, content);
    }
    fz_always(c)
    {
        fz_drop_stream(c, in);
        fz_drop_buffer(c, content);
        pdf_drop_obj(c, res);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
    return form;
}

QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 4);
}

} // namespace

PDFResult<void> writeImposedPdf(const QString& path, const std::shared_ptr<PDFDocument>& source,
    const std::vector<ImposedSheetSide>& sides, const std::function<bool(int)>& progress,
    const std::shared_ptr<PDFDocument>& commonBack)
{
    return guardPDF("writeImposedPdf", [&] {
        if (!source)
            throw PDFError(PDFError::Generic, QStringLiteral("There is no document to impose."));
        if (sides.empty())
            throw PDFError(PDFError::Generic, QStringLiteral("There are no sheet sides to write."));
        Core out = newCore();
        pdf_document* doc = out->doc;
        // The documents pages come from, each with its own graft map (a map
        // copies objects of one document).
        struct From
        {
            std::shared_ptr<PDFDocument> document;
            Core core;
            GraftMap graft;
            int pageCount = 0;
        };
        std::vector<From> from;
        for (const auto& d : { source, commonBack }) {
            if (!d) {
                from.push_back(From { nullptr, nullptr, GraftMap(nullptr), 0 });
                continue;
            }
            from.push_back(From { d, d->core(),
                GraftMap(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); })), d->pageCount() });
        }
        // Forms made so far, by document, page and box: each is written once.
        std::map<std::tuple<int, int, int>, Obj> forms;

        for (size_t i = 0; i < sides.size(); ++i) {
            if (progress && !progress(int(i)))
                throw PDFError(PDFError::Aborted, QStringLiteral("The write was cancelled."));
            const ImposedSheetSide& side = sides[i];
            if (!finiteRect(side.mediaBox) || side.mediaBox.isEmpty())
                throw PDFError(PDFError::Range, QStringLiteral("Sheet side %1 has no size.").arg(i + 1));
            Obj resources(run([&](fz_context* c) { return pdf_new_dict(c, doc, 1); }));
            Obj xobjects(run(
                [&](fz_context* c) { return pdf_dict_put_dict(c, resources.get(), PDF_NAME(XObject), 4); }));
            pdf_keep_obj(ctx(), xobjects.get());
            QByteArray content;
            int named = 0;
            for (const ImposedPlacement& p : side.placements) {
                const From& f = from[p.commonBack ? 1 : 0];
                if (!f.document || p.sourcePage < 0 || p.sourcePage >= f.pageCount
                    || !finiteTransform(p.transform) || !finiteRect(p.clip))
                    continue;
                const auto key = std::make_tuple(p.commonBack ? 1 : 0, p.sourcePage, int(p.box));
                auto found = forms.find(key);
                if (found == forms.end()) {
                    const std::shared_ptr<PDFPage> page = f.document->pageAtIndex(p.sourcePage);
                    if (!page)
                        continue;
                    const QRectF bbox = page->boundsForBox(p.box);
                    Lock lock(f.core->mutex);
                    pdf_obj* pageObj = page->pageObject();
                    if (!pageObj)
                        continue;
                    Obj form(run([&](fz_context* c) {
                        return pageForm(c, f.graft.get(), doc, f.core->doc, pageObj, toFz(bbox));
                    }));
                    found = forms.emplace(key, std::move(form)).first;
                }
                const QByteArray name = "P" + QByteArray::number(named++);
                run([&](fz_context* c) {
                    pdf_dict_puts(c, xobjects.get(), name.constData(), found->second.get());
                });
                content += "q\n";
                if (!p.clip.isEmpty())
                    content += number(p.clip.x()) + ' ' + number(p.clip.y()) + ' ' + number(p.clip.width())
                        + ' ' + number(p.clip.height()) + " re W n\n";
                const QTransform& t = p.transform;
                content += number(t.m11()) + ' ' + number(t.m12()) + ' ' + number(t.m21()) + ' '
                    + number(t.m22()) + ' ' + number(t.dx()) + ' ' + number(t.dy()) + " cm /" + name
                    + " Do\nQ\n";
            }
            content += side.overContent;
            if (side.overContentShowsText)
                run([&](fz_context* c) {
                    pdf_obj* fonts = pdf_dict_put_dict(c, resources.get(), PDF_NAME(Font), 1);
                    pdf_obj* font = pdf_dict_puts_dict(c, fonts, "VHelv", 4);
                    pdf_dict_put(c, font, PDF_NAME(Type), PDF_NAME(Font));
                    pdf_dict_put(c, font, PDF_NAME(Subtype), PDF_NAME(Type1));
                    pdf_dict_put_name(c, font, PDF_NAME(BaseFont), "Helvetica");
                    pdf_dict_put(c, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
                    pdf_obj* states = pdf_dict_put_dict(c, resources.get(), PDF_NAME(ExtGState), 1);
                    pdf_obj* translucent = pdf_dict_puts_dict(c, states, "VTr", 1);
                    const double alpha = std::isfinite(side.overContentAlpha)
                        ? std::clamp(side.overContentAlpha, 0.0, 1.0)
                        : 1.0;
                    pdf_dict_put_real(c, translucent, PDF_NAME(ca), alpha);
                });
            Buffer buffer(run([&](fz_context* c) {
                return fz_new_buffer_from_copied_data(
                    c, reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()));
            }));
            run([&](fz_context* c) {
                pdf_obj* page = pdf_add_page(c, doc, toFz(side.mediaBox), 0, resources.get(), buffer.get());
                fz_try(c)
                {
                    const pdf_obj* names[4]
                        = { PDF_NAME(CropBox), PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox) };
                    for (size_t b = 0; b < 4; ++b) {
                        if (side.boxes[b] && finiteRect(*side.boxes[b]))
                            pdf_dict_put_rect(c, page, const_cast<pdf_obj*>(names[b]), toFz(*side.boxes[b]));
                    }
                    pdf_insert_page(c, doc, -1, page);
                }
                fz_always(c)
                {
                    pdf_drop_obj(c, page);
                }
                fz_catch(c)
                {
                    fz_rethrow(c);
                }
            });
        }

        // Beside the target, then renamed over it.
        const QString part = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
        const QByteArray partName = QFile::encodeName(part);
        pdf_write_options options = pdf_default_write_options;
        options.do_compress = 1;
        try {
            run([&](fz_context* c) { pdf_save_document(c, doc, partName.constData(), &options); });
        } catch (...) {
            QFile::remove(part);
            throw;
        }
        QFile::setPermissions(
            part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(part);
            throw PDFError(PDFError::Generic, QStringLiteral("The file %1 could not be written.").arg(path));
        }
    });
}

} // namespace plat
