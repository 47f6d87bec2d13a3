// Shadings and inline images under a colour filter. A shading with a colour
// function gets a sampled function of the old colours' gray tone in
// DeviceGray; a mesh that carries its colours in its vertices gets them
// rewritten as gray tones, the geometry kept bit for bit. Inline images are
// decoded, turned and written again in the content stream.
#include "platform/pdf/FilterShading.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plat::mu {

namespace {

// Both input counts give small streams at two bytes a sample: 1024 samples make 2048 bytes, and 64
// by 64 make 4096 samples or 8192 bytes.
constexpr int kSamples1D = 1024; // samples of a function of one input
constexpr int kSamples2D = 64; // per side, of a function of two inputs
// Compared with width times height before anything is decoded, so a huge picture costs no memory.
// Exactly 40 million pixels, say 8000 by 5000, still pass.
constexpr qint64 kMaxInlinePixels = 40LL * 1000 * 1000;

// ---- functions -------------------------------------------------------------

// A shading's colour function: one function of n outputs, or n functions of
// one output each.
struct ColourFunction
{
    // Owned references: the destructor drops each one, so a load that fails halfway through an
    // array still releases the parts already loaded. Copying is deleted because a copy would drop
    // the same references a second time.
    std::vector<pdf_function*> parts;
    int inputs = 1;
    int outputs = 0;

