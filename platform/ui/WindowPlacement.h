// Keeps the program's windows on the screen: a window about to show is moved
// (and, when it is larger, made smaller) so that its frame, title bar
// included, lies within the available area of its screen (the screen less
// panels and docks). This holds for the size a window gives itself and for a
// frame restored from a session on a larger screen or another monitor. Once
// the desktop has framed and placed a new window, a frame it left partly off
// the screen is moved back within.
//
// Full-screen and maximised windows, popups, menus and tooltips are left to
// the desktop. Installed once on the application; main thread only.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QScreen;
class QWidget;

namespace plat {

class WindowPlacement : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the running application (once).
    static void install();
    static bool isInstalled();

    // The window's inner geometry moved and shrunk so that, with the frame
    // around it, it lies within `available`; `minimum` is the smallest inner
    // size the window accepts (it may then still overhang at the right and
    // bottom, never at the left or top, where the title bar is).
    static QRect fitted(
        const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum = QSize());
    // Fits a top-level window to the screen it is mostly on (the primary
    // screen when it is on none). Its frame is the desktop's when the window
    // has been shown, else an allowance for a title bar.
    static void fitOnScreen(QWidget* window);
    // Moves a shown window whose frame the desktop put partly off its screen
    // back within it (its size stays).
    static void keepFrameOnScreen(QWidget* window);
    // The screen that holds most of the rectangle, or the primary one.
    static QScreen* screenFor(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace plat
