/*
 * Checks two stubs that remember a setting or an event without sending anything out. Where the
 * memory is kept is up to the caller, who passes a getter and a setter as a pair; the tests back
 * both with a plain bool and look at it afterwards.
 */
#include "platform/stubs/Services.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Stubs, UpdaterKeepsItsSettingWhereTheProgramSaysAndSendsNothing)
{
    bool stored = false;
    SoftwareUpdater updater;
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    // From here the pair replaces the updater's own value. The true set above is not carried over,
    // so the next read gives the false still in stored.
    updater.setAutomaticChecksSetting({ [&] { return stored; }, [&](bool v) { stored = v; } });
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(stored);
    updater.checkForUpdatesInBackground();
    EXPECT_EQ(updater.backgroundChecks(), 1);
    EXPECT_TRUE(SoftwareUpdater::updatesMessage().contains(QStringLiteral("package manager")));
}

TEST(Stubs, OneTimeEventsAreRecordedOncePerInstallation)
{
    bool fired = false;
    const BoolSetting setting { [&] { return fired; }, [&](bool v) { fired = v; } };
    AnalyticsClient client;
    client.configure(QStringLiteral("account"), QString());
    EXPECT_FALSE(client.isConfigured());
    client.configure(QStringLiteral("account"), QStringLiteral("secret"));
    EXPECT_TRUE(client.isConfigured());
    // The first call finds fired false, counts the event and sets the flag; the second finds it
    // true and adds nothing.
    client.fireEvent(QStringLiteral("FirstRun"), true, setting);
    client.fireEvent(QStringLiteral("FirstRun"), true, setting);
    EXPECT_EQ(client.eventsFired(), 1);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(MovePrompt::offerToMoveToApplicationsFolderIfNeeded());
}
