// Step-and-repeat layouts: rules fill placed and sheets, continue where the
// previous rule stopped, and never run away.
#include "ImpositionTestSupport.h"

#include <gtest/gtest.h>

using namespace imptest;

namespace {

// Of the setters' results none is looked at, so an amount that setDistributionAmount refuses goes
// unnoticed here. For type 0 a range is its first page and the number of pages after it: { 1, 1 }
// is pages 1 and 2.
std::shared_ptr<VRL_StepRepeatRule> rule(
    qint32 type, QList<plat::StringRange> ranges, qint32 distribution, qint64 amount)
{
    auto r = std::make_shared<VRL_StepRepeatRule>();
    r->setRuleType(type);
    r->setPageRanges(ranges);
    r->setDistributionType(distribution);
    r->setDistributionAmount(amount);
    return r;
}

struct StepRepeat
{
    // Shared with the document, so a test may change the template after construction and the next
    // layout sees it.
    std::shared_ptr<VRL_ImpositionTemplate> t = std::make_shared<VRL_ImpositionTemplate>();
    VRL_ImposedPDFDocument d;

    StepRepeat(quint16 rows, quint16 columns, qint64 pageCount, QSizeF pageSize = QSizeF(100, 100))
    {
        t->setStepAndRepeat(true);
        t->setRowsColumns(rows, columns);
        t->setSheetSize(QSizeF(1000, 1000));
        t->setSlotSizeMode(3);
        d.setSourceDocument(pages(pageCount, pageSize));
        d.setImpositionTemplate(t);
    }
    // Lays out afresh on each call, so one fixture can be laid out under several settings. A
    // failure is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
    // value.
    QStringList layout()
    {
        const ImpositionStatus s = d.layoutImposition();
        EXPECT_TRUE(s.ok()) << s.error.toStdString();
        return placements(d);
    }
};

} // namespace

