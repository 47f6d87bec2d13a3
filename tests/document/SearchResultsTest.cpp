// The find results list: samples around page-text and annotation hits,
// choosing rows (colours, the canvas), the row chosen last kept per list,
// and the search field passing the Find commands to its document.
#include "document/SearchResults.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/AnnotationClasses.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/UserInterfaceItem.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");
// A single character, so the mark that opens a sample moves termStart by exactly 1.
const QChar kEllipsis(0x2026);
using Delegate = VRL_SearchResultsDelegate;

// Calls the static sample function directly, with no document or window. Each expected value gives
// the sample text, the start of the term within it and the term's length.
TEST(SearchSample, AnnotationTextsAroundTheTerm)
{
    struct Case
    {
        const char* name;
        QString text;
        QString term;
        VRL_SearchSample expected;
    };
    const QString e(kEllipsis);
    // In the first case "needle" stands at 5 and the opening ellipsis makes that 6. In the second
    // the term stands at 26, so the sample starts at 14, the letter e, and takes 6 + 34 = 40
    // characters: 12 before the term, 6 of the term and 22 of the x run. A start of -1 with length
    // 0 means nothing is marked, while an absent or empty term gives an empty sample.
    const Case cases[] = {
        // The term at position 5: the text from its start.
        { "near the start", QStringLiteral("Some needle in the hay"), QStringLiteral("needle"),
            { e + QStringLiteral("Some needle in the hay") + e, 6, 6 } },
        // From 12 characters before it, the term's length and 34 more.
        { "in the middle", QStringLiteral("0123456789abcdefghijklmnopNEEDLE") + QString(40, QLatin1Char('x')),
            QStringLiteral("NEEDLE"),
            { e + QStringLiteral("efghijklmnopNEEDLE") + QString(22, QLatin1Char('x')) + e, 13, 6 } },
        // White space runs become one space.
        { "white space", QStringLiteral("a\n\n  b needle\tc"), QStringLiteral("needle"),
            { e + QStringLiteral("a b needle c") + e, 5, 6 } },
        // Found without regard to case, marked only with the exact case.
        { "other case", QStringLiteral("The Needle"), QStringLiteral("needle"),
            { e + QStringLiteral("The Needle") + e, -1, 0 } },
        { "absent", QStringLiteral("nothing here"), QStringLiteral("needle"), {} },
        { "no term", QStringLiteral("nothing here"), QString(), {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Delegate::sampleForAnnotationText(c.text, c.term), c.expected) << c.name;
}

// Opens real documents with windows and closes them after each test. The files stand in a
// temporary directory that is a member, so it outlasts TearDown() and the documents close while
// their files still exist.
class SearchResultsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        // A test may have lost a document already; its QPointer is then null and is skipped.
        for (const QPointer<PDFVarnelDocument>& doc : docs)
            if (doc)
                doc->close();
        plat::EventPump::endEvent();
    }
    // Writes a PDF with one page for each string, opens it and shows its window. Failures are
    // recorded with EXPECT, because the ASSERT macros cannot be used in a function that returns a
    // value.
    PDFVarnelDocument* open(const QString& name, const QStringList& pages)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(pages)));
        auto* doc = new PDFVarnelDocument;
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->makeWindowControllers();
        doc->showWindows();
        docs.append(doc);
        return doc;
    }
    // Relies on open() having made the window controllers, since constFirst() must not be called
    // on an empty list.
    static DocumentWindowController* window(PDFVarnelDocument* doc)
    {
        return qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    }
    // Starts a find and runs the event loop until it has ended with the given number of hits. With
    // any other number the wait fails, so callers can index the results up to that count.
    static void findAndWait(PDFVarnelDocument* doc, const QString& term, int hits)
    {
        bool ended = false;
        // Connected before the find starts, so that an end signalled early is not missed.
        const QMetaObject::Connection connection
            = QObject::connect(doc, &PDFVarnelDocument::findEnded, doc, [&] { ended = true; });
        doc->doFindStringOnPages(term);
        EXPECT_TRUE(plat::EventPump::until([&] { return ended && doc->searchResults().size() == hits; }));
        // The lambda refers to a local variable, so it must not stay connected for the next find.
        QObject::disconnect(connection);
    }

    QTemporaryDir dir;
    QList<QPointer<PDFVarnelDocument>> docs;
};

