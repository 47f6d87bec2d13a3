/*
 * Builds menu descriptions as plain values: a static function starts a spec, and the chained
 * methods change it in place and return it. No text is localised here.
 */
#include "platform/ui/MenuSpec.h"

namespace plat {

MenuItemSpec MenuItemSpec::item(
    const QString& title, const QString& command, const QKeySequence& shortcut, int tag)
{
    MenuItemSpec s;
    s.title = title;
    s.command = command;
    s.shortcut = shortcut;
    s.tag = tag;
    return s;
}

// An empty items list makes hasSubmenu false, so MenuBuilder::addItems would treat the result as a
// plain item.
MenuItemSpec MenuItemSpec::menu(const QString& title, QList<MenuItemSpec> items)
{
    MenuItemSpec s;
    s.title = title;
    s.items = std::move(items);
    return s;
}

MenuItemSpec MenuItemSpec::separatorItem()
{
    MenuItemSpec s;
    s.separator = true;
    return s;
}

// The reference is to this same object, so a chain begun on a temporary must be copied before the
// statement ends.
MenuItemSpec& MenuItemSpec::withKey(const QString& k)
{
    key = k;
    return *this;
}

MenuItemSpec& MenuItemSpec::withDisambiguation(const QString& d)
{
    disambiguation = d;
    return *this;
}

MenuItemSpec& MenuItemSpec::withTag(int t)
{
    tag = t;
    return *this;
}

MenuItemSpec& MenuItemSpec::withToolTip(const QString& t)
{
    toolTip = t;
    return *this;
}

MenuItemSpec& MenuItemSpec::asAlternate()
{
    alternate = true;
    return *this;
}

MenuItemSpec& MenuItemSpec::asCheckable()
{
    checkable = true;
    return *this;
}

MenuItemSpec& MenuItemSpec::withRepresentedObject(const QVariant& v)
{
    representedObject = v;
    return *this;
}

} // namespace plat
