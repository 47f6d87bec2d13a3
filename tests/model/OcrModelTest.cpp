/*
 * Builds small trees of recognised text by hand (a page of lines, words and one-character symbols)
 * and checks their joined text, undo steps, redisplay rectangles, hit testing, drawing,
 * corrections and fonts. The fixture's page hangs on a plain PDF page with y running upwards, and
 * its undo manager is handed to the calls whose changes have to come back. Positions start at x 10
 * and advance in steps of 6, so expected rectangles can be worked out on paper. Drawing goes to a
 * canvas that records its operations, which the tests then read back and compare with font
 * metrics.
 */
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/PageText.h"

#include "platform/base/Dispatch.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "platform/undo/UndoManager.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using plat::AttributedString;

// The font travels inside the text as an attribute, not as a property of the symbol. Tests that
// look at attributes or font sizes rely on this one being there.
std::shared_ptr<VRL_OCRSymbol> symbol(
    const QString& c, const QRectF& bounds, const QFont& font = QFont("DejaVu Sans", 12))
{
    auto s = VRL_OCRSymbol::create();
    s->setSymbolText(VRL_OCRText::make(c, { { VRL_OCRFontAttribute, font } }));
    s->setBounds(bounds);
    return s;
}

// A word of one-character symbols, each 6 points wide, starting at x.
std::shared_ptr<VRL_OCRWord> word(const QString& text, double x, double y)
{
    auto w = VRL_OCRWord::create();
    // The bounds go on while the word is still empty. Setting a word's bounds moves the symbols it
    // holds, which would push them off the exact positions given below.
    w->setBounds(QRectF(x, y, 6 * text.size(), 10));
    for (int i = 0; i < text.size(); ++i)
        w->appendSymbol(symbol(text.mid(i, 1), QRectF(x + 6 * i, y, 6, 10)));
    // Makes the recognised text agree with the symbols from the start, fonts included, so a test
    // that sees the two differ knows its own call did it.
    w->setRecognizedText(w->text());
    return w;
}

// Lays the words out from x 10 with a gap of 6 points, the width of one symbol, between
// neighbours.
std::shared_ptr<VRL_OCRLine> line(const QStringList& words, double y)
{
    auto l = VRL_OCRLine::create();
    // Starts at -6 to cancel the gap added after the last word: "cd" and "efg" give -6 + 18 + 24 =
    // 36, so the line runs from x 10 to 46.
    double width = -6;
    for (const QString& t : words)
        width += 6 * t.size() + 6;
    l->setBounds(QRectF(10, y, width, 10)); // before the words: setBounds moves them
    double x = 10;
    for (const QString& t : words) {
        l->appendWord(word(t, x, y));
        x += 6 * t.size() + 6;
    }
    // The baseline lies 2 points above the bottom of the line, so the line at y 100 has its
    // baseline at 102, the number the drawing test expects.
    l->setBaselineAtHead(QPointF(10, y + 2));
    return l;
}

// Collects the rectangle of each redisplay notification posted while it is alive, so a test
// creates it just before the call it wants to watch. The observer block captures this, which is
// why the object has to stay where it was made and unregister itself on destruction.
struct Redisplays
{
    Redisplays()
    {
        token = plat::NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(this),
            QStringLiteral("VRL_ObjectNeedsRedisplaying"), nullptr,
            [this](const plat::Notification& n) { rects.push_back(n.userInfo.value("rect").toRectF()); });
    }
    ~Redisplays() { plat::NotificationCenter::defaultCenter().removeObserver(token); }
    plat::NotificationCenter::Token token;
    std::vector<QRectF> rects;
};

class OcrModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Grouping by event would tie undo steps to the turns of an event loop, and the tests do
        // not run one.
        um.setGroupsByEvent(false);
        page = VRL_OCRPage::create();
        pdfPage = std::make_shared<plat::PDFPage>();
        // The test keeps its own pointer to the PDF page, because a redisplay of the whole page is
        // checked against this page's media box.
        page->setPage(pdfPage);
        page->appendLine(line({ "ab" }, 100));
        page->appendLine(line({ "cd", "efg" }, 80));
    }
    plat::UndoManager um;
    std::shared_ptr<plat::PDFPage> pdfPage;
    std::shared_ptr<VRL_OCRPage> page;
};

