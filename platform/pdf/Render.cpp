#include "platform/pdf/RenderInternal.h"

#include "platform/pdf/CanvasEffects.h"

#include "platform/base/Dispatch.h"

#include <QScopeGuard>

#include <sys/mman.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <list>
#include <mutex>
#include <thread>

namespace plat {

RenderCancel::RenderCancel()
    : m_d(std::make_shared<mu::CookieBox>())
{
}

namespace {

struct MappedBuffer
{
    void* at;
    size_t size;
};

void unmapBuffer(void* info)
{
    auto* b = static_cast<MappedBuffer*>(info);
    munmap(b->at, b->size);
    delete b;
}

// An image in memory of its own straight from the system (zeroed), on large
// pages where the system offers them; rows padded to 4 bytes as QImage pads
// its own. Null when the image is below a page-sized image's bytes (the
// caller allocates as usual) or out of memory.
QImage mappedImage(int width, int height, QImage::Format format, int bytesPerPixel)
{
    constexpr size_t kMapped = 2u << 20; // below this, the usual allocation
    if (width <= 0 || height <= 0)
        return {};
    const size_t stride = (size_t(width) * size_t(bytesPerPixel) + 3) & ~size_t(3);
    if (stride > size_t(std::numeric_limits<int>::max())
        || size_t(height) > std::numeric_limits<size_t>::max() / stride)
        return {};
    const size_t bytes = stride * size_t(height);
    if (bytes < kMapped)
        return {};
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return {};
#ifdef MADV_HUGEPAGE
    madvise(at, bytes, MADV_HUGEPAGE); // a hint; fine if refused
#endif
    auto* info = new MappedBuffer { at, bytes };
    QImage img(static_cast<uchar*>(at), width, height, qsizetype(stride), format, unmapBuffer, info);
    if (img.isNull())
        unmapBuffer(info);
    return img;
}

} // namespace

QImage newTransparentImage(int width, int height)
{
    QImage img = mappedImage(width, height, QImage::Format_ARGB32_Premultiplied, 4);
    if (img.isNull() && width > 0 && height > 0) {
        img = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (!img.isNull())
            img.fill(Qt::transparent);
    }
    return img;
}
void RenderCancel::cancel() const
{
    mu::abortCookie(&m_d->cookie);
}
bool RenderCancel::isCancelled() const
{
    return mu::isAborted(&m_d->cookie);
}

namespace mu {
namespace {

using Clock = std::chrono::steady_clock;

// One watchdog thread for all deadlines of the process.
class Watchdog
{
public:
    static Watchdog& instance()
    {
        static Watchdog* w = new Watchdog; // lives for the process
        return *w;
    }
    void add(fz_cookie* c, Clock::time_point t)
    {
        std::lock_guard l(m_m);
        m_items.push_back({ c, t });
        if (!m_thread.joinable())
            m_thread = Dispatch::thread("Watching deadlines", [this] { loop(); });
        m_cv.notify_one();
    }
    void remove(fz_cookie* c)
    {
        std::lock_guard l(m_m);
        m_items.remove_if([c](const Item& i) { return i.cookie == c; });
    }

private:
    struct Item
    {
        fz_cookie* cookie;
        Clock::time_point when;
    };
    void loop()
    {
        std::unique_lock l(m_m);
        for (;;) {
            if (m_items.empty()) {
                m_cv.wait(l);
                continue;
            }
            auto next = m_items.front().when;
            for (const auto& i : m_items)
                next = std::min(next, i.when);
            m_cv.wait_until(l, next);
            const auto now = Clock::now();
            for (auto& i : m_items)
                if (i.when <= now)
                    abortCookie(i.cookie);
        }
    }
    std::mutex m_m;
    std::condition_variable m_cv;
    std::list<Item> m_items; // under m_m
    std::thread m_thread;
};

} // namespace

Deadline::Deadline(fz_cookie* cookie, int timeoutMs)
    : m_cookie(cookie)
    , m_active(timeoutMs > 0 && cookie)
    , m_allocations(cookie)
{
    if (m_active) {
        Watchdog::instance().add(cookie, Clock::now() + std::chrono::milliseconds(timeoutMs));
    }
}

Deadline::~Deadline()
{
    if (m_active)
        Watchdog::instance().remove(m_cookie);
}

namespace {

// Runs the lists with ctm onto pix (drawn over what it holds), images
// larger than imageMaxSize pixels (when not 0) scaled down to it.
void runListsOnce(const std::vector<fz_display_list*>& lists, fz_matrix ctm, fz_pixmap* pix,
    fz_cookie* cookie, int imageMaxSize)
{
    const fz_rect area = fz_make_rect(0, 0, float(pix->w), float(pix->h));
    for (fz_display_list* list : lists) {
        if (!list)
            continue;
        run([&](fz_context* c) {
            fz_device* draw = fz_new_draw_device(c, fz_identity, pix);
            fz_device* dev = nullptr;
            fz_var(dev);
            fz_try(c)
            {
                dev = imageMaxSize > 0 ? newPassOnDevice(c, draw, imageMaxSize) : draw;
                fz_run_display_list(c, list, dev, ctm, area, cookie);
                // A run cut short by a cancel leaves its clips and groups
                // open; the drawing is thrown away, but the device closes.
                if (cookie && isAborted(cookie))
                    closeOpenContainers(c, dev);
                fz_close_device(c, dev);
            }
            fz_always(c)
            {
                if (dev != draw)
                    fz_drop_device(c, dev);
                fz_drop_device(c, draw);
            }
            fz_catch(c)
            {
                fz_rethrow(c);
            }
        });
        if (cookie && isAborted(cookie))
            throw PDFError(PDFError::Aborted, QStringLiteral("Rendering was cancelled."));
    }
}

// Large images are drawn in two bands at once (display lists may be run by
// several threads); the top band on the calling thread.
constexpr qint64 kBandedPixels = 1'500'000;

void runLists(const std::vector<fz_display_list*>& lists, fz_matrix ctm, unsigned char* bits, int stride,
    int w, int h, bool alpha, bool bgr, fz_cookie* cookie, int imageMaxSize)
{
    auto pixmapOf = [&](unsigned char* at, int rows) {
        return Pixmap(run([&](fz_context* c) {
            return fz_new_pixmap_with_data(
                c, bgr ? fz_device_bgr(c) : fz_device_rgb(c), w, rows, nullptr, alpha ? 1 : 0, stride, at);
        }));
    };
    static const unsigned cores = std::thread::hardware_concurrency();
    if (qint64(w) * h < kBandedPixels || cores < 3 || h < 2) {
        Pixmap pix = pixmapOf(bits, h);
        runListsOnce(lists, ctm, pix.get(), cookie, imageMaxSize);
        return;
    }
    const int top = h / 2;
    std::exception_ptr failed;
    std::thread lower = Dispatch::thread("Drawing a page", [&] {
        try {
            Pixmap pix = pixmapOf(bits + qsizetype(top) * stride, h - top);
            runListsOnce(
                lists, fz_concat(ctm, fz_translate(0, float(-top))), pix.get(), cookie, imageMaxSize);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        Pixmap pix = pixmapOf(bits, top);
        runListsOnce(lists, ctm, pix.get(), cookie, imageMaxSize);
    } catch (...) {
        lower.join();
        throw;
    }
    lower.join();
    if (failed)
        std::rethrow_exception(failed);
}

// Exchanges the first and third byte of each 4-byte pixel of area (BGRA and
// RGBA orders).
void swapRedAndBlue(QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar* p = image.scanLine(y) + qsizetype(area.left()) * 4;
        for (int x = 0; x < area.width(); ++x, p += 4)
            std::swap(p[0], p[2]);
    }
}

} // namespace

QImage rasterise(const std::vector<fz_display_list*>& lists, fz_matrix ctm, int w, int h, bool transparent,
    fz_cookie* cookie, const RasterOptions& options)
{
    const bool rgb = options.rgb;
    if (w <= 0 || h <= 0)
        throw PDFError(PDFError::Range, QStringLiteral("The page has no area to render."));
    if (qint64(w) * qint64(h) > Engine::maxPixmapPixels())
        throw PDFError(PDFError::Limit,
            QStringLiteral("The requested image of %1 x %2 pixels is too large.").arg(w).arg(h));
    // MuPDF draws straight into the image's memory: premultiplied BGRA is
    // QImage's native ARGB32 layout on a little-endian machine, so painting
    // the result needs no conversion.
    const bool alpha = !rgb;
    QImage img;
    if (alpha && transparent) {
        img = newTransparentImage(w, h);
    } else {
        const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888;
        img = mappedImage(w, h, format, alpha ? 4 : 3);
        if (img.isNull())
            img = QImage(w, h, format);
    }
    if (img.isNull())
        throw PDFError(PDFError::Memory, QStringLiteral("Out of memory for the page image."));
    // Opaque white is every byte 0xff in both formats; QImage::fill goes
    // through a painter for RGB888, which costs more than drawing a page.
    if (!(alpha && transparent))
        std::memset(img.bits(), 0xff, size_t(img.sizeInBytes()));
    const bool bgr = alpha && !options.nonSeparable;
    runLists(lists, ctm, img.bits(), int(img.bytesPerLine()), w, h, alpha, bgr, cookie, options.imageMaxSize);
    if (alpha && !bgr)
        swapRedAndBlue(img, img.rect());
    return img;
}

bool canRasteriseInto(const QImage& target)
{
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN && target.format() == QImage::Format_ARGB32_Premultiplied
        && !target.isNull();
}

void rasteriseInto(const std::vector<fz_display_list*>& lists, fz_matrix ctm, QImage& target,
    const QRect& pixels, fz_cookie* cookie, const RasterOptions& options)
{
    const QRect r = pixels.intersected(target.rect());
    if (r.isEmpty() || !canRasteriseInto(target))
        return;
    const int stride = int(target.bytesPerLine());
    unsigned char* bits = target.bits() + qsizetype(r.y()) * stride + qsizetype(r.x()) * 4;
    // ctm maps to pixels.topLeft(); the pixmap starts at r.topLeft().
    // Non-separable blending works on what lies below in RGB order: the
    // pixels are turned there for the drawing and back after it.
    const bool bgr = !options.nonSeparable;
    if (!bgr)
        swapRedAndBlue(target, r);
    const auto back = qScopeGuard([&] {
        if (!bgr)
            swapRedAndBlue(target, r);
    });
    runLists(lists, fz_concat(ctm, fz_translate(float(pixels.x() - r.x()), float(pixels.y() - r.y()))), bits,
        stride, r.width(), r.height(), true, bgr, cookie, options.imageMaxSize);
}

} // namespace mu
} // namespace plat
