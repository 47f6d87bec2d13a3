// Scripts over an open document: documents, pages and their boxes, drawing
// objects made, changed, found by range and relative references, outline
// items with their action rules, and every change undone and redone through
// the document's undo.
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"
#include "scripting/ScriptEngine.h"
#include "shapes/Shape.h"

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace {

// Gives each test a fresh five-page PDF, opened in a document that a script engine sees as its
// open document. A test sends script text through value() or run(), then checks the outcome twice:
// by the JSON that comes back and by the document's model objects in C++. Scripts count from 1 and
// the C++ accessors from 0, so pages.item(2) is objectInPagesAtIndex(1). Edits made by one run
// form one undo step, which is why the number of undo() calls in a test follows the number of
// successful changing runs before it.
class ScriptObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take an open
        // document for granted.
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Book.pdf"));
        // Each page holds a different word, so a test can tell by its text which page it has after
        // pages were inserted or moved.
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                QStringLiteral("four"), QStringLiteral("five") })));
        // The program's document type, so that the document saves as PDF.
        plat::DocumentController::shared()->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
            QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
        plat::Error error;
        ASSERT_TRUE(
            doc.initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        // The list holds a plain pointer to the fixture's own document. Tests that need a second
        // or a different document install another source.
        engine.setDocumentSource([this] { return QList<PDFVarnelDocument*> { &doc }; });
        // Starting from an unedited document is what lets later isDocumentEdited() checks prove
        // that a script made the change.
        ASSERT_FALSE(doc.isDocumentEdited());
    }

    // Runs the script after `given`: each script starts from a clean scope,
    // so the names a test keeps using are defined again in each.
    VRL_ScriptEngine::Result run(const QString& source) { return engine.run(given + source); }
    // The script's JSON result; a failure fails the test.
    QString value(const QString& source)
    {
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failed script the test therefore goes on with whatever JSON the result
        // holds.
        const auto r = run(source);
        EXPECT_TRUE(r.ok) << source.toStdString() << ": " << r.errorNumber << " "
                          << r.errorMessage.toStdString();
        return r.json;
    }
    plat::UndoManager& undo() { return *doc.undoManager(); }

    // Declared first and so destroyed last: the document and engine are gone before the directory
    // with the opened file is removed.
    QTemporaryDir dir;
    PDFVarnelDocument doc;
    VRL_ScriptEngine engine;
    // Put directly in front of the source with no separator, so it must end with a semicolon. It
    // runs again each time, so its lookups must succeed in the document's current state; tests set
    // it after making the objects it names.
    QString given;
};

TEST_F(ScriptObjects, DocumentsAndPagesCountFromOneAndNameThemselves)
{
    EXPECT_EQ(value("app.documents.length"), "1");
    EXPECT_EQ(value("app.documents.item(1).pageCount"), "5");
    EXPECT_EQ(value("app.documents.item(1).pages.item(2).objectSpecifier"),
        "\"app.documents.item(1).pages.item(2)\"");
    // Negative indexes count from the end: -1 in a document of five pages is page 5.
    EXPECT_EQ(value("app.documents.item(1).pages.item(-1).index"), "5");
    // Both ends of a range are included, so 2 to 3 gives two pages.
    EXPECT_EQ(value("app.documents.item(1).pages.range(2, 3).map(p => p.index)"), "[2,3]");
    // get() collects one value per element. The five pages are 612 wide, so the number must appear
    // five times in the JSON.
    EXPECT_EQ(value("app.documents.item(1).pages.get('width')").count(QStringLiteral("612")), 5);
    EXPECT_EQ(value("app.documents.item(1).pages.item(3).unstyledTextForScripting.trim()"), "\"three\"");
    // Results that are objects come back as their specifiers.
    EXPECT_EQ(value("app.documents.item(1).pages.item(4)"), "\"app.documents.item(1).pages.item(4)\"");

    const auto bad = run(QStringLiteral("app.documents.item(1).pages.item(6)"));
    // Going past the last page is an error rather than null. Relative references that find nothing
    // give the same number.
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorNumber, -1728);
    // An error the script throws itself keeps its own number and message on the way out.
    const auto own = run(QStringLiteral("var e = new Error('mine'); e.number = 42; throw e;"));
    EXPECT_EQ(own.errorNumber, 42);
    EXPECT_EQ(own.errorMessage, "mine");
    // Source that does not parse also comes back as a failed result.
    EXPECT_FALSE(run(QStringLiteral("app.documents.item(")).ok);
}

TEST_F(ScriptObjects, InformationFieldsChangeWithUndoAndTheTitleLosesOnlyAPdfEnding)
{
    // Sets the title through the model and not by a script. It reads the whole attribute map and
    // writes it back, so the other fields keep their values.
    const auto setTitle = [this](const QString& title) {
        QVariantMap a = doc.sourcePDFDocument()->documentAttributes();
        a.insert(QStringLiteral("Title"), title);
        doc.sourcePDFDocument()->setDocumentAttributes(a);
    };
    setTitle(QStringLiteral("Annual report.pdf"));
    EXPECT_EQ(value("app.documents.item(1).titleAttributeForScripting"), "\"Annual report\"");
    // A dot inside the title is no file ending: "2.1 notes" stays, whereas ".pdf" above was cut
    // off.
    setTitle(QStringLiteral("Summary 2.1 notes"));
    EXPECT_EQ(value("app.documents.item(1).titleAttributeForScripting"), "\"Summary 2.1 notes\"");

    value("app.documents.item(1).authorAttributeForScripting = 'Ada'");
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(undo().undoActionName(), "Set author attribute");
    // This run is a second undo step, separate from the author's.
    value("app.documents.item(1).keywordsAttributeForScripting = ['a', 'b']");
    EXPECT_EQ(doc.sourcePDFDocument()->documentAttributes().value("Keywords").toStringList(),
        (QStringList { "a", "b" }));
    // The latest step goes first: this undo removes the keywords and the next one the author.
    undo().undo();
    EXPECT_TRUE(doc.sourcePDFDocument()->documentAttributes().value("Keywords").toStringList().isEmpty());
    undo().undo();
    EXPECT_EQ(value("app.documents.item(1).authorAttributeForScripting"), "\"\"");
    // Redo takes the steps in their original order, so the author returns while the keywords
    // remain undone.
    undo().redo();
    EXPECT_EQ(value("app.documents.item(1).authorAttributeForScripting"), "\"Ada\"");
    // The same value again registers nothing.
    undo().removeAllActions();
    value("app.documents.item(1).authorAttributeForScripting = 'Ada'");
    // The undo stack was emptied just before, so anything to undo here could only come from the
    // repeated assignment.
    EXPECT_FALSE(undo().canUndo());

    // Codes are four characters long and the trailing blank belongs to this one.
    value("app.documents.item(1).pageLabelModeForScripting = 'Top '");
    EXPECT_EQ(doc.pageLabelMode(), 1);
    // An unknown code fails with number 6 and must leave the mode as it was, which the next line
    // checks.
    EXPECT_EQ(run("app.documents.item(1).pageLabelModeForScripting = 'what'").errorNumber, 6);
    EXPECT_EQ(doc.pageLabelMode(), 1);
    EXPECT_EQ(value("app.documents.item(1).pageLabelOddPagesJustificationForScripting = 'Rigt';"
                    "app.documents.item(1).pageLabelOddPagesJustificationForScripting"),
        "\"Rigt\"");
}

