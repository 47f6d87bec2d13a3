/*
 * Checks how a command, given as a name, finds the object that carries it out. The chain runs from
 * a start widget up through its parents to the window, then to a responder attached to the window,
 * and last to the application delegate. The fixture builds one such chain, and its receivers log
 * what reaches them, so a test can tell who answered. The menu test puts an ActionDispatcher in
 * front of the same receivers, which validate an item when its menu opens and again when it fires.
 * The modifier key test at the end stands apart and needs no chain.
 */
#include "platform/ui/ResponderChain.h"
#include "platform/base/SystemInfo.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ModifierKeys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace plat;

namespace {

// Takes part in the chain in two ways: its slots are found by name as commands, and its validator
// says whether an item for such a command is enabled. Q_OBJECT in a .cpp file is why the .moc file
// is included at the end.
class ZoomView : public QWidget, public UserInterfaceValidations
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    QStringList calls;
    bool canZoom = true;

    // The return value decides enablement, while state and title are written into the item itself.
    // Commands not named here fall through to true, so they count as enabled.
    bool validateUserInterfaceItem(UserInterfaceItem& item) override
    {
        if (item.command() == QLatin1String("zoomIn"))
            return canZoom;
        if (item.command() == QLatin1String("toggleGrid")) {
            // Tag 1 gives Checked, tag 2 PartiallyChecked and any other tag, such as 0, Unchecked,
            // so three items with one command show all three states.
            item.setState(item.tag() == 1 ? Qt::Checked
                    : item.tag() == 2     ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
            item.setTitle(QStringLiteral("Grid %1").arg(item.tag()));
        }
        return true;
    }

public slots:
    void zoomIn() { calls << QStringLiteral("zoomIn"); }
    // Unlike zoomIn, this slot takes the sender. The tag read from the sending action tells which
    // of several items with the same command fired.
    void toggleGrid(QObject* sender)
    {
        calls << QStringLiteral("toggleGrid:%1").arg(MenuItemState::tag(qobject_cast<QAction*>(sender)));
    }
};

class Controller : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
public slots:
    void performClose() { calls << QStringLiteral("performClose"); }
    // Also implemented by ZoomView, which comes earlier in the chain. An entry here would mean
    // that the nearer responder was passed over.
    void zoomIn() { calls << QStringLiteral("controller-zoomIn"); }
};

class Delegate : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    // Marked Q_INVOKABLE instead of being a slot, so the tests cover both ways of exposing a
    // command by name.
    Q_INVOKABLE void orderFrontAbout() { calls << QStringLiteral("about"); }
};

struct ChainFixture : ::testing::Test
{
    QWidget window;
    // Both widgets belong to the window through Qt parentage and go with it, so the fixture never
    // deletes them.
    ZoomView* view = nullptr;
    QLineEdit* field = nullptr;
    Controller controller;
    Delegate delegate;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        view = new ZoomView(&window);
        layout->addWidget(view);
        auto* inner = new QVBoxLayout(view);
        field = new QLineEdit(view);
        inner->addWidget(field);
        // The controller is no parent of the window; only this link places it in the chain.
        ResponderChain::setNextResponder(&window, &controller);
        ResponderChain::setApplicationDelegate(&delegate);
    }
    // The delegate is registered statically and would otherwise stay registered after this
    // fixture's member is gone. TearDown runs before the members are destroyed.
    void TearDown() override { ResponderChain::setApplicationDelegate(nullptr); }
};

} // namespace

