// Windows kept within the screen: where a window of a given size and frame
// goes on a smaller available area, and a window left partly off it.
#include "platform/ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using plat::WindowPlacement;

TEST(WindowPlacement, FramesComeWithinTheAvailableArea)
{
    const QRect screen(0, 0, 1600, 1000);
    const QMargins frame(2, 28, 2, 2);
    struct Case
    {
        const char* what;
        QRect geometry;
        QSize minimum;
        QRect expected;
    };
    const Case cases[] = {
        { "inside stays", QRect(100, 100, 800, 600), {}, QRect(100, 100, 800, 600) },
        { "a frame from a larger screen", QRect(1800, 1200, 2400, 1500), {}, QRect(2, 28, 1596, 970) },
        { "too tall at the top", QRect(300, 0, 1100, 860), {}, QRect(300, 28, 1100, 860) },
        { "past the bottom right", QRect(900, 500, 1100, 860), {}, QRect(498, 138, 1100, 860) },
        { "left of the screen", QRect(-500, 40, 400, 300), {}, QRect(2, 40, 400, 300) },
        // A window that cannot be smaller overhangs at the right and bottom,
        // its title bar in reach.
        { "larger minimum", QRect(50, 50, 900, 700), QSize(1700, 1100), QRect(2, 28, 1700, 1100) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowPlacement::fitted(c.geometry, frame, screen, c.minimum), c.expected);
    }
    // A screen that does not start at the origin (a second monitor, a panel).
    EXPECT_EQ(WindowPlacement::fitted(QRect(0, 0, 500, 400), frame, QRect(1600, 30, 1280, 994)),
        QRect(1602, 58, 500, 400));
}

// A window the desktop put partly off the screen is moved back within it,
// keeping its size; one inside is left where it is.
TEST(WindowPlacement, AFrameLeftPartlyOffTheScreenComesBack)
{
    QWidget window(nullptr, Qt::Window);
    window.resize(720, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();

    window.move(available.x() + 40, available.y() + 50);
    const QPoint inside = window.pos();
    WindowPlacement::keepFrameOnScreen(&window);
    EXPECT_EQ(window.pos(), inside);

    window.move(available.right() - 300, available.bottom() - 200);
    QCoreApplication::processEvents();
    WindowPlacement::keepFrameOnScreen(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_EQ(window.size(), QSize(720, 420));
}
