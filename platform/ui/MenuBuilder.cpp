/*
 * Turns a tree of MenuItemSpec into QMenus by recursion: buildMenu creates a menu and passes its
 * items to addItems, which calls buildMenu again for submenus and makeAction for the rest. Visible
 * titles go through localize, while the English title is stored on the action, which is what the
 * find functions compare. With a dispatcher, actions that have a command and each finished menu
 * are attached to it.
 */
#include "platform/ui/MenuBuilder.h"

#include "platform/l10n/Strings.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/AlternateItems.h"
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace plat {

MenuBuilder::MenuBuilder(QString table, ActionDispatcher* dispatcher)
    : m_table(std::move(table))
    , m_dispatcher(dispatcher)
{
}

void MenuBuilder::setTranslator(Translator translator)
{
    m_translator = std::move(translator);
}

QString MenuBuilder::localize(const QString& key, const QString& disambiguation) const
{
    if (key.isEmpty())
        return key;
    // A translator replaces plat::tr entirely: its answer is used as it is, with no second lookup.
    if (m_translator)
        return m_translator(m_table, key, disambiguation);
    return disambiguation.isEmpty() ? plat::tr(m_table, key) : plat::tr(m_table, key, disambiguation);
}

QAction* MenuBuilder::makeAction(const MenuItemSpec& spec, QObject* parent)
{
    auto* action = new QAction(parent);
    // A separator leaves early, so it carries no title, command or tag.
    if (spec.separator) {
        action->setSeparator(true);
        return action;
    }
    action->setText(localize(spec.lookupKey(), spec.disambiguation));
    MenuItemState::setEnglishTitle(action, spec.title);
    action->setObjectName(spec.title);
    if (!spec.command.isEmpty())
        MenuItemState::setCommand(action, spec.command);
    MenuItemState::setTag(action, spec.tag);
    if (!spec.shortcut.isEmpty())
        action->setShortcut(spec.shortcut);
    if (spec.checkable)
        action->setCheckable(true);
    if (!spec.toolTip.isEmpty())
        action->setToolTip(localize(spec.toolTip));
    if (spec.representedObject.isValid())
        action->setData(spec.representedObject);
    // The dispatcher is handed the action alone, so the command and tag have to be stored on it
    // before this point.
    if (m_dispatcher && !spec.command.isEmpty())
        m_dispatcher->attach(action);
    return action;
}

void MenuBuilder::addItems(QMenu* menu, const QList<MenuItemSpec>& items)
{
    QAction* previous = nullptr;
    for (const MenuItemSpec& spec : items) {
        // An item with a submenu does not pass through makeAction: its command, tag, shortcut,
        // checkable and alternate fields are not read here.
        if (spec.hasSubmenu()) {
            QMenu* sub = buildMenu(spec, menu);
            QAction* a = menu->addMenu(sub);
            MenuItemState::setEnglishTitle(a, spec.title);
            a->setObjectName(spec.title);
            if (!spec.toolTip.isEmpty())
                a->setToolTip(localize(spec.toolTip));
            if (spec.representedObject.isValid())
                a->setData(spec.representedObject);
            previous = a;
            continue;
        }
        QAction* a = makeAction(spec, menu);
        menu->addAction(a);
        // previous stays on the base item after a pairing, so alternates in a row share it: for A,
        // B (alternate), C (alternate), both B and C pair with A. An alternate that comes first or
        // follows a separator becomes an ordinary item.
        if (spec.alternate && previous && !previous->isSeparator())
            AlternateItems::forMenu(menu)->addPair(previous, a);
        else
            previous = a;
    }
    // QMenu does not show its actions' tooltips unless told to, so one item with a tooltip turns
    // them on for the whole menu.
    if (!menu->toolTipsVisible()) {
        for (const MenuItemSpec& spec : items) {
            if (!spec.toolTip.isEmpty()) {
                menu->setToolTipsVisible(true);
                break;
            }
        }
    }
}

QMenu* MenuBuilder::buildMenu(const MenuItemSpec& spec, QWidget* parent)
{
    auto* menu = new QMenu(localize(spec.lookupKey(), spec.disambiguation), parent);
    menu->setObjectName(spec.title);
    menu->menuAction()->setObjectName(spec.title);
    MenuItemState::setEnglishTitle(menu->menuAction(), spec.title);
    addItems(menu, spec.items);
    if (m_dispatcher)
        m_dispatcher->attachMenu(menu);
    return menu;
}

QMenuBar* MenuBuilder::buildMenuBar(const MenuSpec& spec, QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    for (const MenuItemSpec& m : spec.menus) {
        QMenu* menu = buildMenu(m, bar);
        bar->addMenu(menu);
    }
    return bar;
}

QAction* MenuBuilder::findItem(const QMenu* menu, const QString& englishTitle)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        // englishTitle falls back to the action's text, so without the separator test a search for
        // an empty title would find a separator.
        if (!a->isSeparator() && MenuItemState::englishTitle(a) == englishTitle)
            return a;
    }
    return nullptr;
}

QAction* MenuBuilder::findItem(const QMenuBar* bar, const QString& englishTitle)
{
    if (!bar)
        return nullptr;
    for (QAction* a : bar->actions()) {
        if (MenuItemState::englishTitle(a) == englishTitle)
            return a;
    }
    return nullptr;
}

QMenu* MenuBuilder::findMenu(const QMenuBar* bar, const QStringList& path)
{
    if (path.isEmpty())
        return nullptr;
    QAction* a = findItem(bar, path.first());
    QMenu* menu = a ? a->menu() : nullptr;
    // Each further title needs the item before it to open a submenu. A miss or a plain item makes
    // menu null, which ends the walk and is the result.
    for (qsizetype i = 1; menu && i < path.size(); ++i) {
        a = findItem(menu, path.at(i));
        menu = a ? a->menu() : nullptr;
    }
    return menu;
}

} // namespace plat
