// Failures of the layer come out as results, never as exceptions: the guard
// itself, drawing and text of a file whose content cannot be drawn, page
// trees that promise more than they hold, reading, inserting, copying and
// writing.
#include "PdfTestUtil.h"
#include "platform/base/Log.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/FirstPageRead.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/PageUpright.h"
#include "platform/pdf/TextPage.h"
#include "tests/support/Corpus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <thread>

using namespace plat;
using pdftest::flatTree;

TEST(PDFErrorResult, GuardTurnsLayerErrorsIntoFailures)
{
    const PDFResult<int> fine = guardPDF("test", [] { return 7; });
    ASSERT_TRUE(fine.ok());
    EXPECT_EQ(fine.value(), 7);

    struct Case
    {
        const char* name;
        std::function<int()> body;
        int code;
    };
    const Case cases[] = {
        { "layer error", []() -> int { throw PDFError(PDFError::Limit, QStringLiteral("too big")); },
            PDFError::Limit },
        { "cancelled", []() -> int { throw PDFError(PDFError::Aborted, QStringLiteral("stopped")); },
            PDFError::Aborted },
        { "out of memory", []() -> int { throw std::bad_alloc(); }, PDFError::Memory },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PDFResult<int> r = guardPDF("test", c.body);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.failure().code, c.code);
        EXPECT_FALSE(r.failure().message.isEmpty());
        EXPECT_EQ(r.failure().isCancelled(), c.code == PDFError::Aborted);
        EXPECT_EQ(r.valueOr(-1), -1);
        // Asking a failed result for its value hands the failure on.
        try {
            (void)r.value();
            ADD_FAILURE() << "a failed result gave a value";
        } catch (const PDFError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
    const PDFResult<void> none
        = guardPDF("test", [] { throw PDFError(PDFError::Syntax, QStringLiteral("bad")); });
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.failure().code, PDFError::Syntax);
}

// Type3 glyphs that draw themselves: MuPDF stops with an error while
// drawing. Every public way to draw or read the page answers without
// throwing.
TEST(PDFErrorResult, ContentThatCannotBeDrawnGivesFailures)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("hostile-type3-content-cycle.pdf"));
    ASSERT_TRUE(entry);
    auto doc = PDFDocument::fromFile(entry->path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 1);
    auto page = doc->pageAtIndex(0);
    ASSERT_TRUE(page);

    PDFRenderOptions o;
    o.scale = 0.5;
    o.timeoutMs = 20000;
    PDFResult<QImage> rendered(QImage {});
    EXPECT_NO_THROW(rendered = page->render(o));
    EXPECT_FALSE(rendered.ok());
    EXPECT_FALSE(rendered.failure().message.isEmpty());
    EXPECT_NO_THROW(EXPECT_FALSE(page->contentImage(PDFDisplayBox::Crop, 36, false).ok()));

    // Through a canvas: nothing escapes, the canvas keeps the failure.
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        ScreenPageCanvas canvas(
            painter, page->displayTransform(PDFDisplayBox::Crop) * QTransform::fromScale(0.1, 0.1));
        EXPECT_NO_THROW(page->draw(canvas, PDFDisplayBox::Crop));
        EXPECT_TRUE(canvas.failure().has_value());
    }
    PDFResult<QImage> whole(QImage {});
    EXPECT_NO_THROW(whole = ScreenPageCanvas::renderPage(*page, PDFDisplayBox::Crop, 0.5, false));
    EXPECT_FALSE(whole.ok());

    EXPECT_NO_THROW((void)page->string());
    EXPECT_NO_THROW((void)page->selectionForRect(page->boundsForBox(PDFDisplayBox::Crop)));
    ASSERT_TRUE(page->textPage());
}

