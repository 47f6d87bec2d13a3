// The choice inspector: each edit is an undo step of its own at once.
#include "inspectors/ChoiceAnnotationInspector.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/ui/FontManager.h"
#include "tests/inspectors/InspectorTestSupport.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace inspectors_test;

// Checks that the choice inspector writes each edit straight to the choice annotation, as a named
// undo step. The first test runs the row-moving arithmetic on plain string lists, with no
// document. The others put a choice widget on a page, or open a PDF that holds one, get an
// inspector for it from inspect, and then call its methods or press its buttons and read the
// annotation and the undo stack. Closing matters too: it must add no step and must hand the font
// manager back.
TEST(ChoiceInspectorTables, MovingRowsKeepsEveryChoice)
{
    const QStringList abcd { "A", "B", "C", "D" };
    const struct
    {
        QList<int> rows;
        // The destination is a gap in the list as it was before the move, so 4 means the end of
        // four rows. The expected first row is that gap less the moved rows above it: moving row 1
        // to gap 3 puts B at 3 - 1 = 2.
        int destination;
        QStringList result;
        int first;
    } cases[] = {
        { { 0, 1 }, 4, { "C", "D", "A", "B" }, 2 }, { { 3 }, 0, { "D", "A", "B", "C" }, 0 },
        { { 1 }, 3, { "A", "C", "B", "D" }, 2 }, { { 1, 2 }, 1, { "A", "B", "C", "D" }, 1 }, // onto itself
        { { 0, 2 }, 2, { "B", "A", "C", "D" }, 1 }, // above the next row that stays
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that fails to set it is noticed.
        int first = -1;
        EXPECT_EQ(
            VRL_ChoiceAnnotationInspector::choicesMovingRows(abcd, c.rows, c.destination, &first), c.result)
            << c.destination;
        EXPECT_EQ(first, c.first);
    }
}

namespace {

class ChoiceInspector : public CanvasFixture
{
protected:
    std::shared_ptr<VRL_PDFAnnotationChoiceWidget> choice()
    {
        auto c = annotate<VRL_PDFAnnotationChoiceWidget>(0, QRectF(100, 400, 150, 80), true);
        c->setChoices({ "A", "B", "C", "D", "E" });
        // Drops the steps made while building the widget, so the tests can count from zero.
        undo().removeAllActions();
        return c;
    }
};

} // namespace