TEST_F(ScriptObjects, BoxesReadAndWriteAsMarginsWithUndo)
{
    const auto page = doc.objectInPagesAtIndex(0);
    given = QStringLiteral("var p = app.documents.item(1).pages.item(1);");
    // Four zeros mean no margin on any side: the crop box is as large as the 612 by 792 page.
    EXPECT_EQ(value("app.documents.item(1).pages.item(1).cropBoxForScripting"), "[0,0,0,0]");
    value("app.documents.item(1).pages.item(1).cropBoxForScripting = [10, 10, 10, 10]");
    // Margins are taken off both sides: 612 - 10 - 10 = 592 wide and 772 high, with the origin at
    // 10, 10.
    EXPECT_EQ(page->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 10, 592, 772));
    EXPECT_EQ(value("app.documents.item(1).pages.item(1).cropBoxForScripting"), "[10,10,10,10]");
    EXPECT_TRUE(doc.isDocumentEdited());
    // The zero rectangle changes nothing.
    value("app.documents.item(1).pages.item(1).cropBoxForScripting = [0, 0, 0, 0]");
    EXPECT_EQ(page->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 10, 592, 772));
    // One undo is enough to get back to the full page, so the zero rectangle left no step of its
    // own.
    undo().undo();
    EXPECT_EQ(page->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));

    value("app.documents.item(1).pages.item(1).scriptingForcedDisplayBox = 'Etbx'");
    // The script's code 'Etbx' is stored as 3, and the refused write below must leave that number
    // in place.
    EXPECT_EQ(page->forcedDisplayBox(), 3);
    // A code the property does not take fails, and changes nothing.
    EXPECT_EQ(run("p.scriptingForcedDisplayBox = 'zz'").errorNumber, 6);
    EXPECT_EQ(page->forcedDisplayBox(), 3);
    EXPECT_EQ(run("p.proportionateScalingAlignmentForScripting = 'xxxx'").errorNumber, 6);
    EXPECT_EQ(value("p.proportionateScalingAlignmentForScripting"), "\"DAlb\"");
    EXPECT_EQ(value("p.scriptingScale"), "[1,1]");
}

TEST_F(ScriptObjects, DrawingObjectsAreMadeInKindOrderAndFoundByRangeAndRelativeReferences)
{
    const auto page = doc.objectInPagesAtIndex(1);
    given = QStringLiteral("var p = app.documents.item(1).pages.item(2);");
    value("p = app.documents.item(1).pages.item(2);"
          "r1 = p.rectangles.make({scriptingBounds: [10, 10, 50, 50]});"
          "o = p.ovals.make({scriptingBounds: [100, 10, 50, 50]});"
          "r2 = p.rectangles.make({scriptingBounds: [200, 10, 50, 50]});");
    // Checked before inserting, because the positions below count on exactly these three objects.
    ASSERT_EQ(page->pageObjects().size(), 3);
    // At kind index 2 (script 2): between O and R2; at the count: on top.
    value("p.rectangles.make({scriptingBounds: [300, 10, 5, 5]}, 2)");
    // The rectangles stand at 10 and 200 with the oval between them. Position 2 counts rectangles
    // only, so the new one goes in just before the rectangle at 200 and stays above the oval.
    EXPECT_EQ(value("p.scriptingShapes.map(s => s.kind + ':' + s.scriptingBounds[0])"),
        "[\"rectangle:10\",\"oval:100\",\"rectangle:300\",\"rectangle:200\"]");
    // The index again counts within the kind: the second rectangle, at 300, goes, and not the
    // oval, which is second on the page.
    value("p.rectangles.remove(2)");
    EXPECT_EQ(page->pageObjects().size(), 3);

    // The ends of a range may be of another kind, but only objects of the collection's own kind
    // are returned: one rectangle lies between the first rectangle and the oval. The same range
    // over scriptingShapes, below, includes the oval and gives 2.
    EXPECT_EQ(value("p.rectangles.range(p.rectangles.item(1), p.ovals.item(1)).length"), "1");
    EXPECT_EQ(value("p.scriptingShapes.range(p.rectangles.item(1), p.ovals.item(1)).length"), "2");
    // The reference object may be of another kind too. The next rectangle above the oval is the
    // one at 200, since the one at 300 was removed.
    EXPECT_EQ(value("p.rectangles.after(p.ovals.item(1)).scriptingBounds[0]"), "200");
    const auto off = run(QStringLiteral("p.rectangles.before(p.rectangles.item(1))"));
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.errorNumber, -1728);
    EXPECT_EQ(value("p.scriptingShapes.item(3).objectSpecifier"),
        "\"app.documents.item(1).pages.item(2).scriptingShapes.item(3)\"");

    // Made without bounds: a 10 by 10 square in the middle of the media box;
    // a polygon without a side count has 3.
    EXPECT_EQ(value("p.ovals.make({}).scriptingBounds"), "[301,391,10,10]");
    EXPECT_EQ(value("p.polygons.make({}).kind"), "\"polygon\"");
    EXPECT_TRUE(doc.isDocumentEdited());
    // Three objects, the oval and the polygon make five. The polygon was made by a run of its own,
    // so one undo leaves four.
    undo().undo();
    EXPECT_EQ(page->pageObjects().size(), 4);
}

