/*
 * Covers the button bar at the edge of a split view's pane, the buttons in it and the helpers that
 * move dividers. A bar finds its split view through its parents and offers a handle for the
 * divider next to its pane. To do so it can install itself as the split view's delegate and pass
 * on to the earlier delegate what it does not answer itself. The tests build a split view of three
 * panes, hang bars into them and follow the questions along that chain. The look of the bars is
 * partly class-wide state, so the order of calls matters there.
 */
#include "foundation/widgets/SplitViews.h"
#include "foundation/widgets/AnchoredButtonBar.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Stands for the delegate a split view had before. Its answers, 42 and a 1 by 1 rectangle at the
// divider's index, are easy to recognise when they come back through a bar.
struct RecordingDelegate : TQSplitViewDelegate
{
    bool animating = false;
    int animationNotices = 0;
    bool tracksAnimation() const override { return true; }
    void setSplitViewIsAnimating(bool a) override
    {
        animating = a;
        ++animationNotices;
    }
    double constrainMinCoordinate(plat::SplitView*, double, int) override { return 42; }
    QRectF additionalEffectiveRectOfDividerAtIndex(plat::SplitView*, int divider) override
    {
        return QRectF(divider, 0, 1, 1);
    }
};

// A subclass with its own meta-object, used to see how a bar treats a button that is not exactly a
// TQAnchoredButton. Q_OBJECT in a source file is why the .moc file is included at the end.
class SubButton : public TQAnchoredButton
{
    Q_OBJECT
public:
    using TQAnchoredButton::TQAnchoredButton;
};

