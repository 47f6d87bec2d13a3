// Text mark-up of the canvas's selection through the document's commands:
// the pieces and quadrilateral points of fixture selections, one annotation
// per page of a selection across pages, kinds, colours and borders per tool,
// the rectangle road, one named undo step, picking and dropping the tools
// through the responder chain, and a saved file that reopens with the
// mark-ups, passes "qpdf --check" and renders in "mutool draw".
#include "commands/TextMarkup.h"
#include "commands/DocumentCanvasCommands.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationKinds.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFBorder.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kPdf = QStringLiteral("com.adobe.pdf");

// Keeps only the annotations that cast to the mark-up class, in the page's own order, so the
// counts in the tests leave out links, notes and other kinds. The result is a snapshot: after an
// undo, a redo or a reopening it has to be fetched again.
std::vector<std::shared_ptr<plat::PDFAnnotationMarkup>> markupsOn(const plat::PDFPage& page)
{
    std::vector<std::shared_ptr<plat::PDFAnnotationMarkup>> found;
    for (const auto& a : page.annotations())
        if (auto m = std::dynamic_pointer_cast<plat::PDFAnnotationMarkup>(a))
            found.push_back(m);
    return found;
}

// Opens a two-page file in a real document window and hands the tests its canvas and commands.
// Page 0 holds "Alpha beta gamma" (characters 0 to 15), a line separator at 16 and "Second line
// here" from 17 on; page 1 holds "Other page". The character ranges in the tests count on exactly
// this text.
class TextMarkupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Lines.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::linesPdf(
                { { QStringLiteral("Alpha beta gamma"), QStringLiteral("Second line here") },
                    { QStringLiteral("Other page") } })));
        // The services exist before the document is opened and go only with the fixture object,
        // after TearDown has closed the document.
        services = std::make_unique<VRL_AppServices>();
        open(path);
    }
    // Replaces doc, canvas and commands together, so a test can close its document and call this
    // again with a saved file. The canvas factory has to be set before the window controllers are
    // made, or pdfView() would not be the VRL_PDFView that the cast below asks for.
    void open(const QString& file)
    {
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(file), kPdf, &error));
        doc->makeWindowControllers();
        auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        doc->showWindows();
        canvas = qobject_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
        commands = VRL_DocumentCanvasCommands::install(doc);
        // Lets the work queued by opening finish first, then empties the undo stack. In the other
        // order a late action could land on the stack, and the undo names and single undo steps in
        // the tests would no longer speak of the mark-up alone.
        plat::EventPump::endEvent();
        doc->undoManager()->removeAllActions();
    }
    void TearDown() override
    {
        // The QPointer is null when SetUp failed before a document was made, or when the document
        // has already been deleted.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        // The factory is static and would otherwise stay in force for the tests that run after
        // this one.
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<plat::PDFPage> page(int i) const { return doc->sourcePDFDocument()->pageAtIndex(i); }
    // Both lines of page 0.
    plat::PDFSelection twoLines() const
    {
        const auto p = page(0);
        return p->selectionForRange(0, p->numberOfCharacters());
    }
    // One rectangle per line of the selection, measured on the given page: the plain rectangles
    // against which the pieces are compared.
    std::vector<QRectF> lineRects(const plat::PDFSelection& selection, const plat::PDFPage& p) const
    {
        std::vector<QRectF> rects;
        for (const auto& line : selection.selectionsByLine())
            rects.push_back(line.boundsForPage(&p));
        return rects;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<VRL_AppServices> services;
    QPointer<PDFVarnelDocument> doc;
    VRL_PDFView* canvas = nullptr;
    VRL_DocumentCanvasCommands* commands = nullptr;
};

} // namespace

