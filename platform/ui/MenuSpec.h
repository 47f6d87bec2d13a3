// A menu described as a table: English titles (the keys of the strings table),
// the command each item sends through the responder chain, tags, shortcuts,
// alternates and submenus. MenuBuilder turns it into localised QMenus.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariant>

namespace plat {

struct MenuItemSpec
{
    // The English title; items are found by it after the menu is built.
    QString title;
    // The strings-table key when it is not the title (keys beginning with blanks
    // or a tab, for example); the lookup falls back to the key itself.
    QString key;
    // Tells apart items whose English titles are equal ("Center" as a noun and as
    // a verb); a missing translation then gives the plain title.
    QString disambiguation;
    QString command;
    int tag = 0;
    QKeySequence shortcut;
    // Shown in place of the item before it while Option (Alt) is held.
    bool alternate = false;
    bool separator = false;
    bool checkable = false;
    // English tooltip, localised from the same table.
    QString toolTip;
    QVariant representedObject;
    // Non-empty: the item opens this submenu.
    QList<MenuItemSpec> items;

    bool hasSubmenu() const { return !items.isEmpty(); }
    QString lookupKey() const { return key.isEmpty() ? title : key; }

    static MenuItemSpec item(
        const QString& title, const QString& command = {}, const QKeySequence& shortcut = {}, int tag = 0);
    static MenuItemSpec menu(const QString& title, QList<MenuItemSpec> items);
    static MenuItemSpec separatorItem();

    MenuItemSpec& withKey(const QString& k);
    MenuItemSpec& withDisambiguation(const QString& d);
    MenuItemSpec& withTag(int t);
    MenuItemSpec& withToolTip(const QString& t);
    MenuItemSpec& asAlternate();
    MenuItemSpec& asCheckable();
    MenuItemSpec& withRepresentedObject(const QVariant& v);
};

struct MenuSpec
{
    // The strings table (translation context) the titles are looked up in.
    QString table = QStringLiteral("MainMenu");
    // Top-level menus of a menu bar.
    QList<MenuItemSpec> menus;
};

} // namespace plat