// Compares samples with slices of the known line, once for a hit with enough text before it and
// once for a hit close to the start.
TEST_F(SearchResultsTest, PageTextSamplesShowContextAroundTheHit)
{
    const QString line
        = QStringLiteral("Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu");
    PDFVarnelDocument* doc = open(QStringLiteral("Greek.pdf"), { line });
    findAndWait(doc, QStringLiteral("theta"), 1);
    const VRL_SearchHit hit = doc->searchResults().constFirst();
    ASSERT_TRUE(hit.isTextHit());
    const qsizetype at = line.indexOf(QStringLiteral("theta"));
    // "theta" stands at 40 in a line of 69 characters, so the slice starts at 28. It asks for 51
    // characters but mid() stops at the end of the line and gives 41.
    const QString expected = kEllipsis + line.mid(at - 12, 12 + 5 + 34) + kEllipsis;
    const VRL_SearchSample sample = Delegate::sampleForHit(hit, doc->searchString());
    EXPECT_EQ(sample.text, expected);
    // 12 characters of context and the ellipsis come before the term.
    EXPECT_EQ(sample.termStart, 13);
    EXPECT_EQ(sample.termLength, 5);

    // A hit near the start of the page has fewer characters before it.
    findAndWait(doc, QStringLiteral("beta"), 1);
    const VRL_SearchSample early
        = Delegate::sampleForHit(doc->searchResults().constFirst(), doc->searchString());
    EXPECT_TRUE(early.text.startsWith(kEllipsis + QStringLiteral("Alpha beta")));
    // "beta" stands at 6, with "Alpha " before it, and the ellipsis adds 1.
    EXPECT_EQ(early.termStart, 7);

    // The list shows the page label and the sample.
    Delegate* list = window(doc)->searchResultsDelegate();
    // One row, not two: the second find has replaced the results of the first.
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->data(list->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("1"));
    EXPECT_EQ(list->data(list->index(0, 1), Qt::DisplayRole).toString(), early.text);
    // Row 5 is past the end of the list, which must answer with an invalid value and not read
    // beyond the results.
    EXPECT_FALSE(list->data(list->index(5, 1), Qt::DisplayRole).isValid());
}

// Calls the selection handler directly with row numbers, so colours and canvas are checked without
// going through the table.
TEST_F(SearchResultsTest, ChoosingRowsRecoloursTextHitsAndMovesToAnnotations)
{
    PDFVarnelDocument* doc = open(QStringLiteral("Words.pdf"),
        { QStringLiteral("word one word two word three"), QStringLiteral("word four word five word six") });
    findAndWait(doc, QStringLiteral("word"), 6);
    DocumentWindowController* wc = window(doc);
    Delegate* list = wc->searchResultsDelegate();
    // The first hit is chosen as the list fills; all hits are highlighted.
    EXPECT_EQ(wc->pdfView()->highlightedSelections().size(), 6u);

    // Two choices in a row, because the second must also give the hit of the first its ordinary
    // highlight back.
    list->tableViewSelectionDidChange(3);
    list->tableViewSelectionDidChange(5);
    EXPECT_EQ(doc->searchResults().at(5).selection->color(), Delegate::chosenColor());
    EXPECT_EQ(doc->searchResults().at(3).selection->color(), Delegate::highlightColor());
    EXPECT_EQ(wc->pdfView()->currentSelection().string(), QStringLiteral("word"));
    EXPECT_EQ(list->lastRow(), 5);

    // An annotation hit keeps its colour; the canvas goes to its page.
    auto pdf = doc->sourcePDFDocument();
    auto note = std::make_shared<VRL_PDFAnnotationText>(QRectF(100, 100, 20, 20));
    note->setContents(QStringLiteral("A note with a word in it"));
    note->setColor(Qt::magenta);
    pdf->pageAtIndex(1)->addAnnotation(note);
    // The canvas is first sent to the other page, so arriving at the note's page can only come
    // from choosing its row.
    wc->pdfView()->goToPage(pdf->pageAtIndex(0));
    // A hit with an annotation and no text selection. It lands at row 6, behind the six text hits
    // at 0 to 5.
    doc->appendSearchResult({ std::nullopt, note });
    list->tableViewSelectionDidChange(6);
    EXPECT_EQ(note->color(), QColor(Qt::magenta));
    // Choosing an annotation still resets the text hit chosen before it, although the annotation
    // itself is not recoloured.
    EXPECT_EQ(doc->searchResults().at(5).selection->color(), Delegate::highlightColor());
    EXPECT_TRUE(plat::EventPump::until([&] { return wc->pdfView()->currentPage() == pdf->pageAtIndex(1); }));
}

