// Finding a word on every page of a large file, as the document window does
// (run by bench/find-vs-pdftotext.sh, which times pdftotext in the same run).
//
//   bench_find FILE WORD   open FILE into its document window, find WORD on
//                          the pages (all matches, ignoring case) and print
//                          "matches N first_ms F all_ms A": the time from the
//                          start of the find to the first match shown
//                          highlighted on the canvas, and to the end of the
//                          find with every match listed and highlighted
#include "canvas/VRL_PDFView.h"
#include "commands/ViewCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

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
        std::fprintf(stderr, "usage: bench_find FILE WORD\n");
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
    VRL_ViewCommands::installAll(document);
    document->makeWindowControllers();
    auto* controller = qobject_cast<DocumentWindowController*>(document->windowControllers().value(0));
    if (!controller)
        return 1;
    controller->window()->resize(1400, 1000);
    document->showWindows();
    plat::PDFView* view = controller->pdfView();

    QElapsedTimer t;
    qint64 first = -1;
    // The first match is chosen in the results as it arrives: the canvas then
    // shows it selected.
    QObject::connect(view, &plat::PDFView::selectionChanged, view, [&] {
        if (first < 0 && !view->currentSelection().isEmpty())
            first = t.elapsed();
    });
    QObject::connect(document, &PDFVarnelDocument::findEnded, document, [&] {
        const qint64 all = t.elapsed();
        std::printf(
            "matches %lld first_ms %lld all_ms %lld\n", qint64(document->searchResults().size()), first, all);
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        t.start();
        document->doFindStringOnPages(args[2]);
    });
    QTimer::singleShot(600000, [] { QCoreApplication::exit(2); });
    const int rc = QCoreApplication::exec();
    std::fflush(stdout);
    std::_Exit(rc);
}