TEST_F(OcrModel, TextsJoinSymbolsWordsAndLines)
{
    // Words are joined by a space and each line of the page ends in a newline, the last one too. A
    // line's own text has no newline.
    EXPECT_EQ(page->text().string, QStringLiteral("ab\ncd efg\n"));
    EXPECT_EQ(page->lines()[1]->text().string, QStringLiteral("cd efg"));
    // The separators carry no attributes; the symbols keep their fonts.
    const AttributedString t = page->lines()[1]->text();
    // In "cd efg" index 2 is the joining space and index 3 is the "e".
    EXPECT_TRUE(VRL_OCRText::attributesAt(t, 2).isEmpty());
    EXPECT_TRUE(VRL_OCRText::attributesAt(t, 3).contains(VRL_OCRFontAttribute));
    EXPECT_EQ(page->lines()[0]->words()[0]->parentLine(), page->lines()[0]);
    EXPECT_EQ(page->lines()[0]->parentPage(), page);
}

TEST_F(OcrModel, RemovingTheOnlyWordRemovesTheLineAndUndoBringsBoth)
{
    auto first = page->lines()[0];
    auto onlyWord = first->words()[0];
    // A line may not stay behind without words, so taking the last one removes the line instead.
    // The action name tells which of the two removals was registered.
    first->removeWord(onlyWord, &um);
    ASSERT_EQ(page->lines().size(), 1u);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Remove line"));
    um.undo();
    ASSERT_EQ(page->lines().size(), 2u);
    // Compares pointers: undo has to bring back the same line and word objects, not equal copies,
    // since other code may still hold them.
    EXPECT_EQ(page->lines()[0], first);
    ASSERT_EQ(first->words().size(), 1u);
    EXPECT_EQ(first->words()[0], onlyWord);
}

TEST_F(OcrModel, RemovingOneOfSeveralWordsUndoesToItsIndex)
{
    auto second = page->lines()[1];
    auto cd = second->words()[0];
    // The first word is removed on purpose. An undo that merely appended it again would give "efg
    // cd".
    second->removeWord(cd, &um);
    EXPECT_EQ(second->text().string, QStringLiteral("efg"));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Remove word"));
    um.undo();
    EXPECT_EQ(second->words()[0], cd);
    EXPECT_EQ(second->text().string, QStringLiteral("cd efg"));
    um.redo();
    EXPECT_EQ(second->text().string, QStringLiteral("efg"));
}

TEST_F(OcrModel, DraggingAWordMovesItsSymbolsAndAsksForTheUnionRedrawn)
{
    auto w = page->lines()[1]->words()[1];
    const QRectF old = w->bounds();
    const QRectF oldSymbol = w->symbols()[2]->bounds();
    Redisplays seen;
    w->undoableSetBounds(old.translated(5, 0), &um);
    // The symbols move by the same offset as their word. QRectF's own comparison allows for
    // rounding, so a tiny floating-point difference does not fail the check.
    EXPECT_EQ(w->symbols()[2]->bounds(), oldSymbol.translated(5, 0));
    ASSERT_EQ(seen.rects.size(), 1u);
    // Old and new place go out as one rectangle, each grown by 10 points per side. The word at
    // (28, 80, 18, 10) grows to (18, 70, 38, 30), its new place to (23, 70, 38, 30), and their
    // union is (18, 70, 43, 30).
    EXPECT_EQ(seen.rects[0],
        old.adjusted(-10, -10, 10, 10).united(old.translated(5, 0).adjusted(-10, -10, 10, 10)));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Move page element"));
    um.undo();
    EXPECT_EQ(w->bounds(), old);
    EXPECT_EQ(w->symbols()[2]->bounds(), oldSymbol);
}

