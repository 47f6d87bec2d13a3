// The page view's render scheduler with a stand-in renderer that the test
// holds back: the cache limit evicts the least recently used images and never
// those in sight; work for pages gone from sight is cancelled (queued jobs
// never run); results that no longer apply are dropped.
#include "platform/pdfview/PDFRenderScheduler.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/Render.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace plat;

namespace {

std::shared_ptr<PDFDocument> blankDoc(int pages)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(200, 200), QPageSize::Point));
    QPainter p(&w);
    for (int i = 1; i < pages; ++i)
        w.newPage();
    p.end();
    return PDFDocument::fromData(bytes);
}

// Renders a 10 x 10 image (400 bytes) once let go; counts the renders of each
// page and whether one saw its cancellation while held.
struct HeldRenderer
{
    std::atomic<bool> go { false };
    std::mutex mutex;
    QHash<const PDFPage*, int> calls;
    QHash<const PDFPage*, bool> sawCancel;

    PDFRenderScheduler::Renderer renderer()
    {
        return [this](PDFPage& page, PDFDisplayBox, double, double, const RenderCancel& cancel) {
            {
                std::lock_guard lock(mutex);
                ++calls[&page];
            }
            while (!go && !cancel.isCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(mutex);
            sawCancel[&page] = cancel.isCancelled();
            QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        };
    }
    int callsOf(const std::shared_ptr<PDFPage>& page)
    {
        std::lock_guard lock(mutex);
        return calls.value(page.get());
    }
};

struct SchedulerFixture : ::testing::Test
{
    std::shared_ptr<PDFDocument> doc = blankDoc(4);
    HeldRenderer held;
    PDFRenderScheduler scheduler;
    std::vector<const PDFPage*> inSight;
    std::vector<const PDFPage*> laidOut;
    int ended = 0; // results back, current or not

    void SetUp() override
    {
        ASSERT_TRUE(doc);
        for (int i = 0; i < 4; ++i)
            laidOut.push_back(page(i).get());
        scheduler.setRenderer(held.renderer());
        scheduler.setHooks({
            [this](
                const PDFPage* p) { return std::find(laidOut.begin(), laidOut.end(), p) != laidOut.end(); },
            [this] { return inSight; },
            [this](const std::shared_ptr<PDFPage>&) { ++ended; },
        });
    }
    std::shared_ptr<PDFPage> page(int i) { return doc->pageAtIndex(i); }
    bool idle()
    {
        return QTest::qWaitFor([&] { return scheduler.pending() == 0; }, 20000);
    }
};

} // namespace

TEST_F(SchedulerFixture, CacheLimitEvictsLeastRecentlyUsedAndKeepsPagesInSight)
{
    held.go = true;
    scheduler.setCacheLimit(1000); // two images
    scheduler.request(page(0), 1.0);
    ASSERT_TRUE(idle());
    scheduler.request(page(1), 1.0);
    ASSERT_TRUE(idle());
    EXPECT_EQ(scheduler.cacheCost(), 800);
    scheduler.touch(page(0).get()); // page 1 is now the least recently used
    scheduler.request(page(2), 1.0);
    ASSERT_TRUE(idle());
    EXPECT_EQ(scheduler.cacheCost(), 800);
    EXPECT_TRUE(scheduler.image(page(0).get()));
    EXPECT_FALSE(scheduler.image(page(1).get()));
    EXPECT_TRUE(scheduler.image(page(2).get()));

    // Pages in sight stay whatever the limit; the others go.
    inSight = { page(2).get() };
    scheduler.setCacheLimit(0);
    EXPECT_EQ(scheduler.cacheCost(), 400);
    EXPECT_FALSE(scheduler.image(page(0).get()));
    EXPECT_TRUE(scheduler.image(page(2).get()));
    inSight.clear();
    scheduler.trim();
    EXPECT_EQ(scheduler.cacheCost(), 0);
}

