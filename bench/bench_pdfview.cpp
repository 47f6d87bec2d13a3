// The page view on a large file (run by bench/pdfview-vs-mutool.sh, which
// times the peer in the same run).
//
//   bench_pdfview open FILE [DPI]   open FILE, show page 1 in a view at DPI
//                                    (default 150) and exit once it is drawn
//                                    (BENCH_VERBOSE=1 prints the steps' times)
//   bench_pdfview scroll FILE        scroll programmatically from the first to
//                                    the last page; print the longest gap between
//                                    event-loop iterations and the maximum RSS
//                                    (BENCH_VERBOSE=1 prints where the longest
//                                    gaps were)
//
// Not a Google Benchmark: both measures are about one run of the event loop.
#include "bench/BenchSupport.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

long maxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int openAndShow(const QString& file, double dpi)
{
    QElapsedTimer t;
    t.start();
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    QString error;
    auto doc = plat::PDFDocument::fromFile(file, &error);
    if (verbose)
        std::fprintf(stderr, "opened %lld ms\n", t.elapsed());
    if (!doc) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    plat::PDFView view;
    view.resize(1400, 1000);
    view.setScaleFactor(dpi / 72.0);
    view.setDocument(doc);
    if (verbose)
        std::fprintf(stderr, "laid out %lld ms\n", t.elapsed());
    view.show();
    QObject::connect(&view, &plat::PDFView::renderFinished, &view, [&] {
        if (view.pendingRenders() == 0 && view.cacheCost() > 0) {
            if (verbose)
                std::fprintf(stderr, "drawn %lld ms\n", t.elapsed());
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
    const int rc = QCoreApplication::exec();
    if (rc != 0)
        std::fprintf(stderr, "page 1 was not drawn\n");
    return rc;
}

int scrollThrough(const QString& file)
{
    QElapsedTimer total;
    total.start();
    auto doc = plat::PDFDocument::fromFile(file);
    if (!doc)
        return 1;
    plat::PDFView view;
    view.resize(900, 700);
    view.setDocument(doc);
    view.setScaleFactor(1.0);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();

    // One step of a viewport height per event-loop iteration: every page passes
    // through the view. The gap between two ticks is what one iteration took
    // (painting, render results, the scroll itself).
    std::vector<double> gaps;
    gaps.reserve(size_t(bar->maximum() / std::max(1, bar->pageStep())) + 16);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    // Scrolling starts once the window has been shown and painted (style,
    // fonts, first paint): that is reported apart.
    double firstShown = -1;
    QTimer tick;
    tick.setInterval(0);
    bench::FirstPaint firstPaint;
    firstPaint.then = [&] {
        firstShown = clock.nsecsElapsed() / 1e6;
        last = clock.nsecsElapsed();
        tick.start();
    };
    view.viewport()->installEventFilter(&firstPaint);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back((now - last) / 1e6);
        last = now;
        if (bar->value() >= bar->maximum()) {
            tick.stop();
            QCoreApplication::quit();
            return;
        }
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    });
    QCoreApplication::exec();
    const bool reachedLast = view.currentPage() == doc->pageAtIndex(doc->pageCount() - 1)
        || view.pageRectInView(*doc->pageAtIndex(doc->pageCount() - 1)).intersects(view.viewport()->rect());
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        // Where the longest gaps were (iteration numbers).
        std::vector<size_t> order(gaps.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::partial_sort(order.begin(), order.begin() + std::min<size_t>(8, order.size()), order.end(),
            [&](size_t a, size_t b) { return gaps[a] > gaps[b]; });
        for (size_t k = 0; k < std::min<size_t>(8, order.size()); ++k)
            std::fprintf(stderr, "gap %.1f ms at iteration %zu\n", gaps[order[k]], order[k]);
    }
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.empty() ? 0 : sorted.back();
    const double p99 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.99)];
    const auto over = std::count_if(sorted.begin(), sorted.end(), [](double g) { return g > 16.0; });
    std::printf("window shown and first painted after %.1f ms (before scrolling, not counted)\n", firstShown);
    std::printf(
        "scroll %d pages: %zu iterations, longest gap %.1f ms, 99th percentile %.2f ms, %ld gaps over 16 ms, "
        "max RSS %ld MB (goal at most 250 MB, no gap over 16 ms), cache %lld MB, %.1f s, last page reached: "
        "%s\n",
        doc->pageCount(), gaps.size(), longest, p99, long(over), maxRssKb() / 1024,
        (long long)(view.cacheCost() / (1024 * 1024)), total.elapsed() / 1000.0, reachedLast ? "yes" : "no");
    return reachedLast ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("open"))
        return openAndShow(args[2], args.size() >= 4 ? args[3].toDouble() : 150.0);
    if (args.size() >= 3 && args[1] == QLatin1String("scroll"))
        return scrollThrough(args[2]);
    std::fprintf(stderr, "usage: bench_pdfview open FILE [DPI] | scroll FILE\n");
    return 2;
}
