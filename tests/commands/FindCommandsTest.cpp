// Find on pages and in annotation texts: counts on a corpus document against
// pdftotext, cancellation, a new find racing an old one, the annotation
// finder and the search field's menu.
#include "commands/FindCommands.h"
#include "commands/ViewCommands.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationClasses.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/SearchField.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The counting tests rely on a text with many hits, more than 100 for each word and more than 5000
// for the letter e; a shorter file in its place would fail them.
const QString kUsgs = QStringLiteral("govdocs-455746-usgs-methods-86-pages.pdf");

// The case-insensitive count of word in the text pdftotext reads from file;
// none without pdftotext.
std::optional<qint64> pdftotextCount(const QString& file, const QString& word)
{
    // An empty result lets the caller skip the test instead of failing on a machine without the
    // tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { file, QStringLiteral("-") });
    if (!process.waitForFinished(60000))
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).count(word, Qt::CaseInsensitive);
}

// Opens a document with its real window, canvas and commands, and notes how many results are
// listed at each end of a find. Tests start a find, run the event loop until the end has arrived,
// and then look at the results and the window.
class FindCommandsTest : public ::testing::Test
{
protected:
    void open(const QString& path)
    {
        // The factory is shared by all window controllers and must be set before
        // makeWindowControllers, or the window would not get this canvas.
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        VRL_ViewCommands::installAll(doc);
        find = VRL_FindCommands::install(doc);
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        doc->showWindows();
        // The search menu is not relied on to exist as soon as the window shows, so the event loop
        // runs until it does.
        ASSERT_TRUE(plat::EventPump::until([&] { return find->searchMenuTemplate() != nullptr; }));
        // Records the number of results at the moment of the end, which shows both how often a
        // find ended and whether hits were still missing then.
        QObject::connect(doc, &PDFVarnelDocument::findEnded, doc,
            [this] { countsAtEnd.append(doc->searchResults().size()); });
    }
    void TearDown() override
    {
        // A test that skips before open has no document to close.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        // Takes the shared factory back, so that later tests in the same program do not get this
        // canvas.
        DocumentWindowController::setCanvasFactory({});
    }
    // Waits for both an end and the right count. The count alone could be met in the middle of a
    // find, and an end alone could belong to an earlier one.
    bool waitForEnd(qint64 hits, int timeoutMs = 60000)
    {
        return plat::EventPump::until(
            [&] { return !countsAtEnd.isEmpty() && doc->searchResults().size() == hits; }, timeoutMs);
    }

    QTemporaryDir dir;
    // Becomes null by itself when the document is deleted, so TearDown does not touch a dead one.
    QPointer<PDFVarnelDocument> doc;
    VRL_FindCommands* find = nullptr;
    DocumentWindowController* wc = nullptr;
    QList<qint64> countsAtEnd;
};

TEST_F(FindCommandsTest, PageFindCountsAsPdftotextIgnoringCase)
{
    const auto entry = varnel::test::corpusEntry(kUsgs);
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    open(entry->path);
    // The second word is in capitals to show that case makes no difference.
    for (const char* word : { "water", "METHOD" }) {
        const QString term = QString::fromLatin1(word);
        const std::optional<qint64> expected = pdftotextCount(entry->path, term);
        if (!expected)
            GTEST_SKIP() << "pdftotext missing";
        // Guards against a comparison that says little, such as nothing found on both sides.
        ASSERT_GT(*expected, 100) << word;
        // Without this the end of the first word's find would count as the end of the second's.
        countsAtEnd.clear();
        doc->doFindStringOnPages(term);
        ASSERT_TRUE(waitForEnd(*expected)) << word << " " << doc->searchResults().size();
        // A list of one number checks two things: the find ended once, and its hits were all
        // listed by then.
        EXPECT_EQ(countsAtEnd, QList<qint64> { *expected }) << word;
        for (const VRL_SearchHit& hit : doc->searchResults())
            EXPECT_EQ(hit.selection->string().compare(term, Qt::CaseInsensitive), 0);
        EXPECT_EQ(wc->listStatusLabel()->text(), QStringLiteral("Found: %1").arg(*expected));
        // Every hit highlighted on the canvas at the end; the first one chosen.
        EXPECT_EQ(qint64(wc->pdfView()->highlightedSelections().size()), *expected);
        EXPECT_EQ(wc->searchTableView()->currentIndex().row(), 0);
    }
}

