// Tiling and splitting pages, each beside MuPDF's own poster tool on the same
// file in the same run.
//
//   bench_pagesurgery [PAGES] [RUNS]
//                               makes a document of PAGES (default 100) text
//                               pages and times, RUNS times (default 7),
//                               ours and the peer's in turn, each run from a
//                               fresh start: tiling every page 2 by 2 and
//                               writing the file, against
//                               "mutool poster -x 2 -y 2"; splitting every
//                               page in two and writing the file, against
//                               "mutool poster -x 2". Prints the median
//                               times, the median of the runs' ratios and
//                               their spread (lowest to highest), so that
//                               one hiccup of the machine does not decide
//                               (with VARNEL_BENCH_KEEP=DIR the files of the
//                               last run are kept there to be checked)
#include "commands/PageSurgery.h"
#include "commands/PageSurgeryCommands.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Paths.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The time of each step of the last run of ourMs(): open, operation, write.
double g_steps[3] = { 0, 0, 0 };

// Opens the file, runs the operation (it starts a worker and calls done on
// the main thread), writes the result; the time of all three.
double ourMs(const QString& in, const QString& out,
    const std::function<void(VRL_PageSurgeryCommands&, const QList<std::shared_ptr<VRL_PDFPage>>&)>& start,
    qint64* pagesOut)
{
    QElapsedTimer t;
    t.start();
    PDFVarnelDocument doc;
    plat::Error error;
    if (!doc.readFromUrl(QUrl::fromLocalFile(in), QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error.toString()));
        return -1;
    }
    g_steps[0] = double(t.nsecsElapsed()) / 1e6;
    VRL_PageSurgeryCommands* commands = VRL_PageSurgeryCommands::install(&doc);
    QEventLoop loop;
    commands->onFinished = [&loop] { loop.quit(); };
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    for (const auto& page : *doc.sourcePDFDocument())
        pages << page;
    start(*commands, pages);
    if (commands->isRunning())
        loop.exec();
    g_steps[1] = double(t.nsecsElapsed()) / 1e6 - g_steps[0];
    QString reason;
    if (!doc.writePDFDocument(*doc.sourcePDFDocument(), out, &reason))
        std::fprintf(stderr, "save failed: %s\n", qPrintable(reason));
    *pagesOut = doc.countOfPages();
    const double all = double(t.nsecsElapsed()) / 1e6;
    g_steps[2] = all - g_steps[0] - g_steps[1];
    return all;
}

// The middle value (the mean of the two middle ones for an even count).
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The times of one operation, ours and the peer's, run after run.
struct Series
{
    std::vector<double> ours, peer, ratios;
    // The steps (open, operation, write) of our run of median time.
    std::vector<std::array<double, 3>> steps;
    qint64 pages = 0;

    void add(double our, const double (&ourSteps)[3], double theirs)
    {
        ours.push_back(our);
        steps.push_back({ ourSteps[0], ourSteps[1], ourSteps[2] });
        peer.push_back(theirs);
        ratios.push_back(theirs > 0 ? our / theirs : 0);
    }
    std::array<double, 3> medianSteps() const
    {
        const double m = median(ours);
        size_t best = 0;
        for (size_t i = 1; i < ours.size(); ++i)
            if (std::abs(ours[i] - m) < std::abs(ours[best] - m))
                best = i;
        return steps.empty() ? std::array<double, 3> {} : steps[best];
    }
};

