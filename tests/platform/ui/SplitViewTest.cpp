/*
 * Exercises a horizontal split view with three panes: reading and setting divider positions,
 * animating them, dragging them within a delegate's limits, locking a pane and painting the
 * dividers. Positions are pixels from the view's left edge, and divider i sits after pane i. Drags
 * and resizes are announced with a divider index through the delegate, a signal and the
 * notification center, and the tests listen on each of these.
 */
#include "platform/ui/SplitView.h"

#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using plat::SplitView;

namespace {

struct ThreePanes
{
    SplitView view { Qt::Horizontal };
    QWidget *a = new QWidget, *b = new QWidget, *c = new QWidget;
    ThreePanes()
    {
        view.setDividerThickness(1);
        view.addWidget(a);
        view.addWidget(b);
        view.addWidget(c);
        view.resize(600, 300);
        view.show();
        // The panes and two one-pixel dividers fill the width exactly: 100 + 1 + 300 + 1 + 198 =
        // 600, so the splitter has nothing to scale.
        view.setSizes({ 100, 300, 198 });
    }
};

struct RecordingDelegate : plat::SplitViewDelegate
{
    // These defaults let any position that is not negative through, so a test sets only the limits
    // it needs.
    double minPos = 0, maxPos = 1e9;
    QList<bool> animating;
    QList<int> resized;
    double constrainMinCoordinate(SplitView*, double proposed, int) override
    {
        return qMax(proposed, minPos);
    }
    double constrainMaxCoordinate(SplitView*, double proposed, int) override
    {
        return qMin(proposed, maxPos);
    }
    // Opts in to the setSplitViewIsAnimating() calls recorded below.
    bool tracksAnimation() const override { return true; }
    void setSplitViewIsAnimating(bool a) override { animating << a; }
    void splitViewDidResizeSubviews(SplitView*, int divider) override { resized << divider; }
};

} // namespace

TEST(SplitView, DividerPositionsAreTheFarEdgesOfThePanes)
{
    ThreePanes t;
    EXPECT_EQ(t.view.positionOfDivider(0), 100);
    // First pane, first divider and second pane: 100 + 1 + 300 = 401.
    EXPECT_EQ(t.view.positionOfDivider(1), 401);
    t.view.setPositionOfDivider(150, 0);
    EXPECT_EQ(t.a->width(), 150);
    EXPECT_EQ(t.view.positionOfDivider(0), 150);
}

TEST(SplitView, AnimationReachesItsEndAndKeepsTheNextPaneFarEdge)
{
    ThreePanes t;
    // QRect::right() is the last pixel inside, so pane b, from 101 with width 300, ends at 400.
    // Afterwards it starts at 201 and still ends at 400, which leaves it 200 wide.
    const int bRight = t.b->geometry().right();
    RecordingDelegate d;
    t.view.setDelegate(&d);
    t.view.setAnimationDuration(40);
    QSignalSpy done(&t.view, &SplitView::animationFinished);
    t.view.animateDivider(0, 200);
    EXPECT_TRUE(t.view.isAnimating());
    EXPECT_EQ(t.view.delegate(), nullptr); // constraints are off while animating
    ASSERT_TRUE(done.wait(2000));
    EXPECT_FALSE(t.view.isAnimating());
    // The delegate comes back once the animation is over, and it was told of both the start and
    // the end.
    EXPECT_EQ(t.view.delegate(), &d);
    EXPECT_EQ(d.animating, (QList<bool> { true, false }));
    EXPECT_EQ(t.a->geometry().x(), 0);
    EXPECT_EQ(t.a->width(), 200);
    EXPECT_EQ(t.b->geometry().left(), 201);
    EXPECT_EQ(t.b->geometry().right(), bRight);

    // To the far end: the pane after the divider shrinks to nothing.
    t.view.setAnimationDuration(0);
    // With a duration of zero the move is complete on return, so the sizes are read without
    // waiting. The target lies beyond the last place for a one-pixel divider, 599, and the pane is
    // left with width 0.
    t.view.animateDividers({ 1 }, { 600 });
    EXPECT_EQ(t.view.sizes().at(2), 0);
}

