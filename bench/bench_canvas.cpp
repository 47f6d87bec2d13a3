// The canvas's hit tests and overlays on a crowded page: 2,000 annotations
// and 2,000 drawing objects on one Letter page.
//
//   bench_canvas   prints the time of a hit test under the mouse (the
//                  drawing object and the annotation under a point, with
//                  their handles, as every mouse movement asks) and of a
//                  repaint of the overlays with 500 selected objects, each
//                  against its limit (1 ms and 4 ms), the repaint as the
//                  median of its repeats with their spread
//                  (BENCH_CANVAS_PAINT_RUNS, at least 30)
//   bench_canvas scroll FILE
//                  scrolls FILE (the 10,000-page file of
//                  bench/make-text-vector-pdf.py) from the first page to the
//                  last, one viewport height per event-loop iteration, in the
//                  kit's page view and then in the canvas with its overlays
//                  on (annotation mode, grid below and on top, every box
//                  frame, order labels and page labels); prints the longest
//                  gap between iterations of each against the 16 ms limit
#include "bench/BenchSupport.h"
#include "canvas/HitTesting.h"
#include "canvas/PageOverlays.h"
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationClasses.h"
#include "model/ClassSubstitution.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdfview/PDFView.h"
#include "shapes/Shape.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr int kSelected = 500;

// The median of the runs of f, in milliseconds.
template <class F> double medianMs(int runs, F&& f, std::vector<double>* all = nullptr)
{
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        f(i);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    if (all)
        *all = times;
    return times[times.size() / 2];
}

void report(const char* what, double ms, double limit)
{
    std::printf("%-52s %8.3f ms  (limit %.0f ms)  %s\n", what, ms, limit, ms < limit ? "ok" : "OVER");
}

struct ScrollResult
{
    double longest = 0;
    double p99 = 0;
    long over = 0;
    size_t iterations = 0;
    bool reachedLast = false;
};

// Scrolls the view (showing a document) from its first page to its last, a
// viewport height per event-loop iteration; the gaps between iterations are
// what each took (painting, render results, the scroll itself).
ScrollResult scrollThrough(plat::PDFView& view)
{
    view.resize(900, 700);
    view.setScaleFactor(1.0);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(0);
    bench::FirstPaint firstPaint;
    firstPaint.then = [&] {
        last = clock.nsecsElapsed();
        tick.start();
    };
    view.viewport()->installEventFilter(&firstPaint);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(double(now - last) / 1e6);
        last = now;
        if (bar->value() >= bar->maximum()) {
            tick.stop();
            QCoreApplication::quit();
            return;
        }
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    });
    QCoreApplication::exec();
    view.viewport()->removeEventFilter(&firstPaint);

    ScrollResult result;
    const auto doc = view.document();
    const auto lastPage = doc ? doc->pageAtIndex(doc->pageCount() - 1) : nullptr;
    result.reachedLast = lastPage && view.pageRectInView(*lastPage).intersects(view.viewport()->rect());
    std::sort(gaps.begin(), gaps.end());
    result.iterations = gaps.size();
    result.longest = gaps.empty() ? 0 : gaps.back();
    result.p99 = gaps.empty() ? 0 : gaps[size_t(double(gaps.size() - 1) * 0.99)];
    result.over = long(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 16.0; }));
    return result;
}

void reportScroll(const char* what, const ScrollResult& r)
{
    std::printf(
        "%-40s longest gap %6.1f ms  99th percentile %5.2f ms  %ld over 16 ms  (%zu iterations%s)  %s\n",
        what, r.longest, r.p99, r.over, r.iterations, r.reachedLast ? "" : ", last page NOT reached",
        r.longest < 16 ? "ok" : "OVER");
}

