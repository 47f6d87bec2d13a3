// The display switches with their undo names, and the validation of the
// document's menu items: the general rules over the document's states, the
// titles and check marks, and the line-style states of the selection.
#include "commands/DisplayToggles.h"
#include "commands/MenuValidation.h"
#include "commands/ViewCommands.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFBorder.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Line.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>

namespace {

namespace MV = VRL_MenuValidation;

// Each row feeds one combination of states to the rule and compares a three-way answer: true or
// false settles the item at once, while an empty optional means the general rule has no say and
// the item's own check decides.
TEST(MenuValidationRules, GeneralRulesOverTheDocumentsStates)
{
    struct Case
    {
        // Printed with a failure, because the rows share one expectation and could not be told
        // apart otherwise.
        const char* name;
        // Filled by position: saving first, then a sheet showing, then a long operation. So {
        // true, false, true } is a save during a long operation.
        MV::DocumentState state;
        const char* command;
        // Title of the menu that holds the item. It matters to the result: under a sheet,
        // "OtherViews" gets a different answer from "Navigation".
        const char* menu;
        std::optional<bool> result;
    };
    // The rows fix the precedence. Cancel is enabled only by a long operation, and a save running
    // alongside it turns Cancel off again. The exception for pop-up menus covers the sheet alone:
    // add a long operation to it and the same item goes from no verdict to false.
    const Case cases[] = {
        { "idle", {}, "toggleShowGrid", "Grid", std::nullopt },
        { "idle cancel", {}, "cancelOperation", "Edit", false },
        { "saving", { true, false, false }, "toggleShowGrid", "Grid", false },
        { "saving cancel", { true, false, true }, "cancelOperation", "Edit", false },
        { "sheet", { false, true, false }, "goToPage", "Navigation", false },
        // Pop-up buttons' menus go on through the rules while a sheet shows.
        { "sheet pop-up", { false, true, false }, "setDisplayBox", "OtherViews", std::nullopt },
        { "sheet pop-up long", { false, true, true }, "setDisplayBox", "OtherViews", false },
        { "long operation", { false, false, true }, "toggleShowGrid", "Grid", false },
        { "long operation cancel", { false, false, true }, "cancelOperation", "Edit", true },
    };
    // A non-fatal expectation lets the remaining rows run after one has failed.
    for (const Case& c : cases)
        EXPECT_EQ(
            MV::generalRule(c.state, QString::fromLatin1(c.command), QString::fromLatin1(c.menu)), c.result)
            << c.name;
}

// Leaving out the dash gives an empty list, which stands for a solid line in the dash pattern
// cases.
MV::LineStyle line(double width, bool startArrow, bool endArrow, QList<double> dash = {})
{
    return { width, startArrow, endArrow, dash };
}

// The state functions take the whole selection and give a check mark: on when the lines all match,
// mixed when some do, off when none does. The cases cover each of these and the empty selection.
TEST(MenuValidationRules, LineStyleStates)
{
    // With no lines "all of them match" would hold trivially, so the empty selection has to be
    // handled as off for every kind of item.
    const QList<MV::LineStyle> none;
    EXPECT_EQ(MV::stateForLineWidth(none, 1), Qt::Unchecked);
    EXPECT_EQ(MV::stateForEndArrow(none), Qt::Unchecked);
    EXPECT_EQ(MV::stateForDoubleHeadedArrow(none), Qt::Unchecked);
    EXPECT_EQ(MV::stateForDashPattern(none, 3), Qt::Unchecked);

    // Widths 2 and 3: both items mixed, the item for 1 off.
    const QList<MV::LineStyle> widths { line(2, false, false), line(3, false, false) };
    EXPECT_EQ(MV::stateForLineWidth(widths, 2), Qt::PartiallyChecked);
    EXPECT_EQ(MV::stateForLineWidth(widths, 3), Qt::PartiallyChecked);
    EXPECT_EQ(MV::stateForLineWidth(widths, 1), Qt::Unchecked);
    // Two lines of the same width count as agreement, so the item is fully on and not mixed.
    EXPECT_EQ(MV::stateForLineWidth({ line(2, false, false), line(2, false, false) }, 2), Qt::Checked);

    // This item means an arrow at the end and none at the start. A line with both arrows therefore
    // leaves it off, and belongs to the double-headed item instead.
    EXPECT_EQ(MV::stateForEndArrow({ line(1, false, true) }), Qt::Checked);
    EXPECT_EQ(MV::stateForEndArrow({ line(1, true, true) }), Qt::Unchecked);
    EXPECT_EQ(MV::stateForEndArrow({ line(1, false, true), line(1, false, false) }), Qt::PartiallyChecked);
    // An arrow only at the start of one and only at the end of another: mixed.
    EXPECT_EQ(
        MV::stateForDoubleHeadedArrow({ line(1, true, false), line(1, false, true) }), Qt::PartiallyChecked);
    // A start arrow alone is off here, yet the same line gave a mixed state above once a line with
    // an end arrow stood beside it. The mixed state thus looks at the two ends across the
    // selection, not at each line by itself.
    EXPECT_EQ(MV::stateForDoubleHeadedArrow({ line(1, true, false) }), Qt::Unchecked);
    EXPECT_EQ(MV::stateForDoubleHeadedArrow({ line(1, true, true), line(1, true, true) }), Qt::Checked);

    // A pattern matches only as exactly two entries, dash and gap, that both equal the given
    // length. For 3, { 3, 3 } passes, while an unequal gap, a third entry or an empty pattern
    // fails.
    EXPECT_TRUE(MV::regularDashPatternMatches({ 3, 3 }, 3));
    EXPECT_FALSE(MV::regularDashPatternMatches({ 3, 2 }, 3));
    EXPECT_FALSE(MV::regularDashPatternMatches({ 3, 3, 3 }, 3));
    EXPECT_FALSE(MV::regularDashPatternMatches({}, 3));
    EXPECT_EQ(MV::stateForDashPattern({ line(1, false, false, { 3, 3 }) }, 3), Qt::Checked);
    // The solid line does not match the pattern, so one match out of two gives the mixed state.
    EXPECT_EQ(MV::stateForDashPattern({ line(1, false, false, { 3, 3 }), line(1, false, false) }, 3),
        Qt::PartiallyChecked);
    EXPECT_EQ(MV::stateForDashPattern({ line(1, false, false), line(1, false, false) }, 3), Qt::Unchecked);
}

TEST(MenuValidationRules, LineEndsCompareByTheirOwnKind)
{
    // A line annotation's square end (1) is no arrow, its arrows are 4 and 5;
    // a drawing line's arrow head is 1.
    auto annotation = std::make_shared<plat::PDFAnnotationLine>(QRectF(0, 0, 100, 20));
    annotation->setBorder(plat::PDFBorder(0, 2));
    annotation->setStartLineStyle(plat::PDFLineStyleNone);
    annotation->setEndLineStyle(plat::PDFLineStyleSquare);
    // A selectable carries either an annotation or a drawn shape, with the other pointer null. It
    // shares the annotation here, so the line ends set further down show through squareEnd without
    // building it again.
    PDFVarnelDocument::Selectable squareEnd { annotation, nullptr };
    EXPECT_FALSE(MV::lineStyleOf(squareEnd).endArrow);
    EXPECT_EQ(MV::lineStyleOf(squareEnd).width, 2);
    EXPECT_EQ(MV::stateForEndArrow({ MV::lineStyleOf(squareEnd) }), Qt::Unchecked);
    annotation->setEndLineStyle(plat::PDFLineStyleClosedArrow);
    EXPECT_TRUE(MV::lineStyleOf(squareEnd).endArrow);
    annotation->setStartLineStyle(plat::PDFLineStyleOpenArrow);
    EXPECT_TRUE(MV::lineStyleOf(squareEnd).startArrow);

    auto drawn = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(50, 0));
    // The same number 1 that meant a square end on the annotation must now read as an arrow, so
    // the kind of object has to be looked at before the number is.
    drawn->setEndShapeType(1);
    PDFVarnelDocument::Selectable drawnLine { nullptr, drawn };
    EXPECT_TRUE(MV::lineStyleOf(drawnLine).endArrow);
    EXPECT_FALSE(MV::lineStyleOf(drawnLine).startArrow);
    // Compared with the shape's own value and not a literal, so the check does not depend on the
    // default width of a new line.
    EXPECT_EQ(MV::lineStyleOf(drawnLine).width, drawn->lineWidth());

