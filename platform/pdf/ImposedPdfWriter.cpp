/*
 * Writes a new PDF whose pages are sheet sides with pages of other documents placed on them. Each
 * source page used is copied once per box as a Form XObject, through a graft map kept for its
 * document, and a side's content stream draws it with a matrix and an optional clip. Forms and
 * text fonts are shared by all sides. A source's lock is held while its page is copied. The result
 * is saved beside the target and renamed over it at the end, so a failure before that leaves an
 * existing target untouched.
 */
#include "platform/pdf/ImposedPdfWriter.h"

#include "platform/pdf/FontEmbedding.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/UnicodeTextFonts.h"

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

// Checked before numbers go into a content stream, where an infinity or NaN would be written as a
// word that PDF cannot read as a number.
bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

// A matrix that cannot be inverted flattens the page to a line or a point, so it is refused along
// with infinite and NaN values.
bool finiteTransform(const QTransform& t)
{
    for (double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() }) {
        if (!std::isfinite(v))
            return false;
    }
    return t.isInvertible();
}

// The matrix that puts an appearance (its BBox through its Matrix) onto the
// annotation's rectangle, as PDF readers place it. The appearance is drawn as
// a form, which applies its own Matrix first: the Matrix is not part of it.
fz_matrix placeAppearance(fz_context* c, pdf_obj* appearance, fz_rect rect)
{
    // For a BBox of 0 0 100 50, no Matrix and a rectangle from (200, 300) to (250, 325), both
    // scales are 0.5 and the result is 0.5 0 0 0.5 200 300.
    const fz_matrix m = pdf_dict_get_matrix(c, appearance, PDF_NAME(Matrix));
    const fz_rect t = fz_transform_rect(pdf_dict_get_rect(c, appearance, PDF_NAME(BBox)), m);
    const float tw = t.x1 - t.x0, th = t.y1 - t.y0;
    // A box without width or height keeps scale 1 in that direction instead of dividing by zero.
    const float sx = tw > 0 ? (rect.x1 - rect.x0) / tw : 1, sy = th > 0 ? (rect.y1 - rect.y0) / th : 1;
    // fz_concat applies its left matrix first: the box's corner moves to the origin, is scaled
    // there, then moves to the rectangle's corner.
    return fz_concat(fz_translate(-t.x0, -t.y0), fz_concat(fz_scale(sx, sy), fz_translate(rect.x0, rect.y0)));
}

// The normal appearance an annotation shows (its state's, when it has
// several), or null for one that draws nothing on paper.
pdf_obj* shownAppearance(fz_context* c, pdf_obj* annot)
{
    if (!pdf_is_dict(c, annot) || pdf_name_eq(c, pdf_dict_get(c, annot, PDF_NAME(Subtype)), PDF_NAME(Popup)))
        return nullptr;
    const int flags = pdf_dict_get_int(c, annot, PDF_NAME(F));
    if (flags & (2 | 32)) // hidden, not viewed
        return nullptr;
    pdf_obj* n = pdf_dict_get(c, pdf_dict_get(c, annot, PDF_NAME(AP)), PDF_NAME(N));
    // MuPDF counts a stream as a dictionary too, so the stream test comes first. A plain
    // dictionary holds one appearance per state, and AS names the one shown: a ticked box with AS
    // /Yes takes the stream under Yes.
    if (!pdf_is_stream(c, n) && pdf_is_dict(c, n))
        n = pdf_dict_get(c, n, pdf_dict_get(c, annot, PDF_NAME(AS)));
    return pdf_is_stream(c, n) ? n : nullptr;
}