TEST_F(SchedulerFixture, WorkForPagesOutOfSightIsCancelled)
{
    QSignalSpy ready(&scheduler, &PDFRenderScheduler::imageReady);
    for (int i = 0; i < 4; ++i)
        scheduler.request(page(i), 1.0);
    scheduler.request(page(0), 1.0); // the same job again: kept
    EXPECT_EQ(scheduler.pending(), 4);
    // At most two workers: the first job runs, held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.callsOf(page(0)) == 1; }, 20000));

    scheduler.cancelExcept({ page(0).get() });
    EXPECT_EQ(scheduler.pending(), 1);
    EXPECT_TRUE(scheduler.isRendering(page(0).get()));
    EXPECT_FALSE(scheduler.isRendering(page(3).get()));
    held.go = true;
    // Every job queued comes back, cancelled or not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 4; }, 20000));
    EXPECT_EQ(scheduler.pending(), 0);

    EXPECT_TRUE(scheduler.image(page(0).get()));
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(scheduler.image(page(i).get()));
    }
    // Jobs still queued never ran; a running one saw its cancellation.
    EXPECT_EQ(held.callsOf(page(2)), 0);
    EXPECT_EQ(held.callsOf(page(3)), 0);
    EXPECT_FALSE(held.sawCancel.value(page(0).get()));
    if (held.callsOf(page(1)) > 0) {
        EXPECT_TRUE(held.sawCancel.value(page(1).get()));
    }
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(held.callsOf(page(0)), 1);
}

TEST_F(SchedulerFixture, ResultsThatNoLongerApplyAreDropped)
{
    enum Change { Rescaled, BoxChanged, PageGone };
    struct Case
    {
        const char* what;
        Change change;
        bool imageKept; // an image of the page is cached in the end
        double scale; // of that image
    };
    const Case cases[] = {
        { "asked again at another scale: the later render counts", Rescaled, true, 2.0 },
        { "display box changed meanwhile", BoxChanged, false, 0 },
        { "page no longer laid out", PageGone, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFRenderScheduler s;
        HeldRenderer r;
        s.setRenderer(r.renderer());
        bool laid = true;
        int back = 0;
        s.setHooks(
            { [&](const PDFPage*) { return laid; }, {}, [&](const std::shared_ptr<PDFPage>&) { ++back; } });
        QSignalSpy finished(&s, &PDFRenderScheduler::finished);
        auto p = page(1);
        s.request(p, 1.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.callsOf(p) == 1; }, 20000));
        if (c.change == Rescaled)
            s.request(p, 2.0);
        else if (c.change == BoxChanged)
            s.setDisplayBox(PDFDisplayBox::Media);
        else
            laid = false;
        r.go = true;
        const int jobs = c.change == Rescaled ? 2 : 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return back == jobs; }, 20000));
        EXPECT_EQ(s.pending(), 0);
        const auto* image = s.image(p.get());
        ASSERT_EQ(image != nullptr, c.imageKept);
        if (image) {
            EXPECT_EQ(image->scale, c.scale);
            EXPECT_FALSE(s.needsRender(*p, c.scale));
            EXPECT_TRUE(s.needsRender(*p, 1.0));
        }
        EXPECT_EQ(s.cacheCost(), c.imageKept ? 400 : 0);
        EXPECT_EQ(finished.count(), 1); // the replaced job is not reported
    }

    // An image marked out of date stays shown until its replacement comes.
    held.go = true;
    scheduler.request(page(2), 1.0);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(scheduler.needsRender(*page(2), 1.0));
    scheduler.invalidate(page(2).get());
    EXPECT_TRUE(scheduler.image(page(2).get()));
    EXPECT_TRUE(scheduler.needsRender(*page(2), 1.0));

    // A drawing under way when the page's image is marked out of date drew
    // the page as it was: it is dropped, not kept as the current image.
    held.go = false;
    scheduler.request(page(3), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.callsOf(page(3)) == 1; }, 20000));
    scheduler.invalidate(page(3).get());
    EXPECT_EQ(scheduler.pending(), 0);
    held.go = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(held.mutex);
            return held.sawCancel.contains(page(3).get());
        },
        20000));
    QTest::qWait(20);
    EXPECT_FALSE(scheduler.image(page(3).get()));
    EXPECT_TRUE(scheduler.needsRender(*page(3), 1.0));
}