    // The items: disabled and off without a selection.
    plat::UserInterfaceItem endArrow(QStringLiteral("changeAnnotationLineEdgeStyle"), 0);
    // The return value says whether the item is enabled, while the check mark is written into the
    // item passed in. Both have to be checked.
    EXPECT_FALSE(MV::validateLineStyleItem({}, endArrow));
    EXPECT_EQ(endArrow.state(), Qt::Unchecked);
    plat::UserInterfaceItem doubleHeaded(QStringLiteral("changeAnnotationLineEdgeStyle"), 1);
    // By now the annotation has arrows at both ends and the drawn line only one at its end. One of
    // two lines is double-headed, so the item with tag 1 is enabled and mixed.
    EXPECT_TRUE(MV::validateLineStyleItem({ squareEnd, drawnLine }, doubleHeaded));
    EXPECT_EQ(doubleHeaded.state(), Qt::PartiallyChecked);
}

// Opens a two-page file in a real document window, so that commands and validation run through the
// responder chain against a live document and canvas.
class DisplayTogglesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Two.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            path, plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two") })));
        // The factory is shared by all window controllers and must be in place before the window
        // is made; the cast to VRL_PDFView further down relies on it.
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        VRL_ViewCommands::installAll(doc);
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        // Without animation the tests need not wait for transitions.
        wc->setAnimationDuration(0);
        doc->showWindows();
        canvas = qobject_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
    }
    // Also runs when SetUp stopped early, hence the check for a document. The factory is cleared
    // in either case, so that it does not carry over into the next test.
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    // Validates a fresh item against the document and returns it, so that a test can read the
    // title and check mark the validation has set. The enabled flag is handed back only when a
    // pointer is given.
    plat::UserInterfaceItem validated(const char* command, int tag = 0, bool* enabled = nullptr)
    {
        plat::UserInterfaceItem item(QString::fromLatin1(command), tag);
        const bool on = plat::ResponderChain::validateWithTarget(doc, item);
        if (enabled)
            *enabled = on;
        return item;
    }
    bool enabled(const char* command)
    {
        bool on = false;
        validated(command, 0, &on);
        return on;
    }

    QTemporaryDir dir;
    QString path;
    // Does not own the document, but turns null once the document is destroyed, which is what
    // TearDown tests for.
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    VRL_PDFView* canvas = nullptr;
};

