/*
 * Checks the PDF layer end to end: opening, page identity and moves, page set-up, labels,
 * attributes, encryption, writing, search and logging. Most tests build a small PDF in memory, act
 * on the document, then write it and open the result again, so that what is checked is the file
 * and not the object that wrote it. Some also ask the qpdf, pdftotext and mutool tools for an
 * outside opinion on the written file. Tests on corpus files first require the corpus. The page
 * and document factories are set for the whole engine, so the test that changes them puts them
 * back before it ends.
 */
#include "platform/pdf/PDFDocument.h"
#include "PdfTestUtil.h"
#include "platform/base/Log.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFKeywords.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFPageLabels.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdf/Render.h"
#include "tests/support/Corpus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace plat;

namespace {

// Makes one page for each text, in order. A failure is recorded with EXPECT, which does not stop
// the test, so the result can still be null and callers that go on to use it may want an ASSERT of
// their own.
std::shared_ptr<PDFDocument> docOf(const QStringList& texts)
{
    QString err;
    auto d = PDFDocument::fromData(pdftest::makePdf(texts), &err);
    EXPECT_TRUE(d) << err.toStdString();
    return d;
}

// Returns null when the corpus has no entry of this name, as well as when the file fails to open.
// Call it after VARNEL_REQUIRE_CORPUS.
std::shared_ptr<PDFDocument> corpusDoc(const char* name)
{
    const auto e = varnel::test::corpusEntry(QString::fromLatin1(name));
    if (!e)
        return nullptr;
    return PDFDocument::fromFile(e->path);
}

} // namespace

TEST(PDFDocument, OpensDataAndFailsCleanlyOnBadInput)
{
    auto d = docOf({ QStringLiteral("Alpha page"), QStringLiteral("Beta page") });
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pageCount(), 2);
    EXPECT_FALSE(d->isEncrypted());
    // The levels used throughout these tests: 0 while locked, 1 with user rights, 2 with full
    // rights. An unencrypted document has full rights from the start.
    EXPECT_EQ(d->permissionsStatus(), 2);
    EXPECT_TRUE(d->allowsCopying());
    EXPECT_EQ(d->pageAtIndex(1)->string(), QStringLiteral("Beta page"));
    // An index out of range on either side gives null here and does not throw, unlike
    // exchangePageAtIndex below.
    EXPECT_EQ(d->pageAtIndex(2), nullptr);
    EXPECT_EQ(d->pageAtIndex(-1), nullptr);
    // The document's string is the text of its pages joined with nothing between them.
    EXPECT_EQ(d->string(), QStringLiteral("Alpha pageBeta page"));

    QString err;
    EXPECT_EQ(PDFDocument::fromFile(QStringLiteral("/nonexistent/none.pdf"), &err), nullptr);
    EXPECT_FALSE(err.isEmpty());
    // Two kinds of bad data: bytes with no PDF structure at all, and no bytes. Both must come back
    // as null.
    EXPECT_EQ(PDFDocument::fromData(QByteArray(4096, 'x'), &err), nullptr);
    EXPECT_EQ(PDFDocument::fromData(QByteArray(), &err), nullptr);
}

