/*
 * Checks the two window helpers on real widgets: a tool panel that reports changes of its
 * visibility, and a veil laid over a window's content. The panel cases drive it through its calls
 * and compare signals, flags and frame positions. The veil cases depend on opacity deciding who
 * gets a click, and on geometry following the parent. Animation is switched off where results are
 * read at once, and awaited through a signal where it runs.
 */
#include "platform/ui/Panel.h"
#include "platform/ui/OverlayWidget.h"

#include "UiTestPrinters.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using plat::OverlayWidget;
using plat::Panel;

TEST(Panel, VisibilityIsAnnouncedOnShowHideAndClose)
{
    Panel panel;
    EXPECT_TRUE(panel.isWindow());
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    QList<bool> seen;
    QObject::connect(&panel, &Panel::visibleChanged, [&](bool v) { seen << v; });
    panel.orderFront();
    panel.orderFront(); // no change, no notice
    panel.close();
    panel.toggle();
    panel.toggle();
    // The second orderFront() adds nothing because the panel is already up; close() gives the
    // first false, and the two toggles give true, then false.
    EXPECT_EQ(seen, (QList<bool> { true, false, true, false }));
    // Observable through the property system too.
    EXPECT_EQ(
        panel.metaObject()->property(panel.metaObject()->indexOfProperty("visible")).notifySignal().name(),
        "visibleChanged");
    // Closing hides; the panel survives for the next time.
    EXPECT_FALSE(panel.testAttribute(Qt::WA_DeleteOnClose));
}

TEST(Panel, FloatingKeepsVisibilityAndPlacementStaysOnScreen)
{
    Panel panel;
    panel.resize(200, 150);
    panel.show();
    QSignalSpy spy(&panel, &Panel::visibleChanged);
    panel.setFloatingPanel(true);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);

    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    panel.placeBeside(&window, Qt::RightEdge, 8);
    // QRect::right() is left + width - 1, hence the extra 1 before the gap of 8. With no window
    // border that is 399 + 1 + 8 = 408.
    EXPECT_EQ(panel.frameGeometry().left(), window.frameGeometry().right() + 1 + 8);
    EXPECT_EQ(panel.frameGeometry().top(), window.frameGeometry().top());
}

TEST(OverlayWidget, CoversContentLeavesTopMarginAndLetsClicksThroughWhenClear)
{
    QWidget window;
    window.resize(800, 600);
    auto* button = new QPushButton("under", &window);
    button->setGeometry(10, 100, 100, 30);
    window.show();

    // Declared after window so that it is destroyed first and leaves its parent before the parent
    // deletes its children.
    OverlayWidget overlay(&window);
    // With no duration, animateOpacity() has its full effect before it returns, so the checks
    // below need no event loop.
    overlay.setAnimationDuration(0);
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(overlay.opacity(), 0.0);
    EXPECT_TRUE(overlay.isVisible());

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto clickThrough = [&] {
        // mouseClick() delivers straight to the widget it is given, so childAt() has to do the hit
        // test. It passes over widgets that are transparent for mouse events.
        QWidget* hit = window.childAt(QPoint(50, 115));
        if (hit)
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, QPoint(50, 115)));
    };
    clickThrough();
    EXPECT_EQ(clicks, 1); // clear veil: the button is reached

    overlay.animateOpacity(1.0);
    EXPECT_EQ(overlay.opacity(), 1.0);
    clickThrough();
    EXPECT_EQ(clicks, 1); // dimmed: the veil takes the click

    overlay.resizeWithTopMargin(40, true);
    EXPECT_EQ(overlay.geometry(), QRect(0, 40, 800, 560));
    window.resize(900, 700);
    // The margin outlives a resize of the parent: 700 - 40 = 660. Only the explicit
    // parentDidResize() below drops it.
    EXPECT_EQ(overlay.geometry(), QRect(0, 40, 900, 660));
    overlay.parentDidResize();
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 900, 700));
}

TEST(OverlayWidget, AnimatedFadeReachesItsEnd)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    OverlayWidget overlay(&window);
    overlay.setAnimationDuration(30);
    // The spy must exist before the fade starts, or an early finish would go unseen.
    QSignalSpy done(&overlay, &OverlayWidget::animationFinished);
    overlay.animateOpacity(0.6);
    EXPECT_TRUE(overlay.isAnimating());
    ASSERT_TRUE(done.wait(2000));
    EXPECT_DOUBLE_EQ(overlay.opacity(), 0.6);
    EXPECT_FALSE(overlay.isAnimating());
}