// Both lists are alive at once and have four hits each, so a last row shared between them would
// recolour a hit in the wrong document or go unrestored in the right one.
TEST_F(SearchResultsTest, EachListKeepsItsOwnLastRow)
{
    PDFVarnelDocument* a = open(QStringLiteral("A.pdf"), { QStringLiteral("x x x x") });
    PDFVarnelDocument* b = open(QStringLiteral("B.pdf"), { QStringLiteral("x x x x") });
    findAndWait(a, QStringLiteral("x"), 4);
    findAndWait(b, QStringLiteral("x"), 4);
    Delegate* listA = window(a)->searchResultsDelegate();
    Delegate* listB = window(b)->searchResultsDelegate();
    listA->tableViewSelectionDidChange(3);
    listB->tableViewSelectionDidChange(1);
    // Choosing in B leaves A's chosen hit alone, and the other way round.
    EXPECT_EQ(a->searchResults().at(3).selection->color(), Delegate::chosenColor());
    listB->tableViewSelectionDidChange(2);
    EXPECT_EQ(a->searchResults().at(3).selection->color(), Delegate::chosenColor());
    // Row 1 was the row chosen before in B, and moving on to row 2 resets it.
    EXPECT_EQ(b->searchResults().at(1).selection->color(), Delegate::highlightColor());
    EXPECT_EQ(listA->lastRow(), 3);
    EXPECT_EQ(listB->lastRow(), 2);
}

// The two documents have different numbers of hits, 2 and 3, so an answer from the wrong one would
// show.
TEST_F(SearchResultsTest, TheSearchFieldPassesFindCommandsToItsDocument)
{
    PDFVarnelDocument* a = open(QStringLiteral("A.pdf"), { QStringLiteral("apple apple") });
    PDFVarnelDocument* b = open(QStringLiteral("B.pdf"), { QStringLiteral("apple apple apple") });
    findAndWait(a, QStringLiteral("apple"), 2);
    findAndWait(b, QStringLiteral("apple"), 3);
    plat::SearchField* fieldB = window(b)->searchField();
    ASSERT_TRUE(fieldB);

    // Both items carry the same action and differ only in their tag, 7 here and 2 below, so
    // validation has to look at the tag to refuse one and accept the other.
    plat::UserInterfaceItem useSelection(QStringLiteral("performFindPanelAction"), 7);
    EXPECT_FALSE(plat::ResponderChain::validate(useSelection, fieldB));
    plat::UserInterfaceItem findNext(QStringLiteral("performFindPanelAction"), 2);
    EXPECT_TRUE(plat::ResponderChain::validate(findNext, fieldB));

    // Find Next from B's field chooses B's next hit.
    const qint64 before = window(b)->searchTableView()->currentIndex().row();
    b->performFindPanelActionWithTag(2);
    EXPECT_EQ(window(b)->searchTableView()->currentIndex().row(), (before + 1) % 3);
    // A's list stays on its first row, untouched by the command given to B.
    EXPECT_EQ(window(a)->searchResultsDelegate()->lastRow(), 0);

    // Typing a term in the field finds it.
    bool ended = false;
    const QMetaObject::Connection connection
        = QObject::connect(b, &PDFVarnelDocument::findEnded, b, [&] { ended = true; });
    fieldB->setText(QStringLiteral("apple"));
    // The signal is sent by hand, so the test does not depend on how the field turns typing into a
    // request.
    emit fieldB->searchRequested(QStringLiteral("apple"));
    // B still holds three hits from the earlier find, so the count alone could be met at once; the
    // end signal shows that a new find ran.
    ASSERT_TRUE(plat::EventPump::until([&] { return ended && b->searchResults().size() == 3; }));
    // A find started from the field also brings the results list to the front.
    EXPECT_EQ(window(b)->listsTabView()->currentIndex(), 2);
    QObject::disconnect(connection);
}

