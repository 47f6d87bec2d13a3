#include "platform/ui/ActionDispatcher.h"

#include "platform/base/Beep.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace plat {

namespace {
constexpr const char* kAttached = "plat_dispatcherAttached";
constexpr const char* kMenuAttached = "plat_dispatcherMenuAttached";
} // namespace

ActionDispatcher::ActionDispatcher(QObject* parent)
    : QObject(parent)
{
}

void ActionDispatcher::attach(QAction* action, const QString& command)
{
    if (!action)
        return;
    if (!command.isEmpty())
        MenuItemState::setCommand(action, command);
    if (action->property(kAttached).toBool())
        return;
    action->setProperty(kAttached, true);
    connect(action, &QAction::triggered, this, [this, action] { trigger(action); });
}

void ActionDispatcher::attachMenu(QMenu* menu)
{
    if (!menu || menu->property(kMenuAttached).toBool())
        return;
    menu->setProperty(kMenuAttached, true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
    // Shortcuts of disabled actions do not fire: once the menu is closed, the
    // items are enabled again and validated when they fire.
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* a : menu->actions()) {
            if (!MenuItemState::command(a).isEmpty())
                a->setEnabled(true);
        }
    });
    for (QAction* a : menu->actions()) {
        if (a->menu())
            attachMenu(a->menu());
        else if (!a->isSeparator() && !MenuItemState::command(a).isEmpty())
            attach(a);
    }
}

void ActionDispatcher::attachMenuBar(QMenuBar* bar)
{
    for (QAction* a : bar->actions()) {
        if (!a->menu())
            continue;
        attachMenu(a->menu());
        // A menu closed with Escape leaves the bar holding the keyboard (to
        // walk its titles with the arrows); the keyboard goes back to where
        // it was, so that the window's keys and commands reach it again.
        QPointer<QMenuBar> keep(bar);
        connect(a->menu(), &QMenu::aboutToHide, bar, [keep] {
            QTimer::singleShot(0, keep.data(), [keep] {
                // The bar may hold its window's keyboard while the window
                // itself waits to be active again.
                if (!keep || keep->window()->focusWidget() != keep || QApplication::activePopupWidget())
                    return;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(keep, &escape);
            });
        });
    }
}

bool ActionDispatcher::validateAction(QAction* action)
{
    const QString command = MenuItemState::command(action);
    if (command.isEmpty())
        return action->isEnabled();
    UserInterfaceItem item(action);
    const bool ok = (!m_gate || m_gate(command)) && ResponderChain::validate(item, start());
    action->setEnabled(ok);
    return ok;
}

void ActionDispatcher::validateMenu(QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->menu())
            continue;
        validateAction(a);
    }
}

void ActionDispatcher::setChainStart(std::function<QWidget*()> start)
{
    m_start = std::move(start);
}

void ActionDispatcher::setBeep(std::function<void()> beep)
{
    m_beep = std::move(beep);
}

void ActionDispatcher::setGate(std::function<bool(const QString& command)> gate)
{
    m_gate = std::move(gate);
}

QWidget* ActionDispatcher::start() const
{
    return m_start ? m_start() : nullptr;
}

void ActionDispatcher::trigger(QAction* action)
{
    const QString command = MenuItemState::command(action);
    if (command.isEmpty())
        return;
    UserInterfaceItem item(action);
    QObject* target = (!m_gate || m_gate(command)) ? ResponderChain::targetFor(command, start()) : nullptr;
    const bool ok = target && ResponderChain::validateWithTarget(target, item);
    if (!ok) {
        if (m_beep)
            m_beep();
        else
            Beep::play();
        emit commandSent(command, false);
        return;
    }
    ResponderChain::perform(target, command, action);
    emit commandSent(command, true);
}

} // namespace plat
