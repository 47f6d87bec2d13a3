// The menu bar of the program: described as a table of English titles with
// the command each item sends through the responder chain, built in English,
// then localised once at launch by walking it and finding each menu and item
// by its English title (or, for a few, by position) in the "MainMenu" table.
#pragma once

#include "platform/ui/MenuSpec.h"

#include <QString>

#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

namespace plat {
class ActionDispatcher;
}

namespace VRL_MainMenu {

// (table key) -> translated text, or a null QString when the table has no
// entry for the key. The default looks the key up in the "MainMenu" context
// of the installed translators.
using Translator = std::function<QString(const QString& key)>;

// The menu bar's description. Items only the Mac has (Services, Hide, Hide
// Others, Show All, Kern, Ligature) are not in it.
plat::MenuSpec menuSpec();

// Builds the menu bar with English titles (not yet localised).
QMenuBar* buildMenuBar(plat::ActionDispatcher* dispatcher, QWidget* parent = nullptr);

// The lookup of one key: the translation, or else `defaultValue`, or else the
// key itself when `defaultValue` is empty.
QString lookup(const QString& key, const QString& defaultValue, const Translator& translator = {});

// Localises the whole menu bar; calls the two below for their submenus.
void localizeMenuBarMenus(QMenuBar* bar, const Translator& translator = {});
void localizeDynamicAnnotationsSubmenu(QMenu* menu, const Translator& translator = {});
void localizeResizePagesSubmenu(QMenu* menu, const Translator& translator = {});

// The paper codes of the Resize Pages presets, by series title and paper
// title ("A Series", "A4" -> 1006); 0 for an unknown paper.
int paperCode(const QString& series, const QString& paper);

} // namespace VRL_MainMenu