QString spread(const std::vector<double>& values, const char* format)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QString::asprintf(format, *low, *high);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const QDir dir(plat::Paths::tempFolder(QStringLiteral("bench_pagesurgery")));
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    bench::writeTextPages(source, pages);

    const auto tile = [](VRL_PageSurgeryCommands& c, const QList<std::shared_ptr<VRL_PDFPage>>& p) {
        const plat::Error error = c.tilePages(p, QSizeF(0, 0), 2, 2);
        if (!error.isNull())
            std::fprintf(stderr, "tiling refused: %s\n", qPrintable(error.toString()));
    };
    const auto split = [](VRL_PageSurgeryCommands& c, const QList<std::shared_ptr<VRL_PDFPage>>& p) {
        c.splitPages(p, QPointF(306, VRL_PageSurgery::kNoCut), QStringLiteral("Split Pages Vertically"));
    };
    const QStringList tileFiles { QStringLiteral("tiled.pdf"), QStringLiteral("poster-tiled.pdf") };
    const QStringList splitFiles { QStringLiteral("split.pdf"), QStringLiteral("poster-split.pdf") };
    // Each run starts afresh: no file of the run before is left to write over.
    const auto clear = [&dir](const QStringList& files) {
        for (const QString& f : files)
            QFile::remove(dir.filePath(f));
    };
    const auto mutool = [&](const QStringList& grid, const QString& out) {
        return bench::toolMs(QStringLiteral("mutool"),
            QStringList { QStringLiteral("poster") } + grid + QStringList { source, dir.filePath(out) },
            600000);
    };
    const QStringList tileGrid { QStringLiteral("-x"), QStringLiteral("2"), QStringLiteral("-y"),
        QStringLiteral("2") };
    const QStringList splitGrid { QStringLiteral("-x"), QStringLiteral("2") };

    // One timing of each side into the series, ours first or the peer's.
    const auto timeBoth = [&](bool oursFirst, const QStringList& files, const QStringList& grid,
                              const auto& operation, Series& series) {
        clear(files);
        double theirs = 0;
        if (!oursFirst)
            theirs = mutool(grid, files[1]);
        const double ours = ourMs(source, dir.filePath(files[0]), operation, &series.pages);
        if (oursFirst)
            theirs = mutool(grid, files[1]);
        series.add(ours, g_steps, theirs);
    };
    Series tiling, splitting;
    for (int r = 0; r < runs; ++r) {
        // Ours first on even runs, the peer's first on odd ones: neither
        // side always runs on what the other left warm.
        const bool oursFirst = r % 2 == 0;
        timeBoth(oursFirst, tileFiles, tileGrid, tile, tiling);
        timeBoth(oursFirst, splitFiles, splitGrid, split, splitting);
    }

    const std::array<double, 3> tileSteps = tiling.medianSteps();
    const std::array<double, 3> splitSteps = splitting.medianSteps();
    std::printf("pages: %d, runs: %d (times are medians, lowest-highest in brackets)\n", pages, runs);
    std::printf("tile 2x2 (open, tile, write): %.1f ms (%s), %lld pages\n", median(tiling.ours),
        qPrintable(spread(tiling.ours, "%.1f-%.1f")), qlonglong(tiling.pages));
    std::printf("  open %.1f ms, tile %.1f ms, write %.1f ms\n", tileSteps[0], tileSteps[1], tileSteps[2]);
    std::printf("mutool poster -x 2 -y 2:      %.1f ms (%s)\n", median(tiling.peer),
        qPrintable(spread(tiling.peer, "%.1f-%.1f")));
    std::printf("file size tile/mutool:        %lld / %lld bytes\n",
        qlonglong(QFileInfo(dir.filePath(tileFiles[0])).size()),
        qlonglong(QFileInfo(dir.filePath(tileFiles[1])).size()));
    if (qEnvironmentVariableIsSet("VARNEL_BENCH_KEEP"))
        for (const char* name : { "source.pdf", "tiled.pdf", "poster-tiled.pdf", "split.pdf" })
            QFile::copy(dir.filePath(QLatin1String(name)),
                QDir(qEnvironmentVariable("VARNEL_BENCH_KEEP")).filePath(QLatin1String(name)));
    std::printf("ratio tile/mutool:            %.2f (goal 1.5), median of %d runs, spread %s\n",
        median(tiling.ratios), runs, qPrintable(spread(tiling.ratios, "%.2f-%.2f")));
    std::printf("split (open, split, write):   %.1f ms (%s), %lld pages\n", median(splitting.ours),
        qPrintable(spread(splitting.ours, "%.1f-%.1f")), qlonglong(splitting.pages));
    std::printf(
        "  open %.1f ms, split %.1f ms, write %.1f ms\n", splitSteps[0], splitSteps[1], splitSteps[2]);
    std::printf("mutool poster -x 2:           %.1f ms (%s)\n", median(splitting.peer),
        qPrintable(spread(splitting.peer, "%.1f-%.1f")));
    std::printf("ratio split/mutool:           %.2f, median of %d runs, spread %s\n",
        median(splitting.ratios), runs, qPrintable(spread(splitting.ratios, "%.2f-%.2f")));
    return 0;
}
