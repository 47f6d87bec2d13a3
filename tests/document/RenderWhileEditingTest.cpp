// Pages drawn on other threads from a drawing state taken on the main thread,
// while the main thread goes on changing the pages' drawing objects, their
// annotations and the document's settings. Run under ThreadSanitizer
// (scripts/test.sh --tsan) this shows that no drawing reads a live object.
#include "document/PDFVarnelDocument.h"

#include "app/services/FactoryDefaults.h"
#include "model/AnnotationClasses.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/UserDefaults.h"
#include "shapes/Shape.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr QRectF kShapeRect(100, 100, 100, 100);

struct Defaults
{
    Defaults()
        : defaults(dir.filePath(QStringLiteral("prefs.plist")))
    {
        defaults.registerDefaults(VRL_UserDefaults::registrationDictionary(true));
    }
    QTemporaryDir dir;
    plat::UserDefaults defaults;
};

// A document of blank Letter pages, each with a filled rectangle and a square
// annotation.
struct Document
{
    explicit Document(int count)
    {
        doc = std::make_unique<PDFVarnelDocument>(defaults.defaults);
        pdf = std::make_shared<VRL_PDFDocument>();
        for (int i = 0; i < count; ++i)
            pdf->insertPage(VRL_PDFPage::create(), i);
        doc->setSourcePDFDocument(pdf);
        for (int i = 0; i < count; ++i) {
            auto page = pdf->varnelPageAtIndex(i);
            auto shape = VRL_Rectangle::create(page, kShapeRect);
            shape->setDrawsFill(true);
            shape->setFillColor(Qt::blue);
            shape->setStrokeStyle(0);
            page->addShape(shape);
            shapes.push_back(shape);
            auto square = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(300, 500, 80, 60));
            square->setColor(Qt::green);
            page->addAnnotation(square);
            annotations.push_back(square);
            pages.push_back(page);
        }
    }
    ~Document() { doc->setSourcePDFDocument(nullptr); }

    Defaults defaults;
    std::unique_ptr<PDFVarnelDocument> doc;
    std::shared_ptr<VRL_PDFDocument> pdf;
    std::vector<std::shared_ptr<VRL_PDFPage>> pages;
    std::vector<std::shared_ptr<VRL_Shape>> shapes;
    std::vector<std::shared_ptr<VRL_PDFAnnotationSquare>> annotations;
};

// The colour at a page point of a Letter page rendered at scale 1.
QColor colourAt(const QImage& image, const QPointF& pagePoint)
{
    return image.pixelColor(int(pagePoint.x()), int(792 - pagePoint.y()));
}

QImage renderOnAnotherThread(plat::PDFPage& page, const plat::PDFPageDrawingState* state)
{
    QImage image;
    std::thread worker([&] {
        image = plat::ScreenPageCanvas::renderPage(page, plat::PDFDisplayBox::Media, 1.0, false, state)
                    .valueOr(QImage());
    });
    worker.join();
    return image;
}

} // namespace

// A drawing state holds what the page and its document were when it was
// taken: changes made afterwards on the main thread do not reach a drawing
// made from it, and reach the next state taken.
TEST(RenderWhileEditing, CapturedStateKeepsWhatItWasGiven)
{
    Document d(1);
    auto& page = *d.pages[0];
    const QPointF inside = kShapeRect.center();
    const QPointF mirrored(612 - inside.x(), inside.y());

    const auto before = page.captureDrawingState(false);
    ASSERT_TRUE(before);
    d.shapes[0]->setFillColor(Qt::red);
    d.doc->setDrawPagesMirrored(true);

    const QImage old = renderOnAnotherThread(page, before.get());
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(colourAt(old, inside), QColor(Qt::blue));
    EXPECT_EQ(colourAt(old, mirrored), QColor(Qt::white));

    const auto after = page.captureDrawingState(false);
    const QImage now = renderOnAnotherThread(page, after.get());
    EXPECT_EQ(colourAt(now, mirrored), QColor(Qt::red));
    EXPECT_EQ(colourAt(now, inside), QColor(Qt::white));
}

// Two workers draw the pages from states the main thread takes, while the
// main thread changes objects, annotations and settings between takes. Every
// drawing completes, and the last state shows the last change.
TEST(RenderWhileEditing, WorkersDrawWhileTheMainThreadEdits)
{
    Document d(3);
    struct Job
    {
        std::shared_ptr<VRL_PDFPage> page;
        std::shared_ptr<const plat::PDFPageDrawingState> state;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    bool closed = false;
    int drawn = 0, failed = 0;

    auto work = [&] {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return closed || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            QImage image;
            try {
                image = plat::ScreenPageCanvas::renderPage(
                    *job.page, plat::PDFDisplayBox::Media, 0.5, false, job.state.get())
                            .valueOr(QImage());
            } catch (const std::exception&) {
            }
            std::lock_guard lock(mutex);
            ++(image.isNull() ? failed : drawn);
        }
    };
    std::thread a(work), b(work);

    const int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& page : d.pages) {
            Job job { page, page->captureDrawingState(false) };
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        ready.notify_all();
        const QColor colour = QColor::fromHsv((round * 37) % 360, 255, 255);
        for (size_t i = 0; i < d.pages.size(); ++i) {
            d.shapes[i]->setFillColor(colour);
            d.shapes[i]->setBounds(kShapeRect.translated(round % 5, 0));
            d.annotations[i]->setColor(colour);
            d.annotations[i]->setBounds(QRectF(300 + round % 7, 500, 80, 60));
            // Objects come and go while earlier states still draw copies.
            auto extra = VRL_Rectangle::create(d.pages[i], QRectF(20, 20, 30, 30));
            d.pages[i]->addShape(extra);
            d.pages[i]->removeShape(extra.get());
        }
        d.doc->setDrawsTrimMarks(round % 2 == 0);
        d.doc->setMarkGeometry(QStringLiteral("trimMarkHorizontalGap"), round % 9);
        d.doc->setPageLabelMode(round % 3);
        d.doc->setDrawPagesMirrored(round % 4 == 1);
        d.doc->setRenderAnnotationsOnly(round % 2 == 1);
    }
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    ready.notify_all();
    a.join();
    b.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(drawn, rounds * int(d.pages.size()));

    d.doc->setDrawPagesMirrored(false);
    d.shapes[1]->setBounds(kShapeRect);
    d.shapes[1]->setFillColor(Qt::magenta);
    const auto last = d.pages[1]->captureDrawingState(false);
    const QImage image = renderOnAnotherThread(*d.pages[1], last.get());
    EXPECT_EQ(colourAt(image, kShapeRect.center()), QColor(Qt::magenta));
}