TEST_F(OcrModel, WordBoundsUndoPutsEverySymbolBackExactly)
{
    auto w = page->lines()[1]->words()[1];
    // One symbol sits off the word's grid: undo must not rely on moving back.
    w->symbols()[1]->setBounds(QRectF(3.3, 4.4, 5, 5));
    // Copies the rectangles, not the symbols, because the symbols themselves are about to be
    // changed.
    std::vector<QRectF> before;
    for (const auto& s : w->symbols())
        before.push_back(s->bounds());
    const QRectF oldBounds = w->bounds();
    // Changes the size as well as the position, so undo has more to restore than an offset.
    w->setBounds(QRectF(200, 300, 40, 12), &um);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("set word bounds"));
    um.undo();
    EXPECT_EQ(w->bounds(), oldBounds);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(w->symbols()[i]->bounds(), before[i]) << i;
    um.redo();
    EXPECT_EQ(w->bounds(), QRectF(200, 300, 40, 12));
}

TEST_F(OcrModel, SymbolsMadeFromASymbolKeepItsFlagsAndBounds)
{
    auto base = symbol("x", QRectF(1, 2, 3, 4));
    base->setSuperScript(true);
    // The base symbol supplies everything but the text. Its superscript flag and its bounds carry
    // over, while "x" gives way to "y".
    auto made = VRL_OCRSymbol::symbolWithText(VRL_OCRText::make("y"), *base);
    EXPECT_TRUE(made->isSuperScript());
    EXPECT_FALSE(made->isSubScript());
    EXPECT_EQ(made->bounds(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(made->text().string, QStringLiteral("y"));
}

TEST_F(OcrModel, PageRectangleRedisplayFollowsTheParentChain)
{
    auto w = page->lines()[1]->words()[0];
    Redisplays seen;
    // A new recognised text asks for the whole page to be redrawn, not just the word. The
    // rectangle can only be found through the word's line, that line's page and the PDF page set
    // in the fixture.
    w->setRecognizedText(VRL_OCRText::make("zz"), &um);
    ASSERT_EQ(seen.rects.size(), 1u);
    EXPECT_EQ(seen.rects[0], pdfPage->boundsForBox(plat::PDFDisplayBox::Media));
    // A word on no line has no page: the rectangle is empty.
    auto orphan = word("q", 0, 0);
    orphan->setRecognizedText(VRL_OCRText::make("r"), &um);
    ASSERT_EQ(seen.rects.size(), 2u);
    EXPECT_TRUE(seen.rects[1].isEmpty());
}

TEST_F(OcrModel, SymbolAdditionAndRemovalUndo)
{
    auto w = page->lines()[0]->words()[0];
    // Placed far from the word at (10, 100), yet the text becomes "abz": added symbols go to the
    // end of the list whatever their position.
    auto extra = symbol("z", QRectF(50, 50, 6, 10));
    // The test opens and closes the group itself, so whatever addSymbols registers comes back with
    // the single undo below.
    um.beginUndoGrouping();
    w->addSymbols({ extra }, &um);
    um.endUndoGrouping();
    EXPECT_EQ(w->text().string, QStringLiteral("abz"));
    EXPECT_EQ(extra->parentWord(), w);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("symbol addition"));
    um.undo();
    EXPECT_EQ(w->text().string, QStringLiteral("ab"));
    um.redo();
    EXPECT_EQ(w->text().string, QStringLiteral("abz"));
}

TEST_F(OcrModel, FontSizeChangeReachesEverySymbolAndTheWordText)
{
    auto w = page->lines()[1]->words()[1];
    w->changeFontSizeTo(14, &um);
    EXPECT_EQ(w->fontSize(), 14u);
    for (const auto& s : w->symbols())
        EXPECT_DOUBLE_EQ(VRL_OCRText::font(VRL_OCRText::attributesAt(s->text(), 0)).pointSizeF(), 14.0);
    EXPECT_EQ(w->recognizedText().string, QStringLiteral("efg"));
    um.undo();
    // The word's own size was not set by word(), so undo returns it to 0 and not to the 12 points
    // its symbols' fonts carry.
    EXPECT_EQ(w->fontSize(), 0u);
}

TEST_F(OcrModel, SymbolFontFallsBackAndCarriesTheWordsTraits)
{
    auto w = page->lines()[0]->words()[0];
    w->setFontName(QStringLiteral("No_Such_Font_Anywhere"));
    w->setFontSize(11);
    w->setBold(true);
    w->setItalic(true);
    // Asked through the symbol but answered from the word: name, size and traits set above all
    // show up in the symbol's font.
    QFont f = w->symbols()[0]->font();
    // QFont::family() returns the family that was asked for, so this holds whether or not
    // Helvetica is installed. The installed match is checked separately with QFontInfo.
    EXPECT_EQ(f.family(), QStringLiteral("Helvetica"));
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 11.0);
    w->setSerif(true);
    EXPECT_EQ(w->symbols()[0]->font().family(), QStringLiteral("Times New Roman"));
    // "DejaVu_Sans" names an installed family once "_" becomes a space.
    w->setFontName(QStringLiteral("DejaVu_Sans"));
    EXPECT_EQ(w->symbols()[0]->font().family(), QStringLiteral("DejaVu Sans"));
}

