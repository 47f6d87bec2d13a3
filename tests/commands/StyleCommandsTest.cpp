// Style commands on mixed selections with their undo names, the removal of
// stored appearances (undone with the command), and the form marks.
#include "commands/StyleCommands.h"
#include "canvas/VRL_PDFView.h"
#include "commands/DocumentCanvasCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationLine.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/Line.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Runs the style commands on a real document window and checks the changed objects together with
// the name and effect of the undo step. The fixture opens a one-page PDF, has the window build the
// application's own canvas, and waits until that canvas is laid out. A test then puts annotations
// and drawn shapes on the page, selects them through the canvas and calls a command with the
// document, which finds its targets in that selection. Changes are grouped into undo steps by
// event, so a test ends the event before it reads a step's name or undoes it.
class StyleCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_AppServices::setupUserDefaults();
        services.setupObjectProperties();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Style.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("Style") })));
        // The factory has to be in place before makeWindowControllers builds the window, or the
        // cast to VRL_PDFView further down would have nothing to find. It is shared by all
        // document windows, so TearDown empties it again.
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        VRL_DocumentCanvasCommands::install(doc);
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        // Without animation, changes in the window take effect at once and the tests need not wait
        // for them.
        wc->setAnimationDuration(0);
        wc->window()->resize(1000, 800);
        doc->showWindows();
        canvas = dynamic_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
        // The viewport gets its size only once events are processed. Going on earlier would leave
        // a canvas without a usable area for converting page points to view points.
        ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewport()->height() > 300; }));
        page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
        ASSERT_TRUE(page);
        canvas->setViewMode(1);
        plat::EventPump::endEvent();
    }
    void TearDown() override
    {
        // The pointer is null when SetUp stopped before making the document, and it clears itself
        // if the document is deleted elsewhere.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    // The annotation goes straight onto the page, not through a command, and the caller keeps a
    // shared pointer to look at it after the command has run.
    template <class T> std::shared_ptr<T> annotate(const QRectF& bounds)
    {
        auto a = std::make_shared<T>(bounds);
        page->addAnnotation(a);
        return a;
    }
    template <class T> std::shared_ptr<T> place(std::shared_ptr<T> shape)
    {
        page->addShape(shape);
        return shape;
    }
    // Replaces the whole selection; an empty list just clears it. Each entry holds an annotation
    // or a shape and leaves the other half null. The objects are added in list order, which
    // matters where the last one gives the undo step its name.
    void select(const QList<PDFVarnelDocument::Selectable>& objects)
    {
        canvas->drainSelectedObjects();
        for (const auto& o : objects)
            canvas->selectObject(o, false, false);
    }
    // Ends the event and answers the name of its undo step.
    QString stepName()
    {
        plat::EventPump::endEvent();
        return doc->undoManager()->undoActionName();
    }

    QTemporaryDir dir;
    VRL_AppServices services;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    VRL_PDFView* canvas = nullptr;
    std::shared_ptr<VRL_PDFPage> page;
};

} // namespace

// A width of 0 is not stored as a width but takes the line away: the shape's stroke style becomes
// 0 and the annotation has no border. A width above 0 must bring back both.
TEST_F(StyleCommands, LineWidthRemovesAndBringsBackTheLine)
{
    auto rect = place(VRL_Rectangle::create(page, QRectF(100, 100, 50, 50)));
    rect->setStrokeStyle(1);
    rect->setLineWidth(1);
    auto square = annotate<VRL_PDFAnnotationSquare>(QRectF(200, 100, 50, 50));
    // Starting without a border shows both sides: width 0 must not create one, and width 3 must
    // make a new one to hold the width.
    square->setBorder(std::nullopt);
    select({ { nullptr, rect }, { square, nullptr } });

    VRL_StyleCommands::changeLineWidth(*doc, 0);
    EXPECT_EQ(rect->strokeStyle(), 0u);
    EXPECT_FALSE(square->border());
    EXPECT_EQ(stepName(), QStringLiteral("Set Line Width"));

    VRL_StyleCommands::changeLineWidth(*doc, 3);
    EXPECT_EQ(rect->strokeStyle(), 1u);
    EXPECT_EQ(rect->lineWidth(), 3);
    ASSERT_TRUE(square->border());
    EXPECT_EQ(square->border()->lineWidth(), 3);
    // Called only to end the event. The step for width 0 was closed by the earlier call, so the
    // undo takes back just the change to 3 and both objects are without a line again.
    stepName();
    doc->undoManager()->undo();
    EXPECT_EQ(rect->strokeStyle(), 0u);
    EXPECT_FALSE(square->border());
}