TEST_F(ChoiceInspector, AddRemoveEditAndMoveAreStepsOfTheirOwn)
{
    auto c = choice();
    auto* inspector = inspect<VRL_ChoiceAnnotationInspector>(selectable(c));
    ASSERT_TRUE(inspector);
    ASSERT_EQ(inspector->choicesList()->count(), 5);

    inspector->addChoice(); // nothing selected: at the end
    EXPECT_EQ(c->choices().last(), QStringLiteral("NEW VALUE"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add annotation choice"));

    inspector->choicesList()->setCurrentRow(2);
    inspector->addChoice(); // before the selected row
    EXPECT_EQ(c->choices().at(2), QStringLiteral("NEW VALUE"));
    EXPECT_EQ(undo().undoCount(), 2);

    // Each addition was its own step, so it takes two undos to get back to A to E, which the row
    // numbers below rely on.
    undo().undo();
    undo().undo();
    inspector->choicesList()->clearSelection();
    inspector->choicesList()->item(1)->setSelected(true);
    inspector->choicesList()->item(3)->setSelected(true);
    // Both rows are meant as they stood before the removal: B and D go. Taking row 1 out first and
    // then row 3 of the shortened list would remove E instead.
    inspector->removeSelectedChoices();
    EXPECT_EQ(c->choices(), (QStringList { "A", "C", "E" }));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Remove annotation choice"));

    inspector->editChoice(0, QStringLiteral("Alpha"));
    EXPECT_EQ(c->choices().first(), QStringLiteral("Alpha"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit choice"));

    // Gap 3 is the end of the three choices. With row 0 lifted out, "Alpha" lands at 3 - 1 = 2,
    // and the selection follows it there.
    inspector->moveRows({ 0 }, 3);
    EXPECT_EQ(c->choices(), (QStringList { "C", "E", "Alpha" }));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move choice"));
    EXPECT_TRUE(inspector->choicesList()->item(2)->isSelected());

    const int steps = undo().undoCount();
    closeInspector();
    EXPECT_EQ(undo().undoCount(), steps); // the close adds nothing
    // Takes back the move alone; the edit to "Alpha" was a separate step and stays.
    undo().undo();
    EXPECT_EQ(c->choices(), (QStringList { "Alpha", "C", "E" }));
}

TEST_F(ChoiceInspector, TheTypeSetsTheDefaultValueAndFlagsAreNamedSteps)
{
    auto c = choice();
    auto* inspector = inspect<VRL_ChoiceAnnotationInspector>(selectable(c));
    ASSERT_TRUE(inspector);
    inspector->changeChoiceType(0);
    EXPECT_FALSE(c->isListChoice());
    // Changing the type also replaces the value: type 0 gets a prompt text, and going back to the
    // list type empties it.
    EXPECT_EQ(c->stringValue(), QStringLiteral("Select from list"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Set annotation choice type"));
    inspector->changeChoiceType(1);
    EXPECT_TRUE(c->isListChoice());
    EXPECT_TRUE(c->stringValue().isEmpty());
    inspector->setDisplay(false);
    EXPECT_FALSE(c->shouldDisplay());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Hide choice widget"));
    inspector->setPrint(false);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Don't print choice widget"));
    closeInspector();
}

TEST_F(ChoiceInspector, TheFontButtonBorrowsTheFontManagerUntilTheClose)
{
    auto c = choice();
    // Plays the earlier owner of the font manager, so the test can tell whether closing restores
    // both the target and the action.
    QObject before;
    plat::FontManager::shared()->setTarget(&before);
    plat::FontManager::shared()->setAction(QStringLiteral("changeFont"));
    auto* inspector = inspect<VRL_ChoiceAnnotationInspector>(selectable(c));
    ASSERT_TRUE(inspector);
    emit inspector->fontButton()->clicked();
    EXPECT_EQ(plat::FontManager::shared()->action(), QStringLiteral("changeChoiceWidgetAnnotationFont"));
    closeInspector();
    EXPECT_EQ(plat::FontManager::shared()->target(), &before);
    EXPECT_EQ(plat::FontManager::shared()->action(), QStringLiteral("changeFont"));
    // The shared manager outlives this test but the local object does not, so the pointer must be
    // cleared before returning.
    plat::FontManager::shared()->setTarget(nullptr);
}

// A list that comes with its own appearance (a green square): adding a choice
// with the inspector's "+" button has the program draw the list, and undoing
// the step gives the list back its own appearance, also after a redo.
TEST_F(ChoiceInspector, UndoGivesAListItsOwnAppearanceBack)
{
    openWithGreenAnnotation(QStringLiteral("Drawn list.pdf"),
        "/Type /Annot /Subtype /Widget /FT /Ch /T (Pick) /Opt [(A) (B)] /F 4 /P 3 0 R",
        "/AcroForm << /Fields [4 0 R] >>");
    auto list = std::dynamic_pointer_cast<VRL_PDFAnnotationChoiceWidget>(page(0)->annotations().at(0));
    ASSERT_TRUE(list);
    const QRectF bounds = list->bounds();
    // A point of the list's lower part, below its rows, as the page draws it.
    const auto middle = [&] { return colourAt(130, 190); };
    // Without green at the start, the later comparisons would prove nothing about the list's own
    // appearance.
    ASSERT_EQ(middle(), QColor(Qt::green));

    auto* inspector = inspect<VRL_ChoiceAnnotationInspector>(selectable(list));
    ASSERT_TRUE(inspector);
    QPushButton* add = nullptr;
    for (QPushButton* button : inspector->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("+"))
            add = button;
    ASSERT_TRUE(add);
    // Presses the real button instead of calling addChoice, so its connection is tested as well.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(list->choices().size(), 3);
    EXPECT_NE(middle(), QColor(Qt::green)) << "the edited list is drawn by the program";

    // The second round undoes a step that has been redone, so the original appearance must survive
    // more than one undo.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo().undo();
        plat::EventPump::endEvent();
        EXPECT_EQ(list->choices(), (QStringList { "A", "B" }));
        EXPECT_EQ(list->bounds(), bounds);
        EXPECT_EQ(middle(), QColor(Qt::green));
        undo().redo();
        plat::EventPump::endEvent();
        EXPECT_EQ(list->choices().size(), 3);
        EXPECT_NE(middle(), QColor(Qt::green));
    }
    closeInspector();
}
