// Alternate menu items: while a menu is open and Option (Alt) is held, each
// alternate item is shown in place of its primary twin ("A4" and "A4 (Scaling)").
// Each twin keeps its own title, command, tag and represented object; the
// command can read ModifierKeys itself when it runs.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

namespace plat {

class AlternateItems : public QObject
{
    Q_OBJECT
public:
    // The alternates of `menu`, made on first use (a child of the menu).
    static AlternateItems* forMenu(QMenu* menu);

    void addPair(QAction* primary, QAction* alternate);
    // Shows the alternates (true) or the primaries (false).
    void showAlternates(bool show);
    bool alternatesShown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AlternateItems(QMenu* menu);

    struct Pair
    {
        QPointer<QAction> primary;
        QPointer<QAction> alternate;
    };
    QPointer<QMenu> m_menu;
    QList<Pair> m_pairs;
    bool m_shown = false;
};

} // namespace plat
