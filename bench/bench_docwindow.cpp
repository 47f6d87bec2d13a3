// The whole document window on a large file (run by
// bench/pdfview-vs-mutool.sh, which times the peer in the same run).
//
//   bench_docwindow FILE [DPI]   open FILE as a document into its full window
//                                (menus, toolbar, panes, page list, outline)
//                                and exit once page 1 is drawn in the canvas
//                                at DPI (default 150); BENCH_VERBOSE=1 prints
//                                the steps' times, from the process's start
//                                (its exec) and from main
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdfview/PDFView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {
// Milliseconds from the process's exec to now (the kernel keeps the start in
// clock ticks since boot, on the boot-time clock).
long long sinceExecMs()
{
    std::ifstream stat("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    const auto close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::string field;
    std::size_t pos = close + 2;
    for (int i = 3; i <= 22; ++i) { // field 22: starttime
        const std::size_t end = all.find(' ', pos);
        field = all.substr(pos, end - pos);
        pos = end + 1;
    }
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double startMs = std::stod(field) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return (long long)(now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startMs);
}
} // namespace

int main(int argc, char** argv)
{
    const long long atMain = sinceExecMs();
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_docwindow FILE [DPI]\n");
        return 1;
    }
    const double dpi = args.size() >= 3 ? args[2].toDouble() : 150.0;
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    if (verbose)
        std::fprintf(stderr, "main reached %lld ms after exec (tick 10 ms); application made %lld ms\n",
            atMain, sinceMain.elapsed());
    QElapsedTimer& t = sinceMain;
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
    // Page 1 is on the screen once the view has been painted with its image:
    // after a paint that left no render to wait for (a paint asks for the
    // images it lacks). The check runs once the paint and its flush are done.
    const auto drawn = [&] {
        if (view->pendingRenders() != 0 || view->cacheCost() == 0)
            return;
        if (verbose)
            std::fprintf(stderr, "drawn %lld ms\n", t.elapsed());
        // The process ends here. (Quitting the application would first close
        // the window and its document, which no one opening a file waits for.)
        std::fflush(stderr);
        std::_Exit(0);
    };
    struct AfterPaint : QObject
    {
        std::function<void()> check;
        std::function<void()> painting;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                if (painting)
                    painting();
                QTimer::singleShot(0, this, check);
            }
            return false;
        }
    } afterPaint;
    if (verbose) {
        // Which comes last, the main thread's first paint or the page's image.
        afterPaint.painting = [&] { std::fprintf(stderr, "canvas painted %lld ms\n", t.elapsed()); };
        QObject::connect(view, &plat::PDFView::renderFinished, view,
            [&] { std::fprintf(stderr, "render finished %lld ms\n", t.elapsed()); });
    }
    afterPaint.check = drawn;
    view->viewport()->installEventFilter(&afterPaint);
    controller->window()->resize(1400, 1000);
    document->showWindows();
    if (verbose)
        std::fprintf(stderr, "shown %lld ms\n", t.elapsed());
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
    const int rc = QCoreApplication::exec();
    std::fprintf(stderr, "page 1 was not drawn\n");
    std::fflush(stderr);
    std::_Exit(rc != 0 ? rc : 2);
}