// Whether a stream names a crypt filter of its own (its stored bytes then
// mean nothing outside their document).
bool usesCryptFilter(fz_context* c, pdf_obj* stream)
{
    // Filter is either one name or an array of names, and both forms are looked through: [/Crypt
    // /FlateDecode] is found at index 0.
    pdf_obj* filter = pdf_dict_get(c, stream, PDF_NAME(Filter));
    if (pdf_name_eq(c, filter, PDF_NAME(Crypt)))
        return true;
    for (int i = 0, n = pdf_is_array(c, filter) ? pdf_array_len(c, filter) : 0; i < n; ++i)
        if (pdf_name_eq(c, pdf_array_get(c, filter, i), PDF_NAME(Crypt)))
            return true;
    return false;
}

// A Form XObject of the page's content (one content stream copied as
// stored, several read as one), its box as BBox, its resources copied
// through map; with the page's annotations drawn flat over it, it holds the
// content and each appearance as forms of their own. New reference.
pdf_obj* pageForm(
    fz_context* c, pdf_graft_map* map, pdf_document* dst, pdf_document* src, pdf_obj* page, fz_rect bbox)
{
    // These seven are owned here and released below; the other pdf_obj pointers are borrowed from
    // the source page or from dictionaries. Each is set inside the try, hence the fz_var calls.
    fz_stream* in = nullptr;
    fz_buffer* content = nullptr;
    pdf_obj* res = nullptr;
    pdf_obj* form = nullptr;
    pdf_obj* outerRes = nullptr;
    pdf_obj* outer = nullptr;
    fz_buffer* outerContent = nullptr;
    fz_var(in);
    fz_var(content);
    fz_var(res);
    fz_var(form);
    fz_var(outerRes);
    fz_var(outer);
    fz_var(outerContent);
    fz_try(c)
    {
        pdf_obj* contents = pdf_dict_get(c, page, PDF_NAME(Contents));
        // An array of one stream is unwrapped so that it too can be copied as stored.
        if (pdf_is_array(c, contents) && pdf_array_len(c, contents) == 1)
            contents = pdf_array_get(c, contents, 0);
        // Resources may stand on a parent node of the page tree instead of the page itself.
        // Grafting through the shared map copies a font or image used by several pages only once.
        pdf_obj* srcRes = pdf_dict_get_inheritable(c, page, PDF_NAME(Resources));
        res = srcRes ? pdf_graft_mapped_object(c, map, srcRes) : pdf_new_dict(c, dst, 1);
        if (pdf_is_stream(c, contents) && !usesCryptFilter(c, contents)) {
            // One content stream: its bytes are copied as they are stored,
            // filters and all, neither decoded nor compressed again.
            content = pdf_load_raw_stream(c, contents);
            form = pdf_new_xobject(c, dst, bbox, fz_identity, res, content);
            // The stored bytes are still encoded, so the form needs the same filters and
            // parameters to be readable.
            for (pdf_obj* key : { PDF_NAME(Filter), PDF_NAME(DecodeParms) }) {
                pdf_obj* value = pdf_dict_get(c, contents, key);
                if (value)
                    pdf_dict_put_drop(c, form, key, pdf_graft_mapped_object(c, map, value));
            }
            // The final 1 says the bytes are already encoded, so MuPDF keeps the Filter and
            // DecodeParms just set. With 0 it would take the data as plain and drop them.
            pdf_update_stream(c, dst, form, content, 1);
        } else {
            // Several streams, or one with a crypt filter, are decoded into one plain buffer. A
            // page without contents gets an empty form, over which its annotations can still be
            // drawn.
            if (contents) {
                in = pdf_open_contents_stream(c, src, contents);
                content = fz_read_all(c, in, 4096);
            } else {
                content = fz_new_buffer(c, 1);
            }
            form = pdf_new_xobject(c, dst, bbox, fz_identity, res, content);
        }

        pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
        const int count = pdf_is_array(c, annots) ? std::min(pdf_array_len(c, annots), 100000) : 0;
        for (int i = 0; i < count; ++i) {
            pdf_obj* annot = pdf_array_get(c, annots, i);
            pdf_obj* appearance = shownAppearance(c, annot);
            if (!appearance)
                continue;
            const fz_matrix m = placeAppearance(c, appearance, pdf_dict_get_rect(c, annot, PDF_NAME(Rect)));
            // Broken numbers in the annotation or its appearance leave out that annotation alone;
            // the rest of the page is still drawn.
            if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d)
                || !std::isfinite(m.e) || !std::isfinite(m.f))
                continue;
            // The outer form is made at the first appearance that is shown, so a page without any
            // stays a single form. Its resources are the very dictionary outerRes, which is why
            // appearances added to it later are found by the form.
            if (!outer) {
                outerRes = pdf_new_dict(c, dst, 1);
                pdf_obj* xobjects = pdf_dict_put_dict(c, outerRes, PDF_NAME(XObject), 4);
                pdf_dict_puts(c, xobjects, "C", form);
                outerContent = fz_new_buffer(c, 256);
                fz_append_string(c, outerContent, "q /C Do Q\n");
                outer = pdf_new_xobject(c, dst, bbox, fz_identity, outerRes, outerContent);
            }
            char name[32];
            // The annotation's index keeps the names apart, and none can clash with C, the page's
            // content. The fourth annotation gives a line such as "q 0.5 0 0 0.5 200 300 cm /A3 Do
            // Q".
            fz_snprintf(name, sizeof name, "A%d", i);
            pdf_obj* copied = pdf_graft_mapped_object(c, map, appearance);
            pdf_dict_puts_drop(c, pdf_dict_get(c, outerRes, PDF_NAME(XObject)), name, copied);
            fz_append_printf(
                c, outerContent, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f, name);
        }
        if (outer) {
            // The outer form was created with only its first line, so its stream is set again now
            // that every appearance has been appended.
            pdf_update_stream(c, dst, outer, outerContent, 0);
            // The outer resources still refer to the inner form, so only this function's reference
            // goes. Clearing outer keeps the cleanup from dropping the form that is returned.
            pdf_drop_obj(c, form);
            form = outer;
            outer = nullptr;
        }
    }
    fz_always(c)
    {
        fz_drop_stream(c, in);
        fz_drop_buffer(c, content);
        fz_drop_buffer(c, outerContent);
        pdf_drop_obj(c, res);
        pdf_drop_obj(c, outerRes);
        pdf_drop_obj(c, outer);
    }
    fz_catch(c)
    {
        pdf_drop_obj(c, form);
        fz_rethrow(c);
    }
    return form;
}