// Steps forward and back from each of the three rows. At either end the command leaves the row
// where it is and does not wrap round.
TEST_F(SearchResultsTest, FindNextAndPreviousStopAtTheEndsOfTheList)
{
    PDFVarnelDocument* doc = open(QStringLiteral("Three.pdf"), { QStringLiteral("pear pear pear") });
    findAndWait(doc, QStringLiteral("pear"), 3);
    QTableView* table = window(doc)->searchTableView();
    struct Case
    {
        int from;
        int tag; // 2 next, 3 previous
        int expected;
    };
    const Case cases[] = {
        { 0, 2, 1 }, { 1, 2, 2 }, { 2, 2, 2 }, // the last hit stays chosen
        { 2, 3, 1 }, { 1, 3, 0 }, { 0, 3, 0 }, // the first hit stays chosen
    };
    for (const Case& c : cases) {
        // Each case sets its own starting row, so none depends on where the one before it stopped.
        table->selectRow(c.from);
        // Stops here if the start is wrong, since the step after it would then prove nothing.
        ASSERT_EQ(table->currentIndex().row(), c.from);
        doc->performFindPanelActionWithTag(c.tag);
        EXPECT_EQ(table->currentIndex().row(), c.expected) << c.from << " tag " << c.tag;
        // The colour is checked as well as the row: where the row does not move, as from 2 with
        // tag 2, the hit must still look chosen.
        EXPECT_EQ(doc->searchResults().at(c.expected).selection->color(), Delegate::chosenColor());
    }
}

// Follows the spinner through four ways a find can go: run to its end, replaced by an empty term,
// aborted, and run over annotations.
TEST_F(SearchResultsTest, TheResultsListShowsASpinnerWhileAFindRuns)
{
    QStringList pages;
    // One hit on each of 40 pages gives the find enough to do that its running state can be
    // observed.
    for (int i = 0; i < 40; ++i)
        pages << QStringLiteral("plum %1").arg(i);
    PDFVarnelDocument* doc = open(QStringLiteral("Plums.pdf"), pages);
    auto* spinner = qobject_cast<plat::Spinner*>(window(doc)->searchResultsDelegate()->searchProgress());
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isAnimating());
    // It turns from the start of a find to its end, shown with the results.
    bool ended = false;
    QObject::connect(doc, &PDFVarnelDocument::findEnded, doc, [&] { ended = true; });
    doc->doFindStringOnPages(QStringLiteral("plum"));
    // Checked before any event is processed: the find has to count as running, and the spinner to
    // turn, by the time the call returns.
    EXPECT_TRUE(doc->isSearching());
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isVisible());
    ASSERT_TRUE(plat::EventPump::until([&] { return ended; }));
    EXPECT_EQ(doc->searchResults().size(), 40);
    EXPECT_FALSE(spinner->isAnimating());
    // A find that is cancelled or emptied stops it; a note-text find turns
    // it too.
    doc->doFindStringOnPages(QStringLiteral("plum"));
    ASSERT_TRUE(spinner->isAnimating());
    // An empty term starts no find but ends the one under way, and the spinner has stopped on
    // return with no events run.
    doc->doFindStringOnPages(QString());
    EXPECT_FALSE(spinner->isAnimating());
    doc->doFindStringOnPages(QStringLiteral("plum"));
    // Aborting likewise stops the spinner within the call itself.
    doc->abortFind();
    EXPECT_FALSE(spinner->isAnimating());
    doc->setSearchCategory(1);
    doc->doFindStringInAnnotations(QStringLiteral("plum"));
    EXPECT_TRUE(spinner->isAnimating());
    // Waits on the spinner and not on the flag, which has been true since the first find ended.
    // The hits do not matter here.
    ASSERT_TRUE(plat::EventPump::until([&] { return !spinner->isAnimating(); }));
    EXPECT_FALSE(doc->isSearching());
}

} // namespace