// A shown split view with two dividers, 0 and 1. The split view becomes the parent of the panes
// and deletes them.
struct ThreePanes
{
    plat::SplitView split { Qt::Horizontal };
    QWidget* panes[3];
    ThreePanes()
    {
        split.resize(600, 300);
        // A reference to the array element is needed, or the new widget would not be stored in
        // panes.
        for (auto*& pane : panes) {
            pane = new QWidget;
            split.addWidget(pane);
        }
        split.setSizes({ 200, 200, 200 });
        split.show();
        // Lets the layout settle, so that the tests read the panes' real positions.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(AnchoredButtonBar, HeightsPresetsAndClassWideLook)
{
    TQAnchoredButtonBar bar;
    EXPECT_TRUE(bar.isResizable());
    EXPECT_TRUE(bar.isAtBottom());
    bar.resize(120, 40);
    struct Case
    {
        // A small bar is 15 high and a normal one 23; a bar that is not at the bottom is one pixel
        // higher. The width stays as it was.
        bool small, atBottom;
        int height;
    } cases[] = { { true, true, 15 }, { false, true, 23 }, { true, false, 16 }, { false, false, 24 } };
    for (const auto& c : cases) {
        bar.setSmallButtonBar(c.small);
        bar.setIsAtBottom(c.atBottom);
        EXPECT_EQ(bar.height(), c.height);
        EXPECT_EQ(bar.width(), 120);
        // The flag belongs to the class and follows the latest setIsAtBottom call.
        EXPECT_EQ(TQAnchoredButtonBar::wasBorderedBar(), !c.atBottom);
    }
    // The buttons have no bar as parent, so their inset can only come from that class-wide flag.
    // The last case left it set; the next call to setIsAtBottom clears it, and the inset becomes
    // (1, 1).
    TQAnchoredButton bordered;
    EXPECT_EQ(bordered.topAndLeftInset(), QPointF(0, 0));
    bar.setIsAtBottom(true);
    TQAnchoredButton plain;
    EXPECT_EQ(plain.topAndLeftInset(), QPointF(1, 1));

    // The index is a preset for two flags: 0 is at the bottom and resizable, 1 at the bottom and
    // fixed, 2 and 3 neither. Although 2 and 3 set the same flags, the index is remembered as
    // given.
    bar.setSelectedIndex(2);
    EXPECT_FALSE(bar.isAtBottom());
    EXPECT_FALSE(bar.isResizable());
    bar.setSelectedIndex(3);
    EXPECT_FALSE(bar.isAtBottom());
    EXPECT_FALSE(bar.isResizable());
    EXPECT_EQ(bar.selectedIndex(), 3);
    bar.setSelectedIndex(1);
    EXPECT_TRUE(bar.isAtBottom());
    EXPECT_FALSE(bar.isResizable());
    bar.setSelectedIndex(0);
    EXPECT_TRUE(bar.isResizable());

    TQAnchoredButton tall;
    tall.setGeometry(0, 0, 60, 30);
    // The frame is limited to a height of 24, while the width of the button is taken over.
    EXPECT_EQ(tall.frame().height(), 24);
    EXPECT_EQ(tall.frame().width(), 60);
}

TEST(AnchoredButtonBar, DividerNextToTheHandle)
{
    ThreePanes t;
    auto* last = new TQAnchoredButtonBar(t.panes[2]);
    last->setGeometry(0, 277, 200, 23);
    auto* first = new TQAnchoredButtonBar(t.panes[0]);
    first->setGeometry(0, 277, 200, 23);
    // This bar sits one level deeper, not directly in a pane, and so has no nearest divider.
    auto* nested = new QWidget(t.panes[1]);
    auto* deep = new TQAnchoredButtonBar(nested);
    EXPECT_EQ(last->splitView(), &t.split);
    EXPECT_TRUE(last->isInLastSubview());
    // With three panes the last one borders divider 1 and the first one divider 0.
    EXPECT_EQ(last->dividerIndexNearestToHandle(), 1);
    EXPECT_TRUE(last->handleIsRightAligned());
    EXPECT_EQ(first->dividerIndexNearestToHandle(), 0);
    EXPECT_FALSE(first->handleIsRightAligned());
    EXPECT_EQ(deep->dividerIndexNearestToHandle(), TQNotFound);
    TQAnchoredButtonBar alone;
    EXPECT_EQ(alone.splitView(), nullptr);

    // In the last pane the divider is on the left, so the handle starts 4 pixels from the bar's
    // left end.
    EXPECT_EQ(last->resizeHandleRect().x(), 4);
    const QRectF area = last->additionalEffectiveRectOfDividerAtIndex(&t.split, 1);
    // The area is in the split view's coordinates: 15 wide, as high as the bar, starting where the
    // pane starts.
    EXPECT_EQ(area, QRectF(t.panes[2]->x(), 277, 15, 23));
    const QRectF firstArea = first->additionalEffectiveRectOfDividerAtIndex(&t.split, 0);
    // QRect::right() is the last pixel inside, hence the + 1 to get the real edge. The area is the
    // last 15 pixels of the pane.
    EXPECT_EQ(firstArea, QRectF(t.panes[0]->geometry().right() + 1 - 15, 277, 15, 23));
    // For a divider that is not its own, and with no delegate behind it, the bar returns an empty
    // rectangle.
    EXPECT_EQ(first->additionalEffectiveRectOfDividerAtIndex(&t.split, 1), QRectF());
}

TEST(AnchoredButtonBar, DelegateChain)
{
    ThreePanes t;
    RecordingDelegate document;
    t.split.setDelegate(&document);
    auto* a = new TQAnchoredButtonBar(t.panes[0]);
    auto* b = new TQAnchoredButtonBar(t.panes[2]);
    a->setupSplitViewDelegate();
    EXPECT_EQ(t.split.delegate(), a);
    EXPECT_EQ(a->splitViewDelegate(), &document);
    b->setupSplitViewDelegate();
    // The second bar goes in behind the first instead of replacing it. The order is now split
    // view, a, b, document.
    EXPECT_EQ(t.split.delegate(), a);
    EXPECT_EQ(a->splitViewDelegate(), b);
    EXPECT_EQ(b->splitViewDelegate(), &document);
    // Questions pass along the chain; each bar answers for its own handle.
    EXPECT_EQ(a->constrainMinCoordinate(&t.split, 7, 0), 42);
    // Divider 1 is not a's, so a passes the question to b, which answers with its 15-pixel handle.
    // Divider 0 asked of b goes on to the document's delegate.
    EXPECT_EQ(a->additionalEffectiveRectOfDividerAtIndex(&t.split, 1).width(), 15); // b's handle
    EXPECT_EQ(b->additionalEffectiveRectOfDividerAtIndex(&t.split, 0), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(a->tracksAnimation());
    // A bar that goes away leaves the chain whole.
    delete a;
    // The destructor links the neighbours together: without a the split view asks b, and without b
    // the original delegate again.
    EXPECT_EQ(t.split.delegate(), b);
    delete b;
    EXPECT_EQ(t.split.delegate(), &document);

    // Not installed: a bar that is not resizable, or a stacked split view.
    auto* fixed = new TQAnchoredButtonBar(t.panes[1]);
    // Has to be set before the setup call, which looks at it and leaves the split view's delegate
    // alone.
    fixed->setResizable(false);
    fixed->setupSplitViewDelegate();
    EXPECT_EQ(t.split.delegate(), &document);

    // With no delegate behind it a bar falls back on defaults: sizes may be adjusted, nothing
    // collapses, and a proposed position such as 12.5 comes back unchanged.
    TQAnchoredButtonBar free;
    EXPECT_TRUE(free.shouldAdjustSizeOfSubview(nullptr, nullptr));
    EXPECT_FALSE(free.resizeSubviewsWithOldSize(nullptr, QSize()));
    EXPECT_FALSE(free.canCollapseSubview(nullptr, nullptr));
    EXPECT_EQ(free.constrainSplitPosition(nullptr, 12.5, 0), 12.5);
}

TEST(AnchoredButtonBar, LastButtonAndDrawing)
{
    TQAnchoredButtonBar bar;
    bar.resize(200, 23);
    auto* left = new TQAnchoredButton("A", &bar);
    left->setGeometry(0, 0, 30, 23);
    auto* right = new TQAnchoredButton("B", &bar);
    right->setGeometry(30, 0, 30, 23);
    auto* sub = new SubButton("C", &bar);
    sub->setGeometry(60, 0, 30, 23);
    const QImage image = bar.grab().toImage();
    EXPECT_TRUE(left->isAtLeftEdgeOfBar());
    EXPECT_FALSE(right->isAtLeftEdgeOfBar());
    // The subclass button is the rightmost of the three and still does not count as being at the
    // right edge.
    EXPECT_FALSE(sub->isAtLeftEdgeOfBar());
    EXPECT_FALSE(sub->isAtRightEdgeOfBar());
    // The buttons end at x = 90, so x = 100 shows the bar's own top line.
    EXPECT_EQ(image.pixelColor(100, 0), QColor::fromRgbF(202 / 255.f, 202 / 255.f, 202 / 255.f));
    // The handle's dark lines near the right end.
    const QRectF handle = bar.resizeHandleRect();
    EXPECT_LT(image.pixelColor(int(handle.x()), int(handle.center().y())).lightness(), 150);
}

TEST(SplitViews, DividerViewsAndAnimation)
{
    VRL_ThinBlackDividerSplitView thin;
    EXPECT_EQ(thin.dividerThickness(), 1);
    VRL_ToggleDividerSplitView toggle;
    const int shown = toggle.dividerThickness();
    toggle.setHideDivider(true);
    // Hiding takes the divider's whole thickness away, and showing it again must bring back the
    // earlier value, which is why that was saved first.
    EXPECT_EQ(toggle.dividerThickness(), 0);
    toggle.setHideDivider(false);
    EXPECT_EQ(toggle.dividerThickness(), shown);

    ThreePanes t;
    RecordingDelegate document;
    t.split.setDelegate(&document);
    t.split.setAnimationDuration(0);
    // Moving divider 0 from about 200 to 150 must widen the second pane to the left and leave its
    // right edge, and so divider 1, in place.
    const double secondRight = t.panes[1]->geometry().right() + 1;
    catAnimateDividerAtIndex(&t.split, 0, 150);
    // Even with a duration of 0 the animation may need a turn of the event loop to finish.
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_NEAR(catPositionOfDividerAtIndex(&t.split, 0), 150, 1);
    EXPECT_NEAR(t.panes[1]->geometry().right() + 1, secondRight, 1);
    // After the animation the original delegate is in place. It was told at least twice, and the
    // last notice said that the animation is over.
    EXPECT_EQ(t.split.delegate(), &document);
    EXPECT_FALSE(document.animating);
    EXPECT_GE(document.animationNotices, 2);
    // Refused input: two dividers with one position, divider 1 named twice, and divider 2, which
    // three panes do not have.
    EXPECT_THROW(catAnimateDividerIndexes(&t.split, { 0, 1 }, { 10 }), std::invalid_argument);
    EXPECT_THROW(catAnimateDividerIndexes(&t.split, { 0, 1, 1 }, { 1, 2, 3 }), std::invalid_argument);
    EXPECT_THROW(catAnimateDividerAtIndex(&t.split, 2, 10), std::invalid_argument);
}

TEST(AnchoredButtonBar, HandleDragsTheDivider)
{
    ThreePanes t;
    auto* bar = new TQAnchoredButtonBar(t.panes[0]);
    bar->setGeometry(0, 277, 200, 23);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.split));
    const double before = t.split.positionOfDivider(0);
    // The press has to land inside the handle, whose horizontal centre is used; y = 10 lies within
    // the bar's height of 23.
    const QPoint start(int(bar->resizeHandleRect().center().x()), 10);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    // Built by hand to describe a drag: a move is caused by no button, but the left one is
    // reported as held. The global position is passed along with the local one.
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(50, 0)),
        bar->mapToGlobal(QPointF(start - QPoint(50, 0))), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start - QPoint(50, 0));
    // The divider follows the mouse 50 pixels to the left, with 2 pixels allowed for rounding and
    // the grip point.
    EXPECT_NEAR(t.split.positionOfDivider(0), before - 50, 2);
}

#include "SplitViewsTest.moc"