// ---- queries and drawing of the page --------------------------------------------------------

TEST_F(OcrModel, QueriesWorkOnOneLevelWithHalfOpenRectangles)
{
    using namespace VRL_RecognizedText;
    // The word covers x from 10 up to but not including 22, and y from 80 up to but not including
    // 90. A point shared by two touching elements therefore belongs to one of them.
    const auto cd = page->lines()[1]->words()[0]; // (10, 80, 12, 10)
    EXPECT_EQ(recognizedElementAtPoint(page.get(), QPointF(10, 80), VRL_OCRScopeWords), cd);
    EXPECT_NE(recognizedElementAtPoint(page.get(), QPointF(22, 85), VRL_OCRScopeWords), cd); // right edge
    EXPECT_EQ(recognizedElementAtPoint(page.get(), QPointF(15, 90), VRL_OCRScopeWords), nullptr); // top edge
    // Scopes 0, 1 and 3 all answer with symbols, so a scope that names neither words nor lines
    // falls back to the finest level.
    for (int scope : { 0, 1, 3 })
        EXPECT_EQ(recognizedElementAtPoint(page.get(), QPointF(11, 81), scope), cd->symbols()[0]) << scope;
    EXPECT_EQ(recognizedElementAtPoint(page.get(), QPointF(11, 81), VRL_OCRScopeLines), page->lines()[1]);

    EXPECT_EQ(OCRElementsForScope(page.get(), VRL_OCRScopeWords).size(), 3u);
    EXPECT_EQ(OCRElementsForScope(page.get(), 0).size(), 7u);
    // Touching is enough: "ab" reaches from y 100 to 110 and counts although the rectangle stops
    // at 105.
    EXPECT_EQ(
        recognizedElementsWithinRect(page.get(), QRectF(0, 0, 1000, 105), VRL_OCRScopeWords).size(), 3u);
    // The strip from y 79 to 81 cuts the bottom of "cd" and "efg" and misses "ab".
    EXPECT_EQ(recognizedElementsWithinRect(page.get(), QRectF(0, 79, 1000, 2), VRL_OCRScopeWords).size(), 2u);
    // An empty rectangle finds nothing, even on the corner of a word where a point query succeeds.
    EXPECT_TRUE(recognizedElementsWithinRect(page.get(), QRectF(10, 80, 0, 0), VRL_OCRScopeWords).empty());

    // One element is selected on each level, so the word query shows that selected symbols and
    // lines do not leak into its answer.
    cd->setSelected(true);
    cd->symbols()[1]->setSelected(true);
    page->lines()[0]->setSelected(true);
    EXPECT_EQ(selectedOCRElementsForScope(page.get(), VRL_OCRScopeWords), VRL_OCRElementList { cd });
    deselectAllRecognizedElements(page.get());
    for (int scope : { 1, 2, 4 })
        EXPECT_TRUE(selectedOCRElementsForScope(page.get(), scope).empty());
    EXPECT_EQ(recognizedElementAtPoint(nullptr, QPointF(11, 81), 2), nullptr);
}

