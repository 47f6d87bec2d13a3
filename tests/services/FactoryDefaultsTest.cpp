/*
 * Checks the factory preference values in two forms, as a plain map and as defaults registered
 * with a preferences store. The map is built for inches or for metric units, and its key count,
 * value types and unit-dependent entries are pinned. The registration dictionary then goes into
 * stores backed by temporary files, whose locale decides between the two systems, and is read back
 * through typed getters. Registration has to come before those reads, and a stored value hides the
 * registered one until it is removed.
 */
#include "services/FactoryDefaults.h"

#include <gtest/gtest.h>

#include <QColor>

TEST(FactoryDefaults, TableHas117KeysWithTheirTypes)
{
    const QVariantMap metric = VRL_UserDefaults::factoryDefaults(false);
    EXPECT_EQ(metric.size(), 117);

    struct Case
    {
        const char* key;
        QMetaType::Type type;
    };
    // The types are compared exactly, so LongLong and Int are not interchangeable. Keys are
    // matched by exact spelling too: registrationMarkPageGap is present, while the form with a
    // capital R is checked to be absent below.
    const Case cases[] = {
        { "ShowWelcomeScreenUponStartup", QMetaType::Bool },
        { "DefaultTextBoxFontSize", QMetaType::LongLong },
        { "PageLabelFontSize", QMetaType::Float },
        { "VRL_OCRPrepContrast", QMetaType::LongLong },
        { "VRL_OCRPrepGamma", QMetaType::Float },
        { "ListBackgroundColorTheme", QMetaType::Int },
        { "VRL_OCRTargetDPIFactor", QMetaType::Int },
        { "DefaultTextBoxFontName", QMetaType::QString },
        { "GridOffset", QMetaType::QString },
        { "CropMarkColor", QMetaType::QColor },
        { "VRL_OCRActiveLanguages", QMetaType::QVariantList },
        { "VRL_ScanAutoDeskew;", QMetaType::Bool },
        { "registrationMarkPageGap", QMetaType::Float },
    };
    for (const Case& c : cases) {
        // Asserted first, because value() on a missing key gives an invalid QVariant and the type
        // check would then fail with a misleading message.
        ASSERT_TRUE(metric.contains(QString::fromLatin1(c.key))) << c.key;
        EXPECT_EQ(metric.value(QString::fromLatin1(c.key)).typeId(), c.type) << c.key;
    }
    EXPECT_FALSE(metric.contains(QStringLiteral("VRL_FirstRun")));
    EXPECT_FALSE(metric.contains(QStringLiteral("VRL_HasAgreedToEULA")));
    EXPECT_FALSE(metric.contains(QStringLiteral("AccumulateDocumentsIntoSingleFile")));
    EXPECT_FALSE(metric.contains(QStringLiteral("RegistrationMarkPageGap")));

    EXPECT_EQ(metric.value(QStringLiteral("ColorBarColor9")).value<QColor>(), QColor::fromRgbF(1, 0.5f, 0));
    EXPECT_EQ(metric.value(QStringLiteral("GrayBarColor11")).value<QColor>(), QColor::fromRgbF(1, 1, 1));
    // Compared with a tolerance because the alpha is stored rounded: in 8 bits, for example, 0.76
    // becomes 194/255, about 0.7608.
    EXPECT_NEAR(metric.value(QStringLiteral("GridSizeColor")).value<QColor>().alphaF(), 0.76, 0.01);
    EXPECT_EQ(metric.value(QStringLiteral("VRL_OCRActiveLanguages")).toList(),
        QVariantList { QStringLiteral("eng") });
}