// Pages are compared as shared pointers, so each check asks for the very same object and not just
// an equal page. The order in the first document goes One Two Three, One Three, Two One Three,
// Three One Two, and at last Three Two once One has moved to the other document.
TEST(PDFDocument, PagesKeepIdentityThroughRemoveInsertExchangeAndMoves)
{
    auto a = docOf({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") });
    auto b = docOf({ QStringLiteral("Other") });
    auto one = a->pageAtIndex(0), two = a->pageAtIndex(1), three = a->pageAtIndex(2);

    auto removed = a->removePageAtIndex(1);
    EXPECT_EQ(removed, two);
    // A removed page has no document, but the pointer held here keeps it alive and usable, which
    // is what lets it be inserted again.
    EXPECT_EQ(two->document(), nullptr);
    EXPECT_EQ(two->string(), QStringLiteral("Two")); // a held page still reads
    EXPECT_EQ(a->indexForPage(two.get()), PDFNotFound);
    a->insertPage(two, 0);
    EXPECT_EQ(a->pageAtIndex(0), two);
    a->exchangePageAtIndex(0, 2);
    EXPECT_EQ(a->pageAtIndex(0), three);
    EXPECT_EQ(a->pageAtIndex(2), two);
    // Two is already in this document, so inserting it again is refused through the result. An
    // exchange with index 3 of three pages throws instead. Callers have to handle both ways of
    // failing.
    EXPECT_FALSE(a->insertPage(two, 0).ok());
    EXPECT_THROW(a->exchangePageAtIndex(0, 3), PDFError);

    // Into another document: the same object, now there.
    b->insertPage(one, 1);
    EXPECT_EQ(a->pageCount(), 2);
    EXPECT_EQ(b->pageAtIndex(1), one);
    EXPECT_EQ(one->document(), b.get());
    EXPECT_EQ(one->string(), QStringLiteral("One"));

    // Both documents are written and read again, because the moves must reach the page trees in
    // the files as well as the lists of page objects.
    auto reread = PDFDocument::fromData(b->dataRepresentation().value());
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->pageCount(), 2);
    EXPECT_EQ(reread->pageAtIndex(0)->string(), QStringLiteral("Other"));
    EXPECT_EQ(reread->pageAtIndex(1)->string(), QStringLiteral("One"));
    auto rereadA = PDFDocument::fromData(a->dataRepresentation().value());
    ASSERT_EQ(rereadA->pageCount(), 2);
    EXPECT_EQ(rereadA->pageAtIndex(0)->string(), QStringLiteral("Three"));
    EXPECT_EQ(rereadA->pageAtIndex(1)->string(), QStringLiteral("Two"));
}

// Guards indexForPage against answering from a remembered position. Such an answer could be right
// during a walk in order and wrong as soon as pages move.
TEST(PDFDocument, IndexForPageStaysRightAfterWalksAndReorders)
{
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts << QStringLiteral("Page %1").arg(i);
    auto a = docOf(texts);
    auto b = docOf({ QStringLiteral("Other one"), QStringLiteral("Other two") });
    // Walks forwards and then backwards, so that the place found last lies just before the wanted
    // page in one pass and just after it in the other.
    const auto check = [&](const PDFDocument& d) {
        for (int i = 0; i < d.pageCount(); ++i)
            EXPECT_EQ(d.indexForPage(d.pageAtIndex(i).get()), i);
        for (int i = d.pageCount() - 1; i >= 0; --i)
            EXPECT_EQ(d.indexForPage(d.pageAtIndex(i).get()), i);
    };
    check(*a);
    // A walk over another document, then pages moved under the last place
    // found: every answer still comes from where the page is now.
    check(*b);
    // The page is at index 1 of its own document, but the question is put to another one, so its
    // position there must not leak into the answer.
    EXPECT_EQ(a->indexForPage(b->pageAtIndex(1).get()), PDFNotFound);
    auto last = a->pageAtIndex(5);
    // Makes index 5 the place found last, just before the exchange puts this page at 0.
    EXPECT_EQ(a->indexForPage(last.get()), 5);
    a->exchangePageAtIndex(5, 0);
    EXPECT_EQ(a->indexForPage(last.get()), 0);
    auto moved = a->removePageAtIndex(0);
    EXPECT_EQ(a->indexForPage(moved.get()), PDFNotFound);
    // With pages numbered from 0, the exchange gave 5 1 2 3 4 0 and the removal 1 2 3 4 0.
    // Inserting at 3 gives 1 2 3 5 4 0, so the page must be found at 3.
    ASSERT_TRUE(a->insertPage(moved, 3).ok());
    EXPECT_EQ(a->indexForPage(moved.get()), 3);
    check(*a);
    EXPECT_EQ(a->indexForPage(nullptr), PDFNotFound);
}

namespace {

// A flat page tree of n pages (media box widths 100, 101, ...) labelled
// P-1, P-2, ... from /PageLabels: the layer makes its pages when first asked.
QByteArray labelledFlatPdf(int n)
{
    // Object numbers follow the list, counting from 1: the catalog is 1, the page tree is 2 and
    // page i is 3 + i. The second entry is only a placeholder until the list of kids is known.
    // Adding an object ahead of the pages would shift all these references.
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /D /P (P-) >>] >> >>", QByteArray()
    };
    QByteArray kids;
    for (int i = 0; i < n; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(100 + i) + " 200] >>";
    }
    // For n = 2 this gives /Kids [3 0 R 4 0 R ] and /Count 2, with media boxes 100 and 101 wide.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>";
    return pdftest::rawPdf(objects);
}

} // namespace

TEST(PDFDocument, PageSetupRunsOnceOnEveryMadePageBeforeItIsHandedOut)
{
    auto d = PDFDocument::fromData(labelledFlatPdf(6));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->pageCount(), 6);
    auto first = d->pageAtIndex(0);
    // What the set-up saw for one page at the moment it ran. The values are kept as they were
    // then, so they can be compared after the pages have moved.
    struct Seen
    {
        int runs = 0;
        qint64 index = -1;
        QString label;
    };
    std::map<const PDFPage*, Seen> seen;
    // The set-up asks the page for its document, index and label, so a page must already be in its
    // place in the document when the set-up is called.
    d->setPageSetup([&](PDFPage& page) {
        Seen& s = seen[&page];
        ++s.runs;
        s.index = page.document()->indexForPage(&page);
        s.label = page.label();
    });
    // The page made before gets it at once; the others only when made.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[first.get()].label, QStringLiteral("P-1"));
    auto fifth = d->pageAtIndex(4);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[fifth.get()].index, 4);
    EXPECT_EQ(seen[fifth.get()].label, QStringLiteral("P-5"));
    // Asking again returns the page already made, and the set-up does not run a second time.
    EXPECT_EQ(d->pageAtIndex(4), fifth);
    EXPECT_EQ(seen[fifth.get()].runs, 1);

    // A change of the page tree makes every page first: each got its set-up
    // where the file had it. A page from elsewhere gets none.
    auto other = PDFDocument::fromData(labelledFlatPdf(1));
    // The page inserted at 0 pushes the six others to 1 to 6. The page now at i was at i - 1 when
    // it was set up, and carries the label P-i: the one now at 1 recorded index 0 and label P-1.
    ASSERT_TRUE(d->insertPage(other->pageAtIndex(0), 0).ok());
    EXPECT_EQ(seen.size(), 6u);
    for (int i = 1; i < d->pageCount(); ++i) {
        const Seen& s = seen[d->pageAtIndex(i).get()];
        EXPECT_EQ(s.runs, 1) << i;
        EXPECT_EQ(s.index, i - 1) << i;
        EXPECT_EQ(s.label, QStringLiteral("P-%1").arg(i)) << i;
    }
    // The inserted page was made by the other document, which has no set-up, and joining this one
    // does not run it late.
    EXPECT_EQ(seen.count(d->pageAtIndex(0).get()), 0u);

    // Ended by an empty set-up, and by reading other contents.
    auto e = PDFDocument::fromData(labelledFlatPdf(3));
    int runs = 0;
    // The count goes like this: page 0 is made, 1; the set-up is cleared and page 1 is made, still
    // 1; a new set-up runs on both made pages, 3; readData ends it, so making page 2 leaves 3.
    e->setPageSetup([&](PDFPage&) { ++runs; });
    e->pageAtIndex(0);
    e->setPageSetup({});
    e->pageAtIndex(1);
    EXPECT_EQ(runs, 1);
    e->setPageSetup([&](PDFPage&) { ++runs; });
    EXPECT_EQ(runs, 3); // again on the two pages made
    ASSERT_TRUE(e->readData(labelledFlatPdf(3)).ok());
    e->pageAtIndex(2);
    EXPECT_EQ(runs, 3);
}

