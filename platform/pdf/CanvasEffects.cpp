/*
 * Holds two ways of working on what a drawing paints. One lays a painted layer over a backdrop
 * with a PDF non-separable blend mode: it hands the touched rectangle to a MuPDF draw device and
 * copies the blended pixels back into a copy of the backdrop. The other is a MuPDF device that
 * stands in front of a target device and hands the calls it receives on to it. On the way it swaps
 * pictures above a size limit for scaled-down ones, and notes whether a group asks for a
 * non-separable blend mode. It keeps the scaled pictures in a small ring, which lives as long as
 * the device.
 */
#include "platform/pdf/CanvasEffects.h"

#include "platform/pdf/FilterShading.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace plat::mu {

namespace {

// None leaves the switch and blends normally, as plain painting over the backdrop.
int fzBlendOf(BlendMode::NonSeparable mode)
{
    switch (mode) {
    case BlendMode::NonSeparable::Hue:
        return FZ_BLEND_HUE;
    case BlendMode::NonSeparable::Saturation:
        return FZ_BLEND_SATURATION;
    case BlendMode::NonSeparable::Color:
        return FZ_BLEND_COLOR;
    case BlendMode::NonSeparable::Luminosity:
        return FZ_BLEND_LUMINOSITY;
    case BlendMode::NonSeparable::None:
        break;
    }
    return FZ_BLEND_NORMAL;
}

// The smallest rectangle holding every pixel the layer paints.
QRect paintedArea(const QImage& layer)
{
    // Starts inside out, so the first painted pixel sets every side; right stays -1 when nothing
    // is painted. The pixels are read as 32-bit QRgb, so the layer must be in such a format.
    int left = layer.width(), right = -1, top = layer.height(), bottom = -1;
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // Both corners are inclusive: pixels painted only at x 3 and x 7 of row 2 give a rectangle at
    // (3, 2), 5 wide and 1 high.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Layer and backdrop share their origin; what the layer paints outside the backdrop is ignored.
// Pixels the layer leaves fully transparent keep the backdrop's value, its alpha included. Rows of
// the result are written as QRgb, so the backdrop must have 32-bit pixels too.
QImage blendedOnto(const QImage& backdrop, const QImage& layer, BlendMode::NonSeparable mode)
{
    const QRect area = paintedArea(layer).intersected(backdrop.rect());
    QImage result = backdrop.copy();
    if (area.isEmpty() || result.isNull())
        return result;
    // MuPDF blends in RGB order (its luminosity weighs red, green and blue
    // as PDF does): the backdrop on white as RGB, the painting as RGBA.
    QImage base(area.size(), QImage::Format_RGB888);
    // Premultiplied, because MuPDF's pixmaps with alpha hold their colours that way.
    QImage painting = layer.copy(area).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (base.isNull() || painting.isNull())
        throw PDFError(PDFError::Memory, QStringLiteral("Out of memory for blending."));
    base.fill(Qt::white);
    {
        // The painter must be finished before MuPDF writes to the same pixels, hence the scope of
        // its own.
        QPainter p(&base);
        p.drawImage(0, 0, backdrop, area.x(), area.y(), area.width(), area.height());
    }
    const int w = area.width(), h = area.height();
    const int blend = fzBlendOf(mode);
    // The pixmaps borrow the images' memory and do not free it, so base and painting must outlive
    // them, as their earlier declaration ensures. The stride is passed because QImage pads its
    // rows to four bytes: 5 pixels of RGB take 15 bytes in a row of 16.
    Pixmap target(run([&](fz_context* c) {
        return fz_new_pixmap_with_data(
            c, fz_device_rgb(c), w, h, nullptr, 0, int(base.bytesPerLine()), base.bits());
    }));
    Pixmap source(run([&](fz_context* c) {
        return fz_new_pixmap_with_data(
            c, fz_device_rgb(c), w, h, nullptr, 1, int(painting.bytesPerLine()), painting.bits());
    }));
    Image image(run([&](fz_context* c) { return fz_new_image_from_pixmap(c, source.get(), nullptr); }));
    Device dev(run([&](fz_context* c) { return fz_new_draw_device(c, fz_identity, target.get()); }));
    run([&](fz_context* c) {
        const fz_rect all = fz_make_rect(0, 0, float(w), float(h));
        // The picture is painted into a group of its own, and the blend mode takes effect when the
        // group ends and is laid on the target. The matrix stretches the unit square of an image
        // to w by h, so each pixel of the painting falls on one of the base.
        fz_begin_group(c, dev.get(), all, nullptr, 1, 0, blend, 1.0f);
        fz_fill_image(c, dev.get(), image.get(), fz_make_matrix(float(w), 0, 0, float(h), 0, 0), 1.0f,
            fz_default_color_params);
        fz_end_group(c, dev.get());
        fz_close_device(c, dev.get());
    });
    dev.reset();
    // Where the layer paints, the blended pixel (opaque: the page on white).
    for (int y = 0; y < h; ++y) {
        // Layer and result are addressed from the area's corner, the blended pixels from zero.
        // With the area at x 10, x 2 reads cover at pixel 12 and the blended bytes 6 to 8.
        const auto* cover = reinterpret_cast<const QRgb*>(layer.constScanLine(area.y() + y)) + area.x();
        const uchar* blended = base.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(area.y() + y)) + area.x();
        for (int x = 0; x < w; ++x)
            if (qAlpha(cover[x]) != 0)
                out[x] = qRgb(blended[3 * x], blended[3 * x + 1], blended[3 * x + 2]);
    }
    return result;
}

} // namespace plat::mu

