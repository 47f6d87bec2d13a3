// Recognised text edited on the canvas in text mode, with mouse events on a
// real document window: click and Shift-click selection, moving and resizing
// by drag as one undo step (with the minimum size), marquee selection, the
// correction popover, joining words, italic and bold with undo, nudging, and
// deleting with the cascade from symbols to words to lines and its undo.
#include "canvas/RecognizedTextGeometry.h"
#include "canvas/VRL_PDFView.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/Popover.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"

#include "tests/support/CanvasWindow.h"
#include "tests/support/OcrWords.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <optional>

namespace {

// A word that records the corrections it receives and takes them as its text.
class RecordingWord : public VRL_OCRWord
{
public:
    // The base class is not called, so the symbols keep their text and the correction is held
    // beside them. text() answers with it from then on, and with the base class's text until the
    // first correction arrives.
    void textChanged(const plat::AttributedString& text) override
    {
        received << text.string;
        corrected = text;
    }
    plat::AttributedString text() const override { return corrected ? *corrected : VRL_OCRWord::text(); }
    // Every call adds an entry, so a correction delivered twice shows up as a second one.
    QStringList received;
    std::optional<plat::AttributedString> corrected;
};

// The bounds are in page coordinates, with y pointing up. A recording word is built directly,
// because create() makes the plain class.
std::shared_ptr<VRL_OCRWord> makeWord(const QString& text, const QRectF& bounds, bool recording = false)
{
    return varnel::test::fillOcrWord(
        recording ? std::make_shared<RecordingWord>() : VRL_OCRWord::create(), text, bounds);
}

class RecognizedTextTest : public ::testing::Test
{
protected:
    // A failed assertion in here keeps the test body from running, while TearDown() still runs and
    // has to cope with a fixture that is half set up.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Scan.pdf"));
        // Two pages: the recognised text goes on the first, and the second serves the tests that
        // leave it.
        ASSERT_TRUE(plat::testing::writeFile(
            path, plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two") })));
        const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(path, QSize(1200, 900));
        // Stored before the window is checked, so that TearDown() can close a document that opened
        // without a usable canvas.
        doc = w.doc;
        canvas = w.canvas;
        ASSERT_TRUE(w);
        plat::EventPump::endEvent();

        page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
        ASSERT_TRUE(page);
        ocr = VRL_OCRPage::create();
        ocr->setPage(page);
        line1 = VRL_OCRLine::create();
        // The qualified name calls the base class's setter directly, past any override in the
        // line. The box spans its three words: 100 to 400 across, with gaps of 20 between them.
        line1->VRL_OCRPageElement::setBounds(QRectF(100, 600, 300, 20));
        // The one recording word of the fixture; the double click test casts it back to that type.
        w1 = makeWord(QStringLiteral("one"), QRectF(100, 600, 80, 20), true);
        w2 = makeWord(QStringLiteral("two"), QRectF(200, 600, 80, 20));
        w3 = makeWord(QStringLiteral("three"), QRectF(300, 600, 100, 20));
        line1->setWords({ w1, w2, w3 });
        line2 = VRL_OCRLine::create();
        line2->VRL_OCRPageElement::setBounds(QRectF(100, 540, 100, 20));
        // The only word of its line, and exactly as large as the line. The tests that delete a
        // line through its last word need this.
        w4 = makeWord(QStringLiteral("solo"), QRectF(100, 540, 100, 20));
        line2->setWords({ w4 });
        ocr->setLines({ line1, line2 });
        page->setOcrPageInfo(ocr);
        // Scroll so that the lines are in sight.
        canvas->goToRect(QRectF(90, 500, 320, 140), page);
        plat::EventPump::endEvent();
        um = doc->undoManager();
        // Empties the stack after the setup, so that tests can count undo steps from zero.
        um->removeAllActions();
    }
    void TearDown() override
    {
        // The pointer is null when no document was opened or when it is gone already.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        // The factory belongs to the class and not to this window, so it is emptied here lest it
        // reach into the next test.
        DocumentWindowController::setCanvasFactory({});
    }
    // Asks the canvas afresh on every call, so the result follows scrolling and zooming. It serves
    // the first page; events for another page need that page's own space.
    QPointF view(const QPointF& pagePoint) const { return canvas->pageSpace(*page).toView(pagePoint); }
    void send(QEvent::Type type, const QPointF& pagePoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt's rules for mouse events: a move is caused by no button but has the left one held, a
        // press has it in both places, and a release names it as the cause with none held any
        // more.
        const QPointF at = view(pagePoint);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    void click(const QPointF& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, p, modifiers);
        send(QEvent::MouseButtonRelease, p, modifiers);
        plat::EventPump::endEvent();
    }
    // One move goes half way and one to the end, so a drag has to measure from where it began. If
    // a drag by 30 added the half way distance as well, it would end 45 units away.
    void dragFromTo(const QPointF& from, const QPointF& to)
    {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
        plat::EventPump::endEvent();
    }

    QTemporaryDir dir;
    // Becomes null by itself when the document is destroyed.
    QPointer<PDFVarnelDocument> doc;
    // Not owned here: canvas and undo manager are usable while the document is open.
    VRL_PDFView* canvas = nullptr;
    std::shared_ptr<VRL_PDFPage> page;
    std::shared_ptr<VRL_OCRPage> ocr;
    std::shared_ptr<VRL_OCRLine> line1, line2;
    std::shared_ptr<VRL_OCRWord> w1, w2, w3, w4;
    plat::UndoManager* um = nullptr;
};

} // namespace

// In page coordinates the rectangle's y is its lower side. Moving the top by -3 therefore takes
// the height from 40 to 37 and leaves y alone, while moving the bottom by -3 takes y from 20 to 17
// and the height to 43. Dragging the inside changes the position and keeps the size.
TEST(RecognizedTextGeometry, EachGrabbedPartMovesItsOwnSides)
{
    const QRectF start(10, 20, 30, 40);
    const QPointF d(5, -3);
    const struct
    {
        // A plain int, so that the table can also pass 3, which is none of the named parts. Such a
        // value must leave the bounds as they were.
        int edge;
        QRectF expected;
    } cases[] = {
        { VRLOCRElementEdgeTopLeft, QRectF(15, 20, 25, 37) },
        { VRLOCRElementEdgeTop, QRectF(10, 20, 30, 37) },
        { VRLOCRElementEdgeTopRight, QRectF(10, 20, 35, 37) },
        { VRLOCRElementEdgeRight, QRectF(10, 20, 35, 40) },
        { VRLOCRElementEdgeBottomRight, QRectF(10, 17, 35, 43) },
        { VRLOCRElementEdgeBottom, QRectF(10, 17, 30, 43) },
        { VRLOCRElementEdgeBottomLeft, QRectF(15, 17, 25, 43) },
        { VRLOCRElementEdgeLeft, QRectF(15, 20, 25, 40) },
        { VRLOCRElementEdgeInside, QRectF(15, 17, 30, 40) },
        { VRLOCRElementEdgeNone, start },
        { 3, start },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRL_draggedOCRBounds(start, c.edge, d), c.expected) << c.edge;
}

TEST(RecognizedTextGeometry, AResizeNeverGoesBelowTheMinimumSize)
{
    const QRectF start(10, 20, 30, 40);
    // Dragged far past the opposite side: the opposite side stays, the size is the minimum.
    EXPECT_EQ(VRL_draggedOCRBounds(start, VRLOCRElementEdgeRight, QPointF(-100, 0)), QRectF(10, 20, 1, 40));
    // The right side stays at 40, so the smallest width of 1 puts the left side at 39, not at the
    // 110 where the mouse went.
    EXPECT_EQ(VRL_draggedOCRBounds(start, VRLOCRElementEdgeLeft, QPointF(100, 0)), QRectF(39, 20, 1, 40));
    // The lower side at 20 is the fixed one here, so y stays and the height shrinks to 1.
    EXPECT_EQ(VRL_draggedOCRBounds(start, VRLOCRElementEdgeTop, QPointF(0, -100)), QRectF(10, 20, 30, 1));
    // Both directions are limited separately: the right side at 40 and the top at 60 stay, which
    // gives 39, 59 and a size of 1 by 1.
    EXPECT_EQ(
        VRL_draggedOCRBounds(start, VRLOCRElementEdgeBottomLeft, QPointF(100, 100)), QRectF(39, 59, 1, 1));
}

TEST_F(RecognizedTextTest, ClicksSelectAndShiftClicksToggle)
{
    // The words reach from 600 to 620 in height and start at 100, 200 and 300, so the x of a click
    // tells which one it hits.
    click(QPointF(110, 610));
    EXPECT_TRUE(w1->isSelected());
    // Another element without Shift: the others go first.
    click(QPointF(210, 610));
    EXPECT_FALSE(w1->isSelected());
    EXPECT_TRUE(w2->isSelected());
    click(QPointF(130, 610), Qt::ShiftModifier);
    EXPECT_TRUE(w1->isSelected());
    EXPECT_TRUE(w2->isSelected());
    // A selected element clicked without Shift keeps the selection.
    click(QPointF(250, 610));
    EXPECT_TRUE(w1->isSelected());
    EXPECT_TRUE(w2->isSelected());
    click(QPointF(150, 612), Qt::ShiftModifier);
    EXPECT_FALSE(w1->isSelected());
    // Outside every element: nothing stays selected.
    click(QPointF(500, 300));
    EXPECT_FALSE(w2->isSelected());
    EXPECT_EQ(canvas->clickedOCRElements().size(), 3);
}

TEST_F(RecognizedTextTest, AClickOnAnotherPageClearsThisPagesSelection)
{
    click(QPointF(110, 610));
    ASSERT_TRUE(w1->isSelected());
    const auto other = canvas->document()->pageAtIndex(1);
    // Scrolling comes before the point is worked out, because the position in the view depends on
    // it.
    canvas->goToPage(other);
    plat::EventPump::endEvent();
    const QPointF there = canvas->pageSpace(*other).toView(QPointF(300, 300));
    // The other page carries recognised text too.
    auto otherOcr = VRL_OCRPage::create();
    // This page's text has no lines, so the click hits no element, and what it clears is the
    // selection left on the first page.
    otherOcr->setPage(other);
    VRL_PDFPage::cast(other)->setOcrPageInfo(otherOcr);
    QMouseEvent press(QEvent::MouseButtonPress, there, canvas->viewport()->mapToGlobal(there), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, there, canvas->viewport()->mapToGlobal(there),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &release);
    EXPECT_FALSE(w1->isSelected());
    EXPECT_TRUE(canvas->clickedOCRElements().isEmpty());
}

TEST_F(RecognizedTextTest, DraggingTheInsideMovesEverySelectedElementAsOneUndoStep)
{
    click(QPointF(110, 610));
    click(QPointF(210, 610), Qt::ShiftModifier);
    // The count is compared with its value after the clicks, so the test measures the drag alone.
    const int before = um->undoCount();
    // Starts in the middle of the first word, away from its sides, so it moves and does not
    // resize. The distance is 30, -20, and both selected words must travel it.
    dragFromTo(QPointF(140, 610), QPointF(170, 590));
    EXPECT_FALSE(canvas->isDraggingOCRObjects());
    EXPECT_EQ(w1->bounds(), QRectF(130, 580, 80, 20));
    EXPECT_EQ(w2->bounds(), QRectF(230, 580, 80, 20));
    // The symbols have boxes of their own and must go along with their word, and come back with it
    // on undo.
    EXPECT_EQ(w1->symbols()[0]->bounds().topLeft(), QPointF(130, 580));
    EXPECT_EQ(w3->bounds(), QRectF(300, 600, 100, 20));
    // Two mouse moves took place, yet the whole drag counts as one step.
    EXPECT_EQ(um->undoCount(), before + 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move page element"));
    um->undo();
    EXPECT_EQ(w1->bounds(), QRectF(100, 600, 80, 20));
    EXPECT_EQ(w2->bounds(), QRectF(200, 600, 80, 20));
    EXPECT_EQ(w1->symbols()[0]->bounds().topLeft(), QPointF(100, 600));
}

TEST_F(RecognizedTextTest, DraggingAnEdgeResizesButKeepsAMinimumSize)
{
    click(QPointF(350, 610));
    ASSERT_TRUE(w3->isSelected());
    // The right edge (the last point inside the box) dragged far to the left.
    dragFromTo(QPointF(399.5, 610), QPointF(150, 610));
    EXPECT_EQ(w3->bounds(), QRectF(300, 600, VRL_MinimumOCRElementSize, 20));
    um->undo();
    EXPECT_EQ(w3->bounds(), QRectF(300, 600, 100, 20));
}

TEST_F(RecognizedTextTest, AMarqueeSelectsTheElementsItTouches)
{
    // The drag begins above the line, outside every word, which makes it a marquee. It ends at x =
    // 250 in the middle of the second word, so touching is enough. The third word starts at 300,
    // and the other line ends at 560, below the marquee's lower edge at 595.
    dragFromTo(QPointF(90, 630), QPointF(250, 595));
    EXPECT_TRUE(w1->isSelected());
    EXPECT_TRUE(w2->isSelected());
    EXPECT_FALSE(w3->isSelected());
    EXPECT_FALSE(w4->isSelected());
    // Changing the selection is not an undoable action.
    EXPECT_EQ(um->undoCount(), 0);
}

TEST_F(RecognizedTextTest, ADoubleClickOnAWordCorrectsItsTextWithUndo)
{
    // Qt sends a double click as press, release, double click, release: the second press is
    // replaced, not added.
    send(QEvent::MouseButtonPress, QPointF(120, 610));
    send(QEvent::MouseButtonRelease, QPointF(120, 610));
    send(QEvent::MouseButtonDblClick, QPointF(120, 610));
    send(QEvent::MouseButtonRelease, QPointF(120, 610));
    // The popover may take some turns of the event loop to appear, so the test waits for it before
    // it looks for the field.
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    auto* field = canvas->popover()->contentWidget()->findChild<QLineEdit*>(QStringLiteral("correctedText"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("one"));
    field->setText(QStringLiteral("ore"));
    // Return in the field is what hands the correction over; setting the text alone is not a
    // commit.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    plat::EventPump::endEvent();
    // The cast holds because SetUp() made the first word a recording one.
    auto* recording = static_cast<RecordingWord*>(w1.get());
    ASSERT_EQ(recording->received, QStringList({ QStringLiteral("ore") }));
    // The recording word registers nothing for undo itself, so this step comes from the code that
    // passes the correction on.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Text edit"));
    EXPECT_TRUE(um->canUndo());
}

namespace {

// Everything a correction may change in a line: its words in order, each
// with its box, recognised text and symbols (text and box each).
QStringList lineState(const VRL_OCRLine& line)
{
    QStringList state;
    const auto box = [](const QRectF& r) {
        return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    state << box(line.bounds()) + QLatin1Char('|') + line.recognizedText().string;
    for (const auto& word : line.words()) {
        QString w = word->recognizedText().string + QLatin1Char('@') + box(word->bounds())
            + (word->isSelected() ? QStringLiteral(" selected") : QString()) + QLatin1Char(':');
        for (const auto& symbol : word->symbols())
            w += QLatin1Char(' ') + symbol->symbolText().string + QLatin1Char('@') + box(symbol->bounds());
        state << w;
    }
    return state;
}

} // namespace

TEST_F(RecognizedTextTest, UndoAndRedoOfACorrectionRestoreTheWordsExactly)
{
    // Corrections that split a word (in two and in three), lengthen and
    // shorten it, and one that lengthens a symbol; undo and redo each, twice,
    // through the Edit menu's undo manager; then a join of split words.
    struct Case
    {
        const char* name;
        const char* correction;
        // True aims the correction at the second symbol of the third word, the h in "three", and
        // not at the whole word.
        bool symbol;
    };
    const Case cases[] = {
        { "split", "th ree", false },
        { "split in three", "t hr ee", false },
        { "lengthen", "threeee", false },
        { "shorten", "thr", false },
        { "symbol", "hh", true },
    };
    // Each case undoes its correction and empties the stack at its end, so all of them start from
    // the same line and the same word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = lineState(*line1);
        const QString text = QString::fromUtf8(c.correction);
        if (c.symbol)
            canvas->elementInspectorChangeTextOfElement(w3->symbols()[1], text);
        else
            canvas->elementInspectorChangeTextOfElement(w3, text);
        plat::EventPump::endEvent();
        const QStringList after = lineState(*line1);
        // Without a change the comparisons after undo and redo would hold trivially, so the case
        // stops here.
        ASSERT_NE(after, before);
        // The second round undoes a correction that was brought back by redo, so redo must leave a
        // working undo behind.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(um->canUndo());
            EXPECT_EQ(um->undoActionName(), QStringLiteral("Text edit"));
            um->undo();
            EXPECT_EQ(lineState(*line1), before);
            EXPECT_EQ(line1->text().string, QStringLiteral("one two three"));
            ASSERT_TRUE(um->canRedo());
            um->redo();
            EXPECT_EQ(lineState(*line1), after);
        }
        // The rounds end on a redo, so one more undo is needed to get back to the start.
        um->undo();
        EXPECT_EQ(lineState(*line1), before);
        um->removeAllActions();
    }

    // A word corrected to "Analyte", then split into "Ana lyte": each undo
    // takes back one correction whole (no "Analyte lyte"), each redo
    // brings it back.
    const QStringList original = lineState(*line1);
    canvas->elementInspectorChangeTextOfElement(w2, QStringLiteral("Analyte"));
    plat::EventPump::endEvent();
    const QStringList analyte = lineState(*line1);
    canvas->elementInspectorChangeTextOfElement(w2, QStringLiteral("Ana lyte"));
    plat::EventPump::endEvent();
    // "Ana" and "lyte" take the place of one word, so three words become four.
    ASSERT_EQ(line1->words().size(), 4u);
    EXPECT_EQ(line1->text().string, QStringLiteral("one Ana lyte three"));
    const QStringList split = lineState(*line1);
    um->undo();
    EXPECT_EQ(line1->text().string, QStringLiteral("one Analyte three"));
    EXPECT_EQ(lineState(*line1), analyte);
    um->undo();
    EXPECT_EQ(lineState(*line1), original);
    // Two undos for two corrections: a leftover step would mean that one correction had registered
    // more than once.
    EXPECT_FALSE(um->canUndo());
    um->redo();
    // Two redos in a row have to replay the steps in their first order, the plain correction and
    // then the split.
    um->redo();
    EXPECT_EQ(lineState(*line1), split);
}

TEST_F(RecognizedTextTest, AnEmptiedCorrectionRemovesTheElement)
{
    // An empty text is taken as a deletion, which is why the step bears the name of a removal and
    // not of a text edit.
    canvas->elementInspectorChangeTextOfElement(w2, QString());
    plat::EventPump::endEvent();
    EXPECT_EQ(line1->words().size(), 2u);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Remove word"));
    um->undo();
    ASSERT_EQ(line1->words().size(), 3u);
    // The same object returns to its old place between the others, not a copy of it.
    EXPECT_EQ(line1->words()[1], w2);
}

TEST_F(RecognizedTextTest, DeletingCascadesFromSymbolsToTheLineAndUndoesInOneStep)
{
    QStringList synced;
    // Collects each text the canvas passes on; the last entry is the state after the latest
    // change.
    canvas->setAssistantOCRTextSink([&](const plat::AttributedString& text) { synced << text.string; });
    canvas->goToPage(page);
    // Scope 1 means symbols, 2 words and 4 lines, as the Select All test shows.
    canvas->setOcrSelectionScope(1);
    for (const auto& symbol : w4->symbols())
        symbol->setSelected(true);
    // The middle symbol of "two", which leaves "to". This word keeps symbols and so survives,
    // unlike the one above that loses all four.
    w2->symbols()[1]->setSelected(true);
    canvas->deleteSelectedOCRObjects();
    plat::EventPump::endEvent();
    // Every symbol of the only word of line 2: the whole line went.
    ASSERT_EQ(ocr->lines().size(), 1u);
    EXPECT_EQ(ocr->lines()[0], line1);
    EXPECT_EQ(w2->symbols().size(), 2u);
    // Symbols, word and line went together with a symbol in another line, and still one undo takes
    // it all back.
    EXPECT_EQ(um->undoCount(), 1);
    ASSERT_FALSE(synced.isEmpty());
    EXPECT_EQ(synced.last(), QStringLiteral("one to three\n"));
    um->undo();
    ASSERT_EQ(ocr->lines().size(), 2u);
    // Undo puts the original objects back, and the symbols are still marked as selected.
    EXPECT_EQ(ocr->lines()[1], line2);
    EXPECT_EQ(line2->words()[0], w4);
    EXPECT_EQ(w4->symbols().size(), 4u);
    EXPECT_TRUE(w4->symbols()[0]->isSelected());
    EXPECT_EQ(w2->symbols().size(), 3u);
    EXPECT_EQ(w2->text().string, QStringLiteral("two"));
    // The sink is told about the undo as well, otherwise its text would stay behind the page.
    EXPECT_EQ(synced.last(), QStringLiteral("one two three\nsolo\n"));
    um->redo();
    EXPECT_EQ(ocr->lines().size(), 1u);
}

// No scope is set here, so the deletion works at the level the canvas starts with, which is words.
// The two lines fare differently: one loses its only word and goes, the other keeps two.
TEST_F(RecognizedTextTest, DeletingTheOnlyWordOfALineRemovesTheLine)
{
    canvas->goToPage(page);
    w4->setSelected(true);
    w3->setSelected(true);
    canvas->deleteSelectedOCRObjects();
    plat::EventPump::endEvent();
    EXPECT_EQ(ocr->lines().size(), 1u);
    EXPECT_EQ(line1->words().size(), 2u);
    um->undo();
    EXPECT_EQ(ocr->lines().size(), 2u);
    // Stops the test before the third word is looked up in a list that might be shorter.
    ASSERT_EQ(line1->words().size(), 3u);
    EXPECT_EQ(line1->words()[2], w3);
}

TEST_F(RecognizedTextTest, JoiningThreeWordsLeavesOneAndUndoBringsThemBack)
{
    click(QPointF(110, 610));
    click(QPointF(210, 610), Qt::ShiftModifier);
    click(QPointF(310, 610), Qt::ShiftModifier);
    ASSERT_EQ(canvas->selectedOCRWords().size(), 3u);
    canvas->joinSelectedWords();
    plat::EventPump::endEvent();
    ASSERT_EQ(line1->words().size(), 1u);
    // The first word takes in the others and remains the same object.
    EXPECT_EQ(line1->words()[0], w1);
    // The texts are put together without spaces, and the box covers all three words with the gaps
    // between them, from 100 to 400.
    EXPECT_EQ(w1->text().string, QStringLiteral("onetwothree"));
    EXPECT_EQ(w1->bounds(), QRectF(100, 600, 300, 20));
    EXPECT_EQ(w1->symbols()[0]->bounds().topLeft(), QPointF(100, 600));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("join selected words"));
    um->undo();
    ASSERT_EQ(line1->words().size(), 3u);
    EXPECT_EQ(w1->text().string, QStringLiteral("one"));
    EXPECT_EQ(w2->text().string, QStringLiteral("two"));
    // The symbols were handed to the first word by the join, so undo has to return their link to
    // the parent along with the texts.
    EXPECT_EQ(w2->symbols()[0]->parentWord(), w2);
    EXPECT_EQ(w1->bounds(), QRectF(100, 600, 80, 20));
}

TEST_F(RecognizedTextTest, StyleCommandsChangeFlagAndTextAndUndoTogether)
{
    click(QPointF(110, 610));
    ASSERT_EQ(canvas->selectedOCRWords().size(), 1u);
    // Reads the font at the first character of a symbol. Style is held twice, as a flag on the
    // word and as a font in each symbol's text, and commands and undo must change both.
    const auto fontOf = [](const VRL_OCRSymbol& s) {
        return VRL_OCRText::font(VRL_OCRText::attributesAt(s.symbolText(), 0));
    };
    canvas->makeBold();
    plat::EventPump::endEvent();
    EXPECT_TRUE(w1->isBold());
    EXPECT_TRUE(fontOf(*w1->symbols()[0]).bold());
    EXPECT_FALSE(w2->isBold());
    canvas->makeItalic();
    plat::EventPump::endEvent();
    EXPECT_TRUE(w1->isItalic());
    EXPECT_TRUE(fontOf(*w1->symbols()[2]).italic());
    // Takes back the later command, italic; bold has a step of its own and stays until the next
    // undo.
    um->undo();
    EXPECT_FALSE(w1->isItalic());
    EXPECT_FALSE(fontOf(*w1->symbols()[2]).italic());
    EXPECT_TRUE(w1->isBold());
    um->undo();
    EXPECT_FALSE(w1->isBold());
    EXPECT_FALSE(fontOf(*w1->symbols()[0]).bold());
    um->redo();
    EXPECT_TRUE(w1->isBold());
    // Runs after a redo, so a style that was brought back can be switched off like a fresh one.
    canvas->makeNonBold();
    plat::EventPump::endEvent();
    EXPECT_FALSE(w1->isBold());
}

TEST_F(RecognizedTextTest, ScopesDecideTheWordsTheCommandsActOn)
{
    line2->setSelected(true);
    w1->setSelected(true);
    send(QEvent::MouseButtonPress, QPointF(500, 300));
    send(QEvent::MouseButtonRelease, QPointF(500, 300));
    // (The press outside deselected the page; select again for each scope.)
    line2->setSelected(true);
    w1->setSelected(true);
    // Gives two sizes to the selected words, which the list of sizes and the undo at the end both
    // need.
    w2->setFontSize(14);
    w2->setSelected(true);
    // The line scope takes the words of selected lines and passes over the first two words,
    // although they are selected themselves.
    canvas->setOcrSelectionScope(4);
    EXPECT_EQ(canvas->selectedOCRWords(), std::vector<std::shared_ptr<VRL_OCRWord>>({ w4 }));
    canvas->setOcrSelectionScope(2);
    // The word scope works the other way round: the word in the selected line is not itself
    // selected and does not count.
    EXPECT_EQ(canvas->selectedOCRWords().size(), 2u);
    // Each size in the selection, smaller first; 12 is the first word's size and 14 was set above.
    EXPECT_EQ(canvas->pointSizesOfSelectedOCRWords(), QList<unsigned>({ 12, 14 }));
    canvas->setOcrSelectionScope(1);
    EXPECT_TRUE(canvas->selectedOCRWords().empty());
    canvas->setOcrSelectionScope(2);
    // The command reads the size from the "tag" property of its sender, so a bare object can stand
    // for the menu item.
    QObject sender;
    sender.setProperty("tag", 18);
    canvas->setOCRFontSize(&sender);
    plat::EventPump::endEvent();
    EXPECT_EQ(w1->fontSize(), 18u);
    EXPECT_EQ(w2->fontSize(), 18u);
    EXPECT_EQ(w3->fontSize(), 12u);
    um->undo();
    // Each word gets its own former size back, not one size for the whole selection.
    EXPECT_EQ(w2->fontSize(), 14u);
}

TEST_F(RecognizedTextTest, NudgingMovesTheSelectedLineWithItsWordsAndRegistersNothing)
{
    canvas->goToPage(page);
    line1->setSelected(true);
    // The line goes from 100, 600 to 105, 598 and its words travel the same distance, while the
    // other line stays.
    canvas->nudgeSelectedOCRObjects(5, -2);
    EXPECT_EQ(line1->bounds(), QRectF(105, 598, 300, 20));
    EXPECT_EQ(w3->bounds(), QRectF(305, 598, 100, 20));
    EXPECT_EQ(w4->bounds(), QRectF(100, 540, 100, 20));
    plat::EventPump::endEvent();
    // Asked after endEvent(), so a step registered late would be counted too.
    EXPECT_EQ(um->undoCount(), 0);
}

// ---- Select All, the arrow keys, Delete and the context menu ---------------------------------------

namespace {

// Separators appear as "-", so a comparison covers the grouping of the menu as well as its titles.
QStringList titles(QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// Matches the whole title and gives null when there is none, so a result must be checked or be
// certain from an earlier test of the titles.
QAction* itemNamed(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

// The key goes to the widget named, and the tests pass the canvas itself, whereas mouse events go
// to its viewport.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    plat::EventPump::endEvent();
}

} // namespace

TEST_F(RecognizedTextTest, SelectAllSelectsEveryElementOfTheLevel)
{
    canvas->goToPage(page);
    plat::EventPump::endEvent();
    const struct
    {
        int scope;
        // The 15 symbols are 3, 3, 5 and 4 for "one", "two", "three" and "solo".
        size_t lines, words, symbols;
    } cases[] = {
        { 4, 2, 0, 0 },
        { 2, 0, 4, 0 },
        { 1, 0, 0, 15 },
    };
    // All three levels are counted after every Select All, so the selection of the level before
    // must have been cleared.
    for (const auto& c : cases) {
        canvas->setOcrSelectionScope(c.scope);
        canvas->selectAll(nullptr);
        EXPECT_EQ(VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), 4).size(), c.lines) << c.scope;
        EXPECT_EQ(VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), 2).size(), c.words) << c.scope;
        EXPECT_EQ(VRL_RecognizedText::selectedOCRElementsForScope(ocr.get(), 1).size(), c.symbols) << c.scope;
        EXPECT_EQ(size_t(canvas->clickedOCRElements().size()), c.lines + c.words + c.symbols);
        EXPECT_TRUE(canvas->currentSelection().isEmpty()); // not the page's text
    }
    // In line, word and symbol order.
    canvas->setOcrSelectionScope(2);
    canvas->selectAll(nullptr);
    EXPECT_EQ(canvas->clickedOCRElements(), (QList<std::shared_ptr<VRL_OCRPageElement>> { w1, w2, w3, w4 }));
    // A page without recognised text gets the text selection.
    canvas->goToPage(canvas->document()->pageAtIndex(1));
    plat::EventPump::endEvent();
    // Takes the recognised text off the first page too, so that nowhere in the document is any
    // left for Select All to act on.
    page->setOcrPageInfo(nullptr);
    canvas->selectAll(nullptr);
    EXPECT_FALSE(canvas->currentSelection().isEmpty());
}

