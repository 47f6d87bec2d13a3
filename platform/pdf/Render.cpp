#include "platform/pdf/RenderInternal.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace plat {

RenderCancel::RenderCancel() : d_(std::make_shared<mu::CookieBox>()) {}
void RenderCancel::cancel() const { d_->cookie.abort = 1; }
bool RenderCancel::isCancelled() const { return d_->cookie.abort != 0; }

namespace mu {
namespace {

using Clock = std::chrono::steady_clock;

// One watchdog thread for all deadlines of the process.
class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog* w = new Watchdog;  // lives for the process
        return *w;
    }
    void add(fz_cookie* c, Clock::time_point t)
    {
        std::lock_guard l(m_);
        items_.push_back({c, t});
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
        cv_.notify_one();
    }
    void remove(fz_cookie* c)
    {
        std::lock_guard l(m_);
        items_.remove_if([c](const Item& i) { return i.cookie == c; });
    }

private:
    struct Item {
        fz_cookie* cookie;
        Clock::time_point when;
    };
    void loop()
    {
        std::unique_lock l(m_);
        for (;;) {
            if (items_.empty()) {
                cv_.wait(l);
                continue;
            }
            auto next = items_.front().when;
            for (const auto& i : items_)
                next = std::min(next, i.when);
            cv_.wait_until(l, next);
            const auto now = Clock::now();
            for (auto& i : items_)
                if (i.when <= now)
                    i.cookie->abort = 1;
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::list<Item> items_;
    std::thread thread_;
};

}  // namespace

Deadline::Deadline(fz_cookie* cookie, int timeoutMs) : cookie_(cookie), active_(timeoutMs > 0 && cookie)
{
    if (active_) {
        Watchdog::instance().add(cookie, Clock::now() + std::chrono::milliseconds(timeoutMs));
    }
}

Deadline::~Deadline()
{
    if (active_)
        Watchdog::instance().remove(cookie_);
}

QImage rasterise(const std::vector<fz_display_list*>& lists, fz_matrix ctm, int w, int h, bool transparent, fz_cookie* cookie,
                 bool rgb)
{
    if (w <= 0 || h <= 0)
        throw PDFError(PDFError::Range, QStringLiteral("The page has no area to render."));
    if (qint64(w) * qint64(h) > Engine::maxPixmapPixels())
        throw PDFError(PDFError::Limit, QStringLiteral("The requested image of %1 x %2 pixels is too large.").arg(w).arg(h));
    // MuPDF draws straight into the image's memory.
    const bool alpha = !rgb;
    QImage img(w, h, alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    if (img.isNull())
        throw PDFError(PDFError::Memory, QStringLiteral("Out of memory for the page image."));
    img.fill(alpha && transparent ? Qt::transparent : Qt::white);
    unsigned char* bits = img.bits();
    const int stride = int(img.bytesPerLine());
    Pixmap pix(run([&](fz_context* c) {
        return fz_new_pixmap_with_data(c, fz_device_rgb(c), w, h, nullptr, alpha ? 1 : 0, stride, bits);
    }));
    for (fz_display_list* list : lists) {
        if (!list)
            continue;
        run([&](fz_context* c) {
            fz_device* dev = fz_new_draw_device(c, fz_identity, pix.get());
            fz_try(c)
            {
                fz_run_display_list(c, list, dev, ctm, fz_make_rect(0, 0, float(w), float(h)), cookie);
                fz_close_device(c, dev);
            }
            fz_always(c) { fz_drop_device(c, dev); }
            fz_catch(c) { fz_rethrow(c); }
        });
        if (cookie && cookie->abort)
            throw PDFError(PDFError::Aborted, QStringLiteral("Rendering was cancelled."));
    }
    pix.reset();
    return img;
}

}  // namespace mu
}  // namespace plat