    ColourFunction() = default;
    ColourFunction(const ColourFunction&) = delete;
    ColourFunction& operator=(const ColourFunction&) = delete;
    ~ColourFunction()
    {
        for (pdf_function* f : parts)
            pdf_drop_function(ctx(), f); // never throws
    }
    // Writes outputs floats to out, which the caller must size for that. A single part fills them
    // in one call; this also covers an array of one function, where the space has one component.
    // Otherwise part i supplies component i alone.
    void eval(const float* in, float* out) const
    {
        if (parts.size() == 1) {
            run([&](fz_context* c) { pdf_eval_function(c, parts[0], in, inputs, out, outputs); });
            return;
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
            run([&](fz_context* c) { pdf_eval_function(c, parts[i], in, inputs, out + i, 1); });
    }
};

// The sampled function (a new stream of doc) of the gray tones of the old
// one over its domain: inputs 1 or 2.
pdf_obj* sampledToneFunction(
    pdf_document* doc, pdf_obj* function, fz_colorspace* cs, int inputs, bool blackAndWhite, float threshold)
{
    // The component count of the old space fixes how many outputs the old function must have,
    // whether they come from one function or from an array.
    const int n = run([&](fz_context* c) { return fz_colorspace_n(c, cs); });
    ColourFunction f;
    f.inputs = inputs;
    f.outputs = n;
    pdf_obj* first = function;
    if (run([&](fz_context* c) { return pdf_is_array(c, function); })) {
        const int count = run([&](fz_context* c) { return pdf_array_len(c, function); });
        // An array must hold one function per component. The check also bounds eval, which writes
        // one float per part into a buffer of FZ_MAX_COLORS entries.
        if (count != n)
            throw PDFError(
                PDFError::Syntax, QStringLiteral("A shading's functions do not match its colours."));
        for (int i = 0; i < count; ++i) {
            pdf_obj* part = run([&](fz_context* c) { return pdf_array_get(c, function, i); });
            f.parts.push_back(run([&](fz_context* c) { return pdf_load_function(c, part, inputs, 1); }));
        }
        // The domain is taken from the first function of an array and used for all of its parts.
        first = run([&](fz_context* c) { return pdf_array_get(c, function, 0); });
    } else {
        f.parts.push_back(run([&](fz_context* c) { return pdf_load_function(c, function, inputs, n); }));
    }
    // Entries missing from the Domain array keep these defaults, so each input runs from 0 to 1
    // unless the function says otherwise.
    float domain[4] = { 0, 1, 0, 1 };
    run([&](fz_context* c) {
        pdf_obj* d = pdf_dict_get(c, first, PDF_NAME(Domain));
        for (int i = 0; i < 2 * inputs && i < pdf_array_len(c, d); ++i)
            domain[i] = pdf_array_get_real(c, d, i);
    });
    const int side = inputs == 1 ? kSamples1D : kSamples2D;
    const int count = inputs == 1 ? side : side * side;
    QByteArray samples(qsizetype(count) * 2, Qt::Uninitialized);
    float in[2] = {};
    float colour[FZ_MAX_COLORS] = {};
    for (int k = 0; k < count; ++k) {
        // Sample order: the first input varies fastest.
        const int i0 = k % side, i1 = k / side;
        // Dividing by side - 1 puts the first and last samples exactly on the ends of the domain.
        // For two inputs, k = 130 gives i0 = 2 and i1 = 2, that is 2/63 of the way along each
        // axis.
        in[0] = domain[0] + (domain[1] - domain[0]) * float(i0) / float(side - 1);
        // With one input i1 stays 0 and this value goes unused, since eval passes on the number of
        // inputs.
        in[1] = domain[2] + (domain[3] - domain[2]) * float(i1) / float(side - 1);
        std::fill(std::begin(colour), std::end(colour), 0.0f);
        f.eval(in, colour);
        const float gray
            = run([&](fz_context* c) { return toneOf(c, cs, n, colour, blackAndWhite, threshold); });
        // Samples are 16 bits with the high byte first, as PDF sample data requires. A tone of 0.5
        // becomes 32768 and is stored as the bytes 0x80 0x00.
        const int v = std::clamp(int(std::lround(gray * 65535.0f)), 0, 65535);
        samples[2 * k] = char(v >> 8);
        samples[2 * k + 1] = char(v & 0xff);
    }
    Buffer data = copiedBuffer(samples);
    return run([&](fz_context* c) {
        pdf_obj* dict = pdf_new_dict(c, doc, 8);
        pdf_obj* ref = nullptr;
        fz_try(c)
        {
            pdf_dict_put_int(c, dict, PDF_NAME(FunctionType), 0);
            pdf_obj* d = pdf_dict_put_array(c, dict, PDF_NAME(Domain), 4);
            // The new function keeps the old domain, so the shading's geometry and its own
            // parameter range go on addressing the same inputs. Encode and Decode are left out:
            // their defaults spread the domain over the whole sample grid and the samples over
            // Range.
            for (int i = 0; i < 2 * inputs; ++i)
                pdf_array_push_real(c, d, domain[i]);
            pdf_obj* r = pdf_dict_put_array(c, dict, PDF_NAME(Range), 2);
            pdf_array_push_int(c, r, 0);
            pdf_array_push_int(c, r, 1);
            pdf_obj* size = pdf_dict_put_array(c, dict, PDF_NAME(Size), 2);
            for (int i = 0; i < inputs; ++i)
                pdf_array_push_int(c, size, side);
            pdf_dict_put_int(c, dict, PDF_NAME(BitsPerSample), 16);
            pdf_dict_put_int(c, dict, PDF_NAME(Order), 1);
            // The dictionary is dropped below whether or not this succeeds. The reference returned
            // belongs to the caller, and grayShading passes it on to the shading's dictionary.
            ref = pdf_add_stream(c, doc, data.get(), dict, 0);
        }
        fz_always(c)
        {
            pdf_drop_obj(c, dict);
        }
        fz_catch(c)
        {
            fz_rethrow(c);
        }
        return ref;
    });
}

// ---- meshes ----------------------------------------------------------------

class BitReader
{
public:
    BitReader(const unsigned char* data, std::size_t size)
        : m_data(data)
        , m_bits(size * 8)
    {
    }
    bool has(std::size_t bits) const { return m_at + bits <= m_bits; }
    // Takes bits from the most significant end of each byte and crosses byte borders freely: from
    // the byte 0xA0, read(3) gives 5. There is no bounds check here, so has() must have confirmed
    // the bits first.
    quint32 read(int bits)
    {
        quint64 v = 0;
        for (int i = 0; i < bits; ++i, ++m_at)
            v = (v << 1) | ((m_data[m_at >> 3] >> (7 - (m_at & 7))) & 1);
        return quint32(v);
    }

private:
    const unsigned char* m_data;
    std::size_t m_bits;
    std::size_t m_at = 0;
};

// The counterpart of BitReader, also most significant bit first. m_used counts the bits taken in
// the last byte; 0 means that the next bit opens a new byte. New bytes start as zero, so only set
// bits need writing.
class BitWriter
{
public:
    void write(quint32 v, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_used == 0)
                m_out.append('\0');
            if ((v >> i) & 1)
                m_out[m_out.size() - 1] = char(uchar(m_out.back()) | (0x80 >> m_used));
            m_used = (m_used + 1) & 7;
        }
    }
    const QByteArray& bytes() const { return m_out; }

private:
    QByteArray m_out;
    int m_used = 0;
};

