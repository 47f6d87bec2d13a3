#include "platform/ui/WindowPlacement.h"

#include "platform/ui/ApplicationFilter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace plat {

namespace {

// Room for the desktop's frame of a window not shown yet: a title bar and
// thin borders.
const QMargins kFrameAllowance(4, 32, 4, 4);
// How long after showing a window the desktop's placing of it is corrected.
constexpr int kSettling = 1000;

bool isPlacedWindow(const QWidget* window)
{
    return isFramedWindow(window)
        && !(window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
}

} // namespace

void WindowPlacement::install()
{
    installApplicationFilter<WindowPlacement>(
        "plat_windowPlacement", [](QObject* app) { return new WindowPlacement(app); });
}

bool WindowPlacement::isInstalled()
{
    return applicationFilter<WindowPlacement>();
}

QRect WindowPlacement::fitted(
    const QRect& geometry, const QMargins& frame, const QRect& available, const QSize& minimum)
{
    if (!available.isValid() || !geometry.isValid())
        return geometry;
    const QSize room(
        available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize size = geometry.size().boundedTo(room).expandedTo(minimum);
    int x = geometry.x();
    int y = geometry.y();
    const int right = available.x() + available.width();
    const int bottom = available.y() + available.height();
    if (x + size.width() + frame.right() > right)
        x = right - frame.right() - size.width();
    if (y + size.height() + frame.bottom() > bottom)
        y = bottom - frame.bottom() - size.height();
    // The title bar and the left edge stay reachable before anything else.
    x = std::max(x, available.x() + frame.left());
    y = std::max(y, available.y() + frame.top());
    return QRect(QPoint(x, y), size);
}

QScreen* WindowPlacement::screenFor(const QRect& frame)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

void WindowPlacement::fitOnScreen(QWidget* window)
{
    if (!isPlacedWindow(window))
        return;
    QMargins frame = kFrameAllowance;
    if (const QWindow* handle = window->windowHandle()) {
        const QMargins known = handle->frameMargins();
        if (!known.isNull())
            frame = known;
    }
    const QRect geometry = window->geometry();
    // A window the program placed is kept where it is when that is on a
    // screen; one it did not place is left to the desktop, which puts it
    // where it fits once its size does.
    const bool placed = window->testAttribute(Qt::WA_Moved);
    QScreen* screen = placed ? screenFor(geometry.marginsAdded(frame)) : window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect fit = fitted(geometry, frame, available, window->minimumSize());
    if (placed) {
        if (fit != geometry)
            window->setGeometry(fit); // the inner rectangle, the frame around it
        return;
    }
    // A window nobody placed opens in the middle of its screen: left to
    // the desktop, some put it partly below the screen's edge.
    QRect centred(QPoint(), fit.size());
    centred.moveCenter(available.center());
    window->setGeometry(fitted(centred, frame, available, window->minimumSize()));
}

void WindowPlacement::keepFrameOnScreen(QWidget* window)
{
    if (!isPlacedWindow(window))
        return;
    const QWindow* handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const QRect geometry = window->geometry();
    QScreen* screen = screenFor(geometry.marginsAdded(frame));
    if (!screen)
        return;
    const QRect fit = fitted(geometry, frame, screen->availableGeometry(), window->minimumSize());
    if (fit.topLeft() != geometry.topLeft())
        window->move(fit.topLeft() - QPoint(frame.left(), frame.top()));
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide)
        && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        static const char* const kPending = "plat_placementPending";
        if (type == QEvent::Show) {
            fitOnScreen(widget);
            // Where the desktop put it, and at what size, is known once it
            // has framed it; a moment after that the window is the user's.
            widget->setProperty(kPending, true);
            QTimer::singleShot(kSettling, widget, [widget] { widget->setProperty(kPending, QVariant()); });
        } else if (type == QEvent::Hide) {
            widget->setProperty(kPending, QVariant());
        } else if (event->spontaneous() && widget->property(kPending).toBool()) {
            const QWindow* handle = widget->windowHandle();
            if (handle && !handle->frameMargins().isNull())
                keepFrameOnScreen(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