TEST(PDFDocument, RotatedPagesAreCountedWithoutMakingThePages)
{
    // Inherited 270 from the tree, 0 and 90 of their own, 450 read as 90.
    const QByteArray pdf = pdftest::rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /Rotate 270 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Rotate 0 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Rotate 450 >>" });
    // Three of the four pages count as rotated: the inherited 270, the 90 and the 450. The second
    // page's own 0 overrides the tree's 270.
    auto d = PDFDocument::fromData(pdf);
    ASSERT_TRUE(d);
    int made = 0;
    // Used only as a counter of pages made, to show that rotatedPageCount reads the page tree
    // without creating page objects.
    d->setPageSetup([&](PDFPage&) { ++made; });
    EXPECT_EQ(d->rotatedPageCount(), 3);
    EXPECT_EQ(made, 0);
    // Made pages answer from their own state.
    d->pageAtIndex(2)->setRotation(0);
    EXPECT_EQ(made, 1);
    // The count now mixes two sources: the made page answers with its new 0, the three others
    // still from the file, which leaves 270 and 450.
    EXPECT_EQ(d->rotatedPageCount(), 2);
    std::vector<int> rotations;
    for (const auto& page : d->pages())
        rotations.push_back(page->rotation());
    EXPECT_EQ(rotations, std::vector<int>({ 270, 0, 0, 90 }));
}

// Two threads ask for page 3. The set-up started by the first one holds on until the second has
// asked, and the second then checks that the set-up had finished by the time it got the page.
TEST(PDFDocument, APageIsNotHandedToAnotherThreadBeforeItsSetupEnds)
{
    auto d = PDFDocument::fromData(labelledFlatPdf(6));
    ASSERT_TRUE(d);
    std::mutex mutex;
    std::set<const PDFPage*> done;
    std::atomic<bool> started { false }, asking { false };
    d->setPageSetup([&](PDFPage& page) {
        // Only page 3 waits. The waits for the other thread end after five seconds, so a missed
        // signal makes the test go on and not hang.
        if (page.document()->indexForPage(&page) == 3) {
            started = true;
            // Long enough for the other thread to ask for the page meanwhile.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!asking && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            // The flag is set just before the other thread calls pageAtIndex, so these 50
            // milliseconds give it time to get into the call while the set-up is still running.
            const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            while (std::chrono::steady_clock::now() < grace)
                std::this_thread::yield();
        }
        std::lock_guard lock(mutex);
        // This is the last step of the set-up. A page handed out early would therefore be missing
        // from the set when the other thread looks.
        done.insert(&page);
    });
    bool setUpWhenHad = false;
    std::thread other([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!started && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        asking = true;
        const auto page = d->pageAtIndex(3);
        std::lock_guard lock(mutex);
        // The lock is taken only after pageAtIndex has returned. Holding it during the call could
        // block the set-up, which needs the same mutex to finish.
        setUpWhenHad = page && done.count(page.get()) == 1;
    });
    const auto page = d->pageAtIndex(3);
    other.join();
    // Shows that the set-up for page 3 really ran, without which the check on the other thread
    // would say nothing about the order.
    EXPECT_TRUE(started);
    EXPECT_TRUE(setUpWhenHad);
    EXPECT_EQ(d->pageAtIndex(3), page);
}