bool validBits(int bits, std::initializer_list<int> allowed)
{
    return std::find(allowed.begin(), allowed.end(), bits) != allowed.end();
}

// Rewrites the vertex colours of a mesh shading (types 4 to 7, without a
// function) as one gray component of 16 bits. Every record (flag, points,
// colours) is read bit after bit as written, and written again with the
// flag in 8 bits and the coordinates in a width that keeps each record on
// whole bytes, so both readers that pad records and readers that do not
// read the same mesh.
void grayMeshColours(
    pdf_document* doc, pdf_obj* shading, int type, fz_colorspace* cs, const PDFFilter& filter)
{
    // Zeroed as a whole, so Decode entries missing from the file read as 0.
    struct Layout
    {
        int bpc, bpcomp, bpflag, n;
        float decode[4 + 2 * FZ_MAX_COLORS];
    } l {};
    run([&](fz_context* c) {
        l.bpc = pdf_dict_get_int(c, shading, PDF_NAME(BitsPerCoordinate));
        l.bpcomp = pdf_dict_get_int(c, shading, PDF_NAME(BitsPerComponent));
        l.bpflag = pdf_dict_get_int(c, shading, PDF_NAME(BitsPerFlag));
        l.n = fz_colorspace_n(c, cs);
        pdf_obj* d = pdf_dict_get(c, shading, PDF_NAME(Decode));
        for (int i = 0; i < 4 + 2 * l.n && i < pdf_array_len(c, d); ++i)
            l.decode[i] = pdf_array_get_real(c, d, i);
    });
    // These widths size every read that follows and the shift in coordScale, so nothing is read
    // from the stream until they are known to be valid. Type 5 is a lattice without flags, hence
    // its exemption from the flag check.
    if (!validBits(l.bpc, { 1, 2, 4, 8, 12, 16, 24, 32 }) || !validBits(l.bpcomp, { 1, 2, 4, 8, 12, 16 })
        || (type != 5 && !validBits(l.bpflag, { 2, 4, 8 })) || l.n < 1 || l.n > FZ_MAX_COLORS)
        throw PDFError(PDFError::Syntax, QStringLiteral("A mesh shading has no valid layout."));
    Buffer data(run([&](fz_context* c) { return pdf_load_stream(c, shading); }));
    unsigned char* bytes = nullptr;
    const std::size_t size = run([&](fz_context* c) { return fz_buffer_storage(c, data.get(), &bytes); });
    BitReader in(bytes, size);
    BitWriter out;
    // Coordinates of 1 or 2 bits would leave records off whole bytes: they
    // go to 8 bits, scaled exactly (255 is a multiple of 1 and of 3).
    const int coordBits = (2 * l.bpc) % 8 == 0 ? l.bpc : 8;
    // A coordinate is a fraction of its largest value, and the scale keeps that fraction. With 2
    // bits the factor is 255 / 3 = 85, so 2 becomes 170, still two thirds of the range. Decode can
    // therefore keep its coordinate limits.
    const quint32 coordScale = coordBits == l.bpc ? 1 : 255 / ((1u << l.bpc) - 1);
    const double compMax = std::pow(2.0, l.bpcomp) - 1.0;
    const bool bw = filter.colour == PDFFilter::Colour::BlackAndWhite;
    const float threshold = float(filter.threshold);
    const auto copyPoint = [&] {
        out.write(in.read(l.bpc) * coordScale, coordBits);
        out.write(in.read(l.bpc) * coordScale, coordBits);
    };
    // Maps each raw component through its Decode pair before asking for the tone, because toneOf
    // expects real colour values. With 8 bits and a range of 0 to 1, a raw 51 becomes 0.2. However
    // many components are read, one 16-bit tone is written.
    const auto copyColour = [&] {
        float v[FZ_MAX_COLORS] = {};
        for (int i = 0; i < l.n; ++i) {
            const double raw = in.read(l.bpcomp);
            const float lo = l.decode[4 + 2 * i], hi = l.decode[5 + 2 * i];
            v[i] = float(lo + raw * (hi - lo) / compMax);
        }
        const float gray = run([&](fz_context* c) { return toneOf(c, cs, l.n, v, bw, threshold); });
        out.write(quint32(std::clamp(std::lround(gray * 65535.0f), 0L, 65535L)), 16);
    };
    const std::size_t pointBits = 2 * std::size_t(l.bpc), colourBits = std::size_t(l.n) * l.bpcomp;
    for (;;) {
        if (type == 4 || type == 5) {
            const std::size_t flagBits = type == 4 ? l.bpflag : 0;
            // A record is started only when all of its bits are present; leftover bits at the end
            // of the data are dropped.
            if (!in.has(flagBits + pointBits + colourBits))
                break;
            if (type == 4)
                out.write(in.read(l.bpflag), 8);
            copyPoint();
            copyColour();
            continue;
        }
        // Patches: a flag, then 12 (type 6) or 16 (type 7) points and four
        // colours; a patch that continues the last one leaves out 4 points
        // and 2 colours.
        if (!in.has(std::size_t(l.bpflag)))
            break;
        // The flag decides the length of the rest, so it has to be read before the second length
        // check. With 16-bit coordinates and three 8-bit components, a type 6 patch needs 12 * 32
        // + 4 * 24 = 480 more bits for flag 0, and 8 * 32 + 2 * 24 = 304 for any other flag.
        const quint32 flag = in.read(l.bpflag);
        const int points = (type == 6 ? 12 : 16) - (flag == 0 ? 0 : 4);
        const int colours = flag == 0 ? 4 : 2;
        if (!in.has(points * pointBits + colours * colourBits))
            break;
        // Written only once the whole patch is known to fit, so a patch cut short leaves no stray
        // flag in the output.
        out.write(flag, 8);
        for (int i = 0; i < points; ++i)
            copyPoint();
        for (int i = 0; i < colours; ++i)
            copyColour();
    }
    const float x0 = l.decode[0], x1 = l.decode[1], y0 = l.decode[2], y1 = l.decode[3];
    Buffer written = copiedBuffer(out.bytes());
    // The layout entries must change together with the stream, as they are what a reader uses to
    // split it into records. The last Decode pair becomes 0 to 1, since the tones are stored as
    // fractions of 65535.
    run([&](fz_context* c) {
        pdf_dict_put_int(c, shading, PDF_NAME(BitsPerCoordinate), coordBits);
        pdf_dict_put_int(c, shading, PDF_NAME(BitsPerComponent), 16);
        if (type != 5)
            pdf_dict_put_int(c, shading, PDF_NAME(BitsPerFlag), 8);
        pdf_obj* d = pdf_dict_put_array(c, shading, PDF_NAME(Decode), 6);
        for (float v : { x0, x1, y0, y1, 0.0f, 1.0f })
            pdf_array_push_real(c, d, v);
        // The final 0 marks the data as uncompressed, matching what the bit writer produced.
        pdf_update_stream(c, doc, shading, written.get(), 0);
    });
}