TEST_F(TextMarkupTest, AHighlightOfTwoLinesIsOnePieceOfGrownLineRectangles)
{
    const plat::PDFSelection selection = twoLines();
    const auto lines = lineRects(selection, *page(0));
    ASSERT_EQ(lines.size(), 2u);
    const auto highlight = VRL_markupPiecesForSelection(selection, 0);
    ASSERT_EQ(highlight.size(), 1u);
    ASSERT_EQ(highlight[0].rects.size(), 2u);
    // Each side moves out by one unit, so a line of 80 by 12 gives a rectangle of 82 by 14. The
    // order of the lines is kept, since rectangle i is compared with line i.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(highlight[0].rects[i], lines[i].adjusted(-1, -1, 1, 1));
    // The bounds enclose the grown rectangles, not the plain lines, so the extra unit is inside
    // the annotation as well.
    EXPECT_EQ(highlight[0].bounds, highlight[0].rects[0].united(highlight[0].rects[1]));
    // Underline and strike-out take the line rectangles as they are.
    for (int type : { 1, 2 }) {
        const auto pieces = VRL_markupPiecesForSelection(selection, type);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].rects, lines);
    }
}

TEST_F(TextMarkupTest, ASelectionAcrossPagesMakesOneAnnotationPerPageWithItsOwnRectangles)
{
    // Starts at 17, past the first line and its separator, so only the second line of page 0 is
    // taken. With "Other" from page 1 the selection has one line on each page.
    plat::PDFSelection selection = page(0)->selectionForRange(17, page(0)->numberOfCharacters() - 17);
    selection.addSelection(page(1)->selectionForRange(0, 5));
    canvas->setCurrentSelection(selection);
    ASSERT_TRUE(commands->markupSelectionWithType(*canvas, 0));
    plat::EventPump::endEvent();
    const auto first = markupsOn(*page(0));
    const auto second = markupsOn(*page(1));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Each annotation holds four points per line of its own page, around that page's text.
    const auto onFirst = boundsArrayFromQuadrilateralPoints(*first[0]);
    const auto onSecond = boundsArrayFromQuadrilateralPoints(*second[0]);
    ASSERT_EQ(onFirst.size(), 1u);
    ASSERT_EQ(onSecond.size(), 1u);
    // Four points make one quadrilateral and one quadrilateral stands for one line. Eight points
    // here would mean that page 1's line had been put on page 0 too.
    EXPECT_EQ(first[0]->quadrilateralPoints().size(), 4u);
    const QRectF secondLine = page(0)->selectionForRange(17, 6).boundsForPage(page(0).get());
    EXPECT_TRUE(onFirst[0].intersects(secondLine));
    const QRectF other = page(1)->selectionForRange(0, 5).boundsForPage(page(1).get());
    EXPECT_TRUE(onSecond[0].contains(other));
    EXPECT_TRUE(second[0]->bounds().contains(other));
    // One step undoes both.
    plat::UndoManager* um = doc->undoManager();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Highlight selection"));
    // A single undo has to empty both pages, which holds only if the two annotations were added in
    // the same undo group; redo then brings both back.
    um->undo();
    EXPECT_TRUE(markupsOn(*page(0)).empty());
    EXPECT_TRUE(markupsOn(*page(1)).empty());
    um->redo();
    EXPECT_EQ(markupsOn(*page(0)).size(), 1u);
    EXPECT_EQ(markupsOn(*page(1)).size(), 1u);
}

