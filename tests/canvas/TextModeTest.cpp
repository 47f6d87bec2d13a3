// Text mode driven with mouse events on a real document window: word, line
// and rubber-band selection with links deactivated, the mark-up of a
// selection on release (at once, or after the double-click wait), a double
// click that switches to annotation mode, and the text drag's RTF.
#include "canvas/CanvasCommands.h"
#include "canvas/VRL_PDFView.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"

#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// Records each mark-up the canvas asks for, with the selection it had then.
class RecordingCommands : public VRL_CanvasCommands
{
public:
    struct Call
    {
        int type;
        QString selection;
    };
    bool markupSelectionWithType(VRL_PDFView& canvas, int type) override
    {
        // The text is taken during the call because the tests find the canvas selection empty
        // again once the mark-up is done.
        calls.push_back({ type, canvas.currentSelection().string() });
        return true;
    }
    std::vector<Call> calls;
};

// Each test gets its own temporary two-page PDF, a window showing it and a recorder in place of
// the document's mark-up commands. The helpers turn character positions into view points and send
// the mouse events the canvas would get from a user.
class TextModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Lines.pdf"));
        // Character positions in the tests run over both lines of page 0: beta is 6 to 9, and
        // Second starts at 17 because the line end takes up position 16.
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::linesPdf(
                { { QStringLiteral("Alpha beta gamma"), QStringLiteral("Second line here") },
                    { QStringLiteral("Other page") } })));
        const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(path, QSize(1200, 800));
        // Both members are stored before the window is checked, since TearDown runs even when an
        // assertion here fails and has to find the document to close it.
        doc = w.doc;
        canvas = w.canvas;
        ASSERT_TRUE(w);
        canvas->goToPage(page(0));
        plat::EventPump::endEvent();
        VRL_CanvasCommands::install(doc, &commands);
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture and is installed by address, so it is taken out
        // before the fixture goes away.
        VRL_CanvasCommands::install(doc, nullptr);
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        // The factory is set through a static function and would outlast this test, so it is
        // emptied here.
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<plat::PDFPage> page(int i) const { return canvas->document()->pageAtIndex(i); }
    // The view point in the middle of characters [from, from + length) of page 0.
    QPointF pointOfText(qint64 from, qint64 length) const
    {
        const auto p = page(0);
        // The bounds come in page space, while mouse events need viewport coordinates, so the
        // centre is converted before it is returned.
        const QRectF b = p->selectionForRange(from, length).boundsForPage(p.get());
        return canvas->pageSpace(*p).toView(b.center());
    }
    void send(QEvent::Type type, const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports no causing button for a move, and on release the button is already missing
        // from the held ones. A move sent here therefore counts as a drag with the left button
        // down.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), button, buttons, modifiers);
        // sendEvent delivers at once, so the canvas has handled the event when this returns and
        // the tests can check the result directly.
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    void click(const QPointF& at)
    {
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
    }
    void doubleClick(const QPointF& at)
    {
        click(at);
        // Qt sends the second press of a double click as a MouseButtonDblClick instead of a
        // MouseButtonPress, so there are two releases but one plain press.
        send(QEvent::MouseButtonDblClick, at);
        send(QEvent::MouseButtonRelease, at);
    }
    void dragFromTo(const QPointF& from, const QPointF& to)
    {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
    }
    void armTool(int type) { doc->workingSettings().currentActionType = type; }

    QTemporaryDir dir;
    // Becomes null when the document is deleted, which lets TearDown skip a document that a test
    // has closed itself.
    QPointer<PDFVarnelDocument> doc;
    // A plain pointer that is not cleared with the window, so a test that closes the document must
    // drop it.
    VRL_PDFView* canvas = nullptr;
    RecordingCommands commands;
};

} // namespace

TEST_F(TextModeTest, WordLineAndRubberBandSelectionWithLinksDeactivated)
{
    canvas->setIgnoreLinkAnnotations(true);
    const QPointF beta = pointOfText(6, 4);
    doubleClick(beta);
    EXPECT_EQ(canvas->textModeClickCount(), 2);
    EXPECT_EQ(canvas->currentSelection().string().trimmed(), QStringLiteral("beta"));
    // A third press within the interval selects the line.
    send(QEvent::MouseButtonPress, beta);
    EXPECT_EQ(canvas->textModeClickCount(), 3);
    EXPECT_EQ(canvas->currentSelection().string().trimmed(), QStringLiteral("Alpha beta gamma"));
    send(QEvent::MouseButtonRelease, beta);

    // A single click later does nothing at the press and clears on release.
    const QPointF second = pointOfText(17, 6);
    canvas->clearSelection();
    // The start is 2 points left of the centre of the A, so that letter is taken in. Position 22
    // is the d of Second, 17 + 5, so the drag spans two lines.
    dragFromTo(pointOfText(0, 1) - QPointF(2, 0), pointOfText(22, 1));
    EXPECT_TRUE(canvas->currentSelection().string().startsWith(QStringLiteral("Alpha")));
    EXPECT_TRUE(canvas->currentSelection().string().contains(QStringLiteral("Second")));
    EXPECT_EQ(canvas->currentSelection().selectionsByLine().size(), 2u);
    click(second);
    // The count has started again at 1 instead of running on from the three presses above.
    EXPECT_EQ(canvas->textModeClickCount(), 1);
    EXPECT_TRUE(canvas->currentSelection().isEmpty());

    // A band over empty paper selects nothing.
    const QRectF paper = canvas->pageRectInView(*page(0));
    // View coordinates grow downwards, so the negative offsets put the band 80 to 20 points above
    // the page's bottom edge, well below the text.
    dragFromTo(paper.bottomLeft() + QPointF(20, -80), paper.bottomLeft() + QPointF(120, -20));
    EXPECT_TRUE(canvas->currentSelection().isEmpty());
}