TEST_F(OcrModel, GlyphsSitWithTheirLowestPointOnTheSymbolsBottomEdge)
{
    const QFont font("DejaVu Sans", 20);
    auto w = VRL_OCRWord::create();
    // Both boxes have their bottom edge at 200, but "g" hangs below its baseline and "x" does not,
    // so the two baselines have to differ.
    w->appendSymbol(symbol("g", QRectF(100, 200, 10, 14), font));
    w->appendSymbol(symbol("x", QRectF(112, 200, 10, 10), font));
    auto l = VRL_OCRLine::create();
    l->appendWord(w);
    auto p = VRL_OCRPage::create();
    p->appendLine(l);

    plat::RecordingPageCanvas canvas;
    VRL_RecognizedText::renderRecognizedText(canvas.painter(), *p, QPointF(3, -2), Qt::red, false, false);
    const auto texts = canvas.operations(plat::RecordedOperation::Text);
    ASSERT_EQ(texts.size(), 2u);
    // The glyph origin (its baseline) as placed on the page, y upwards.
    auto baselineOf = [](const plat::RecordedOperation& op) { return op.transform.map(op.origin); };
    // Measures the glyph again with the same font and paint device, so the expected descender is
    // in points and does not depend on the screen's resolution.
    QTextLayout layout(QStringLiteral("g"), font, VRL_pointsPaintDevice());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QGlyphRun run = layout.glyphRuns().value(0);
    // Glyph rectangles have y running downwards from the baseline, so the bottom is positive for a
    // glyph that reaches below it.
    const double descender = run.rawFont().boundingRect(run.glyphIndexes().value(0)).bottom();
    // Guards the test itself: without a real descender the check on "g" would hold even if glyphs
    // were simply put on the baseline.
    ASSERT_GT(descender, 1.0);
    // The drawing offset (3, -2) takes the bottom edge to 198, and the baseline lies one descender
    // above that. Across, 100 + 3 gives 103.
    EXPECT_NEAR(baselineOf(texts[0]).y(), 200 - 2 + descender, 1e-6);
    EXPECT_NEAR(baselineOf(texts[0]).x(), 103, 1e-6);
    EXPECT_NEAR(baselineOf(texts[1]).y(), 198, 0.01); // "x" has no descender
    EXPECT_EQ(texts[0].pen.color(), QColor(Qt::red));
}

TEST_F(OcrModel, FinalizedWordsDrawOnTheirLineFittedToTheirWidth)
{
    auto w = page->lines()[0]->words()[0];
    // The recognised text is what gets drawn here: "ab" arrives as one text operation, where the
    // symbol drawing tested above makes one for each symbol.
    w->setRecognizedText(VRL_OCRText::make("ab", { { VRL_OCRFontAttribute, QFont("DejaVu Sans", 12) } }));
    plat::RecordingPageCanvas canvas;
    VRL_RecognizedText::renderRecognizedText(canvas.painter(), *page, QPointF(0, 0), Qt::black, true, true);
    const auto texts = canvas.operations(plat::RecordedOperation::Text);
    ASSERT_FALSE(texts.empty());
    const QFontMetricsF metrics = VRL_pointMetrics(QFont("DejaVu Sans", 12));
    // Hidden page image: on the line's baseline (102), lifted by the descent.
    EXPECT_NEAR(texts[0].transform.map(texts[0].origin).y(), 102 + metrics.descent(), 1e-6);
    EXPECT_NEAR(texts[0].transform.map(texts[0].origin).x(), 10, 1e-6);
    EXPECT_EQ(texts[0].text, QStringLiteral("ab"));
    EXPECT_EQ(texts[0].pen.color(), QColor(Qt::black));
}

