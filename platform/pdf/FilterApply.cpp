// Filters on write. Content streams are run through MuPDF's interpreter into
// a processor that turns every colour operator and inline image into its
// gray (or black and white) equivalent and hands everything else unchanged
// to MuPDF's buffer processor, which writes the stream again; the shadings
// their resources name turn gray in place (FilterShading.cpp). Images are
// decoded, converted, downsampled and encoded again in place, so every page,
// form and pattern that shows them gets the new image.
#include "platform/pdf/FilterApply.h"

#include "platform/pdf/FilterShading.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace plat::mu {

namespace {

// The levels are fixed arrays within Recolour, so a deeper stream needs no allocation.
constexpr int kDepth = 64; // q nesting tracked; deeper levels share the top state
// An image of 8000 x 5000 pixels is exactly at the bound and is still converted.
constexpr qint64 kMaxImagePixels = 40LL * 1000 * 1000; // larger images are left as they are

// The colour state of one side (fill or stroke) at one q level.
struct Side
{
    // Each non-null cs and base is a reference the side owns: setSide() and opq() take it,
    // setSide() and dropRecolour() give it back.
    fz_colorspace* cs; // the space colour operands are in; null: passed through unchanged
    bool converted; // a "/DeviceGray cs" (or g) was written for it
    // A pattern space with a base ([/Pattern base]), which stays: the colour
    // operands of its uncoloured patterns are in base and become their gray
    // tone expressed in base. Null otherwise.
    fz_colorspace* base;
};

// Allocated by MuPDF as zeroed C memory and released by it, so no constructor or destructor runs:
// the members must stay plain types for which all zero is a valid start.
struct Recolour
{
    // Must stay the first member: MuPDF hands the operators a pdf_processor*, and self() casts it
    // back to the whole struct.
    pdf_processor super;
    // Borrowed; recolouredContents() makes it, closes it and drops it after this processor.
    pdf_processor* chain;
    int blackAndWhite;
    float threshold;
    int imageMaxSize; // inline images are scaled down to it (0: kept)
    pdf_obj* resources; // of the stream processed (borrowed)
    Side fill[kDepth];
    Side stroke[kDepth];
    // Index of the current level in fill and stroke, from 0 to kDepth - 1.
    int top;
    // The q operators seen beyond the last level, so that as many Q leave top alone.
    int overflow;
    // A "cs"/"CS" read but not yet written: written once the next operator
    // shows whether its colours are converted (sc) or passed through (pattern).
    int fillPending;
    int strokePending;
    // Copies of the operand names, since a name is written by a later operator than the one that
    // brought it.
    char fillName[256];
    char strokeName[256];
};

Recolour* self(pdf_processor* p)
{
    return reinterpret_cast<Recolour*>(p);
}

float grayOf(fz_context* c, Recolour* r, fz_colorspace* cs, int n, const float* v)
{
    return toneOf(c, cs, n, v, r->blackAndWhite != 0, r->threshold);
}

void setSide(fz_context* c, Side* side, fz_colorspace* cs, bool converted, fz_colorspace* base = nullptr)
{
    fz_colorspace* old = side->cs;
    fz_colorspace* oldBase = side->base;
    // The new references are taken before the old ones are dropped, so a side may be given the
    // space it already holds.
    side->cs = cs ? fz_keep_colorspace(c, cs) : nullptr;
    side->base = base ? fz_keep_colorspace(c, base) : nullptr;
    side->converted = converted;
    fz_drop_colorspace(c, old);
    fz_drop_colorspace(c, oldBase);
}

// Writes a pending colour space: gray with the space's initial colour when
// its colours are converted, the original space otherwise.
void flushSide(fz_context* c, Recolour* r, bool stroke)
{
    int* pending = stroke ? &r->strokePending : &r->fillPending;
    // Callers may flush at any operator; with nothing pending it costs one test and writes
    // nothing.
    if (!*pending)
        return;
    *pending = 0;
    Side* side = stroke ? &r->stroke[r->top] : &r->fill[r->top];
    auto opCs = stroke ? r->chain->op_CS : r->chain->op_cs;
    auto opSc = stroke ? r->chain->op_SC_color : r->chain->op_sc_color;
    // A pattern space, or one the interpreter gave no object for, goes out under its own name, so
    // the operands that follow still fit it.
    if (!side->cs) {
        if (opCs)
            opCs(c, r->chain, stroke ? r->strokeName : r->fillName, nullptr);
        return;
    }
    // Initial colours: full tint for separations, zero otherwise.
    float initial[FZ_MAX_COLORS];
    const float start = fz_colorspace_is_device_n(c, side->cs) ? 1.0f : 0.0f;
    std::fill(std::begin(initial), std::end(initial), start);
    float g = grayOf(c, r, side->cs, fz_colorspace_n(c, side->cs), initial);
    // The space is replaced here although no colour operator came. A stream may select a space and
    // paint at once with its initial colour, so a gray for that colour is written along with
    // DeviceGray.
    if (opCs)
        opCs(c, r->chain, "DeviceGray", fz_device_gray(c));
    if (opSc)
        opSc(c, r->chain, 1, &g);
    side->converted = true;
}

void flush(fz_context* c, Recolour* r)
{
    flushSide(c, r, false);
    flushSide(c, r, true);
}

// Every operator without colour: the pending spaces are written, then the
// operator goes on unchanged.
template <class F> struct Forward;
// Splits a handler's type into its operand types A, so that one template gives each forwarded
// operator a function of exactly the signature MuPDF calls it with.
template <class... A> struct Forward<void (*)(fz_context*, pdf_processor*, A...)>
{
    template <void (*pdf_processor::*M)(fz_context*, pdf_processor*, A...)>
    static void call(fz_context* c, pdf_processor* p, A... a)
    {
        Recolour* r = self(p);
        flush(c, r);
        // The next processor may leave a handler null; the operator is then skipped.
        if (r->chain->*M)
            (r->chain->*M)(c, r->chain, a...);
    }
};

void opq(fz_context* c, pdf_processor* p)
{
    Recolour* r = self(p);
    // A pending space belongs to the outer level. Written after the q, it would be undone by the
    // matching Q, and what is painted after that would use the wrong space.
    flush(c, r);
    if (r->top + 1 < kDepth) {
        const int t = r->top;
        // The inner level starts as a copy of the outer one with references of its own, which
        // opQ() drops without touching the outer level.
        for (Side* sides : { r->fill, r->stroke })
            sides[t + 1] = { sides[t].cs ? fz_keep_colorspace(c, sides[t].cs) : nullptr, sides[t].converted,
                sides[t].base ? fz_keep_colorspace(c, sides[t].base) : nullptr };
        ++r->top;
    } else {
        // Level 0 is there from the start, so 63 nested q reach the last level and the 64th is the
        // first counted here. The q itself is still written below, so the output stays as nested
        // as the input.
        ++r->overflow;
    }
    if (r->chain->op_q)
        r->chain->op_q(c, r->chain);
}

void opQ(fz_context* c, pdf_processor* p)
{
    Recolour* r = self(p);
    flush(c, r);
    // The counted levels are the innermost, so they end first.
    if (r->overflow > 0) {
        --r->overflow;
    } else if (r->top > 0) {
        // Setting null drops the references of the level being left. Level 0 is never left: a Q
        // too many changes no state here and is just handed on.
        setSide(c, &r->fill[r->top], nullptr, false);
        setSide(c, &r->stroke[r->top], nullptr, false);
        --r->top;
    }
    if (r->chain->op_Q)
        r->chain->op_Q(c, r->chain);
}

// Records the space without writing it. A second cs before any other operator just replaces the
// first, and deviceColour() cancels a pending one.
void setSpace(fz_context* c, Recolour* r, bool stroke, const char* name, fz_colorspace* cs)
{
    Side* side = stroke ? &r->stroke[r->top] : &r->fill[r->top];
    // A named [/Pattern base] resource: the interpreter hands on its base,
    // when it hands on a space at all.
    pdf_obj* named = name && r->resources
        ? pdf_dict_gets(c, pdf_dict_get(c, r->resources, PDF_NAME(ColorSpace)), name)
        : nullptr;
    if (pdf_is_array(c, named) && pdf_name_eq(c, pdf_array_get(c, named, 0), PDF_NAME(Pattern))) {
        fz_colorspace* base = nullptr;
        // base changes inside fz_try and is read in fz_always; without fz_var its value could be
        // lost in the longjmp of an error.
        fz_var(base);
        fz_try(c)
        {
            // Either branch leaves base as a reference owned here, so fz_always can drop it in
            // both cases; setSide() takes its own.
            if (cs)
                base = fz_keep_colorspace(c, cs);
            else if (pdf_array_len(c, named) > 1)
                base = pdf_load_colorspace(c, pdf_array_get(c, named, 1));
            setSide(c, side, nullptr, false, base);
        }
        fz_always(c)
        {
            fz_drop_colorspace(c, base);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    } else {
        // No colour space object, no name or the plain Pattern space: there is nothing to work out
        // a tone from, so cs stays null and the operands pass through.
        const bool pattern = !cs || !name || std::strcmp(name, "Pattern") == 0;
        setSide(c, side, pattern ? nullptr : cs, false);
    }
    char* keep = stroke ? r->strokeName : r->fillName;
    // 256 is the size of fillName and strokeName; a longer name is cut.
    fz_strlcpy(keep, name ? name : "", 256);
    (stroke ? r->strokePending : r->fillPending) = 1;
}

void opcs(fz_context* c, pdf_processor* p, const char* name, fz_colorspace* cs)
{
    setSpace(c, self(p), false, name, cs);
}

void opCS(fz_context* c, pdf_processor* p, const char* name, fz_colorspace* cs)
{
    setSpace(c, self(p), true, name, cs);
}

// The operands are read in the space the stream selected, while the output is in DeviceGray. "/CS0
// cs 1 0 0 sc 0 1 0 sc" with an RGB CS0 becomes "/DeviceGray cs", one tone with sc and a second
// tone with sc: the space is written once and stays current.
void setColour(fz_context* c, Recolour* r, bool stroke, int n, float* v)
{
    Side* side = stroke ? &r->stroke[r->top] : &r->fill[r->top];
    auto opSc = stroke ? r->chain->op_SC_color : r->chain->op_sc_color;
    if (!side->cs) {
        // The original space must be out before its operands, which are handed on unchanged.
        flushSide(c, r, stroke);
        if (opSc)
            opSc(c, r->chain, n, v);
        return;
    }
    int* pending = stroke ? &r->strokePending : &r->fillPending;
    // Written here and not by flushSide(), which would add the initial colour that the sc below
    // replaces at once.
    if (*pending) {
        *pending = 0;
        auto opCs = stroke ? r->chain->op_CS : r->chain->op_cs;
        if (opCs)
            opCs(c, r->chain, "DeviceGray", fz_device_gray(c));
        side->converted = true;
    }
    float g = grayOf(c, r, side->cs, n, v);
    if (opSc)
        opSc(c, r->chain, 1, &g);
}

// An uncoloured pattern's colour in a pattern space with a base: its gray
// tone in the base, where the base is a gray, RGB or CMYK space (others keep
// their operands).
void setPattern(fz_context* c, Recolour* r, bool stroke, const char* name, pdf_pattern* pat, int n, float* v)
{
    // The pattern's name is only valid in a pattern space, so a pending one has to be written
    // first.
    flushSide(c, r, stroke);
    const Side* side = stroke ? &r->stroke[r->top] : &r->fill[r->top];
    auto op = stroke ? r->chain->op_SC_pattern : r->chain->op_sc_pattern;
    float out[FZ_MAX_COLORS] = {};
    fz_colorspace* base = side->base;
    const enum fz_colorspace_type type = base ? fz_colorspace_type(c, base) : FZ_COLORSPACE_NONE;
    // The operands must match the base in number, or they can't be read as a colour of it. A
    // coloured pattern brings no operands (n is 0) and goes on as it is; its colours are in its
    // own stream, which recolourStream() turns.
    const bool toned = n > 0 && n <= FZ_MAX_COLORS && n == (base ? fz_colorspace_n(c, base) : -1)
        && (type == FZ_COLORSPACE_GRAY || type == FZ_COLORSPACE_RGB || type == FZ_COLORSPACE_CMYK);
    if (toned) {
        float g = grayOf(c, r, base, n, v);
        // The space written for this side is still the pattern space with its base, so a single
        // gray number would not fit: with an RGB base the tone has to go back to three components.
        fz_convert_color(c, fz_device_gray(c), &g, base, out, nullptr, fz_default_color_params);
    }
    if (op)
        op(c, r->chain, name, pat, n, toned ? out : v);
}

void opscPattern(fz_context* c, pdf_processor* p, const char* name, pdf_pattern* pat, int n, float* v)
{
    setPattern(c, self(p), false, name, pat, n, v);
}

void opSCPattern(fz_context* c, pdf_processor* p, const char* name, pdf_pattern* pat, int n, float* v)
{
    setPattern(c, self(p), true, name, pat, n, v);
}

void opsc(fz_context* c, pdf_processor* p, int n, float* v)
{
    setColour(c, self(p), false, n, v);
}

void opSC(fz_context* c, pdf_processor* p, int n, float* v)
{
    setColour(c, self(p), true, n, v);
}

// g, rg and k: written as g; later sc operands are in the operator's space.
void deviceColour(fz_context* c, Recolour* r, bool stroke, fz_colorspace* cs, int n, float* v)
{
    // The device operators select a space as well as a colour, so a cs still pending has no effect
    // left and is dropped unwritten.
    if (stroke)
        r->strokePending = 0;
    else
        r->fillPending = 0;
    Side* side = stroke ? &r->stroke[r->top] : &r->fill[r->top];
    // The side remembers the operator's own space, not gray. After "1 0 0 rg" a "0 1 0 sc" still
    // brings three RGB numbers, and setColour() needs that space to work out their tone.
    setSide(c, side, cs, true);
    float g = grayOf(c, r, cs, n, v);
    auto opG = stroke ? r->chain->op_G : r->chain->op_g;
    if (opG)
        opG(c, r->chain, g);
}

void opg(fz_context* c, pdf_processor* p, float g)
{
    deviceColour(c, self(p), false, fz_device_gray(c), 1, &g);
}
void opG(fz_context* c, pdf_processor* p, float g)
{
    deviceColour(c, self(p), true, fz_device_gray(c), 1, &g);
}
void oprg(fz_context* c, pdf_processor* p, float r, float g, float b)
{
    float v[3] = { r, g, b };
    deviceColour(c, self(p), false, fz_device_rgb(c), 3, v);
}
void opRG(fz_context* c, pdf_processor* p, float r, float g, float b)
{
    float v[3] = { r, g, b };
    deviceColour(c, self(p), true, fz_device_rgb(c), 3, v);
}
void opk(fz_context* c, pdf_processor* p, float cy, float m, float y, float k)
{
    float v[4] = { cy, m, y, k };
    deviceColour(c, self(p), false, fz_device_cmyk(c), 4, v);
}
void opK(fz_context* c, pdf_processor* p, float cy, float m, float y, float k)
{
    float v[4] = { cy, m, y, k };
    deviceColour(c, self(p), true, fz_device_cmyk(c), 4, v);
}

// Inline images: their gray tone, written again in the stream.
void opBI(fz_context* c, pdf_processor* p, fz_image* image, const char* colorspace)
{
    Recolour* r = self(p);
    flush(c, r);
    // Null means the image needs no change; the original is then written with its own colour space
    // name. That name doesn't describe a filtered image, so it is not passed on with one.
    fz_image* filtered = filteredInlineImage(c, image, r->blackAndWhite, r->threshold, r->imageMaxSize);
    fz_try(c)
    {
        if (r->chain->op_BI)
            r->chain->op_BI(c, r->chain, filtered ? filtered : image, filtered ? nullptr : colorspace);
    }
    // The drop runs after success and failure alike; dropping null does nothing.
    fz_always(c)
    {
        fz_drop_image(c, filtered);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
}

// Takes both the operand types and the member to call from the one operator name, so the two can't
// disagree.
#define VRL_FORWARD(op) r->super.op = Forward<decltype(pdf_processor::op)>::call<&pdf_processor::op>

Recolour* newRecolour(fz_context* c, pdf_processor* chain, const PDFFilter& filter)
{
    // The memory comes zeroed: top, overflow, both pending marks and all levels above 0 need no
    // setting here.
    auto* r = static_cast<Recolour*>(pdf_new_processor(c, int(sizeof(Recolour))));
    r->chain = chain;
    r->blackAndWhite = filter.colour == PDFFilter::Colour::BlackAndWhite;
    r->threshold = float(filter.threshold);
    r->imageMaxSize = filter.imageMaxSize;
    // A content stream starts in DeviceGray, so an sc without any cs before it is read as gray.
    // The references are taken because a side drops what it holds, while fz_device_gray() only
    // lends the space.
    r->fill[0] = { fz_keep_colorspace(c, fz_device_gray(c)), true, nullptr };
    r->stroke[0] = { fz_keep_colorspace(c, fz_device_gray(c)), true, nullptr };
    // The interpreter passes over an operator whose handler is null, so an operator left out of
    // this list would vanish from the rewritten stream. One that sets a colour needs a handler of
    // its own, not a forward.
    VRL_FORWARD(op_w);
    VRL_FORWARD(op_j);
    VRL_FORWARD(op_J);
    VRL_FORWARD(op_M);
    VRL_FORWARD(op_d);
    VRL_FORWARD(op_ri);
    VRL_FORWARD(op_i);
    VRL_FORWARD(op_gs_begin);
    VRL_FORWARD(op_gs_BM);
    VRL_FORWARD(op_gs_ca);
    VRL_FORWARD(op_gs_CA);
    VRL_FORWARD(op_gs_SMask);
    VRL_FORWARD(op_gs_end);
    r->super.op_q = opq;
    r->super.op_Q = opQ;
    VRL_FORWARD(op_cm);
    VRL_FORWARD(op_m);
    VRL_FORWARD(op_l);
    VRL_FORWARD(op_c);
    VRL_FORWARD(op_v);
    VRL_FORWARD(op_y);
    VRL_FORWARD(op_h);
    VRL_FORWARD(op_re);
    VRL_FORWARD(op_S);
    VRL_FORWARD(op_s);
    VRL_FORWARD(op_F);
    VRL_FORWARD(op_f);
    VRL_FORWARD(op_fstar);
    VRL_FORWARD(op_B);
    VRL_FORWARD(op_Bstar);
    VRL_FORWARD(op_b);
    VRL_FORWARD(op_bstar);
    VRL_FORWARD(op_n);
    VRL_FORWARD(op_W);
    VRL_FORWARD(op_Wstar);
    VRL_FORWARD(op_BT);
    VRL_FORWARD(op_ET);
    VRL_FORWARD(op_Tc);
    VRL_FORWARD(op_Tw);
    VRL_FORWARD(op_Tz);
    VRL_FORWARD(op_TL);
    VRL_FORWARD(op_Tf);
    VRL_FORWARD(op_Tr);
    VRL_FORWARD(op_Ts);
    VRL_FORWARD(op_Td);
    VRL_FORWARD(op_TD);
    VRL_FORWARD(op_Tm);
    VRL_FORWARD(op_Tstar);
    VRL_FORWARD(op_TJ);
    VRL_FORWARD(op_Tj);
    VRL_FORWARD(op_squote);
    VRL_FORWARD(op_dquote);
    VRL_FORWARD(op_d0);
    VRL_FORWARD(op_d1);
    r->super.op_CS = opCS;
    r->super.op_cs = opcs;
    r->super.op_SC_pattern = opSCPattern;
    r->super.op_sc_pattern = opscPattern;
    // Shading patterns keep their names and operands: filterShadingsOf() turns the shading itself.
    VRL_FORWARD(op_SC_shade);
    VRL_FORWARD(op_sc_shade);
    r->super.op_SC_color = opSC;
    r->super.op_sc_color = opsc;
    r->super.op_G = opG;
    r->super.op_g = opg;
    r->super.op_RG = opRG;
    r->super.op_rg = oprg;
    r->super.op_K = opK;
    r->super.op_k = opk;
    r->super.op_BI = opBI;
    // sh and Do name a shading, image or form that is changed in its own object, so the operators
    // go on as they are. The flush before them still matters: an image mask or a form may paint
    // with the current colour.
    VRL_FORWARD(op_sh);
    VRL_FORWARD(op_Do_image);
    VRL_FORWARD(op_Do_form);
    VRL_FORWARD(op_MP);
    VRL_FORWARD(op_DP);
    VRL_FORWARD(op_BMC);
    VRL_FORWARD(op_BDC);
    VRL_FORWARD(op_EMC);
    VRL_FORWARD(op_BX);
    VRL_FORWARD(op_EX);
    VRL_FORWARD(op_gs_OP);
    VRL_FORWARD(op_gs_op);
    VRL_FORWARD(op_gs_OPM);
    VRL_FORWARD(op_gs_UseBlackPtComp);
    VRL_FORWARD(op_END);
    return r;
}

#undef VRL_FORWARD

void dropRecolour(fz_context* c, Recolour* r)
{
    // All levels are visited, not just those up to top: unused ones hold null, which drops as
    // nothing, and a stream that ended inside a q or broke off with an error leaves its references
    // at several levels.
    for (int i = 0; i < kDepth; ++i) {
        for (Side* side : { &r->fill[i], &r->stroke[i] }) {
            fz_drop_colorspace(c, side->cs);
            fz_drop_colorspace(c, side->base);
            side->cs = side->base = nullptr;
        }
    }
    pdf_drop_processor(c, &r->super);
}

// The recoloured form of a content stream (or array of streams) with its
// resources.
Buffer recolouredContents(pdf_document* doc, pdf_obj* contents, pdf_obj* resources, const PDFFilter& filter)
{
    // The buffer is owned outside the run() below, so it is released too when the interpreter
    // fails.
    Buffer out(run([](fz_context* c) { return fz_new_buffer(c, 4096); }));
    fz_buffer* b = out.get();
    run([&](fz_context* c) {
        pdf_processor* chain = pdf_new_buffer_processor(c, b, 0);
        Recolour* r = nullptr;
        // r is assigned inside fz_try and read in fz_always, where it tells whether the processor
        // was made at all.
        fz_var(r);
        fz_try(c)
        {
            r = newRecolour(c, chain, filter);
            // setSpace() looks up colour space names here, because a [/Pattern base] array can't
            // be told from what the interpreter passes on.
            r->resources = resources;
            pdf_process_contents(c, &r->super, doc, resources, contents, nullptr);
            // A stream may end right after a cs. The space must still be written before the chain
            // is closed, as closing completes the output.
            flush(c, r);
            pdf_close_processor(c, chain);
        }
        fz_always(c)
        {
            if (r)
                dropRecolour(c, r);
            // Dropped after the recolouring processor, which points to it.
            pdf_drop_processor(c, chain);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
    });
    return out;
}

void recolourPages(pdf_document* doc, const PDFFilter& filter, std::set<pdf_obj*>& shadings)
{
    const int pages = run([&](fz_context* c) { return pdf_count_pages(c, doc); });
    for (int i = 0; i < pages; ++i) {
        pdf_obj* page = run([&](fz_context* c) { return pdf_lookup_page_obj(c, doc, i); });
        pdf_obj* contents = run([&](fz_context* c) { return pdf_dict_get(c, page, PDF_NAME(Contents)); });
        if (!contents)
            continue;
        // A page may take its resources from a node above it in the page tree, so the plain lookup
        // used for Contents would miss them.
        pdf_obj* resources
            = run([&](fz_context* c) { return pdf_dict_get_inheritable(c, page, PDF_NAME(Resources)); });
        try {
            // The whole stream is rewritten before the page is touched, so a failure leaves the
            // page its old contents.
            Buffer out = recolouredContents(doc, contents, resources, filter);
            fz_buffer* b = out.get();
            run([&](fz_context* c) {
                // A new object, not an update: Contents may be an array of streams, which become
                // one here, and a stream may be shared with another page that is still to be read
                // in its original form.
                pdf_obj* ref = pdf_add_stream(c, doc, b, nullptr, 0);
                pdf_dict_put_drop(c, page, PDF_NAME(Contents), ref);
            });
        } catch (const PDFError& e) {
            if (stopsFilter(e))
                throw;
        }
        // Runs also for a page whose contents failed. The set is passed along all pages and forms,
        // so a shading that several of them name is turned once.
        filterShadingsOf(doc, resources, filter, shadings);
    }
}

// Streams of the document by kind, found before any is changed.
struct StreamKinds
{
    std::vector<int> contentStreams; // forms and tiling patterns
    std::vector<int> images;
};

StreamKinds findStreams(pdf_document* doc)
{
    StreamKinds kinds;
    // Gathered over the whole loop, as a mask may have a lower number than its image: with image
    // 12 and its SMask 9, object 9 is already in the image list when 12 is read.
    std::vector<int> masks;
    const int count = run([&](fz_context* c) { return pdf_xref_len(c, doc); });
    // Object 0 is the head of the free list and is never a stream.
    for (int num = 1; num < count; ++num) {
        int kind = 0; // 1 content, 2 image
        int smask = 0, mask = 0;
        try {
            run([&](fz_context* c) {
                if (!pdf_obj_num_is_stream(c, doc, num))
                    return;
                pdf_obj* obj = pdf_load_object(c, doc, num);
                fz_try(c)
                {
                    pdf_obj* subtype = pdf_dict_get(c, obj, PDF_NAME(Subtype));
                    if (pdf_name_eq(c, subtype, PDF_NAME(Form))
                        || pdf_dict_get_int(c, obj, PDF_NAME(PatternType)) == 1)
                        kind = 1;
                    else if (pdf_name_eq(c, subtype, PDF_NAME(Image))) {
                        // A stencil has no colours of its own, it is painted in the current one,
                        // so it is not listed as an image.
                        if (!pdf_dict_get_bool(c, obj, PDF_NAME(ImageMask)))
                            kind = 2;
                        // The entry is read as a reference, not as its target. A missing one gives
                        // 0, and so does a Mask that is an array of colour keys.
                        smask = pdf_to_num(c, pdf_dict_get(c, obj, PDF_NAME(SMask)));
                        mask = pdf_to_num(c, pdf_dict_get(c, obj, PDF_NAME(Mask)));
                    }
                }
                fz_always(c)
                {
                    pdf_drop_obj(c, obj);
                }
                fz_catch(c)
                {
                    fz_rethrow(c);
                }
            });
        } catch (const PDFError& e) {
            if (stopsFilter(e))
                throw;
            // An object that can't be read is left out of both lists; the others are still
            // filtered.
            continue;
        }
        if (kind == 1)
            kinds.contentStreams.push_back(num);
        else if (kind == 2)
            kinds.images.push_back(num);
        if (smask > 0)
            masks.push_back(smask);
        if (mask > 0)
            masks.push_back(mask);
    }
    // Masks are coverage, not colour: they keep their values.
    std::sort(masks.begin(), masks.end());
    // The binary search needs the sort above. A mask shared by several images is in the list more
    // than once, which does no harm.
    std::erase_if(kinds.images, [&](int num) { return std::binary_search(masks.begin(), masks.end(), num); });
    return kinds;
}

void recolourStream(pdf_document* doc, int num, const PDFFilter& filter, std::set<pdf_obj*>& shadings)
{
    // A reference to the existing object, so the update below reaches every page, form or
    // annotation that refers to it.
    Obj ref(run([&](fz_context* c) { return pdf_new_indirect(c, doc, num, 0); }));
    pdf_obj* r = ref.get();
    pdf_obj* resources = run([&](fz_context* c) { return pdf_dict_get(c, r, PDF_NAME(Resources)); });
    filterShadingsOf(doc, resources, filter, shadings);
    // Finished before the update, so a stream that fails halfway keeps its old data.
    Buffer out = recolouredContents(doc, r, resources, filter);
    fz_buffer* b = out.get();
    // The 0 says the data is not compressed: MuPDF then takes the old Filter off the dictionary.
    // Its other entries, such as BBox and Matrix, stay.
    run([&](fz_context* c) { pdf_update_stream(c, doc, r, b, 0); });
}

QByteArray zlibData(const QByteArray& raw)
{
    // qCompress puts the length in 4 bytes before the zlib stream.
    return qCompress(raw, 6).mid(4);
}

// Expects one byte per pixel. Packs eight pixels to a byte, leftmost in the highest bit, with each
// row starting on a new byte as PDF wants it: a width of 10 takes 2 bytes, and pixel 9 is bit 0x40
// of the second.
QByteArray oneBitRows(const QImage& gray, double threshold)
{
    // Rounded to the nearest level: a threshold of 0.5 gives 128, so 128 becomes white (1) and 127
    // stays black (0).
    const int cut = int(threshold * 255.0 + 0.5);
    const int rowBytes = (gray.width() + 7) / 8;
    QByteArray bits(qsizetype(rowBytes) * gray.height(), '\0');
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* in = gray.constScanLine(y);
        auto* out = reinterpret_cast<uchar*>(bits.data()) + qsizetype(y) * rowBytes;
        for (int x = 0; x < gray.width(); ++x) {
            if (in[x] >= cut)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return bits;
}

QByteArray rawRows(const QImage& image, int bytesPerPixel)
{
    // QImage pads its rows to 4 bytes and PDF doesn't, so the rows are copied one by one: 5 RGB
    // pixels are 15 bytes here and 16 in the image.
    const int rowBytes = image.width() * bytesPerPixel;
    QByteArray raw(qsizetype(rowBytes) * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(raw.data() + qsizetype(y) * rowBytes, image.constScanLine(y), size_t(rowBytes));
    return raw;
}

// Re-encodes one image as the filter asks.
void filterImage(pdf_document* doc, int num, const PDFFilter& filter)
{
    Obj ref(run([&](fz_context* c) { return pdf_new_indirect(c, doc, num, 0); }));
    pdf_obj* r = ref.get();
    struct Facts
    {
        int w, h, bpc, jpeg, gray, rawLength;
    } facts {};
    run([&](fz_context* c) {
        facts.w = pdf_dict_get_int(c, r, PDF_NAME(Width));
        facts.h = pdf_dict_get_int(c, r, PDF_NAME(Height));
        facts.bpc = pdf_dict_get_int(c, r, PDF_NAME(BitsPerComponent));
        pdf_obj* f = pdf_dict_get(c, r, PDF_NAME(Filter));
        // Of several filters the last one decoded is the image's own: [/ASCII85Decode /DCTDecode]
        // is a JPEG.
        if (pdf_is_array(c, f))
            f = pdf_array_get(c, f, pdf_array_len(c, f) - 1);
        facts.jpeg = pdf_name_eq(c, f, PDF_NAME(DCTDecode));
        facts.gray = pdf_name_eq(c, pdf_dict_get(c, r, PDF_NAME(ColorSpace)), PDF_NAME(DeviceGray));
        facts.rawLength = pdf_dict_get_int(c, r, PDF_NAME(Length));
    });
    // Sizes come from the file: zero and negative ones end here, and the product is taken in 64
    // bits so that it can't overflow.
    if (facts.w <= 0 || facts.h <= 0 || qint64(facts.w) * facts.h > kMaxImagePixels)
        return;
    const bool toGray = filter.changesColour();
    // The limit is on the longer side, whichever it is.
    const bool tooLarge = filter.imageMaxSize > 0 && std::max(facts.w, facts.h) > filter.imageMaxSize;
    // Already what the filter makes of it: left alone.
    if (!toGray && !tooLarge && filter.imageQuality == 0)
        return;
    if (filter.colour == PDFFilter::Colour::Gray && facts.gray && facts.bpc <= 8 && !tooLarge
        && filter.imageQuality == 0)
        return;
    // Unlike for gray, the quality is not asked: black and white is written below as one bit per
    // pixel with Flate, never as JPEG.
    if (filter.colour == PDFFilter::Colour::BlackAndWhite && facts.gray && facts.bpc == 1 && !tooLarge)
        return;
    if (!toGray && !tooLarge && facts.jpeg)
        return; // JPEG again at its own size saves little and loses quality

    Image image(run([&](fz_context* c) { return pdf_load_image(c, doc, r); }));
    fz_image* img = image.get();
    Pixmap decoded(run(
        [&](fz_context* c) { return fz_get_pixmap_from_image(c, img, nullptr, nullptr, nullptr, nullptr); }));
    // The pixmap has its own samples, so the encoded image can go before the conversion needs more
    // memory.
    image.reset();
    fz_pixmap* pix = decoded.get();
    const bool hasAlpha = run([&](fz_context* c) { return fz_pixmap_alpha(c, pix) != 0; });
    if (hasAlpha)
        return; // colour-keyed: the key would not survive a new encoding
    // When colours are kept, a gray image stays at one component rather than growing to three; any
    // other space, CMYK for one, becomes RGB.
    const bool keepGray
        = !toGray && run([&](fz_context* c) { return fz_pixmap_colorspace(c, pix) == fz_device_gray(c); });
    fz_colorspace* target
        = run([&](fz_context* c) { return toGray || keepGray ? fz_device_gray(c) : fz_device_rgb(c); });
    if (run([&](fz_context* c) { return fz_pixmap_colorspace(c, pix) != target; })) {
        // The converted pixmap is made before reset() lets the old one go, and pix has to be read
        // again afterwards.
        decoded.reset(run([&](fz_context* c) {
            return fz_convert_pixmap(c, pix, target, nullptr, nullptr, fz_default_color_params, 0);
        }));
        pix = decoded.get();
    }
    const int n = run([&](fz_context* c) { return fz_pixmap_components(c, pix); });
    const int w = run([&](fz_context* c) { return fz_pixmap_width(c, pix); });
    const int h = run([&](fz_context* c) { return fz_pixmap_height(c, pix); });
    const int stride = int(run([&](fz_context* c) { return fz_pixmap_stride(c, pix); }));
    const unsigned char* samples = run([&](fz_context* c) { return fz_pixmap_samples(c, pix); });
    if (n != 1 && n != 3)
        return;
    // This QImage only points to the pixmap's samples. The copy() makes it independent and must
    // come before the pixmap is released.
    QImage picture(samples, w, h, stride, n == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    picture = picture.copy();
    decoded.reset();
    // The proportions are kept: 4000 x 3000 with a limit of 1000 becomes 1000 x 750.
    if (tooLarge)
        picture = picture.scaled(
            filter.imageMaxSize, filter.imageMaxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray data;
    bool asJpeg = false;
    int bpc = 8;
    if (filter.colour == PDFFilter::Colour::BlackAndWhite) {
        data = zlibData(oneBitRows(picture, filter.threshold));
        // The samples are packed to one bit, and the dictionary must say so or a reader would take
        // each byte for a pixel.
        bpc = 1;
    } else if (filter.imageQuality > 0 || (toGray && facts.jpeg)) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // A JPEG turned gray without a quality asked for is written at 90, since as Flate data a
        // photograph would usually grow.
        asJpeg = picture.save(&buffer, "JPG", filter.imageQuality > 0 ? filter.imageQuality : 90);
        if (!asJpeg)
            data.clear();
    }
    // Empty when JPEG was not chosen and also when writing it failed; both end in Flate with
    // asJpeg false, so the Filter entry matches the data.
    if (data.isEmpty())
        data = zlibData(rawRows(picture, n));
    // Only for saving space: a larger result is not taken.
    if (!toGray && facts.rawLength > 0 && data.size() >= facts.rawLength)
        return;

    Buffer encoded = copiedBuffer(data);
    fz_buffer* b = encoded.get();
    const int outW = picture.width(), outH = picture.height();
    run([&](fz_context* c) {
        // From here the dictionary describes the new samples; the size is that of the scaled
        // picture, not of the original.
        pdf_dict_put_int(c, r, PDF_NAME(Width), outW);
        pdf_dict_put_int(c, r, PDF_NAME(Height), outH);
        pdf_dict_put_int(c, r, PDF_NAME(BitsPerComponent), bpc);
        pdf_dict_put(c, r, PDF_NAME(ColorSpace), n == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
        pdf_dict_put(c, r, PDF_NAME(Filter), asJpeg ? PDF_NAME(DCTDecode) : PDF_NAME(FlateDecode));
        // These entries belong to the old data. Its predictor and its Decode mapping were applied
        // when the image was decoded, and applying them again would spoil the new samples.
        pdf_dict_del(c, r, PDF_NAME(DecodeParms));
        pdf_dict_del(c, r, PDF_NAME(Decode));
        pdf_dict_del(c, r, PDF_NAME(SMaskInData));
        // The 1 says the data is already encoded, so the Filter set above stays, where the 0 in
        // recolourStream() removes it.
        pdf_update_stream(c, doc, r, b, 1);
    });
}

} // namespace

void applyFilter(pdf_document* doc, const PDFFilter& filter)
{
    // The lists are made before anything changes, so the page streams added by recolourPages() are
    // not among them, and masks are known before an image is touched.
    const StreamKinds kinds = findStreams(doc);
    if (filter.changesColour()) {
        std::set<pdf_obj*> shadings; // turned already
        recolourPages(doc, filter, shadings);
        filterAnnotationColours(doc, filter);
        // Forms and patterns are turned by object number, not by following the pages, so one that
        // is used many times is rewritten once, and annotation appearances are reached as well.
        for (int num : kinds.contentStreams) {
            try {
                recolourStream(doc, num, filter, shadings);
            } catch (const PDFError& e) {
                if (stopsFilter(e))
                    throw;
            }
        }
    }
    if (filter.changesImages()) {
        for (int num : kinds.images) {
            // Each image stands alone: one that can't be decoded keeps its old data and the next
            // is taken, unless stopsFilter() says the error ends the whole filter.
            try {
                filterImage(doc, num, filter);
            } catch (const PDFError& e) {
                if (stopsFilter(e))
                    throw;
            }
        }
    }
}

} // namespace plat::mu