TEST_F(FindCommandsTest, HitsJoinTheListInAFewBatches)
{
    const auto entry = varnel::test::corpusEntry(kUsgs);
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    open(entry->path);
    // Collects the first row of each batch handed over, so its size is the number of batches.
    QList<qint64> firstRows;
    QObject::connect(
        doc, &PDFVarnelDocument::searchResultAppended, doc, [&](qint64 row) { firstRows.append(row); });
    doc->doFindStringOnPages(QStringLiteral("e"));
    ASSERT_TRUE(plat::EventPump::until([&] { return !countsAtEnd.isEmpty(); }, 60000));
    const qint64 hits = doc->searchResults().size();
    ASSERT_GT(hits, 5000);
    EXPECT_EQ(countsAtEnd, QList<qint64> { hits });
    // The first hit went alone or with the few found by then; the main
    // thread took the rest in batches, not hit by hit.
    ASSERT_FALSE(firstRows.isEmpty());
    EXPECT_EQ(firstRows.front(), 0);
    // More than 5000 hits in fewer than 30 signals; a signal for each hit would run into the
    // thousands.
    EXPECT_LT(firstRows.size(), 30) << firstRows.size() << " hand-overs";
    EXPECT_EQ(wc->listStatusLabel()->text(), QStringLiteral("Found: %1").arg(hits));
    EXPECT_EQ(wc->searchTableView()->currentIndex().row(), 0);
}

TEST_F(FindCommandsTest, ANewFindReplacesTheRunningOneAndItsEnd)
{
    const auto entry = varnel::test::corpusEntry(kUsgs);
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    open(entry->path);
    const std::optional<qint64> water = pdftotextCount(entry->path, QStringLiteral("water"));
    if (!water)
        GTEST_SKIP() << "pdftotext missing";
    // Where the first find stands when the second starts depends on the threads, so several rounds
    // give the race more chances to show.
    for (int round = 0; round < 5; ++round) {
        countsAtEnd.clear();
        // "e" is found everywhere: the first find is still running, or its
        // matches and its end are still on their way, when the second
        // starts. Nothing of it may reach the results, and its end must not
        // end the second one early.
        doc->doFindStringOnPages(QStringLiteral("e"));
        // No event runs between the two calls, so whatever the first find has queued for the main
        // thread is still undelivered when the second begins.
        doc->doFindStringOnPages(QStringLiteral("water"));
        ASSERT_TRUE(waitForEnd(*water)) << round;
        // Lets the finder go idle and then delivers what is queued, so that a late hit or end of
        // the first find would be seen by the checks below.
        ASSERT_TRUE(plat::EventPump::until([&] { return !doc->sourcePDFDocument()->isFinding(); }));
        plat::EventPump::endEvent();
        ASSERT_FALSE(countsAtEnd.isEmpty());
        // More than one end is allowed, but each must see the full count of the second word. An
        // end left over from the first find would come early and record a smaller number.
        for (qint64 count : countsAtEnd)
            EXPECT_EQ(count, *water) << round;
        EXPECT_EQ(doc->searchResults().size(), *water);
        for (const VRL_SearchHit& hit : doc->searchResults())
            ASSERT_EQ(hit.selection->string().compare(QStringLiteral("water"), Qt::CaseInsensitive), 0);
    }
}

TEST_F(FindCommandsTest, ACancelledFindReportsNothingMore)
{
    const auto entry = varnel::test::corpusEntry(kUsgs);
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    open(entry->path);
    doc->doFindStringOnPages(QStringLiteral("e"));
    doc->abortFind();
    // Holds right after abortFind, without running the event loop: the abort does not return while
    // the find still counts as running.
    EXPECT_FALSE(doc->sourcePDFDocument()->isFinding());
    plat::EventPump::endEvent();
    const qint64 listed = doc->searchResults().size();
    // Whatever was queued before the cancel has arrived; nothing follows.
    for (int i = 0; i < 20; ++i)
        plat::EventPump::endEvent();
    EXPECT_EQ(doc->searchResults().size(), listed);
}

