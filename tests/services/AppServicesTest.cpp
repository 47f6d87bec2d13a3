// The application services the lower layers reach without the shell.
#include "services/AppServices.h"

#include "platform/store/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>

// Construction takes over the shared pointer, and destruction clears it when the dying instance is
// the one it holds. Nothing falls back to an older instance, so it makes no difference that first
// is still alive once second has gone.
TEST(AppServices, SharedIsTheLatestLivingInstance)
{
    // Holds while no other instance is alive in the process, so a test that left one behind would
    // show up here.
    EXPECT_EQ(VRL_AppServices::shared(), nullptr);
    auto first = std::make_unique<VRL_AppServices>();
    EXPECT_EQ(VRL_AppServices::shared(), first.get());
    {
        VRL_AppServices second;
        EXPECT_EQ(VRL_AppServices::shared(), &second);
    }
    // The one that went was the shared one: none is left to answer.
    EXPECT_EQ(VRL_AppServices::shared(), nullptr);

    auto third = std::make_unique<VRL_AppServices>();
    first.reset(); // an older instance going leaves the shared one alone
    EXPECT_EQ(VRL_AppServices::shared(), third.get());
    third.reset();
    EXPECT_EQ(VRL_AppServices::shared(), nullptr);
}

// The stored number picks the unit, and 5 and -1, which name no unit, end up as points. The store
// and the application's formatter outlast the services object of each case, so the test clears
// both afterwards.
TEST(AppServices, FormatterTakesThePreferredUnitAndStylesAreSeeded)
{
    struct Case
    {
        qint64 stored;
        TQUnitType unit;
    };
    const Case cases[] = {
        { 0, TQUnitPoints },
        { 2, TQUnitMillimeters },
        { 4, TQUnitPicas },
        { 5, TQUnitPoints }, // no such unit
        { -1, TQUnitPoints },
    };
    auto& defaults = plat::UserDefaults::standard();
    for (const Case& c : cases) {
        defaults.setInteger(QStringLiteral("PreferredUnits"), c.stored);
        VRL_AppServices services;
        EXPECT_EQ(services.metricsFormatter(), nullptr) << "made at launch, not before";
        services.setupFormatters();
        ASSERT_NE(services.metricsFormatter(), nullptr);
        EXPECT_EQ(services.metricsFormatter()->defaultUnitType(), c.unit) << c.stored;
        EXPECT_EQ(services.sharedMetricsFormatter().get(), services.metricsFormatter());
        // The length fields of every window read it as the application's.
        EXPECT_EQ(TQApplicationMetricsFormatter(), services.sharedMetricsFormatter());
    }
    TQSetApplicationMetricsFormatter(nullptr);
    defaults.remove(QStringLiteral("PreferredUnits"));

    // 2.5 is exact in single precision, so widening the stored float to a double leaves the exact
    // comparison below valid.
    defaults.setFloat(QStringLiteral("DefaultTextBoxBorderWidth"), 2.5f);
    VRL_AppServices services;
    services.setupObjectProperties();
    const VRL_LastUsedStyles& styles = services.lastUsedStyles();
    EXPECT_DOUBLE_EQ(styles.lineWidth, 2.5);
    EXPECT_EQ(styles.strokeStyle, 1u);
    EXPECT_DOUBLE_EQ(styles.opacity, 1.0);
    EXPECT_EQ(styles.numberOfPolygonSides, 3u);
    EXPECT_FALSE(styles.fillColor.has_value());
    defaults.remove(QStringLiteral("DefaultTextBoxBorderWidth"));
}

TEST(AppServices, ClipboardCacheIsACopyOfTheListGiven)
{
    VRL_AppServices services;
    EXPECT_TRUE(services.pasteBoardCache().isEmpty());
    QVariantList items { 1, QStringLiteral("two") };
    services.setPasteBoardCache(items);
    // QVariantList shares its data until one holder changes it. The append detaches this list, so
    // the cache must still have two items.
    items.append(3);
    EXPECT_EQ(services.pasteBoardCache(), (QVariantList { 1, QStringLiteral("two") }));
}

TEST(AppServices, DocumentsBySessionIDGoThroughTheInstalledLookup)
{
    VRL_AppServices services;
    EXPECT_EQ(services.documentWithSessionID(QStringLiteral("A")), nullptr) << "no lookup installed";

    QObject documentA, documentB;
    QStringList asked;
    // The lookup captures the documents and the list by reference, so it may be called while they
    // are in scope and not after.
    services.setDocumentLookup([&](const QString& id) -> QObject* {
        asked << id;
        return id == QLatin1String("A") ? &documentA : id == QLatin1String("B") ? &documentB : nullptr;
    });
    EXPECT_EQ(services.documentWithSessionID(QStringLiteral("B")), &documentB);
    EXPECT_EQ(services.documentWithSessionID(QStringLiteral("A")), &documentA);
    EXPECT_EQ(services.documentWithSessionID(QStringLiteral("C")), nullptr);
    // An empty ID names no document: the lookup is not asked.
    EXPECT_EQ(services.documentWithSessionID(QString()), nullptr);
    // Order and number both count: the call made before the lookup was installed and the one with
    // the empty ID leave no entry.
    EXPECT_EQ(asked, (QStringList { "B", "A", "C" }));
}
