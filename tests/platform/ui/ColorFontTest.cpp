/*
 * Sends picks through the shared colour panel, colour wells and font manager and checks which
 * receiver gets the command. MainWindow registers handlers that record the sender of each command,
 * so a test can see whether the active window, an explicit target or an active well took it. The
 * panels and the manager are shared between tests, so a test that sets a target or leaves a
 * callback has to undo it before its locals go.
 */
#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/MainWindowTracker.h"
#include "platform/ui/ResponderChain.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QTest>

using namespace plat;

namespace {

// A shown, active document-like window that answers the panels' commands.
struct MainWindow
{
    QWidget window;
    QList<QObject*> colorSenders, fontSenders, attributeSenders;
    MainWindow()
    {
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // EXPECT_TRUE because the ASSERT macros cannot be used in a constructor. The wait matters:
        // commands find their way to the main window, which must be active before a test picks
        // anything.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        ResponderChain::registerHandler(&window, "changeColor", [this](QObject* s) { colorSenders << s; });
        ResponderChain::registerHandler(&window, "changeFont", [this](QObject* s) { fontSenders << s; });
        ResponderChain::registerHandler(
            &window, "changeAttributes", [this](QObject* s) { attributeSenders << s; });
    }
};

// Returns the first installed family with a different name, or an empty string if there is none;
// the caller asserts on that.
QString anotherFamily(const QString& family)
{
    for (const QString& f : QFontDatabase::families()) {
        if (f != family)
            return f;
    }
    return {};
}

} // namespace

TEST(ColorPanel, PickGoesThroughTheResponderChainOrTargetAndIsPosted)
{
    MainWindow main;
    ColorPanel* panel = ColorPanel::shared();
    EXPECT_EQ(MainWindowTracker::mainWindow(), &main.window);
    panel->setShowsAlpha(false);
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&main.window, QString(names::ColorPanelColorDidChange),
        panel, [&](const Notification&) { ++posted; });

    panel->orderFront(); // the panel may take the keyboard: commands still go to the main window
    panel->userPickedColor(QColor(10, 20, 30, 100));
    ASSERT_EQ(main.colorSenders.size(), 1);
    EXPECT_EQ(main.colorSenders.first(), panel);
    EXPECT_EQ(panel->color(), QColor(10, 20, 30, 255)); // no opacity unless shown
    EXPECT_EQ(posted, 1);

    panel->setShowsAlpha(true);
    EXPECT_TRUE(panel->chooser()->testOption(QColorDialog::ShowAlphaChannel));
    QObject target;
    QList<QObject*> targetSenders;
    ResponderChain::registerHandler(&target, "changeColor", [&](QObject* s) { targetSenders << s; });
    panel->setTarget(&target);
    // Picks through the chooser instead of userPickedColor, so that route is covered too. With a
    // target set, main.colorSenders stays at 1, and the alpha of 50 survives now that opacity is
    // shown.
    panel->chooser()->setCurrentColor(QColor(1, 2, 3, 50)); // as the user does in the chooser
    QCoreApplication::processEvents();
    EXPECT_EQ(targetSenders.size(), 1);
    EXPECT_EQ(main.colorSenders.size(), 1);
    EXPECT_EQ(panel->color().alpha(), 50);
    panel->setTarget(nullptr);

    // setColor shows a colour without sending it.
    panel->setColor(Qt::red);
    EXPECT_EQ(main.colorSenders.size(), 1);
    // One for userPickedColor and one for the chooser; setColor has added none.
    EXPECT_EQ(posted, 2);
    panel->orderOut();
    // The callback refers to the local posted, so it must not stay registered beyond this test.
    NotificationCenter::defaultCenter().removeObserver(&main.window);
}

TEST(ColorWell, OneActiveWellTakesThePanelsPicks)
{
    MainWindow main;
    // Declared after main so that they are destroyed first. As stack objects with a parent they
    // would otherwise be deleted by the window.
    ColorWell start(&main.window), end(&main.window);
    start.setColor(Qt::blue);
    end.setColor(Qt::green);
    QList<QColor> startColors, endColors;
    QObject::connect(&start, &ColorWell::colorChanged, [&](const QColor& c) { startColors << c; });
    QObject::connect(&end, &ColorWell::colorChanged, [&](const QColor& c) { endColors << c; });

    start.click();
    ColorPanel* panel = ColorPanel::shared();
    EXPECT_TRUE(start.isActive());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->color(), QColor(Qt::blue));

    end.activate();
    EXPECT_FALSE(start.isActive());
    EXPECT_TRUE(end.isActive());
    EXPECT_EQ(panel->color(), QColor(Qt::green));
    panel->userPickedColor(Qt::yellow);
    EXPECT_EQ(endColors, QList<QColor> { QColor(Qt::yellow) });
    EXPECT_TRUE(startColors.isEmpty());
    EXPECT_TRUE(main.colorSenders.isEmpty()); // the well took it

    panel->close(); // closing the panel ends the well's turn
    EXPECT_FALSE(end.isActive());
    // With no well active, the pick falls through to the window's handler, so end still has one
    // colour and the window gets its first.
    panel->userPickedColor(Qt::cyan);
    EXPECT_EQ(endColors.size(), 1);
    EXPECT_EQ(main.colorSenders.size(), 1);
}