TEST_F(TextModeTest, APressInTheSelectionIsRecordedForDraggingTheTextOut)
{
    canvas->setIgnoreLinkAnnotations(true);
    canvas->setCurrentSelection(page(0)->selectionForRange(0, 5));
    // Positions 1 and 2 lie inside the selected Alpha, so this press meets selected text.
    send(QEvent::MouseButtonPress, pointOfText(1, 2));
    EXPECT_TRUE(canvas->mouseDownInCurrentSelection());
    send(QEvent::MouseButtonRelease, pointOfText(1, 2));
    // The selection is set again so that the RTF does not depend on what the release did to it.
    canvas->setCurrentSelection(page(0)->selectionForRange(0, 5));
    // What a receiver of the drag gets: RTF holding the text.
    const QByteArray rtf = canvas->rtfOfCurrentSelection();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.contains("Alpha"));
}

TEST_F(TextModeTest, AReleaseWithAToolArmedMarksTheDraggedSelectionUpAtOnce)
{
    for (const bool linksActive : { false, true }) {
        commands.calls.clear();
        canvas->setIgnoreLinkAnnotations(!linksActive);
        armTool(1);
        // Position 9 is the last letter of beta, so the selection exists by the time of the
        // release and no wait is needed.
        dragFromTo(pointOfText(0, 1) - QPointF(2, 0), pointOfText(9, 1));
        ASSERT_EQ(commands.calls.size(), 1u) << linksActive;
        EXPECT_EQ(commands.calls[0].type, 1);
        EXPECT_TRUE(commands.calls[0].selection.startsWith(QStringLiteral("Alpha"))) << linksActive;
        EXPECT_TRUE(canvas->currentSelection().isEmpty());
        EXPECT_FALSE(VRL_PDFView::markupWaitPending());
    }
}

TEST_F(TextModeTest, ADoubleClickIsMarkedUpOneIntervalAfterTheFirstRelease)
{
    canvas->setIgnoreLinkAnnotations(true);
    armTool(0);
    doubleClick(pointOfText(6, 4));
    // The first release started the wait; the second only renewed it.
    EXPECT_TRUE(VRL_PDFView::markupWaitPending());
    EXPECT_TRUE(commands.calls.empty());
    // The mark-up comes from a timer, so the event loop has to run until the call arrives.
    ASSERT_TRUE(plat::EventPump::until([&] { return !commands.calls.empty(); }));
    // Two releases lead to one call, as the second did not queue another mark-up.
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_EQ(commands.calls[0].type, 0);
    EXPECT_EQ(commands.calls[0].selection.trimmed(), QStringLiteral("beta"));
    EXPECT_TRUE(canvas->currentSelection().isEmpty());
    EXPECT_FALSE(VRL_PDFView::markupWaitPending());
}

TEST_F(TextModeTest, AReleaseWithoutSelectionWaitsAndMarksUpWhateverThenExists)
{
    canvas->setIgnoreLinkAnnotations(true);
    armTool(2);
    click(pointOfText(6, 4));
    EXPECT_TRUE(VRL_PDFView::markupWaitPending());
    ASSERT_TRUE(plat::EventPump::until([&] { return !commands.calls.empty(); }));
    EXPECT_EQ(commands.calls[0].type, 2);
    // The wait does not check for a selection at its end: the command is called even with nothing
    // selected.
    EXPECT_TRUE(commands.calls[0].selection.isEmpty());
}

TEST_F(TextModeTest, ACanvasClosedDuringTheWaitIsNotMarkedUp)
{
    canvas->setIgnoreLinkAnnotations(true);
    armTool(0);
    click(pointOfText(6, 4));
    ASSERT_TRUE(VRL_PDFView::markupWaitPending());
    VRL_CanvasCommands::install(doc, nullptr);
    doc->close();
    // The canvas goes with its document, so the pointer is dropped. The wait is asked about
    // through a static function and can still be followed.
    canvas = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] { return !VRL_PDFView::markupWaitPending(); }));
    EXPECT_TRUE(commands.calls.empty());
}

TEST_F(TextModeTest, ADoubleClickOnAnAnnotationSwitchesToAnnotationMode)
{
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(300, 300, 80, 60));
    page(0)->addAnnotation(square);
    canvas->setNeedsDisplay(true);
    // The centre of the square in page space: 300 + 80 / 2 and 300 + 60 / 2.
    const QPointF inside = canvas->pageSpace(*page(0)).toView(QPointF(340, 330));
    doubleClick(inside);
    EXPECT_EQ(canvas->viewMode(), VRLViewModeAnnotation);
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    EXPECT_EQ(canvas->selectedObjects().constFirst().annotation, square);
}