// Takes each switch through perform, undo and redo, comparing the document's value, the menu's
// check mark and the action name along the way.
TEST_F(DisplayTogglesWindow, PrintersMarksAndMirroringUndoUnderTheirNames)
{
    plat::UndoManager* um = doc->undoManager();
    ASSERT_TRUE(um);
    struct Case
    {
        const char* command;
        // A pointer to the getter lets one loop read six different settings.
        bool (PDFVarnelDocument::*getter)() const;
        const char* showName;
        const char* hideName;
    };
    const Case cases[] = {
        { "toggleTrimMarks", &PDFVarnelDocument::drawsTrimMarks, "Show trim/fold marks",
            "Hide trim/fold marks" },
        { "toggleBleedMarks", &PDFVarnelDocument::drawsBleedMarks, "Show bleed marks", "Hide bleed marks" },
        { "toggleRegistrationMarks", &PDFVarnelDocument::drawsRegistrationMarks, "Show registration marks",
            "Hide registration marks" },
        { "toggleColorBar", &PDFVarnelDocument::drawsColorsBar, "Show color bar", "Hide color bar" },
        { "toggleGrayBar", &PDFVarnelDocument::drawsGraysBar, "Show gray scale bar", "Hide gray scale bar" },
        { "toggleMirrorPageContent", &PDFVarnelDocument::drawPagesMirrored, "Turn mirroring on",
            "Turn mirroring off" },
    };
    for (const Case& c : cases) {
        const QString command = QString::fromLatin1(c.command);
        // Read before the command runs, so the expectations hold whichever way the setting starts
        // out.
        const bool was = (doc->*c.getter)();
        ASSERT_TRUE(plat::ResponderChain::perform(doc, command)) << c.command;
        plat::EventPump::endEvent();
        EXPECT_EQ((doc->*c.getter)(), !was) << c.command;
        EXPECT_EQ(validated(c.command).state(), was ? Qt::Unchecked : Qt::Checked) << c.command;
        // The name tells what the command did: marks that were off give "Show trim/fold marks". It
        // must read the same after an undo, when it is the redo name, although the marks are then
        // hidden again.
        const QString name = QString::fromLatin1(was ? c.hideName : c.showName);
        EXPECT_EQ(um->undoActionName(), name) << c.command;
        // Undo puts it back and redo again; the name stays.
        um->undo();
        EXPECT_EQ((doc->*c.getter)(), was) << c.command;
        EXPECT_EQ(um->redoActionName(), name) << c.command;
        um->redo();
        EXPECT_EQ((doc->*c.getter)(), !was) << c.command;
        EXPECT_EQ(um->undoActionName(), name) << c.command;
    }
}

