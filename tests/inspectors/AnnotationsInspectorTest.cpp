// The annotations list panel and the ribbon segments that follow it.
#include "inspectors/AnnotationsInspector.h"
#include "inspectors/AnnotationPropertiesRibbon.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/ui/SegmentedControl.h"
#include "shapes/ShapeKinds.h"
#include "tests/inspectors/InspectorTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

using namespace inspectors_test;

namespace {

// Drives a VRL_AnnotationsInspector over the document and canvas of CanvasFixture and checks its
// list, its selection, its note field and its undo steps. Each test starts with a new panel, and
// the tests that need a filled list hand it the document with setActiveDocument, before or after
// adding annotations. From there rows picked in the panel are looked for on the canvas, and canvas
// selections are looked for as rows. The ribbon test reads the shared panel instead of the
// fixture's own, because that is the one the ribbon opens.
class AnnotationsPanel : public CanvasFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the panel is built on top of whatever it sets up;
        // TearDown takes the two apart in the opposite order.
        CanvasFixture::SetUp();
        panel = std::make_unique<VRL_AnnotationsInspector>();
    }
    void TearDown() override
    {
        panel.reset();
        CanvasFixture::TearDown();
    }
    std::unique_ptr<VRL_AnnotationsInspector> panel;
};

} // namespace

TEST_F(AnnotationsPanel, TypeNamesComeFromTheClassNames)
{
    auto square = annotate<VRL_PDFAnnotationSquare>(0, QRectF(10, 10, 20, 20));
    auto note = annotate<VRL_PDFAnnotationText>(0, QRectF(40, 10, 20, 20));
    auto field = annotate<VRL_PDFAnnotationTextWidget>(0, QRectF(70, 10, 80, 20));
    // The key is the class name without its VRL_PDFAnnotation prefix, so
    // VRL_PDFAnnotationTextWidget gives "TextWidget".
    EXPECT_EQ(VRL_AnnotationsInspector::typeKeyFor(*square), QStringLiteral("Square"));
    EXPECT_EQ(VRL_AnnotationsInspector::typeKeyFor(*note), QStringLiteral("Text"));
    EXPECT_EQ(VRL_AnnotationsInspector::typeKeyFor(*field), QStringLiteral("TextWidget"));
    // The displayed name is a separate wording and need not match the key: "Square" is shown as
    // "Rectangle" and "Text" as "Note".
    EXPECT_EQ(VRL_AnnotationsInspector::typeNameFor(*square), QStringLiteral("Rectangle"));
    EXPECT_EQ(VRL_AnnotationsInspector::typeNameFor(*note), QStringLiteral("Note"));
}

TEST_F(AnnotationsPanel, PopupsNeverAndLinksOnlyWhenAsked)
{
    panel->setActiveDocument(doc);
    EXPECT_TRUE(panel->annotations().empty());
    EXPECT_TRUE(panel->showLinkAnnotations()); // an empty list turns links on

    // These are added after the panel got its document, and the test never calls refresh; the
    // lists checked below must hold them all the same.
    auto link = annotate<VRL_PDFAnnotationLink>(0, QRectF(10, 10, 20, 20));
    auto square = annotate<VRL_PDFAnnotationSquare>(1, QRectF(10, 10, 20, 20));
    // The popup is both an annotation of the page and tied to the square, so it would show up if
    // the list simply copied the page's annotations.
    auto popup = std::make_shared<VRL_PDFAnnotationPopup>(QRectF(40, 40, 60, 60));
    page(1)->addAnnotation(popup);
    square->setPopup(popup);
    panel->setShowLinkAnnotations(false);
    // Of the three annotations the link is switched off and the popup is never listed, which
    // leaves the square. With links on the count is 2, not 3.
    ASSERT_EQ(panel->annotations().size(), 1u);
    EXPECT_EQ(panel->annotations().front(), square);
    EXPECT_TRUE(panel->showLinksCheckBox()->isEnabled());
    panel->setShowLinkAnnotations(true);
    ASSERT_EQ(panel->annotations().size(), 2u);
    EXPECT_EQ(panel->annotations().front(), link);
    // Row 1 is the square on page index 1, and its first column reads "2", a number counted from
    // one.
    EXPECT_EQ(panel->tableView()->model()->index(1, 0).data().toString(), QStringLiteral("2"));
}