TEST(PDFDocument, FactoriesMakeEveryDocumentAndPage)
{
    struct MyPage : PDFPage
    {
    };
    struct MyDoc : PDFDocument
    {
    };
    Engine::setPageFactory([] { return std::make_shared<MyPage>(); });
    Engine::setDocumentFactory([] { return std::make_shared<MyDoc>(); });
    auto d = docOf({ QStringLiteral("x") });
    EXPECT_TRUE(dynamic_cast<MyDoc*>(d.get()));
    EXPECT_TRUE(dynamic_cast<MyPage*>(d->pageAtIndex(0).get()));
    // Copies and pages made from an image go through the page factory too, not just pages read
    // from a file.
    EXPECT_TRUE(dynamic_cast<MyPage*>(d->pageAtIndex(0)->copy().value().get()));
    EXPECT_TRUE(dynamic_cast<MyPage*>(PDFPage::fromImage(QImage(10, 10, QImage::Format_RGB32)).get()));
    // An empty function brings back the default factory. Without this, later tests in the same
    // process would get MyPage and MyDoc, whose types are local to this test.
    Engine::setPageFactory({});
    Engine::setDocumentFactory({});
    EXPECT_FALSE(dynamic_cast<MyPage*>(docOf({ QStringLiteral("x") })->pageAtIndex(0).get()));
}

TEST(PDFDocument, AttributesRoundTripThroughWriting)
{
    auto d = docOf({ QStringLiteral("x") });
    // Whole seconds in UTC, since a PDF date string has no place for fractions and the comparison
    // below asks for the same instant.
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());
    d->setDocumentAttributes({ { PDFDocumentAttribute::Title, QStringLiteral("Grüße, Welt") },
        { PDFDocumentAttribute::Author, QStringLiteral("Zoë") },
        { PDFDocumentAttribute::Keywords, QStringList { QStringLiteral("a b"), QStringLiteral("c") } },
        { PDFDocumentAttribute::CreationDate, when } });
    auto r = PDFDocument::fromData(d->dataRepresentation().value());
    const QVariantMap m = r->documentAttributes();
    EXPECT_EQ(m.value(PDFDocumentAttribute::Title).toString(), QStringLiteral("Grüße, Welt"));
    EXPECT_EQ(m.value(PDFDocumentAttribute::Author).toString(), QStringLiteral("Zoë"));
    EXPECT_EQ(m.value(PDFDocumentAttribute::Keywords).toStringList(),
        (QStringList { QStringLiteral("a b"), QStringLiteral("c") }));
    EXPECT_EQ(m.value(PDFDocumentAttribute::CreationDate).toDateTime(), when);
    // An attribute that was not set stays absent from the map and is not present with an empty
    // value.
    EXPECT_FALSE(m.contains(PDFDocumentAttribute::Subject));
}

// The keywords entry: what the program writes reads back as the list it
// was; what other programs write (commas or semicolons between keywords)
// reads as their keywords.
TEST(PDFDocument, KeywordsReadBackAsTheyWereWritten)
{
    // Keywords chosen to be hard to tell apart once joined in a single string: they contain the
    // separators, quotes or outer spaces, or have no text at all. Each list must keep its number
    // of entries as well as their text.
    const QList<QStringList> lists = {
        { QStringLiteral("alpha, beta"), QStringLiteral("gamma; delta") },
        { QStringLiteral("\"quoted\""), QStringLiteral(" spaced "), QString(), QStringLiteral("plain") },
        { QString() },
    };
    for (const QStringList& keywords : lists) {
        auto d = docOf({ QStringLiteral("x") });
        d->setDocumentAttributes({ { PDFDocumentAttribute::Keywords, keywords } });
        auto r = PDFDocument::fromData(d->dataRepresentation().value());
        EXPECT_EQ(r->documentAttributes().value(PDFDocumentAttribute::Keywords).toStringList(), keywords)
            << PDFKeywords::join(keywords).toStdString();
    }
    // The reading rules by example: commas and semicolons separate, outer spaces are trimmed and
    // empty pieces dropped, so \" one two ,, three \" gives two keywords. Quotes protect a
    // separator and are removed, so \"x, y\" z stays one keyword. A quote that is not closed runs
    // to the end.
    const struct
    {
        const char* written;
        QStringList read;
    } others[] = {
        { "a, b,c", { "a", "b", "c" } },
        { "a; b;c", { "a", "b", "c" } },
        { " one two ,, three ", { "one two", "three" } },
        { "\"x, y\" z, w", { "x, y z", "w" } },
        { "\"unended, tail", { "unended, tail" } },
        { "", {} },
    };
    for (const auto& o : others)
        EXPECT_EQ(PDFKeywords::split(QString::fromUtf8(o.written)), o.read) << o.written;
}

TEST(PDFDocument, PageLabelsFromTheFileElseNumbers)
{
    VARNEL_REQUIRE_CORPUS();
    auto d = corpusDoc("page-labels-test.pdf");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pageAtIndex(0)->label(), QStringLiteral("i"));
    auto tree = corpusDoc("page-labels-num-tree.pdf");
    ASSERT_TRUE(tree);
    QStringList labels;
    for (int i = 0; i < tree->pageCount(); ++i)
        labels << tree->labelForPageIndex(i);
    EXPECT_EQ(labels.size(), 30);
    // As many different labels as pages means that no page got its neighbour's label.
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), 30) << labels.join(u',').toStdString();
    auto plain = docOf({ QStringLiteral("a"), QStringLiteral("b") });
    // Without labels in the file, the label is the page number counted from 1, so index 1 reads as
    // 2.
    EXPECT_EQ(plain->pageAtIndex(1)->label(), QStringLiteral("2"));
}