TEST_F(DisplayTogglesWindow, SwitchesTitlesAndMarks)
{
    const bool grid = doc->showGrid();
    ASSERT_TRUE(plat::ResponderChain::perform(doc, QStringLiteral("toggleShowGrid")));
    EXPECT_EQ(doc->showGrid(), !grid);
    // The title offers the next action, not the present state: a grid that was on is now off, so
    // the item reads "Show Grid".
    EXPECT_EQ(validated("toggleShowGrid").title(),
        grid ? QStringLiteral("Show Grid") : QStringLiteral("Hide Grid"));
    const bool snap = doc->snapToGrid();
    ASSERT_TRUE(plat::ResponderChain::perform(doc, QStringLiteral("toggleSnapToGrid")));
    // Snapping keeps its title and shows its state by the check mark instead.
    EXPECT_EQ(validated("toggleSnapToGrid").state(), snap ? Qt::Unchecked : Qt::Checked);
    ASSERT_TRUE(plat::ResponderChain::perform(doc, QStringLiteral("toggleAnnotationOrder")));
    // Expects true outright, so it relies on the setting being off in a newly opened document.
    EXPECT_TRUE(doc->workingSettings().showAnnotationOrder);
    EXPECT_EQ(validated("toggleAnnotationOrder").state(), Qt::Checked);

    // This switch is kept by the canvas, not the document, though the command is still sent to the
    // document.
    const bool ignoring = canvas->ignoreLinkAnnotations();
    ASSERT_TRUE(plat::ResponderChain::perform(doc, QStringLiteral("toggleDeactivateLinks")));
    EXPECT_EQ(canvas->ignoreLinkAnnotations(), !ignoring);
    EXPECT_EQ(validated("toggleDeactivateLinks").title(),
        ignoring ? QStringLiteral("Deactivate Links") : QStringLiteral("Activate Links"));
    // None of these is an undoable edit.
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(DisplayTogglesWindow, MenuItemsFollowTheDocumentsState)
{
    // Fixes the box first, so that the item with tag 1 is the one expected to be checked.
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    EXPECT_TRUE(enabled("toggleShowGrid"));
    // The display box items, answered for the window.
    ASSERT_TRUE(plat::EventPump::until([&] {
        // A new item on each pass keeps a state left by an earlier attempt from satisfying the
        // wait.
        plat::UserInterfaceItem item(QStringLiteral("setDisplayBox"), 1);
        return plat::ResponderChain::validateWithTarget(wc, item) && item.state() == Qt::Checked;
    }));
    plat::UserInterfaceItem media(QStringLiteral("setDisplayBox"), 0);
    EXPECT_TRUE(plat::ResponderChain::validateWithTarget(wc, media));
    EXPECT_EQ(media.state(), Qt::Unchecked);

    // A sheet over the window: everything off, pop-up menus excepted.
    auto* sheet = new QDialog;
    plat::Sheet::begin(sheet, wc->window(), [](int) {});
    ASSERT_TRUE(plat::EventPump::until([&] { return plat::Sheet::attachedSheet(wc->window()) != nullptr; }));
    EXPECT_FALSE(enabled("toggleShowGrid"));
    EXPECT_FALSE(enabled("goToPage"));
    QMenu popUp(QStringLiteral("OtherViews"));
    QAction* boxItem = popUp.addAction(QStringLiteral("Crop Box"));
    plat::MenuItemState::setCommand(boxItem, QStringLiteral("setDisplayBox"));
    plat::MenuItemState::setTag(boxItem, 1);
    // Built from the action, so the validation can find the menu the item sits in. The item below
    // has the same command and tag but no menu, and is refused.
    plat::UserInterfaceItem boxUi(boxItem);
    EXPECT_TRUE(MV::validateDocumentItem(doc, canvas, boxUi));
    plat::UserInterfaceItem notPopUp(QStringLiteral("setDisplayBox"), 1);
    EXPECT_FALSE(MV::validateDocumentItem(doc, canvas, notPopUp));
    plat::Sheet::end(sheet, plat::Sheet::Cancel);
    ASSERT_TRUE(plat::EventPump::until([&] { return plat::Sheet::attachedSheet(wc->window()) == nullptr; }));
    EXPECT_TRUE(enabled("toggleShowGrid"));

    // A long operation: every item off.
    doc->progress()->beginLongWindedOperation();
    EXPECT_FALSE(enabled("toggleShowGrid"));
    EXPECT_FALSE(enabled("toggleTrimMarks"));
    EXPECT_FALSE(enabled("setSearchCategoryFrom"));
    // Each begin needs its end; the items come back only after this call.
    doc->progress()->endLongWindedOperation(false);
    EXPECT_TRUE(enabled("toggleTrimMarks"));
}

TEST_F(DisplayTogglesWindow, AddBookmarkNeedsAFile)
{
    EXPECT_TRUE(enabled("addBookmark"));
    // An untitled document has no file to bookmark.
    PDFVarnelDocument untitled;
    // Installed as in SetUp, so that the missing file is what separates this document from the one
    // above.
    VRL_ViewCommands::installAll(&untitled);
    plat::UserInterfaceItem item(QStringLiteral("addBookmark"));
    EXPECT_FALSE(plat::ResponderChain::validateWithTarget(&untitled, item));
}

} // namespace