// ---- shadings --------------------------------------------------------------

void grayShading(pdf_document* doc, pdf_obj* shading, const PDFFilter& filter)
{
    const int type = run([&](fz_context* c) { return pdf_dict_get_int(c, shading, PDF_NAME(ShadingType)); });
    if (type < 1 || type > 7)
        return;
    pdf_obj* space = run([&](fz_context* c) { return pdf_dict_get(c, shading, PDF_NAME(ColorSpace)); });
    // Held separately from the dictionary, because the old space is still needed to convert the
    // colours and the background while the shading is being changed.
    const Owned<fz_colorspace, fz_drop_colorspace> held(
        run([&](fz_context* c) { return pdf_load_colorspace(c, space); }));
    fz_colorspace* cs = held.get();
    const bool bw = filter.colour == PDFFilter::Colour::BlackAndWhite;
    const float threshold = float(filter.threshold);
    const bool alreadyGray = run([&](fz_context* c) { return cs == fz_device_gray(c); });
    // Gray tones stay as they are under a plain gray filter, but black and white still has to cut
    // them at the threshold.
    if (alreadyGray && !bw)
        return;
    const int n = run([&](fz_context* c) { return fz_colorspace_n(c, cs); });
    pdf_obj* function = run([&](fz_context* c) { return pdf_dict_get(c, shading, PDF_NAME(Function)); });
    // With a function, a mesh carries parameter values in its vertices instead of colours, so
    // replacing the function is enough and its stream stays untouched. Only type 1 is a function
    // of two inputs, x and y.
    if (function) {
        pdf_obj* sampled = sampledToneFunction(doc, function, cs, type == 1 ? 2 : 1, bw, threshold);
        run([&](fz_context* c) { pdf_dict_put_drop(c, shading, PDF_NAME(Function), sampled); });
    } else if (type >= 4) {
        grayMeshColours(doc, shading, type, cs, filter);
    } else {
        return; // no function where one is required: nothing to draw anyway
    }
    // The background, then the space.
    run([&](fz_context* c) {
        pdf_obj* background = pdf_dict_get(c, shading, PDF_NAME(Background));
        // An absent background has length 0 and is skipped. The old values are copied into v
        // first, because putting the new array replaces the one they are read from.
        if (pdf_array_len(c, background) == n) {
            float v[FZ_MAX_COLORS] = {};
            for (int i = 0; i < n; ++i)
                v[i] = pdf_array_get_real(c, background, i);
            const float gray = toneOf(c, cs, n, v, bw, threshold);
            pdf_obj* b = pdf_dict_put_array(c, shading, PDF_NAME(Background), 1);
            pdf_array_push_real(c, b, gray);
        }
        // Set only after the function or vertices hold single gray values; DeviceGray over the old
        // colour data would give the wrong number of components.
        pdf_dict_put(c, shading, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
    });
}

} // namespace

