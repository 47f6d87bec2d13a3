/*
 * Presents a command's details either from values held in the item or live from a wrapped QAction.
 * Getters prefer the action and setters write to both, so a state or title set here stays readable
 * if the action is destroyed.
 */
#include "platform/ui/UserInterfaceItem.h"

#include "platform/ui/MenuItemState.h"

#include <QAction>

namespace plat {

UserInterfaceItem::UserInterfaceItem(QString command, int tag, QVariant representedObject)
    : m_command(std::move(command))
    , m_tag(tag)
    , m_represented(std::move(representedObject))
{
}

UserInterfaceItem::UserInterfaceItem(QAction* action)
    : m_command(MenuItemState::command(action))
    , m_tag(MenuItemState::tag(action))
    , m_action(action)
{
}

QVariant UserInterfaceItem::representedObject() const
{
    // The QPointer turns null when the action is destroyed; an item built from an action then
    // returns an empty variant.
    return m_action ? m_action->data() : m_represented;
}

Qt::CheckState UserInterfaceItem::state() const
{
    return m_action ? MenuItemState::checkState(m_action) : m_state;
}

void UserInterfaceItem::setState(Qt::CheckState state)
{
    m_state = state;
    if (m_action)
        MenuItemState::setCheckState(m_action, state);
}

QString UserInterfaceItem::title() const
{
    return m_action ? m_action->text() : m_title;
}

void UserInterfaceItem::setTitle(const QString& title)
{
    m_title = title;
    if (m_action)
        m_action->setText(title);
}

} // namespace plat