TEST_F(AnnotationsPanel, SelectingRowsSelectsOnTheCanvasAndKeepsItsLinkSetting)
{
    auto a = annotate<VRL_PDFAnnotationSquare>(0, QRectF(10, 10, 20, 20));
    auto b = annotate<VRL_PDFAnnotationCircle>(2, QRectF(10, 10, 20, 20));
    panel->setActiveDocument(doc);
    canvas->setViewMode(VRLViewModeAnnotation);
    // Both values are tried, so a selection that always left the flag on, or always off, would
    // fail one of the passes.
    for (const bool ignoring : { false, true }) {
        canvas->setIgnoreLinkAnnotations(ignoring);
        panel->selectRows({ 0, 1 });
        EXPECT_EQ(canvas->viewMode(), int(VRLViewModeAnnotation));
        ASSERT_EQ(canvas->selectedObjects().size(), 2);
        // With several rows selected, the annotation of the last row becomes the active one.
        EXPECT_EQ(canvas->activePageObject().annotation, b);
        EXPECT_EQ(canvas->ignoreLinkAnnotations(), ignoring);
        // Two annotations have no single note to show, so the field is disabled and the status
        // label says why.
        EXPECT_FALSE(panel->noteField()->isEnabled());
        EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("Multiple annotations selected"));
    }

    // From the canvas: a listed annotation alone; a drawing object clears.
    PDFVarnelDocument::Selectable s;
    // Only the annotation member is filled in. The selection must shrink from two rows to row 0,
    // which enables the note field again.
    s.annotation = a;
    panel->selectAnnotation(s);
    EXPECT_EQ(panel->selectedRows(), QList<int> { 0 });
    EXPECT_TRUE(panel->noteField()->isEnabled());
    auto shape = VRL_Polygon::create(page(0), QRectF(100, 100, 50, 50), 5);
    panel->selectAnnotation(selectable(std::shared_ptr<VRL_PageObject>(shape)));
    EXPECT_TRUE(panel->selectedRows().isEmpty());
}

TEST_F(AnnotationsPanel, NotesAndDeletionsAreUndoable)
{
    auto a = annotate<VRL_PDFAnnotationSquare>(0, QRectF(10, 10, 20, 20));
    auto b = annotate<VRL_PDFAnnotationSquare>(0, QRectF(40, 10, 20, 20));
    auto c = annotate<VRL_PDFAnnotationSquare>(0, QRectF(70, 10, 20, 20));
    a->setContents(QStringLiteral("First"));
    // Clears the steps left by the setup, so the action name and the undo below can only concern
    // what the panel did.
    undo().removeAllActions();
    panel->setActiveDocument(doc);
    panel->selectRows({ 0 });
    EXPECT_EQ(panel->noteField()->text(), QStringLiteral("First"));
    // QLineEdit::setText does not emit editingFinished, so the note is committed by an explicit
    // call. An empty text is a valid note and clears the contents.
    panel->noteField()->setText(QString());
    panel->commitNote();
    EXPECT_TRUE(a->contents().isEmpty());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change annotation note text"));

    // The rows are not adjacent on purpose. Once row 0 is gone the old row 2 is row 1, so a
    // deletion that used stale row numbers would not leave exactly b.
    panel->selectRows({ 0, 2 });
    panel->deleteSelected();
    plat::EventPump::endEvent();
    ASSERT_EQ(panel->annotations().size(), 1u);
    EXPECT_EQ(panel->annotations().front(), b);
    // A single undo brings back both annotations, taking the count from 1 to 3. No event is ended
    // after it, so the list is refreshed by hand.
    undo().undo();
    panel->refresh();
    EXPECT_EQ(panel->annotations().size(), 3u);
    (void)c;
}

