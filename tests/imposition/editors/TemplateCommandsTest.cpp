// The template editor's commands of more than one setting: 2x2-up
// sequences per reading direction, binding options, the thickness
// calculator, sheet-size tags, the creep editor's rows and bar colours.
#include "imposition/editors/TemplateCommands.h"

#include "imposition/ImpositionTemplate.h"

#include <gtest/gtest.h>

using namespace TemplateCommands;

// Checks commands that change several template settings together, called as plain functions on a
// template with no editor open. Turning on the 2x2-up layout sets the grid, the split halves and
// both page sequences from the reading direction, and a later binding or direction choice rewrites
// the settings that hang on it. The other tests cover calculations, tags, and creep rows that are
// read out of a template, edited and written back. Templates that are edited in several steps
// carry their state on, so those steps keep their order.
TEST(TemplateCommands, Special2x2UpFollowsBindingAndReadingDirection)
{
    // Indexed by reading direction; the first list of a pair is the front side, the second the
    // back.
    const QList<std::pair<QList<qint64>, QList<qint64>>> expected = {
        { { 4, 1, 4, 1 }, { 2, 3, 2, 3 } },
        { { 1, 4, 1, 4 }, { 3, 2, 3, 2 } },
        { { 4, 4, 1, 1 }, { 2, 2, 3, 3 } },
        { { 1, 1, 4, 4 }, { 3, 3, 2, 2 } },
    };
    for (int d = 0; d < 4; ++d) {
        VRL_ImpositionTemplate t;
        t.setReadingDirection(d);
        activateSpecial2x2Up(t, true);
        EXPECT_TRUE(t.splitHalves());
        EXPECT_EQ(t.rows(), 2);
        EXPECT_EQ(t.columns(), 2);
        EXPECT_EQ(t.pageSequenceFrontSide(), expected[d].first) << d;
        EXPECT_EQ(t.pageSequenceBackSide(), expected[d].second) << d;
        EXPECT_EQ(t.sheetsPerSignature(), 0);
    }
    // Directions run from 0 to 3, so 4 has no sequences and gives an empty result.
    EXPECT_FALSE(special2x2Sequences(4));

    VRL_ImpositionTemplate t;
    activateSpecial2x2Up(t, true);
    bindingOptionChosen(t, 3); // perfect bind, stackable
    EXPECT_EQ(t.splitHalvesImpositionType(), 2);
    EXPECT_EQ(t.sheetsPerSignature(), 1);
    bindingOptionChosen(t, 8); // right to left
    EXPECT_EQ(t.readingDirection(), 1);
    // The special layout is still on, so the new direction also rebuilds the front sequence, from
    // 4 1 4 1 to 1 4 1 4.
    EXPECT_EQ(t.pageSequenceFrontSide(), (QList<qint64> { 1, 4, 1, 4 }));
    EXPECT_EQ(bindingStatusText(t), QStringLiteral("Perfect Bind - Stackable, (RL)"));
    bindingOptionChosen(t, 6); // a separator: nothing
    EXPECT_EQ(t.readingDirection(), 1);
    activateSpecial2x2Up(t, false);
    EXPECT_FALSE(t.splitHalves());
    EXPECT_EQ(t.pageSequenceFrontSide(), (QList<qint64> { 1, 4, 1, 4 })) << "turning off keeps the sequences";
}

TEST(TemplateCommands, ThicknessAndSheetSizeTags)
{
    EXPECT_DOUBLE_EQ(sheetThickness(25, 250), 0.1);
    // No sheets would mean a division by zero, and a negative stack has no thickness; both answer
    // 0.
    EXPECT_EQ(sheetThickness(25, 0), 0);
    EXPECT_EQ(sheetThickness(-3, 10), 0);
    EXPECT_EQ(sheetSizeForTag(4000), QSizeF(612, 792));
    EXPECT_EQ(sheetSizeForTag(4100), QSizeF(792, 612));
    // A4 landscape is 297 x 210 mm, about 841.89 x 595.28 points, so it is compared after
    // rounding.
    EXPECT_EQ(sheetSizeForTag(1106).toSize(), QSize(842, 595));
    EXPECT_EQ(sheetSizeForTag(9000), QSizeF(0, 0));
}

TEST(TemplateCommands, TheCreepEditorReadsAndWritesTheCurrentTemplate)
{
    VRL_ImpositionTemplate t;
    t.setRowsColumns(1, 2);
    t.setPageSequenceFrontSide({ 4, 1 });
    t.setPageSequenceBackSide({ 2, 3 });
    t.setSlotCreepIndexesFrontSide({ TQIntegerPoint(1, 0), TQIntegerPoint(-1, 0) });
    // Two slots are shown too: the rows always come from this template.
    auto front = creepFactorObjects(t, 0);
    ASSERT_EQ(front.size(), 2);
    EXPECT_EQ(front[0].pageIndex, 4u);
    EXPECT_EQ(front[1].horizontalFactor, -1);
    auto back = creepFactorObjects(t, 1);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].pageIndex, 3u);
    front[0].verticalFactor = 2;
    back[0].horizontalFactor = 5;
    extractSlotCreepIndexes(t, front, back);
    EXPECT_EQ(t.slotCreepIndexesFrontSide().at(0), TQIntegerPoint(1, 2));
    // The back side had no creep indexes of its own, so the factor that was not edited is 0.
    EXPECT_EQ(t.slotCreepIndexesBackSide().at(0), TQIntegerPoint(5, 0));

    VRL_ImpositionTemplate other;
    EXPECT_EQ(creepFactorObjects(other, 0).size(), 1);
}

TEST(TemplateCommands, BarColoursOutsideTheTemplateAreIgnored)
{
    VRL_ImpositionTemplate t;
    const int colours = int(t.colorBarColors().size());
    const int greys = int(t.grayBarColors().size());
    // Tags count colour squares from 1000 and grey ones from 2000, so 2000 + greys - 1 is the last
    // grey square.
    EXPECT_TRUE(setBarColor(t, 1000, Qt::red));
    EXPECT_EQ(t.colorBarColors().first(), QColor(Qt::red));
    EXPECT_TRUE(setBarColor(t, 2000 + greys - 1, Qt::blue));
    EXPECT_EQ(t.grayBarColors().last(), QColor(Qt::blue));
    EXPECT_FALSE(setBarColor(t, 1000 + colours, Qt::green));
    EXPECT_FALSE(setBarColor(t, 2000 + greys, Qt::green));
    EXPECT_FALSE(setBarColor(t, 999, Qt::green));
    // The refused tags must not have lengthened either list.
    EXPECT_EQ(int(t.colorBarColors().size()), colours);
    EXPECT_EQ(int(t.grayBarColors().size()), greys);
}
