// Finding in the pages: the pages read on other threads give exactly the
// matches the document's own page text gives, in page order, and the counts
// pdftotext gives on real files; a changed document or a replaced file never
// lends its old text to a find.
#include "PdfTestUtil.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PageTextScan.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/Corpus.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>
#include <numeric>

using namespace plat;

namespace {

struct Match
{
    qint64 page = -1;
    qint64 location = -1;
    bool operator==(const Match&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Match& m)
{
    return os << "(page " << m.page << ", at " << m.location << ")";
}

// Pages the last findAll() read on threads of its own.
quint64 g_pagesOnThreads = 0;

// Every match of word, ignoring case, found with the given reader threads.
std::vector<Match> findAll(PDFDocument& d, const QString& word, int threads)
{
    const quint64 before = PDFDocument::pagesReadOnFindThreads();
    d.setFindThreads(threads);
    std::mutex m;
    std::vector<Match> found;
    d.matchHandler = [&](const PDFSelection& s) {
        std::lock_guard l(m);
        found.push_back({ s.pages().empty() ? -1 : s.pages().front()->index(), s.ranges().at(0).location });
    };
    d.beginFindString(word, PDFFindCaseInsensitive);
    d.waitForFind();
    d.matchHandler = nullptr;
    d.setFindThreads(-1);
    g_pagesOnThreads = PDFDocument::pagesReadOnFindThreads() - before;
    return found;
}

// Occurrences of word in text, ignoring case, each after the one before.
qint64 countIn(const QString& text, const QString& word)
{
    qint64 n = 0;
    for (qsizetype i = text.indexOf(word, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(word, i + word.size(), Qt::CaseInsensitive))
        ++n;
    return n;
}

std::shared_ptr<PDFDocument> needlePages(int count, const QString& extra = {})
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << (i % 3 == 0 ? QStringLiteral("hay needle hay NEEDLE %1").arg(i)
                             : QStringLiteral("hay %1").arg(i));
    if (!extra.isEmpty())
        texts << extra;
    return PDFDocument::fromData(pdftest::makePdf(texts));
}

TEST(PDFFind, ThreadsFindWhatTheDocumentFindsAndPdftotextCounts)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        const char* file;
        const char* word;
    };
    const Case cases[] = {
        { "govdocs-316267-va-coding-handbook-104-pages.pdf", "the" },
        { "govdocs-379049-usaid-report-179-pages.pdf", "and" },
        { "govdocs-421197-va-landscape-53-pages.pdf", "data" },
        { "geotopo-book-117-pages.pdf", "und" },
        { "enc-aes256-acrobat-user-view-owner-master.pdf", "potato" },
        { "enc-rc4-128-owner-only.pdf", "potato" },
    };
    for (const Case& c : cases) {
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(c.file));
        ASSERT_TRUE(entry) << c.file;
        const QString word = QString::fromLatin1(c.word);
        const std::optional<QString> text = plat::testing::pdftotextText(entry->path, entry->userPassword);
        if (!text)
            GTEST_SKIP() << "pdftotext is missing";
        auto d = PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(d) << c.file;
        if (!entry->userPassword.isEmpty()) {
            ASSERT_TRUE(d->unlockWithPassword(entry->userPassword)) << c.file;
        }
        const std::vector<Match> through = findAll(*d, word, 0);
        EXPECT_EQ(qint64(through.size()), countIn(*text, word)) << c.file;
        EXPECT_GT(through.size(), 0u) << c.file;
        EXPECT_EQ(g_pagesOnThreads, 0u);
        EXPECT_EQ(findAll(*d, word, 3), through) << c.file;
        EXPECT_EQ(g_pagesOnThreads, quint64(d->pageCount())) << c.file;
    }
}

TEST(PDFFind, ThreadsFollowThePageOrderOfTheDocument)
{
    auto d = needlePages(40);
    ASSERT_TRUE(d);
    const std::vector<Match> before = findAll(*d, QStringLiteral("needle"), 4);
    ASSERT_EQ(before.size(), 28u);
    EXPECT_EQ(g_pagesOnThreads, 40u);
    EXPECT_EQ(before.front(), (Match { 0, 4 }));
    EXPECT_EQ(before.back(), (Match { 39, 15 }));
    // Pages moved in the document: matches come in the new order.
    d->exchangePageAtIndex(0, 38);
    const std::vector<Match> moved = findAll(*d, QStringLiteral("needle"), 4);
    EXPECT_EQ(moved, findAll(*d, QStringLiteral("needle"), 0));
    ASSERT_EQ(moved.size(), 28u);
    EXPECT_EQ(moved.front(), (Match { 3, 4 }));
    EXPECT_EQ(moved[moved.size() - 4], (Match { 38, 4 }));
}