TEST_F(ChainFixture, CommandsReachTheFirstResponderThatImplementsThem)
{
    // The first three follow widget parentage, the controller follows from the link made in SetUp,
    // and the application delegate comes last.
    const QList<QObject*> expected { field, view, &window, &controller, &delegate };
    EXPECT_EQ(ResponderChain::chain(field), expected);

    // The focused field takes "copy" itself; the view above it takes "zoomIn",
    // though the controller further on implements it too.
    field->setText(QStringLiteral("copied text"));
    // QLineEdit copies only the selected text, so without a selection the clipboard would not
    // change.
    field->selectAll();
    EXPECT_TRUE(ResponderChain::send(QStringLiteral("copy"), nullptr, field));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied text"));
    EXPECT_TRUE(ResponderChain::send(QStringLiteral("zoomIn"), nullptr, field));
    EXPECT_EQ(view->calls, QStringList { QStringLiteral("zoomIn") });
    EXPECT_TRUE(controller.calls.isEmpty());

    // Field, view and window have no such command, so it travels on to the controller; the next
    // one goes one step further, to the delegate.
    EXPECT_TRUE(ResponderChain::send(QStringLiteral("performClose"), nullptr, field));
    EXPECT_EQ(controller.calls, QStringList { QStringLiteral("performClose") });
    EXPECT_TRUE(ResponderChain::send(QStringLiteral("orderFrontAbout"), nullptr, field));
    EXPECT_EQ(delegate.calls, QStringList { QStringLiteral("about") });

    // Slots that Qt's base classes declare are not commands.
    window.show();
    EXPECT_FALSE(ResponderChain::send(QStringLiteral("hide"), nullptr, field));
    EXPECT_FALSE(ResponderChain::send(QStringLiteral("deleteLater"), nullptr, field));
    EXPECT_FALSE(ResponderChain::send(QStringLiteral("noSuchCommand"), nullptr, field));
    // The window was shown first so that this check would fail if "hide" had reached it.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ChainFixture, ChainStartsAtTheFocusWidgetOfTheActiveWindow)
{
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus is only given within an active window, and activation arrives asynchronously. The
    // assertions stop the test here, since the lookups below pass no start object and depend on
    // the focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(ResponderChain::targetFor(QStringLiteral("zoomIn")), view);
    // QLineEdit's own slots count as commands, although those of QWidget and QObject do not.
    EXPECT_EQ(ResponderChain::targetFor(QStringLiteral("paste")), field);
}

TEST_F(ChainFixture, RegisteredHandlersAndTheirValidators)
{
    int runs = 0;
    bool allowed = false;
    // Both lambdas capture locals by reference, so the handler has to be unregistered before this
    // test returns.
    ResponderChain::registerHandler(
        &controller, QStringLiteral("rotateLeft"), [&](QObject*) { ++runs; },
        [&](UserInterfaceItem&) { return allowed; });
    UserInterfaceItem item(QStringLiteral("rotateLeft"));
    // Finding a target does not ask the validator: the controller is found while allowed is still
    // false, and only validate() reports the refusal.
    EXPECT_EQ(ResponderChain::targetFor(item.command(), field), &controller);
    EXPECT_FALSE(ResponderChain::validate(item, field));
    allowed = true;
    EXPECT_TRUE(ResponderChain::validate(item, field));
    EXPECT_TRUE(ResponderChain::send(item.command(), nullptr, field));
    EXPECT_EQ(runs, 1);

    // A destroyed responder leaves no handler behind.
    {
        QObject temp;
        ResponderChain::registerHandler(&temp, QStringLiteral("x"), [](QObject*) {});
        EXPECT_TRUE(ResponderChain::respondsTo(&temp, QStringLiteral("x")));
    }
    ResponderChain::unregisterHandler(&controller, QStringLiteral("rotateLeft"));
    // The controller is still in the chain, but without its handler nothing there answers to the
    // name.
    EXPECT_EQ(ResponderChain::targetFor(QStringLiteral("rotateLeft"), field), nullptr);
}

TEST_F(ChainFixture, ValidationDecidesEnablementStateAndTitle)
{
    ActionDispatcher dispatcher;
    int beeps = 0;
    dispatcher.setBeep([&] { ++beeps; });
    // A fixed start makes the test independent of focus and of window activation.
    dispatcher.setChainStart([this] { return field; });

    QMenu menu;
    QAction* zoom = menu.addAction(QStringLiteral("Zoom In"));
    MenuItemState::setCommand(zoom, QStringLiteral("zoomIn"));
    QAction* missing = menu.addAction(QStringLiteral("Nobody"));
    MenuItemState::setCommand(missing, QStringLiteral("nobodyImplementsThis"));
    QList<QAction*> grid;
    // One command, three tags: the validator and the slot tell these items apart by tag alone.
    for (int tag = 0; tag < 3; ++tag) {
        QAction* a = menu.addAction(QStringLiteral("Grid"));
        MenuItemState::setCommand(a, QStringLiteral("toggleGrid"));
        MenuItemState::setTag(a, tag);
        grid << a;
    }
    dispatcher.attachMenu(&menu);

    view->canZoom = false;
    // Emitted by hand, so validation runs without a popup being opened.
    emit menu.aboutToShow();
    EXPECT_FALSE(zoom->isEnabled());
    // Disabled because no responder has the command; "zoomIn" has one, which refuses.
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_EQ(MenuItemState::checkState(grid[0]), Qt::Unchecked);
    EXPECT_EQ(MenuItemState::checkState(grid[1]), Qt::Checked);
    EXPECT_EQ(MenuItemState::checkState(grid[2]), Qt::PartiallyChecked);
    // A QAction has no third check state, so the mixed state shows as unchecked together with an
    // icon.
    EXPECT_FALSE(grid[2]->isChecked());
    EXPECT_FALSE(grid[2]->icon().isNull());
    // The item was added as "Grid"; the validator's title replaced that text.
    EXPECT_EQ(grid[1]->text(), QStringLiteral("Grid 1"));

    // Closed menus leave their items enabled so shortcuts still fire; the
    // command is validated when it fires and refused with a beep.
    emit menu.aboutToHide();
    EXPECT_TRUE(zoom->isEnabled());
    // trigger() does nothing on a disabled action, so the refusal can only be seen after the menu
    // has closed and enabled the item again.
    zoom->trigger();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(view->calls.isEmpty());

    view->canZoom = true;
    emit menu.aboutToShow();
    EXPECT_TRUE(zoom->isEnabled());
    zoom->trigger();
    grid[2]->trigger();
    EXPECT_EQ(beeps, 1);
    // The action passes itself as sender, which is how the slot logs tag 2.
    EXPECT_EQ(view->calls, (QStringList { QStringLiteral("zoomIn"), QStringLiteral("toggleGrid:2") }));

    // Leaving the mixed state gives the item its own icon back.
    MenuItemState::setCheckState(grid[2], Qt::Checked);
    EXPECT_TRUE(grid[2]->isChecked());
    EXPECT_TRUE(grid[2]->icon().isNull());
}

TEST(ModifierKeys, MapsQtModifiersToTheProgramsKeys)
{
    // Qt's Control counts as Command here, and Qt's Meta as Control, so equal names do not match.
    EXPECT_EQ(ModifierKeys::fromQt(Qt::ControlModifier), ModifierKeys::Keys(ModifierKeys::Command));
    EXPECT_EQ(ModifierKeys::fromQt(Qt::AltModifier), ModifierKeys::Keys(ModifierKeys::Option));
    EXPECT_EQ(ModifierKeys::fromQt(Qt::MetaModifier), ModifierKeys::Keys(ModifierKeys::Control));
    // Qt has no modifier flag for Caps Lock, so its state comes in as the second argument.
    EXPECT_EQ(ModifierKeys::fromQt(Qt::ShiftModifier | Qt::ControlModifier, true),
        ModifierKeys::Shift | ModifierKeys::Command | ModifierKeys::CapsLock);
    EXPECT_EQ(
        ModifierKeys::toQt(ModifierKeys::Control | ModifierKeys::Option), Qt::MetaModifier | Qt::AltModifier);

    {
        ModifierKeys::ScopedOverride shift(ModifierKeys::Shift | ModifierKeys::Command);
        EXPECT_TRUE(ModifierKeys::isShiftKeyDown());
        EXPECT_TRUE(ModifierKeys::isCommandKeyDown());
        EXPECT_FALSE(ModifierKeys::isAlternateKeyDown());
        {
            // An inner override replaces the outer set instead of adding to it, so Shift reads as
            // up until the inner scope ends and the outer set returns.
            ModifierKeys::ScopedOverride option(ModifierKeys::Option);
            EXPECT_TRUE(ModifierKeys::isAlternateKeyDown());
            EXPECT_FALSE(ModifierKeys::isShiftKeyDown());
        }
        EXPECT_TRUE(ModifierKeys::isShiftKeyDown());
    }
    // Off the X server (offscreen here) Caps Lock cannot be read and counts as off.
    EXPECT_FALSE(ModifierKeys::readCapsLockFromX11().has_value());
    std::optional<bool> caps = true;
    // The reader is called anew for each query, so changing caps is enough to change the answer.
    SystemInfo::setCapsLockReader([&] { return caps; });
    EXPECT_TRUE(ModifierKeys::isCapsLockKeyDown());
    caps = false;
    EXPECT_FALSE(ModifierKeys::isCapsLockKeyDown());
    // Replaces the lambda, which refers to a local variable of this test.
    ModifierKeys::installCapsLockReader();
    EXPECT_FALSE(ModifierKeys::isCapsLockKeyDown());
}

#include "ResponderChainTest.moc"
