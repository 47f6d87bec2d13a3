// Values in their script form: geometry through single precision, number
// lists of every kind, the code tables both ways, page boxes as margins, and
// ranges and relative references over a page's drawing objects by kind.
#include "scripting/ScriptValues.h"

#include <gtest/gtest.h>

namespace SV = VRL_ScriptValues;

TEST(ScriptValues, GeometryReadsEachItemAsSinglePrecisionWithMissingItemsAsZero)
{
    EXPECT_EQ(SV::rectangleFromScript(QVariantList { 10.5, 20, 300, 400 }), QRectF(10.5, 20, 300, 400));
    // Values pass through single precision; integers of 24 bits survive.
    EXPECT_EQ(
        SV::pointFromScript(QVariantList { 0.1, 595.28 }), QPointF(0.10000000149011612, 595.280029296875));
    EXPECT_EQ(SV::sizeFromScript(QVariantList { 16777215, -3 }), QSizeF(16777215, -3));
    // Two items leave width and height 0; a fifth is ignored; text is read
    // as its number, other text as 0.
    EXPECT_EQ(SV::rectangleFromScript(QVariantList { 1, 2 }), QRectF(1, 2, 0, 0));
    EXPECT_EQ(SV::rectangleFromScript(QVariantList { 1, 2, 3, 4, 5 }), QRectF(1, 2, 3, 4));
    EXPECT_EQ(
        SV::pointFromScript(QVariantList { QStringLiteral("12.5"), QStringLiteral("x") }), QPointF(12.5, 0));
    EXPECT_EQ(SV::rectangleFromScript(QVariant()), QRectF());
    EXPECT_EQ(SV::scriptRectangle(QRectF(10.5, 20, 300, 400)), (QVariantList { 10.5, 20.0, 300.0, 400.0 }));
}

