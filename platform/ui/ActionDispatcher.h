// Connects QActions to the responder chain. Each action sends its command to
// the first responder that implements it. Before a menu shows, every item in it
// is validated (enabled, checked, mixed, retitled by the target). Shortcuts keep
// their actions enabled and validate when they fire; an invalid command beeps.
#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace plat {

class ActionDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit ActionDispatcher(QObject* parent = nullptr);

    // Sends `command` (or the command MenuBuilder stored on the action).
    void attach(QAction* action, const QString& command = {});
    // Validates the menu's items whenever it is about to show.
    void attachMenu(QMenu* menu);
    // Attaches every action and menu below the bar.
    void attachMenuBar(QMenuBar* bar);

    // Enables and sets the state of one item; true when its command can run.
    bool validateAction(QAction* action);
    void validateMenu(QMenu* menu);

    // Where the chain starts; by default the focus widget of the active window.
    void setChainStart(std::function<QWidget*()> start);
    // How "not now" is reported; by default Beep::play().
    void setBeep(std::function<void()> beep);
    // A command that gate(command) refuses is refused whatever its target
    // says: its items validate as disabled and its shortcuts beep (a window
    // whose document is busy, for example).
    void setGate(std::function<bool(const QString& command)> gate);

signals:
    // After a command ran (handled) or was refused.
    void commandSent(const QString& command, bool handled);

private:
    void trigger(QAction* action);
    QWidget* start() const;

    std::function<QWidget*()> m_start;
    std::function<void()> m_beep;
    std::function<bool(const QString&)> m_gate;
};

} // namespace plat
