// Importing many PDFs into a document, beside qpdf joining the same files in
// the same run.
//
//   bench_imports [FILES [PAGES]]   makes FILES (default 100) PDFs of PAGES
//                                   (default 10) text pages each and prints
//                                   the times of: opening a one-page
//                                   document, importing every file after its
//                                   page and writing the result, against
//                                   "qpdf --empty --pages FILES... -- out.pdf";
//                                   and the ratio
#include "commands/DocumentImports.h"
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

namespace {

double ourMs(const QString& base, const QStringList& files, const QString& out, qint64* pagesOut)
{
    QElapsedTimer t;
    t.start();
    PDFVarnelDocument doc;
    plat::Error error;
    if (!doc.readFromUrl(QUrl::fromLocalFile(base), QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error.toString()));
        return -1;
    }
    const VRL_ImportOutcome outcome = VRL_DocumentImports::importFiles(doc, files, doc.countOfPages());
    if (!outcome.failures.isEmpty())
        std::fprintf(stderr, "import failures: %s\n", qPrintable(outcome.failures.join(QLatin1Char(' '))));
    QString reason;
    if (!doc.writePDFDocument(*doc.sourcePDFDocument(), out, &reason))
        std::fprintf(stderr, "save failed: %s\n", qPrintable(reason));
    *pagesOut = doc.countOfPages();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const QDir dir(plat::Paths::tempFolder(QStringLiteral("bench_imports")));
    const QString base = dir.filePath(QStringLiteral("base.pdf"));
    bench::writeTextPages(base, 1, 0);
    QStringList files;
    for (int f = 1; f <= count; ++f) {
        files << dir.filePath(QStringLiteral("file-%1.pdf").arg(f, 3, 10, QLatin1Char('0')));
        bench::writeTextPages(files.last(), pages, f);
    }

    qint64 made = 0;
    const double ours = ourMs(base, files, dir.filePath(QStringLiteral("imported.pdf")), &made);
    const double qpdf = bench::toolMs(QStringLiteral("qpdf"),
        QStringList { QStringLiteral("--empty"), QStringLiteral("--pages") } + files
            + QStringList { QStringLiteral("--"), dir.filePath(QStringLiteral("qpdf-joined.pdf")) },
        600000);
    std::printf("files: %d of %d pages\n", count, pages);
    std::printf("import (open, import, write): %.1f ms, %lld pages\n", ours, qlonglong(made));
    std::printf("qpdf --empty --pages:         %.1f ms\n", qpdf);
    std::printf("ratio import/qpdf:            %.2f\n", ours / qpdf);
    return 0;
}