// Written labels read back exactly, page by page, in as few ranges as the
// numbering allows; labels that are the page numbers leave no entry.
TEST(PDFDocument, WrittenPageLabelsReadBackPageByPage)
{
    // The labels to write for six pages, and the fewest ranges that can express them.
    struct Case
    {
        QStringList labels;
        int ranges; // 0: no /PageLabels
    };
    const auto L = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* s : list)
            out << QString::fromUtf8(s);
        return out;
    };
    // A new range starts where the style, the prefix or the counting breaks. In the second case
    // iii stands alone, i and ii go together, iv does not follow ii, and 1 and 2 change the style,
    // which makes four. Repeated labels such as Cover can share a range that has a prefix and no
    // number.
    const Case cases[] = {
        { L({ "1", "2", "3", "4", "5", "6" }), 0 },
        { L({ "iii", "i", "ii", "iv", "1", "2" }), 4 },
        { L({ "i", "ii", "iii", "1", "2", "3" }), 2 },
        { L({ "A-1", "A-2", "A-3", "B-IV", "B-V", "B-VI" }), 2 },
        { L({ "3", "1", "2", "7", "8", "9" }), 3 },
        { L({ "007", "Cover", "Cover", "", "\u0664", "Appendix" }), 5 },
        { L({ "x", "xi", "c", "Mix", "2.9", "2.10" }), 4 },
    };
    for (const Case& c : cases) {
        const std::string name = c.labels.join(u',').toStdString();
        auto d = docOf(L({ "a", "b", "c", "d", "e", "f" }));
        ASSERT_TRUE(d);
        setPageLabels(*d, c.labels);
        EXPECT_EQ(hasPageLabels(*d), c.ranges > 0) << name;
        auto r = PDFDocument::fromData(d->dataRepresentation().value());
        ASSERT_TRUE(r) << name;
        QStringList read;
        for (int i = 0; i < r->pageCount(); ++i)
            read << r->pageAtIndex(i)->label();
        EXPECT_EQ(read, c.labels) << name;
        const QByteArray file = r->dataRepresentation().value();
        // Counts the ranges in the written bytes, as each has one dictionary in the /Nums array.
        // This relies on the array and its dictionaries being written in place, and on no label
        // holding a closing bracket, where the count would stop.
        const qsizetype at = file.indexOf("/Nums");
        EXPECT_EQ(at < 0 ? 0 : file.mid(at, file.indexOf(']', at) - at).count("<<"), c.ranges) << name;
    }
}

TEST(PDFDocument, EncryptedFilesOpenLockedAndUnlockByLevel)
{
    VARNEL_REQUIRE_CORPUS();
    // Whether the file needs a password to open, and the permission level expected once it is open
    // with user rights.
    struct Case
    {
        const char* file;
        bool locked;
        int statusAfterUser;
    };
    // The owner-only file is the odd one: it opens without a password, yet only with user rights.
    for (const Case& c : { Case { "enc-aes128-user-owner.pdf", true, 1 },
             Case { "enc-aes256-acrobat-user-view-owner-master.pdf", true, 1 },
             Case { "enc-rc4-128-owner-only.pdf", false, 1 },
             Case { "enc-aes256-r6-utf8-password.pdf", true, 1 } }) {
        SCOPED_TRACE(c.file);
        const auto e = varnel::test::corpusEntry(QString::fromLatin1(c.file));
        ASSERT_TRUE(e);
        auto d = PDFDocument::fromFile(e->path);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isEncrypted());
        EXPECT_EQ(d->isLocked(), c.locked);
        if (c.locked) {
            EXPECT_EQ(d->permissionsStatus(), 0);
            // A locked document opens as an object but shows no pages, so a count of 0 does not
            // mean that the file is empty.
            EXPECT_EQ(d->pageCount(), 0);
            EXPECT_FALSE(d->unlockWithPassword(QStringLiteral("wrong")));
            EXPECT_TRUE(d->unlockWithPassword(e->userPassword));
        }
        EXPECT_EQ(d->permissionsStatus(), c.statusAfterUser);
        EXPECT_GT(d->pageCount(), 0);
        // Some corpus entries have no owner password or record it as unknown. The step up to full
        // rights can be tried only where it is known.
        if (!e->ownerPassword.isEmpty() && e->ownerPassword != QLatin1String("unknown")) {
            // Unlocking works again on a document that is already open, and raises the level from
            // 1 to 2.
            EXPECT_TRUE(d->unlockWithPassword(e->ownerPassword));
            EXPECT_EQ(d->permissionsStatus(), 2);
            EXPECT_TRUE(d->allowsCopying());
            EXPECT_TRUE(d->allowsPrinting());
        }
    }
    auto restricted = corpusDoc("enc-rc4-128-owner-only.pdf");
    EXPECT_FALSE(restricted->allowsCopying());
}