// The count a document reports is the count of pages that load; pages the
// tree promised but that cannot be read are reported as lost.
TEST(PDFErrorResult, PageTreesCountThePagesThatLoad)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        const char* file;
        int pages;
        int lost;
    };
    const Case cases[] = {
        { "hostile-deep-pages-tree.pdf", 0, 1 }, // the chain ends in a loop: its page is not in the tree
        { "hostile-pages-tree-loop.pdf", 1, 0 }, // a kid loops back to the root
        { "hostile-fake-page-count.pdf", 1, 0 }, // a count beyond belief is no promise
        { "hostile-outlines-loop.pdf", 30, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(c.file));
        ASSERT_TRUE(entry);
        auto doc = PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->pageCount(), c.pages);
        EXPECT_EQ(doc->pagesLostOnLoad(), c.lost);
        for (int i = 0; i < doc->pageCount(); ++i)
            EXPECT_TRUE(doc->pageAtIndex(i)) << "page " << i;
        EXPECT_EQ(doc->pageCount(), c.pages);
        EXPECT_EQ(int(doc->pages().size()), c.pages);
        EXPECT_TRUE(doc->pageTreeChecked());
    }
}

namespace {

bool waitForPageTreeCheck(const PDFDocument& doc)
{
    QElapsedTimer timer;
    timer.start();
    while (!doc.pageTreeChecked() && timer.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return doc.pageTreeChecked();
}

} // namespace

// A large flat tree opens on its word and its page objects are checked in
// the background: a kid that is no page makes the document read the tree
// again, the count becomes the count of pages that load, pages already
// handed out stay the same objects, and observers are told.
TEST(PDFErrorResult, LargeFlatTreesAreCheckedAfterOpening)
{
    const int n = 600;
    struct Case
    {
        const char* name;
        int bad;
        QByteArray badPage;
        bool checkedAtOpen;
        int pages;
        int lost;
    };
    const QByteArray node = "<< /Type /Pages /Count 2 /Kids [" + QByteArray::number(4 + n) + " 0 R "
        + QByteArray::number(5 + n) + " 0 R] >>";
    const Case cases[] = {
        { "sound", -1, {}, false, n, 0 },
        { "a number", n - 10, "42", false, n - 1, 1 },
        { "a node of two pages", 300, node, false, n + 1, 0 },
        { "the first kid a number", 0, "42", true, n - 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> told { 0 };
        std::atomic<int> toldLost { -1 };
        auto doc = PDFDocument::fromData(flatTree(n, c.bad, c.badPage));
        ASSERT_TRUE(doc);
        auto& center = NotificationCenter::defaultCenter();
        const auto token = center.addObserver(static_cast<const void*>(nullptr),
            PDFNotification::DidReloadPages, doc.get(), [&](const Notification& notification) {
                toldLost = notification.userInfo.value(QStringLiteral("lost")).toInt();
                ++told;
            });
        const bool checkedAtOpen = doc->pageTreeChecked();
        const int countAtOpen = doc->pageCount();
        const auto first = doc->pageAtIndex(0);
        const auto last = doc->pageAtIndex(doc->pageCount() - 1);
        ASSERT_TRUE(first);
        ASSERT_TRUE(last);
        ASSERT_TRUE(waitForPageTreeCheck(*doc));
        // Told after the check ends, once.
        const bool reread = c.pages != n && !c.checkedAtOpen;
        QElapsedTimer timer;
        timer.start();
        while (reread && told.load() == 0 && timer.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        center.removeObserver(token);
        EXPECT_EQ(checkedAtOpen, c.checkedAtOpen);
        // Unless read in full at open, the tree's own count holds until the
        // check finds otherwise.
        if (c.checkedAtOpen) {
            EXPECT_EQ(countAtOpen, c.pages);
        } else {
            EXPECT_TRUE(countAtOpen == n || countAtOpen == c.pages) << countAtOpen;
        }
        EXPECT_EQ(doc->pageCount(), c.pages);
        EXPECT_EQ(doc->pagesLostOnLoad(), c.lost);
        EXPECT_EQ(told.load(), reread ? 1 : 0);
        if (reread) {
            EXPECT_EQ(toldLost.load(), c.lost);
        }
        // The pages handed out before are still the document's.
        EXPECT_EQ(doc->indexForPage(first.get()), 0);
        EXPECT_EQ(doc->indexForPage(last.get()), doc->pageCount() - 1);
        for (int i = 0; i < doc->pageCount(); ++i)
            ASSERT_TRUE(doc->pageAtIndex(i)) << "page " << i;
        EXPECT_EQ(int(doc->pages().size()), c.pages);
    }
}

// The background work of a large file being opened (the page tree check, and
// what waits for the first page) starts once a page's content is drawn, not
// when it is merely read for drawing: the first page shown has the processor.
TEST(PDFErrorResult, BackgroundWorkWaitsForTheFirstPageDrawn)
{
    auto doc = PDFDocument::fromData(flatTree(3000, -1, {}));
    ASSERT_TRUE(doc);
    const auto first = doc->pageAtIndex(0);
    ASSERT_TRUE(first);
    (void)first->displayLists(true, true, false, nullptr);
    QElapsedTimer timer;
    timer.start();
    waitForFirstPageRead(*doc, std::chrono::milliseconds(150));
    EXPECT_GE(timer.elapsed(), 140) << "read for drawing, the first page let the background work start";

    PDFRenderOptions options;
    options.scale = 0.5;
    ASSERT_TRUE(first->render(options).ok());
    timer.restart();
    waitForFirstPageRead(*doc, std::chrono::milliseconds(20000));
    EXPECT_LT(timer.elapsed(), 10000) << "drawn, the first page did not let the background work start";
    EXPECT_TRUE(waitForPageTreeCheck(*doc));
}

// Asking for the pages lost finishes the check at once: a save that relies
// on it never writes fewer pages than the file holds without knowing.
TEST(PDFErrorResult, PagesLostAreKnownBeforeTheBackgroundCheckEnds)
{
    const int n = 3000;
    auto doc = PDFDocument::fromData(flatTree(n, n - 1, "42"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pagesLostOnLoad(), 1);
    EXPECT_TRUE(doc->pageTreeChecked());
    EXPECT_EQ(doc->pageCount(), n - 1);
}

// A process that reads a few pages and ends turns the background check off:
// no thread reads the page objects, and the tree is still checked in full
// when the pages lost are asked for.
TEST(PDFErrorResult, WithoutTheBackgroundCheckTreesAreCheckedWhenAsked)
{
    struct BackgroundCheckOff
    {
        BackgroundCheckOff() { Engine::setChecksPageTreesInBackground(false); }
        ~BackgroundCheckOff() { Engine::setChecksPageTreesInBackground(true); }
    } off;
    auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).count(); };
    const auto before = threads();
    auto doc = PDFDocument::fromData(flatTree(600, 590, "42"));
    ASSERT_TRUE(doc);
    EXPECT_LE(threads(), before); // (a thread of an earlier test may end meanwhile)
    EXPECT_FALSE(doc->pageTreeChecked());
    EXPECT_EQ(doc->pageCount(), 600);
    EXPECT_EQ(doc->pagesLostOnLoad(), 1);
    EXPECT_TRUE(doc->pageTreeChecked());
    EXPECT_EQ(doc->pageCount(), 599);
}

// A tree with a kid that names no object of the file, or a page listed
// twice, is read the careful way at once.
TEST(PDFErrorResult, KidsNamingNoObjectAreFoundAtOpen)
{
    for (const char* kid : { "9999 0 R", "4 0 R", "603 0 R" }) {
        SCOPED_TRACE(kid);
        auto doc = PDFDocument::fromData(flatTree(600, -1, {}, kid));
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->pageTreeChecked());
        EXPECT_EQ(doc->pageCount(), 600);
        EXPECT_EQ(doc->pagesLostOnLoad(), 1);
    }
}

namespace {

// One page whose content is 8 MB of drawing: copying it needs more memory
// than MemoryLimitAbove(1 MB) leaves.
QByteArray pageWithLargeContent()
{
    QByteArray content;
    while (content.size() < (8 << 20))
        content += "10 10 m 20 20 l S\n";
    return pdftest::rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream" });
}

// The layer's memory limit set to what it uses now plus some, while alive.
struct MemoryLimitAbove
{
    explicit MemoryLimitAbove(std::size_t headroom)
        : m_before(Engine::memoryLimit())
    {
        Engine::setMemoryLimit(Engine::memoryInUse() + headroom);
    }
    ~MemoryLimitAbove() { Engine::setMemoryLimit(m_before); }
    std::size_t m_before;
};

} // namespace

TEST(PDFErrorResult, ReadingWhatIsNoPdfGivesFailures)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("garbage.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(garbage, QByteArray(4096, 'x')));
    struct Case
    {
        const char* name;
        std::function<PDFResult<void>(PDFDocument&)> read;
    };
    const Case cases[] = {
        { "missing file",
            [&](PDFDocument& d) { return d.readFile(dir.filePath(QStringLiteral("none.pdf"))); } },
        { "file of garbage", [&](PDFDocument& d) { return d.readFile(garbage); } },
        { "garbage data", [](PDFDocument& d) { return d.readData(QByteArray(4096, 'x')); } },
        { "no data", [](PDFDocument& d) { return d.readData({}); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFDocument doc;
        PDFResult<void> read;
        EXPECT_NO_THROW(read = c.read(doc));
        EXPECT_FALSE(read.ok());
        EXPECT_FALSE(read.failure().message.isEmpty());
        EXPECT_EQ(doc.pageCount(), 0);
    }
    PDFDocument doc;
    EXPECT_TRUE(doc.readData(pdftest::makePdf({ QStringLiteral("one") })).ok());
    EXPECT_EQ(doc.pageCount(), 1);
}

// A page that cannot be inserted stays where it was: nothing leaves its
// document before the insertion is known to be possible.
TEST(PDFErrorResult, InsertionsThatCannotBeMadeLeaveBothDocumentsAsTheyWere)
{
    auto source = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("A"), QStringLiteral("B") }));
    auto target = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("T") }));
    ASSERT_TRUE(source && target);
    const auto b = source->pageAtIndex(1);
    struct Case
    {
        const char* name;
        std::shared_ptr<PDFPage> page;
        qint64 index;
        int code;
    };
    const Case cases[] = {
        { "index before the first", b, -1, PDFError::Range },
        { "index past the end", b, 2, PDFError::Range },
        { "far past the end", b, 1000000, PDFError::Range },
        { "no page", nullptr, 0, PDFError::Range },
        { "already there", target->pageAtIndex(0), 0, PDFError::Range },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFResult<void> inserted;
        EXPECT_NO_THROW(inserted = target->insertPage(c.page, c.index));
        EXPECT_FALSE(inserted.ok());
        EXPECT_EQ(inserted.failure().code, c.code);
        EXPECT_EQ(target->pageCount(), 1);
        ASSERT_EQ(source->pageCount(), 2);
        EXPECT_EQ(source->pageAtIndex(1), b);
        EXPECT_EQ(b->document(), source.get());
        EXPECT_EQ(b->string(), QStringLiteral("B"));
    }
    // The same page at a good index moves.
    EXPECT_TRUE(target->insertPage(b, 1).ok());
    EXPECT_EQ(target->pageAtIndex(1), b);
    EXPECT_EQ(source->pageCount(), 1);
}