TEST(PDFFind, AChangedDocumentIsReadAsItIsNow)
{
    auto d = needlePages(40);
    auto other = PDFDocument::fromData(pdftest::makePdf({ QStringLiteral("one more needle") }));
    ASSERT_TRUE(d && other);
    auto page = other->removePageAtIndex(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(d->insertPage(page, 1));
    d->removePageAtIndex(0);
    const std::vector<Match> found = findAll(*d, QStringLiteral("needle"), 4);
    EXPECT_EQ(g_pagesOnThreads, 0u);
    EXPECT_EQ(found, findAll(*d, QStringLiteral("needle"), 0));
    ASSERT_EQ(found.size(), 27u);
    EXPECT_EQ(found.front(), (Match { 0, 9 }));
}

TEST(PDFFind, AFileReplacedOnDiskIsNotReadForTheDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    QStringList texts;
    for (int i = 0; i < 40; ++i)
        texts << QStringLiteral("needle %1").arg(i);
    ASSERT_TRUE(plat::testing::writeFile(path, pdftest::makePdf(texts)));
    auto d = PDFDocument::fromFile(path);
    ASSERT_TRUE(d);
    // Another program writes a new file under the name (a new file renamed
    // over it): the document still shows the pages it read.
    const QString replacement = dir.filePath(QStringLiteral("new.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(replacement, pdftest::makePdf({ QStringLiteral("hay") })));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replacement, path));
    const std::vector<Match> found = findAll(*d, QStringLiteral("needle"), 4);
    EXPECT_EQ(g_pagesOnThreads, 40u);
    EXPECT_EQ(found.size(), 40u);
    EXPECT_EQ(found, findAll(*d, QStringLiteral("needle"), 0));
}

TEST(PDFFind, ReadersGiveBackAllTheyRead)
{
    // Enough pages that each reader goes past the first pages it walks to
    // and reads the rest through the page tree's map.
    auto d = needlePages(200);
    ASSERT_TRUE(d);
    // The first find leaves the document's own text of the matched pages.
    ASSERT_EQ(findAll(*d, QStringLiteral("needle"), 4).size(), 134u);
    const std::size_t before = Engine::memoryInUse();
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(findAll(*d, QStringLiteral("needle"), 4).size(), 134u);
        EXPECT_EQ(g_pagesOnThreads, 200u);
    }
    EXPECT_EQ(Engine::memoryInUse(), before);
}

TEST(PDFFind, ACancelledFindWithThreadsEndsAtOnce)
{
    auto d = needlePages(400);
    ASSERT_TRUE(d);
    std::atomic<int> matches { 0 };
    d->setFindThreads(4);
    d->matchHandler = [&](const PDFSelection&) { ++matches; };
    d->beginFindString(QStringLiteral("needle"), PDFFindCaseInsensitive);
    d->cancelFindString();
    EXPECT_FALSE(d->isFinding());
    const int atCancel = matches;
    d->beginFindString(QStringLiteral("needle"), PDFFindCaseInsensitive);
    d->waitForFind();
    d->matchHandler = nullptr;
    EXPECT_EQ(matches - atCancel, 268);
}

// A scan of page texts for a job over many pages: the pages read on threads
// of their own give the strings and line bounds the pages themselves give
// (turned and cropped pages too), in the order asked for.
TEST(PDFFind, ScansOnThreadsGiveWhatThePagesGive)
{
    VARNEL_REQUIRE_CORPUS();
    struct Scanned
    {
        QString text;
        std::vector<std::vector<QRectF>> lines; // of each word and of each line break with its neighbours
    };
    const auto scan = [](PDFDocument& d, const std::vector<std::shared_ptr<PDFPage>>& pages, int threads) {
        setPageScanThreads(threads);
        std::vector<Scanned> read(pages.size());
        std::vector<size_t> order;
        std::atomic<bool> cancel { false };
        scanPageTexts(
            d, pages, cancel,
            [&](size_t i, const PDFPageTextScan& page) {
                Scanned& s = read[i];
                s.text = page.string();
                for (qsizetype at = s.text.indexOf(QLatin1Char('\n')); at >= 0;
                     at = s.text.indexOf(QLatin1Char('\n'), at + 1))
                    s.lines.push_back(page.lineBoundsOfRange(std::max<qsizetype>(at - 3, 0), 7));
                s.lines.push_back(page.lineBoundsOfRange(0, 5));
            },
            [&](size_t i) { order.push_back(i); });
        setPageScanThreads(-1);
        std::vector<size_t> expected(pages.size());
        std::iota(expected.begin(), expected.end(), size_t(0));
        EXPECT_EQ(order, expected);
        return read;
    };
    for (const char* file : { "rotated-20-pages.pdf", "govdocs-421197-va-landscape-53-pages.pdf",
             "geotopo-book-117-pages.pdf" }) {
        SCOPED_TRACE(file);
        const auto entry = varnel::test::corpusEntry(QString::fromLatin1(file));
        ASSERT_TRUE(entry);
        auto d = PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(d);
        // Every page, a page twice and the pages backwards.
        std::vector<std::shared_ptr<PDFPage>> pages;
        for (qint64 i = d->pageCount() - 1; i >= 0; --i)
            pages.push_back(d->pageAtIndex(i));
        pages.push_back(d->pageAtIndex(1));
        const quint64 before = PDFDocument::pagesReadOnFindThreads();
        const std::vector<Scanned> threaded = scan(*d, pages, 3);
        EXPECT_EQ(PDFDocument::pagesReadOnFindThreads() - before, quint64(pages.size()));
        const std::vector<Scanned> own = scan(*d, pages, 0);
        ASSERT_EQ(threaded.size(), own.size());
        size_t withLines = 0; // pages whose text gave bounds
        for (size_t i = 0; i < own.size(); ++i) {
            const PDFPage& page = *pages[i];
            EXPECT_EQ(own[i].text, page.string()) << i;
            EXPECT_EQ(threaded[i].text, own[i].text) << i;
            EXPECT_EQ(threaded[i].lines, own[i].lines) << i;
            // What a selection of the range split by line gives.
            const auto selected = page.selectionForRange(0, 5).selectionsByLine();
            ASSERT_EQ(own[i].lines.back().size(), selected.size()) << i;
            for (size_t k = 0; k < selected.size(); ++k)
                EXPECT_EQ(own[i].lines.back()[k], selected[k].boundsForPage(&page)) << i;
            withLines += own[i].lines.back().empty() ? 0 : 1;
        }
        EXPECT_GT(withLines, own.size() / 2);
    }
}

} // namespace
