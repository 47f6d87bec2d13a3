/*
 * Keeps a menu item's extra data as dynamic properties on the QAction, so the data lives exactly
 * as long as the action. The getters accept a null action and give an empty, zero or unchecked
 * answer; the setters need a real one. The mixed state is a flag beside Qt's own checked state:
 * setCheckState swaps in a dash icon on entering it and puts the item's icon back on leaving.
 */
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace plat {

namespace {
constexpr const char* kCommand = "plat_command";
constexpr const char* kTag = "plat_tag";
constexpr const char* kEnglishTitle = "plat_englishTitle";
constexpr const char* kMixed = "plat_mixed";
constexpr const char* kOwnIcon = "plat_iconBeforeMixed";
} // namespace

void MenuItemState::setCommand(QAction* action, const QString& command)
{
    action->setProperty(kCommand, command);
}

QString MenuItemState::command(const QAction* action)
{
    return action ? action->property(kCommand).toString() : QString();
}

void MenuItemState::setTag(QAction* action, int tag)
{
    action->setProperty(kTag, tag);
}

int MenuItemState::tag(const QAction* action)
{
    return action ? action->property(kTag).toInt() : 0;
}

void MenuItemState::setEnglishTitle(QAction* action, const QString& title)
{
    action->setProperty(kEnglishTitle, title);
}

QString MenuItemState::englishTitle(const QAction* action)
{
    if (!action)
        return {};
    const QVariant v = action->property(kEnglishTitle);
    // An action that was never given an English title is known by its visible text instead.
    return v.isValid() ? v.toString() : action->text();
}

void MenuItemState::setCheckState(QAction* action, Qt::CheckState state)
{
    const bool wasMixed = action->property(kMixed).toBool();
    if (state == Qt::PartiallyChecked) {
        // The icon is saved only on entering the mixed state; saving it again while mixed would
        // replace the item's own icon with the dash.
        if (!wasMixed) {
            action->setProperty(kOwnIcon, QVariant::fromValue(action->icon()));
            action->setProperty(kMixed, true);
        }
        action->setCheckable(true);
        action->setChecked(false);
        action->setIcon(mixedIcon());
        return;
    }
    if (wasMixed) {
        action->setIcon(action->property(kOwnIcon).value<QIcon>());
        action->setProperty(kOwnIcon, QVariant());
        action->setProperty(kMixed, false);
    }
    // Unchecked alone does not make a plain item checkable, but an item that has been mixed stays
    // checkable afterwards.
    if (state == Qt::Checked)
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(state == Qt::Checked);
}

Qt::CheckState MenuItemState::checkState(const QAction* action)
{
    if (!action)
        return Qt::Unchecked;
    // The flag is tested first because a mixed item is unchecked as far as Qt knows.
    if (action->property(kMixed).toBool())
        return Qt::PartiallyChecked;
    return action->isCheckable() && action->isChecked() ? Qt::Checked : Qt::Unchecked;
}

QIcon MenuItemState::mixedIcon()
{
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(40, 40, 40));
        pen.setWidthF(2.0);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        return QIcon(pm);
    }();
    return icon;
}

} // namespace plat
