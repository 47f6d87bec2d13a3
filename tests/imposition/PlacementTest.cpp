// Which source page lands in which slot of which sheet side, and how many
// sheet sides a layout makes.
#include "ImpositionTestSupport.h"
#include "imposition/ImposedWriter.h"

#include <gtest/gtest.h>

using namespace imptest;

namespace {

// Lays out sources of plain pages and compares each sheet side with a short string of what its
// slots hold. Sequence positions count from 1 within a signature, while page indexes count from 0.
// This helper makes a fresh document for each call, so only the template, which the caller keeps,
// carries over to the next one. Other tests hold on to a document to check its counts, repeated
// layouts and what a failed layout leaves behind.
QStringList impose(const std::shared_ptr<VRL_ImpositionTemplate>& t, qint64 pageCount,
    std::shared_ptr<ImpositionSource> commonBack = nullptr)
{
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(pages(pageCount));
    d.setImpositionTemplate(t);
    d.setCommonBackDocument(std::move(commonBack));
    EXPECT_TRUE(d.layoutImposition().ok());
    return placements(d);
}

std::shared_ptr<VRL_ImpositionTemplate> grid(
    quint16 rows, quint16 columns, QList<qint64> front, QList<qint64> back)
{
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    t->setRowsColumns(rows, columns);
    t->pageSequenceFrontSide() = front;
    t->pageSequenceBackSide() = back;
    return t;
}

} // namespace

TEST(Placement, BookletsAndSignatures)
{
    struct Case
    {
        const char* what;
        std::shared_ptr<VRL_ImpositionTemplate> t;
        qint64 pages;
        QStringList expected;
    };
    // In a booklet, 4 and 3 stand for the signature's last two positions, so 8 pages start with 8
    // 1 and 2 7. Each sheet further in takes 2 off the high numbers and adds 2 to the low ones,
    // giving 6 3 and 4 5. With one sheet per signature, the second signature adds 4 throughout
    // instead.
    const Case cases[] = {
        { "3 pages 2-up", booklet2Up(), 3, { "- 1", "2 3" } },
        { "the 8-page magazine", booklet2Up(), 8, { "8 1", "2 7", "6 3", "4 5" } },
        { "one sheet per signature", booklet2Up(1), 8, { "4 1", "2 3", "8 5", "6 7" } },
        { "16-page booklet", booklet2Up(), 16,
            { "16 1", "2 15", "14 3", "4 13", "12 5", "6 11", "10 7", "8 9" } },
        { "1-up: a front and a back for one page", grid(1, 1, { 1 }, { 2 }), 1, { "1", "-" } },
        { "1-up", grid(1, 1, { 1 }, { 2 }), 3, { "1", "2", "3" } },
        { "a position 0 and one past the end", grid(1, 2, { 0, 1 }, { 9, 2 }), 2, { "- 1", "- 2" } },
    };
    // A position with no page behind it shows a filler: page 4 of 3, position 0, or position 9
    // where a signature has 4. A single page 1-up still gets a blank back, but three pages end on
    // a front.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(impose(c.t, c.pages), c.expected);
    }
}