TEST_F(OcrModel, WordsMeasuredOnALongJobLeaveNothingBehindAtExit)
{
    // Finishing a recognition measures its words on a long job: the fonts
    // that thread opened for itself are given back when the program ends
    // (the sanitizer build reports the program's end otherwise).
    const auto text = VRL_OCRText::make("ab", { { VRL_OCRFontAttribute, QFont("DejaVu Sans", 12) } });
    // A promise, not a Qt semaphore: the thread sanitizer sees the hand-over
    // of the width through it (Qt's own locks are not instrumented).
    std::promise<double> measured;
    std::future<double> width = measured.get_future();
    plat::Dispatch::longJob([&] { measured.set_value(VRL_OCRText::width(text)); });
    // The bounded wait turns a job that does not finish into a failure, where a plain get() would
    // hang the run.
    ASSERT_EQ(width.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NEAR(width.get(),
        VRL_pointMetrics(QFont("DejaVu Sans", 12)).horizontalAdvance(QStringLiteral("ab")), 1e-6);
}

} // namespace

// ---- corrections, splitting and symbol placement ---------------------------------------------

TEST_F(OcrModel, UndoingTheRemovalOfAMiddleSymbolPutsItBackInItsPlace)
{
    // Takes the middle symbol, because only there do a wrong index and a plain append both show:
    // appending on undo would give "egf".
    auto w = page->lines()[1]->words()[1]; // "efg"
    const auto f = w->symbols()[1];
    w->removeSymbols({ f }, &um);
    EXPECT_EQ(w->text().string, QStringLiteral("eg"));
    EXPECT_EQ(um.undoActionName(), QStringLiteral("symbol removal"));
    um.undo();
    EXPECT_EQ(w->text().string, QStringLiteral("efg"));
    EXPECT_EQ(f->parentWord(), w);
    um.redo();
    EXPECT_EQ(w->text().string, QStringLiteral("eg"));
    // A second undo after the redo checks that redoing registered its own way back, index
    // included.
    um.undo();
    EXPECT_EQ(w->text().string, QStringLiteral("efg"));
}

// Runs each correction on a tree of its own, then checks the resulting words, their parents,
// selection and edges.
TEST_F(OcrModel, WordCorrectionsSplitAtWhiteSpace)
{
    struct Case
    {
        QString before;
        QString corrected;
        QStringList words; // the line's words afterwards
    };
    // In the first case "ca  t " is tidied to "ca t", which keeps the letters of "cat" and cuts
    // them after the second. The last three cases have no white space and have to stay one word.
    const QList<Case> cases = {
        // Runs of white space become one space, the ends are trimmed.
        { "cat", "ca  t ", { "ca", "t" } },
        { "cat", " c a t", { "c", "a", "t" } },
        { "cat", "cot", { "cot" } },
        { "cat", "ca", { "ca" } },
        { "cat", "cart", { "cart" } },
    };
    for (const Case& c : cases) {
        auto l = line({ c.before }, 50);
        auto p = VRL_OCRPage::create();
        p->appendLine(l);
        const auto w = l->words()[0];
        w->textChanged(
            VRL_OCRText::make(c.corrected, { { VRL_OCRFontAttribute, QFont("DejaVu Sans", 12) } }));
        QStringList texts;
        for (const auto& each : l->words())
            texts << each->text().string;
        EXPECT_EQ(texts, c.words) << c.corrected.toStdString();
        // The checks below index c.words by the line's words, so they must not run when the two
        // lists differ in length.
        if (texts != c.words)
            continue;
        // The corrected word object survives as the first piece, so pointers to it stay good. Only
        // the pieces after it are new words.
        EXPECT_EQ(l->words()[0], w);
        EXPECT_FALSE(w->isSelected());
        for (qsizetype i = 0; i < qsizetype(l->words().size()); ++i) {
            const auto& each = l->words()[size_t(i)];
            EXPECT_EQ(each->parentLine(), l);
            EXPECT_EQ(each->recognizedText().string, c.words[i]);
            for (const auto& s : each->symbols())
                EXPECT_EQ(s->parentWord(), each);
            // A split word ends at its last symbol; a new one spans the
            // symbols it was built from.
            EXPECT_EQ(each->isSelected(), i > 0);
            // Cases that stay one word say nothing about the right edge, so it is checked only
            // after a split.
            if (l->words().size() > 1) {
                EXPECT_DOUBLE_EQ(each->bounds().right(), each->symbols().back()->bounds().right());
            }
            if (i > 0) {
                EXPECT_DOUBLE_EQ(each->bounds().x(), each->symbols().front()->bounds().x());
            }
        }
    }
}

