/*
 * Drives the application delegate through its launch steps, bookmarks menu, document lookup, web
 * links, note icons and inspector panel. Apart from the tests of static functions, a test builds
 * its own delegate on the stack and drops it at the end. Much of what the delegate touches is
 * shared by the whole process: the user defaults, the bookmarks file, the transformer registry,
 * the workspace service and the document controller. Tests therefore clear what they depend on
 * beforehand and undo what would disturb later ones. Where launching matters,
 * applicationWillFinishLaunching comes first, since the menus and the length formatter must exist
 * before documents open.
 */
#include "app/AppDelegate.h"
#include "app/BookmarksWindow.h"
#include "foundation/MetricsFormatter.h"

#include "platform/base/Beep.h"
#include "platform/base/Paths.h"
#include "platform/kv/ValueTransformer.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Workspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

// Calls static functions alone, so these answers must not depend on a delegate or a launch step.
TEST(AppDelegate, ServicesAnswerAsSpecified)
{
    EXPECT_EQ(VRL_AppDelegate::noteIconNameForType(0), QStringLiteral("Comment"));
    EXPECT_EQ(VRL_AppDelegate::noteIconNameForType(4), QStringLiteral("NewParagraph"));
    EXPECT_EQ(VRL_AppDelegate::noteIconNameForType(6), QStringLiteral("Insert"));
    // Valid types run from 0 to 6; a number just outside either end gives an empty name.
    EXPECT_TRUE(VRL_AppDelegate::noteIconNameForType(7).isEmpty());
    EXPECT_TRUE(VRL_AppDelegate::noteIconNameForType(-1).isEmpty());

    const QString temp = VRL_AppDelegate::applicationTempDirectory();
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_TRUE(temp.startsWith(plat::Paths::privateTemp()));
    EXPECT_TRUE(temp.endsWith(QStringLiteral("com.Ostrelle.PDFVarnel")));
}

TEST(AppDelegate, LaunchBuildsTheMenuBarSeedsStylesAndMakesTheStateFolder)
{
    const QString urlBookmarks
        = VRL_AppDelegate::applicationSupportDirectory() + QStringLiteral("/PDF Varnel/URLBookmarks");
    // Leftovers from an earlier run would let the folder check pass without a launch and would add
    // items to the menu counts further down.
    QDir(urlBookmarks).removeRecursively();
    QFile::remove(VRL_UserBookmarksFile::defaultPath());

    plat::UserDefaults::standard().remove(QStringLiteral("VRL_FirstRun"));
    VRL_AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();

    // A first launch shows the first-run dialog and then stores "NO".
    QDialog* firstRun = nullptr;
    // The dialog is found by object name among the top-level windows; a hidden one of the same
    // name does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("StartUpDialogController") && w->isVisible())
            firstRun = qobject_cast<QDialog*>(w);
    ASSERT_TRUE(firstRun);
    EXPECT_EQ(plat::UserDefaults::standard().stringFor(QStringLiteral("VRL_FirstRun")), QStringLiteral("NO"));
    plat::Sheet::end(firstRun, 0);
    // No event loop runs here, so deletions put off with deleteLater have to be carried out by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(QFileInfo(urlBookmarks).isDir());
    ASSERT_TRUE(delegate.menuBar());
    EXPECT_TRUE(plat::MenuBuilder::findMenu(
        delegate.menuBar(), { QStringLiteral("Tools"), QStringLiteral("Resize Pages") }));
    ASSERT_TRUE(delegate.metricsFormatter());
    EXPECT_EQ(delegate.lastUsedStyles().strokeStyle, 1u);
    EXPECT_DOUBLE_EQ(delegate.lastUsedStyles().opacity, 1.0);
    EXPECT_EQ(delegate.lastUsedStyles().numberOfPolygonSides, 3u);
    EXPECT_DOUBLE_EQ(delegate.lastUsedStyles().lineWidth, 0.5);

    // The Bookmarks menu keeps its three fixed items and adds the user's tree.
    QMenu* menu = plat::MenuBuilder::findMenu(delegate.menuBar(), { QStringLiteral("Bookmarks") });
    ASSERT_TRUE(menu);
    // Nothing is stored yet, so this build adds no items and gives the baseline for the later
    // count.
    delegate.setupUserBookmarksMenu();
    EXPECT_EQ(menu->actions().size(), 3);
    auto folder = VRL_BookmarksTreeItem::folder(QStringLiteral("Folder"));
    folder->insertChild(VRL_BookmarksTreeItem::bookmark(QStringLiteral("Inside"), {}, 0), 0);
    delegate.addUserBookmark(VRL_BookmarksTreeItem::bookmark(QStringLiteral("No file"), {}, 2));
    delegate.addUserBookmark(VRL_BookmarksTreeItem::separator());
    delegate.addUserBookmark(folder);
    delegate.setupUserBookmarksMenu();
    // The second call shows that a rebuild replaces the user's items: 3 fixed and 3 added make 6,
    // where appending again would make 9.
    delegate.setupUserBookmarksMenu();
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("No file"));
    EXPECT_TRUE(menu->actions().at(4)->isSeparator());
    ASSERT_TRUE(menu->actions().at(5)->menu());
    EXPECT_EQ(menu->actions().at(5)->menu()->actions().size(), 1);
    // Every addition was saved.
    const auto saved = VRL_UserBookmarksFile::load(VRL_UserBookmarksFile::defaultPath());
    // Read back from disk, not from the delegate. The size counts top-level entries, so the folder
    // is one and the bookmark inside it is not counted.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 3);

    // A bookmark without a file beeps (and says "Invalid bookmark.").
    const long long beeps = plat::Beep::count();
    // The beep counter belongs to the whole process, so the test compares it with the count taken
    // just before.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(plat::Beep::count(), beeps + 1);
    // A message box left open would be picked up by later tests that search for a visible one. The
    // loop walks a copy of the widget list, so closing inside it is fine.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMessageBox"))
            w->close();

    // Leave the shared test folders as they were found.
    QDir(VRL_AppDelegate::applicationSupportDirectory() + QStringLiteral("/PDF Varnel")).removeRecursively();
}

