/*
 * Swaps paired menu items by toggling the visibility of both twins. The state is taken from the
 * Alt key when the menu is about to show, follows key events through the filter while it is open,
 * and returns to the primaries on hiding.
 */
#include "platform/ui/AlternateItems.h"

#include "platform/ui/ModifierKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace plat {

AlternateItems* AlternateItems::forMenu(QMenu* menu)
{
    // Searches direct children only, so the alternates of a submenu are not taken for this menu's.
    if (auto* existing = menu->findChild<AlternateItems*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new AlternateItems(menu);
}

AlternateItems::AlternateItems(QMenu* menu)
    : QObject(menu)
    , m_menu(menu)
{
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToShow, this, [this] { showAlternates(ModifierKeys::isAlternateKeyDown()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { showAlternates(false); });
}

void AlternateItems::addPair(QAction* primary, QAction* alternate)
{
    if (!primary || !alternate)
        return;
    m_pairs.append(Pair { primary, alternate });
    // A pair added while the menu is open takes the current state.
    primary->setVisible(!m_shown);
    alternate->setVisible(m_shown);
}

void AlternateItems::showAlternates(bool show)
{
    m_shown = show;
    for (const Pair& p : m_pairs) {
        if (p.primary && p.alternate) {
            p.primary->setVisible(!show);
            p.alternate->setVisible(show);
        }
    }
}

bool AlternateItems::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr) {
            showAlternates(event->type() == QEvent::KeyPress);
            // Consumed, so the menu does not handle Alt itself.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