TEST_F(TextMarkupTest, EachToolHasItsKindColourBorderAndUndoName)
{
    // One row per tool code with what it must produce. An empty border means that the border is
    // not compared for that tool, not that the annotation must have none.
    const struct
    {
        int type;
        int kind;
        QColor color;
        std::optional<plat::PDFBorder> border;
        QString undoName;
    } cases[] = {
        { 0, plat::PDFMarkupTypeHighlight, QColor(Qt::yellow), std::nullopt,
            QStringLiteral("Highlight selection") },
        { 1, plat::PDFMarkupTypeUnderline, QColor(Qt::red),
            plat::PDFBorder(plat::PDFBorder::Dashed, 1, { 2, 3 }), QStringLiteral("Underline selection") },
        { 2, plat::PDFMarkupTypeStrikeOut, QColor(Qt::blue), plat::PDFBorder(plat::PDFBorder::Solid, 3),
            QStringLiteral("Strikethrough selection") },
    };
    for (const auto& c : cases) {
        // Each pass selects "Alpha" again and ends with an undo, so the count of one below always
        // means the annotation of this pass.
        canvas->setCurrentSelection(page(0)->selectionForRange(0, 5));
        ASSERT_TRUE(commands->markupSelectionWithType(*canvas, c.type));
        plat::EventPump::endEvent();
        const auto made = markupsOn(*page(0));
        ASSERT_EQ(made.size(), 1u) << c.type;
        EXPECT_EQ(made[0]->markupType(), c.kind) << c.type;
        EXPECT_EQ(made[0]->color().rgb(), c.color.rgb()) << c.type;
        if (c.border) {
            EXPECT_EQ(made[0]->border(), c.border) << c.type;
        }
        EXPECT_EQ(doc->undoManager()->undoActionName(), c.undoName);
        doc->undoManager()->undo();
    }
    // The last colour of the kind wins over the default.
    services->lastUsedStyles().underlineStrokeColor = QColor(Qt::green);
    canvas->setCurrentSelection(page(0)->selectionForRange(0, 5));
    ASSERT_TRUE(commands->markupSelectionWithType(*canvas, 1));
    ASSERT_EQ(markupsOn(*page(0)).size(), 1u);
    // Underline is red in the table above; the stored green replaces it without any change to the
    // tool code.
    EXPECT_EQ(markupsOn(*page(0))[0]->color().rgb(), QColor(Qt::green).rgb());
}

TEST_F(TextMarkupTest, WithoutSelectionTheFeedbackRectangleIsMarkedUpAndAnEmptyOneIsNot)
{
    // With neither selected text nor a rectangle there is nothing to mark, and the command has to
    // say so by returning false and leave the page untouched.
    canvas->clearSelection();
    canvas->setFeedbackRect(QRectF());
    EXPECT_FALSE(commands->markupSelectionWithType(*canvas, 0));
    EXPECT_TRUE(markupsOn(*page(0)).empty());
    // A press on page 0 gives the canvas its page; the rectangle road swaps codes 1 and 2.
    const QPointF at = canvas->pageRectInView(*page(0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &release);
    // The page of the press has to outlast the release, because the rectangle itself does not tell
    // which page it belongs to.
    ASSERT_EQ(canvas->mouseDownPage(), page(0));
    // The click may have touched the selection. Selected text would lead to the text road, so it
    // is cleared before the rectangle is set.
    canvas->clearSelection();
    canvas->setFeedbackRect(QRectF(100, 100, 50, 20));
    ASSERT_TRUE(commands->markupSelectionWithType(*canvas, 1));
    const auto made = markupsOn(*page(0));
    ASSERT_EQ(made.size(), 1u);
    // Code 1 makes an underline from selected text but a strike-out from a rectangle. The colour
    // follows the resulting kind, so blue is expected below and not the red of underline.
    EXPECT_EQ(made[0]->markupType(), plat::PDFMarkupTypeStrikeOut);
    EXPECT_TRUE(made[0]->bounds().contains(QRectF(100, 100, 50, 20)));
    EXPECT_EQ(made[0]->color().rgb(), QColor(Qt::blue).rgb());
}

TEST_F(TextMarkupTest, PickingAToolArmsItMarksUpAtOnceAndASecondPickDropsIt)
{
    QWidget* start = canvas->viewport();
    canvas->setCurrentSelection(page(0)->selectionForRange(0, 5));
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("addUnderlineMarkup"), nullptr, start));
    EXPECT_EQ(doc->workingSettings().currentActionType, 1);
    EXPECT_EQ(markupsOn(*page(0)).size(), 1u);
    // Marking up uses up the selection. That is why picking the highlight tool next only arms it
    // and the count on the page stays at one.
    EXPECT_TRUE(canvas->currentSelection().isEmpty());
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Underline selection"));
    // Another tool replaces it; picking the armed one drops it.
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("addHighlightMarkup"), nullptr, start));
    EXPECT_EQ(doc->workingSettings().currentActionType, 0);
    EXPECT_EQ(markupsOn(*page(0)).size(), 1u);
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("addHighlightMarkup"), nullptr, start));
    // -1 stands for no tool armed. The picks in this test take the value from 1 (underline) to 0
    // (highlight) to -1.
    EXPECT_EQ(doc->workingSettings().currentActionType, -1);
}