TEST_F(ScriptObjects, ObjectAttributesChangeThroughUndoableSettersWithTheirCodes)
{
    // Made before `given` is set, because `given` looks the rectangle up and would fail on a page
    // without one.
    value("s = app.documents.item(1).pages.item(1).rectangles.make({scriptingBounds: [10, 10, 50, 50]})");
    given = QStringLiteral("var s = app.documents.item(1).pages.item(1).rectangles.item(1);");
    const auto object
        = std::dynamic_pointer_cast<VRL_Shape>(doc.objectInPagesAtIndex(0)->pageObjects().first());
    ASSERT_TRUE(object);
    // Drops the step that made the rectangle, so that undo below can reach nothing but attribute
    // changes.
    undo().removeAllActions();

    // The dashed style takes its own preset (style - 2).
    value("s.scriptingStrokeStyle = 'StSt'");
    EXPECT_EQ(object->strokeStyle(), 3u);
    // Style 3 takes the preset at 3 - 2 = 1.
    EXPECT_EQ(object->dashPattern(), VRL_Shape::dashPatterns().at(1));
    value("s.scriptingStrokeStyle = 'StCt'");
    EXPECT_EQ(object->strokeStyle(), 8u);
    EXPECT_TRUE(object->dashPattern().isEmpty());
    // Setting the style also replaced the dash pattern. One undo has to bring back both, or the
    // style would stand with an empty pattern.
    undo().undo();
    EXPECT_EQ(object->strokeStyle(), 3u);
    EXPECT_EQ(object->dashPattern(), VRL_Shape::dashPatterns().at(1));
    EXPECT_EQ(run("s.scriptingStrokeStyle = 'what'").errorNumber, 6);
    EXPECT_EQ(object->strokeStyle(), 3u);

    value("s.scriptingFillBlendMode = 'clBd'");
    EXPECT_EQ(object->fillBlendMode(), 14);
    // Set from C++ this time, so that turning a stored number into a code is checked without a
    // script having written it.
    object->setFillBlendMode(2);
    EXPECT_EQ(value("s.scriptingFillBlendMode"), "\"nmBd\"");

    // Three assignments in one run make one step: the single undo below takes back the bounds and
    // the width together.
    value("s.scriptingBounds = [20, 30, 40, 50]; s.scriptingLineWidth = 3; s.scriptingFillColor = '#ff0000'");
    EXPECT_EQ(object->bounds(), QRectF(20, 30, 40, 50));
    EXPECT_EQ(object->lineWidth(), 3);
    EXPECT_EQ(object->fillColor(), QColor(Qt::red));
    undo().undo();
    EXPECT_EQ(object->bounds(), QRectF(10, 10, 50, 50));
    // Compared with the new value only, so the test does not depend on the default line width.
    EXPECT_NE(object->lineWidth(), 3);
    undo().redo();
    EXPECT_EQ(object->bounds(), QRectF(20, 30, 40, 50));
    EXPECT_EQ(value("s.scriptingDashPattern = [4, 2]; s.scriptingDashPattern"), "[4,2]");
    // A colour name that cannot be read is an error, not a fall back to some default colour.
    EXPECT_FALSE(run(QStringLiteral("s.scriptingStrokeColor = 'no colour'")).ok);
}

TEST_F(ScriptObjects, OutlineItemsFollowTheirActionRulesWithUndo)
{
    const auto pdf = doc.sourcePDFDocument();
    value("d = app.documents.item(1);"
          "a = d.outlines.make({label: 'A', actionType: 'GoTo', actionPage: d.pages.item(3), actionPoint: "
          "[10, 20]});"
          "b = d.outlines.make({label: 'B', actionType: 'URLT', actionUrl: 'https://example.org/x'});");
    // A was made first, but B then took the first place, so `a` is item 2 and `b` is item 1.
    given = QStringLiteral("var d = app.documents.item(1), a = d.outlines.item(2), b = d.outlines.item(1);");
    // Without a position a new item becomes the first.
    EXPECT_EQ(value("d.outlines.map(o => o.label)"), "[\"B\",\"A\"]");
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(value("a = d.outlines.item(2); [a.index, a.actionType, a.actionPageIndex, a.actionPoint]"),
        "[2,\"GoTo\",3,[10,20]]");
    EXPECT_EQ(value("a.objectSpecifier"), "\"app.documents.item(1).outlines.item(2)\"");
    // Changing the page alone leaves the point in the page as it was, as the next line shows.
    value("a.actionPageIndex = 5");
    EXPECT_EQ(value("[a.actionPageIndex, a.actionPoint]"), "[5,[10,20]]");
    // Page numbers off the document are refused and change nothing.
    for (const char* n : { "0", "6" }) {
        // A refused page number does not stop the script: it runs on, and the reason is in
        // app.lastError. With five pages, 0 and 6 are the numbers just outside the valid range.
        EXPECT_EQ(value(QStringLiteral("a.actionPageIndex = %1; [app.lastError, a.actionPageIndex]").arg(n)),
            "[\"There is no page with this index.\",5]")
            << n;
    }
    // Goes straight back from 5 to 3, so the refused writes registered no undo step.
    undo().undo();
    EXPECT_EQ(value("a.actionPageIndex"), "3");

    EXPECT_EQ(value("b = d.outlines.item(1); b.actionUrl"), "\"https://example.org/x\"");
    // Reading a property the action does not have gives null and sets app.lastError, and the
    // script continues.
    EXPECT_EQ(value("[b.actionPage, app.lastError]"),
        "[null,\"Attempt to request the action page of an object that has no action page property.\"]");
    // Changing the type gives the item an action of the new kind, whose name starts as "none".
    value("a.actionType = 'Namd'");
    EXPECT_EQ(value("a.actionName"), "\"none\"");
    value("a.actionName = 'nxtP'");
    // Unlike an unknown 'what' code for a stroke style, a wrong action name does not fail the run.
    // The old name stays.
    EXPECT_EQ(value("a.actionName = 'xxxx'; a.actionName"), "\"nxtP\"");
    // Read in a run of its own, without reading actionName first, because a later access that
    // succeeds clears app.lastError.
    EXPECT_EQ(value("a.actionName = 'xxxx'; app.lastError"), "\"There is no named action by this name.\"");

    // The new label and the child belong to one run and so to one undo step, apart from the
    // removal further down.
    value("a.label = 'Renamed'; a.outlines.make({label: 'child', actionType: 'RGTo', actionPageIndex: 4})");
    EXPECT_EQ(value("a.outlines.item(1).actionPageIndex"), "4");
    EXPECT_EQ(value("a.outlines.item(1).objectSpecifier"),
        "\"app.documents.item(1).outlines.item(2).outlines.item(1)\"");
    value("a.outlines.remove(1)");
    EXPECT_EQ(pdf->outlineRoot()->childAtIndex(1)->numberOfChildren(), 0);
    // Nothing is left at position 1, so the second removal fails. It adds no step either: the next
    // undo brings back the child taken out by the first.
    EXPECT_FALSE(run(QStringLiteral("a.outlines.remove(1)")).ok);
    undo().undo();
    EXPECT_EQ(pdf->outlineRoot()->childAtIndex(1)->numberOfChildren(), 1);
    undo().undo(); // the new label and child, one script's step
    EXPECT_EQ(pdf->outlineRoot()->childAtIndex(1)->label(), "A");
    EXPECT_EQ(pdf->outlineRoot()->childAtIndex(1)->numberOfChildren(), 0);
}

