// The exports beside the usual command-line tools on the same files in the
// same run, each with its ratio and target:
//
//   bench_exports [FILE]   page images of 100 pages at 150 dpi (PNG) against
//                          "mutool draw -r 150" (target 1.2x); exploding
//                          1,000 pages into single-page files against
//                          "qpdf --split-pages" (target 2x); the text of
//                          every page against "pdftotext" (target 1.3x).
//
// FILE (default: a 100-page text document made here) is the source of the
// images and the text; the explode source is a 1,000-page document made here.
#include "commands/DocumentExports.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Paths.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<PDFVarnelDocument> open(const QString& path)
{
    auto doc = std::make_unique<PDFVarnelDocument>();
    plat::Error error;
    if (!doc->readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error.toString()));
        return nullptr;
    }
    return doc;
}

// Opening the file and the export, timed together (the tools open it too).
double ourMs(const QString& path, const std::function<VRL_FilesOutcome(PDFVarnelDocument&)>& work, int* files)
{
    QElapsedTimer t;
    t.start();
    const auto doc = open(path);
    if (!doc)
        return -1;
    const VRL_FilesOutcome outcome = work(*doc);
    if (!outcome.ok)
        std::fprintf(stderr, "export failed: %s\n", qPrintable(outcome.failures.join(QLatin1Char('\n'))));
    *files = int(outcome.written.size());
    return double(t.nsecsElapsed()) / 1e6;
}

QDir freshFolder(const QDir& root, const QString& name)
{
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name);
    return QDir(root.filePath(name));
}

void report(const char* what, double ours, const char* tool, double theirs, double target, int files)
{
    std::printf("%-34s %9.1f ms (%d files)\n", what, ours, files);
    std::printf("%-34s %9.1f ms\n", tool, theirs);
    std::printf("%-34s %9.2f (target %.1f) %s\n", "ratio", ours / theirs, target,
        ours / theirs <= target ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir dir(plat::Paths::tempFolder(QStringLiteral("bench_exports")));
    QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (source.isEmpty()) {
        source = dir.filePath(QStringLiteral("source-100.pdf"));
        bench::writeTextPages(source, 100, -1, true);
    }
    const QString thousand = dir.filePath(QStringLiteral("source-1000.pdf"));
    bench::writeTextPages(thousand, 1000, -1, true);
    std::printf("source: %s\n", qPrintable(source));

    // Page images: the first 100 pages at 150 dpi.
    {
        int files = 0;
        const QDir out = freshFolder(dir, QStringLiteral("bitmaps"));
        const double ours = ourMs(
            source,
            [&](PDFVarnelDocument& doc) {
                std::set<qint64> pages;
                for (qint64 i = 0; i < std::min<qint64>(100, doc.countOfPages()); ++i)
                    pages.insert(i);
                return VRL_DocumentExports::exportBitmaps(doc, pages, out.filePath(QStringLiteral("page")),
                    VRL_PDFPage::BitmapType::PNG, 150, false, true);
            },
            &files);
        const QDir theirsOut = freshFolder(dir, QStringLiteral("mutool"));
        const double theirs = bench::toolMs(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("150"),
                QStringLiteral("-o"), theirsOut.filePath(QStringLiteral("page %d.png")), source,
                QStringLiteral("1-100") });
        report("bitmaps, 100 pages at 150 dpi", ours, "mutool draw -r 150", theirs, 1.2, files);
    }

    // Exploding 1,000 pages into single pages.
    {
        int files = 0;
        const QDir out = freshFolder(dir, QStringLiteral("explode"));
        const double ours = ourMs(
            thousand,
            [&](PDFVarnelDocument& doc) {
                return VRL_DocumentExports::explode(
                    doc, out.filePath(QStringLiteral("source.pdf")), 1, 1, false, true);
            },
            &files);
        const QDir theirsOut = freshFolder(dir, QStringLiteral("qpdf"));
        const double theirs = bench::toolMs(QStringLiteral("qpdf"),
            { QStringLiteral("--split-pages"), thousand, theirsOut.filePath(QStringLiteral("source.pdf")) });
        report("explode, 1,000 single pages", ours, "qpdf --split-pages", theirs, 2.0, files);
    }

    // The text of every page.
    {
        int files = 0;
        const QString out = dir.filePath(QStringLiteral("text.txt"));
        const double ours = ourMs(
            source,
            [&](PDFVarnelDocument& doc) {
                return VRL_DocumentExports::exportText(doc, out, VRL_DocumentExports::TextFormat::Plain,
                    VRL_DocumentExports::TextSource::All, nullptr);
            },
            &files);
        const double theirs = bench::toolMs(
            QStringLiteral("pdftotext"), { source, dir.filePath(QStringLiteral("pdftotext.txt")) });
        report("text export", ours, "pdftotext", theirs, 1.3, files);
    }
    return 0;
}