TEST(StepRepeat, SlotFillingRules)
{
    struct Case
    {
        const char* what;
        std::vector<std::shared_ptr<VRL_StepRepeatRule>> rules;
        bool sheetBreak;
        // One string for each sheet side, with the page numbers in slot order.
        QStringList expected;
    };
    // Six slots a side and three pages. Four copies of each page make 12 placements, so page 2 is
    // split: two copies end the first side and two begin the second. Type 1 carries on from page 1
    // through the document, while type 2 reads a range as index and count: { 1, 2 } is pages 2 and
    // 3.
    const Case cases[] = {
        { "each page six times", { rule(1, { { 1, 0 } }, 0, 6) }, false,
            { "1 1 1 1 1 1", "2 2 2 2 2 2", "3 3 3 3 3 3" } },
        { "each page four times", { rule(1, { { 1, 0 } }, 0, 4) }, false, { "1 1 1 1 2 2", "2 2 3 3 3 3" } },
        { "ranges repeated", { rule(0, { { 1, 1 }, { 3, 0 } }, 0, 2) }, false, { "1 2 3 1 2 3" } },
        { "the second rule continues the row", { rule(0, { { 1, 0 } }, 0, 2), rule(0, { { 2, 0 } }, 0, 2) },
            false, { "1 1 2 2" } },
        { "with a sheet break it starts a new side",
            { rule(0, { { 1, 0 } }, 0, 2), rule(0, { { 2, 0 } }, 0, 2) }, true, { "1 1", "2 2" } },
        { "pages past the end are skipped", { rule(0, { { 2, 5 } }, 0, 1) }, false, { "2 3" } },
        { "groups of two from index 1", { rule(2, { { 1, 2 } }, 0, 2) }, false, { "2 3 2 3" } },
        { "a rule without ranges places nothing", { rule(0, {}, 0, 3), rule(0, { { 1, 0 } }, 0, 1) }, false,
            { "1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepRepeat s(2, 3, 3);
        s.t->setSheetBreakForEachRule(c.sheetBreak);
        s.t->stepAndRepeatRules() = QList(c.rules.begin(), c.rules.end());
        EXPECT_EQ(s.layout(), c.expected);
    }
}

TEST(StepRepeat, SheetFillingRules)
{
    StepRepeat s(2, 2, 2);
    // With distribution type 1 the amount counts full sides, not copies: pages 1 and 2 repeat
    // until the four slots are taken.
    s.t->stepAndRepeatRules() = { rule(0, { { 1, 1 } }, 1, 1) };
    EXPECT_EQ(s.layout(), QStringList({ "1 2 1 2" }));
    s.t->stepAndRepeatRules() = { rule(0, { { 1, 0 } }, 1, 3) };
    EXPECT_EQ(s.layout(), QStringList({ "1 1 1 1", "1 1 1 1", "1 1 1 1" }));
    // A range past the last page ends the rule; earlier ranges stay placed and
    // the next rule starts a sheet side of its own.
    s.t->stepAndRepeatRules() = { rule(0, { { 1, 0 }, { 2, 4 } }, 1, 1), rule(0, { { 2, 0 } }, 0, 1) };
    // Pages 2 to 6 are asked of a two-page document, so the first rule leaves only page 1 on its
    // side instead of filling it.
    EXPECT_EQ(s.layout(), QStringList({ "1", "2" }));
}

TEST(StepRepeat, AutomaticGridAndSheet)
{
    StepRepeat s(0, 0, 1, QSizeF(200, 100));
    s.t->setSheetSize(QSizeF(0, 0));
    s.t->stepAndRepeatRules() = { rule(0, { { 1, 0 } }, 0, 20) };
    const QStringList sides = s.layout();
    EXPECT_EQ(s.d.activeOrientation(), 1);
    // Landscape holds 842 / 200 = 4 columns and 595 / 100 = 5 rows, exactly the 20 copies;
    // portrait would hold 2 x 8 = 16.
    EXPECT_EQ(s.d.activeSheetSize(), QSizeF(842, 595));
    ASSERT_EQ(sides.size(), 1);
    const auto& placed = s.d.sheetSideAtIndex(0)->sheetSlots();
    ASSERT_EQ(placed.size(), 20u);
    EXPECT_EQ(placed[3]->columnIndex, 3);
    EXPECT_EQ(placed[4]->rowIndex, 1);
    // Row 0 is at the top while y counts from the bottom: 595 - 100 = 495.
    EXPECT_EQ(placed[0]->bounds, QRectF(0, 495, 200, 100));
}

TEST(StepRepeat, GroupingCentringAndCommonBacks)
{
    StepRepeat s(1, 6, 1);
    s.t->setColumnGroupingBy(2);
    s.t->setHorizontalInterGroupGutter(5);
    s.t->stepAndRepeatRules() = { rule(0, { { 1, 0 } }, 0, 6) };
    s.layout();
    std::vector<double> xs;
    for (const auto& slot : s.d.sheetSideAtIndex(0)->sheetSlots())
        xs.push_back(slot->bounds.x());
    // The gutter of 5 comes after each pair of columns: 100 + 100 + 5 = 205.
    EXPECT_EQ(xs, std::vector<double>({ 0, 100, 205, 305, 410, 510 }));

    s.t->setCentersContentsWithinSheetMargins(true);
    s.layout();
    // The row is 6 x 100 + 2 x 5 = 610 wide, so x is (1000 - 610) / 2 = 195 and y is (1000 - 100)
    // / 2 = 450.
    EXPECT_EQ(s.d.sheetSideAtIndex(0)->slotAtIndex(0)->bounds, QRectF(195, 450, 100, 100));

    StepRepeat b(1, 2, 3);
    b.t->setUsesCommonBack(true);
    b.d.setCommonBackDocument(pages(1));
    b.t->stepAndRepeatRules() = { rule(1, { { 1, 0 } }, 0, 2) };
    EXPECT_EQ(b.layout(), QStringList({ "1 1", "B B", "2 2", "B B", "3 3", "B B" }));
    const VRL_SheetSide& back = *b.d.sheetSideAtIndex(1);
    EXPECT_TRUE(back.isBackSide());
    EXPECT_EQ(back.slotAtIndex(0)->bounds.x(), 900); // mirrored
    b.t->setSingleCommonBackAtEnd(true);
    EXPECT_EQ(b.layout(), QStringList({ "1 1", "2 2", "3 3", "B B" }));
}

TEST(StepRepeat, RunawayRulesEndWithAMessage)
{
    struct Case
    {
        const char* what;
        std::vector<std::shared_ptr<VRL_StepRepeatRule>> rules;
        quint16 rows, columns;
    };
    // Two rules of 10,000 copies on a one-slot grid ask for 20,000 sides. The overflowing range
    // starts at page 2 and adds the largest qint64.
    const Case cases[] = {
        { "a sheet-filling rule that places nothing", { rule(0, { { 0, 0 } }, 1, 5) }, 2, 2 },
        { "a range whose length overflows", { rule(0, { { 2, std::numeric_limits<qint64>::max() } }, 1, 5) },
            2, 2 },
        { "more than 10,000 sheet sides",
            { rule(0, { { 1, 0 } }, 0, 10000), rule(0, { { 1, 0 } }, 0, 10000) }, 1, 1 },
        { "slot-filling with a sheet-filling type", { rule(3, { { 1, 0 } }, 1, 5) }, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepRepeat s(c.rows, c.columns, 2);
        s.t->stepAndRepeatRules() = QList(c.rules.begin(), c.rules.end());
        // Called directly, since layout() would count the expected failure as a test failure.
        const ImpositionStatus status = s.d.layoutImposition();
        EXPECT_FALSE(status.ok());
        EXPECT_LE(s.d.pageCount(), quint64(VRL_ImposedPDFDocument::kMaxStepAndRepeatSheetSides));
    }
    // A page without size cannot fill a sheet "as many as fit".
    StepRepeat z(0, 0, 1, QSizeF(0, 0));
    z.t->stepAndRepeatRules() = { rule(0, { { 1, 0 } }, 1, 1) };
    EXPECT_FALSE(z.d.layoutImposition().ok());
}