TEST(AppDelegate, TheBookmarksWindowControllerGoesWithTheDelegate)
{
    const QString path = VRL_UserBookmarksFile::defaultPath();
    QFile::remove(path);
    // The launch steps are not run in this test, so the folder is made here before the added
    // bookmark is saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Declared outside the inner block so that it can be read after the delegate is gone; a
    // QPointer turns null when its object is destroyed.
    QPointer<VRL_BookmarksWindowController> controller;
    {
        VRL_AppDelegate delegate;
        delegate.addUserBookmark(VRL_BookmarksTreeItem::separator());
        controller = delegate.bookmarksWindowController();
        ASSERT_TRUE(controller);
    }
    EXPECT_TRUE(controller.isNull());
    QFile::remove(path);
}

// The transformers of the higher layers are registered in the first launch
// step, next to the shell's own, before the application window is built.
TEST(AppDelegate, FirstLaunchStepRegistersTheTransformers)
{
    VRL_AppDelegate delegate;
    bool ranBeforeWindow = false;
    bool sawOwn = false;
    // The callback just records what it sees, and the checks follow after the launch step. If it
    // were never called, both flags would stay false and the test would fail.
    delegate.setTransformerRegistration([&] {
        ranBeforeWindow = !delegate.applicationWindow();
        sawOwn
            = bool(plat::ValueTransformers::named(QStringLiteral("MinusOneNotFoundElsePlusOneTransformer")));
        plat::ValueTransformers::registerNamed(
            QStringLiteral("IsTilingWatermarkTransformer"), [](const QVariant& v) { return v; });
    });
    delegate.applicationWillFinishLaunching();
    EXPECT_TRUE(ranBeforeWindow);
    EXPECT_TRUE(sawOwn);
    EXPECT_TRUE(plat::ValueTransformers::named(QStringLiteral("IsTilingWatermarkTransformer")));
    // The registry outlives the delegate, so the name is taken out again.
    plat::ValueTransformers::unregisterNamed(QStringLiteral("IsTilingWatermarkTransformer"));
}

