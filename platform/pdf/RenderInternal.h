// Internal to platform/pdf: display lists of a page, cookies and deadlines.
#pragma once

#include "platform/pdf/MuPDF.h"
#include "platform/pdf/Render.h"

#include <QImage>

#include <atomic>

namespace plat {

namespace mu {

struct CookieBox
{
    fz_cookie cookie {};
};

// A cookie's abort flag is set on one thread (a cancel, the watchdog) while
// another draws. MuPDF polls the plain int; our code goes through these.
inline void abortCookie(fz_cookie* cookie)
{
    std::atomic_ref<int>(cookie->abort).store(1, std::memory_order_relaxed);
}
inline bool isAborted(fz_cookie* cookie)
{
    return std::atomic_ref<int>(cookie->abort).load(std::memory_order_relaxed) != 0;
}

// Closes what a device was given to open and not to close (a page whose
// content failed half-way, a run cancelled), innermost first.
inline void closeOpenContainers(fz_context* c, fz_device* dev)
{
    while (dev && dev->container_len > 0) {
        const int before = dev->container_len;
        const int type = dev->container[before - 1].type;
        switch (type) {
        case fz_device_container_stack_is_mask:
            fz_end_mask(c, dev); // the mask becomes a clip, popped next
            break;
        case fz_device_container_stack_is_group:
            fz_end_group(c, dev);
            break;
        case fz_device_container_stack_is_tile:
            fz_end_tile(c, dev);
            break;
        default:
            fz_pop_clip(c, dev);
            break;
        }
        const bool closed = dev->container_len < before
            || (type == fz_device_container_stack_is_mask
                && dev->container[before - 1].type == fz_device_container_stack_is_clip);
        if (!closed)
            break; // a device that no longer keeps count
    }
}

// Sets cookie->abort when the time is up (0 = never), for its lifetime.
class Deadline
{
public:
    Deadline(fz_cookie* cookie, int timeoutMs);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    fz_cookie* m_cookie;
    bool m_active;
    AllocationCancel m_allocations; // the deadline reaches into nested content too
};

// How lists are rasterised.
struct RasterOptions
{
    bool rgb = false; // an opaque QImage::Format_RGB888 image
    int imageMaxSize = 0; // larger images are drawn scaled down to it (0: as they are)
    // The lists blend non-separably (hue, saturation, colour, luminosity):
    // MuPDF blends those only in RGB order, so they are drawn so and turned
    // to the image's BGRA order afterwards.
    bool nonSeparable = false;
};

// Rasterises a display list (made in MuPDF page space) with ctm onto a new
// w x h premultiplied ARGB32 image. Outside any document lock.
QImage rasterise(const std::vector<fz_display_list*>& lists, fz_matrix ctm, int w, int h, bool transparent,
    fz_cookie* cookie, const RasterOptions& options = {});

// Whether rasteriseInto() can draw into the image's memory.
bool canRasteriseInto(const QImage& target);
// Draws the lists straight over the pixels of target (premultiplied ARGB32),
// ctm mapping to pixels.topLeft(); nothing outside pixels is touched.
void rasteriseInto(const std::vector<fz_display_list*>& lists, fz_matrix ctm, QImage& target,
    const QRect& pixels, fz_cookie* cookie, const RasterOptions& options = {});

} // namespace mu

// The display lists of one page version (MuPDF page space).
struct PageLists
{
    quint64 version = 0;
    bool printing = false;
    mu::SharedList content;
    mu::SharedList annotations;
    // Whether a list blends non-separably (see RasterOptions).
    bool contentNonSeparable = false;
    bool annotationsNonSeparable = false;
    QTransform userToMuPDF;
    // Estimated bytes each list keeps (for the page cache).
    std::size_t contentBytes = 0;
    std::size_t annotationBytes = 0;
    // The document the lists were read from.
    std::weak_ptr<mu::DocCore> core;
    // Lets the document's background work start (the page tree check, and
    // what waits for the first page): called once the content drawn from
    // these lists is on its pixels, so that the first page shown does not
    // share the processor with it.
    void contentWasDrawn() const
    {
        if (const auto c = core.lock())
            c->letPageTreeCheckStart();
    }
};

} // namespace plat