TEST_F(FindCommandsTest, FindInAnnotationTextsAndTheCategoryMenu)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Notes.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path,
        plat::testing::makePdf({ QStringLiteral("Apple on the page"), QStringLiteral("Nothing here") })));
    open(path);
    const auto pdf = doc->sourcePDFDocument();
    // The note is added first but lies on the second page, so the later check of the order tells
    // page order from the order of adding.
    auto note = std::make_shared<VRL_PDFAnnotationText>(QRectF(100, 100, 20, 20));
    note->setContents(QStringLiteral("an APPLE a day"));
    pdf->pageAtIndex(1)->addAnnotation(note);
    auto freeText = std::make_shared<VRL_PDFAnnotationFreeText>(QRectF(100, 200, 120, 20));
    freeText->setContents(QStringLiteral("apples"));
    pdf->pageAtIndex(0)->addAnnotation(freeText);
    // Holds the word too, but is of a kind that the annotation find leaves out; a third result
    // would come from here.
    auto square = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(100, 300, 50, 50));
    square->setContents(QStringLiteral("apple"));
    pdf->pageAtIndex(0)->addAnnotation(square);

    // The field's menu: the two categories, checked by the current one.
    QMenu* menu = find->searchMenuTemplate();
    ASSERT_TRUE(menu);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Find on pages"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Find in annotations"));
    // These entries are checked by tag, since the tag is what marks an item as the heading, the
    // list or the clear command of the recent searches.
    EXPECT_EQ(plat::MenuItemState::tag(items[3]), plat::SearchField::RecentsTitleTag);
    EXPECT_EQ(plat::MenuItemState::tag(items[4]), plat::SearchField::NoRecentsTag);
    EXPECT_EQ(plat::MenuItemState::tag(items[5]), plat::SearchField::RecentsTag);
    EXPECT_EQ(plat::MenuItemState::tag(items[7]), plat::SearchField::ClearRecentsTag);
    EXPECT_EQ(items[7]->text(), QStringLiteral("Clear"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(wc->searchField()->maximumRecents(), 20);

    // Set by hand because the find is started directly; the switch of category further down reads
    // its text from the field.
    wc->searchField()->setText(QStringLiteral("apple"));
    doc->doFindStringOnPages(QStringLiteral("apple"));
    // One hit, from the page text; the annotations that hold the same word do not count here.
    ASSERT_TRUE(waitForEnd(1));
    EXPECT_EQ(wc->pdfView()->highlightedSelections().size(), 1u);

    // Switching to the annotations searches the field's text there: notes
    // and free texts only, in page order, without regard to case.
    items[1]->trigger();
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_EQ(doc->searchCategory(), 1);
    // The highlights of the page find go at once with the switch, before the new find has
    // delivered anything.
    EXPECT_TRUE(wc->pdfView()->highlightedSelections().empty());
    ASSERT_TRUE(plat::EventPump::until([&] { return doc->searchResults().size() == 2; }));
    // Two results could also be a stage on the way to three. Waiting for the finder to end and
    // delivering its last events makes the exact count below meaningful.
    doc->sourcePDFDocument()->waitForFindInAnnotations();
    plat::EventPump::endEvent();
    ASSERT_EQ(doc->searchResults().size(), 2);
    EXPECT_EQ(doc->searchResults().at(0).annotation, freeText);
    EXPECT_EQ(doc->searchResults().at(1).annotation, note);
    EXPECT_EQ(wc->listStatusLabel()->text(), QStringLiteral("Found: 2"));

    // An empty field clears the results and the count, and starts nothing.
    wc->searchField()->setText(QString());
    // Switching the category normally searches again with the field's text, which is empty here.
    find->setSearchCategory(0);
    EXPECT_TRUE(doc->searchResults().isEmpty());
    EXPECT_TRUE(wc->listStatusLabel()->text().isEmpty());
    EXPECT_FALSE(doc->sourcePDFDocument()->isFinding());
}

TEST_F(FindCommandsTest, AnnotationFindReadsTheTextsWhenItBegins)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Notes.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("One") })));
    open(path);
    const auto pdf = doc->sourcePDFDocument();
    QList<std::shared_ptr<VRL_PDFAnnotationText>> notes;
    for (int i = 0; i < 200; ++i) {
        auto note = std::make_shared<VRL_PDFAnnotationText>(QRectF(10 + i, 10, 10, 10));
        note->setContents(QStringLiteral("needle %1").arg(i));
        pdf->pageAtIndex(0)->addAnnotation(note);
        // Kept so that the same notes can be edited while the find runs.
        notes.append(note);
    }
    doc->setSearchCategory(1);
    doc->doFindStringInAnnotations(QStringLiteral("needle"));
    // Edits on the main thread while the find runs change nothing it reports.
    for (const auto& note : notes)
        note->setContents(QStringLiteral("hay"));
    pdf->waitForFindInAnnotations();
    // All 200 notes must be found although their contents now read otherwise; a finder that read
    // them while running could miss those already changed.
    ASSERT_TRUE(plat::EventPump::until([&] { return doc->searchResults().size() == 200; }));
}

} // namespace
