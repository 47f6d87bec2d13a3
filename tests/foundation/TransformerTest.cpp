/*
 * Checks a value transformer that swaps TQNotFound for a chosen marker and shifts other integers
 * by an offset, subtracted going forward and added in reverse, then the same kind of transformer
 * fetched by its registered name.
 */
#include "foundation/NotFoundTransformer.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <memory>

TEST(NotFoundTransformer, ForwardAndReverse)
{
    const auto t = std::make_shared<TQIntegerValueToNotFoundTransformer>(-1, 1);
    EXPECT_TRUE(t->allowsReverseTransformation());
    EXPECT_EQ(t->transformedValue(QVariant::fromValue<qint64>(TQNotFound)).toLongLong(), -1);
    // 0 - 1 equals the marker -1, and reversing -1 gives TQNotFound, so 0 does not survive a round
    // trip.
    EXPECT_EQ(t->transformedValue(0).toLongLong(), -1);
    EXPECT_EQ(t->transformedValue(5).toLongLong(), 4);
    EXPECT_EQ(t->transformedValue(QStringLiteral("7")).toLongLong(), 6);
    // Fractions are cut, not rounded: 2.9 becomes 2, then 2 - 1 = 1.
    EXPECT_EQ(t->transformedValue(2.9).toLongLong(), 1);
    EXPECT_EQ(t->reverseTransformedValue(-1).toLongLong(), TQNotFound);
    EXPECT_EQ(t->reverseTransformedValue(4).toLongLong(), 5);
    // Values that cannot be read as a number give an invalid QVariant.
    EXPECT_FALSE(t->transformedValue(QVariant()).isValid());
    EXPECT_FALSE(t->transformedValue(QPointF(1, 2)).isValid());
    EXPECT_FALSE(t->reverseTransformedValue(QVariantList {}).isValid());

    TQIntegerValueToNotFoundTransformer custom(99, 10);
    EXPECT_EQ(custom.transformedValue(QVariant::fromValue<qint64>(TQNotFound)).toLongLong(), 99);
    EXPECT_EQ(custom.reverseTransformedValue(99).toLongLong(), TQNotFound);
    EXPECT_EQ(custom.reverseTransformedValue(5).toLongLong(), 15);
}

TEST(NotFoundTransformer, RegisteredByName)
{
    // The lookup by name relies on this registration coming first.
    TQIntegerValueToNotFoundTransformer::registerNamedTransformer();
    const auto t = plat::ValueTransformers::named(QStringLiteral("MinusOneNotFoundElsePlusOneTransformer"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->transformedValue(QVariant::fromValue<qint64>(TQNotFound)).toLongLong(), -1);
    EXPECT_EQ(t->transformedValue(3).toLongLong(), 2);
    EXPECT_EQ(t->reverseTransformedValue(-1).toLongLong(), TQNotFound);
}