TEST(PDFErrorResult, InsertingIntoALockedDocumentGivesAFailure)
{
    auto plain = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("x") }));
    ASSERT_TRUE(plain);
    PDFWriteOptions options;
    options.userPassword = QStringLiteral("secret");
    const PDFResult<QByteArray> bytes = plain->dataRepresentation(options);
    ASSERT_TRUE(bytes.ok()) << bytes.failure().message.toStdString();
    auto locked = PDFDocument::fromData(bytes.value());
    ASSERT_TRUE(locked && locked->isLocked());
    auto source = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("A") }));
    const auto page = source->pageAtIndex(0);
    const PDFResult<void> inserted = locked->insertPage(page, 0);
    EXPECT_FALSE(inserted.ok());
    EXPECT_EQ(inserted.failure().code, PDFError::Locked);
    EXPECT_EQ(page->document(), source.get());
    // Nor can a locked document be written.
    const PDFResult<QByteArray> written = locked->dataRepresentation();
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.failure().code, PDFError::Locked);
}

TEST(PDFErrorResult, WritingWithOverlongPasswordsGivesAFailure)
{
    auto doc = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("x") }));
    ASSERT_TRUE(doc);
    PDFWriteOptions options;
    options.ownerPassword = QString(128, QLatin1Char('p'));
    PDFResult<QByteArray> written = QByteArray();
    EXPECT_NO_THROW(written = doc->dataRepresentation(options));
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.failure().code, PDFError::Range);
    options.ownerPassword = QString(127, QLatin1Char('p'));
    EXPECT_TRUE(doc->dataRepresentation(options).ok());
}

