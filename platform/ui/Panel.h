// Panels: utility windows (inspectors, lists, shared choosers) that float
// beside the document windows, hide instead of closing, and announce every
// change of their visibility.
#pragma once

#include <QWidget>

namespace plat {

class Panel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
public:
    explicit Panel(QWidget* parent = nullptr);
    ~Panel() override;

    // A floating panel stays above the other windows of the application.
    void setFloatingPanel(bool floating);
    bool isFloatingPanel() const { return m_floating; }

    // Hidden while the application is inactive and shown again when it
    // becomes active (only panels that were visible come back).
    void setHidesOnDeactivate(bool hides);
    bool hidesOnDeactivate() const { return m_hidesOnDeactivate; }

    void orderFront();
    void orderOut();
    void toggle();

    // Moves the panel next to window on the given side with a gap, keeping it
    // on window's screen (the opposite side is used when there is no room).
    void placeBeside(const QWidget* window, Qt::Edge side = Qt::RightEdge, int gap = 8);

signals:
    // Emitted whenever the panel is shown or hidden (closing hides it).
    void visibleChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void announce();

    bool m_floating = false;
    bool m_hidesOnDeactivate = false;
    bool m_hiddenByDeactivation = false;
    bool m_lastAnnounced = false;
};

} // namespace plat