TEST_F(ScriptObjects, ActionsAndDestinationsNameTheirOwnersAndChangeWithUndo)
{
    const auto pdf = doc.sourcePDFDocument();
    // Built through the model: page index 2 is page 3 to a script, and the point is 5, 6. The link
    // becomes annotation 1 of the first page.
    auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(50, 50, 100, 20));
    link->setMouseUpAction(
        std::make_shared<plat::PDFActionGoTo>(plat::PDFDestination(pdf->pageAtIndex(2), QPointF(5, 6))));
    pdf->pageAtIndex(0)->addAnnotation(link);
    // 'top' is made first and 'remote' is placed second by its position. Without that position it
    // would become the first item and the references in `given` would be wrong.
    value("d = app.documents.item(1);"
          "d.outlines.make({label: 'top'}).outlines.make({label: 'deep', actionType: 'GoTo', actionPage: "
          "d.pages.item(4),"
          " actionPoint: [7, 8]});"
          "d.outlines.make({label: 'remote', actionType: 'RGTo', actionUrl: '/tmp/other.pdf'}, 2)");
    given = QStringLiteral(
        "var d = app.documents.item(1), a = d.pages.item(1).scriptingAnnotations.item(1).mouseUpAction, o = "
        "d.outlines.item(1).outlines.item(1), r = d.outlines.item(2).action;");

    EXPECT_EQ(value("a = d.pages.item(1).scriptingAnnotations.item(1).mouseUpAction; a.objectSpecifier"),
        "\"app.documents.item(1).pages.item(1).scriptingAnnotations.item(1).mouseUpAction\"");
    EXPECT_EQ(value("a.destination.objectSpecifier"),
        "\"app.documents.item(1).pages.item(1).scriptingAnnotations.item(1).mouseUpAction.destination\"");
    // An action is named by the path to the item that holds it, through every level of the
    // outline.
    EXPECT_EQ(value("o = d.outlines.item(1).outlines.item(1); o.action.objectSpecifier"),
        "\"app.documents.item(1).outlines.item(1).outlines.item(1).action\"");
    // Reached from the item, the destination is named directly under the item, not under its
    // action as for the link above.
    EXPECT_EQ(value("o.destination.objectSpecifier"),
        "\"app.documents.item(1).outlines.item(1).outlines.item(1).destination\"");
    EXPECT_EQ(value("o.destination.scriptingPoint"), "[7,8]");

    // The page keeps the point and the point the page.
    value("a.scriptingDestinationPage = d.pages.item(5)");
    // The page went from 3 to 5 while the point 5, 6 given with the link stayed.
    EXPECT_EQ(value("[a.scriptingDestinationPage.index, a.scriptingDestinationPoint]"), "[5,[5,6]]");
    value("a.scriptingDestinationPoint = [1, 2]");
    EXPECT_EQ(value("[a.scriptingDestination.page.index, a.scriptingDestination.targetPoint]"), "[5,[1,2]]");
    EXPECT_TRUE(doc.isDocumentEdited());
    // Setting the page and setting the point were separate runs, so this takes back the point
    // alone.
    undo().undo();
    EXPECT_EQ(value("a.scriptingDestinationPoint"), "[5,6]");
    // Passing just a page resets the point to 0, 0. Assigning the destination page, as above,
    // would have kept it.
    value("o.action.changeDestination(d.pages.item(2))");
    EXPECT_EQ(value("[o.actionPageIndex, o.actionPoint]"), "[2,[0,0]]");
    undo().undo();
    EXPECT_EQ(value("o.actionPageIndex"), "4");

    // A remote point reads unspecified coordinates as 0 and stores 0 as unspecified.
    EXPECT_EQ(value("r = d.outlines.item(2).action; r.scriptingPoint"), "[0,0]");
    value("r.scriptingPoint = [0, 12]");
    const auto remote
        = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(pdf->outlineRoot()->childAtIndex(1)->action());
    ASSERT_TRUE(remote);
    // The 0 written for x is stored as unspecified, while the 12 for y is stored as it is. A
    // script therefore cannot ask for an exact 0 in a remote point through this property.
    EXPECT_TRUE(plat::PDFDestination::isUnspecified(remote->point().x()));
    EXPECT_EQ(remote->point().y(), 12);
    // The plain path given at creation reads back as a file URL.
    EXPECT_EQ(value("r.scriptingURL"), "\"file:///tmp/other.pdf\"");
    // `a` is a go-to action inside the document. The property that works on the remote action `r`
    // is refused here.
    EXPECT_FALSE(run(QStringLiteral("a.scriptingPoint = [1, 1]")).ok);
}