// Separates failures that must end the whole run, namely lack of memory and cancelling, from those
// that concern one object, which filterShadingsOf skips.
bool stopsFilter(const PDFError& e)
{
    return e.code() == PDFError::Memory || e.isCancelled();
}

// The one place where a colour becomes a tone, from 0 for black to 1 for white; functions,
// vertices and backgrounds go through it and so agree. A failed conversion is caught here and
// replaced by an estimate instead of reaching the caller.
float toneOf(fz_context* c, fz_colorspace* cs, int n, const float* v, bool blackAndWhite, float threshold)
{
    float in[FZ_MAX_COLORS] = {};
    const int csn = std::clamp(fz_colorspace_n(c, cs), 1, int(FZ_MAX_COLORS));
    // Reads no more values than both the caller and the space have; components left over stay 0.
    for (int i = 0; i < std::min(n, csn); ++i)
        in[i] = v[i];
    float out[FZ_MAX_COLORS] = {};
    float g = 0.0f;
    fz_try(c)
    {
        fz_convert_color(c, cs, in, fz_device_gray(c), out, nullptr, fz_default_color_params);
        g = out[0];
    }
    fz_catch(c)
    {
        // Spaces this build cannot convert (spot colours among them): the
        // tone of the tints, full tint black.
        float sum = 0.0f;
        for (int i = 0; i < csn; ++i)
            sum += std::clamp(in[i], 0.0f, 1.0f);
        // Tints add ink, so their mean is inverted: tints of 0.2 and 0.6 average 0.4 and give a
        // tone of 0.6. Any other space that fails to convert turns black.
        g = fz_colorspace_is_device_n(c, cs) ? 1.0f - sum / float(csn) : 0.0f;
    }
    g = std::clamp(g, 0.0f, 1.0f);
    if (blackAndWhite)
        g = g >= threshold ? 1.0f : 0.0f;
    return g;
}

// The caller shares one done set between calls, so a shading named by several resource
// dictionaries is turned once. The set holds plain pointers without references of its own, so the
// objects must outlive its use.
void filterShadingsOf(
    pdf_document* doc, pdf_obj* resources, const PDFFilter& filter, std::set<pdf_obj*>& done)
{
    if (!resources)
        return;
    // The shadings named: those of "sh" and those of shading patterns.
    std::vector<pdf_obj*> shadings;
    // The shadings are only gathered here and changed after the walk, since grayShading makes run
    // calls of its own and may throw.
    run([&](fz_context* c) {
        pdf_obj* named = pdf_dict_get(c, resources, PDF_NAME(Shading));
        for (int i = 0; i < pdf_dict_len(c, named); ++i)
            shadings.push_back(pdf_dict_get_val(c, named, i));
        pdf_obj* patterns = pdf_dict_get(c, resources, PDF_NAME(Pattern));
        for (int i = 0; i < pdf_dict_len(c, patterns); ++i) {
            pdf_obj* pattern = pdf_dict_get_val(c, patterns, i);
            if (pdf_dict_get_int(c, pattern, PDF_NAME(PatternType)) == 2)
                shadings.push_back(pdf_dict_get(c, pattern, PDF_NAME(Shading)));
        }
    });
    for (pdf_obj* shading : shadings) {
        pdf_obj* object = run([&](fz_context* c) { return pdf_resolve_indirect(c, shading); });
        // Marked before the work starts, so a shading that fails is not tried again. A shading
        // pattern without a Shading entry leaves a null pointer, which is skipped here too.
        if (!object || !done.insert(object).second)
            continue;
        if (!run([&](fz_context* c) { return pdf_is_dict(c, object); }))
            continue;
        try {
            // Passes the entry as it was named, not the resolved dictionary: a mesh's new stream
            // is stored under its object number, which the reference carries.
            grayShading(doc, shading, filter);
        } catch (const PDFError& e) {
            if (stopsFilter(e))
                throw;
        }
    }
}