// A page that cannot be copied (here: out of memory) gives a failure, alone
// or as a file of its own, and the document keeps it.
TEST(PDFErrorResult, PagesThatCannotBeCopiedGiveFailures)
{
    auto doc = PDFDocument::fromData(pageWithLargeContent());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 1);
    const auto page = doc->pageAtIndex(0);
    {
        MemoryLimitAbove limit(1 << 20);
        PDFResult<std::shared_ptr<PDFPage>> copy = std::shared_ptr<PDFPage>();
        EXPECT_NO_THROW(copy = page->copy());
        EXPECT_FALSE(copy.ok());
        EXPECT_EQ(copy.failure().code, PDFError::Memory);
        PDFResult<QByteArray> data = QByteArray();
        EXPECT_NO_THROW(data = page->dataRepresentation());
        EXPECT_FALSE(data.ok());
    }
    EXPECT_EQ(doc->pageAtIndex(0), page);
    EXPECT_TRUE(page->copy().ok());

    auto sound = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("fine") }));
    const PDFResult<std::shared_ptr<PDFPage>> good = sound->pageAtIndex(0)->copy();
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value()->document(), nullptr);
    EXPECT_EQ(good.value()->string(), QStringLiteral("fine"));
}

// A page that cannot be moved into another document goes back to its own.
TEST(PDFErrorResult, APageThatCannotBeMovedStaysInItsDocument)
{
    auto source = PDFDocument::fromData(pageWithLargeContent());
    auto target = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("T") }));
    ASSERT_TRUE(source && target);
    const auto page = source->pageAtIndex(0);
    PDFResult<void> inserted;
    {
        MemoryLimitAbove limit(1 << 20);
        inserted = target->insertPage(page, 0);
    }
    EXPECT_FALSE(inserted.ok());
    EXPECT_EQ(target->pageCount(), 1);
    ASSERT_EQ(source->pageCount(), 1);
    EXPECT_EQ(source->pageAtIndex(0), page);
    EXPECT_EQ(page->document(), source.get());
}

