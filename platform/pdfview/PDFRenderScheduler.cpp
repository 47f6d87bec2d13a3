/*
 * Turns requests for page images into jobs on a small thread pool and files the results in a cache
 * that counts its bytes. request() records a job under the page's address and hands the worker
 * what it needs; the worker posts its image to done(), which takes it if that job's cancel token
 * is still the one in m_jobs. The job and cache tables belong to the owner's thread and have no
 * lock. Whatever adds or removes an image must adjust m_cacheCost with it, since trim() evicts by
 * that sum.
 */
#include "platform/pdfview/PDFRenderScheduler.h"

#include "platform/base/Dispatch.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace plat {

PDFRenderScheduler::PDFRenderScheduler(QObject* parent)
    : QObject(parent)
    , m_renderer([](PDFPage& page, PDFDisplayBox box, double scale, double dpr, const RenderCancel& cancel) {
        return renderPage(page, box, scale, dpr, cancel);
    })
{
    m_pool = new QThreadPool(this);
    // One processor is left free, within one to two threads: 1 or 2 processors give 1 thread, 8
    // give 2.
    m_pool->setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount() - 1)));
}

// The running jobs use this object, so the destructor cancels them, drops those not started and
// waits for the rest before any member goes.
PDFRenderScheduler::~PDFRenderScheduler()
{
    for (auto& job : m_jobs)
        job.cancel->cancel();
    m_pool->clear();
    m_pool->waitForDone();
}

QImage PDFRenderScheduler::renderPage(PDFPage& page, PDFDisplayBox box, double scale, double dpr,
    const RenderCancel& cancel, const PDFPageDrawingState* state)
{
    QImage image;
    if (cancel.isCancelled())
        return image;
    try {
        const QSizeF size = page.displaySize(box) * scale * dpr;
        // The 0.01 absorbs rounding noise: 612.0000001 gives 612 pixels, not 613, while 612.5
        // still gives 613. The area below is computed in double, as 50000 × 50000 would overflow
        // an int.
        const int w = int(std::ceil(size.width() - 0.01)), h = int(std::ceil(size.height() - 0.01));
        // Bound a single page image (about 64 megapixels).
        if (w > 0 && h > 0 && double(w) * h <= 64.0 * 1024 * 1024) {
            image = newTransparentImage(w, h);
            if (!image.isNull()) {
                QPainter p(&image);
                ScreenPageCanvas canvas(
                    p, page.displayTransform(box) * QTransform::fromScale(scale * dpr, scale * dpr));
                canvas.setCancel(&cancel);
                if (state)
                    page.draw(canvas, box, state);
                else
                    page.draw(canvas, box);
                p.end();
                // Set after painting: the transform already includes dpr, and a painter opened on
                // an image with a ratio would scale by it again.
                image.setDevicePixelRatio(dpr);
            }
        }
    } catch (const std::exception&) {
        image = QImage();
    }
    // A drawing stopped midway leaves a partial image, which must not reach the cache.
    return cancel.isCancelled() ? QImage() : image;
}

// Jobs under way go on, but carry the box they were asked for, so done() drops their images.
void PDFRenderScheduler::setDisplayBox(PDFDisplayBox box)
{
    if (box == m_box)
        return;
    m_box = box;
    clearImages();
}

void PDFRenderScheduler::request(const std::shared_ptr<PDFPage>& page, double scale, double dpr)
{
    if (!page)
        return;
    const quint64 version = page->version();
    auto it = m_jobs.find(page.get());
    if (it != m_jobs.end()) {
        if (it->scale == scale && it->version == version)
            return;
        it->cancel->cancel();
        m_jobs.erase(it);
    }
    auto cancel = std::make_shared<RenderCancel>();
    m_jobs.insert(page.get(), Job { cancel, scale, version });
    const PDFDisplayBox box = m_box;
    // Taken here, on the thread that edits the page: the worker reads no live object.
    std::shared_ptr<const PDFPageDrawingState> state;
    // A renderer set from outside gets the page itself and no captured state.
    if (m_ownRenderer)
        state = page->captureDrawingState(false);
    // Counted from now until the job has run or is dropped unrun.
    struct Ticket
    {
        std::shared_ptr<std::atomic<int>> count;
        explicit Ticket(std::shared_ptr<std::atomic<int>> c)
            : count(std::move(c))
        {
            count->fetch_add(1);
        }
        ~Ticket() { count->fetch_sub(1); }
    };
    // Copies of the closure share one ticket, so the count rises once per job and falls when the
    // last copy goes, run or not.
    auto ticket = std::make_shared<Ticket>(m_busy);
    Dispatch::start(
        *m_pool, [this, page, scale, version, box, cancel, dpr, state, renderer = m_renderer, ticket] {
            QImage image;
            if (!cancel->isCancelled()) {
                try {
                    image = state ? renderPage(*page, box, scale, dpr, *cancel, state.get())
                                  : renderer(*page, box, scale, dpr, *cancel);
                } catch (const std::exception&) {
                    image = QImage();
                }
            }
            // A renderer may have ignored the token and returned an image anyway.
            if (cancel->isCancelled())
                image = QImage();
            const PDFPage* key = page.get();
            // The queued call must not prolong the page's life; key serves as a mere address from
            // here on.
            std::weak_ptr<PDFPage> weak = page;
            QMetaObject::invokeMethod(
                this,
                [this, key, weak, image, scale, version, box, cancel] {
                    done(key, weak.lock(), cancel, image, scale, version, box);
                },
                Qt::QueuedConnection);
        });
}