// A script's action is the object its holder keeps: its owner is searched
// over every open document each time (wherever the holder went, the first
// holder of a shared action), a change through one holder is every holder's,
// and Undo gives the same object its values back.
TEST_F(ScriptObjects, ActionsAreFoundByTheirHoldersInEveryOpenDocumentAndShared)
{
    const QString otherPath = dir.filePath(QStringLiteral("Other.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(
        otherPath, plat::testing::makePdf({ QStringLiteral("x"), QStringLiteral("y") })));
    PDFVarnelDocument other;
    plat::Error error;
    ASSERT_TRUE(
        other.initWithContentsOfUrl(QUrl::fromLocalFile(otherPath), QStringLiteral("com.adobe.pdf"), &error));
    // The order of this list decides the numbering: the fixture's document is item(1) and the
    // other one item(2).
    engine.setDocumentSource([&] { return QList<PDFVarnelDocument*> { &doc, &other }; });
    // Makes a link whose remote action starts at page index 0 and point 1, 2. The undo checks
    // below expect exactly these starting values.
    const auto remoteLink = [](const QString& file) {
        auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(50, 50, 100, 20));
        link->setMouseUpAction(
            std::make_shared<plat::PDFActionRemoteGoTo>(0, QPointF(1, 2), QUrl::fromLocalFile(file)));
        return link;
    };
    const auto inOther = remoteLink(QStringLiteral("/tmp/a.pdf"));
    // Page index 1 of the other document, which scripts call pages.item(2).
    other.sourcePDFDocument()->pageAtIndex(1)->addAnnotation(inOther);
    const auto shared = remoteLink(QStringLiteral("/tmp/b.pdf"));
    const auto pdf = doc.sourcePDFDocument();
    pdf->pageAtIndex(2)->addAnnotation(shared);
    given = QStringLiteral("var d = app.documents.item(1), e = app.documents.item(2);");
    // The position i + 1 keeps the items in the order A, B, C, D. Without it each new item would
    // go to the front.
    value("['A', 'B', 'C', 'D'].forEach((l, i) => d.outlines.make({label: l, actionType: 'URLT',"
          " actionUrl: 'https://example.org/' + l}, i + 1))");
    const auto root = pdf->outlineRoot();
    ASSERT_EQ(root->numberOfChildren(), 4);
    // Kept as pointers, because the indexes change once A moves under B; these still refer to the
    // same items afterwards.
    const auto itemB = root->childAtIndex(1), itemC = root->childAtIndex(2), itemD = root->childAtIndex(3);
    itemC->setAction(shared->mouseUpAction()); // as a file's items and links share one action object
    // A destination set directly, with no action object, unlike the other three items.
    itemD->setDestination(plat::PDFDestination(pdf->pageAtIndex(1), QPointF(1, 2)));
    // Found in the document that holds it, wherever its holder went, or not
    // at all: the holders move while the script waits for its pages to turn.
    QTimer::singleShot(0, [&] {
        root->childAtIndex(1)->insertChild(root->childAtIndex(0), 0); // A moves under B
        // B's old action, held by the script as `x`, now belongs to nobody. Its specifier becomes
        // empty and its container null, although the script can still refer to it.
        itemB->setAction(std::make_shared<plat::PDFActionURL>(QUrl("https://example.org/new")));
    });
    // Expressions evaluated after the holders have moved, each with the JSON it must give. They
    // use the names that the script binds before it waits.
    struct Case
    {
        const char* script;
        const char* result;
    } cases[] = {
        { "w.objectSpecifier",
            "\"app.documents.item(2).pages.item(2).scriptingAnnotations.item(1).mouseUpAction\"" },
        { "w.container.objectSpecifier",
            "\"app.documents.item(2).pages.item(2).scriptingAnnotations.item(1)\"" },
        { "m.objectSpecifier", "\"app.documents.item(1).outlines.item(1).outlines.item(1).action\"" },
        { "[x.objectSpecifier, x.container]", "[\"\",null]" },
        // An item's action that a link holds too is the link's (annotations come first).
        { "s.objectSpecifier",
            "\"app.documents.item(1).pages.item(3).scriptingAnnotations.item(1).mouseUpAction\"" },
        { "s.scriptingURL", "\"file:///tmp/b.pdf\"" },
        // A plain destination shows as a go-to action of its item.
        { "[p.objectSpecifier, p.destination.objectSpecifier]",
            "[\"app.documents.item(1).outlines.item(3).action\","
            "\"app.documents.item(1).outlines.item(3).destination\"]" },
    };
    // The expressions are joined into one array so that they run in the same script that took the
    // references. Separate runs would start from a clean scope and look the actions up again.
    QStringList scripts, results;
    for (const Case& c : cases) {
        scripts << QString::fromLatin1(c.script);
        results << QString::fromLatin1(c.result);
    }
    // The actions are fetched first, then d.deskew() waits, during which the timer moves the
    // holders, and only then are the specifiers asked for. A name fixed at the time of fetching
    // would fail here.
    EXPECT_EQ(value("var w = e.pages.item(2).scriptingAnnotations.item(1).mouseUpAction,"
                    " m = d.outlines.item(1).action, x = d.outlines.item(2).action,"
                    " s = d.outlines.item(3).action, p = d.outlines.item(4).action;"
                    "d.deskew(); ["
                  + scripts.join(QStringLiteral(", ")) + QLatin1Char(']')),
        QLatin1Char('[') + results.join(QLatin1Char(',')) + QLatin1Char(']'));
    // The same objects as the script finds them now.
    given = QStringLiteral("var d = app.documents.item(1), e = app.documents.item(2),"
                           " w = e.pages.item(2).scriptingAnnotations.item(1).mouseUpAction,"
                           " s = d.outlines.item(2).action, p = d.outlines.item(3).action;");

    // A change through the link is the outline item's; Undo gives the values back to both.
    value("d.pages.item(3).scriptingAnnotations.item(1).mouseUpAction.scriptingPoint = [9, 10]");
    // With A now under B, item C has moved from position 3 to 2. Both the item and the link's
    // action show the new point.
    EXPECT_EQ(value("[d.outlines.item(2).actionPoint, s.scriptingPoint]"), "[[9,10],[9,10]]");
    // The write changed the shared object in place. A copy given to one holder would break the
    // sharing.
    EXPECT_EQ(itemC->action(), shared->mouseUpAction());
    undo().undo();
    EXPECT_EQ(value("d.outlines.item(2).actionPoint"), "[1,2]");
    EXPECT_EQ(std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(shared->mouseUpAction())->point(),
        QPointF(1, 2));

    // A change in the other document is undone there.
    ASSERT_FALSE(other.isDocumentEdited());
    value("w.scriptingURL = '/tmp/c.pdf'");
    EXPECT_TRUE(other.undoManager()->canUndo());
    // The change is undone through the manager of the document holding the action. The fixture's
    // undo() belongs to the first document.
    other.undoManager()->undo();
    EXPECT_EQ(std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(inOther->mouseUpAction())->url(),
        QUrl::fromLocalFile("/tmp/a.pdf"));

    // Changing the go-to action of a plain destination gives the item that action.
    value("p.scriptingDestinationPoint = [3, 4]");
    EXPECT_EQ(value("[p.objectSpecifier, d.outlines.item(3).actionPoint]"),
        "[\"app.documents.item(1).outlines.item(3).action\",[3,4]]");
    // Before the write this item had a bare destination. The write had to create an action to hold
    // the new point.
    ASSERT_TRUE(itemD->action());
    undo().undo();
    // Undo takes the action away again and leaves the bare destination with its old point, not an
    // action with old values.
    EXPECT_FALSE(itemD->action());
    EXPECT_EQ(itemD->destination().point(), QPointF(1, 2));
}

} // namespace