// A drawing cut short by its time limit inside an open clip and group is
// reported as cancelled, not as a broken page; the page then draws whole.
TEST(PDFErrorResult, ADrawingCutShortInsideAClipIsCancelled)
{
    QByteArray content = "q 0 0 200 200 re W n /G gs\n";
    for (int i = 0; i < 30000; ++i)
        content += "0.5 g 0 0 200 200 re f\n";
    content += "Q\n";
    const QByteArray doc
        = pdftest::rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
            " /Group << /S /Transparency >> /Resources << /ExtGState << /G << /ca 0.9 >> >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream" });
    auto d = PDFDocument::fromData(doc);
    ASSERT_TRUE(d);
    auto page = d->pageAtIndex(0);
    PDFRenderOptions quick;
    quick.scale = 0.05;
    ASSERT_TRUE(page->render(quick).ok()); // the page's drawing is recorded
    plat::LogCapture log;
    PDFRenderOptions slow;
    slow.scale = 8;
    slow.timeoutMs = 30;
    const auto cut = page->render(slow);
    ASSERT_FALSE(cut.ok()) << "the drawing ended within its time";
    EXPECT_TRUE(cut.failure().isCancelled()) << cut.failure().message.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("left on stack")));
    const auto whole = page->render(quick);
    ASSERT_TRUE(whole.ok());
    EXPECT_LT(qGray(whole.value().pixel(5, 5)), 200);
}

