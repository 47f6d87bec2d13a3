// Imposed PDFs beside qpdf on the same files in the same run:
//
//   bench_imposition [FILE]   a 2-up booklet of a 1,000-page document against
//                             "qpdf --empty --pages SRC -- OUT" copying the same
//                             pages (targets: 1.5x the time, 1.2x the size);
//                             one page shown 100 times on a step-and-repeat
//                             sheet against that page alone (target: below 2x
//                             the size).
//
// FILE (default: a 1,000-page text document made here) is the booklet's source.
#include "imposition/ImposedDocument.h"
#include "imposition/ImposedWriter.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/base/Paths.h"
#include "platform/pdf/PDFDocument.h"

#include "bench/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Opens the source, lays it out with the template and writes it: the whole
// of what a user waits for.
double imposeMs(const QString& source, const std::shared_ptr<VRL_ImpositionTemplate>& t, const QString& out)
{
    QElapsedTimer timer;
    timer.start();
    const auto doc = plat::PDFDocument::fromFile(source);
    VRL_ImposedPDFDocument imposed;
    imposed.setSourceDocument(ImpositionSource::fromDocument(doc));
    imposed.setImpositionTemplate(t);
    const ImpositionStatus laidOut = imposed.layoutImposition();
    const auto snapshot = ImposedWriter::snapshot(imposed);
    const ImpositionStatus written
        = laidOut.ok() && snapshot.ok() ? ImposedWriter::write(*snapshot.value, out) : laidOut;
    if (!written.ok())
        std::fprintf(stderr, "imposing failed: %s\n", qPrintable(written.error));
    return double(timer.nsecsElapsed()) / 1e6;
}

void ratio(const char* what, double ours, double theirs, double target)
{
    std::printf("%-34s %9.2f (target %.1f) %s\n", what, ours / theirs, target,
        ours / theirs <= target ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir dir(plat::Paths::tempFolder(QStringLiteral("bench_imposition")));
    QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (source.isEmpty()) {
        source = dir.filePath(QStringLiteral("source-1000.pdf"));
        bench::writeTextPages(source, 1000, -1, true);
    }
    std::printf("source: %s\n", qPrintable(source));

    // A 2-up booklet of every page.
    {
        auto t = std::make_shared<VRL_ImpositionTemplate>();
        t->setRowsColumns(1, 2);
        t->pageSequenceFrontSide() = { 4, 1 };
        t->pageSequenceBackSide() = { 2, 3 };
        t->setSheetSize(QSizeF(1224, 792));
        const QString ours = dir.filePath(QStringLiteral("booklet.pdf"));
        const QString theirs = dir.filePath(QStringLiteral("qpdf-copy.pdf"));
        const double oursMs = imposeMs(source, t, ours);
        const double theirsMs = bench::toolMs(QStringLiteral("qpdf"),
            { QStringLiteral("--empty"), QStringLiteral("--pages"), source, QStringLiteral("--"), theirs });
        const double oursSize = double(QFileInfo(ours).size()), theirsSize = double(QFileInfo(theirs).size());
        std::printf("%-34s %9.1f ms %12.0f bytes\n", "2-up booklet", oursMs, oursSize);
        std::printf("%-34s %9.1f ms %12.0f bytes\n", "qpdf --empty --pages", theirsMs, theirsSize);
        ratio("time ratio", oursMs, theirsMs, 1.5);
        ratio("size ratio", oursSize, theirsSize, 1.2);
    }

    // One page 100 times on a step-and-repeat sheet, against that page alone.
    {
        const QString page = dir.filePath(QStringLiteral("page-1.pdf"));
        bench::toolMs(QStringLiteral("qpdf"),
            { QStringLiteral("--empty"), QStringLiteral("--pages"), source, QStringLiteral("1"),
                QStringLiteral("--"), page });
        auto t = std::make_shared<VRL_ImpositionTemplate>();
        t->setStepAndRepeat(true);
        t->setRowsColumns(10, 10);
        t->setSheetSize(QSizeF(6120, 7920));
        t->setSlotSizeMode(3);
        auto rule = std::make_shared<VRL_StepRepeatRule>();
        rule->setPageRanges({ { 1, 0 } });
        rule->setDistributionAmount(100);
        t->stepAndRepeatRules() = { rule };
        const QString ours = dir.filePath(QStringLiteral("step-and-repeat.pdf"));
        const double ms = imposeMs(page, t, ours);
        const double oursSize = double(QFileInfo(ours).size()), pageSize = double(QFileInfo(page).size());
        std::printf("%-34s %9.1f ms %12.0f bytes\n", "one page 100 times", ms, oursSize);
        std::printf("%-34s %12s %12.0f bytes\n", "the page alone", "", pageSize);
        ratio("size ratio", oursSize, pageSize, 2.0);
    }
    return 0;
}
