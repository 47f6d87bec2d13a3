#include "platform/pdf/BoundedAppearance.h"

#include <algorithm>
#include <cmath>

namespace plat::mu {

namespace {

// The corners of a quadrilateral in /QuadPoints order (as MuPDF reads
// them): upper left, upper right, lower left, lower right.
enum { UL, UR, LL, LR };

struct Quad
{
    fz_point p[4];
    float h; // from lower left to upper left
    float w; // from lower left to lower right
};

// The quadrilateral at i of qp, read as MuPDF reads it (values past the
// end or of other types are 0).
Quad quadAt(fz_context* c, pdf_obj* qp, int i)
{
    Quad q {};
    for (int k = 0; k < 4; ++k) {
        q.p[k].x = pdf_array_get_real(c, qp, i + 2 * k);
        q.p[k].y = pdf_array_get_real(c, qp, i + 2 * k + 1);
    }
    const float hx = q.p[UL].x - q.p[LL].x;
    const float hy = q.p[UL].y - q.p[LL].y;
    const float wx = q.p[LR].x - q.p[LL].x;
    const float wy = q.p[LR].y - q.p[LL].y;
    q.h = std::sqrt(hx * hx + hy * hy);
    q.w = std::sqrt(wx * wx + wy * wy);
    return q;
}

// MuPDF steps a seventh of the height at a time until it has gone the
// length: without end for a quadrilateral of no height or endless length.
bool squiggleUnbounded(const Quad& q)
{
    if (!(q.w > 0) || std::isnan(q.h))
        return false; // no step, or a single one
    return std::isinf(q.w) || !(q.h / 7 >= q.w / kMaxSquiggleSteps);
}

bool finite(const Quad& q)
{
    for (const fz_point& p : q.p)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return std::isfinite(q.h) && std::isfinite(q.w);
}

fz_point lerp(fz_point a, fz_point b, float t)
{
    return fz_make_point(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
}

// A colour array of one, three or four components (as MuPDF takes it),
// written with the operator for its space; false for any other.
bool appendColor(fz_context* c, fz_buffer* buf, pdf_obj* color, bool stroke)
{
    const int n = pdf_array_len(c, color);
    float v[4] = {};
    for (int k = 0; k < n && k < 4; ++k)
        v[k] = pdf_array_get_real(c, color, k);
    if (n == 1)
        fz_append_printf(c, buf, stroke ? "%g G\n" : "%g g\n", v[0]);
    else if (n == 3)
        fz_append_printf(c, buf, stroke ? "%g %g %g RG\n" : "%g %g %g rg\n", v[0], v[1], v[2]);
    else if (n == 4)
        fz_append_printf(c, buf, stroke ? "%g %g %g %g K\n" : "%g %g %g %g k\n", v[0], v[1], v[2], v[3]);
    return n == 1 || n == 3 || n == 4;
}

bool hasColor(fz_context* c, pdf_obj* color)
{
    const int n = pdf_array_len(c, color);
    return n == 1 || n == 3 || n == 4;
}

// The border width MuPDF draws with: /BS /W, else /Border's third
// value, else 1.
float borderWidth(fz_context* c, pdf_obj* d)
{
    pdf_obj* w = pdf_dict_get(c, pdf_dict_get(c, d, PDF_NAME(BS)), PDF_NAME(W));
    if (pdf_is_number(c, w))
        return pdf_to_real(c, w);
    w = pdf_array_get(c, pdf_dict_get(c, d, PDF_NAME(Border)), 2);
    return pdf_is_number(c, w) ? pdf_to_real(c, w) : 1.0f;
}

constexpr int kCombFlag = 1 << 24;
constexpr int kMultilineFlag = 1 << 12;

// MuPDF draws a divider between every two cells of a comb text field
// with a border: as many as /MaxLen says, one number.
bool combUnbounded(fz_context* c, pdf_obj* d)
{
    if (!pdf_name_eq(c, pdf_dict_get(c, d, PDF_NAME(Subtype)), PDF_NAME(Widget))
        || !pdf_name_eq(c, pdf_dict_get_inheritable(c, d, PDF_NAME(FT)), PDF_NAME(Tx)))
        return false;
    const int flags = pdf_to_int(c, pdf_dict_get_inheritable(c, d, PDF_NAME(Ff)));
    if (!(flags & kCombFlag) || (flags & kMultilineFlag))
        return false;
    const int cells = pdf_to_int(c, pdf_dict_get_inheritable(c, d, PDF_NAME(MaxLen)));
    return cells > kMaxCombCells && borderWidth(c, d) > 0
        && hasColor(c, pdf_dict_get(c, pdf_dict_get(c, d, PDF_NAME(MK)), PDF_NAME(BC)));
}

// Draws the comb text field d as MuPDF does (background, border, the
// cells' dividers), the dividers, which lie closer than the eye can
// part, as the one area they cover. The characters MuPDF would pile up
// in the first of the cells are left out. Makes it d's appearance.
void drawComb(fz_context* c, pdf_document* doc, pdf_obj* d)
{
    fz_buffer* buf = nullptr;
    pdf_obj* form = nullptr;
    fz_var(buf);
    fz_var(form);
    fz_try(c)
    {
        pdf_obj* mk = pdf_dict_get(c, d, PDF_NAME(MK));
        const int turn = pdf_dict_get_int(c, mk, PDF_NAME(R)) % 360;
        const fz_rect rect = pdf_dict_get_rect(c, d, PDF_NAME(Rect));
        float w = rect.x1 - rect.x0;
        float h = rect.y1 - rect.y0;
        if (turn == 90 || turn == 270)
            std::swap(w, h);
        const float b = borderWidth(c, d);
        const int cells = pdf_to_int(c, pdf_dict_get_inheritable(c, d, PDF_NAME(MaxLen)));
        buf = fz_new_buffer(c, 256);
        fz_append_string(c, buf, "/Tx BMC\nq\n");
        if (appendColor(c, buf, pdf_dict_get(c, mk, PDF_NAME(BG)), false))
            fz_append_printf(c, buf, "0 0 %g %g re\nf\n", w, h);
        fz_append_printf(c, buf, "%g w\n", b);
        appendColor(c, buf, pdf_dict_get(c, mk, PDF_NAME(BC)), true);
        fz_append_printf(c, buf, "%g %g %g %g re\ns\n", b / 2, b / 2, w - b, h - b);
        fz_append_printf(c, buf, "%g %g %g %g re\nW\nn\n", b, b, w - b * 2, h - b * 2);
        const float cell = (w - 2 * b) / cells;
        const float x0 = b + cell - b / 2;
        const float x1 = b + cell * float(cells - 1) + b / 2;
        appendColor(c, buf, pdf_dict_get(c, mk, PDF_NAME(BC)), false);
        fz_append_printf(c, buf, "%g %g %g %g re\nf\n", x0, b, x1 - x0, h - 2 * b);
        fz_append_string(c, buf, "Q\nEMC\n");
        form = pdf_new_xobject(c, doc, fz_make_rect(0, 0, w, h), fz_rotate(float(turn)), nullptr, buf);
        pdf_obj* ap = pdf_dict_put_dict(c, d, PDF_NAME(AP), 1);
        pdf_dict_put(c, ap, PDF_NAME(N), form);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, form);
        fz_drop_buffer(c, buf);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

bool hasAppearance(fz_context* c, pdf_obj* d)
{
    pdf_obj* n = pdf_dict_getp(c, d, "AP/N");
    if (pdf_is_stream(c, n))
        return true;
    return pdf_is_dict(c, n) && pdf_is_stream(c, pdf_dict_get(c, n, pdf_dict_get(c, d, PDF_NAME(AS))));
}

// Draws the squiggly underline d as MuPDF does (colour, opacity, a line
// a sixteenth of each quadrilateral's height thick zigzagging along its
// bottom), with a step of at least the length over kMaxSquiggleSteps, and
// makes it d's appearance. Quadrilaterals with values beyond any number
// are left out. The appearance box is /Rect, which stays (unless it is
// no rectangle: then it becomes the union of what is drawn, as MuPDF
// sets it).
void drawSquiggly(fz_context* c, pdf_document* doc, pdf_obj* d)
{
    fz_buffer* buf = nullptr;
    pdf_obj* res = nullptr;
    pdf_obj* form = nullptr;
    fz_var(buf);
    fz_var(res);
    fz_var(form);
    fz_try(c)
    {
        buf = fz_new_buffer(c, 1024);
        pdf_obj* ca = pdf_dict_get(c, d, PDF_NAME(CA));
        const float opacity = pdf_is_number(c, ca) ? pdf_to_real(c, ca) : 1.0f;
        if (opacity < 1) {
            res = pdf_new_dict(c, doc, 1);
            pdf_obj* gs = pdf_dict_put_dict(c, res, PDF_NAME(ExtGState), 1);
            pdf_obj* h = pdf_dict_put_dict(c, gs, PDF_NAME(H), 3);
            pdf_dict_put(c, h, PDF_NAME(Type), PDF_NAME(ExtGState));
            pdf_dict_put_real(c, h, PDF_NAME(CA), opacity);
            pdf_dict_put_real(c, h, PDF_NAME(ca), opacity);
            fz_append_string(c, buf, "/H gs\n");
        }
        appendColor(c, buf, pdf_dict_get(c, d, PDF_NAME(C)), true);

        // MuPDF's appearance box is the union of the quadrilaterals,
        // each widened by its line's width: what reaches beyond is cut
        // off (the zigzag's last step may overshoot its end).
        fz_rect drawn = fz_empty_rect;
        pdf_obj* qp = pdf_dict_get(c, d, PDF_NAME(QuadPoints));
        const int len = pdf_array_len(c, qp);
        for (int i = 0; i < len; i += 8) {
            const Quad q = quadAt(c, qp, i);
            if (!finite(q))
                continue;
            fz_rect box = fz_empty_rect;
            for (const fz_point& p : q.p)
                box = fz_include_point_in_rect(box, p);
            drawn = fz_union_rect(drawn, fz_expand_rect(box, q.h / 16));
        }
        if (!fz_is_empty_rect(drawn))
            fz_append_printf(
                c, buf, "%g %g %g %g re W n\n", drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
        for (int i = 0; i < len; i += 8) {
            const Quad q = quadAt(c, qp, i);
            if (!finite(q))
                continue;
            const float step = std::max(q.h / 7, q.w / kMaxSquiggleSteps);
            fz_append_printf(c, buf, "%g w\n", q.h / 16);
            fz_append_printf(c, buf, "%g %g m\n", q.p[LL].x, q.p[LL].y);
            float x = 0;
            bool up = true;
            while (x < q.w) {
                x += step;
                const fz_point a = lerp(q.p[LL], q.p[LR], x / q.w);
                if (up) {
                    const fz_point b = lerp(q.p[UL], q.p[UR], x / q.w);
                    const fz_point m = lerp(a, b, 1 / 7.0f);
                    fz_append_printf(c, buf, "%g %g l\n", m.x, m.y);
                } else {
                    fz_append_printf(c, buf, "%g %g l\n", a.x, a.y);
                }
                up = !up;
            }
            fz_append_string(c, buf, "S\n");
        }

        fz_rect bbox = pdf_dict_get_rect(c, d, PDF_NAME(Rect));
        const bool rectUsable = bbox.x0 < bbox.x1 && bbox.y0 < bbox.y1 && std::isfinite(bbox.x0)
            && std::isfinite(bbox.y0) && std::isfinite(bbox.x1) && std::isfinite(bbox.y1);
        if (!rectUsable) {
            bbox = fz_is_empty_rect(drawn) ? fz_make_rect(0, 0, 0, 0) : drawn;
            pdf_dict_put_rect(c, d, PDF_NAME(Rect), bbox);
        }
        form = pdf_new_xobject(c, doc, bbox, fz_identity, res, buf);
        pdf_obj* ap = pdf_dict_put_dict(c, d, PDF_NAME(AP), 1);
        pdf_dict_put(c, ap, PDF_NAME(N), form);
    }
    fz_always(c)
    {
        pdf_drop_obj(c, form);
        pdf_drop_obj(c, res);
        fz_drop_buffer(c, buf);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

// Draws d here if MuPDF would draw it next (it has no appearance, was
// changed, or is marked for drawing anew) and its drawing is unbounded;
// the drawing is then d's as it stands.
void bound(fz_context* c, pdf_document* doc, pdf_obj* d, pdf_annot* annot)
{
    if (!appearanceSynthesisUnbounded(c, d))
        return;
    const bool next
        = (annot && pdf_annot_needs_resynthesis(c, annot)) || pdf_obj_is_dirty(c, d) || !hasAppearance(c, d);
    if (!next)
        return;
    if (combUnbounded(c, d))
        drawComb(c, doc, d);
    else
        drawSquiggly(c, doc, d);
    pdf_clean_obj(c, d);
    if (annot)
        pdf_set_annot_resynthesised(c, annot);
}

void* boundPage(fz_context* c, fz_page* p, void*)
{
    pdf_page* page = pdf_page_from_fz_page(c, p);
    if (!page)
        return nullptr;
    for (pdf_annot* a = pdf_first_annot(c, page); a; a = pdf_next_annot(c, a))
        bound(c, page->doc, pdf_annot_obj(c, a), a);
    for (pdf_annot* a = pdf_first_widget(c, page); a; a = pdf_next_widget(c, a))
        bound(c, page->doc, pdf_annot_obj(c, a), a);
    return nullptr;
}

} // namespace

bool appearanceSynthesisUnbounded(fz_context* c, pdf_obj* d)
{
    if (combUnbounded(c, d))
        return true;
    if (!pdf_name_eq(c, pdf_dict_get(c, d, PDF_NAME(Subtype)), PDF_NAME(Squiggly)))
        return false;
    pdf_obj* qp = pdf_dict_get(c, d, PDF_NAME(QuadPoints));
    const int len = pdf_array_len(c, qp);
    for (int i = 0; i < len; i += 8)
        if (squiggleUnbounded(quadAt(c, qp, i)))
            return true;
    return false;
}

void boundAppearanceSynthesis(fz_context* c, pdf_document* doc, pdf_obj* pageToLoad, pdf_page* page)
{
    if (pageToLoad) {
        pdf_obj* annots = pdf_dict_get(c, pageToLoad, PDF_NAME(Annots));
        const int n = pdf_array_len(c, annots);
        for (int i = 0; i < n; ++i) {
            pdf_obj* d = pdf_array_get(c, annots, i);
            if (pdf_is_dict(c, d))
                bound(c, doc, d, nullptr);
        }
    }
    if (page)
        boundPage(c, &page->super, nullptr);
    fz_process_opened_pages(c, &doc->super, boundPage, nullptr);
}

} // namespace plat::mu