TEST_F(ScriptObjects, PagesAndWatermarksAreMadeAtDocumentLevelWithUndo)
{
    given = QStringLiteral("var d = app.documents.item(1), p = d.pages.item(1), q = d.pages.item(2);");
    // Appended without label: labelled with its number, named "Insert page".
    EXPECT_EQ(value("d = app.documents.item(1); d.pages.make({}).label"), "\"6\"");
    // Five pages and the appended one. The page inserted at position 2 below makes seven, which is
    // why the first undo there leaves six.
    EXPECT_EQ(doc.countOfPages(), 6);
    EXPECT_EQ(undo().undoActionName(), "Insert page");
    // A made page takes its boxes as plain rectangles; at a position it is
    // labelled with that position.
    EXPECT_EQ(value("p = d.pages.make({cropBoxForScripting: [10, 10, 10, 10]}, 2); [p.index, p.label]"),
        "[2,\"2\"]");
    const auto made = doc.objectInPagesAtIndex(1);
    // Read as x, y, width and height. Assigned to an existing page, the same four numbers would be
    // margins and give 592 by 772.
    EXPECT_EQ(made->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 10, 10, 10));
    // The new page took position 2 and pushed the page with the text "two" to position 3.
    EXPECT_EQ(value("d.pages.item(3).unstyledTextForScripting.trim()"), "\"two\"");
    undo().undo();
    EXPECT_EQ(doc.countOfPages(), 6);
    undo().undo();
    EXPECT_EQ(doc.countOfPages(), 5);
    value("d.pages.remove(5)");
    EXPECT_EQ(doc.countOfPages(), 4);
    undo().undo();
    EXPECT_EQ(doc.countOfPages(), 5);

    // A watermark needs its name; "layer" counts from 1.
    const auto nameless = run(QStringLiteral("d.watermarks.make({opacity: 0.5})"));
    EXPECT_FALSE(nameless.ok);
    EXPECT_EQ(nameless.errorNumber, 5);
    EXPECT_EQ(nameless.errorMessage,
        "Missing property: you must provide either a source path or source name. (line 1)");
    // The missing name is noticed before anything is added to the list.
    EXPECT_TRUE(doc.watermarks().isEmpty());
    EXPECT_EQ(value("w = d.watermarks.make({name: 'DRAFT', layer: 1, opacity: 0.1, rotation: 45,"
                    " scriptingPageDistribution: 'evPg', pageRanges: ['1-3']});"
                    "[w.objectSpecifier, w.name, w.layer, w.scriptingPageDistribution]"),
        "[\"app.documents.item(1).watermarks.item(1)\",\"DRAFT\",1,\"evPg\"]");
    ASSERT_EQ(doc.watermarks().size(), 1);
    const auto mark = doc.watermarks().first();
    // Layer 1 in the script is stored as 0, and reading it back above gives 1 again.
    EXPECT_EQ(mark->layer(), 0u);
    EXPECT_EQ(mark->pageDistribution(), 1);
    // Compared as floats, since 0.1 has no exact binary value and may have been rounded to single
    // precision on the way.
    EXPECT_FLOAT_EQ(float(mark->opacity()), 0.1f);
    EXPECT_EQ(mark->pageRanges(), QStringList { "1-3" });
    // The name given by the script is also the text that the mark shows.
    EXPECT_TRUE(mark->sourceText()->toPlainText().contains("DRAFT"));
    EXPECT_TRUE(doc.isDocumentEdited());
    // Position 1 puts the new mark in front, so DRAFT becomes the second, and that is the one
    // removed below.
    value("d.watermarks.make({name: 'Second'}, 1)");
    EXPECT_EQ(value("d.watermarks.get('name')"), "[\"Second\",\"DRAFT\"]");
    value("d.watermarks.remove(2)");
    EXPECT_EQ(value("d.watermarks.get('name')"), "[\"Second\"]");
    // The first undo brings DRAFT back, the second takes out 'Second'. Making and removing it were
    // separate runs.
    undo().undo();
    undo().undo();
    EXPECT_EQ(value("d.watermarks.get('name')"), "[\"DRAFT\"]");
}

// Making a watermark puts it into the list alone: four hundred are made in
// time that grows with their number (each used to copy the whole list), and
// one Undo takes the script's watermarks out again.
TEST_F(ScriptObjects, ManyWatermarksAreMadeWithoutCopyingTheList)
{
    QElapsedTimer timer;
    timer.start();
    // 'First' goes in at position 1 after the loop and moves the others up by one, so W399, the
    // last one made, stands at 401.
    EXPECT_EQ(
        value("var d = app.documents.item(1);"
              "for (var i = 0; i < 400; ++i) d.watermarks.make({name: 'W' + i, opacity: 0.2});"
              "d.watermarks.make({name: 'First'}, 1); [d.watermarks.length, d.watermarks.item(401).name]"),
        "[401,\"W399\"]");
    // A wide limit in milliseconds, meant to catch growth out of proportion to the count and not
    // to measure speed.
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_EQ(doc.watermarks().size(), 401);
    EXPECT_EQ(doc.watermarks().first()->name(), QStringLiteral("First"));
    // The 401 marks were made by one run, so one undo empties the list and one redo must restore
    // them in order, with W0 right behind 'First'.
    undo().undo();
    EXPECT_TRUE(doc.watermarks().isEmpty());
    undo().redo();
    EXPECT_EQ(doc.watermarks().size(), 401);
    EXPECT_EQ(doc.watermarks().at(1)->name(), QStringLiteral("W0"));
}

