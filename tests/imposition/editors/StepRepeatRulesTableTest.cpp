// The step-and-repeat rules table: adding and removing rules with their
// undo, the page-sequence editing that the first and last rule switch, the
// margins put back, another template's rules, and rule edits that lay the
// preview out again.
#include "imposition/editors/StepRepeatRulesTable.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/StepRepeatRule.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

namespace {

// Drives the rules table without a window and checks what its edits do to the template, the
// imposed document and the undo manager it shares with the test. Its two callbacks count layout
// updates and keep the last sequence-editing answer. Grouping by event is off, so step() opens and
// closes an undo group around one edit, and one undo() takes back that edit. The table is declared
// last because it holds the undo manager's address and its callbacks write to the members above
// it; it is therefore destroyed first.
struct Table : ::testing::Test
{
    Table()
    {
        undo.setGroupsByEvent(false);
        // Margins and page index start with values that the first rule changes, so the tests can
        // tell a restored setting from one that was not touched.
        t->setSheetMarginsEvenPages(QRectF(10, 20, 30, 40));
        imposed.setDrawsPageIndex(true);
        table.setTemplate(t, &imposed);
    }
    void step(const std::function<void()>& f)
    {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }

    plat::UndoManager undo;
    std::shared_ptr<VRL_ImpositionTemplate> t = std::make_shared<VRL_ImpositionTemplate>();
    VRL_ImposedPDFDocument imposed;
    int updates = 0;
    // Empty until the table first reports, so a callback that was not called differs from one that
    // said false.
    std::optional<bool> sequenceEditing;
    VRL_StepRepeatRulesTable table { &undo,
        { [this] { ++updates; }, [this](bool shown) { sequenceEditing = shown; } } };
};

} // namespace

TEST_F(Table, TheFirstRuleStartsStepAndRepeatAndUndoEndsIt)
{
    step([&] { table.addRule(); });
    ASSERT_EQ(table.rowCount(), 1);
    // Held by pointer so that the redo at the end can be shown to bring back this same object and
    // not a new rule with equal values.
    const auto rule = table.ruleAt(0);
    EXPECT_EQ(rule->ruleType(), 1);
    EXPECT_EQ(rule->pageRanges(), (QList<plat::StringRange> { { 1, 0 } }));
    EXPECT_EQ(rule->distributionAmount(), 1u);
    EXPECT_TRUE(t->stepAndRepeat());
    EXPECT_FALSE(imposed.drawsPageIndex());
    EXPECT_EQ(sequenceEditing, false);
    EXPECT_EQ(t->sheetMarginsEvenPages(), QRectF());
    EXPECT_TRUE(table.removeEnabled());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add Step & Repeat Rule"));
    EXPECT_GT(updates, 0);

    undo.undo();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_FALSE(t->stepAndRepeat());
    EXPECT_TRUE(imposed.drawsPageIndex());
    EXPECT_EQ(sequenceEditing, true);
    EXPECT_EQ(t->sheetMarginsEvenPages(), QRectF(10, 20, 30, 40));
    EXPECT_FALSE(table.removeEnabled());
    undo.redo();
    EXPECT_EQ(table.ruleAt(0), rule);
}

TEST_F(Table, RemovingTakesTheSelectedOrLastRuleAndUndoPutsThatRuleBackInItsPlace)
{
    for (int i = 0; i < 3; ++i)
        step([&] { table.addRule(); });
    // The amounts 1, 2 and 3 tell the rules apart once removals shift their rows.
    for (int i = 0; i < 3; ++i)
        table.ruleAt(i)->setDistributionAmount(i + 1);
    const auto first = table.ruleAt(0);
    step([&] { table.removeRule(); });
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.ruleAt(1)->distributionAmount(), 2u) << "no row selected: the last goes";
    table.setSelectedRow(0);
    step([&] { table.removeRule(); });
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.ruleAt(0)->distributionAmount(), 2u);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Remove Step & Repeat Rule"));

    undo.undo();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.ruleAt(0), first) << "the removed rule itself, at its place";
    EXPECT_EQ(table.ruleAt(0)->distributionAmount(), 1u);
    undo.undo();
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.ruleAt(2)->distributionAmount(), 3u);

    // Removing everything, then from an empty table: nothing, no undo.
    table.setSelectedRow(-1);
    // The two undos above brought the table back to three rules, so three removals empty it, and
    // the last of them ends step and repeat.
    for (int i = 0; i < 3; ++i)
        step([&] { table.removeRule(); });
    EXPECT_FALSE(t->stepAndRepeat());
    EXPECT_EQ(sequenceEditing, true);
    const int undoable = undo.canUndo() ? 1 : 0;
    EXPECT_EQ(undoable, 1);
    const QString name = undo.undoActionName();
    // Called outside an undo group: on an empty table it must register nothing, so the name of the
    // step on top stays the same.
    table.removeRule();
    EXPECT_EQ(undo.undoActionName(), name);
}

TEST_F(Table, RuleEditsUpdateThePreviewAndAnotherTemplateListsItsOwnRules)
{
    step([&] { table.addRule(); });
    const int before = updates;
    table.ruleAt(0)->setDistributionAmount(5);
    EXPECT_EQ(updates, before + 1);
    VRL_StepRepeatRule stranger;
    stranger.setDistributionAmount(2);
    EXPECT_EQ(updates, before + 1) << "a rule of no listed template";

    auto other = std::make_shared<VRL_ImpositionTemplate>();
    auto rule = std::make_shared<VRL_StepRepeatRule>();
    other->setStepAndRepeatRules({ rule, std::make_shared<VRL_StepRepeatRule>() });
    table.setTemplate(other, &imposed);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.ruleAt(0), rule);
}

TEST(StepRepeatRulesTable, ItsUndoActionsEndWithIt)
{
    plat::UndoManager undo;
    undo.setGroupsByEvent(false);
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    {
        // Built without callbacks and given a null imposed document, so adding a rule has to work
        // with neither.
        VRL_StepRepeatRulesTable table(&undo);
        table.setTemplate(t, nullptr);
        undo.beginUndoGrouping();
        table.addRule();
        undo.endUndoGrouping();
        EXPECT_TRUE(undo.canUndo());
    }
    // The undo manager outlives the table here; an action left in it would call into a destroyed
    // table at the next undo.
    EXPECT_FALSE(undo.canUndo());
}
