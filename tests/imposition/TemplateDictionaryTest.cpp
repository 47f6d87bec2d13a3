// The dictionary form of templates: round trip, older keys, single
// precision, grid padding, and what a dictionary may not bring in.
#include "imposition/ImpositionTemplate.h"
#include "platform/store/ColorCodec.h"

#include <gtest/gtest.h>

using plat::PlistDict;
using plat::PlistValue;

namespace {

PlistDict dictOf(const VRL_ImpositionTemplate& t)
{
    return t.dictionaryForSerialization().dict();
}

// Takes the dictionary by value, so the caller's base stays as it was; an entry given here
// replaces the one with the same key.
PlistValue with(PlistDict d, std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    for (const auto& [key, value] : entries)
        d.insert(QString::fromLatin1(key), value);
    return PlistValue(std::move(d));
}

} // namespace

TEST(TemplateDictionary, RoundTripKeepsEverySettingItCarries)
{
    VRL_ImpositionTemplate t(QStringLiteral("A"), QStringLiteral("Booklet"));
    // The grid comes first because it sizes the slot arrays: 2 x 3 gives six entries, and index 2
    // of the creep list exists only after this.
    ASSERT_TRUE(t.setRowsColumns(2, 3).ok());
    t.pageSequenceFrontSide() = { 4, 1, 0, 7, 8, 9 };
    t.slotCreepIndexesBackSide()[2] = TQIntegerPoint(2, -1);
    t.setSheetSize(QSizeF(842, 595));
    t.setSheetMarginsOddPages(QRectF(1, 2, 3, 4));
    // 0.1 has no exact binary form, so it shows whether the value passed through single precision
    // on its way to the dictionary.
    t.setSheetThickness(0.1);
    t.setSheetsPerSignature(1);
    t.setTrimBoxType(2);
    t.setTrimBoxBounds(QRectF(5, 6, 7, 8));
    t.setFlipsEvenRows(true);
    t.setDrawnRegistrationMarks(0x0f0f);
    t.setBleedMarkColor(QColor::fromRgbF(0.25, 0.5, 0.75));
    // The default list has 12 colours; 11 after the round trip show that the shortened list was
    // read and not the default.
    t.colorBarColors().removeLast();
    t.setDisplayBoxForDrawingPages(2147483647);
    t.setSplitHalvesImpositionType(3);
    t.setReadingDirection(2);
    t.setDrawSlugLine(true);
    t.setCutStackType(2);
    t.setSlugLineHorizontalOffset(-12);
    auto rule = std::make_shared<VRL_StepRepeatRule>();
    rule->setPageRanges({ { 1, 0 }, { 4, 2 } });
    rule->setDistributionAmount(3);
    t.stepAndRepeatRules().append(rule);

    const PlistDict d = dictOf(t);
    // The rules take one key, which leaves three for the cut stack and slug line: 104 + 3 + 1 =
    // 108.
    EXPECT_EQ(d.size(), 108) << "104, the cut stack and slug line set, and the rules";
    // The order of the keys is kept and is not alphabetical: uniqueID is also there, yet
    // stepAndRepeatRules comes last.
    EXPECT_EQ(d.keys().first(), QStringLiteral("name"));
    EXPECT_EQ(d.keys().last(), QStringLiteral("stepAndRepeatRules"));
    EXPECT_EQ(d.value("sheetSize").toString(), QStringLiteral("{842, 595}"));
    EXPECT_EQ(d.value("sheetThickness").toReal(), double(0.1f));
    EXPECT_EQ(d.value("slotCreepIndexesBackSide").at(2).toString(), QStringLiteral("{2, -1}"));

    // Built with an ID of its own, so that the checks below show that reading takes over the name
    // but not the ID.
    VRL_ImpositionTemplate back(QStringLiteral("B"));
    ASSERT_TRUE(back.deserializeFromDictionary(PlistValue(d)).ok());
    EXPECT_EQ(back.uniqueID(), QStringLiteral("B"));
    EXPECT_EQ(back.name(), QStringLiteral("Booklet"));
    EXPECT_EQ(back.rows(), 2);
    EXPECT_EQ(back.columns(), 3);
    EXPECT_EQ(back.pageSequenceFrontSide(), t.pageSequenceFrontSide());
    EXPECT_EQ(back.pageSequenceBackSide(), t.pageSequenceBackSide());
    EXPECT_EQ(back.slotCreepIndexesBackSide(), t.slotCreepIndexesBackSide());
    EXPECT_EQ(back.sheetSize(), QSizeF(842, 595));
    EXPECT_EQ(back.sheetMarginsOddPages(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(back.sheetThickness(), double(0.1f));
    EXPECT_NEAR(back.sheetThickness(), 0.100000001490116, 1e-15);
    EXPECT_EQ(back.trimBoxBounds(), QRectF(5, 6, 7, 8));
    EXPECT_TRUE(back.flipsEvenRows());
    EXPECT_EQ(back.drawnRegistrationMarks(), 0x0f0fu);
    // Compared as rgba(), which has 8 bits a channel, so rounding finer than that in the stored
    // components does not matter.
    EXPECT_EQ(back.bleedMarkColor().rgba(), t.bleedMarkColor().rgba());
    EXPECT_EQ(back.colorBarColors().size(), 11);
    EXPECT_EQ(back.displayBoxForDrawingPages(), 2147483647);
    EXPECT_EQ(back.splitHalvesImpositionType(), 3);
    EXPECT_EQ(back.readingDirection(), 2);
    ASSERT_EQ(back.stepAndRepeatRules().size(), 1);
    // The local rule is the object held by t, while back has built its own, so this compares
    // contents and not pointers.
    EXPECT_EQ(back.stepAndRepeatRules()[0]->pageRanges(), rule->pageRanges());
    EXPECT_EQ(back.stepAndRepeatRules()[0]->distributionAmount(), 3u);
    // The cut stack and slug line the editor offers are kept too.
    EXPECT_TRUE(back.drawSlugLine());
    EXPECT_EQ(back.cutStackType(), 2);
    EXPECT_EQ(back.slugLineHorizontalOffset(), -12);
    EXPECT_EQ(back.slugLineVerticalOffset(), 0);
    // Read back and written again, the dictionary is the same but for the ID.
    PlistDict again = dictOf(back);
    // With the ID put back to that of t, one comparison covers every key, also those without a
    // check of their own above.
    again.insert(QStringLiteral("uniqueID"), PlistValue(QStringLiteral("A")));
    EXPECT_EQ(again, d);
}

TEST(TemplateDictionary, WithoutRulesThereIsNoRulesKey)
{
    VRL_ImpositionTemplate t;
    const PlistDict d = dictOf(t);
    EXPECT_EQ(d.size(), 104);
    EXPECT_FALSE(d.contains(QStringLiteral("stepAndRepeatRules")));
    VRL_ImpositionTemplate back;
    // A rule is put in first, because a missing key must clear what the template held and not
    // leave it.
    back.stepAndRepeatRules().append(std::make_shared<VRL_StepRepeatRule>());
    ASSERT_TRUE(back.deserializeFromDictionary(PlistValue(d)).ok());
    EXPECT_TRUE(back.stepAndRepeatRules().isEmpty());
}

TEST(TemplateDictionary, OlderAndSpecialKeys)
{
    // A full dictionary of a 1 x 1 template; each case changes only the keys it is about.
    const PlistDict base = dictOf(VRL_ImpositionTemplate());
    struct Case
    {
        const char* what;
        PlistValue dict;
        std::function<void(const VRL_ImpositionTemplate&)> check;
    };
    // Box bounds are four distances in a rectangle, with the bottom in y and the top in height, so
    // the exchange for 2.4 turns { 1, 2, 3, 4 } into { 1, 4, 3, 2 }. When
    // defaultSheetsPerSignature and sheetsPerSignature are both present, the first wins, 4 over 2.
    // The grid matters too: 3 sheets per signature become 1 with 2 x 2 but stay 3 with 1 x 2.
    const Case cases[] = {
        { "version 2.4 exchanges bottom and top",
            with(base, { { "itplVersion", PlistValue(2.4) }, { "cropBoxBounds", "{{1, 2}, {3, 4}}" } }),
            [](const auto& t) { EXPECT_EQ(t.cropBoxBounds(), QRectF(1, 4, 3, 2)); } },
        { "version 2.5 keeps them",
            with(base, { { "itplVersion", PlistValue(2.5) }, { "cropBoxBounds", "{{1, 2}, {3, 4}}" } }),
            [](const auto& t) { EXPECT_EQ(t.cropBoxBounds(), QRectF(1, 2, 3, 4)); } },
        { "display box -1", with(base, { { "displayBoxToUse", PlistValue(qint64(-1)) } }),
            [](const auto& t) {
                // -1 is turned into the largest qint64, not into the 2147483647 a new template
                // starts with.
                EXPECT_EQ(t.displayBoxForDrawingPages(), std::numeric_limits<qint64>::max());
            } },
        { "display box 3", with(base, { { "displayBoxToUse", PlistValue(qint64(3)) } }),
            [](const auto& t) { EXPECT_EQ(t.displayBoxForDrawingPages(), 3); } },
        { "even margins of the older key win",
            with(base,
                { { "sheetMarginsEvenPages", "{{1, 1}, {1, 1}}" },
                    { "sheetMarginsEven", "{{5, 6}, {7, 8}}" } }),
            [](const auto& t) { EXPECT_EQ(t.sheetMarginsEvenPages(), QRectF(5, 6, 7, 8)); } },
        { "defaultSheetsPerSignature",
            with(base,
                { { "defaultSheetsPerSignature", PlistValue(qint64(4)) },
                    { "sheetsPerSignature", PlistValue(qint64(2)) } }),
            [](const auto& t) { EXPECT_EQ(t.sheetsPerSignature(), 4); } },
        { "a 2 x 2 grid reads 1 sheet per signature",
            with(base,
                { { "rows", PlistValue(qint64(2)) }, { "columns", PlistValue(qint64(2)) },
                    { "sheetsPerSignature", PlistValue(qint64(3)) } }),
            [](const auto& t) { EXPECT_EQ(t.sheetsPerSignature(), 1); } },
        { "a 1 x 2 grid keeps 3",
            with(base,
                { { "columns", PlistValue(qint64(2)) }, { "sheetsPerSignature", PlistValue(qint64(3)) } }),
            [](const auto& t) { EXPECT_EQ(t.sheetsPerSignature(), 3); } },
        { "forceInnerMarks and drawCenterMarks set both",
            with(base, { { "forceInnerMarks", PlistValue(true) }, { "drawCenterMarks", PlistValue(true) } }),
            [](const auto& t) {
                EXPECT_TRUE(t.forcesInnerBleedMarks() && t.forcesInnerTrimMarks());
                EXPECT_TRUE(t.drawsCenterBleedMarks() && t.drawsCenterTrimMarks());
            } },
        { "a keyed archive colour",
            with(base, { { "trimMarkColor", plat::ColorCodec::toKeyedArchive(QColor(Qt::red)) } }),
            [](const auto& t) { EXPECT_EQ(t.trimMarkColor().rgb(), QColor(Qt::red).rgb()); } },
        { "colour data that does not decode keeps the colour",
            with(base, { { "trimMarkColor", QByteArray("junk") }, { "grayBarColors", QByteArray("junk") } }),
            [](const auto& t) {
                // Data that cannot be decoded is passed over and is not an error: the read
                // succeeds, and the black and the 11 greys of a new template stay.
                EXPECT_EQ(t.trimMarkColor(), QColor(Qt::black));
                EXPECT_EQ(t.grayBarColors().size(), 11);
            } },
        { "no name keeps one", with(base, { { "name", "" } }),
            [](const auto& t) { EXPECT_EQ(t.name(), QStringLiteral("New Imposition Template")); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty name makes the constructor use its default, which the case with an empty name
        // then expects to find again.
        VRL_ImpositionTemplate t(QStringLiteral("X"), QString());
        ASSERT_TRUE(t.deserializeFromDictionary(c.dict).ok());
        c.check(t);
    }
}

TEST(TemplateDictionary, GridPaddingFollowsTheGridChange)
{
    PlistDict d = dictOf(VRL_ImpositionTemplate());
    d.insert(QStringLiteral("rows"), PlistValue(qint64(2)));
    d.insert(QStringLiteral("columns"), PlistValue(qint64(2)));
    // Three entries for four slots, so that what fills the gap can be seen.
    d.insert(QStringLiteral("pageSequenceFrontSide"),
        PlistValue(plat::PlistArray { qint64(3), qint64(1), qint64(2) }));
    // Into a 1 x 1 template: the grid changes, every array gets four entries.
    VRL_ImpositionTemplate small;
    ASSERT_TRUE(small.deserializeFromDictionary(PlistValue(d)).ok());
    // The missing fourth entry gets its slot number, 4.
    EXPECT_EQ(small.pageSequenceFrontSide(), QList<qint64>({ 3, 1, 2, 4 }));
    EXPECT_EQ(small.pageSequenceBackSide().size(), 4);
    EXPECT_EQ(small.slotCreepIndexesFrontSide().size(), 4);
    // Into a template that already is 2 x 2: the sequence keeps its three entries.
    VRL_ImpositionTemplate same;
    // The grid is set beforehand, so reading finds no change of grid and the sequence is not
    // padded.
    ASSERT_TRUE(same.setRowsColumns(2, 2).ok());
    ASSERT_TRUE(same.deserializeFromDictionary(PlistValue(d)).ok());
    EXPECT_EQ(same.pageSequenceFrontSide(), QList<qint64>({ 3, 1, 2 }));
    // The creep list has four entries here too, although the dictionary comes from a 1 x 1
    // template.
    EXPECT_EQ(same.slotCreepIndexesFrontSide().size(), 4);
}

TEST(TemplateDictionary, OutOfRangeValuesAreRefusedAndChangeNothing)
{
    const PlistDict base = dictOf(VRL_ImpositionTemplate(QStringLiteral("Z"), QStringLiteral("Labels")));
    // One more than the 10,000 slots of the largest grid, 100 x 100.
    plat::PlistArray huge(10001, PlistValue(qint64(1)));
    // A complete rule with one bad value, so that the refusal comes from the amount alone and
    // shows that one bad rule fails the whole template.
    plat::PlistDict badRule = VRL_StepRepeatRule().dictionary().dict();
    badRule.insert(QStringLiteral("distributionAmount"), PlistValue(qint64(-1)));
    const std::pair<const char*, PlistValue> cases[] = {
        { "rows", with(base, { { "rows", PlistValue(qint64(65535)) } }) },
        { "columns", with(base, { { "columns", PlistValue(qint64(-3)) } }) },
        { "sequence", with(base, { { "pageSequenceBackSide", PlistValue(huge) } }) },
        { "negative amount",
            with(base, { { "stepAndRepeatRules", PlistValue(plat::PlistArray { PlistValue(badRule) }) } }) },
        { "not a dictionary", PlistValue(qint64(3)) },
    };
    for (const auto& [what, dict] : cases) {
        SCOPED_TRACE(what);
        VRL_ImpositionTemplate t;
        // Set on this template but not on the one base came from, so a refused dictionary that was
        // partly applied would show here.
        t.setSheetThickness(2);
        const ImpositionStatus s = t.deserializeFromDictionary(dict);
        EXPECT_FALSE(s.ok());
        EXPECT_FALSE(s.error.isEmpty());
        EXPECT_EQ(t.sheetThickness(), 2);
        EXPECT_EQ(t.rows(), 1);
        EXPECT_EQ(t.pageSequenceBackSide().size(), 1);
    }
}
