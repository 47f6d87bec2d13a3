// The whole document window on a large file (run by
// bench/pdfview-vs-mutool.sh, which times the peer in the same run).
//
//   bench_docwindow FILE [DPI]   open FILE as a document into its full window
//                                (menus, toolbar, panes, page list, outline)
//                                and exit once page 1 is drawn in the canvas
//                                at DPI (default 150); BENCH_VERBOSE=1 prints
//                                the steps' times
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdfview/PDFView.h"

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
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_docwindow FILE [DPI]\n");
        return 1;
    }
    const double dpi = args.size() >= 3 ? args[2].toDouble() : 150.0;
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    QElapsedTimer t;
    t.start();
    auto* document = new PDFVarnelDocument;
    plat::Error error;
    if (!document->initWithContentsOfUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absoluteFilePath()),
            QStringLiteral("com.adobe.pdf"), &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args[1]), qPrintable(error.toString()));
        return 1;
    }
    if (verbose)
        std::fprintf(stderr, "read %lld ms\n", t.elapsed());
    document->makeWindowControllers();
    auto* controller = qobject_cast<DocumentWindowController*>(document->windowControllers().value(0));
    if (!controller)
        return 1;
    plat::PDFView* view = controller->pdfView();
    view->setScaleFactor(dpi / 72.0);
    if (verbose)
        std::fprintf(stderr, "window built %lld ms\n", t.elapsed());
    controller->window()->resize(1400, 1000);
    document->showWindows();
    QObject::connect(view, &plat::PDFView::renderFinished, view, [&] {
        if (view->pendingRenders() == 0 && view->cacheCost() > 0) {
            if (verbose)
                std::fprintf(stderr, "drawn %lld ms\n", t.elapsed());
            // Page 1 is on the screen: the process ends here. (Quitting the
            // application would first close the window and its document,
            // which no one opening a file waits for.)
            std::fflush(stderr);
            std::_Exit(0);
        }
    });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
    const int rc = QCoreApplication::exec();
    std::fprintf(stderr, "page 1 was not drawn\n");
    std::fflush(stderr);
    std::_Exit(rc != 0 ? rc : 2);
}
