/*
 * Pins down the text forms of points, sizes, rectangles and ranges: the strings the writers give,
 * and what two families of readers make of them. The FromString readers return a plain value,
 * salvaging the numbers they find and using 0 for the rest, while the parse readers return nothing
 * unless the text is well formed. One table runs both point readers over the same inputs to show
 * where they part.
 */
#include "platform/store/GeometryStrings.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::GeometryStrings;

TEST(GeometryStrings, WritesThePlatformForms)
{
    EXPECT_EQ(stringFromPoint(QPointF(0, 0)), QStringLiteral("{0, 0}"));
    EXPECT_EQ(stringFromPoint(QPointF(-0.0, 1.5)), QStringLiteral("{0, 1.5}"));
    EXPECT_EQ(stringFromSize(QSizeF(72, 72)), QStringLiteral("{72, 72}"));
    EXPECT_EQ(stringFromSize(QSizeF(28.346, 28.346)), QStringLiteral("{28.346, 28.346}"));
    EXPECT_EQ(stringFromRect(QRectF(1, 2, 30.5, -4)), QStringLiteral("{{1, 2}, {30.5, -4}}"));
    EXPECT_EQ(stringFromRange({ 3, 9 }), QStringLiteral("{3, 9}"));
    // Shortest exact form: every double reads back unchanged.
    const QPointF odd(0.1 + 0.2, 1e-300);
    EXPECT_EQ(pointFromString(stringFromPoint(odd)), odd);
    EXPECT_EQ(rectFromString(stringFromRect(QRectF(1.0 / 3, 2, 3, 4))), QRectF(1.0 / 3, 2, 3, 4));
}

TEST(GeometryStrings, ReadsLenientlyAndStrictly)
{
    struct Case
    {
        const char* text;
        QPointF lenient;
        bool strictOk;
    };
    // In "3..4" the first number takes "3." and the second starts at ".4", giving (3, 0.4); in
    // "1-2" the sign starts the second number. In "{ 1e, 2}" no digits follow the e, so it is no
    // exponent and the first number is 1.
    const Case cases[] = {
        { "{1, 2}", { 1, 2 }, true },
        { "  { -1.5 ,2e2 }  ", { -1.5, 200 }, true },
        { "{1,2}", { 1, 2 }, true },
        { "{.5, 3.}", { 0.5, 3 }, true },
        { "{1}", { 1, 0 }, false },
        { "1 2", { 1, 2 }, false },
        { "garbage", { 0, 0 }, false },
        { "", { 0, 0 }, false },
        { "{1, 2", { 1, 2 }, false },
        { "{1, 2, 3}", { 1, 2 }, false },
        // Where one number ends and the next starts.
        { "1-2", { 1, -2 }, false },
        { "3..4", { 3, 0.4 }, false },
        { "--1", { -1, 0 }, false },
        { "+.5e-1 x", { 0.05, 0 }, false },
        { "x1y2", { 1, 2 }, false },
        { "{ 1e, 2}", { 1, 2 }, false },
        { "{1.e2, 2}", { 100, 2 }, true },
        { " {1,2}\n", { 1, 2 }, true },
        { "{1, 2}x", { 1, 2 }, false },
        // Out of range reads as 0, and strictly not at all.
        { "{1e400, 2}", { 0, 2 }, false },
        // Only ASCII digits are digits.
        { "\u0661 5", { 5, 0 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pointFromString(QString::fromUtf8(c.text)), c.lenient);
        EXPECT_EQ(parsePoint(QString::fromUtf8(c.text)).has_value(), c.strictOk);
    }
    EXPECT_EQ(parseRect(QStringLiteral("{{1, 2}, {3, 4}}")), QRectF(1, 2, 3, 4));
    // Strict reading needs the nested braces of a rectangle; lenient reading takes the four
    // numbers in order, however they are grouped.
    EXPECT_FALSE(parseRect(QStringLiteral("{1, 2, 3, 4}")).has_value());
    EXPECT_EQ(rectFromString(QStringLiteral("{1, 2, 3, 4}")), QRectF(1, 2, 3, 4));
    EXPECT_EQ(parseSize(QStringLiteral("{28.346, 28.346}")), QSizeF(28.346, 28.346));
    EXPECT_EQ(parseRange(QStringLiteral("{3, 9}")), (StringRange { 3, 9 }));
    EXPECT_FALSE(parseRange(QStringLiteral("{-1, 9}")).has_value());
    EXPECT_FALSE(parseRange(QStringLiteral("{1.5, 9}")).has_value());
    EXPECT_EQ(rangeFromString(QStringLiteral("{-1, 9}")), (StringRange { 0, 9 }));
}