TEST(Placement, CommonBacksCutStacksAndSplitHalves)
{
    auto commonBack1Up = grid(1, 1, { 1 }, { 2 });
    commonBack1Up->setUsesCommonBack(true);
    EXPECT_EQ(impose(commonBack1Up, 3, pages(1)), QStringList({ "1", "B", "2", "B", "3", "B" }));
    // Without a common-back document the backs stay empty.
    EXPECT_EQ(impose(commonBack1Up, 2), QStringList({ "1", "0", "2", "0" }));

    auto cutStack = grid(2, 2, { 1, 2, 3, 4 }, { 1, 2, 3, 4 });
    cutStack->setCutStackType(1);
    // Page numbers run on down through each slot's stack. Eight pages in four slots are two deep,
    // so slot 0 holds 1 and 2, slot 1 holds 3 and 4, and the cut piles follow each other in order.
    EXPECT_EQ(impose(cutStack, 8), QStringList({ "1 3 5 7", "2 4 6 8" }));
    EXPECT_EQ(impose(cutStack, 7), QStringList({ "1 3 5 7", "2 4 6 -" }));

    auto duplicatedSaddle = grid(1, 2, { 1, 2 }, { 3, 4 });
    duplicatedSaddle->setSplitHalves(true);
    duplicatedSaddle->setSplitHalvesImpositionType(1);
    // Type 1 puts 5 and 6 behind 1 and 2 and leaves 3 and 4 for the next front. Type 3 below keeps
    // reading order.
    EXPECT_EQ(impose(duplicatedSaddle, 6), QStringList({ "1 2", "5 6", "3 4" }));

    auto duplicatedPerfect = grid(1, 2, { 1, 2 }, { 3, 4 });
    duplicatedPerfect->setSplitHalves(true);
    duplicatedPerfect->setSplitHalvesImpositionType(3);
    EXPECT_EQ(impose(duplicatedPerfect, 8), QStringList({ "1 2", "3 4", "5 6", "7 8" }));

    auto unknownSplit = grid(1, 2, { 1, 2 }, { 3, 4 });
    unknownSplit->setSplitHalves(true);
    unknownSplit->setSplitHalvesImpositionType(7);
    // An unknown type is no layout error: the sides are made, but hold only fillers.
    EXPECT_EQ(impose(unknownSplit, 4), QStringList({ "- -", "- -" }));
}

TEST(Placement, CountsAndSheetIndexes)
{
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(pages(8));
    d.setImpositionTemplate(booklet2Up());
    ASSERT_TRUE(d.layoutImposition().ok());
    EXPECT_EQ(d.numberOfPagesPerSheetSide(), 2u);
    // The template asks for 0 sheets per signature, so the source decides: 8 pages at 2 a side, 4
    // a sheet, need 2 sheets, all in one signature.
    EXPECT_EQ(d.numberOfSheetsPerSignature(), 2u);
    EXPECT_EQ(d.numberOfPagesPerSignature(), 8u);
    EXPECT_EQ(d.requiredNumberOfSignaturesForSourceDocument(), 1u);
    std::vector<quint64> sheetIndexes;
    for (const auto& side : d.sheetSides())
        sheetIndexes.push_back(side->sheetIndexInSignature());
    EXPECT_EQ(sheetIndexes, std::vector<quint64>({ 0, 0, 1, 1 }));
    EXPECT_TRUE(d.sheetSideAtIndex(1)->isBackSide());
    EXPECT_EQ(d.sheetSideForPage(6), d.sheetSideAtIndex(1)); // page 7 is on the first back
    const QStringList first = placements(d);
    ASSERT_TRUE(d.layoutImposition().ok());
    EXPECT_EQ(placements(d), first);

    // Pages no layout placed any more are not found on stale sheet sides.
    d.setSourceDocument(pages(2));
    ASSERT_TRUE(d.layoutImposition().ok());
    EXPECT_EQ(d.sheetIndexesForPages().size(), 2);
    // Index 6 is past the two pages there are now, and the answer falls back to the first side.
    EXPECT_EQ(d.sheetSideForPage(6), d.sheetSideAtIndex(0));
}

TEST(Placement, ManyPagesLoseNoSheetSide)
{
    // Counts are not 16-bit: 70,000 pages 1-up make 70,000 sheet sides.
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(pages(70000));
    d.setImpositionTemplate(grid(1, 1, { 1 }, { 2 }));
    ASSERT_TRUE(d.layoutImposition().ok());
    // A count kept in 16 bits would wrap to 70000 - 65536 = 4464.
    ASSERT_EQ(d.pageCount(), 70000u);
    EXPECT_EQ(d.sheetSideAtIndex(69999)->sheetSlots()[0]->page.index, 69999);
}

TEST(Placement, NoSlotsIsAReportedError)
{
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(pages(4));
    auto t = grid(0, 2, {}, {});
    d.setImpositionTemplate(t);
    const ImpositionStatus s = d.layoutImposition();
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(d.pageCount(), 0u);
    // An empty source gives an empty document, without error.
    d.setSourceDocument(pages(0));
    // The template still has no rows: a missing grid is an error only when there are pages to
    // place.
    EXPECT_TRUE(d.layoutImposition().ok());
    EXPECT_EQ(d.pageCount(), 0u);
}