// The pattern is taken away only when every selected object already has it; otherwise all of them
// get it.
TEST_F(StyleCommands, DashPatternTogglesOnAWholeSelection)
{
    auto a = place(VRL_Rectangle::create(page, QRectF(100, 100, 50, 50)));
    auto b = place(VRL_Oval::create(page, QRectF(200, 100, 50, 50)));
    select({ { nullptr, a }, { nullptr, b } });
    VRL_StyleCommands::changeDashPattern(*doc, 4);
    // The single number serves as dash and as gap, so 4 becomes the list 4, 4.
    EXPECT_EQ(a->dashPattern(), (QList<qint64> { 4, 4 }));
    EXPECT_EQ(b->dashPattern(), (QList<qint64> { 4, 4 }));
    EXPECT_EQ(stepName(), QStringLiteral("Set Dash Pattern"));
    VRL_StyleCommands::changeDashPattern(*doc, 4);
    EXPECT_TRUE(a->dashPattern().isEmpty());
    EXPECT_TRUE(b->dashPattern().isEmpty());
    // Mixed: every object gets it.
    a->setDashPattern({ 4, 4 });
    // Only the first shape has the pattern here, so the command must add it to the second instead
    // of clearing the first.
    VRL_StyleCommands::changeDashPattern(*doc, 4);
    EXPECT_EQ(b->dashPattern(), (QList<qint64> { 4, 4 }));
}

TEST_F(StyleCommands, StrokeColourGoesToEachKindsOwnColour)
{
    auto box = place(VRL_TextBox::create(page, QRectF(100, 300, 120, 30), QStringLiteral("Hello")));
    auto rect = place(VRL_Rectangle::create(page, QRectF(100, 100, 50, 50)));
    auto circle = annotate<VRL_PDFAnnotationCircle>(QRectF(200, 100, 50, 50));
    auto freeText = annotate<VRL_PDFAnnotationFreeText>(QRectF(300, 100, 100, 50));
    // The result is optional. It may be dereferenced here because tag 4 has a colour; tag 9, used
    // at the end of the test, has none.
    const QColor blue = *VRL_StyleCommands::strokeColorForTag(4);
    // Each row pairs an object with a function that reads its colour. The functions run after the
    // command, so they see the new value, and each looks at the property that the command should
    // pick for that kind of object.
    const struct
    {
        PDFVarnelDocument::Selectable object;
        std::function<QColor()> colour;
        const char* undoName;
    } cases[] = {
        { { nullptr, rect }, [&] { return rect->strokeColor(); }, "Set Stroke Color" },
        { { nullptr, box },
            [&] {
                // A cursor answers with the format of the character before it, so it has to step
                // past the first letter to read that letter's colour.
                QTextCursor cursor(box->text());
                cursor.movePosition(QTextCursor::NextCharacter);
                return cursor.charFormat().foreground().color();
            },
            "Set Text Color" },
        { { freeText, nullptr }, [&] { return freeText->fontColor(); }, "Set Font Color" },
        { { circle, nullptr }, [&] { return circle->color(); }, "Set Color" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undoName);
        select({ c.object });
        VRL_StyleCommands::changeStrokeColor(*doc, blue);
        // Comparing rgb values leaves out the alpha and the way the colour is stored, which a
        // direct comparison of QColor would include.
        EXPECT_EQ(c.colour().rgb(), blue.rgb());
        EXPECT_EQ(stepName(), QString::fromLatin1(c.undoName));
    }
    // All at once: the step takes the name of the last object's rule.
    select({ { nullptr, rect }, { circle, nullptr } });
    VRL_StyleCommands::changeStrokeColor(*doc, VRL_StyleCommands::strokeColorForTag(0));
    EXPECT_EQ(stepName(), QStringLiteral("Set Color"));
    EXPECT_FALSE(VRL_StyleCommands::strokeColorForTag(9));
    // Handing on the empty result removes the colour: the circle ends with an invalid QColor, not
    // with black.
    VRL_StyleCommands::changeStrokeColor(*doc, VRL_StyleCommands::strokeColorForTag(9));
    EXPECT_FALSE(circle->color().isValid());
}