TEST(PDFDocument, WritesWithPasswordsAndPermissions)
{
    QTemporaryDir dir;
    auto d = docOf({ QStringLiteral("Secret text") });
    const QString path = dir.filePath(QStringLiteral("enc.pdf"));
    PDFWriteOptions o;
    o.userPassword = QStringLiteral("userpw");
    o.ownerPassword = QStringLiteral("ownerpw");
    o.allowsCopying = false;
    QString err;
    ASSERT_TRUE(d->writeToFile(path, o, &err)) << err.toStdString();
    // The outside check comes first, so that a mistake shared by the writer and the reader cannot
    // pass unnoticed.
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path, QStringLiteral("userpw"));
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    auto r = PDFDocument::fromFile(path);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isLocked());
    EXPECT_TRUE(r->unlockWithPassword(QStringLiteral("userpw")));
    EXPECT_EQ(r->permissionsStatus(), 1);
    EXPECT_FALSE(r->allowsCopying());
    // Printing was left alone in the options, so it stays allowed. Only what is switched off is
    // restricted.
    EXPECT_TRUE(r->allowsPrinting());
    EXPECT_EQ(r->pageAtIndex(0)->string(), QStringLiteral("Secret text"));
    EXPECT_TRUE(r->unlockWithPassword(QStringLiteral("ownerpw")));
    EXPECT_TRUE(r->allowsCopying());

    // Owner password alone: opens without asking, keeps the restriction.
    PDFWriteOptions ownerOnly;
    ownerOnly.ownerPassword = QStringLiteral("ownerpw");
    ownerOnly.allowsPrinting = false;
    ASSERT_TRUE(d->writeToFile(path, ownerOnly));
    auto r2 = PDFDocument::fromFile(path);
    EXPECT_FALSE(r2->isLocked());
    EXPECT_EQ(r2->permissionsStatus(), 1);
    EXPECT_FALSE(r2->allowsPrinting());
}

TEST(PDFDocument, KeepsTheFilesOwnEncryptionWhenAsked)
{
    QTemporaryDir dir;
    auto d = docOf({ QStringLiteral("Secret text"), QStringLiteral("More") });
    const QString path = dir.filePath(QStringLiteral("enc.pdf"));
    PDFWriteOptions o;
    o.userPassword = QStringLiteral("userpw");
    o.ownerPassword = QStringLiteral("ownerpw");
    o.allowsPrinting = false;
    ASSERT_TRUE(d->writeToFile(path, o));

    // Opened with the user password, edited, written again keeping it.
    auto r = PDFDocument::fromFile(path);
    // Only the user password is given. That has to be enough to edit the document and to write it
    // with the same encryption.
    ASSERT_TRUE(r->unlockWithPassword(QStringLiteral("userpw")));
    r->removePageAtIndex(1);
    const QString again = dir.filePath(QStringLiteral("again.pdf"));
    PDFWriteOptions keep;
    keep.keepsEncryption = true;
    QString err;
    ASSERT_TRUE(r->writeToFile(again, keep, &err)) << err.toStdString();
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(again, QStringLiteral("ownerpw"));
    EXPECT_TRUE(check.passed()) << check.report.toStdString();

    auto back = PDFDocument::fromFile(again);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isLocked());
    EXPECT_FALSE(back->unlockWithPassword(QStringLiteral("wrong")));
    ASSERT_TRUE(back->unlockWithPassword(QStringLiteral("userpw")));
    EXPECT_EQ(back->pageCount(), 1);
    EXPECT_EQ(back->pageAtIndex(0)->string(), QStringLiteral("Secret text"));
    EXPECT_FALSE(back->allowsPrinting());
    // The owner password was not given to the document that wrote this file, so it must have been
    // carried over from the encryption of the source.
    ASSERT_TRUE(back->unlockWithPassword(QStringLiteral("ownerpw")));
    EXPECT_EQ(back->permissionsStatus(), 2);

    // Without the option the copy is written plain; a plain file ignores it.
    ASSERT_TRUE(r->writeToFile(again, {}));
    EXPECT_FALSE(PDFDocument::fromFile(again)->isEncrypted());
    // This document was written with passwords above, but that did not make the document itself
    // encrypted. There is nothing to keep, and the copy is plain.
    ASSERT_TRUE(d->writeToFile(again, keep));
    EXPECT_FALSE(PDFDocument::fromFile(again)->isEncrypted());
}