// Files named at launch open between the two launch steps: the length
// formatter their panels use is there by then, in the user's units.
TEST(AppDelegate, LengthsAreFormattedForDocumentsOpenedAtLaunch)
{
    // Set before the launch step, so that the formatter finds the unit when it is made.
    plat::UserDefaults::standard().setInteger(
        QStringLiteral("PreferredUnits"), TQUnitTypeCode(TQUnitMillimeters));
    VRL_AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    const TQMetricsFormatter* formatter = delegate.metricsFormatter();
    ASSERT_TRUE(formatter);
    // Lengths are held in points, 72 to the inch, and an inch is 25.4 mm: 72 / 25.4 * 10 is about
    // 28.35 points, shown as 10 mm.
    EXPECT_EQ(formatter->stringForObjectValue(QVariant(72.0 / 25.4 * 10)), QStringLiteral("10 mm"));
    plat::UserDefaults::standard().remove(QStringLiteral("PreferredUnits"));
}

TEST(AppDelegate, FindsOpenDocumentsBySessionIDForTheLowerLayers)
{
    VRL_AppDelegate delegate;
    // Construction alone makes the delegate's services the shared ones; no launch step has run.
    ASSERT_EQ(VRL_AppServices::shared(), delegate.services());
    // A controller of this test's own: it goes when the test ends.
    ASSERT_EQ(plat::DocumentController::sharedIfAny(), nullptr);
    auto controller = std::make_unique<plat::DocumentController>();
    // Declared after the controller, these are destroyed before it, so they must be removed from
    // it before the test ends.
    plat::Document a, b, noID;
    a.setProperty("sessionID", QStringLiteral("S-A"));
    b.setProperty("sessionID", QStringLiteral("S-B"));
    for (plat::Document* d : { &a, &b, &noID })
        controller->addDocument(d);

    EXPECT_EQ(delegate.documentWithSessionID(QStringLiteral("S-B")), &b);
    // The services object answers the same, without the shell.
    EXPECT_EQ(VRL_AppServices::shared()->documentWithSessionID(QStringLiteral("S-A")), &a);
    EXPECT_EQ(delegate.documentWithSessionID(QStringLiteral("S-C")), nullptr);
    // The document without the property would read as having an empty ID, so a plain comparison
    // with an empty string would match it.
    EXPECT_EQ(delegate.documentWithSessionID(QString()), nullptr)
        << "a document without an ID is not found by none";

    controller->removeDocument(&b);
    EXPECT_EQ(delegate.documentWithSessionID(QStringLiteral("S-B")), nullptr)
        << "closed documents are not found";
    controller->removeDocument(&a);
    controller->removeDocument(&noID);
}

namespace {

// A desktop without a browser: nothing opens.
struct NoBrowser : plat::WorkspaceService
{
    QList<QUrl> asked;
    bool openUrl(const QUrl& url) override
    {
        asked << url;
        return false;
    }
};

} // namespace

