/*
 * Exercises the segmented control and its cells: which segments stay selected, where the control
 * sits in its parent, and what the cells paint. The painting tests render into a white image and
 * look at pixels, so a mark is found by being darker than its surroundings. The toolbar cell's
 * shape and image name come from static functions and are checked without a control.
 */
#include "foundation/widgets/SegmentedControls.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>

TEST(SegmentedControls, MonoSelection)
{
    VRL_SegmentedControl control;
    control.setSegmentCount(3);
    // With this tracking mode the selections add up, which gives the single-selection mode below
    // something to override.
    control.setTracking(plat::SegmentedControl::Tracking::SelectAny);
    control.setSelected(true, 0);
    control.setSelected(true, 1);
    control.setSelected(true, 2);
    EXPECT_TRUE(control.isSelected(0) && control.isSelected(1) && control.isSelected(2));
    // From now on selecting a segment clears the others, even though the tracking mode is
    // unchanged. Selecting 0, 1 and 2 in turn leaves just segment 2.
    control.setMonoSelection(true);
    control.setSelected(true, 0);
    control.setSelected(true, 1);
    control.setSelected(true, 2);
    EXPECT_FALSE(control.isSelected(0));
    EXPECT_FALSE(control.isSelected(1));
    EXPECT_TRUE(control.isSelected(2));
}

TEST(SegmentedControls, StaysCentred)
{
    QWidget parent;
    parent.resize(600, 100);
    auto* control = new VRL_SegmentedControl(&parent);
    control->setGeometry(10, 20, 200, 24);
    parent.show();
    parent.resize(800, 100);
    QCoreApplication::processEvents();
    // The parent is now 800 wide and the control 200, so it is centred at (800 - 200) / 2 = 300.
    // The starting x of 10 is given up, while y and the size are kept.
    EXPECT_EQ(control->x(), 300);
    EXPECT_EQ(control->y(), 20);
    // The qualified name makes sure that QWidget's width is asked, whatever the control's own
    // class declares under that name.
    EXPECT_EQ(control->QWidget::width(), 200);
}

TEST(SegmentedControls, ToolbarCell)
{
    const QRectF frame(0, 0, 40, 24);
    // The arguments are the segment, the number of segments and the frame. Points 0.1 from a
    // corner fall outside a rounded corner and inside a square one. A single segment is rounded
    // only on the left, the last of three only on the right, and a middle one on neither side.
    const QPainterPath single = VRL_ToolbarSegmentedCell::wellShape(0, 1, frame);
    EXPECT_TRUE(single.contains(QPointF(39.9, 0.1))); // square on the right
    EXPECT_FALSE(single.contains(QPointF(0.1, 0.1))); // rounded on the left
    const QPainterPath last = VRL_ToolbarSegmentedCell::wellShape(2, 3, frame);
    EXPECT_TRUE(last.contains(QPointF(0.1, 0.1)));
    EXPECT_FALSE(last.contains(QPointF(39.9, 0.1)));
    const QPainterPath middle = VRL_ToolbarSegmentedCell::wellShape(1, 3, frame);
    EXPECT_TRUE(middle.contains(QPointF(0.1, 0.1)) && middle.contains(QPointF(39.9, 0.1)));

    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    TQRegisterImage("testTool", image);
    TQRegisterImage("testToolSelected", image);
    // This image has no registered "Selected" partner, so asking for its selected form gives back
    // the plain name.
    TQRegisterImage("otherTool", image);
    EXPECT_EQ(VRL_ToolbarSegmentedCell::imageNameForSegment("testTool", true), "testToolSelected");
    EXPECT_EQ(VRL_ToolbarSegmentedCell::imageNameForSegment("testTool", false), "testTool");
    // A name that already ends in "Selected" does not get the ending twice.
    EXPECT_EQ(VRL_ToolbarSegmentedCell::imageNameForSegment("testToolSelected", true), "testToolSelected");
    EXPECT_EQ(VRL_ToolbarSegmentedCell::imageNameForSegment("otherTool", true), "otherTool");
}

TEST(SegmentedControls, DivisionLessTriangleOnlyWithAMenu)
{
    VRL_SegmentedControl control;
    control.setSegmentCount(2);
    control.setWidth(40, 0);
    control.setWidth(40, 1);
    control.resize(80, 24);
    QMenu menu;
    control.setMenu(&menu, 1);
    control.setCell(std::make_unique<VRL_DivisionLessSegmentedCell>());
    QImage image(80, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Passing DrawChildren alone leaves out the window background, so pixels the control does not
    // paint keep the white fill.
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Tells whether a rectangle has at least one pixel darker than 200 in lightness. Edges are cut
    // to whole pixels, and the right and bottom ones are left out.
    auto darkIn = [&](const QRectF& r) {
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                if (image.pixelColor(x, y).lightness() < 200)
                    return true;
        return false;
    };
    // Both segments have the same cell and width; the menu on segment 1 is the only difference, so
    // it alone accounts for the triangle.
    EXPECT_FALSE(darkIn(VRL_DivisionLessSegmentedCell::triangleRect(QRectF(control.segmentRect(0)))));
    EXPECT_TRUE(darkIn(VRL_DivisionLessSegmentedCell::triangleRect(QRectF(control.segmentRect(1)))));
}

TEST(SegmentedControls, SegmentedCellHighlightsTheSelectedSegment)
{
    VRL_SegmentedControl control;
    control.setSegmentCount(2);
    control.setWidth(40, 0);
    control.setWidth(40, 1);
    control.resize(80, 24);
    control.setSelected(true, 1);
    control.setCell(std::make_unique<VRL_SegmentedCell>());
    QImage image(80, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int x1 = control.segmentRect(1).center().x(), x0 = control.segmentRect(0).center().x();
    // The highlight may be faint, so anything just below white is enough; the unselected segment
    // must be exactly white. Row 12 is the middle of the 24-pixel height.
    EXPECT_LT(image.pixelColor(x1, 12).lightness(), 250);
    EXPECT_EQ(image.pixelColor(x0, 12), QColor(Qt::white));
}
