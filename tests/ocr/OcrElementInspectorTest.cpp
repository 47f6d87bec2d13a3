// The correction popover of recognised text on a real canvas: a double click
// on a word opens it with the word's text selected; typing has its own undo;
// Return applies with one document undo step; clicking elsewhere changes
// nothing; an emptied word goes; a line can only be emptied and refilled once.
#include "ocr/OcrElementInspector.h"
#include "canvas/RecognizedElementInspector.h"
#include "canvas/VRL_PDFView.h"
#include "document/PDFVarnelDocument.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"

#include "tests/support/CanvasWindow.h"
#include "tests/support/OcrWords.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::shared_ptr<VRL_OCRWord> makeWord(const QString& text, const QRectF& bounds)
{
    return varnel::test::fillOcrWord(VRL_OCRWord::create(), text, bounds);
}

// Each test gets a fresh window on a one-page PDF whose recognised layer is built by hand, one
// line holding the words "one" and "two". No recognition runs, so texts and boxes are known
// exactly. Tests reach an inspector either through mouse events on the canvas or by constructing
// the controller directly.
class OcrElementInspector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_OCRElementInspectorViewController::install();
        const QString path = dir.filePath(QStringLiteral("Scan.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("One") })));
        w = varnel::test::openCanvasWindow(path, QSize(1200, 900));
        ASSERT_TRUE(w);
        page = VRL_PDFPage::cast(w.canvas->document()->pageAtIndex(0));
        auto ocr = VRL_OCRPage::create();
        ocr->setPage(page);
        line = VRL_OCRLine::create();
        // The qualified call picks the base class's setBounds, whatever VRL_OCRLine itself
        // declares under that name.
        line->VRL_OCRPageElement::setBounds(QRectF(100, 600, 300, 20));
        // In page points "one" covers x 100 to 180 and "two" 200 to 280, both at y 600 to 620. So
        // (120, 610) hits the first, (220, 610) the second, and (300, 300) neither.
        one = makeWord(QStringLiteral("one"), QRectF(100, 600, 80, 20));
        two = makeWord(QStringLiteral("two"), QRectF(200, 600, 80, 20));
        line->setWords({ one, two });
        ocr->setLines({ line });
        page->setOcrPageInfo(ocr);
        // The visible area must take in the words, since the mouse events go to viewport
        // positions: x 90 to 410 and y 500 to 640 surround the whole line.
        w.canvas->goToRect(QRectF(90, 500, 320, 140), page);
        plat::EventPump::endEvent();
        um = w.doc->undoManager();
        // The tests compare undoCount() with exact numbers, so the count has to start at zero
        // after the setup.
        um->removeAllActions();
    }
    void TearDown() override
    {
        w.close();
        // Both factories are static and would outlive the fixture, so they are emptied once the
        // window is closed. SetUp calls install() again for the next test.
        VRL_RecognizedElementInspector::setFactory({});
        DocumentWindowController::setCanvasFactory({});
    }
    void send(QEvent::Type type, const QPointF& pagePoint)
    {
        // Converted anew for each event, so a page point stays right after the view scrolls or
        // zooms.
        const QPointF at = w.canvas->pageSpace(*page).toView(pagePoint);
        // Qt's buttons() is the state after the event: the left button is still down on a press or
        // double click, but no longer on a release.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(
            type, at, w.canvas->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w.canvas->viewport(), &event);
    }
    // Double-clicks the page point; the popover's controller, once shown.
    VRL_OCRElementInspectorViewController* doubleClick(const QPointF& p)
    {
        send(QEvent::MouseButtonPress, p);
        send(QEvent::MouseButtonRelease, p);
        // Qt delivers the second press of a double click as MouseButtonDblClick, in place of
        // another MouseButtonPress.
        send(QEvent::MouseButtonDblClick, p);
        send(QEvent::MouseButtonRelease, p);
        // The popover need not be up when the last event returns, so events are pumped until it
        // shows. Null means it never did, or that its content is another class; callers must
        // check.
        if (!plat::EventPump::until([&] { return w.canvas->popover() && w.canvas->popover()->isShown(); }))
            return nullptr;
        return qobject_cast<VRL_OCRElementInspectorViewController*>(w.canvas->popover()->contentWidget());
    }
    static QString textOf(const std::shared_ptr<VRL_OCRPageElement>& e) { return e->text().string; }

    // Declared before the window, so it is destroyed after it and the PDF's folder outlasts the
    // window.
    QTemporaryDir dir;
    varnel::test::CanvasWindow w;
    std::shared_ptr<VRL_PDFPage> page;
    std::shared_ptr<VRL_OCRLine> line;
    std::shared_ptr<VRL_OCRWord> one, two;
    // Borrowed from the document, not owned.
    plat::UndoManager* um = nullptr;
};

} // namespace