TEST_F(OcrModel, SplittingFindsEachPieceAfterThePreviousOne)
{
    // One word of five symbols, the spaces included, at x 10, 16, 22, 28 and 34. The three letters
    // are thus at 10, 22 and 34.
    auto l = line({ "a a a" }, 50); // symbols 6 points apart from x 10
    auto p = VRL_OCRPage::create();
    p->appendLine(l);
    // The pieces are equal on purpose. A search that began at the start each time would find the
    // "a" at x 10 three times.
    l->words()[0]->splitIntoSubWordsByStrings({ "a", "a", "a" });
    ASSERT_EQ(l->words().size(), 3u);
    const QList<double> starts { 10, 22, 34 };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l->words()[i]->text().string, QStringLiteral("a"));
        EXPECT_DOUBLE_EQ(l->words()[i]->bounds().x(), starts[qsizetype(i)]);
        EXPECT_DOUBLE_EQ(l->words()[i]->bounds().width(), 6);
    }
}

TEST_F(OcrModel, SymbolCorrectionsGrowIntoNewSymbols)
{
    auto w = word("cat", 10, 10);
    const auto a = w->symbols()[1];
    // The first character stays in the corrected symbol and the rest become new symbols right
    // after it, ahead of the "t".
    a->textChanged(VRL_OCRText::make(QStringLiteral("ar")));
    EXPECT_EQ(w->text().string, QStringLiteral("cart"));
    ASSERT_EQ(w->symbols().size(), 4u);
    EXPECT_EQ(w->symbols()[2]->parentWord(), w);
    // The new symbol starts 5 points to the right of the corrected one: "a" is at x 16, so "r"
    // lands at 21, just before "t" at 22.
    EXPECT_DOUBLE_EQ(w->symbols()[2]->bounds().x(), a->bounds().x() + 5);
    // Same length replaces, shorter changes nothing.
    a->textChanged(VRL_OCRText::make(QStringLiteral("o")));
    a->textChanged(VRL_OCRText::make(QString()));
    EXPECT_EQ(w->text().string, QStringLiteral("cort"));
}

TEST_F(OcrModel, LineCorrectionRestylesSymbolsAndTakesTheirExtent)
{
    auto l = page->lines()[1];
    const QFont bold("DejaVu Sans", 9, QFont::Bold);
    // Only the font of the corrected text is taken up. Its "x" does not replace the characters of
    // the line.
    l->textChanged(VRL_OCRText::make(QStringLiteral("x"), { { VRL_OCRFontAttribute, bold } }));
    EXPECT_EQ(l->text().string, QStringLiteral("cd efg"));
    for (const auto& w : l->words())
        for (const auto& s : w->symbols())
            EXPECT_TRUE(VRL_OCRText::font(VRL_OCRText::attributesAt(s->text(), 0)).bold());
    // The line's box spans its symbols from "c" at x 10 to the end of "g" at 46.
    EXPECT_EQ(l->bounds(), QRectF(10, 80, 6 * 6, 10));
}

