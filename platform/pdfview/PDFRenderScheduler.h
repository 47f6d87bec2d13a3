// Renders page images for the page view on worker threads and keeps them in a
// cache bounded in bytes.
//
// One job per page at a time: asking again for the same scale and page version
// keeps the job, asking for another replaces it (the old one is cancelled and
// its result dropped). Results come back on the owner's thread; a result is
// dropped when its job was cancelled or replaced meanwhile, when the display
// box changed, or when the view no longer lays its page out. The cache holds a
// few screenfuls of the view (never more than the limit); over that, the least
// recently used images go first; the images of the pages in sight always stay.
//
// From the moment a job is asked for until it has run (or was dropped), the
// shared busy counter is raised: the page measuring steps aside for it (both
// need the document and the processor).
#pragma once

#include "platform/pdf/PDFTypes.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace plat {

class PDFPage;
class PDFPageDrawingState;
class RenderCancel;

class PDFRenderScheduler : public QObject
{
    Q_OBJECT
public:
    // Draws a page onto a new image: the box at scale × dpr pixels per point,
    // the image's device pixel ratio set to dpr. Runs on a worker; returns a
    // null image when cancelled or when the page cannot be drawn.
    using Renderer = std::function<QImage(
        PDFPage& page, PDFDisplayBox box, double scale, double dpr, const RenderCancel& cancel)>;

    // What the scheduler asks its owner (all on the owner's thread).
    struct Hooks
    {
        // Whether a result for the page is still wanted (the page is laid out).
        std::function<bool(const PDFPage*)> keeps;
        // Pages whose images are never evicted.
        std::function<std::vector<const PDFPage*>()> inSight;
        // A job of the page ended, finished or not (its display lists may go).
        std::function<void(const std::shared_ptr<PDFPage>&)> jobEnded;
    };

    struct Image
    {
        QImage image;
        double scale = 0;
        quint64 version = 0;
        PDFDisplayBox box = PDFDisplayBox::Crop;
        quint64 lastUse = 0;
    };

    explicit PDFRenderScheduler(QObject* parent = nullptr);
    ~PDFRenderScheduler() override;

    // The view's own drawing: the page through a screen canvas onto a zeroed
    // image, at most about 64 megapixels; from the page's drawing state when
    // one is given (taken on the main thread when the job is requested).
    static QImage renderPage(PDFPage& page, PDFDisplayBox box, double scale, double dpr,
        const RenderCancel& cancel, const PDFPageDrawingState* state = nullptr);
    void setRenderer(Renderer renderer)
    {
        m_renderer = std::move(renderer);
        m_ownRenderer = false;
    }
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // The box pages are rendered in; another box empties the cache.
    PDFDisplayBox displayBox() const { return m_box; }
    void setDisplayBox(PDFDisplayBox box);

    // Queues a render of the page at scale (device pixel ratio dpr) unless the
    // same one is queued or running.
    void request(const std::shared_ptr<PDFPage>& page, double scale, double dpr = 1.0);
    // Whether the page's image is missing or not of this scale, version and box.
    bool needsRender(const PDFPage& page, double scale) const;
    bool isRendering(const PDFPage* page) const { return m_jobs.contains(page); }
    // Jobs queued or running.
    int pending() const { return int(m_jobs.size()); }
    // Cancels the jobs of every page but these.
    void cancelExcept(const std::vector<const PDFPage*>& keep);
    void cancelAll();

    // The cached image of a page (nullptr when none); touch() marks it used.
    const Image* image(const PDFPage* page) const;
    void touch(const PDFPage* page);
    // The page's image is out of date: it stays shown until its replacement
    // comes; a job under way for the page is dropped.
    void invalidate(const PDFPage* page);
    // Every image is out of date (what is drawn over the pages changed): each
    // stays shown until its replacement comes; jobs under way are dropped, as
    // they draw from what was there before.
    void invalidateAll();
    // Drops the images of the pages the predicate names, or every image.
    void dropImages(const std::function<bool(const PDFPage*)>& which);
    void clearImages();

    qint64 cacheLimit() const { return m_cacheLimit; }
    void setCacheLimit(qint64 bytes);
    // The bytes of one screenful of the view: the cache keeps a few of them
    // (at least kMinimumCache, at most the limit); 0 leaves only the limit.
    void setViewBytes(qint64 bytes);
    // What the cache may hold now.
    qint64 effectiveLimit() const;
    static constexpr qint64 kMinimumCache = 8ll * 1024 * 1024;
    static constexpr int kScreenfuls = 8;
    qint64 cacheCost() const { return m_cacheCost; }
    // Evicts least recently used images beyond the limit (not those in sight).
    void trim();

    // Raised while a job runs (shared with the page measuring).
    const std::shared_ptr<std::atomic<int>>& busy() const { return m_busy; }

signals:
    // A new image of the page is in the cache.
    void imageReady(const PDFPage* page);
    // A job ended that was still current (finished or failed).
    void finished();

private:
    struct Job
    {
        std::shared_ptr<RenderCancel> cancel;
        double scale = 0;
        quint64 version = 0;
    };
    void done(const PDFPage* page, const std::shared_ptr<PDFPage>& alive,
        const std::shared_ptr<RenderCancel>& cancel, QImage image, double scale, quint64 version,
        PDFDisplayBox box);

    QThreadPool* m_pool = nullptr;
    Renderer m_renderer;
    bool m_ownRenderer = true; // m_renderer is renderPage
    Hooks m_hooks;
    PDFDisplayBox m_box = PDFDisplayBox::Crop;
    QHash<const PDFPage*, Job> m_jobs;
    QHash<const PDFPage*, Image> m_cache;
    qint64 m_cacheCost = 0;
    qint64 m_cacheLimit = 256ll * 1024 * 1024;
    qint64 m_viewBytes = 0;
    quint64 m_useCounter = 0;
    std::shared_ptr<std::atomic<int>> m_busy = std::make_shared<std::atomic<int>>(0);
};

} // namespace plat
