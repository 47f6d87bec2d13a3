// Links by formula over every page of a large file, as the Tools menu's
// "Link Cross-Document References…" makes them (run by
// bench/autolink-vs-pdftotext.sh, which times pdftotext in the same run).
//
//   bench_autolinks FILE FORMULA   open FILE into its document window, link
//                                  the matches of FORMULA on all pages to the
//                                  pages their group names and print
//                                  "ranges N links L job_ms J": the linked
//                                  ranges, the links in the document and the
//                                  time from the start of the run to the
//                                  links added in one undo step.
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/AutoLinks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_autolinks FILE FORMULA\n");
        return 1;
    }
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    auto* document = new PDFVarnelDocument;
    plat::Error error;
    if (!document->initWithContentsOfUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absoluteFilePath()),
            QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args[1]), qPrintable(error.toString()));
        return 1;
    }
    document->makeWindowControllers();
    document->showWindows();
    const qint64 pages = document->sourcePDFDocument()->pageCount();
    VRL_AutoLinkRequest request;
    request.formula = args[2];
    request.pageRanges = QStringLiteral("1-%1").arg(pages);
    QElapsedTimer t;
    QTimer::singleShot(0, [&] {
        t.start();
        VRL_AutoLinks::run(*document, request, [&](int linked, const QString& problem) {
            const qint64 ms = t.elapsed();
            if (linked < 0) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(problem));
                QCoreApplication::exit(1);
                return;
            }
            qint64 links = 0;
            for (qint64 i = 0; i < pages; ++i)
                links += qint64(document->objectInPagesAtIndex(i)->annotations().size());
            std::printf("ranges %d links %lld job_ms %lld\n", linked, links, ms);
            // exit, not quit: the changed document would ask to be saved first.
            QCoreApplication::exit(0);
        });
    });
    QTimer::singleShot(600000, [] { QCoreApplication::exit(2); });
    const int rc = QCoreApplication::exec();
    std::fflush(stdout);
    std::_Exit(rc);
}