TEST_F(ScriptObjects, AnnotationsAreMadeByKindFromTheirRecords)
{
    given = QStringLiteral("var d = app.documents.item(1), p = d.pages.item(1), q = d.pages.item(2);");
    const auto page = doc.objectInPagesAtIndex(0);
    // One run makes six annotations: a square, a note and four links. The first link goes through
    // the general collection by its kind, the others through the links' own.
    value("p = app.documents.item(1).pages.item(1);"
          "p.annotationSquares.make({scriptingBounds: [20, 20, 60, 40], color: '#ff0000', contents: 'box'});"
          "p.annotationTexts.make({color: '#0000ff'});"
          "p.scriptingAnnotations.make({kind: 'link', scriptingURL: 'https://example.org/'});"
          "p.annotationLinks.make({scriptingURL: '/tmp/other.pdf',"
          " scriptingRemoteDestination: {pageIndex: 3, targetPoint: [10, 20]}});"
          "p.annotationLinks.make({scriptingDestination: {page: app.documents.item(1).pages.item(4),"
          " targetPoint: [0, 700]}});"
          // A new link's page by its number: the page of the document it is made in.
          "p.annotationLinks.make({actionType: 'GoTo', actionPageIndex: 2});");
    // Pairs of a script and the JSON text it must return; strings keep their quotes. Collections
    // by kind count from 1 within their kind, so annotationLinks.item(1) is the page's third
    // annotation.
    struct Case
    {
        const char* script;
        const char* result;
    } cases[] = {
        { "p.scriptingAnnotations.length", "6" },
        { "p.annotationSquares.item(1).contents", "\"box\"" },
        { "p.annotationSquares.item(1).scriptingBounds", "[20,20,60,40]" },
        { "p.annotationLinks.length", "4" },
        { "p.annotationLinks.get('actionType')", "[\"URLT\",\"RGTo\",\"GoTo\",\"GoTo\"]" },
        { "p.annotationLinks.item(2).actionPageIndex", "3" },
        { "p.annotationLinks.item(3).actionPageIndex", "4" },
        { "p.annotationLinks.item(4).actionPageIndex", "2" },
        { "app.lastError", "\"\"" },
        { "p.annotationLinks.item(1).actionUrl", "\"https://example.org/\"" },
        { "p.annotationCircles.length", "0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(QString::fromLatin1(c.script)), c.result) << c.script;
    // A note is yellow whatever the record says.
    int notes = 0;
    for (const auto& a : page->annotations())
        if (a->type() == QLatin1String("Text")) {
            ++notes;
            // The record asked for '#0000ff', so yellow shows that the colour was not taken from
            // it.
            EXPECT_EQ(a->color(), QColor(Qt::yellow));
        }
    EXPECT_EQ(notes, 1);
    // Index 3 is the second link: the square, the note and the first link come before it.
    const auto remote
        = std::dynamic_pointer_cast<plat::PDFActionRemoteGoTo>(page->annotations().at(3)->mouseUpAction());
    ASSERT_TRUE(remote);
    // The script's page 3 is stored as index 2, but the point is stored unchanged.
    EXPECT_EQ(remote->pageIndex(), 2);
    EXPECT_EQ(remote->point(), QPointF(10, 20));

    // Mark-ups, stamps and inks are not made by scripts.
    for (const char* refused : { "p.annotationMarkups.make({})", "p.annotationInks.make({})",
             "p.scriptingAnnotations.make({kind: 'stamp'})" }) {
        const auto r = run(QString::fromLatin1(refused));
        EXPECT_FALSE(r.ok) << refused;
        EXPECT_EQ(r.errorNumber, 6) << refused;
    }
    // The refused calls must not leave half-made annotations behind.
    EXPECT_EQ(page->annotations().size(), 6u);
    EXPECT_TRUE(doc.isDocumentEdited());
    // The six annotations came from one run, so a single undo empties the page.
    undo().undo();
    EXPECT_TRUE(page->annotations().empty());
}

TEST_F(ScriptObjects, AnnotationPropertiesReadBackWhatWasWritten)
{
    given = QStringLiteral("var p = app.documents.item(1).pages.item(1);");
    value("p.scriptingAnnotations.make({kind: 'line', scriptingStartLineShape: 'OArr',"
          " scriptingEndLineShape: 'CArr', dashPattern: [3, 2]});"
          "p.annotationButtonWidgets.make({fieldName: 'b', scriptingControlType: 'ChBx'});"
          "p.annotationTextWidgets.make({fieldName: 't', fontName: 'DejaVu Sans', fontSize: 9});"
          "p.annotationLinks.make({actionType: 'Namd', actionName: 'lstP'});"
          "p.annotationLinks.make({actionType: 'GoTo', actionPageIndex: 2, actionPoint: [10, 20]});"
          "p.annotationTexts.make({iconType: 'KyIc'});");
    // Added after the annotations exist, since these lookups would fail on the empty page. It is
    // appended because the new names are looked up through `p`.
    given
        += QStringLiteral("var line = p.annotationLines.item(1), button = p.annotationButtonWidgets.item(1),"
                          " field = p.annotationTextWidgets.item(1), named = p.annotationLinks.item(1),"
                          " goTo = p.annotationLinks.item(2), note = p.annotationTexts.item(1);");
    // The order of the rows matters. Values written in one stay for the next ones: 'ZmIn' is set
    // in one row and is still expected after a later row tries 'xxxx'.
    struct Case
    {
        const char* script;
        const char* result;
    } cases[] = {
        // What the records gave.
        { "[line.scriptingStartLineShape, line.scriptingEndLineShape, line.dashPattern]",
            "[\"OArr\",\"CArr\",[3,2]]" },
        { "button.scriptingControlType", "\"ChBx\"" },
        { "[field.fontName, field.fontSize]", "[\"DejaVu Sans\",9]" },
        { "[named.actionType, named.actionName, app.lastError]", "[\"Namd\",\"lstP\",\"\"]" },
        { "[goTo.actionPage.index, goTo.actionPoint, goTo.scriptingDestination.targetPoint]",
            "[2,[10,20],[10,20]]" },
        { "[note.iconType, note.scriptingIconType]", "[\"KyIc\",\"KyIc\"]" },
        // Written afterwards.
        { "line.scriptingStartLineShape = 'Dmnd'; line.scriptingEndLineShape = 'none';"
          " line.dashPattern = [1, 1, 4]; [line.scriptingStartLineShape, line.scriptingEndLineShape,"
          " line.dashPattern]",
            "[\"Dmnd\",\"none\",[1,1,4]]" },
        { "button.scriptingControlType = 'PsBt'; button.scriptingControlType", "\"PsBt\"" },
        { "field.fontSize = 14; field.fontSize", "14" },
        { "named.actionName = 'ZmIn'; named.actionName", "\"ZmIn\"" },
        { "goTo.actionPage = p; goTo.actionPoint = [5, 6]; [goTo.actionPageIndex, goTo.actionPoint]",
            "[1,[5,6]]" },
        { "note.scriptingIconType = 'HlIc'; note.iconType", "\"HlIc\"" },
        // A failure is this access's: the next access that succeeds clears it.
        { "goTo.actionName = 'nxtP'; app.lastError",
            "\"Attempt to set the action name of an object that is not a named action.\"" },
        { "[goTo.actionName, app.lastError]",
            "[null,\"Attempt to request the action name of an object that is not a named action.\"]" },
        { "goTo.actionName; named.actionName; app.lastError", "\"\"" },
        { "named.actionName = 'xxxx'; [named.actionName, app.lastError]", "[\"ZmIn\",\"\"]" },
        { "named.actionPoint; app.lastError",
            "\"Attempt to request the action point of an object that has no action point property.\"" },
        // Properties of other kinds are null, and writing them fails.
        { "[note.scriptingStartLineShape, line.scriptingControlType, line.fontName, line.iconType]",
            "[null,null,null,null]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(QString::fromLatin1(c.script)), c.result) << c.script;
    // Four ways to be refused: two properties of another kind of annotation, a code the line shape
    // does not take, and a negative dash length.
    for (const char* refused :
        { "note.scriptingStartLineShape = 'OArr'", "line.scriptingControlType = 'ChBx'",
            "line.scriptingStartLineShape = 'Arrw'", "line.dashPattern = [1, -2]" }) {
        const auto r = run(QString::fromLatin1(refused));
        EXPECT_FALSE(r.ok) << refused;
        EXPECT_EQ(r.errorNumber, 6) << refused;
    }
    // A script's writes are one step of Undo.
    value("line.scriptingStartLineShape = 'Sqr '; button.scriptingControlType = 'RdBt'");
    undo().undo();
    // The values are those the table wrote last. The refused writes in between therefore left
    // neither a change nor an undo step.
    EXPECT_EQ(value("[line.scriptingStartLineShape, button.scriptingControlType]"), "[\"Dmnd\",\"PsBt\"]");
}

TEST_F(ScriptObjects, WholeListsAreReplacedThroughTheDocumentsUndoableEdits)
{
    given = QStringLiteral("var d = app.documents.item(1), p = d.pages.item(1), q = d.pages.item(2);");
    const auto first = doc.objectInPagesAtIndex(0);
    const auto second = doc.objectInPagesAtIndex(1);
    value("p = app.documents.item(1).pages.item(1); q = app.documents.item(1).pages.item(2);"
          "p.rectangles.make({scriptingBounds: [10, 10, 50, 50]});"
          "p.ovals.make({scriptingBounds: [100, 10, 50, 50]});"
          "p.annotationSquares.make({scriptingBounds: [20, 20, 60, 40]});");
    // Forgets how the objects were made, so the undo calls below count from the first replaced
    // list.
    undo().removeAllActions();
    // Reordered on the same page.
    value("p.scriptingShapes = [p.ovals.item(1), p.rectangles.item(1)]");
    EXPECT_EQ(value("p.scriptingShapes.get('kind')"), "[\"oval\",\"rectangle\"]");
    // Replacing the list registers under a deletion's name, even though here the same two objects
    // were just reordered.
    EXPECT_EQ(undo().undoActionName(), "Delete static annotations");
    // Objects still on another page come as copies.
    value("q.scriptingShapes = p.scriptingShapes");
    EXPECT_EQ(second->pageObjects().size(), 2);
    // The first page keeps its own two objects, as giving them to the second page copies them
    // instead of moving them.
    EXPECT_EQ(first->pageObjects().size(), 2);
    EXPECT_NE(second->pageObjects().first().get(), first->pageObjects().first().get());
    // A copy must point to its new page and not to the page it was copied from.
    EXPECT_EQ(second->pageObjects().first()->page(), second);
    // Annotations: emptied, and one of another page refused before any change.
    value("p.scriptingAnnotations = []");
    EXPECT_TRUE(first->annotations().empty());
    EXPECT_EQ(undo().undoActionName(), "Delete dynamic annotations");
    undo().undo();
    ASSERT_EQ(first->annotations().size(), 1u);
    // Annotations of another page are not copied as shapes are. The whole assignment is refused,
    // and the first page must still have its annotation.
    const auto refused = run(QStringLiteral("q.scriptingAnnotations = p.scriptingAnnotations"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.errorNumber, 6);
    EXPECT_EQ(first->annotations().size(), 1u);
    // A page is not a drawing object. The list is refused before the page's two objects are
    // touched.
    EXPECT_FALSE(run(QStringLiteral("p.scriptingShapes = [p]")).ok);
    EXPECT_EQ(first->pageObjects().size(), 2);
    // Two steps are left: the copies on the second page and the reordering on the first. Emptying
    // the annotations was already undone, and the refused lists added nothing.
    undo().undo();
    undo().undo();
    EXPECT_EQ(value("p.scriptingShapes.get('kind')"), "[\"rectangle\",\"oval\"]");
    EXPECT_TRUE(second->pageObjects().isEmpty());
}

TEST_F(ScriptObjects, StyledTextsComeAsRunsOfOneStyle)
{
    given = QStringLiteral("var d = app.documents.item(1), p = d.pages.item(1), q = d.pages.item(2);");
    EXPECT_EQ(
        value("app.documents.item(1).pages.item(3).styledTextForScripting.map(r => r.text).join('').trim()"),
        "\"three\"");
    // The size is just required to be above 0 and the font to be a string, so the test does not
    // depend on the font makePdf uses.
    EXPECT_EQ(value("r = app.documents.item(1).pages.item(3).richText[0]; [typeof r.font, r.size > 0]"),
        "[\"string\",true]");
    // Joining the runs gives the text of the whole document, whatever number of runs each page is
    // split into.
    const QString all = value("app.documents.item(1).styledTextForScripting.map(r => r.text).join('')");
    for (const char* word : { "one", "two", "three", "four", "five" })
        EXPECT_TRUE(all.contains(QLatin1String(word))) << word;
}

TEST_F(ScriptObjects, SaveWritesTheFileThroughTheDocumentsOwnSave)
{
    const QString path = dir.filePath(QStringLiteral("Copy.pdf"));
    // Saved as a new file, the document is that file from then on, and its
    // changes count as saved.
    EXPECT_EQ(value("d = app.documents.item(1); d.pages.item(1).rectangles.make({drawsFill: true});"
                    "d.save({File: '"
                  + path + "'}); [d.name, d.modified]"),
        "[\"Copy.pdf\",false]");
    // The same state as the script's d.modified, seen from the document itself.
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(doc.fileUrl(), QUrl::fromLocalFile(path));
    const auto check = plat::testing::qpdfCheck(path);
    // The exit code is judged only if qpdf could be run, so this test also works where it is not
    // installed.
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.report.toStdString();
    }
    // The step is still undone in one.
    undo().undo();
    // Saving marked the document unmodified but kept its undo stack, so the rectangle can still be
    // taken out.
    EXPECT_TRUE(doc.objectInPagesAtIndex(0)->pageObjects().isEmpty());
    // A document without file has nothing to save to.
    PDFVarnelDocument untitled;
    // Built from bytes in memory, so the document has content but no file of its own.
    untitled.setSourcePDFDocument(
        VRL_PDFDocument::fromData(plat::testing::makePdf({ QStringLiteral("new") })));
    // From here item(1) is the untitled document. The lambda holds a reference to a local, so the
    // engine must run no script after this test body ends.
    engine.setDocumentSource([&untitled] { return QList<PDFVarnelDocument*> { &untitled }; });
    const auto r = run(QStringLiteral("app.documents.item(1).save()"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorNumber, VRL_ScriptEngine::kInvalidArgument);
}

TEST_F(ScriptObjects, SheetSizeAndMarginsAreTheDocumentsSettings)
{
    given = QStringLiteral("var d = app.documents.item(1), p = d.pages.item(1), q = d.pages.item(2);");
    // Kept as the script returned it, so that the comparison after undo needs no assumption about
    // the paper size.
    const QString paper = value("d.sheetSizeForScripting");
    // A size set is the sheet's from then on, whatever the paper; Undo gives
    // the paper back, Redo the size.
    value("d.sheetSizeForScripting = [1000, 2000.1]");
    EXPECT_EQ(value("d.sheetSizeForScripting[0]"), "1000");
    EXPECT_TRUE(doc.workingSettings().sheetSizeFixed);
    // The height passes through single precision: 2000.1 becomes 2000.0999755859375. Comparing
    // with the plain 2000.1 would fail.
    EXPECT_EQ(doc.workingSettings().sheetSize, QSizeF(1000, double(2000.1f)));
    // Undo must also clear the fixed mark. Otherwise the old size would be kept as a set one and
    // no longer follow the paper.
    undo().undo();
    EXPECT_FALSE(doc.workingSettings().sheetSizeFixed);
    EXPECT_EQ(value("d.sheetSizeForScripting"), paper);
    undo().redo();
    EXPECT_EQ(value("d.sheetSizeForScripting[0]"), "1000");

    value("d.evenSheetMarginsForScripting = [1, 2, 3, 4]; d.oddSheetMarginsForScripting = [5, 6]");
    EXPECT_EQ(doc.sheetMarginsEven(), QRectF(1, 2, 3, 4));
    // A list of two numbers fills the first two places, and the missing ones become 0. The four
    // numbers are stored in the order given, with no conversion to a box.
    EXPECT_EQ(doc.sheetMarginsOdd(), QRectF(5, 6, 0, 0));
    EXPECT_EQ(
        value("[d.evenSheetMarginsForScripting, d.oddSheetMarginsForScripting]"), "[[1,2,3,4],[5,6,0,0]]");
}