TEST(FactoryDefaults, InchDependentValues)
{
    const QVariantMap inches = VRL_UserDefaults::factoryDefaults(true);
    const QVariantMap metric = VRL_UserDefaults::factoryDefaults(false);
    EXPECT_EQ(inches.value(QStringLiteral("PreferredUnits")).toLongLong(), 3);
    EXPECT_EQ(metric.value(QStringLiteral("PreferredUnits")).toLongLong(), 2);
    // There are 72 points to an inch, and 72 / 2.54 = 28.346 points to a centimetre.
    EXPECT_EQ(inches.value(QStringLiteral("GridSize")).toString(), QStringLiteral("{72, 72}"));
    EXPECT_EQ(metric.value(QStringLiteral("GridSize")).toString(), QStringLiteral("{28.346, 28.346}"));
    for (const char* key : { "GridStepsHorizontal", "GridStepsVertical" }) {
        EXPECT_EQ(inches.value(QString::fromLatin1(key)).toLongLong(), 4) << key;
        EXPECT_EQ(metric.value(QString::fromLatin1(key)).toLongLong(), 2) << key;
    }
    // Nothing else depends on the measurement system.
    int differing = 0;
    // A key that the metric map lacks gives an invalid QVariant and counts as differing too. The
    // four expected are PreferredUnits, GridSize and the two GridSteps keys.
    for (auto it = inches.begin(); it != inches.end(); ++it)
        if (metric.value(it.key()) != it.value())
            ++differing;
    EXPECT_EQ(differing, 4);
}

#include "platform/store/UserDefaults.h"

#include <QTemporaryDir>

TEST(FactoryDefaults, RegistrationGivesTypedValuesAndStoredValuesWin)
{
    QTemporaryDir dir;
    struct Case
    {
        QLocale locale;
        bool inches;
    };
    const Case cases[] = { { QLocale(QLocale::English, QLocale::UnitedStates), true },
        { QLocale(QLocale::German, QLocale::Germany), false } };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives the stores separate files, d0.plist and d1.plist, so no value carries
        // over from one locale to the next.
        plat::UserDefaults defaults(dir.filePath(QStringLiteral("d%1.plist").arg(n++)), c.locale);
        const bool inches
            = defaults.stringFor(QStringLiteral("AppleMeasurementUnits")) == QLatin1String("Inches");
        EXPECT_EQ(inches, c.inches);
        defaults.registerDefaults(VRL_UserDefaults::registrationDictionary(inches));
        EXPECT_EQ(defaults.integerFor(QStringLiteral("PreferredUnits")), c.inches ? 3 : 2);
        EXPECT_EQ(defaults.integerFor(QStringLiteral("GridStepsVertical")), c.inches ? 4 : 2);
        EXPECT_EQ(
            defaults.sizeFor(QStringLiteral("GridSize")), c.inches ? QSizeF(72, 72) : QSizeF(28.346, 28.346));
    }

    // The metric table is asked for outright here, so the numbers below do not depend on the
    // locale of the machine running the test.
    plat::UserDefaults defaults(dir.filePath(QStringLiteral("e.plist")));
    defaults.registerDefaults(VRL_UserDefaults::registrationDictionary(false));
    EXPECT_EQ(defaults.integerFor(QStringLiteral("DefaultTextBoxFontSize")), 12);
    EXPECT_FLOAT_EQ(defaults.floatFor(QStringLiteral("PageLabelFontSize")), 12.0f);
    EXPECT_FLOAT_EQ(defaults.floatFor(QStringLiteral("VRL_OCRPrepGamma")), 1.0f);
    EXPECT_TRUE(defaults.boolFor(QStringLiteral("VRL_ScanAutoDeskew;")));
    EXPECT_FALSE(defaults.boolFor(QStringLiteral("VRL_HasAgreedToEULA")));
    // The fallback passed in is transparent, so getting red shows that the value came from the
    // registered table.
    EXPECT_EQ(defaults.colorFor(QStringLiteral("ColorBarColor2"), Qt::transparent), QColor(Qt::red));
    EXPECT_EQ(defaults.stringArrayFor(QStringLiteral("VRL_OCRActiveLanguages")),
        QStringList { QStringLiteral("eng") });
    // A stored value wins; removing it brings the factory value back; the
    // factory table itself is never written to the user's file.
    defaults.setInteger(QStringLiteral("PreferredUnits"), 4);
    EXPECT_EQ(defaults.integerFor(QStringLiteral("PreferredUnits")), 4);
    defaults.remove(QStringLiteral("PreferredUnits"));
    EXPECT_EQ(defaults.integerFor(QStringLiteral("PreferredUnits")), 2);
    // Registered values do not count as stored, so once the one written key is removed the list is
    // empty.
    EXPECT_EQ(defaults.storedKeys(), QStringList());
}
