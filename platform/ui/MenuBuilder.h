// Builds QMenus and a QMenuBar from a MenuSpec, localising each title while it
// is built: the lookup key in the MenuSpec's strings table, where a missing
// translation leaves the key (so the English title), and a disambiguated key
// falls back to the plain English title. Items keep their English title, command
// and tag on the QAction (MenuItemState), so that code can find them later by
// English title whatever the language.
#pragma once

#include "platform/ui/MenuSpec.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace plat {

class ActionDispatcher;

class MenuBuilder
{
public:
    // (table, key, disambiguation) -> localised text; the key when untranslated.
    using Translator = std::function<QString(const QString&, const QString&, const QString&)>;

    explicit MenuBuilder(QString table = QStringLiteral("MainMenu"), ActionDispatcher* dispatcher = nullptr);

    void setTranslator(Translator translator);
    QString localize(const QString& key, const QString& disambiguation = {}) const;

    QMenuBar* buildMenuBar(const MenuSpec& spec, QWidget* parent = nullptr);
    // A menu (or context menu) from an item with a submenu.
    QMenu* buildMenu(const MenuItemSpec& spec, QWidget* parent = nullptr);
    void addItems(QMenu* menu, const QList<MenuItemSpec>& items);
    QAction* makeAction(const MenuItemSpec& spec, QObject* parent);

    // Items by English title, in one menu or among a menu bar's top-level menus.
    static QAction* findItem(const QMenu* menu, const QString& englishTitle);
    static QAction* findItem(const QMenuBar* bar, const QString& englishTitle);
    // A menu reached by a path of English titles from the bar ("Tools", "Resize Pages").
    static QMenu* findMenu(const QMenuBar* bar, const QStringList& path);

private:
    QString m_table;
    ActionDispatcher* m_dispatcher = nullptr;
    Translator m_translator;
};

} // namespace plat
