/*
 * Exercises the cursor registry and the override stack of plat::Cursors: lookup by name, pixmap
 * cursors added at run time, and pushes and pops on top of QGuiApplication's own override cursors.
 */
#include "platform/ui/Cursors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>

using plat::Cursors;

TEST(Cursors, StandardNamesMapToShapes)
{
    EXPECT_EQ(Cursors::named("crosshair").shape(), Qt::CrossCursor);
    EXPECT_EQ(Cursors::named("IBeam").shape(), Qt::IBeamCursor);
    EXPECT_EQ(Cursors::named("resizeUpDown").shape(), Qt::SizeVerCursor);
    EXPECT_EQ(Cursors::named("resizeUphill").shape(), Qt::SizeBDiagCursor);
    // An unknown name yields the arrow, so contains() is what tells a missing cursor from a real
    // arrow.
    EXPECT_EQ(Cursors::named("no such cursor").shape(), Qt::ArrowCursor);
    EXPECT_FALSE(Cursors::contains("no such cursor"));
}

TEST(Cursors, CustomCursorRegistersWithClampedHotSpot)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    EXPECT_FALSE(Cursors::registerCursor(QString(), pm, { 0, 0 }));
    EXPECT_FALSE(Cursors::registerCursor("pencil", QPixmap(), { 0, 0 }));
    ASSERT_TRUE(Cursors::registerCursor("pencil", pm, { 40, -3 }));
    const QCursor c = Cursors::named("pencil");
    EXPECT_EQ(c.shape(), Qt::BitmapCursor);
    // Pixel positions in the 16 by 16 pixmap run from 0 to 15, so the requested (40, -3) is
    // clamped to (15, 0).
    EXPECT_EQ(c.hotSpot(), QPoint(15, 0));
    EXPECT_TRUE(Cursors::names().contains("pencil"));
    Cursors::unregisterCursor("pencil");
    EXPECT_FALSE(Cursors::contains("pencil"));
}

TEST(Cursors, StackNeverPopsCursorsItDidNotPush)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Cursors::push(Cursors::crosshair());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    Cursors::pop();
    Cursors::pop(); // one more than pushed: ignored
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(Cursors::stackDepth(), 0);
    // Takes off the wait cursor set at the start, which would otherwise stay on for the tests that
    // follow.
    QGuiApplication::restoreOverrideCursor();
}