// A Type 3 glyph that draws a pattern that draws a glyph again: MuPDF runs
// such nested content without looking at the drawing's deadline, so the
// deadline reaches it through the allocations (a fuzzing finding; before,
// this page drew on for minutes).
TEST(PDFErrorResult, NestedType3GlyphsAndPatternsEndAtTheDeadline)
{
    const QString file = qEnvironmentVariable("VARNEL_TEST_DATA")
        + QStringLiteral("/../fuzz/pdf/crashes/type3-glyph-pattern-nesting.pdf");
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    auto d = PDFDocument::fromFile(file);
    ASSERT_TRUE(d);
    auto page = d->pageAtIndex(0);
    ASSERT_TRUE(page);
    PDFRenderOptions o;
    o.scale = 0.1;
    o.timeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const auto cut = page->render(o);
    EXPECT_LT(clock.elapsed(), 8000);
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.failure().isCancelled()) << cut.failure().message.toStdString();
    // The document is still sound: its other uses go on.
    EXPECT_EQ(d->pageCount(), 1);
    EXPECT_TRUE(d->dataRepresentation().ok());
}

namespace {

QString fuzzFinding(const char* name)
{
    return qEnvironmentVariable("VARNEL_TEST_DATA") + QStringLiteral("/../fuzz/pdf/crashes/")
        + QLatin1String(name);
}

// Written, whatever the layer reads of the damaged file must open again;
// or the write is refused and the file saved over stays as it was.
void documentWithoutCatalogIsNotWritten(const QString& source)
{
    ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.pdf"));
    ASSERT_TRUE(QFile::copy(source, path));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    in.close();

    auto d = PDFDocument::fromFile(path);
    ASSERT_TRUE(d);
    const auto written = d->dataRepresentation();
    if (written) {
        // Whatever is written must open again.
        QString error;
        EXPECT_TRUE(PDFDocument::fromData(written.value(), &error)) << error.toStdString();
        return;
    }
    EXPECT_TRUE(written.failure().message.contains(QStringLiteral("catalog")))
        << written.failure().message.toStdString();
    QString error;
    EXPECT_FALSE(d->writeToFile(path, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), original) << "the file saved over was changed";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left";
}

} // namespace

// A damaged file whose repaired catalog is a stream opens with no pages;
// written, it would be a file without a catalog that opens nowhere. The
// write is refused, and a save over the file leaves the file as it was (a
// fuzzing finding; before, the write reported success).
TEST(PDFErrorResult, DocumentWithoutCatalogIsNotWritten)
{
    // A repaired catalog that is a stream; one that calls itself a
    // cross-reference stream, which writers leave out.
    for (const char* name :
        { "written-without-catalog.pdf", "catalog-that-is-a-cross-reference-stream.pdf" }) {
        SCOPED_TRACE(name);
        documentWithoutCatalogIsNotWritten(fuzzFinding(name));
    }
}

// A page whose dictionary is gone in a damaged file cannot hold a note: the
// add is refused with nothing changed, and the document goes on (a fuzzing
// finding; before, the add threw out of the layer and ended the program).
TEST(PDFErrorResult, NoteOnPageWithoutDictionaryIsRefused)
{
    const QString source = fuzzFinding("note-on-page-without-dictionary.pdf");
    ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    auto d = PDFDocument::fromFile(source);
    ASSERT_TRUE(d);
    ASSERT_GE(d->pageCount(), 1);
    auto page = d->pageAtIndex(0);
    ASSERT_TRUE(page);
    const int pages = d->pageCount();
    const size_t before = page->annotations().size();
    auto note = std::make_shared<PDFAnnotation>(QRectF(10, 10, 10, 10), QStringLiteral("Square"));
    bool added = true;
    EXPECT_NO_THROW(added = page->addAnnotation(note));
    EXPECT_FALSE(added);
    EXPECT_FALSE(note->page());
    EXPECT_EQ(page->annotations().size(), before);
    // Put back (an undone removal) is refused as well.
    EXPECT_NO_THROW(added = page->putBackAnnotation(note, 0));
    EXPECT_FALSE(added);
    EXPECT_EQ(page->annotations().size(), before);
    EXPECT_EQ(d->pageCount(), pages);
}