namespace plat::mu {

namespace {

constexpr int kScaledImages = 16; // the images one drawing keeps scaled down

// super must stay the first member: MuPDF hands the callbacks an fz_device pointer, which limitOf
// casts back. target is borrowed, neither kept nor dropped here, so it must outlive this device.
// original and scaled are pairs by index, holding a reference each, and next is the slot to be
// replaced next.
struct PassOnDevice
{
    fz_device super;
    fz_device* target;
    int maxPixels;
    int* nonSeparable; // set when a group blends non-separably; may be null
    fz_image* original[kScaledImages];
    fz_image* scaled[kScaledImages];
    int next;
};

PassOnDevice* limitOf(fz_device* dev)
{
    return reinterpret_cast<PassOnDevice*>(dev);
}

fz_device* limitTarget(fz_device* dev)
{
    return limitOf(dev)->target;
}

// A new image of the picture scaled to w by h (RGB, with alpha when it has).
fz_image* scaledImage(fz_context* c, fz_image* image, int w, int h)
{
    fz_pixmap* decoded = nullptr;
    fz_pixmap* rgb = nullptr;
    fz_pixmap* small = nullptr;
    fz_image* made = nullptr;
    // fz_try is built on setjmp, so locals changed inside it and read after a throw need fz_var to
    // hold their current values.
    fz_var(decoded);
    fz_var(rgb);
    fz_var(small);
    fz_var(made);
    fz_try(c)
    {
        // Decoded near the size it is wanted at where the format allows.
        fz_matrix at = fz_scale(float(w), float(h));
        // Copies, because MuPDF may write back through these pointers, while w and h are still
        // needed for the scaled pixmap.
        int dw = w, dh = h;
        decoded = fz_get_pixmap_from_image(c, image, nullptr, &at, &dw, &dh);
        // A picture already in plain RGB is used as it is, with a second reference so that both
        // drops below balance. Others, such as grey, CMYK or with spot colours, are converted,
        // keeping their alpha.
        if (decoded->colorspace == fz_device_rgb(c) && decoded->n == 3 + decoded->alpha)
            rgb = fz_keep_pixmap(c, decoded);
        else
            rgb = fz_convert_pixmap(
                c, decoded, fz_device_rgb(c), nullptr, nullptr, fz_default_color_params, 1);
        small = fz_new_pixmap(c, fz_device_rgb(c), w, h, nullptr, rgb->alpha);
        fz_clear_pixmap(c, small);
        scaleSamples(rgb, small);
        // The image takes its own reference to the pixmap, so dropping small below leaves it
        // whole. As the last step that can throw, it leaves nothing in made to release on failure.
        made = fz_new_image_from_pixmap(c, small, nullptr);
    }
    fz_always(c)
    {
        fz_drop_pixmap(c, small);
        fz_drop_pixmap(c, rgb);
        fz_drop_pixmap(c, decoded);
    }
    fz_catch(c)
    {
        fz_rethrow(c);
    }
    return made;
}

// The image scaled down to the limit (kept for the drawing's other uses of
// it), or the image itself when it is within the limit.
fz_image* limitedImage(fz_context* c, PassOnDevice* d, fz_image* image)
{
    // The limit is on the longer side, not the area: with 2000, a picture of 4000 by 100 is scaled
    // and one of 2000 by 2000 is not. Zero or less means no limit.
    if (d->maxPixels <= 0 || std::max(image->w, image->h) <= d->maxPixels)
        return image;
    // Pictures are told apart by address. The reference held on each original keeps its address
    // from being reused for another picture while the entry stands.
    for (int i = 0; i < kScaledImages; ++i)
        if (d->original[i] == image)
            return d->scaled[i];
    const QSize size = limitedSize(image->w, image->h, d->maxPixels);
    // Made before any slot is touched, so a throw leaves the ring as it was.
    fz_image* made = scaledImage(c, image, size.width(), size.height());
    const int slot = d->next;
    d->next = (d->next + 1) % kScaledImages;
    fz_drop_image(c, d->original[slot]);
    fz_drop_image(c, d->scaled[slot]);
    d->original[slot] = fz_keep_image(c, image);
    // The ring takes over the only reference, so callers must not drop the result. It lasts until
    // sixteen more pictures have been scaled or the device is dropped.
    d->scaled[slot] = made;
    return made;
}

void limitFillImage(
    fz_context* c, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params cp)
{
    // The matrix needs no change: it places the unit square, whatever the number of pixels in it.
    fz_fill_image(c, limitTarget(dev), limitedImage(c, limitOf(dev), image), ctm, alpha, cp);
}

// Releases the ring only; the target remains its owner's to drop.
void limitDrop(fz_context* c, fz_device* dev)
{
    PassOnDevice* d = limitOf(dev);
    for (int i = 0; i < kScaledImages; ++i) {
        fz_drop_image(c, d->original[i]);
        fz_drop_image(c, d->scaled[i]);
        d->original[i] = d->scaled[i] = nullptr;
    }
}

// The rest is handed on as it comes.
void limitClose(fz_context* c, fz_device* dev)
{
    // Closing this device closes the target as well, so its pending work is finished through this
    // one call.
    fz_close_device(c, limitTarget(dev));
}
// The wrappers call MuPDF's fz_ functions rather than the target's callbacks, so that MuPDF keeps
// the target's own stack of clips and groups and passes over callbacks it lacks.
void limitFillPath(fz_context* c, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    fz_fill_path(c, limitTarget(dev), path, evenOdd, ctm, cs, color, alpha, cp);
}
void limitStrokePath(fz_context* c, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
    fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    fz_stroke_path(c, limitTarget(dev), path, stroke, ctm, cs, color, alpha, cp);
}
void limitClipPath(fz_context* c, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect s)
{
    fz_clip_path(c, limitTarget(dev), path, evenOdd, ctm, s);
}
void limitClipStrokePath(fz_context* c, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
    fz_matrix ctm, fz_rect s)
{
    fz_clip_stroke_path(c, limitTarget(dev), path, stroke, ctm, s);
}
void limitFillText(fz_context* c, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
    const float* color, float alpha, fz_color_params cp)
{
    fz_fill_text(c, limitTarget(dev), text, ctm, cs, color, alpha, cp);
}
void limitStrokeText(fz_context* c, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
    fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    fz_stroke_text(c, limitTarget(dev), text, stroke, ctm, cs, color, alpha, cp);
}
void limitClipText(fz_context* c, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect s)
{
    fz_clip_text(c, limitTarget(dev), text, ctm, s);
}
void limitClipStrokeText(fz_context* c, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
    fz_matrix ctm, fz_rect s)
{
    fz_clip_stroke_text(c, limitTarget(dev), text, stroke, ctm, s);
}
void limitIgnoreText(fz_context* c, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    fz_ignore_text(c, limitTarget(dev), text, ctm);
}
void limitFillShade(
    fz_context* c, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp)
{
    fz_fill_shade(c, limitTarget(dev), shade, ctm, alpha, cp);
}
// Masks go on at full size; the limit applies to limitFillImage alone.
void limitFillImageMask(fz_context* c, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
    const float* color, float alpha, fz_color_params cp)
{
    fz_fill_image_mask(c, limitTarget(dev), image, ctm, cs, color, alpha, cp);
}
void limitClipImageMask(fz_context* c, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect s)
{
    fz_clip_image_mask(c, limitTarget(dev), image, ctm, s);
}
void limitPopClip(fz_context* c, fz_device* dev)
{
    fz_pop_clip(c, limitTarget(dev));
}
void limitBeginMask(fz_context* c, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
    const float* bc, fz_color_params cp)
{
    fz_begin_mask(c, limitTarget(dev), area, luminosity, cs, bc, cp);
}
void limitEndMask(fz_context* c, fz_device* dev)
{
    fz_end_mask(c, limitTarget(dev));
}
void limitBeginGroup(fz_context* c, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
    int knockout, int blendmode, float alpha)
{
    // MuPDF numbers the four non-separable modes last, from hue on, so one comparison finds them.
    // The flag is only ever set, so the caller must clear it beforehand; the group is handed on
    // either way.
    if (limitOf(dev)->nonSeparable && blendmode >= FZ_BLEND_HUE)
        *limitOf(dev)->nonSeparable = 1;
    fz_begin_group(c, limitTarget(dev), area, cs, isolated, knockout, blendmode, alpha);
}
void limitEndGroup(fz_context* c, fz_device* dev)
{
    fz_end_group(c, limitTarget(dev));
}
int limitBeginTile(fz_context* c, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
    fz_matrix ctm, int id)
{
    // The result must go back to the caller: non-zero says the target already has this tile, and
    // its content need not be drawn again.
    return fz_begin_tile_id(c, limitTarget(dev), area, view, xstep, ystep, ctm, id);
}
void limitEndTile(fz_context* c, fz_device* dev)
{
    fz_end_tile(c, limitTarget(dev));
}
void limitRenderFlags(fz_context* c, fz_device* dev, int set, int clear)
{
    fz_render_flags(c, limitTarget(dev), set, clear);
}
void limitDefaultColorspaces(fz_context* c, fz_device* dev, fz_default_colorspaces* spaces)
{
    fz_set_default_colorspaces(c, limitTarget(dev), spaces);
}
void limitBeginLayer(fz_context* c, fz_device* dev, const char* name)
{
    fz_begin_layer(c, limitTarget(dev), name);
}
void limitEndLayer(fz_context* c, fz_device* dev)
{
    fz_end_layer(c, limitTarget(dev));
}

} // namespace

fz_device* newPassOnDevice(fz_context* c, fz_device* target, int maxPixels, int* nonSeparable)
{
    // MuPDF allocates the device zeroed, so the ring starts with null entries, which match no
    // picture and are harmless to drop, and with next at 0.
    auto* d = reinterpret_cast<PassOnDevice*>(fz_new_device_of_size(c, int(sizeof(PassOnDevice))));
    d->target = target;
    d->maxPixels = maxPixels;
    d->nonSeparable = nonSeparable;
    // Whoever draws into this device reads its hints and flags, so it shows the target's. They are
    // copied once: set them on the target before this call.
    d->super.hints = target->hints;
    d->super.flags = target->flags;
    // MuPDF silently skips a call whose callback is null, so a kind of call reaches the target
    // only with both a wrapper above and its entry here.
    d->super.close_device = limitClose;
    d->super.drop_device = limitDrop;
    d->super.fill_path = limitFillPath;
    d->super.stroke_path = limitStrokePath;
    d->super.clip_path = limitClipPath;
    d->super.clip_stroke_path = limitClipStrokePath;
    d->super.fill_text = limitFillText;
    d->super.stroke_text = limitStrokeText;
    d->super.clip_text = limitClipText;
    d->super.clip_stroke_text = limitClipStrokeText;
    d->super.ignore_text = limitIgnoreText;
    d->super.fill_shade = limitFillShade;
    d->super.fill_image = limitFillImage;
    d->super.fill_image_mask = limitFillImageMask;
    d->super.clip_image_mask = limitClipImageMask;
    d->super.pop_clip = limitPopClip;
    d->super.begin_mask = limitBeginMask;
    d->super.end_mask = limitEndMask;
    d->super.begin_group = limitBeginGroup;
    d->super.end_group = limitEndGroup;
    d->super.begin_tile = limitBeginTile;
    d->super.end_tile = limitEndTile;
    d->super.render_flags = limitRenderFlags;
    d->super.set_default_colorspaces = limitDefaultColorspaces;
    d->super.begin_layer = limitBeginLayer;
    d->super.end_layer = limitEndLayer;
    return &d->super;
}

} // namespace plat::mu
