#include "platform/ui/UserInterfaceItem.h"

#include "platform/ui/MenuItemState.h"

#include <QAction>

namespace plat {

UserInterfaceItem::UserInterfaceItem(QString command, int tag, QVariant representedObject)
    : command_(std::move(command))
    , tag_(tag)
    , represented_(std::move(representedObject))
{
}

UserInterfaceItem::UserInterfaceItem(QAction* action)
    : command_(MenuItemState::command(action))
    , tag_(MenuItemState::tag(action))
    , action_(action)
{
}

QVariant UserInterfaceItem::representedObject() const
{
    return action_ ? action_->data() : represented_;
}

Qt::CheckState UserInterfaceItem::state() const
{
    return action_ ? MenuItemState::checkState(action_) : state_;
}

void UserInterfaceItem::setState(Qt::CheckState state)
{
    state_ = state;
    if (action_)
        MenuItemState::setCheckState(action_, state);
}

QString UserInterfaceItem::title() const
{
    return action_ ? action_->text() : title_;
}

void UserInterfaceItem::setTitle(const QString& title)
{
    title_ = title;
    if (action_)
        action_->setText(title);
}

} // namespace plat
