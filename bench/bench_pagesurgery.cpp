// Tiling and splitting pages, each beside MuPDF's own poster tool on the same
// file in the same run.
//
//   bench_pagesurgery [PAGES]   makes a document of PAGES (default 100) text
//                               pages and prints the times of: tiling every
//                               page 2 by 2 and writing the file, against
//                               "mutool poster -x 2 -y 2"; splitting every
//                               page in two and writing the file, against
//                               "mutool poster -x 2"; and the ratios
//                               (with VARNEL_BENCH_KEEP=DIR the files
//                               are kept there to be checked)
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

#include <cstdio>
#include <functional>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QDir dir(plat::Paths::tempFolder(QStringLiteral("bench_pagesurgery")));
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    bench::writeTextPages(source, pages);

    qint64 tiled = 0, split = 0;
    const double ourTile = ourMs(
        source, dir.filePath(QStringLiteral("tiled.pdf")),
        [](VRL_PageSurgeryCommands& c, const QList<std::shared_ptr<VRL_PDFPage>>& p) {
            const plat::Error error = c.tilePages(p, QSizeF(0, 0), 2, 2);
            if (!error.isNull())
                std::fprintf(stderr, "tiling refused: %s\n", qPrintable(error.toString()));
        },
        &tiled);
    const double tileSteps[3] = { g_steps[0], g_steps[1], g_steps[2] };
    const double mutoolTile = bench::toolMs(QStringLiteral("mutool"),
        { QStringLiteral("poster"), QStringLiteral("-x"), QStringLiteral("2"), QStringLiteral("-y"),
            QStringLiteral("2"), source, dir.filePath(QStringLiteral("poster-tiled.pdf")) },
        600000);
    const double ourSplit = ourMs(
        source, dir.filePath(QStringLiteral("split.pdf")),
        [](VRL_PageSurgeryCommands& c, const QList<std::shared_ptr<VRL_PDFPage>>& p) {
            c.splitPages(p, QPointF(306, VRL_PageSurgery::kNoCut), QStringLiteral("Split Pages Vertically"));
        },
        &split);
    const double mutoolSplit = bench::toolMs(QStringLiteral("mutool"),
        { QStringLiteral("poster"), QStringLiteral("-x"), QStringLiteral("2"), source,
            dir.filePath(QStringLiteral("poster-split.pdf")) },
        600000);

    std::printf("pages: %d\n", pages);
    std::printf("tile 2x2 (open, tile, write): %.1f ms, %lld pages\n", ourTile, qlonglong(tiled));
    std::printf("  open %.1f ms, tile %.1f ms, write %.1f ms\n", tileSteps[0], tileSteps[1], tileSteps[2]);
    std::printf("mutool poster -x 2 -y 2:      %.1f ms\n", mutoolTile);
    std::printf("file size tile/mutool:        %lld / %lld bytes\n",
        qlonglong(QFileInfo(dir.filePath(QStringLiteral("tiled.pdf"))).size()),
        qlonglong(QFileInfo(dir.filePath(QStringLiteral("poster-tiled.pdf"))).size()));
    if (qEnvironmentVariableIsSet("VARNEL_BENCH_KEEP"))
        for (const char* name : { "source.pdf", "tiled.pdf", "poster-tiled.pdf", "split.pdf" })
            QFile::copy(dir.filePath(QLatin1String(name)),
                QDir(qEnvironmentVariable("VARNEL_BENCH_KEEP")).filePath(QLatin1String(name)));
    std::printf("ratio tile/mutool:            %.2f (goal 1.5)\n", ourTile / mutoolTile);
    std::printf("split (open, split, write):   %.1f ms, %lld pages\n", ourSplit, qlonglong(split));
    std::printf("  open %.1f ms, split %.1f ms, write %.1f ms\n", g_steps[0], g_steps[1], g_steps[2]);
    std::printf("mutool poster -x 2:           %.1f ms\n", mutoolSplit);
    std::printf("ratio split/mutool:           %.2f\n", ourSplit / mutoolSplit);
    return 0;
}