TEST(SplitView, AnimationRejectsInconsistentArguments)
{
    ThreePanes t;
    // The refused arguments are, in turn, two dividers with one position, a divider named twice,
    // and index 2 where three panes have only dividers 0 and 1.
    EXPECT_THROW(t.view.animateDividers({ 0, 1 }, { 10 }), std::invalid_argument);
    EXPECT_THROW(t.view.animateDividers({ 0, 1, 1 }, { 10, 20, 30 }), std::invalid_argument);
    EXPECT_THROW(t.view.animateDivider(2, 10), std::invalid_argument);
    EXPECT_FALSE(t.view.isAnimating());
}

TEST(SplitView, DragsFollowTheDelegateAndAnnounceTheDivider)
{
    ThreePanes t;
    RecordingDelegate d;
    d.minPos = 80;
    d.maxPos = 250;
    t.view.setDelegate(&d);
    QList<qint64> posted;
    auto& nc = plat::NotificationCenter::defaultCenter();
    nc.addObserver(
        &t.view, QString(plat::names::SplitViewDidResizeSubviews), &t.view, [&](const plat::Notification& n) {
            // The default of -1 keeps a missing key from passing as divider 0.
            posted << n.userInfo.value(QString(plat::names::SplitViewDividerIndexKey), -1).toLongLong();
        });
    // The delegate's limits hold the divider between 80 and 250: a drag to 20 stops at max(20, 80)
    // = 80, and one to 400 at min(400, 250) = 250.
    t.view.dragDivider(0, 20);
    EXPECT_EQ(t.view.positionOfDivider(0), 80);
    t.view.dragDivider(0, 400);
    EXPECT_EQ(t.view.positionOfDivider(0), 250);

    // A real drag on the handle goes through the same path.
    QSplitterHandle* h = t.view.handle(1);
    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(0, 10));
    // The event reports the left button as held, as during a drag. It moves 200 pixels left, from
    // 250 to 50, which the delegate raises to 80.
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 10), h->mapToGlobal(QPointF(-200, 10)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h, &move);
    QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(-200, 10));
    EXPECT_EQ(t.view.positionOfDivider(0), 80);
    // Only the first three entries are compared, one for each drag; further notices are not ruled
    // out.
    EXPECT_EQ(d.resized.mid(0, 3), (QList<int> { 0, 0, 0 }));
    EXPECT_EQ(posted.mid(0, 3), (QList<qint64> { 0, 0, 0 }));
    // The observer writes to a local list, so it is removed before that list goes.
    nc.removeObserver(&t.view);
}

TEST(SplitView, LockedPaneKeepsItsSizeWhenTheViewResizes)
{
    ThreePanes t;
    t.view.setPaneLocked(0, true);
    QList<int> notices;
    QObject::connect(&t.view, &SplitView::didResizeSubviews, [&](int d) { notices << d; });
    t.view.resize(800, 300);
    EXPECT_EQ(t.a->width(), 100);
    // The locked pane keeps its 100 pixels and the dividers take 2, so the other two panes share
    // 698.
    EXPECT_EQ(t.view.sizes().at(1) + t.view.sizes().at(2), 800 - 100 - 2);
    EXPECT_FALSE(notices.isEmpty());
    // An index of -1 marks a change that came from resizing the view and not from a divider.
    EXPECT_EQ(notices.last(), -1);
    t.view.setPaneLocked(0, false);
    EXPECT_FALSE(t.view.isPaneLocked(0));
}

TEST(SplitView, CustomDividerPainterIsUsed)
{
    ThreePanes t;
    QList<int> painted;
    t.view.setDividerThickness(6);
    t.view.setDividerPainter([&](QPainter& p, const QRect& r, int divider) {
        p.fillRect(r, Qt::black);
        painted << divider;
    });
    t.view.grab();
    // Dividers may be painted in any order and more than once, so the list is reduced to its
    // distinct indices.
    std::sort(painted.begin(), painted.end());
    painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
    EXPECT_EQ(painted, (QList<int> { 0, 1 }));
}
