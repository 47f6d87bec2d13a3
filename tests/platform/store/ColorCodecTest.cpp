/*
 * Checks that a QColor survives each stored form ColorCodec can write and read back, and that a
 * value which does not decode gives way to a supplied factory colour. The round trips use the
 * codec for both directions, so they show that its two sides agree, not that the bytes have a
 * given layout. Decoded colours are compared by expectNear, substituted factory colours exactly.
 */
#include "platform/store/ColorCodec.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

// The redF family converts a CMYK colour to RGB first, so two colours of different spec can match
// here. The 1e-3 tolerance is far above the rounding step of QColor's 16-bit channels, about
// 1.5e-5.
void expectNear(const QColor& a, const QColor& b)
{
    EXPECT_NEAR(a.redF(), b.redF(), 1e-3);
    EXPECT_NEAR(a.greenF(), b.greenF(), 1e-3);
    EXPECT_NEAR(a.blueF(), b.blueF(), 1e-3);
    EXPECT_NEAR(a.alphaF(), b.alphaF(), 1e-3);
}

} // namespace

TEST(ColorCodec, StoredFormsRoundTrip)
{
    const QColor colors[] = { QColor::fromRgbF(1, 0.5f, 0), QColor::fromRgbF(0.6f, 0.4f, 0.2f, 0.76f),
        QColor::fromCmykF(0, 1, 1, 0, 0.5f), QColor(Qt::transparent) };
    for (const QColor& c : colors) {
        const auto viaPlist = ColorCodec::fromPlist(ColorCodec::toPlist(c));
        ASSERT_TRUE(viaPlist.has_value());
        expectNear(*viaPlist, c);
        // Fails if a CMYK colour comes back converted to RGB, which expectNear alone would accept.
        EXPECT_EQ(viaPlist->spec() == QColor::Cmyk, c.spec() == QColor::Cmyk);
        const auto viaData = ColorCodec::fromData(ColorCodec::toData(c));
        ASSERT_TRUE(viaData.has_value());
        expectNear(*viaData, c);
        const auto viaArchive = ColorCodec::fromKeyedArchive(ColorCodec::toKeyedArchive(c));
        ASSERT_TRUE(viaArchive.has_value());
        expectNear(*viaArchive, c);
    }
}

TEST(ColorCodec, AColourThatDoesNotDecodeTakesTheFactoryValue)
{
    const QColor factory = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.76f);
    PlistDict badSpace;
    badSpace.insert(QStringLiteral("ColorSpace"), PlistValue(QStringLiteral("Pattern")));
    PlistDict outOfRange = ColorCodec::toPlist(Qt::red).dict();
    outOfRange.insert(QStringLiteral("Components"),
        PlistValue(PlistArray { PlistValue(2.0), PlistValue(0.0), PlistValue(0.0), PlistValue(1.0) }));
    PlistDict tooFew = ColorCodec::toPlist(Qt::red).dict();
    tooFew.insert(QStringLiteral("Components"), PlistValue(PlistArray { PlistValue(1.0) }));
    const PlistValue bad[] = { PlistValue(), PlistValue(QStringLiteral("red")),
        PlistValue(QByteArray("garbage")), PlistValue(badSpace), PlistValue(outOfRange), PlistValue(tooFew),
        // the platform's non-keyed archiver data ("typedstream") is not read
        PlistValue(QByteArray::fromHex("040b73747265616d747970656481e803")) };
    for (const PlistValue& v : bad) {
        EXPECT_FALSE(ColorCodec::decode(v).has_value()) << describe(v).toStdString();
        EXPECT_EQ(ColorCodec::decode(v, factory), factory);
    }

    // A list never has a hole: bad and missing entries take the factory colour.
    const QList<QColor> factories { Qt::black, Qt::white, Qt::red };
    // Two stored entries meet three factories: entry 0 decodes to blue, entry 1 is unreadable and
    // takes factories[1], white, and the absent entry 2 takes factories[2], red. The result has
    // the length of the factory list.
    const QList<QColor> got = ColorCodec::decodeList(
        { ColorCodec::toPlist(Qt::blue), PlistValue(QStringLiteral("x")) }, factories);
    ASSERT_EQ(got.size(), 3);
    expectNear(got[0], Qt::blue);
    EXPECT_EQ(got[1], QColor(Qt::white));
    EXPECT_EQ(got[2], QColor(Qt::red));

    const QList<QColor> fromGarbage
        = ColorCodec::listFromKeyedArchive(QByteArray("not an archive"), factories);
    EXPECT_EQ(fromGarbage, factories);
}

TEST(ColorCodec, ArraysOfColoursForTemplates)
{
    const QList<QColor> colors { QColor::fromRgbF(0, 0, 0), QColor::fromRgbF(0.1f, 0.2f, 0.3f) };
    const auto back = ColorCodec::listFromKeyedArchive(ColorCodec::toKeyedArchive(colors));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2);
    expectNear((*back)[1], colors[1]);
    // A single colour archive reads as a list of one.
    EXPECT_EQ(ColorCodec::listFromKeyedArchive(ColorCodec::toKeyedArchive(QColor(Qt::red)))->size(), 1);
}