TEST_F(StyleCommands, FillAndClearFill)
{
    auto rect = place(VRL_Rectangle::create(page, QRectF(100, 100, 50, 50)));
    // With the fill switched off first, a fill that is drawn afterwards must come from the
    // command.
    rect->setDrawsFill(false);
    auto note = annotate<VRL_PDFAnnotationText>(QRectF(200, 100, 16, 16));
    auto square = annotate<VRL_PDFAnnotationSquare>(QRectF(300, 100, 50, 50));
    select({ { nullptr, rect }, { note, nullptr }, { square, nullptr } });
    VRL_StyleCommands::changeFillColor(*doc, Qt::green);
    EXPECT_TRUE(rect->drawsFill());
    EXPECT_EQ(rect->fillColor().rgb(), QColor(Qt::green).rgb());
    // The text note takes the fill in its main colour, while the square has a separate interior
    // colour for it.
    EXPECT_EQ(note->color().rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(square->interiorColor().rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(stepName(), QStringLiteral("Set Fill Color"));
    // Clearing looks different for each kind: the shape stops drawing its fill, the square's
    // interior colour becomes invalid, and the note keeps a colour with alpha 0.
    VRL_StyleCommands::clearFillColor(*doc);
    EXPECT_FALSE(rect->drawsFill());
    EXPECT_FALSE(square->interiorColor().isValid());
    EXPECT_EQ(note->color().alpha(), 0);
    EXPECT_EQ(stepName(), QStringLiteral("Clear Fill Color"));
}

// The colour menu's "Other…" and "Fill Color…" open the shared colour panel,
// which then has the keyboard; a colour picked there still goes to the
// selection of the document window the user works in.
TEST_F(StyleCommands, ColourPanelPicksReachTheSelectionWhileThePanelIsActive)
{
    auto rect = place(VRL_Rectangle::create(page, QRectF(100, 100, 50, 50)));
    select({ { nullptr, rect } });
    QMenu* colors = wc->annotationPropertiesSegmentedControl()->menu(0);
    ASSERT_TRUE(colors);
    const QList<QAction*> items = colors->actions();
    // The items are reached by position below, 9 for the stroke and 12 for the fill, so a changed
    // menu should stop the test here.
    ASSERT_EQ(items.size(), 13);
    plat::ColorPanel* panel = plat::ColorPanel::shared();
    ASSERT_TRUE(panel);
    // A failed ASSERT inside this function leaves only the function, not the test, which goes on
    // to its own checks.
    const auto pick = [&](QAction* item, const QColor& color) {
        item->trigger();
        ASSERT_TRUE(panel->isVisible());
        panel->activateWindow();
        // The pick must come while the panel, not the document window, is active; otherwise the
        // test would not show that the colour still finds its way to the selection.
        ASSERT_TRUE(plat::EventPump::until([&] { return QApplication::activeWindow() == panel; }));
        panel->userPickedColor(color);
    };

    pick(items.at(12), Qt::yellow); // Fill Color…
    EXPECT_EQ(rect->fillColor().rgb(), QColor(Qt::yellow).rgb());
    EXPECT_TRUE(rect->drawsFill());
    EXPECT_EQ(stepName(), QStringLiteral("Set Fill Color"));
    // The same panel now serves the stroke. The fill has to stay yellow, which shows that the
    // panel no longer sends its colour to the earlier target.
    pick(items.at(9), Qt::blue); // Other… (the stroke)
    EXPECT_EQ(rect->strokeColor().rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(rect->fillColor().rgb(), QColor(Qt::yellow).rgb());
    EXPECT_EQ(stepName(), QStringLiteral("Set Stroke Color"));
    // The panel is shared and lives on after this test, so it is not left open for the next one.
    panel->hide();
}

// The argument chooses the end of the line: 0 is the end point and 1 the start point. Annotations
// hold the arrow as a PDF line style and drawn lines as a shape type, where 1 is the arrow and 0
// is none.
TEST_F(StyleCommands, LineEndsToggleOnLinesOfBothKinds)
{
    auto annotationLine = annotate<VRL_PDFAnnotationLine>(QRectF(100, 100, 50, 50));
    auto drawnLine = place(VRL_Line::create(page, QPointF(200, 100), QPointF(250, 150)));
    select({ { annotationLine, nullptr }, { nullptr, drawnLine } });
    VRL_StyleCommands::changeLineEndStyle(*doc, 0);
    EXPECT_EQ(annotationLine->endLineStyle(), plat::PDFLineStyleClosedArrow);
    EXPECT_EQ(annotationLine->startLineStyle(), plat::PDFLineStyleNone);
    EXPECT_EQ(drawnLine->endShapeType(), 1u);
    EXPECT_EQ(stepName(), QStringLiteral("Change line end style"));
    // Every line shows it: the command takes the arrows away.
    VRL_StyleCommands::changeLineEndStyle(*doc, 0);
    EXPECT_EQ(annotationLine->endLineStyle(), plat::PDFLineStyleNone);
    EXPECT_EQ(drawnLine->endShapeType(), 0u);
    // Mixed: both get them.
    drawnLine->setEndShapeType(1);
    VRL_StyleCommands::changeLineEndStyle(*doc, 1);
    EXPECT_EQ(annotationLine->startLineStyle(), plat::PDFLineStyleClosedArrow);
    EXPECT_EQ(drawnLine->startShapeType(), 1u);
    // The arrow set by hand at the end point stays, because argument 1 changes only the start.
    EXPECT_EQ(drawnLine->endShapeType(), 1u);
    stepName();
    doc->undoManager()->undo();
    EXPECT_EQ(annotationLine->startLineStyle(), plat::PDFLineStyleNone);
}

TEST_F(StyleCommands, RemovingAStoredAppearanceIsUndoneWithTheCommand)
{
    auto freeText = annotate<VRL_PDFAnnotationFreeText>(QRectF(100, 100, 120, 40));
    // Yellow and white differ from the white and black that the removal sets, so the undo check
    // can tell restored colours from leftover ones.
    freeText->setColor(Qt::yellow);
    freeText->setFontColor(Qt::white);
    // The function draws the picture that is stored with the annotation; from then on it reports
    // an appearance stream.
    freeText->setAppearance(
        [](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), Qt::red); });
    ASSERT_TRUE(freeText->hasAppearanceStream());
    select({ { freeText, nullptr } });
    EXPECT_TRUE(VRL_StyleCommands::selectionHasAppearanceStreams(*doc));

    // The stored picture would go on showing the old look, so a style command drops it before the
    // new width can count.
    VRL_StyleCommands::changeLineWidth(*doc, 2);
    EXPECT_FALSE(freeText->hasAppearanceStream());
    // White background, and the text black so that it shows.
    EXPECT_EQ(freeText->color().rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(freeText->fontColor().rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(stepName(), QStringLiteral("Set Line Width"));

    // One undo has to bring back the picture and both colours, since their removal belongs to the
    // same step as the width.
    doc->undoManager()->undo();
    EXPECT_TRUE(freeText->hasAppearanceStream());
    EXPECT_EQ(freeText->color().rgb(), QColor(Qt::yellow).rgb());
    EXPECT_EQ(freeText->fontColor().rgb(), QColor(Qt::white).rgb());
    doc->undoManager()->redo();
    EXPECT_FALSE(freeText->hasAppearanceStream());
}

TEST_F(StyleCommands, TheWarningRunsTheCommandOnlyAfterEdit)
{
    // The setting is written to the shared defaults, so the test sets it itself before each call
    // and does not rely on the registered value.
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval"), false);
    auto square = annotate<VRL_PDFAnnotationSquare>(QRectF(100, 100, 50, 50));
    square->setAppearance(
        [](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), Qt::red); });
    select({ { square, nullptr } });
    int runs = 0;
    // With the setting off the command runs at once.
    EXPECT_FALSE(VRL_StyleCommands::runAfterAppearanceWarning(*doc, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    plat::UserDefaults::standard().setBool(QStringLiteral("VRL_AskUserAboutAppearanceStreamRemoval"), true);
    // True means that the question is open and the command is held back, so the counter stays at
    // 1.
    EXPECT_TRUE(VRL_StyleCommands::runAfterAppearanceWarning(*doc, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST_F(StyleCommands, FormMarksAreFilledSketchesAtTheClick)
{
    // The check mark for a click at 100, 200 starts 3 units before the point in both directions
    // and is 7.6 by 10, so it reaches from 97, 197 to 104.6, 207. Rounding in these sums is why
    // the comparisons allow a tiny difference.
    const QRectF check = VRL_StyleCommands::formMarkPath(0, QPointF(100, 200)).boundingRect();
    EXPECT_NEAR(check.width(), 7.6, 1e-9);
    EXPECT_NEAR(check.height(), 10, 1e-9);
    EXPECT_NEAR(check.left(), 97, 1e-9);
    EXPECT_NEAR(check.top(), 197, 1e-9);
    // The cross is centred on the click: 3 units to each side of 100, 200 give a square of 6 from
    // 97, 197.
    const QRectF cross = VRL_StyleCommands::formMarkPath(1, QPointF(100, 200)).boundingRect();
    EXPECT_EQ(cross, QRectF(97, 197, 6, 6));
    // A kind without a drawing gives an empty path.
    EXPECT_TRUE(VRL_StyleCommands::formMarkPath(2, QPointF(100, 200)).isEmpty());

    // addFormMark takes a point of the view, so the page point is converted first.
    const QPointF at = canvas->pageSpace(*page).toView(QPointF(100, 200));
    ASSERT_TRUE(VRL_StyleCommands::addFormMark(*doc, *canvas, 0, at));
    const auto objects = page->pageObjects();
    ASSERT_EQ(objects.size(), 1);
    auto sketch = std::dynamic_pointer_cast<VRL_FreehandSketch>(objects.first());
    ASSERT_TRUE(sketch);
    EXPECT_TRUE(sketch->drawsFill());
    EXPECT_EQ(sketch->fillColor().rgb(), QColor(Qt::black).rgb());
    // The tolerance is wider than for the bare path, because here the mark is measured after it
    // was placed from a view point.
    EXPECT_NEAR(sketch->bounds().width(), 7.6, 0.01);
    // The new mark is not selected, so a following style command does not change it by accident.
    EXPECT_TRUE(canvas->selectedObjects().isEmpty());
    EXPECT_EQ(stepName(), QStringLiteral("Add Sketch"));
    doc->undoManager()->undo();
    EXPECT_TRUE(page->pageObjects().isEmpty());
    // A point outside the view gets no mark, and the result says so.
    EXPECT_FALSE(VRL_StyleCommands::addFormMark(*doc, *canvas, 0, QPointF(-50, -50)));
}

// The ribbon's line-style menu answers the selection as it opens: disabled
// with nothing selected, checked where every selected object has the style,
// mixed where some have it.
TEST_F(StyleCommands, TheLineStyleMenuShowsTheSelectionsStyles)
{
    QMenu* widths = wc->annotationPropertiesSegmentedControl()->menu(1);
    ASSERT_TRUE(widths);
    const QList<QAction*> items = widths->actions();
    // As with the colour menu, the positions used below depend on this count. Items 2 and 3 stand
    // for the widths 2 and 3, and item 12 for the arrow at the end point.
    ASSERT_EQ(items.size(), 14);
    // The menu works out its states while opening, so it has to be opened again after each change.
    // popup returns at once, where exec would wait for the user.
    const auto open = [&] {
        widths->popup(wc->window()->mapToGlobal(QPoint(100, 100)));
        plat::EventPump::endEvent();
        widths->close();
    };
    select({});
    open();
    for (int i : { 0, 1, 2, 7, 9, 10, 12, 13 })
        EXPECT_FALSE(items.at(i)->isEnabled()) << i;

    auto first = annotate<VRL_PDFAnnotationLine>(QRectF(100, 100, 50, 50));
    auto second = place(VRL_Line::create(page, QPointF(200, 100), QPointF(250, 150)));
    // The annotation gets a border first, so that it has a line whose width can be compared.
    first->setBorder(plat::PDFBorder());
    select({ { first, nullptr }, { nullptr, second } });
    VRL_StyleCommands::changeLineWidth(*doc, 2);
    // The widths are now 2 and 3 and only the first line has an end arrow. Items 2, 3 and 12
    // therefore apply to one of two objects and show as mixed, while item 4 applies to neither.
    second->setLineWidth(3);
    first->setEndLineStyle(plat::PDFLineStyleClosedArrow);
    open();
    for (int i : { 0, 1, 2, 3, 7, 9, 10, 12, 13 })
        EXPECT_TRUE(items.at(i)->isEnabled()) << i;
    // QAction itself knows only checked and unchecked, so the mixed state is read through
    // MenuItemState.
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(2)), Qt::PartiallyChecked);
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(3)), Qt::PartiallyChecked);
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(4)), Qt::Unchecked);
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(12)), Qt::PartiallyChecked);

    // Both lines now have width 2 and an end arrow: items 2 and 12 change from mixed to checked,
    // and item 3 loses its mark.
    second->setLineWidth(2);
    second->setEndShapeType(1);
    open();
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(2)), Qt::Checked);
    EXPECT_TRUE(items.at(2)->isChecked());
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(3)), Qt::Unchecked);
    EXPECT_EQ(plat::MenuItemState::checkState(items.at(12)), Qt::Checked);
}