TEST_F(OcrElementInspector, TypingHasItsOwnUndoAndReturnAppliesWithOneDocumentStep)
{
    VRL_OCRElementInspectorViewController* inspector = doubleClick(QPointF(120, 610));
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->element(), one);
    VRL_OCRElementInspectorTextView* view = inspector->textView();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("one"));
    // With the whole word selected, the first key typed replaces it: "ore" takes the place of
    // "one" instead of being added to it.
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("one"));
    EXPECT_FALSE(view->isReadOnly());
    EXPECT_EQ(inspector->applyButton()->text(), QStringLiteral("Apply"));

    QTest::keyClicks(view, QStringLiteral("ore"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("ore"));
    // Undo inside the popover takes back the typing only.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("one"));
    EXPECT_EQ(um->undoCount(), 0);
    EXPECT_EQ(textOf(one), QStringLiteral("one"));

    // Selects everything again, so the typing replaces the whole word whatever selection the undo
    // left.
    view->selectAll();
    QTest::keyClicks(view, QStringLiteral("ore"));
    QTest::keyClick(view, Qt::Key_Return);
    plat::EventPump::endEvent();
    // A popover that is gone and one that is merely hidden both count as closed.
    EXPECT_FALSE(w.canvas->popover() && w.canvas->popover()->isShown());
    EXPECT_EQ(textOf(one), QStringLiteral("ore"));
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Text edit"));
    um->undo();
    EXPECT_EQ(textOf(one), QStringLiteral("one"));
}

TEST_F(OcrElementInspector, ClosingWithoutApplyChangesNothingAndAnEmptiedWordGoes)
{
    VRL_OCRElementInspectorViewController* inspector = doubleClick(QPointF(220, 610));
    ASSERT_TRUE(inspector);
    // This replaces "two" in the text view only; the model must still read "two" once the popover
    // has closed.
    QTest::keyClicks(inspector->textView(), QStringLiteral("zzz"));
    // A press elsewhere in the window closes the popover.
    send(QEvent::MouseButtonPress, QPointF(300, 300));
    send(QEvent::MouseButtonRelease, QPointF(300, 300));
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !w.canvas->popover() || !w.canvas->popover()->isShown(); }));
    EXPECT_EQ(textOf(two), QStringLiteral("two"));
    EXPECT_EQ(um->undoCount(), 0);

    inspector = doubleClick(QPointF(220, 610));
    ASSERT_TRUE(inspector);
    inspector->textView()->selectAll();
    QTest::keyClick(inspector->textView(), Qt::Key_Backspace);
    QTest::mouseClick(inspector->applyButton(), Qt::LeftButton);
    plat::EventPump::endEvent();
    // Applying an empty text takes the word out of its line, 2 words to 1, and a single undo puts
    // it back.
    EXPECT_EQ(line->words().size(), 1u);
    um->undo();
    EXPECT_EQ(line->words().size(), 2u);
}

TEST_F(OcrElementInspector, ALineIsOnlyEmptiedAndRefilledOnce)
{
    VRL_OCRElementInspectorViewController inspector(w.canvas, line);
    inspector.show();
    VRL_OCRElementInspectorTextView* view = inspector.textView();
    ASSERT_TRUE(view->lineRules());
    const QString whole = view->toPlainText();
    ASSERT_FALSE(whole.isEmpty());
    // The whole text stays selected; typing into it is refused.
    view->moveCursor(QTextCursor::End);
    // Moving the cursor would normally drop the selection; under the line rules it must still span
    // the whole text.
    EXPECT_EQ(view->textCursor().selectedText(), whole);
    QTest::keyClicks(view, QStringLiteral("x"));
    EXPECT_EQ(view->toPlainText(), whole);
    // Deleting the whole selection is the one edit a full line accepts.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_TRUE(view->toPlainText().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("one two"));
    view->paste();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("one two"));
    // The line is full again after the first paste, so a second paste and further typing must both
    // leave "one two" as it is.
    view->paste();
    QTest::keyClicks(view, QStringLiteral("y"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("one two"));

    // Words take any edit.
    VRL_OCRElementInspectorViewController word(w.canvas, one);
    EXPECT_FALSE(word.textView()->lineRules());
    // Here the move does drop the selection, so "s" is appended and "one" becomes "ones".
    word.textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(word.textView(), QStringLiteral("s"));
    EXPECT_EQ(word.textView()->toPlainText(), QStringLiteral("ones"));
}

TEST_F(OcrElementInspector, ASymbolCorrectionChangesOnlyThatSymbol)
{
    // Index 1 of "one" is the middle letter, "n".
    const auto symbol = one->symbols()[1];
    VRL_OCRElementInspectorViewController inspector(w.canvas, symbol);
    EXPECT_EQ(inspector.textView()->toPlainText(), QStringLiteral("n"));
    inspector.textView()->selectAll();
    QTest::keyClicks(inspector.textView(), QStringLiteral("r"));
    inspector.apply();
    EXPECT_EQ(textOf(symbol), QStringLiteral("r"));
    // The word's text follows its symbols: o, r, e now read "ore", while the neighbouring word
    // keeps its text.
    EXPECT_EQ(textOf(one), QStringLiteral("ore"));
    EXPECT_EQ(textOf(two), QStringLiteral("two"));
    um->undo();
    EXPECT_EQ(textOf(one), QStringLiteral("one"));
}