TEST_F(AnnotationsPanel, TheRibbonLightsTheSegmentsOfThePanelsShown)
{
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    plat::SegmentedControl* control = wc->annotationPropertiesSegmentedControl();
    ASSERT_TRUE(control);
    VRL_AnnotationPropertiesRibbon* ribbon = VRL_AnnotationPropertiesRibbon::shared();
    ribbon->attach(control, doc);
    // Lighting the segment and then emitting the signal stands in for a click that has already
    // toggled it; the ribbon must switch it off again.
    control->setSelected(true, 0);
    emit control->clicked(0);
    EXPECT_FALSE(control->isSelected(0));
    emit control->clicked(3);
    EXPECT_TRUE(VRL_AnnotationsInspector::shared()->isVisible());
    EXPECT_EQ(VRL_AnnotationsInspector::shared()->activeDocument(), doc);
    // Hiding the panel directly, with no further click, must be enough to put out its segment.
    VRL_AnnotationsInspector::shared()->hide();
    EXPECT_FALSE(control->isSelected(3));
}

// The panel as the user works it beside the document window: a click on the
// canvas selects the annotation's row; a clicked row shows its note; Return
// commits a typed note and keeps the row and the text; Delete takes the row
// and its note away; a Save As retitles the panel.
TEST_F(AnnotationsPanel, FollowsTheCanvasAndKeepsItsPlaceThroughEdits)
{
    auto a = annotate<VRL_PDFAnnotationSquare>(0, QRectF(100, 600, 40, 40));
    auto b = annotate<VRL_PDFAnnotationSquare>(0, QRectF(300, 600, 40, 40));
    a->setContents(QStringLiteral("First"));
    b->setContents(QStringLiteral("Second"));
    undo().removeAllActions();
    panel->setActiveDocument(doc);
    panel->show();
    canvas->setViewMode(VRLViewModeAnnotation);

    // The point (320, 620) is the centre of b, which spans 300 to 340 by 600 to 640 on the page;
    // mouse events need it in view coordinates.
    const QPointF at = canvas->pageSpace(*page(0)).toView(QPointF(320, 620));
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        // On release the left button is still the one that caused the event but is no longer held,
        // so the set of held buttons is empty.
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    plat::EventPump::endEvent();
    ASSERT_EQ(canvas->activePageObject().annotation, b);
    EXPECT_EQ(panel->selectedRows(), QList<int> { 1 });
    EXPECT_EQ(panel->noteField()->text(), QStringLiteral("Second"));

    QTableView* table = panel->tableView();
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the table itself.
    QTest::mouseClick(
        table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
    ASSERT_EQ(panel->selectedRows(), QList<int> { 0 });
    EXPECT_EQ(canvas->activePageObject().annotation, a);
    QLineEdit* note = panel->noteField();
    EXPECT_EQ(note->text(), QStringLiteral("First"));
    note->setFocus();
    // Without selecting the old text first, the typed keys would be added to "First" instead of
    // replacing it.
    note->selectAll();
    QTest::keyClicks(note, QStringLiteral("Changed"));
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_EQ(a->contents(), QStringLiteral("Changed"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change annotation note text"));
    EXPECT_EQ(panel->selectedRows(), QList<int> { 0 });
    EXPECT_EQ(note->text(), QStringLiteral("Changed"));
    EXPECT_TRUE(note->isEnabled());

    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    plat::EventPump::endEvent();
    ASSERT_EQ(panel->annotations().size(), 1u);
    EXPECT_EQ(panel->annotations().front(), b);
    // The remaining annotation b is not selected in place of the deleted one, so the field must be
    // empty and disabled rather than show either note.
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_FALSE(note->isEnabled());

    doc->saveToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Renamed.pdf"))), kPdf,
        plat::Document::SaveOperation::SaveAs);
    // The save may still be running when saveToUrl returns, so the title is read only once the
    // document reports that it has finished.
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->isSaving(); }));
    EXPECT_TRUE(panel->windowTitle().contains(QStringLiteral("Renamed")))
        << panel->windowTitle().toStdString();
    panel->hide();
}