TEST_F(OcrModel, FittingEndsAndReachesTheWidth)
{
    const auto text = VRL_OCRText::make(QStringLiteral("A line of text longer than twenty characters"),
        { { VRL_OCRFontAttribute, QFont("DejaVu Sans", 12) } });
    const double natural = VRL_OCRText::width(text);
    // One target below the natural width, one above and one equal to it, so fitting has to
    // squeeze, stretch and leave alone, and has to stop in each case.
    for (const double target : { natural - 17.3, natural + 9.1, natural }) {
        const auto fitted = VRL_OCRWord::fitAttributedString(text, target);
        // The tolerance grows with the text because small errors add up per character: 44
        // characters allow 0.054 points.
        EXPECT_NEAR(VRL_OCRText::width(fitted), target, 0.001 * double(text.string.size()) + 0.01);
    }
    // A single character has no gap to widen, so no kerning is set, however far the target is.
    const auto one = VRL_OCRText::make(QStringLiteral("x"));
    EXPECT_FALSE(VRL_OCRText::attributesAt(VRL_OCRWord::fitAttributedString(one, 100), 0)
                     .contains(VRL_OCRKernAttribute));
    EXPECT_TRUE(VRL_OCRWord::fitAttributedString(plat::AttributedString(), 10).runs.isEmpty());
}

TEST_F(OcrModel, PlacementTakesOneSymbolPerSymbolTextAndRaisesDescenders)
{
    // A symbol outside the basic plane (two UTF-16 units) and a ligature
    // symbol: each takes as many characters as its own text, so the
    // placement never runs past the symbols.
    auto w = VRL_OCRWord::create();
    w->setBounds(QRectF(10, 40, 60, 12));
    const QFont font("DejaVu Sans", 12);
    // Four symbols hold five UTF-16 units, as the second needs two. Stepping one symbol per unit
    // would go one past the end. The empty boxes make sure that every position comes from the
    // placement.
    for (const QString& t : { QStringLiteral("g"), QString::fromUcs4(U"\U0001D400"), QString(QChar(0xFB01)),
             QStringLiteral("y") })
        w->appendSymbol(symbol(t, QRectF(), font));
    w->recalculateSymbolPositions(w->text(), false);
    double x = -1;
    double lowest = 1e9;
    for (const auto& s : w->symbols()) {
        EXPECT_GT(s->bounds().x(), x);
        x = s->bounds().x();
        lowest = std::min(lowest, s->bounds().y());
    }
    // "g" and "y" reach below the baseline: everything is raised so that
    // the lowest glyph sits on the word's bottom.
    EXPECT_NEAR(lowest, 40, 0.01);
    // A reference text shorter than the symbols places only the first; the
    // rest keep their place across (the descender raises them all).
    w->symbols().back()->setBounds(QRectF(1, 2, 3, 4));
    // The reference text has one character, so only the first symbol is placed across. The last
    // was given an odd box beforehand so that an unwanted move or resize would show.
    w->recalculateSymbolPositions(
        VRL_OCRText::make(QStringLiteral("g"), { { VRL_OCRFontAttribute, font } }), false);
    EXPECT_EQ(w->symbols().back()->bounds().x(), 1);
    EXPECT_EQ(w->symbols().back()->bounds().size(), QSizeF(3, 4));
}

TEST_F(OcrModel, FallbackFontsResolveToInstalledSerifAndSansFamilies)
{
    auto w = page->lines()[0]->words()[0];
    w->setFontName(QStringLiteral("No_Such_Font_Anywhere"));
    w->setFontSize(12);
    // QFontInfo names the family that the font system really picked, unlike QFont::family(), which
    // repeats the request.
    const QString sans = QFontInfo(w->symbols()[0]->font()).family();
    w->setSerif(true);
    const QString serif = QFontInfo(w->symbols()[0]->font()).family();
    const QStringList installed = QFontDatabase::families();
    EXPECT_TRUE(installed.contains(sans)) << sans.toStdString();
    EXPECT_TRUE(installed.contains(serif)) << serif.toStdString();
    // Two fallbacks that ended in the same installed family would make the serif setting invisible
    // on the page.
    EXPECT_NE(sans, serif);
}