// Margins that leave no room turn slots inside out: the layout refuses them
// (and its sheets are then never written).
TEST(Placement, MarginsThatLeaveNoRoomAreAReportedError)
{
    struct Case
    {
        const char* what;
        bool stepAndRepeat;
        // Insets in the order left, bottom, right, top, with odd for the fronts and even for the
        // backs. Margins that use up the sheet exactly fail as well: 300 + 300 leaves nothing of
        // 600. A negative inset is refused although it takes no room.
        QRectF odd, even;
        bool ok;
    };
    const Case cases[] = {
        { "room left", false, QRectF(10, 10, 10, 10), QRectF(20, 0, 20, 0), true },
        { "left and right wider than the sheet", false, QRectF(300, 0, 300, 0), QRectF(), false },
        { "top and bottom as high as the sheet", false, QRectF(0, 400, 0, 400), QRectF(), false },
        { "a negative margin", false, QRectF(-5, 0, 0, 0), QRectF(), false },
        { "back margins too", false, QRectF(), QRectF(0, 0, 600, 0), false },
        { "step and repeat", true, QRectF(0, 0, 600, 0), QRectF(), false },
        { "step and repeat takes the fronts' margins", true, QRectF(), QRectF(0, 0, 600, 0), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = grid(1, 2, { 1, 2 }, { 3, 4 });
        t->setSheetSize(QSizeF(600, 800));
        t->setSheetMarginsOddPages(c.odd);
        t->setSheetMarginsEvenPages(c.even);
        // Here the backs use the odd margins too, so the last case passes although its even right
        // margin is as wide as the sheet.
        if (c.stepAndRepeat) {
            auto rule = std::make_shared<VRL_StepRepeatRule>();
            rule->setRuleType(1);
            rule->setPageRanges({ { 1, 0 } });
            rule->setDistributionAmount(2);
            t->stepAndRepeatRules() = { rule };
            t->setStepAndRepeat(true);
            t->setSlotSizeMode(3);
        }
        VRL_ImposedPDFDocument d;
        d.setSourceDocument(pages(4));
        d.setImpositionTemplate(t);
        const ImpositionStatus s = d.layoutImposition();
        EXPECT_EQ(s.ok(), c.ok) << s.error.toStdString();
        EXPECT_EQ(d.layoutStatus().error, s.error);
        // Bad margins are refused before a side is made, so none is left, unlike after the failure
        // part way below.
        EXPECT_EQ(d.pageCount() > 0, c.ok);
    }
    // Sheets left by a layout that failed part way are never written.
    auto t = grid(1, 1, { 1 }, { 2 });
    auto rule = std::make_shared<VRL_StepRepeatRule>();
    rule->setRuleType(1);
    rule->setPageRanges({ { 1, 0 } });
    rule->setDistributionAmount(VRL_StepRepeatRule::kMaxDistributionAmount);
    t->stepAndRepeatRules() = { rule };
    t->setStepAndRepeat(true);
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(pages(2));
    d.setImpositionTemplate(t);
    EXPECT_FALSE(d.layoutImposition().ok());
    // A page count above zero is therefore no sign of a good layout; ask the layout status.
    EXPECT_GT(d.pageCount(), 0u) << "the sides made until then remain";
    const auto snapshot = ImposedWriter::snapshot(d);
    EXPECT_FALSE(snapshot.ok());
    EXPECT_TRUE(snapshot.error.contains(d.layoutStatus().error)) << snapshot.error.toStdString();
}

TEST(Placement, SheetSidesAreNamedByTheirPlace)
{
    VRL_ImposedPDFDocument d;
    d.setSourceDocument(pages(8));
    d.setImpositionTemplate(grid(1, 2, { 4, 1 }, { 2, 3 }));
    ASSERT_TRUE(d.layoutImposition().ok());
    ASSERT_GE(d.pageCount(), 3u);
    // Names count from 1 and follow the side's place, so it does not matter that the third is
    // asked for before the first.
    EXPECT_EQ(d.sheetSideAtIndex(2)->sourceName(), QStringLiteral("Sheet Side 3"));
    EXPECT_EQ(d.sheetSideAtIndex(0)->sourceName(), QStringLiteral("Sheet Side 1"));
}