int scrollBenchmark(const QString& file)
{
    ScrollResult plain;
    {
        auto doc = plat::PDFDocument::fromFile(file);
        if (!doc) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
            return 1;
        }
        plat::PDFView view;
        view.setDocument(doc);
        plain = scrollThrough(view);
    }

    PDFVarnelDocument document;
    plat::Error error;
    if (!document.initWithContentsOfUrl(QUrl::fromLocalFile(file), QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(error.toString()));
        return 1;
    }
    document.setCanvasViewMode(VRLViewModeAnnotation);
    VRL_GridSettings grid;
    grid.showGrid = true;
    grid.size = QSizeF(72, 72);
    grid.stepsHorizontal = 4;
    grid.stepsVertical = 4;
    grid.stepColor = QColor(200, 200, 255);
    grid.sizeColor = QColor(0, 0, 255);
    document.setGridSettings(grid);
    document.workingSettings().onScreenDisplayBoxes = 1 | 2 | 4 | 8;
    document.workingSettings().showAnnotationOrder = true;
    document.setPageLabelMode(1);
    VRL_PDFView canvas(&document);
    canvas.setDocument(document.sourcePDFDocument());
    const ScrollResult below = scrollThrough(canvas);
    grid.gridOnTop = true;
    document.setGridSettings(grid);
    canvas.verticalScrollBar()->setValue(0);
    const ScrollResult onTop = scrollThrough(canvas);

    std::printf("scroll %lld pages at 100%%, 900 x 700\n", document.countOfPages());
    reportScroll("page view alone", plain);
    reportScroll("canvas with overlays, grid below", below);
    reportScroll("canvas with overlays, grid on top", onTop);
    return plain.reachedLast && below.reachedLast && onTop.reachedLast ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    VRL_installClassSubstitution();
    VRL_registerAnnotationClasses();
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("scroll"))
        return scrollBenchmark(args[2]);
    auto pdf = std::make_shared<VRL_PDFDocument>();
    pdf->insertPage(pdf->createPage(), 0);
    auto page = VRL_PDFPage::cast(pdf->pageAtIndex(0));

    QRandomGenerator random(21);
    auto someRect = [&random] {
        const double w = 10 + random.bounded(60.0), h = 10 + random.bounded(60.0);
        return QRectF(random.bounded(612.0 - w), random.bounded(792.0 - h), w, h);
    };
    std::vector<std::shared_ptr<plat::PDFAnnotation>> annotations;
    std::vector<std::shared_ptr<VRL_Shape>> shapes;
    for (int i = 0; i < kObjects; ++i) {
        auto annotation = std::make_shared<plat::PDFAnnotationSquare>(someRect());
        page->addAnnotation(annotation);
        annotations.push_back(annotation);
        auto shape = VRL_Rectangle::create(page, someRect());
        page->addShape(shape);
        shapes.push_back(shape);
    }

    VRL_OverlayState state;
    state.viewMode = VRLViewModeAnnotation;
    state.scaleFactor = 1.5;
    for (int i = 0; i < kSelected / 2; ++i) {
        state.selected.insert(annotations[size_t(i * 7)].get());
        state.selectedShapes.push_back(shapes[size_t(i * 7)]);
        state.selected.insert(shapes[size_t(i * 7)].get());
    }
    state.activeShape = shapes[0];

    std::vector<QPointF> points;
    for (int i = 0; i < 200; ++i)
        points.emplace_back(random.bounded(612.0), random.bounded(792.0));
    const double hit = medianMs(int(points.size()), [&](int i) {
        VRLThumb thumb = 0;
        const QPointF p = points[size_t(i)];
        auto shape = VRL_HitTesting::hitTestShapesOnPage(page.get(), p, state, &thumb);
        auto annotation = VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), p, state, &thumb);
        Q_UNUSED(shape);
        Q_UNUSED(annotation);
    });

    // A repaint of one page's overlays at 1.5 times, into a window-sized image.
    QImage image(1400, 1000, QImage::Format_ARGB32_Premultiplied);
    const QTransform toDevice = QTransform(1, 0, 0, -1, 0, 792).scale(1.5, 1.5);
    const int paintRuns = std::max(qEnvironmentVariableIntValue("BENCH_CANVAS_PAINT_RUNS"), 30);
    std::vector<double> paints;
    const double paint = medianMs(
        paintRuns,
        [&](int) {
            QPainter painter(&image);
            painter.setWorldTransform(toDevice);
            plat::ScreenPageCanvas canvas(painter, toDevice);
            VRL_PageOverlays::drawBeneathPage(canvas, *page, state);
            VRL_PageOverlays::drawAbovePage(canvas, *page, state, {});
        },
        &paints);

    std::printf(
        "page with %d annotations and %d drawing objects, %d selected\n", kObjects, kObjects, kSelected);
    report("hit test under the mouse (objects and annotations)", hit, 1);
    report("repaint of the overlays (median of the repeats)", paint, 4);
    std::printf("  %d repeats: fastest %.3f ms, 90th percentile %.3f ms, slowest %.3f ms\n",
        int(paints.size()), paints.front(), paints[paints.size() * 9 / 10], paints.back());
    return 0;
}
