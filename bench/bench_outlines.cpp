// The outline list on a file with 10,000 outline items (generated into a
// private folder): how long the outline pane takes to show, and a Replace
// All over every title, with the longest pause of the event loop meanwhile.
//
//   bench_outlines [ITEMS]   prints the times; exits 1 when the pane takes
//                            100 ms or more, Replace All 1 s or more, or the
//                            event loop pauses 50 ms or more
#include "bench/BenchSupport.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/OutlineFindReplace.h"
#include "outlines/OutlineView.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdfview/PDFView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

std::unique_ptr<PDFVarnelDocument> openFile(const QString& path)
{
    auto document = std::make_unique<PDFVarnelDocument>();
    plat::Error error;
    if (!document->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error))
        return nullptr;
    return document;
}

// A file of 10 pages whose outline has `items` entries: chapters of 100
// sections each, every one aimed at a page.
QString writeOutlineFile(const QTemporaryDir& dir, int items)
{
    const QString pages = dir.filePath(QStringLiteral("pages.pdf"));
    bench::writeTextPages(pages, 10);
    auto document = openFile(pages);
    if (!document)
        return {};
    auto root = std::make_shared<plat::PDFOutline>();
    std::shared_ptr<plat::PDFOutline> chapter;
    for (int i = 0; i < items; ++i) {
        auto o = std::make_shared<plat::PDFOutline>();
        o->setDestination(plat::PDFDestination(document->objectInPagesAtIndex(i % 10)));
        if (i % 100 == 0) {
            o->setLabel(QStringLiteral("Chapter %1").arg(i / 100 + 1));
            root->insertChild(o, root->numberOfChildren());
            chapter = o;
        } else {
            o->setLabel(QStringLiteral("Section %1 of Chapter %2").arg(i % 100).arg(i / 100 + 1));
            chapter->insertChild(o, chapter->numberOfChildren());
        }
    }
    document->sourcePDFDocument()->setOutlineRoot(root);
    const QString path = dir.filePath(QStringLiteral("outlines.pdf"));
    plat::Error error;
    return document->writeToUrl(QUrl::fromLocalFile(path), kPdf, &error) ? path : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString path = writeOutlineFile(dir, items);
    auto document = path.isEmpty() ? nullptr : openFile(path);
    if (!document) {
        std::fprintf(stderr, "cannot make the outline file\n");
        return 2;
    }
    document->sourcePDFDocument()->outlineRoot(); // read outside the timing, as the window's opening does

    // The pane: the list over the tree, shown and drawn.
    QElapsedTimer t;
    t.start();
    auto* list = new VRL_PDFOutlineView(document.get(), nullptr);
    list->resize(300, 800);
    list->show();
    QCoreApplication::processEvents();
    const qint64 pane = t.elapsed();

    // Replace All, with a 1 ms ticker measuring the loop's longest pause.
    VRL_OutlineListFindReplaceController finder(list);
    finder.findField()->setText(QStringLiteral("Chapter"));
    finder.replaceField()->setText(QStringLiteral("Part $[1,1]"));
    QElapsedTimer gapClock;
    qint64 last = 0, longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = gapClock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    bool done = false;
    gapClock.start();
    ticker.start();
    t.restart();
    finder.replaceAll([&] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 replaceAll = t.elapsed();
    QCoreApplication::processEvents();
    longestGap = std::max(longestGap, gapClock.elapsed() - last);
    ticker.stop();

    std::printf("outline items:          %d\n", items);
    std::printf("outline pane shown:     %lld ms (limit 100 ms)\n", pane);
    std::printf(
        "Replace All:            %lld ms (limit 1000 ms), %s\n", replaceAll, qPrintable(finder.status()));
    std::printf("longest event-loop gap: %lld ms (limit 50 ms)\n", longestGap);
    delete list;
    return pane < 100 && replaceAll < 1000 && longestGap < 50 ? 0 : 1;
}
