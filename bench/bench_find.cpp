// Finding a word on every page of a large file, as the document window does
// (run by bench/find-vs-pdftotext.sh, which times pdftotext in the same run).
//
//   bench_find FILE WORD   open FILE into its document window, find WORD on
//                          the pages (all matches, ignoring case) and print
//                          "matches N first_ms F all_ms A": the time from the
//                          start of the find to the first match shown
//                          highlighted on the canvas (selected, and the
//                          canvas painted with it in sight), and to the end
//                          of the find with every match listed and
//                          highlighted. The find starts once the window has
//                          been painted, as a user's would.
#include "canvas/VRL_PDFView.h"
#include "commands/ViewCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Calls painted after each paint of the watched widget has been handled.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<void()> painted)
        : m_painted(std::move(painted))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, m_painted, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

} // namespace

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
    // The first match is chosen in the results as it arrives: the canvas
    // then shows it selected. It counts as shown once the canvas has painted
    // with the selection on a page in sight (after that paint, with its
    // flush to the window).
    const auto shownSelected = [view] {
        const plat::PDFSelection selection = view->currentSelection();
        if (selection.isEmpty() || selection.pages().empty())
            return false;
        const auto visible = view->visiblePages();
        return std::find(visible.begin(), visible.end(), selection.pages().front()) != visible.end();
    };
    bool started = false;
    const auto start = [&] {
        t.start();
        document->doFindStringOnPages(args[2]);
    };
    // The find starts as a user's would: once the window is on screen and
    // its canvas painted.
    PaintWatch watch([&] {
        if (!started) {
            started = true;
            QTimer::singleShot(0, start);
        } else if (first < 0 && t.isValid() && shownSelected()) {
            first = t.elapsed();
        }
    });
    view->viewport()->installEventFilter(&watch);
    QObject::connect(document, &PDFVarnelDocument::findEnded, document, [&] {
        const qint64 all = t.elapsed();
        std::printf(
            "matches %lld first_ms %lld all_ms %lld\n", qint64(document->searchResults().size()), first, all);
        QCoreApplication::quit();
    });
    QTimer::singleShot(600000, [] { QCoreApplication::exit(2); });
    const int rc = QCoreApplication::exec();
    std::fflush(stdout);
    std::_Exit(rc);
}
