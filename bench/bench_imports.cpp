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

void writeTextPages(const QString& path, int pages, int file)
{
    QPdfWriter w(path);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.drawText(QPointF(72, 72), QStringLiteral("File %1, page %2").arg(file).arg(i + 1));
        for (int line = 0; line < 40; ++line)
            p.drawText(QPointF(72, 100 + line * 16),
                QStringLiteral("Line %1 of page %2, some words to set.").arg(line).arg(i + 1));
        p.drawRect(QRectF(60, 60, 480, 680));
    }
}

double qpdfMs(const QStringList& files, const QString& out)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("qpdf"),
        QStringList { QStringLiteral("--empty"), QStringLiteral("--pages") } + files
            + QStringList { QStringLiteral("--"), out });
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        std::fprintf(stderr, "qpdf failed: %s\n", p.readAllStandardError().constData());
    return double(t.nsecsElapsed()) / 1e6;
}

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
    writeTextPages(base, 1, 0);
    QStringList files;
    for (int f = 1; f <= count; ++f) {
        files << dir.filePath(QStringLiteral("file-%1.pdf").arg(f, 3, 10, QLatin1Char('0')));
        writeTextPages(files.last(), pages, f);
    }

    qint64 made = 0;
    const double ours = ourMs(base, files, dir.filePath(QStringLiteral("imported.pdf")), &made);
    const double qpdf = qpdfMs(files, dir.filePath(QStringLiteral("qpdf-joined.pdf")));
    std::printf("files: %d of %d pages\n", count, pages);
    std::printf("import (open, import, write): %.1f ms, %lld pages\n", ours, qlonglong(made));
    std::printf("qpdf --empty --pages:         %.1f ms\n", qpdf);
    std::printf("ratio import/qpdf:            %.2f\n", ours / qpdf);
    return 0;
}
