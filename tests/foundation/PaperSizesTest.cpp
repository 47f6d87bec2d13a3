// The paper-size table: codes to portrait sizes and sizes back to codes.
#include "foundation/PaperSizes.h"

#include <gtest/gtest.h>

// A size of (0, 0) stands for an unknown code, so one column drives both the size check and the
// isKnownPaperCode check.
TEST(PaperSizes, SizesOfCodes)
{
    struct Case
    {
        int code;
        QSizeF size;
    };
    const Case cases[] = {
        { 1006, QSizeF(595.27559049, 841.889763693) },
        { 4001, QSizeF(612, 1008) },
        { 8011, QSizeF(907.08661408, 1275.59055105) },
        { 999, QSizeF(0, 0) },
        { 1014, QSizeF(0, 0) },
        { 2012, QSizeF(0, 0) },
        { 4008, QSizeF(0, 0) },
        { 9000, QSizeF(0, 0) },
        { 0, QSizeF(0, 0) },
        { -1006, QSizeF(0, 0) },
    };
    for (const Case& c : cases) {
        const QSizeF s = VRL_PaperSizes::sizeForPaperCode(c.code);
        // Sizes are in points, and metric ones are fractional: 210 mm / 25.4 * 72 = 595.2756,
        // hence the tolerance.
        EXPECT_NEAR(s.width(), c.size.width(), 1e-6) << c.code;
        EXPECT_NEAR(s.height(), c.size.height(), 1e-6) << c.code;
        EXPECT_EQ(VRL_PaperSizes::isKnownPaperCode(c.code), !c.size.isEmpty()) << c.code;
    }
    EXPECT_EQ(VRL_PaperSizes::paperCodes().size(), 86);
    for (int code : VRL_PaperSizes::paperCodes()) {
        const QSizeF s = VRL_PaperSizes::sizeForPaperCode(code);
        EXPECT_LE(s.width(), s.height()) << code;
    }
}

TEST(PaperSizes, CodesOfSizes)
{
    // The lookup ignores orientation and fractions of a point: 842 x 595 finds 1006, whose own
    // size is 595.28 x 841.89.
    EXPECT_EQ(VRL_PaperSizes::paperCodeForSize(QSizeF(842, 595)), 1006);
    EXPECT_EQ(VRL_PaperSizes::paperCodeForSize(QSizeF(612, 792)), 4000);
    EXPECT_EQ(VRL_PaperSizes::paperCodeForSize(QSizeF(864, 1296)), 4005);
    EXPECT_EQ(VRL_PaperSizes::paperCodeForSize(QSizeF(865, 1295)), 8014);
    EXPECT_EQ(VRL_PaperSizes::paperCodeForSize(QSizeF(600, 800)), 0);
    // The size of 8003 is reported as 1002, so going from code to size and back need not return
    // the starting code.
    EXPECT_EQ(VRL_PaperSizes::paperCodeForSize(VRL_PaperSizes::sizeForPaperCode(8003)), 1002);
}