// Sets the longer side to limit and scales the other in proportion: 3000 by 1000 with a limit of
// 600 gives 600 by 200. The shorter side never falls below 1. Both sides must be positive, and a
// picture below the limit would be enlarged, so callers compare first.
QSize limitedSize(int w, int h, int limit)
{
    if (w >= h)
        return QSize(limit, std::max(1, int((double(h) * limit) / w + 0.5)));
    return QSize(std::max(1, int((double(w) * limit) / h + 0.5)), limit);
}

// Scales by way of QImage, for gray, RGB, or RGB with alpha. In any other layout, or when the two
// pixmaps differ in components, the target is left unwritten, so a caller must fill it beforehand.
void scaleSamples(fz_pixmap* from, fz_pixmap* to)
{
    const int n = from->n;
    const QImage::Format format = n == 1 ? QImage::Format_Grayscale8
        : n == 3                         ? QImage::Format_RGB888
                                         : QImage::Format_RGBA8888_Premultiplied;
    if (to->n != n || (n != 1 && n != 3 && !(n == 4 && from->alpha)))
        return;
    // Wraps the samples of from without copying them, using the pixmap's own stride.
    const QImage source(from->samples, from->w, from->h, qsizetype(from->stride), format);
    // Smooth scaling may return another pixel format, so the result is converted back before its
    // bytes are copied.
    const QImage scaled = source.scaled(to->w, to->h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(format);
    if (scaled.size() != QSize(to->w, to->h))
        return; // out of memory: the pixmap stays as it was
    const std::size_t row = std::size_t(to->w) * std::size_t(n);
    // Copied row by row because the strides can differ: QImage pads rows to 4 bytes, so a gray row
    // of 5 pixels takes 8 bytes there.
    for (int y = 0; y < to->h; ++y)
        std::memcpy(to->samples + qsizetype(y) * to->stride, scaled.constScanLine(y), row);
}

namespace {

// The gray tones of the picture as a new image of w by h pixels: 8-bit, or
// 1-bit cut at the threshold. Null for a colour-keyed picture.
fz_image* toneImage(fz_context* c, fz_image* image, int blackAndWhite, float threshold, int w, int h)
{
    fz_pixmap* decoded = nullptr;
    fz_pixmap* tones = nullptr;
    fz_pixmap* small = nullptr;
    fz_buffer* packed = nullptr;
    fz_compressed_buffer* compressed = nullptr;
    unsigned char* deflated = nullptr;
    fz_image* made = nullptr;
    // Locals that change inside fz_try and are read after a jump to fz_always must be marked with
    // fz_var, or their values there are undefined.
    fz_var(decoded);
    fz_var(tones);
    fz_var(small);
    fz_var(packed);
    fz_var(compressed);
    fz_var(deflated);
    fz_var(made);
    fz_try(c)
    {
        decoded = fz_get_pixmap_from_image(c, image, nullptr, nullptr, nullptr, nullptr);
        if (!decoded->alpha) { // a colour key would not survive a new encoding
            tones = decoded->colorspace == fz_device_gray(c) && decoded->n == 1
                ? fz_keep_pixmap(c, decoded)
                : fz_convert_pixmap(
                    c, decoded, fz_device_gray(c), nullptr, nullptr, fz_default_color_params, 0);
            if (tones->w != w || tones->h != h) {
                small = fz_new_pixmap(c, fz_device_gray(c), w, h, nullptr, 0);
                // A new pixmap's samples are not initialised and scaleSamples can return without
                // writing, so the target starts out white.
                fz_clear_pixmap_with_value(c, small, 255);
                // Scaling comes before the cut, so the in-between tones it creates are cut as well
                // and a 1-bit result stays purely black and white.
                scaleSamples(tones, small);
            } else {
                small = fz_keep_pixmap(c, tones);
            }
            // Rows of 8-bit tones, or of bits cut at the threshold.
            const int bpc = blackAndWhite ? 1 : 8;
            const std::size_t rowBytes = blackAndWhite ? std::size_t(w + 7) / 8 : std::size_t(w);
            packed = fz_new_buffer(c, rowBytes * std::size_t(h));
            // The threshold on the 8-bit scale: 0.5 gives 128, so a sample of 127 turns black and
            // 128 white.
            const int cut = int(threshold * 255.0f + 0.5f);
            for (int y = 0; y < h; ++y) {
                const unsigned char* row = small->samples + qsizetype(y) * small->stride;
                if (!blackAndWhite) {
                    fz_append_data(c, packed, row, std::size_t(w));
                    continue;
                }
                for (std::size_t byte = 0; byte < rowBytes; ++byte) {
                    int bits = 0;
                    for (int b = 0; b < 8; ++b) {
                        const std::size_t x = byte * 8 + std::size_t(b);
                        // The last byte of a row may reach past the picture: 10 pixels take 2
                        // bytes, and the 6 spare bits stay 0. A set bit is white in 1-bit
                        // DeviceGray.
                        if (x < std::size_t(w) && row[x] >= cut)
                            bits |= 0x80 >> b;
                    }
                    fz_append_byte(c, packed, bits);
                }
            }
            unsigned char* raw = nullptr;
            const std::size_t rawSize = fz_buffer_storage(c, packed, &raw);
            std::size_t deflatedSize = 0;
            deflated = fz_new_deflated_data(c, &deflatedSize, raw, rawSize, FZ_DEFLATE_BEST);
            compressed = static_cast<fz_compressed_buffer*>(fz_calloc(c, 1, sizeof(fz_compressed_buffer)));
            // These parameters must describe the packed rows exactly, as the image is decoded from
            // them later: one component, no predictor, and the same bpc that laid out the rows.
            compressed->params.type = FZ_IMAGE_FLATE;
            compressed->params.u.flate.columns = w;
            compressed->params.u.flate.colors = 1;
            compressed->params.u.flate.predictor = 1;
            compressed->params.u.flate.bpc = bpc;
            compressed->buffer = fz_new_buffer_from_data(c, deflated, deflatedSize);
            deflated = nullptr; // the buffer owns it
            fz_compressed_buffer* handed = compressed; // the image owns it, also when it fails
            compressed = nullptr;
            made = fz_new_image_from_compressed_buffer(c, w, h, bpc, fz_device_gray(c), image->xres,
                image->yres, image->interpolate, 0, nullptr, nullptr, handed, nullptr);
        }
    }
    fz_always(c)
    {
        fz_free(c, deflated);
        fz_drop_compressed_buffer(c, compressed);
        fz_drop_buffer(c, packed);
        fz_drop_pixmap(c, small);
        fz_drop_pixmap(c, tones);
        fz_drop_pixmap(c, decoded);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
    return made;
}

} // namespace

// A null result means that the picture is to stay as it is; it can also come from toneImage, for a
// colour key. Otherwise the caller owns the new image. MuPDF errors pass through, so the call has
// to be made inside an fz_try.
fz_image* filteredInlineImage(fz_context* c, fz_image* image, int blackAndWhite, float threshold, int maxSize)
{
    // A stencil mask has no colours of its own, since it is painted in the current fill colour.
    // The product is taken in 64 bits because 50000 by 50000 would overflow an int.
    if (!image || image->imagemask || image->w <= 0 || image->h <= 0
        || qint64(image->w) * image->h > kMaxInlinePixels)
        return nullptr;
    const bool tooLarge = maxSize > 0 && std::max(image->w, image->h) > maxSize;
    const bool gray = image->colorspace == fz_device_gray(c);
    if (gray && !tooLarge && (!blackAndWhite || image->bpc == 1))
        return nullptr; // already what the filter makes of it
    const QSize size = tooLarge ? limitedSize(image->w, image->h, maxSize) : QSize(image->w, image->h);
    return toneImage(c, image, blackAndWhite, threshold, size.width(), size.height());
}

} // namespace plat::mu