// A damaged file that defines a page's object twice, the later copy cut
// short: the table leads to the sound copy, the repair that the first edit
// brings about takes the last. The page the user saw is saved with the
// rest, as it was read (a fuzzing finding; before, the written file had
// lost it).
TEST(PDFErrorResult, APageWhoseLaterCopyIsDamagedIsSavedAsRead)
{
    const QString source = fuzzFinding("page-whose-later-copy-is-damaged.pdf");
    ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    auto d = PDFDocument::fromFile(source);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pageCount(), 20);
    std::vector<QRectF> boxes;
    std::vector<int> turns;
    for (int i = 0; i < d->pageCount(); ++i) {
        boxes.push_back(d->pageAtIndex(i)->boundsForBox(PDFDisplayBox::Media));
        turns.push_back(d->pageAtIndex(i)->rotation());
    }
    auto note = std::make_shared<PDFAnnotation>(QRectF(10, 10, 10, 10), QStringLiteral("Square"));
    EXPECT_TRUE(d->pageAtIndex(0)->addAnnotation(note));
    const PDFResult<QByteArray> written = d->dataRepresentation();
    ASSERT_TRUE(written) << written.failure().message.toStdString();
    QString error;
    auto again = PDFDocument::fromData(written.value(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    ASSERT_EQ(again->pageCount(), 20);
    EXPECT_EQ(again->pagesLostOnLoad(), 0);
    for (int i = 0; i < again->pageCount(); ++i) {
        EXPECT_EQ(again->pageAtIndex(i)->boundsForBox(PDFDisplayBox::Media), boxes[size_t(i)]) << i;
        EXPECT_EQ(again->pageAtIndex(i)->rotation(), turns[size_t(i)]) << i;
    }
    EXPECT_EQ(again->pageAtIndex(0)->annotations().size(), 1u);
    // Every page of the tree is a page dictionary for other readers too
    // (qpdf's warnings, here the file's own damage, are not errors).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, written.value()));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
    ASSERT_TRUE(check.ran);
    EXPECT_NE(check.exitCode, 2) << check.report.toStdString();
}

// Page tree objects of a damaged file that say they are cross-reference or
// object streams are read as what the tree makes them (pages, nodes) and
// written as such: MuPDF's writer leaves out every object of those types, so
// the written file lost them (a fuzzing finding: a page defined first as a
// damaged object stream, then as a page).
TEST(PDFErrorResult, PageTreeObjectsTypedAsCrossReferenceDataAreKept)
{
    const QByteArray page = "/MediaBox [0 0 200 100] /Contents 3 0 R /Resources << /Font << /F1 << /Type "
                            "/Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    const QByteArray text = "<< /Length 40 >>\nstream\nBT /F1 12 Tf 10 10 Td (kept page) Tj ET\n\nendstream";
    struct Case
    {
        const char* name;
        QList<QByteArray> objects;
        int pages;
    };
    const Case cases[] = {
        { "leaf typed as object stream",
            { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 2 /Kids [4 0 R 5 0 R] >>", text,
                "<< /Type /Page /Parent 2 0 R " + page + " >>",
                "<< /Type /ObjStm /N 1 /First 4 /Parent 2 0 R " + page + " >>" },
            2 },
        { "leaf typed as cross-reference stream",
            { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 2 /Kids [4 0 R 5 0 R] >>", text,
                "<< /Type /XRef /Parent 2 0 R " + page + " >>",
                "<< /Type /Page /Parent 2 0 R " + page + " >>" },
            2 },
        { "node typed as object stream",
            { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 2 /Kids [4 0 R 5 0 R] >>", text,
                "<< /Type /Page /Parent 2 0 R " + page + " >>",
                "<< /Type /ObjStm /Parent 2 0 R /Count 1 /Kids [6 0 R] >>",
                "<< /Type /Page /Parent 5 0 R " + page + " >>" },
            2 },
        { "root typed as cross-reference stream",
            { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /XRef /Count 1 /Kids [4 0 R] >>", text,
                "<< /Type /Page /Parent 2 0 R " + page + " >>" },
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = PDFDocument::fromData(pdftest::rawPdf(c.objects));
        ASSERT_TRUE(d);
        ASSERT_EQ(d->pageCount(), c.pages);
        const PDFResult<QByteArray> written = d->dataRepresentation();
        ASSERT_TRUE(written) << written.failure().message.toStdString();
        auto again = PDFDocument::fromData(written.value());
        ASSERT_TRUE(again);
        ASSERT_EQ(again->pageCount(), c.pages);
        EXPECT_EQ(again->pagesLostOnLoad(), 0);
        for (int i = 0; i < c.pages; ++i) {
            EXPECT_EQ(again->pageAtIndex(i)->boundsForBox(PDFDisplayBox::Media), QRectF(0, 0, 200, 100)) << i;
            EXPECT_TRUE(again->pageAtIndex(i)->string().contains(QLatin1String("kept page"))) << i;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("written.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, written.value()));
        const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
        ASSERT_TRUE(check.ran);
        EXPECT_EQ(check.exitCode, 0) << check.report.toStdString();
    }
    // The fuzzing finding itself: its sixteen pages are written and read
    // again by every reader.
    const QString source = fuzzFinding("page-defined-again-over-an-object-stream.pdf");
    ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    auto d = PDFDocument::fromFile(source);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pageCount(), 16);
    const PDFResult<QByteArray> written = d->dataRepresentation();
    ASSERT_TRUE(written) << written.failure().message.toStdString();
    auto again = PDFDocument::fromData(written.value());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pageCount(), 16);
    EXPECT_EQ(again->pagesLostOnLoad(), 0);
}

// A turned page whose content array holds an object that is not a stream
// (a damaged file's) is turned upright without it: readers that refuse a
// content array with anything else in it read the written file.
TEST(PDFErrorResult, APageTurnedUprightLeavesOutContentThatIsNoStream)
{
    const QByteArray pdf = pdftest::rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 /Contents [4 0 R 5 0 R] >>",
        "<< /Length 15 >>\nstream\n0 0 m 90 90 l S\nendstream", "<< /Length 8 /Filter> /Type /XObject >>" });
    auto d = PDFDocument::fromData(pdf);
    ASSERT_TRUE(d);
    const auto upright = uprightCopyOfPage(*d->pageAtIndex(0));
    ASSERT_TRUE(upright);
    d->removePageAtIndex(0);
    ASSERT_TRUE(d->insertPage(upright, 0));
    const PDFResult<QByteArray> written = d->dataRepresentation();
    ASSERT_TRUE(written) << written.failure().message.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upright.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, written.value()));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
    ASSERT_TRUE(check.ran);
    EXPECT_NE(check.exitCode, 2) << check.report.toStdString();
    EXPECT_FALSE(check.report.contains(QLatin1String("non-stream"))) << check.report.toStdString();
    auto again = PDFDocument::fromData(written.value());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pageAtIndex(0)->rotation(), 0);
    EXPECT_FALSE(again->pageAtIndex(0)->render(PDFRenderOptions {}).value().isNull());
}

