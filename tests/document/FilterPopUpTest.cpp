// The filter pop-up of the save and export panels: its choice, "Add
// Filters…" and the rebuild when a filter folder changes.
#include "document/FilterPopUp.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Workspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace {

struct RecordingService : plat::WorkspaceService
{
    QList<QUrl> urls;
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return true;
    }
};

QStringList titles(const QComboBox& box)
{
    QStringList t;
    for (int i = 0; i < box.count(); ++i)
        t << box.itemText(i);
    return t;
}

} // namespace

TEST(FilterPopUp, AddFiltersOpensTheUserFolderAndNewFiltersAppear)
{
    QTemporaryDir sys, home;
    ASSERT_TRUE(
        plat::testing::writeFile(sys.filePath(QStringLiteral("gray.qfilter")), "Gray Tone\ncolour = gray\n"));
    const QString user = home.filePath(QStringLiteral("PDF Varnel/Filters"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("PDF Varnel"))));
    auto service = std::make_shared<RecordingService>();
    plat::Workspace::shared()->setService(service);

    VRL_FilterPopUp popUp(sys.filePath(QStringLiteral("gray.qfilter")), nullptr, { sys.path() }, user);
    EXPECT_EQ(titles(popUp), (QStringList { "None", "System Filters", "Gray Tone", "Add Filters…" }));
    EXPECT_EQ(popUp.currentIndex(), 2);
    EXPECT_EQ(popUp.filterPath(), sys.filePath(QStringLiteral("gray.qfilter")));

    // "Add Filters…": the folder is made and opened without a question; the
    // choice stays what it was.
    popUp.activated(popUp.count() - 1);
    ASSERT_EQ(service->urls.size(), 1);
    EXPECT_EQ(service->urls.first(), QUrl::fromLocalFile(user));
    EXPECT_TRUE(QFileInfo(user).isDir());
    EXPECT_EQ(popUp.filterPath(), sys.filePath(QStringLiteral("gray.qfilter")));

    // A filter dropped into the folder appears; one that is not a filter does not.
    ASSERT_TRUE(plat::testing::writeFile(
        QDir(user).filePath(QStringLiteral("mine.qfilter")), "Mine\ncolour = gray\n"));
    ASSERT_TRUE(plat::testing::writeFile(QDir(user).filePath(QStringLiteral("bad.qfilter")), "Bad\n"));
    EXPECT_TRUE(plat::EventPump::until([&] { return popUp.count() == 6; }));
    EXPECT_EQ(titles(popUp),
        (QStringList { "None", "System Filters", "Gray Tone", "Your Filters", "Mine", "Add Filters…" }));
    EXPECT_EQ(popUp.filterPath(), sys.filePath(QStringLiteral("gray.qfilter")));
    popUp.setCurrentIndex(4);
    EXPECT_EQ(popUp.filterPath(), QDir(user).filePath(QStringLiteral("mine.qfilter")));
    // Headings, "None" and "Add Filters…" give no filter.
    for (int i : { 0, 1, 3, 5 }) {
        popUp.setCurrentIndex(i);
        EXPECT_TRUE(popUp.filterPath().isEmpty()) << i;
    }
    // Removed again: the group goes.
    ASSERT_TRUE(QFile::remove(QDir(user).filePath(QStringLiteral("mine.qfilter"))));
    EXPECT_TRUE(plat::EventPump::until([&] { return popUp.count() == 4; }));
    plat::Workspace::shared()->setService(nullptr);
}

TEST(FilterPopUp, YourFiltersComeFromTheProgramsDataFolder)
{
    plat::TempXdg xdg;
    ASSERT_TRUE(xdg.isValid());
    const QString user = xdg.dataHome() + QStringLiteral("/PDF Varnel/Filters");
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(plat::testing::writeFile(user + QStringLiteral("/mine.qfilter"), "Mine\ncolour = gray\n"));
    // A filter in the data folder itself is not the user's.
    ASSERT_TRUE(QDir().mkpath(xdg.dataHome() + QStringLiteral("/Filters")));
    ASSERT_TRUE(plat::testing::writeFile(
        xdg.dataHome() + QStringLiteral("/Filters/stray.qfilter"), "Stray\ncolour = gray\n"));
    EXPECT_EQ(VRL_userFilterFolder(), user);
    VRL_FilterPopUp popUp(QString(), nullptr, {});
    EXPECT_TRUE(titles(popUp).contains(QStringLiteral("Mine")));
    EXPECT_FALSE(titles(popUp).contains(QStringLiteral("Stray")));
}