TEST_F(TextMarkupTest, ASavedFileReopensWithItsMarkupsPassesQpdfAndRenders)
{
    for (int type : { 0, 1, 2 }) {
        // The ranges start at 0, 6 and 12 and are five characters long, so the three mark-ups lie
        // side by side on the first line without sharing a character.
        canvas->setCurrentSelection(page(0)->selectionForRange(type * 6, 5));
        ASSERT_TRUE(commands->markupSelectionWithType(*canvas, type));
    }
    plat::PDFSelection across = page(0)->selectionForRange(17, 6);
    across.addSelection(page(1)->selectionForRange(0, 5));
    canvas->setCurrentSelection(across);
    ASSERT_TRUE(commands->markupSelectionWithType(*canvas, 0));
    const QString out = dir.filePath(QStringLiteral("Marked.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(out);
    // Where qpdf could not be run this check is passed over and the rest of the test still counts.
    if (check.ran) {
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
    }

    // The first document is closed and its pending events are run before the file is opened, so
    // what follows is read from disk and not from the pages in memory.
    doc->close();
    plat::EventPump::endEvent();
    open(out);
    const auto first = markupsOn(*page(0));
    // Three single mark-ups plus page 0's share of the selection across pages; the other share is
    // the one counted on page 1.
    ASSERT_EQ(first.size(), 4u);
    std::vector<int> kinds;
    for (const auto& m : first) {
        kinds.push_back(m->markupType());
        EXPECT_EQ(m->quadrilateralPoints().size() % 4, 0u);
        EXPECT_FALSE(m->quadrilateralPoints().empty());
    }
    // Sorted because the order of the annotations after reopening is not part of the test. The
    // highlight was made twice, hence the two zeros.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, std::vector<int>({ 0, 0, 1, 2 }));
    EXPECT_EQ(markupsOn(*page(1)).size(), 1u);

    // Another reader draws the highlight: yellow where "Alpha" is.
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        GTEST_SKIP() << "mutool missing";
    const QString png = dir.filePath(QStringLiteral("page.png"));
    QProcess mutool;
    // At 72 dots per inch one pixel is one PDF point, so page coordinates serve as pixel
    // coordinates without scaling. mutool counts pages from 1, so "1" is page 0 here.
    mutool.start(QStringLiteral("mutool"),
        { QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-o"), png, out,
            QStringLiteral("1") });
    ASSERT_TRUE(mutool.waitForFinished(60000));
    ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    const QRectF alpha = page(0)->selectionForRange(0, 5).boundsForPage(page(0).get());
    const QRectF crop = page(0)->boundsForBox(plat::PDFDisplayBox::Crop);
    int yellowish = 0;
    for (int x = int(alpha.left()); x < int(alpha.right()); ++x) {
        // PDF y grows upwards and image rows grow downwards, so the row is measured from the crop
        // box's upper edge: with a box from 0 to 792 and a text centre at 720 it is row 72. The
        // column is used as it is, which relies on a crop box that starts at x = 0.
        const QColor c = image.pixelColor(x, int(crop.top() + crop.height() - alpha.center().y()));
        // White paper fails on its blue of 255 and black letters fail on red and green, so only
        // the highlight's yellow is counted.
        if (c.red() > 200 && c.green() > 200 && c.blue() < 150)
            ++yellowish;
    }
    // The row runs through the middle of the letters, whose strokes hide part of the yellow; a few
    // yellow pixels are therefore enough.
    EXPECT_GT(yellowish, 3);
}