// A note added to a page whose tree the repair the edit brings about breaks
// (MuPDF cannot load the page any more) is added without an appearance of
// MuPDF's making, and the document goes on and is written with its pages (a
// fuzzing finding; before, making the appearance threw out of the layer
// and ended the program).
TEST(PDFErrorResult, NoteOnPageWhoseTreeTheRepairBreaksIsAdded)
{
    const QString source = fuzzFinding("note-on-page-whose-tree-the-repair-breaks.pdf");
    ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    auto d = PDFDocument::fromFile(source);
    ASSERT_TRUE(d);
    ASSERT_GE(d->pageCount(), 1);
    auto page = d->pageAtIndex(0);
    ASSERT_TRUE(page);
    const int pages = d->pageCount();
    const size_t before = page->annotations().size();
    auto note = std::make_shared<PDFAnnotation>(QRectF(10, 10, 10, 10), QStringLiteral("Text"));
    bool added = false;
    EXPECT_NO_THROW(added = page->addAnnotation(note));
    EXPECT_TRUE(added);
    EXPECT_EQ(page->annotations().size(), before + 1);
    EXPECT_EQ(d->pageCount(), pages);
    const PDFResult<QByteArray> written = d->dataRepresentation();
    if (written) {
        QString error;
        auto again = PDFDocument::fromData(written.value(), &error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(again->pageCount(), pages);
    }
}
