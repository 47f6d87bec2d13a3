// The menus of the program's windows: Open Recent lists the recent
// documents (kept between runs), the Window menu lists the open document
// windows, and a busy window's menus refuse every command but Cancel.
#include "app/AppDelegate.h"

#include "platform/store/UserDefaults.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/WindowController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

// Flattens a menu into its texts, with "-" for a separator, so that one list comparison checks the
// order, the separators and that nothing is listed twice.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Opening for writing is enough to create an empty file, and the QFile closes it on return. An
// existing file of that name would be emptied.
QString touch(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

// Each test has its own document controller, gone when it ends.
struct WindowMenus : ::testing::Test
{
    // Sole owner of the controller; the plain pointer beside it only borrows. It goes with the
    // fixture, which lets the next test's SetUp find no shared controller.
    std::unique_ptr<plat::DocumentController> owned;
    plat::DocumentController* controller = nullptr;
    void SetUp() override
    {
        // A controller left by an earlier test would stop the test here, before its body runs.
        // Constructing a new one is what makes it the shared one, as the last assertion confirms.
        ASSERT_EQ(plat::DocumentController::sharedIfAny(), nullptr);
        owned = std::make_unique<plat::DocumentController>();
        controller = owned.get();
        ASSERT_EQ(plat::DocumentController::sharedIfAny(), controller);
    }
};

TEST_F(WindowMenus, OpenRecentListsRecentFilesAndKeepsThemAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VRL_AppDelegate delegate;
    // The defaults may still hold a list from an earlier run, so the list is cleared once the
    // store is connected and the test starts from nothing.
    delegate.setupRecentDocuments();
    controller->clearRecentDocuments();

    QMenu menu;
    menu.addAction(QStringLiteral("Clear Menu"));
    VRL_AppDelegate::fillOpenRecentMenu(&menu);
    // Without recent files the fixed item stands alone, with no separator above it.
    EXPECT_EQ(titles(&menu), QStringList { QStringLiteral("Clear Menu") });

    const QString a = touch(dir, QStringLiteral("a.pdf"));
    const QString b = touch(dir, QStringLiteral("b.pdf"));
    controller->noteNewRecentDocumentUrl(QUrl::fromLocalFile(a));
    controller->noteNewRecentDocumentUrl(QUrl::fromLocalFile(b));
    VRL_AppDelegate::fillOpenRecentMenu(&menu);
    VRL_AppDelegate::fillOpenRecentMenu(&menu); // filled again, not twice
    // Newest first: a.pdf was noted before b.pdf, so b.pdf leads. The files go above the fixed
    // item, with one separator between.
    EXPECT_EQ(titles(&menu),
        (QStringList { QStringLiteral("b.pdf"), QStringLiteral("a.pdf"), QStringLiteral("-"),
            QStringLiteral("Clear Menu") }));

    // A new run reads the list back from the defaults.
    controller->setRecentDocumentsStore([] { return QStringList(); }, {});
    ASSERT_TRUE(controller->recentDocumentUrls().isEmpty());
    EXPECT_EQ(plat::UserDefaults::standard().stringArrayFor(QStringLiteral("VRL_RecentDocuments")).size(), 2);
    delegate.setupRecentDocuments();
    ASSERT_EQ(controller->recentDocumentUrls().size(), 2);
    EXPECT_EQ(QFileInfo(controller->recentDocumentUrls().constFirst().toLocalFile()).fileName(),
        QStringLiteral("b.pdf"));

    // Clearing has to reach the saved list as well as the menu, or the files would be back at the
    // next start.
    delegate.clearRecentDocuments();
    VRL_AppDelegate::fillOpenRecentMenu(&menu);
    EXPECT_EQ(titles(&menu), QStringList { QStringLiteral("Clear Menu") });
    EXPECT_TRUE(
        plat::UserDefaults::standard().stringArrayFor(QStringLiteral("VRL_RecentDocuments")).isEmpty());
}

TEST_F(WindowMenus, WindowMenuListsOpenDocumentWindows)
{
    // QPointer turns null if its document is deleted, whereas a plain pointer would dangle.
    QPointer<plat::Document> first = new plat::Document;
    QPointer<plat::Document> second = new plat::Document;
    first->setDisplayName(QStringLiteral("First.pdf"));
    second->setDisplayName(QStringLiteral("Second.pdf"));
    for (plat::Document* d : { first.data(), second.data() }) {
        controller->addDocument(d);
        auto* wc = new plat::WindowController(d);
        wc->setDocument(d);
        wc->showWindow();
    }
    QWidget* secondWindow = second->windowControllers().constFirst()->window();

    QMenu menu;
    menu.addAction(QStringLiteral("Minimize"));
    VRL_AppDelegate::fillWindowMenu(&menu, secondWindow);
    VRL_AppDelegate::fillWindowMenu(&menu, secondWindow);
    // Gives null both for a missing title and for a repeated one, so the assertions below also
    // prove that the second fill added no duplicates.
    const auto item = [&](const QString& title) -> QAction* {
        QAction* found = nullptr;
        int n = 0;
        for (QAction* a : menu.actions())
            if (a->text() == title) {
                found = a;
                ++n;
            }
        return n == 1 ? found : nullptr; // listed once, however often filled
    };
    ASSERT_TRUE(item(QStringLiteral("First.pdf")));
    ASSERT_TRUE(item(QStringLiteral("Second.pdf")));
    EXPECT_EQ(menu.actions().constFirst()->text(), QStringLiteral("Minimize"));
    EXPECT_TRUE(menu.actions().at(1)->isSeparator());
    // The check mark belongs to the window passed to the fill, here the second.
    EXPECT_FALSE(item(QStringLiteral("First.pdf"))->isChecked());
    EXPECT_TRUE(item(QStringLiteral("Second.pdf"))->isChecked());

    first->close();
    second->close();
    // No event loop runs here, so deletions put off with deleteLater are delivered by hand before
    // the menu is filled again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VRL_AppDelegate::fillWindowMenu(&menu, nullptr);
    EXPECT_FALSE(titles(&menu).contains(QStringLiteral("First.pdf")));
    EXPECT_FALSE(titles(&menu).contains(QStringLiteral("Second.pdf")));
}

TEST_F(WindowMenus, BusyWindowRefusesEveryCommandButCancel)
{
    VRL_AppDelegate delegate;
    QMainWindow window;
    bool busy = false;
    // The menu bar asks through a lambda that captures the flag by reference, so setting it later
    // changes the answer without building the menus anew.
    QMenuBar* bar = delegate.makeMenuBar(&window, [&] { return busy; });
    window.setMenuBar(bar);
    int closes = 0;
    plat::ResponderChain::registerHandler(
        &window, QStringLiteral("performClose"), [&](QObject*) { ++closes; });
    plat::ResponderChain::registerHandler(&window, QStringLiteral("cancelOperation"), [](QObject*) {});

    QMenu* file = plat::MenuBuilder::findMenu(bar, { QStringLiteral("File") });
    QMenu* edit = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Edit") });
    ASSERT_TRUE(file && edit);
    QAction* close = nullptr;
    for (QAction* a : file->actions())
        if (a->text() == QLatin1String("Close"))
            close = a;
    QAction* cancel = nullptr;
    for (QAction* a : edit->actions())
        if (a->text() == QLatin1String("Cancel"))
            cancel = a;
    ASSERT_TRUE(close && cancel);

    // Emitting the signal stands in for opening the menu, so the enabled states can be read
    // without showing a popup.
    emit file->aboutToShow();
    EXPECT_TRUE(close->isEnabled());
    close->trigger();
    EXPECT_EQ(closes, 1);

    busy = true;
    emit file->aboutToShow();
    emit edit->aboutToShow();
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    // With the menu closed again, the command is triggered as a shortcut would do it. The count
    // must stay at 1, from the idle trigger above, so the refusal can't depend on the menu being
    // open.
    emit file->aboutToHide();
    close->trigger(); // a shortcut while busy
    EXPECT_EQ(closes, 1);
}