TEST(ScriptValues, NumberListsReadEveryKindAndWriteNumbersAndRanges)
{
    const QVariantList read = SV::numberListFromScript(
        QVariantList { 1.0, 2.5, QVariantList { 3.0, 4.0 }, QStringLiteral("x"), QVariant() });
    ASSERT_EQ(read.size(), 5);
    EXPECT_EQ(read.at(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(read.at(0).toLongLong(), 1);
    EXPECT_EQ(read.at(1).typeId(), QMetaType::Double);
    EXPECT_EQ(read.at(1).toDouble(), 2.5);
    EXPECT_EQ(read.at(2).toList(), (QVariantList { qint64(3), qint64(4) }));
    EXPECT_TRUE(read.at(3).isNull());
    EXPECT_TRUE(read.at(4).isNull());
    EXPECT_TRUE(SV::numberListFromScript(QVariantList {}).isEmpty());

    // A range writes as "{5, 9}"; an element that is neither leaves no gap.
    const QVariantList written = SV::scriptNumberList(
        { qint64(3), QStringLiteral("skip"), QVariant::fromValue(TQIntegerPoint(5, 9)), 2.5 });
    EXPECT_EQ(
        written, (QVariantList { QStringLiteral("3"), QStringLiteral("{5, 9}"), QStringLiteral("2.5") }));
}

TEST(ScriptValues, CodeTablesMapBothWaysWithTheirFallbacks)
{
    struct Case
    {
        const char* what;
        QString read;
        QString expected;
    };
    const Case cases[] = {
        { "forced box 2", SV::forcedBoxCode(2), "Ebbx" },
        { "forced box -1", SV::forcedBoxCode(-1), "none" },
        { "alignment 3", SV::scalingAlignmentCode(3), "manu" },
        { "alignment 9", SV::scalingAlignmentCode(9), "Cent" },
        { "stroke 8", SV::strokeStyleCode(8), "StCt" },
        { "stroke 0", SV::strokeStyleCode(0), "StNo" },
        { "stroke 9", SV::strokeStyleCode(9), "StNo" },
        { "blend 14", SV::blendModeCode(14), "clBd" },
        { "blend 2", SV::blendModeCode(2), "nmBd" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, c.expected) << c.what;

    EXPECT_EQ(SV::forcedBoxForCode(QStringLiteral("Eabx")), 4);
    EXPECT_EQ(SV::forcedBoxForCode(QStringLiteral("none")), -1);
    EXPECT_EQ(SV::forcedBoxForCode(QStringLiteral("xxxx")), -1);
    EXPECT_EQ(SV::scalingAlignmentForCode(QStringLiteral("DAlt")), 2);
    EXPECT_EQ(SV::scalingAlignmentForCode(QStringLiteral("xxxx")), 1);
    EXPECT_EQ(SV::strokeStyleForCode(QStringLiteral("StSt")), 3u);
    EXPECT_EQ(SV::strokeStyleForCode(QStringLiteral("StNo")), 0u);
    EXPECT_EQ(SV::blendModeForCode(QStringLiteral("clBd")), 14);
    EXPECT_EQ(SV::blendModeForCode(QStringLiteral("zzzz")), 0);
    EXPECT_EQ(SV::labelModeCodes().valueFor(QStringLiteral("Top ")), 1);
    EXPECT_EQ(SV::labelJustificationCodes().codeFor(1), QStringLiteral("Rigt"));
    EXPECT_EQ(SV::namedActionCodes().codeFor(1), QStringLiteral("nxtP"));
    EXPECT_FALSE(SV::namedActionCodes().valueFor(QStringLiteral("xxxx")));
    // Each dashed style takes the preset style - 2; the others none.
    EXPECT_EQ(SV::dashPresetForStrokeStyle(3), 1);
    EXPECT_EQ(SV::dashPresetForStrokeStyle(7), 5);
    EXPECT_FALSE(SV::dashPresetForStrokeStyle(1));
    EXPECT_FALSE(SV::dashPresetForStrokeStyle(8));
}

TEST(ScriptValues, BoxesOtherThanTheMediaBoxTravelAsMargins)
{
    const QRectF media(0, 0, 612, 792);
    const QRectF inset(10, 10, 592, 772);
    EXPECT_EQ(SV::scriptBoxFromBounds(0, media, media, media), media);
    EXPECT_EQ(SV::scriptBoxFromBounds(1, media, media, media), QRectF());
    EXPECT_EQ(SV::scriptBoxFromBounds(1, inset, media, inset), QRectF(10, 10, 10, 10));
    // Bleed, trim and art read zero when equal to the crop box.
    EXPECT_EQ(SV::scriptBoxFromBounds(3, inset, media, inset), QRectF());
    EXPECT_EQ(SV::scriptBoxFromBounds(3, QRectF(20, 30, 500, 700), media, inset), QRectF(20, 30, 92, 62));
    EXPECT_EQ(SV::boundsFromScriptBox(1, QRectF(10, 10, 10, 10), media), inset);
    EXPECT_EQ(SV::boundsFromScriptBox(1, QRectF(), media), QRectF());
    EXPECT_EQ(SV::boundsFromScriptBox(0, QRectF(0, 0, 300, 400), media), QRectF(0, 0, 300, 400));
    // A media box away from the origin (the right half of a sheet): margins
    // from its own edges, both ways.
    const QRectF right(306, 0, 306, 792);
    const QRectF cropped(316, 10, 286, 772);
    EXPECT_EQ(SV::scriptBoxFromBounds(1, cropped, right, cropped), QRectF(10, 10, 10, 10));
    EXPECT_EQ(SV::scriptBoxFromBounds(1, QRectF(306, 0, 300, 792), right, right), QRectF(0, 0, 6, 0));
    EXPECT_EQ(SV::boundsFromScriptBox(1, QRectF(10, 10, 10, 10), right), cropped);
}

TEST(ScriptValues, RangesAndRelativeReferencesCountInTheNamedKind)
{
    // The page's list R1, O, R2.
    int r1 = 0, o = 0, r2 = 0;
    SV::KindedList whole { { &r1, &o, &r2 }, {} };
    SV::KindedList rectangles { whole.whole, [&](SV::Identity id) { return id == &r1 || id == &r2; } };

    // From rectangle 1 to oval 1: the rectangles walk R1 and O and yield
    // rectangle 0 only; the whole list yields 0 and 1.
    EXPECT_EQ(SV::rangeIndexes(rectangles, &r1, &o), (QList<qint64> { 0 }));
    EXPECT_EQ(SV::rangeIndexes(whole, &r1, &o), (QList<qint64> { 0, 1 }));
    EXPECT_EQ(SV::rangeIndexes(rectangles, &r2, nullptr), (QList<qint64> { 1 }));
    EXPECT_EQ(SV::rangeIndexes(whole, &o, &r1), (QList<qint64> { 0, 1 }));
    int stranger = 0;
    EXPECT_FALSE(SV::rangeIndexes(whole, &stranger, nullptr));
    EXPECT_EQ(SV::rangeIndexes(SV::KindedList {}, nullptr, nullptr), QList<qint64>());

    // The rectangle after oval 1 is rectangle 1; before rectangle 1 none.
    EXPECT_EQ(SV::relativeIndexes(rectangles, &o, true), (QList<qint64> { 1 }));
    EXPECT_EQ(SV::relativeIndexes(rectangles, &r1, false), QList<qint64>());
    EXPECT_EQ(SV::relativeIndexes(whole, &r2, false), (QList<qint64> { 1 }));
    EXPECT_FALSE(SV::relativeIndexes(whole, &stranger, true));
}
