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

void writeTextPages(const QString& path, int pages)
{
    QPdfWriter w(path);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.drawText(QPointF(72, 72), QStringLiteral("Page %1").arg(i + 1));
        for (int line = 0; line < 40; ++line)
            p.drawText(QPointF(72, 100 + line * 16),
                QStringLiteral("Line %1 of page %2, some words to set.").arg(line).arg(i + 1));
        p.fillRect(QRectF(400, 600, 120, 80), QColor(200, 60, 40));
    }
}

double toolMs(const QString& program, const QStringList& arguments)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return double(t.nsecsElapsed()) / 1e6;
}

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
double ourMs(
    const QString& path, const std::function<VRL_ExportOutcome(PDFVarnelDocument&)>& work, int* files)
{
    QElapsedTimer t;
    t.start();
    const auto doc = open(path);
    if (!doc)
        return -1;
    const VRL_ExportOutcome outcome = work(*doc);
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
        writeTextPages(source, 100);
    }
    const QString thousand = dir.filePath(QStringLiteral("source-1000.pdf"));
    writeTextPages(thousand, 1000);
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
        const double theirs = toolMs(QStringLiteral("mutool"),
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
        const double theirs = toolMs(QStringLiteral("qpdf"),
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
        const double theirs
            = toolMs(QStringLiteral("pdftotext"), { source, dir.filePath(QStringLiteral("pdftotext.txt")) });
        report("text export", ours, "pdftotext", theirs, 1.3, files);
    }
    return 0;
}
