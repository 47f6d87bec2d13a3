/*
 * Exercises the small process-wide services: log capture, the beep handler, system information and
 * the folders for data, settings and temporary files. Most of them keep state that later tests in
 * the same process would also see. The tests therefore put back what they replace (the beep
 * handler, the caps lock reader, the environment variable, the test mode of the standard paths)
 * and compare differences where a count may already have grown.
 */
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/SystemInfo.h"

#include "platform/testing/EventPump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

using namespace plat;

TEST(Log, CaptureRecordsLevelsCategoriesAndOtherThreads)
{
    LogCapture capture;
    Log::warning("Could not write window restoration data to disk.");
    Log::critical("bad thing", "varnel.pdf");
    qWarning("from Qt itself");
    std::atomic<bool> done { false };
    Dispatch::global([&] {
        Log::warning("from a worker");
        // The flag is set after the message is logged, so once the wait below ends the worker's
        // entry has already been handed to the log.
        done = true;
    });
    ASSERT_TRUE(plat::EventPump::until([&] { return done.load(); }));

    EXPECT_TRUE(capture.contains("Could not write window restoration data to disk."));
    EXPECT_TRUE(capture.contains("from Qt itself"));
    EXPECT_TRUE(capture.contains("from a worker"));
    EXPECT_EQ(capture.count(LogLevel::Critical), 1);
    const auto entries = capture.entries();
    // The message is looked up by its text rather than its position, because the worker and Qt add
    // entries of their own.
    auto it = std::find_if(
        entries.begin(), entries.end(), [](const auto& e) { return e.message == "bad thing"; });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->category, "varnel.pdf");
    capture.clear();
    EXPECT_TRUE(capture.entries().isEmpty());
}

TEST(Log, NestedCapturesRestoreTheOuterOne)
{
    LogCapture outer;
    {
        LogCapture inner(true); // passes on past the captures, not into the outer one
        Log::warning("inner message");
        EXPECT_TRUE(inner.contains("inner message"));
    }
    // The inner capture has ended with its block, so this message must reach the outer one again.
    Log::warning("outer message");
    EXPECT_TRUE(outer.contains("outer message"));
    EXPECT_FALSE(outer.contains("inner message"));
}

TEST(Beep, HandlerReplacedAndCounted)
{
    int heard = 0;
    auto previous = Beep::setHandler([&] { ++heard; });
    // The count covers the whole process and may already be above zero, so only the growth of 2 is
    // checked.
    const long long before = Beep::count();
    Beep::play();
    Beep::play();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(Beep::count() - before, 2);
    // Setting a handler hands back the one it replaces: this puts the earlier handler back and
    // returns the counting one. The next beep then leaves the local count at 2.
    auto mine = Beep::setHandler(previous);
    EXPECT_TRUE(bool(mine));
    Beep::play();
    EXPECT_EQ(heard, 2);
}

TEST(SystemInfo, UserNameUuidCapsLock)
{
    EXPECT_FALSE(SystemInfo::fullUserName().isEmpty());
    EXPECT_FALSE(SystemInfo::loginName().isEmpty());
    const QString a = SystemInfo::newUUIDString();
    // The form is 8-4-4-4-12 hexadecimal digits in capitals; lower case would fail.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(a)
                    .hasMatch())
        << a.toStdString();
    EXPECT_NE(a, SystemInfo::newUUIDString());

    EXPECT_FALSE(SystemInfo::capsLockOn());
    SystemInfo::setCapsLockReader([] { return std::optional<bool>(true); });
    EXPECT_TRUE(SystemInfo::capsLockOn());
    SystemInfo::setCapsLockReader([] { return std::optional<bool>(); }); // unreadable: off
    EXPECT_FALSE(SystemInfo::capsLockOn());
    // An empty reader takes the test's own one out again, so that later tests do not see its
    // answer.
    SystemInfo::setCapsLockReader({});
}

TEST(Paths, SupportAndPreferencesFollowXdg)
{
    EXPECT_EQ(
        Paths::applicationSupport(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    {
        // The accessor creates nothing: checked on an XDG data folder of our own.
        QTemporaryDir xdg;
        // A null array means the variable was not set at all, which differs from set but empty.
        // The restore below unsets it in the first case and writes the old value back in the
        // second.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // In test mode Qt uses its own test folders and ignores XDG_DATA_HOME, so the mode is off
        // for this check and on again afterwards.
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.filePath("data")));
        EXPECT_EQ(Paths::applicationSupport(), xdg.filePath("data"));
        EXPECT_FALSE(QFileInfo::exists(xdg.filePath("data")));
        if (saved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved);
        QStandardPaths::setTestModeEnabled(true);
    }
    EXPECT_TRUE(Paths::preferencesFile().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/"));
}

TEST(Paths, PrivateTempIsOwnerOnlyAndUnique)
{
    const QString root = Paths::privateTemp();
    ASSERT_FALSE(root.isEmpty());
    // A second call gives the same folder; it is made once and then kept.
    EXPECT_EQ(root, Paths::privateTemp());
    EXPECT_TRUE(root.startsWith(QDir::tempPath() + "/"));
    EXPECT_NE(QFileInfo(root).fileName(), "com.Ostrelle.PDFVarnel");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    auto groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The bits are masked because Qt can also report the current user's rights as separate flags,
    // so a plain comparison with the owner's bits could fail.
    EXPECT_EQ(QFileInfo(root).permissions() & ownerOnly, ownerOnly);
    EXPECT_EQ(QFileInfo(root).permissions() & groupOrOther, 0);

    const QString scans = Paths::tempFolder("PDFVarnelTempDirectory/");
    // The slash at the end of the name is dropped from the returned path.
    ASSERT_EQ(scans, root + "/PDFVarnelTempDirectory");
    EXPECT_EQ(QFileInfo(scans).permissions() & groupOrOther, 0);
    QFile f(scans + "/page.tif");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Resetting empties the folder but keeps its path: page.tif is gone and the folder is still
    // there for the next use.
    EXPECT_EQ(Paths::resetTempFolder("PDFVarnelTempDirectory/"), scans);
    EXPECT_TRUE(QDir(scans).isEmpty());
    EXPECT_EQ(Paths::tempFilePath("LepTiffData-3.tif"), root + "/LepTiffData-3.tif");

    // A process that ends without its statics being taken down removes the
    // folder itself; a later use makes a new one.
    Paths::removePrivateTemp();
    EXPECT_FALSE(QFileInfo::exists(root));
    const QString again = Paths::privateTemp();
    EXPECT_NE(again, root);
    EXPECT_TRUE(QFileInfo(again).isDir());
}

TEST(Paths, BadTempNamesAreRefused)
{
    // Names must stay below the private folder. "a/../../b" goes into a, back out, and then one
    // level above the root. Even "./x" is refused, though it would stay inside. A refusal is an
    // empty path, so callers have to check for that.
    for (const char* bad : { "", "/", "/etc", "../x", "a/../../b", "./x" }) {
        EXPECT_TRUE(Paths::tempFolder(bad).isEmpty()) << bad;
        EXPECT_TRUE(Paths::resetTempFolder(bad).isEmpty()) << bad;
        EXPECT_TRUE(Paths::tempFilePath(bad).isEmpty()) << bad;
    }
    EXPECT_TRUE(QFileInfo(Paths::tempFolder("a/b")).isDir());
}
