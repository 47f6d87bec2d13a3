// Normalising rotated pages and the reset of a large document, each beside a
// plain save of the same document in the same run.
//
//   bench_docgeom [PAGES]   makes a document of PAGES (default 1000) text
//                           pages, every one turned by a quarter, and prints
//                           the times of: a plain save; normalising all
//                           rotated pages (which ends with the reset); a
//                           plain save of the result; the reset alone; and
//                           the ratios to the plain saves
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

double saveMs(PDFVarnelDocument& doc, const QString& path)
{
    QElapsedTimer t;
    t.start();
    QString reason;
    if (!doc.writePDFDocument(*doc.sourcePDFDocument(), path, &reason))
        std::fprintf(stderr, "save failed: %s\n", qPrintable(reason));
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    bench::writeTextPages(source, pages);

    PDFVarnelDocument doc;
    plat::Error error;
    if (!doc.initWithContentsOfUrl(QUrl::fromLocalFile(source), QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error.toString()));
        return 1;
    }
    for (const auto& page : *doc.sourcePDFDocument())
        page->setRotation(90);

    const double save1 = saveMs(doc, dir.filePath(QStringLiteral("plain1.pdf")));
    QElapsedTimer t;
    t.start();
    doc.normalizeRotatedPages();
    const double normalize = double(t.nsecsElapsed()) / 1e6;
    if (doc.sourcePDFDocument()->numberOfRotatedPages() != 0)
        std::fprintf(stderr, "pages left rotated\n");

    const double save2 = saveMs(doc, dir.filePath(QStringLiteral("plain2.pdf")));
    t.restart();
    const plat::Error reset = doc.resetSourceDocumentBySavingAndReadingBackIn(
        QStringLiteral("Resetting"), QStringLiteral("Done"), QStringLiteral("Failed to reset."));
    const double resetMs = double(t.nsecsElapsed()) / 1e6;
    if (!reset.isNull())
        std::fprintf(stderr, "reset failed: %s\n", qPrintable(reset.toString()));

    std::printf("pages                         %d\n", pages);
    std::printf("plain save (rotated)          %10.1f ms\n", save1);
    std::printf("normalise + reset             %10.1f ms   ratio %.2f\n", normalize, normalize / save1);
    std::printf("plain save (upright)          %10.1f ms\n", save2);
    std::printf("reset                         %10.1f ms   ratio %.2f\n", resetMs, resetMs / save2);
    return 0;
}
