// The canvas's hit tests and overlays on a crowded page: 2,000 annotations
// and 2,000 drawing objects on one Letter page.
//
//   bench_canvas   prints the time of a hit test under the mouse (the
//                  drawing object and the annotation under a point, with
//                  their handles, as every mouse movement asks) and of a
//                  repaint of the overlays with 500 selected objects, each
//                  against its limit (1 ms and 8 ms)
#include "canvas/HitTesting.h"
#include "canvas/PageOverlays.h"
#include "model/AnnotationClasses.h"
#include "model/ClassSubstitution.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PageCanvas.h"
#include "shapes/Shape.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr int kSelected = 500;

// The median of the runs of f, in milliseconds.
template <class F> double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        f(i);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ms, double limit)
{
    std::printf("%-52s %8.3f ms  (limit %.0f ms)  %s\n", what, ms, limit, ms < limit ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    VRL_installClassSubstitution();
    VRL_registerAnnotationClasses();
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
    const double paint = medianMs(30, [&](int) {
        QPainter painter(&image);
        painter.setWorldTransform(toDevice);
        plat::ScreenPageCanvas canvas(painter, toDevice);
        VRL_PageOverlays::drawBeneathPage(canvas, *page, state);
        VRL_PageOverlays::drawAbovePage(canvas, *page, state, {});
    });

    std::printf(
        "page with %d annotations and %d drawing objects, %d selected\n", kObjects, kObjects, kSelected);
    report("hit test under the mouse (objects and annotations)", hit, 1);
    report("repaint of the overlays", paint, 8);
    return 0;
}