// Fixed notation, because PDF numbers have no exponent: 0.00001 becomes 0.0000 and not 1e-05.
QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 4);
}

} // namespace

// The first document must be there; a later null one only loses its placements. Errors leave the
// lambda as PDFError exceptions for guardPDF to deal with.
PDFResult<void> writeImposedPdf(const QString& path,
    const std::vector<std::shared_ptr<PDFDocument>>& documents, const std::vector<ImposedSheetSide>& sides,
    const std::function<bool(int)>& progress, const UnicodeTextFonts* textFonts)
{
    return guardPDF("writeImposedPdf", [&] {
        if (documents.empty() || !documents.front())
            throw PDFError(PDFError::Generic, QStringLiteral("There is no document to impose."));
        if (sides.empty())
            throw PDFError(PDFError::Generic, QStringLiteral("There are no sheet sides to write."));
        // Declared before the graft maps, forms and fonts, so it is destroyed after them; they all
        // refer to objects of doc.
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
        for (const auto& d : documents) {
            if (!d) {
                // A null document still takes its place, so that a placement's document number is
                // the index into from.
                from.push_back(From { nullptr, nullptr, GraftMap(nullptr), 0 });
                continue;
            }
            from.push_back(From { d, d->core(),
                GraftMap(run([&](fz_context* c) { return pdf_new_graft_map(c, doc); })), d->pageCount() });
        }
        // Forms made so far, by document, page and box: each is written once.
        std::map<std::tuple<int, int, int>, Obj> forms;
        // The text fonts, embedded once and named in every side that shows text.
        std::vector<std::pair<QByteArray, Obj>> unicodeFonts;
        if (textFonts)
            for (const UnicodeTextFonts::Embedded& font : textFonts->embedded()) {
                // A font without a file gives a null buffer, and addType0Font then writes it as
                // not embedded.
                const Buffer file = font.fontFile.isEmpty() ? Buffer() : copiedBuffer(font.fontFile);
                const Buffer codes = copiedBuffer(codesToGlyphs(font)),
                             unicode = copiedBuffer(toUnicodeCMap(font));
                unicodeFonts.emplace_back(font.resourceName, Obj(run([&](fz_context* c) {
                    return addType0Font(c, doc, font, file.get(), codes.get(), unicode.get());
                })));
            }

        for (size_t i = 0; i < sides.size(); ++i) {
            // Asked before each side with its index from 0. A false ends the work before anything
            // has been written to disk.
            if (progress && !progress(int(i)))
                throw PDFError(PDFError::Aborted, QStringLiteral("The write was cancelled."));
            const ImposedSheetSide& side = sides[i];
            if (!finiteRect(side.mediaBox) || side.mediaBox.isEmpty())
                throw PDFError(PDFError::Range, QStringLiteral("Sheet side %1 has no size.").arg(i + 1));
            Obj resources(run([&](fz_context* c) { return pdf_new_dict(c, doc, 1); }));
            Obj xobjects(run(
                [&](fz_context* c) { return pdf_dict_put_dict(c, resources.get(), PDF_NAME(XObject), 4); }));
            // pdf_dict_put_dict returns a borrowed reference, but Obj drops one when it is
            // destroyed, so an extra one is taken here.
            pdf_keep_obj(ctx(), xobjects.get());
            QByteArray content;
            int named = 0;
            for (const ImposedPlacement& p : side.placements) {
                const From* f = p.document >= 0 && size_t(p.document) < from.size()
                    ? &from[size_t(p.document)]
                    : nullptr;
                if (!f || !f->document || p.sourcePage < 0 || p.sourcePage >= f->pageCount
                    || !finiteTransform(p.transform) || !finiteRect(p.clip)) {
                    // A placement that cannot be drawn is skipped, yet the content meant to follow
                    // it is still written.
                    content += p.after;
                    continue;
                }
                // The box belongs to the key because it becomes the form's BBox: the same page cut
                // to another box needs another form. Page 3 placed twice with one box gives one
                // form drawn twice.
                const auto key = std::make_tuple(p.document, p.sourcePage, int(p.box));
                auto found = forms.find(key);
                if (found == forms.end()) {
                    const std::shared_ptr<PDFPage> page = f->document->pageAtIndex(p.sourcePage);
                    // Held until the form is finished, since pageForm reads the source document's
                    // objects throughout.
                    Lock lock(f->core->mutex);
                    pdf_obj* pageObj = page ? page->pageObject() : nullptr;
                    if (!pageObj) {
                        content += p.after;
                        continue;
                    }
                    const QRectF bbox = page->boundsForBox(p.box);
                    Obj form(run([&](fz_context* c) {
                        return pageForm(c, f->graft.get(), doc, f->core->doc, pageObj, toFz(bbox));
                    }));
                    found = forms.emplace(key, std::move(form)).first;
                }
                // Numbered afresh on each side and only for placements that are drawn. A form used
                // twice on a side gets two names for the same object.
                const QByteArray name = "P" + QByteArray::number(named++);
                run([&](fz_context* c) {
                    pdf_dict_puts(c, xobjects.get(), name.constData(), found->second.get());
                });
                content += "q\n";
                // The clip comes before the matrix and is therefore in sheet coordinates. An empty
                // one means no clipping, as clipping to it would hide the page.
                if (!p.clip.isEmpty())
                    content += number(p.clip.x()) + ' ' + number(p.clip.y()) + ' ' + number(p.clip.width())
                        + ' ' + number(p.clip.height()) + " re W n\n";
                // QTransform's values in this order are PDF's a b c d e f. Half size moved 300 to
                // the right gives "0.5000 0.0000 0.0000 0.5000 300.0000 0.0000 cm".
                const QTransform& t = p.transform;
                content += number(t.m11()) + ' ' + number(t.m12()) + ' ' + number(t.m21()) + ' '
                    + number(t.m22()) + ' ' + number(t.dx()) + ' ' + number(t.dy()) + " cm /" + name
                    + " Do\nQ\n";
                // Written after the Q, so neither the clip nor the matrix of the placement acts on
                // it.
                content += p.after;
            }
            // Comes last in the stream and so lies on top of every placed page.
            content += side.overContent;
            if (side.overContentShowsText)
                run([&](fz_context* c) {
                    // The over content can use only the names entered here: VHelv, the resource
                    // names of the text fonts, and the graphics state VTr. Helvetica is one of
                    // PDF's standard fonts and needs no font file.
                    pdf_obj* fonts
                        = pdf_dict_put_dict(c, resources.get(), PDF_NAME(Font), int(1 + unicodeFonts.size()));
                    pdf_obj* font = pdf_dict_puts_dict(c, fonts, "VHelv", 4);
                    pdf_dict_put(c, font, PDF_NAME(Type), PDF_NAME(Font));
                    pdf_dict_put(c, font, PDF_NAME(Subtype), PDF_NAME(Type1));
                    pdf_dict_put_name(c, font, PDF_NAME(BaseFont), "Helvetica");
                    pdf_dict_put(c, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
                    for (const auto& [name, unicodeFont] : unicodeFonts)
                        pdf_dict_puts(c, fonts, name.constData(), unicodeFont.get());
                    pdf_obj* states = pdf_dict_put_dict(c, resources.get(), PDF_NAME(ExtGState), 1);
                    pdf_obj* translucent = pdf_dict_puts_dict(c, states, "VTr", 1);
                    // An alpha of 1.5 becomes 1 and one of -0.2 becomes 0; NaN and infinity count
                    // as opaque. It is set as ca, which acts on fills and not on strokes.
                    const double alpha = std::isfinite(side.overContentAlpha)
                        ? std::clamp(side.overContentAlpha, 0.0, 1.0)
                        : 1.0;
                    pdf_dict_put_real(c, translucent, PDF_NAME(ca), alpha);
                });
            const Buffer buffer = copiedBuffer(content);
            run([&](fz_context* c) {
                pdf_obj* page = pdf_add_page(c, doc, toFz(side.mediaBox), 0, resources.get(), buffer.get());
                fz_try(c)
                {
                    // The order must match that of side.boxes, which is read by the same index. A
                    // box that is unset or not finite is left out of the page.
                    const pdf_obj* names[4]
                        = { PDF_NAME(CropBox), PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox) };
                    for (size_t b = 0; b < 4; ++b) {
                        if (side.boxes[b] && finiteRect(*side.boxes[b]))
                            pdf_dict_put_rect(c, page, const_cast<pdf_obj*>(names[b]), toFz(*side.boxes[b]));
                    }
                    // Index -1 appends, so the pages stand in the order of the sides.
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
        // A save that fails midway can leave a partial file, which is removed before the error
        // goes on.
        try {
            run([&](fz_context* c) { pdf_save_document(c, doc, partName.constData(), &options); });
        } catch (...) {
            QFile::remove(part);
            throw;
        }
        QFile::setPermissions(
            part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // On POSIX systems the rename replaces an existing target in one step, so a reader sees
        // either the earlier file or the finished one. If it fails, the part file is removed.
        if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(part);
            throw PDFError(PDFError::Generic, QStringLiteral("The file %1 could not be written.").arg(path));
        }
    });
}

} // namespace plat