// A document the writing changes nothing of is written as it is; it stays as
// it was: read from its encrypted file as needed, written with other
// passwords, it still reads its pages, keeps its own encryption when asked,
// and is written plain without.
TEST(PDFDocument, WritingADocumentAsItIsLeavesItAsItWas)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.pdf"));
    PDFWriteOptions first;
    first.userPassword = QStringLiteral("userpw");
    first.ownerPassword = QStringLiteral("ownerpw");
    ASSERT_TRUE(docOf({ QStringLiteral("Secret text"), QStringLiteral("More"), QStringLiteral("Third") })
                    ->writeToFile(source, first));
    auto d = PDFDocument::fromFile(source);
    // Unlocked but not changed from here on. An edit would take the writes below off the path this
    // test is about.
    ASSERT_TRUE(d && d->unlockWithPassword(QStringLiteral("userpw")));

    // Written with the options, checked, and read back.
    const auto writeAndCheck = [&](const char* name, const PDFWriteOptions& o, const QString& password) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString err;
        EXPECT_TRUE(d->writeToFile(path, o, &err)) << err.toStdString();
        EXPECT_TRUE(plat::testing::qpdfCheck(path, password).passed()) << name;
        // Line and page breaks are folded into single spaces, so only the words and their order
        // count. A failed extraction falls back to an empty text, which cannot match.
        EXPECT_EQ(plat::testing::pdftotextText(path, password).value_or(QString()).simplified(),
            QStringLiteral("Secret text More Third"))
            << name;
        // The file is opened afresh, so an encrypted one comes back locked and the caller can try
        // passwords on it.
        return PDFDocument::fromFile(path);
    };
    PDFWriteOptions otherPasswords;
    otherPasswords.userPassword = QStringLiteral("newuser");
    otherPasswords.ownerPassword = QStringLiteral("newowner");
    auto written = writeAndCheck("other.pdf", otherPasswords, QStringLiteral("newuser"));
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->unlockWithPassword(QStringLiteral("userpw")));
    EXPECT_TRUE(written->unlockWithPassword(QStringLiteral("newowner")));

    // The document reads on from its own file, with its own key.
    EXPECT_EQ(d->pageAtIndex(2)->string(), QStringLiteral("Third"));

    PDFWriteOptions keep;
    keep.keepsEncryption = true;
    auto back = writeAndCheck("kept.pdf", keep, QStringLiteral("userpw"));
    ASSERT_TRUE(back);
    // The write with new passwords came first on purpose: those passwords must not become the
    // encryption that a later write keeps.
    EXPECT_FALSE(back->unlockWithPassword(QStringLiteral("newuser")));
    ASSERT_TRUE(back->unlockWithPassword(QStringLiteral("userpw")));
    EXPECT_EQ(back->pageAtIndex(1)->string(), QStringLiteral("More"));

    auto plain = writeAndCheck("plain.pdf", {}, {});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isEncrypted());
}