// The token decides, not the key: a job and its replacement share the page's address but not the
// token.
void PDFRenderScheduler::done(const PDFPage* key, const std::shared_ptr<PDFPage>& alive,
    const std::shared_ptr<RenderCancel>& cancel, QImage image, double scale, quint64 version,
    PDFDisplayBox box)
{
    auto it = m_jobs.find(key);
    if (it == m_jobs.end() || it->cancel != cancel) {
        // Cancelled or replaced meanwhile.
        if (m_hooks.jobEnded)
            m_hooks.jobEnded(alive);
        return;
    }
    // Removed before the hook and signals run, so that they see the page as no longer rendering
    // and may request it again.
    m_jobs.erase(it);
    if (m_hooks.jobEnded)
        m_hooks.jobEnded(alive);
    if (!image.isNull() && box == m_box && alive && (!m_hooks.keeps || m_hooks.keeps(key))) {
        auto old = m_cache.find(key);
        if (old != m_cache.end()) {
            m_cacheCost -= old->image.sizeInBytes();
            m_cache.erase(old);
        }
        Image e;
        e.image = std::move(image);
        e.scale = scale;
        e.version = version;
        e.box = box;
        e.lastUse = ++m_useCounter;
        m_cacheCost += e.image.sizeInBytes();
        m_cache.insert(key, std::move(e));
        // The new image has the highest lastUse, so of the images out of sight it is evicted last.
        trim();
        emit imageReady(key);
    }
    emit finished();
}

bool PDFRenderScheduler::needsRender(const PDFPage& page, double scale) const
{
    auto it = m_cache.constFind(&page);
    return it == m_cache.constEnd() || it->scale != scale || it->version != page.version()
        || it->box != m_box;
}

// Erasing the entry is what makes done() refuse the result; the token lets the worker stop early.
void PDFRenderScheduler::cancelExcept(const std::vector<const PDFPage*>& keep)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (std::find(keep.begin(), keep.end(), it.key()) == keep.end()) {
            it->cancel->cancel();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void PDFRenderScheduler::cancelAll()
{
    cancelExcept({});
}

// The pointer leads into the hash: don't keep it across a call that adds or removes images.
const PDFRenderScheduler::Image* PDFRenderScheduler::image(const PDFPage* page) const
{
    auto it = m_cache.constFind(page);
    return it == m_cache.constEnd() ? nullptr : &*it;
}

void PDFRenderScheduler::touch(const PDFPage* page)
{
    auto it = m_cache.find(page);
    if (it != m_cache.end())
        it->lastUse = ++m_useCounter;
}

// Version 0 makes needsRender() report the image as stale while image() still returns it.
void PDFRenderScheduler::invalidate(const PDFPage* page)
{
    auto it = m_cache.find(page);
    if (it != m_cache.end())
        it->version = 0;
    // A drawing under way took the page as it was: it would be kept as the
    // page's current image.
    if (auto job = m_jobs.find(page); job != m_jobs.end()) {
        job->cancel->cancel();
        m_jobs.erase(job);
    }
}

void PDFRenderScheduler::invalidateAll()
{
    for (Image& e : m_cache)
        e.version = 0;
    cancelAll();
}

void PDFRenderScheduler::dropImages(const std::function<bool(const PDFPage*)>& which)
{
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (which(it.key())) {
            m_cacheCost -= it->image.sizeInBytes();
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
}

void PDFRenderScheduler::clearImages()
{
    m_cache.clear();
    m_cacheCost = 0;
}

void PDFRenderScheduler::setCacheLimit(qint64 bytes)
{
    m_cacheLimit = std::max<qint64>(bytes, 0);
    trim();
}

// Trims when the bound tightens. Going from 0 to a size counts as tightening, because 0 means no
// bound by the view.
void PDFRenderScheduler::setViewBytes(qint64 bytes)
{
    const bool shrinks = bytes > 0 && (m_viewBytes == 0 || bytes < m_viewBytes);
    m_viewBytes = std::max<qint64>(bytes, 0);
    if (shrinks)
        trim();
}

// With 8 screenfuls and the default 256 MB limit, a 3 MB view gets 24 MB, a 512 KB view is raised
// to 8 MB and a 100 MB view is held at 256 MB.
qint64 PDFRenderScheduler::effectiveLimit() const
{
    if (m_viewBytes <= 0)
        return m_cacheLimit;
    return std::min(m_cacheLimit, std::max(kMinimumCache, m_viewBytes * kScreenfuls));
}

// Candidates are collected first and erased afterwards, oldest use first. Pages in sight are not
// candidates, so the cost may stay above the limit.
void PDFRenderScheduler::trim()
{
    const qint64 limit = effectiveLimit();
    if (m_cacheCost <= limit)
        return;
    const std::vector<const PDFPage*> inSight
        = m_hooks.inSight ? m_hooks.inSight() : std::vector<const PDFPage*>();
    std::vector<std::pair<quint64, const PDFPage*>> order;
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if (std::find(inSight.begin(), inSight.end(), it.key()) == inSight.end())
            order.push_back({ it->lastUse, it.key() });
    std::sort(order.begin(), order.end());
    for (const auto& [use, key] : order) {
        if (m_cacheCost <= limit)
            break;
        auto it = m_cache.find(key);
        m_cacheCost -= it->image.sizeInBytes();
        m_cache.erase(it);
    }
}

} // namespace plat