// Help and web links that no browser opens are reported, with the address in
// text the user can select and copy.
TEST(AppDelegate, WebPagesWithoutABrowserShowTheirAddress)
{
    // The test keeps its own reference so that it can read the recorded addresses after handing
    // the service over.
    auto service = std::make_shared<NoBrowser>();
    plat::Workspace::shared()->setService(service);
    VRL_AppDelegate delegate;
    const std::vector<std::pair<const char*, void (VRL_AppDelegate::*)()>> commands = {
        { "help", &VRL_AppDelegate::showHelp },
        { "tutorials", &VRL_AppDelegate::gotoLqTutorialClipsPage },
        { "home page", &VRL_AppDelegate::gotoLqHomePage },
        { "feedback", &VRL_AppDelegate::reportFeedback },
    };
    for (const auto& [name, command] : commands) {
        // Cleared for each command, so a size of 1 means that this command asked exactly once.
        service->asked.clear();
        (delegate.*command)();
        ASSERT_EQ(service->asked.size(), 1) << name;
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        ASSERT_TRUE(box) << name;
        EXPECT_EQ(box->informativeText(), service->asked.first().toString()) << name;
        // This is the name Qt itself gives the label inside a message box; the lookup depends on
        // it.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(label) << name;
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << name;
        // The box must be gone before the next command, or the search could find the old one and
        // compare the wrong address.
        box->done(0);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The workspace is shared, so a service that refuses every address must not stay set.
    plat::Workspace::shared()->setService(nullptr);
}

TEST(AppDelegate, NoteIconsAndTheToolsPicture)
{
    QSet<QByteArray> seen;
    for (int type = 0; type < 7; ++type) {
        const QImage icon = VRL_AppDelegate::noteIconImageForNoteType(type);
        ASSERT_FALSE(icon.isNull()) << type;
        // Something is drawn, on a transparent ground, and each type differs.
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << type;
        // Copies the pixels, so the set can keep them after the icon is destroyed.
        const QByteArray bytes(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes());
        // If all bytes were zero the image would be blank.
        EXPECT_NE(bytes.count('\0'), bytes.size()) << type;
        EXPECT_FALSE(seen.contains(bytes)) << type;
        seen.insert(bytes);
    }
    EXPECT_TRUE(VRL_AppDelegate::noteIconImageForNoteType(7).isNull());
    EXPECT_TRUE(VRL_AppDelegate::noteIconImageForNoteType(-1).isNull());

    // Made once; the dark gear comes out light, the ground stays transparent.
    const QImage tools = VRL_AppDelegate::toolsImageForDarkBackground();
    ASSERT_FALSE(tools.isNull());
    // Equal cache keys mean the same image data, not merely equal pixels.
    EXPECT_EQ(tools.cacheKey(), VRL_AppDelegate::toolsImageForDarkBackground().cacheKey());
    EXPECT_EQ(tools.pixelColor(0, 0).alpha(), 0);
    // A point right of the centre, on the gear's ring: at a width of 24 it is x = 12 + 5 = 17.
    // Multiplying before dividing keeps the whole-number result accurate.
    const QColor ring = tools.pixelColor(tools.width() / 2 + tools.width() * 5 / 24, tools.height() / 2);
    EXPECT_EQ(ring.alpha(), 255);
    EXPECT_GT(ring.lightness(), 200);
}

// The first toggle places the panel beside the document window (inside the
// screen when there is no room), the second closes it, the third shows it
// where it was.
TEST(AppDelegate, InspectorPanelToggleFollowsThePanel)
{
    VRL_AppDelegate delegate;
    QWidget documentWindow;
    QWidget panel;
    panel.resize(200, 300);
    const QRect screen = panel.screen()->availableGeometry();
    // The window ends 50 short of the screen's right edge, too little for a panel 200 wide.
    documentWindow.setGeometry(screen.x() + screen.width() - 300, screen.y() + 40, 250, 200);
    delegate.setCurrentDocumentWindow([&] { return &documentWindow; });
    delegate.toggleInspectorPanelVisibility(); // no panel installed: nothing
    delegate.setInspectorPanel(&panel);
    EXPECT_FALSE(delegate.inspectorPanelHasBeenShown());
    EXPECT_FALSE(delegate.inspectorPanelIsVisible());

    delegate.toggleInspectorPanelVisibility();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(delegate.inspectorPanelIsVisible());
    EXPECT_TRUE(delegate.inspectorPanelHasBeenShown());
    const QRect placed = panel.frameGeometry();
    // On a screen from 0 to 1000 the window spans 700 to 950. Placed beside it the panel would run
    // past the edge, so it is moved back to 799 and ends at 999.
    EXPECT_EQ(placed.x() + placed.width(), screen.x() + screen.width() - 1);
    EXPECT_EQ(placed.y(), documentWindow.frameGeometry().y());

    delegate.toggleInspectorPanelVisibility();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(delegate.inspectorPanelIsVisible());

    // Moving the window tells a remembered place from a newly worked out one, which would now
    // follow the window to the left.
    documentWindow.move(screen.x() + 10, screen.y() + 10);
    delegate.toggleInspectorPanelVisibility();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.frameGeometry().topLeft(), placed.topLeft());
    panel.hide();

    // A narrow window leaves room: the panel goes two points right of it.
    VRL_AppDelegate fresh;
    QWidget other;
    other.resize(200, 300);
    // A new delegate has not shown a panel yet, so its first toggle works out a place again.
    fresh.setInspectorPanel(&other);
    documentWindow.setGeometry(screen.x() + 20, screen.y() + 30, 150, 200);
    fresh.setCurrentDocumentWindow([&] { return &documentWindow; });
    fresh.toggleInspectorPanelVisibility();
    // Measured from the screen's left, without window frames: 20 + 150 + 2 = 172.
    EXPECT_EQ(other.frameGeometry().x(),
        documentWindow.frameGeometry().x() + documentWindow.frameGeometry().width() + 2);
    other.hide();
}