TEST(PDFDocument, FailedWriteLeavesTheTargetUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.pdf"));
    {
        // The inner scope closes the file, so its contents are on disk before the write is tried.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original");
    }
    auto d = docOf({ QStringLiteral("x") });
    PDFWriteOptions tooLong;
    // A password of 200 characters makes the write fail after the target has been named, which is
    // the moment when the file there could be damaged.
    tooLong.userPassword = QString(200, QLatin1Char('p'));
    QString err;
    EXPECT_FALSE(d->writeToFile(path, tooLong, &err));
    EXPECT_FALSE(err.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original"));
    EXPECT_FALSE(d->writeToFile(dir.filePath(QStringLiteral("missing/dir/out.pdf")), {}, &err));
    // Only keep.pdf may be left. Hidden files are listed too, so a temporary file forgotten by a
    // failed write would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Another program that rewrites a file in place (not by renaming a new one
// over it) while the file is open changes nothing of the open document: its
// pages, their text, a find over every page (read on other threads past 32
// pages) and a write all see the file as it was opened.
TEST(PDFDocument, AFileRewrittenInPlaceAfterOpeningKeepsTheDocumentAsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rewritten.pdf"));
    QStringList texts;
    // Forty pages, enough to pass the 32 above which the search uses other threads.
    for (int i = 0; i < 40; ++i)
        texts << QStringLiteral("Page %1 of the file as opened").arg(i + 1);
    ASSERT_TRUE(plat::testing::writeFile(path, pdftest::makePdf(texts)));
    QString err;
    auto d = PDFDocument::fromFile(path, &err);
    ASSERT_TRUE(d) << err.toStdString();
    ASSERT_EQ(d->pageCount(), 40);
    {
        QFile f(path);
        // Truncating the same file changes it under whoever has it open. A rename would leave an
        // open handle on the old contents and test nothing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("%PDF-1.4\n") + QByteArray(4096, 'x'));
    }
    // Atomic because matches may be reported from another thread.
    std::atomic<int> found { 0 };
    d->matchHandler = [&](const PDFSelection&) { ++found; };
    d->setFindThreads(4);
    d->beginFindString(QStringLiteral("of the file as opened"), 0);
    d->waitForFind();
    // The phrase occurs once on each page. No page text was asked for before the rewrite, so 40
    // matches show that the contents come from the file as it was opened.
    EXPECT_EQ(found, 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(d->pageAtIndex(i)->string(), texts[i]) << i;
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    ASSERT_TRUE(d->writeToFile(copy, {}, &err)) << err.toStdString();
    auto back = PDFDocument::fromFile(copy, &err);
    ASSERT_TRUE(back) << err.toStdString();
    ASSERT_EQ(back->pageCount(), 40);
    EXPECT_EQ(back->pageAtIndex(39)->string(), texts[39]);
    EXPECT_EQ(plat::testing::qpdfCheck(copy).exitCode, 0);
}

TEST(PDFDocument, FindRunsInTheBackgroundWithNotifications)
{
    auto d = docOf({ QStringLiteral("needle hay"), QStringLiteral("hay"), QStringLiteral("Needle needle") });
    auto& nc = NotificationCenter::defaultCenter();
    std::atomic<int> begins { 0 }, pages { 0 }, ends { 0 };
    int observer = 0;
    // The address of a local variable serves as the observer's identity, and the document filters
    // the notifications to this search.
    nc.addObserver(&observer, PDFNotification::DidBeginFind, d.get(), [&](const Notification&) { ++begins; });
    nc.addObserver(
        &observer, PDFNotification::DidEndPageFind, d.get(), [&](const Notification&) { ++pages; });
    nc.addObserver(&observer, PDFNotification::DidEndFind, d.get(), [&](const Notification&) { ++ends; });
    std::mutex m;
    std::vector<PDFSelection> found;
    d->matchHandler = [&](const PDFSelection& s) {
        std::lock_guard l(m);
        found.push_back(s);
    };
    d->beginFindString(QStringLiteral("needle"), PDFFindCaseInsensitive);
    d->waitForFind();
    // The handlers hold references to local counters, so they are removed before those go out of
    // scope, and after the search has ended so that no count is lost.
    nc.removeObserver(&observer);
    EXPECT_EQ(begins, 1);
    // A page's end is announced even when it has no match, as on the second page.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].string(), QStringLiteral("Needle"));
    // Matches arrive in page order: one on the first page and two on the third. In Needle needle
    // the second match starts after six letters and a space, at 7.
    EXPECT_EQ(found[2].ranges()[0].location, 7);
    // Without the case-insensitive option, the capitalised Needle drops out and two matches
    // remain.
    EXPECT_EQ(d->findString(QStringLiteral("needle"), 0).size(), 2u);
    EXPECT_FALSE(d->isFinding());
}

// The layer's messages about a damaged file name that file, so a message in
// the log can be traced to it.
TEST(PDFDocument, MessagesNameTheFileTheyAreAbout)
{
    QByteArray bytes = pdftest::makePdf({ QStringLiteral("Damaged") });
    // The last occurrence is the one a reader uses to find the cross-reference table.
    const qsizetype at = bytes.lastIndexOf("startxref");
    ASSERT_GT(at, 0);
    bytes = bytes.left(at) + "startxref\n7\n%%EOF\n"; // points into the header
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quarterly report.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    // Capturing starts before the file is opened, because the repair is reported during opening.
    LogCapture capture;
    auto d = PDFDocument::fromFile(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pageCount(), 1);
    int messages = 0;
    for (const LogCapture::Entry& e : capture.entries()) {
        if (e.category != QLatin1String("varnel.pdf"))
            continue;
        ++messages;
        // The message carries the file name without its folder.
        EXPECT_TRUE(e.message.startsWith(QStringLiteral("quarterly report.pdf: ")))
            << e.message.toStdString();
    }
    EXPECT_GT(messages, 0); // the repair was reported
}

// Pages of an unlocked encrypted file taken out, moved and put back, and
// pages read while they are out of the document (as the undo history holds
// them): every page stays listed by its parent, in the document and in the
// file written with the file's own encryption.
TEST(PDFDocument, PageEditsOfAnEncryptedFileKeepThePageTreeWhole)
{
    QTemporaryDir dir;
    auto d = docOf(
        { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four") });
    const QString path = dir.filePath(QStringLiteral("enc.pdf"));
    PDFWriteOptions o;
    o.userPassword = QStringLiteral("userpw");
    ASSERT_TRUE(d->writeToFile(path, o));

    auto r = PDFDocument::fromFile(path);
    ASSERT_TRUE(r->unlockWithPassword(QStringLiteral("userpw")));
    // Started before the first edit, so that a complaint from any step below is caught.
    plat::LogCapture log;
    auto two = r->removePageAtIndex(1);
    EXPECT_EQ(two->string(), QStringLiteral("Two")); // read while out of the document
    PDFRenderOptions options;
    // Drawing a page that is out of the document takes a different path from reading its text, and
    // must work as well.
    EXPECT_TRUE(two->render(options).ok());
    r->exchangePageAtIndex(0, 2); // One Three Four becomes Four Three One
    ASSERT_TRUE(r->insertPage(two, 1).ok());
    // Inserting Two at 1 gave Four Two Three One. Taking Four out leaves Two Three One, the order
    // expected in the written file.
    auto first = r->removePageAtIndex(0);
    EXPECT_TRUE(first->render(options).ok());
    EXPECT_EQ(r->pageAtIndex(0)->string(), QStringLiteral("Two"));
    EXPECT_FALSE(log.contains(QStringLiteral("kid not found"))) << "a page its parent does not list";

    const QString again = dir.filePath(QStringLiteral("again.pdf"));
    PDFWriteOptions keep;
    keep.keepsEncryption = true;
    QString err;
    ASSERT_TRUE(r->writeToFile(again, keep, &err)) << err.toStdString();
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(again, QStringLiteral("userpw"));
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    // A second reader, independent of qpdf, walks the page tree and prints the text of each page
    // in order. The test needs mutool on the path.
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-p"), QStringLiteral("userpw"), QStringLiteral("-F"),
            QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"), again });
    ASSERT_TRUE(mutool.waitForFinished(60000));
    const QString text = QString::fromUtf8(mutool.readAllStandardOutput()).simplified();
    const QString errors = QString::fromUtf8(mutool.readAllStandardError());
    EXPECT_EQ(text, QStringLiteral("Two Three One")) << errors.toStdString();
    // The text alone could come out right from a tree that the tool had to repair, so its error
    // output is searched for complaints about kids too.
    EXPECT_FALSE(errors.contains(QStringLiteral("kid"))) << errors.toStdString();
}
