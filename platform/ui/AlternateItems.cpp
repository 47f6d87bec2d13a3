#include "platform/ui/AlternateItems.h"

#include "platform/ui/ModifierKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace plat {

AlternateItems* AlternateItems::forMenu(QMenu* menu)
{
    if (auto* existing = menu->findChild<AlternateItems*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new AlternateItems(menu);
}

AlternateItems::AlternateItems(QMenu* menu)
    : QObject(menu)
    , menu_(menu)
{
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToShow, this, [this] { showAlternates(ModifierKeys::isAlternateKeyDown()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { showAlternates(false); });
}

void AlternateItems::addPair(QAction* primary, QAction* alternate)
{
    if (!primary || !alternate)
        return;
    pairs_.append(Pair { primary, alternate });
    primary->setVisible(!shown_);
    alternate->setVisible(shown_);
}

void AlternateItems::showAlternates(bool show)
{
    shown_ = show;
    for (const Pair& p : pairs_) {
        if (p.primary && p.alternate) {
            p.primary->setVisible(!show);
            p.alternate->setVisible(show);
        }
    }
}

bool AlternateItems::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == menu_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr) {
            showAlternates(event->type() == QEvent::KeyPress);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