TEST(FontManager, ConvertFontAppliesOnlyTheLastChange)
{
    MainWindow main;
    FontManager* fm = FontManager::shared();
    FontPanel* panel = fm->fontPanel();
    QFont base = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    base.setPointSize(12);
    fm->setSelectedFont(base, true);
    const QString family = panel->panelFont().family();
    const QString other = anotherFamily(family);
    ASSERT_FALSE(other.isEmpty());

    // Both start from the panel's font and differ in size and weight, so a conversion that copied
    // the whole picked font would be noticed.
    QFont small = panel->panelFont(), large = panel->panelFont();
    small.setPointSize(10);
    large.setPointSize(20);
    large.setBold(true);

    // The user picks another family: each object keeps its own size and weight.
    QFont picked = panel->panelFont();
    picked.setFamily(other);
    panel->chooser()->setCurrentFont(picked);
    ASSERT_EQ(main.fontSenders.size(), 1);
    EXPECT_EQ(main.fontSenders.first(), fm);
    const QFont s2 = fm->convertFont(small), l2 = fm->convertFont(large);
    EXPECT_EQ(s2.family(), panel->panelFont().family());
    EXPECT_EQ(s2.pointSize(), 10);
    EXPECT_EQ(l2.pointSize(), 20);
    EXPECT_TRUE(l2.bold());

    // Then a size: families stay.
    QFont sized = panel->panelFont();
    sized.setPointSize(31);
    panel->chooser()->setCurrentFont(sized);
    // The last change replaces the earlier one: small gets 31 but not the family picked before,
    // and after the trait change below it is back at its own 10.
    EXPECT_EQ(fm->convertFont(small).pointSize(), 31);
    EXPECT_EQ(fm->convertFont(small).family(), small.family());

    // Menu traits.
    fm->addFontTrait(FontManager::Bold | FontManager::Italic);
    const QFont b = fm->convertFont(small);
    EXPECT_TRUE(b.bold());
    EXPECT_TRUE(b.italic());
    EXPECT_EQ(b.pointSize(), 10);
    fm->removeFontTrait(FontManager::Italic);
    EXPECT_FALSE(fm->convertFont(b).italic());
    EXPECT_TRUE(fm->convertFont(b).bold());
    EXPECT_TRUE(fm->traitsOfFont(b) & FontManager::Bold);
    EXPECT_EQ(fm->convertFontToSize(b, 7).pointSize(), 7);
    // Family, size, added traits and removed trait each sent one changeFont; the convert calls
    // sent none.
    EXPECT_EQ(main.fontSenders.size(), 4);
}

TEST(FontManager, TakeOverIsGivenBackOnEveryEnding)
{
    MainWindow main;
    FontManager* fm = FontManager::shared();
    QObject original, editor;
    fm->setTarget(&original);
    QList<QString> calls;
    ResponderChain::registerHandler(&original, "changeFont", [&](QObject*) { calls << "original"; });
    ResponderChain::registerHandler(&editor, "fontChangedInEditor", [&](QObject*) { calls << "editor"; });

    { // the editor ends with OK
        // The guard takes over target and action together and gives both back at the end of the
        // scope, so the editor receives the change to 14 and not the later one to 15.
        FontManager::TargetOverride takeOver(&editor, "fontChangedInEditor");
        EXPECT_EQ(fm->target(), &editor);
        fm->modifyFontToSize(14);
    }
    EXPECT_EQ(fm->target(), &original);
    EXPECT_EQ(fm->action(), "changeFont");
    { // the editor is cancelled: given back early, the guard's end does nothing more
        FontManager::TargetOverride takeOver(&editor, "fontChangedInEditor");
        takeOver.restore();
        fm->setTarget(&original);
    }
    fm->modifyFontToSize(15);
    EXPECT_EQ(calls, (QList<QString> { "editor", "original" }));
    // original is a local and the manager is shared, so the target is cleared before it dangles.
    fm->setTarget(nullptr);
}

TEST(FontPanel, VisibilityIsObservedAndTextColourSendsAttributes)
{
    MainWindow main;
    FontManager* fm = FontManager::shared();
    FontPanel* panel = fm->fontPanel();
    QList<bool> seen;
    auto c = QObject::connect(panel, &FontPanel::visibleChanged, [&](bool v) { seen << v; });
    fm->orderFrontFontPanel();
    panel->hide();
    EXPECT_EQ(seen, (QList<bool> { true, false }));
    QObject::disconnect(c);

    // The panel's own well takes the pick and turns it into changeAttributes for the window;
    // converting an empty set of attributes then yields the red as foregroundColor.
    panel->textColorWell()->activate();
    ColorPanel::shared()->userPickedColor(Qt::red);
    ASSERT_EQ(main.attributeSenders.size(), 1);
    EXPECT_EQ(fm->convertAttributes({}).value("foregroundColor").value<QColor>(), QColor(Qt::red));
    panel->textColorWell()->deactivate();
    ColorPanel::shared()->orderOut();
}
