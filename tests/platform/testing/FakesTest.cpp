/*
 * Checks the helpers that other tests lean on: a beep counter, temporary folders, an event pump
 * and the corpus reader. The first two change process-wide state while they live and put it back
 * when destroyed, so their tests look inside and after an inner block. The pump takes the part of
 * the event loop, ending an event or waiting for a condition.
 */
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Paths.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TempXdg.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

using namespace plat;

TEST(FakeBeep, CountsAndRestores)
{
    int outer = 0;
    // Gives the fake a handler of the test's own to restore. The handler before it goes back at
    // the end, or a later beep would call a lambda whose reference to outer is dead.
    auto previous = Beep::setHandler([&] { ++outer; });
    {
        FakeBeep beep;
        Beep::play();
        Beep::play();
        EXPECT_EQ(beep.count(), 2);
        EXPECT_EQ(outer, 0);
    }
    Beep::play();
    EXPECT_EQ(outer, 1);
    Beep::setHandler(previous);
}

TEST(TempXdg, PointsStandardPathsAtItsFolders)
{
    const bool testMode = QStandardPaths::isTestModeEnabled();
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    QString root;
    {
        TempXdg xdg;
        ASSERT_TRUE(xdg.isValid());
        // Kept outside the block, since xdg is gone when the removal of its folder is checked.
        root = xdg.root();
        EXPECT_EQ(Paths::applicationSupport(), xdg.dataHome());
        EXPECT_TRUE(Paths::preferencesFile().startsWith(xdg.configHome() + "/"));
        EXPECT_TRUE(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation).startsWith(xdg.cacheHome()));
    }
    EXPECT_EQ(QStandardPaths::isTestModeEnabled(), testMode);
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), before);
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(EventPump, EndEventClosesUndoGroups)
{
    UndoManager um;
    int value = 0;
    um.registerUndo(&value, [&] { value = 1; });
    // Joins the group the first registration opened, so the level stays at 1 and both become a
    // single undo step when the event ends.
    um.registerUndo(&value, [&] { value = 2; });
    EXPECT_EQ(um.groupingLevel(), 1);
    EventPump::endEvent();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 1);
    um.registerUndo(&value, [&] { value = 3; });
    EventPump::endEvent();
    EXPECT_EQ(um.undoCount(), 2);
}

TEST(EventPump, UntilWaitsForWorkersAndTimesOut)
{
    // Atomic because a worker sets it while this thread reads it.
    std::atomic<bool> done { false };
    Dispatch::global([&] { done = true; });
    EXPECT_TRUE(EventPump::until([&] { return done.load(); }));
    EXPECT_FALSE(EventPump::until([] { return false; }, 30));
}

// The corpus reader finds the files its manifest lists, with their sizes.
TEST(CorpusReader, ManifestRowsNameTheirFiles)
{
    VARNEL_REQUIRE_CORPUS();
    const auto& entries = varnel::test::corpusEntries();
    ASSERT_FALSE(entries.empty());
    const auto entry = varnel::test::corpusEntry(entries.front().file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(QFileInfo(entry->path).size(), entry->bytes) << entry->path.toStdString();
    EXPECT_GE(varnel::test::corpusFilesUsed(), 1);
    EXPECT_FALSE(varnel::test::corpusEntry(QStringLiteral("no such file.pdf")));
}
