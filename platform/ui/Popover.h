// Popovers: a panel with an arrow that points at a rectangle of a view,
// drawn as a child widget over the content of that view's window. At most
// one popover is shown per window. It closes when the user presses the mouse
// elsewhere in the window or presses Escape, and stays open when the
// application is deactivated.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

namespace plat {

class PopoverFrame;

class Popover : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
public:
    // Edges of the anchor rectangle, in widget coordinates (y grows down):
    // MinX left, MaxX right, MinY top, MaxY bottom.
    enum class Edge { MinX, MinY, MaxX, MaxY };
    Q_ENUM(Edge)

    enum class Behavior {
        ApplicationDefined, // closes only when asked (and on Escape)
        Semitransient, // closes on a press elsewhere in its window
        Transient, // closes on a press in any window of the application
    };

    // The popover owns content (null: set it later).
    explicit Popover(QWidget* content = nullptr, QObject* parent = nullptr);
    ~Popover() override;

    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }

    void setBehavior(Behavior b) { m_behavior = b; }
    Behavior behavior() const { return m_behavior; }

    // Fades in and out when set (off by default).
    void setAnimates(bool animates) { m_animates = animates; }
    bool animates() const { return m_animates; }

    // Asked before a press outside or Escape closes the popover; false keeps
    // it open. close() itself is not asked.
    void setShouldCloseHandler(std::function<bool()> handler) { m_shouldClose = std::move(handler); }

    // Shows the popover next to rect (in view's coordinates) on the preferred
    // edge, falling back to the opposite edge and then the other two when the
    // window has no room there, and clamped into the window. Showing a popover
    // already shown moves it. When another popover is shown in the window, it
    // is closed now and this one opens on a later turn of the event loop.
    void show(const QRect& rect, QWidget* view, Edge preferredEdge);

    // Closes the popover: editing in it ends, aboutToClose is emitted (and
    // runs synchronously, so what it commits lands in the current undo group),
    // the popover hides and closed is emitted. Nothing happens when it is not
    // shown; a show still pending is cancelled.
    void close();

    bool isShown() const { return m_shown; }
    bool isPendingShow() const { return m_pendingShow; }

    // The edge actually used at the last placement.
    Edge edge() const { return m_edge; }
    // The popover's rectangle in its window's coordinates (arrow included).
    QRect frameGeometry() const;
    // The widget the popover draws (null while closed).
    QWidget* frameWidget() const;
    QWidget* hostWindow() const { return m_host; }

    // The popover shown over window, or null.
    static Popover* shownPopover(QWidget* window);

    static constexpr int ArrowLength = 10;

signals:
    void aboutToShow();
    void didShow();
    void aboutToClose();
    void closed();
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNow();
    void place();
    void finishClose();
    bool requestClose();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_previousFocus;
    QPointer<PopoverFrame> m_frame;
    QRect m_anchorInView;
    Edge m_preferred = Edge::MaxX;
    Edge m_edge = Edge::MaxX;
    Behavior m_behavior = Behavior::Semitransient;
    std::function<bool()> m_shouldClose;
    bool m_animates = false;
    bool m_shown = false;
    bool m_pendingShow = false;
    bool m_closing = false;
    bool m_filterInstalled = false;
};

} // namespace plat