TEST_F(RecognizedTextTest, ArrowKeysNudgeTheSelectedElementsWithoutAnUndoStep)
{
    // At zoom 2 one view pixel is half a page unit, which separates a nudge in pixels from one in
    // page units.
    canvas->setScaleFactor(2.0);
    canvas->goToRect(QRectF(90, 500, 320, 140), page);
    plat::EventPump::endEvent();
    click(QPointF(210, 610));
    ASSERT_TRUE(w2->isSelected());
    // Clears what the click may have left, so that the check for no undo step is about the arrow
    // keys.
    um->removeAllActions();
    pressKey(canvas, Qt::Key_Up);
    // One pixel up is 0.5 units, so y goes from 600 to 600.5. With Shift the step is five pixels,
    // 2.5 units, from 200 to 197.5.
    EXPECT_EQ(w2->bounds(), QRectF(200, 600.5, 80, 20));
    pressKey(canvas, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(w2->bounds(), QRectF(197.5, 600.5, 80, 20));
    EXPECT_EQ(w2->symbols()[0]->bounds().topLeft(), QPointF(197.5, 600.5));
    EXPECT_EQ(w1->bounds(), QRectF(100, 600, 80, 20));
    // Moving one word leaves the box of its line as it was.
    EXPECT_EQ(line1->bounds(), QRectF(100, 600, 300, 20));
    EXPECT_FALSE(um->canUndo());
    // Delete removes the selected word; Undo brings it back.
    pressKey(canvas, Qt::Key_Delete);
    EXPECT_EQ(line1->words().size(), 2u);
    // The nudges before it registered nothing, so this undo restores the word and does not move
    // it.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Remove word"));
    um->undo();
    EXPECT_EQ(line1->words().size(), 3u);
}

TEST_F(RecognizedTextTest, TheContextMenuOffersTheWordCommandsForTheScope)
{
    canvas->goToPage(page);
    canvas->goToRect(QRectF(90, 500, 320, 140), page);
    plat::EventPump::endEvent();
    canvas->setOcrSelectionScope(1);
    // The caller owns the menu that is returned, hence the unique_ptr.
    std::unique_ptr<QMenu> symbols(canvas->menuForEvent(view(QPointF(210, 610))));
    ASSERT_EQ(symbols->actions().size(), 1);
    EXPECT_EQ(symbols->actions().first()->text(),
        QStringLiteral("For contextual editing options select word or line scope"));
    EXPECT_FALSE(symbols->actions().first()->isEnabled());
    // In the symbol scope the click for the menu does not select the word under it.
    EXPECT_FALSE(w2->isSelected());

    // Word scope: the clicked word joins the one selected before.
    canvas->setOcrSelectionScope(2);
    click(QPointF(110, 610));
    w2->setFontSize(14);
    // No Shift is involved: the menu adds the word under the mouse to the selection, where a plain
    // click would have dropped the first word.
    std::unique_ptr<QMenu> words(canvas->menuForEvent(view(QPointF(210, 610))));
    EXPECT_TRUE(w1->isSelected());
    EXPECT_TRUE(w2->isSelected());
    EXPECT_EQ(titles(words.get()),
        (QStringList { QStringLiteral("Join selected words"), QStringLiteral("Non-Italic"),
            QStringLiteral("Italic"), QStringLiteral("Non-Bold"), QStringLiteral("Bold"),
            QStringLiteral("Size") }));
    for (QAction* a : words->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    QAction* size = itemNamed(words.get(), QStringLiteral("Size"));
    ASSERT_TRUE(size && size->menu());
    // An entry's place is its size less 6 for the sizes used below: 12 points at 6, 14 at 8 and 18
    // at 12.
    ASSERT_EQ(size->menu()->actions().size(), 19);
    for (QAction* a : size->menu()->actions()) {
        const int n = a->text().toInt();
        // The selected words have 12 and 14 points, so each of these sizes holds for a part of the
        // selection and gets the mixed mark.
        const Qt::CheckState expected = n == 12 || n == 14 ? Qt::PartiallyChecked : Qt::Unchecked;
        EXPECT_EQ(plat::MenuItemState::checkState(a), expected) << n;
    }
    itemNamed(words.get(), QStringLiteral("Bold"))->trigger();
    plat::EventPump::endEvent();
    EXPECT_TRUE(w1->isBold());
    EXPECT_TRUE(w2->isBold());
    EXPECT_FALSE(w3->isBold());
    um->undo();
    EXPECT_FALSE(w1->isBold());
    // The menu built before the undo still works, and acts on the words selected now.
    size->menu()->actions().at(18 - 6)->trigger(); // 18 points
    plat::EventPump::endEvent();
    EXPECT_EQ(w1->fontSize(), 18u);
    EXPECT_EQ(w2->fontSize(), 18u);

    // Line scope: no joining; the one size of the line's words is on.
    click(QPointF(500, 300)); // nothing selected
    canvas->setOcrSelectionScope(4);
    // The point lies in the second line, which was not selected; opening the menu selects it.
    std::unique_ptr<QMenu> lines(canvas->menuForEvent(view(QPointF(150, 550))));
    EXPECT_TRUE(line2->isSelected());
    EXPECT_EQ(titles(lines.get()).value(0), QStringLiteral("Non-Italic"));
    // Looked up anew, because the earlier item belongs to the word menu.
    size = itemNamed(lines.get(), QStringLiteral("Size"));
    ASSERT_TRUE(size && size->menu());
    // All words of the line have 12 points, so the mark is a full one and not the mixed one seen
    // above.
    EXPECT_EQ(plat::MenuItemState::checkState(size->menu()->actions().at(12 - 6)), Qt::Checked);
    EXPECT_EQ(plat::MenuItemState::checkState(size->menu()->actions().at(14 - 6)), Qt::Unchecked);

    // One element selected: nothing to join.
    plat::UserInterfaceItem join(QStringLiteral("joinSelectedWords"));
    canvas->setOcrSelectionScope(2);
    click(QPointF(310, 610));
    EXPECT_FALSE(canvas->validateMenuItem(join));
    plat::UserInterfaceItem bold(QStringLiteral("makeBold"));
    // With the same single word selected a style command stays available, so the refusal above is
    // due to the number of words.
    EXPECT_TRUE(canvas->validateMenuItem(bold));
}
