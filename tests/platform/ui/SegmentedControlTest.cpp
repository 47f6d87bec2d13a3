/*
 * Drives a segmented control through mouse clicks and through its setters, and checks which
 * segments end up selected and which signals are sent. A helper builds a visible control sized to
 * its own hint, with tags that start at 100, so that a tag and an index cannot be confused. Clicks
 * are aimed with the rectangles the control reports, so the tests hold for whatever layout it
 * chooses.
 */
#include "platform/ui/SegmentedControl.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using plat::SegmentedControl;

namespace {

// Clicks six pixels left of the centre. The menu test uses this on a segment with a menu and
// expects a selection, so the point has to stay outside that segment's menu triangle.
void clickSegment(SegmentedControl& c, int i)
{
    QTest::mouseClick(&c, Qt::LeftButton, {}, c.segmentRect(i).center() - QPoint(6, 0));
}

std::unique_ptr<SegmentedControl> makeControl(int n)
{
    auto c = std::make_unique<SegmentedControl>();
    c->setSegmentCount(n);
    for (int i = 0; i < n; ++i) {
        c->setLabel(QStringLiteral("Segment %1").arg(i), i);
        c->setTag(100 + i, i);
    }
    // Sized after the labels are set, so that the hint is asked for with the final contents.
    c->resize(c->sizeHint());
    c->show();
    return c;
}

} // namespace

TEST(SegmentedControl, TrackingModesDecideWhatStaysSelected)
{
    struct Case
    {
        SegmentedControl::Tracking tracking;
        bool mono;
        QList<int> clicks;
        QList<bool> expected; // selected state of segments 0..2 afterwards
    };
    using T = SegmentedControl::Tracking;
    const QList<Case> cases = {
        { T::SelectOne, false, { 0, 2 }, { false, false, true } },
        { T::SelectOne, false, { 1, 1 }, { false, true, false } }, // clicking again keeps it
        { T::SelectAny, false, { 0, 2 }, { true, false, true } },
        { T::SelectAny, false, { 0, 0 }, { false, false, false } }, // toggles
        { T::SelectAny, true, { 0, 2 }, { false, false, true } }, // mono selection
        { T::SelectAny, true, { 2, 2 }, { false, false, false } }, // mono still deselects
        { T::Momentary, false, { 0, 1 }, { false, false, false } },
    };
    for (const auto& c : cases) {
        // Each case gets a fresh control, so no selection carries over from the one before.
        auto ctl = makeControl(3);
        ctl->setTracking(c.tracking);
        ctl->setMonoSelection(c.mono);
        QList<int> clicked;
        QObject::connect(ctl.get(), &SegmentedControl::clicked, [&](int s) { clicked << s; });
        for (int s : c.clicks)
            clickSegment(*ctl, s);
        // Every click is reported, including those that deselect a segment or, with Momentary,
        // leave nothing selected.
        EXPECT_EQ(clicked, c.clicks);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ctl->isSelected(i), c.expected[i])
                << "tracking " << int(c.tracking) << " segment " << i;
    }
}

TEST(SegmentedControl, MonoSelectionAppliesToProgrammaticSelectionAndTags)
{
    auto ctl = makeControl(3);
    ctl->setTracking(SegmentedControl::Tracking::SelectAny);
    ctl->setSelected(true, 0);
    ctl->setSelected(true, 1);
    EXPECT_TRUE(ctl->isSelected(0) && ctl->isSelected(1));
    // Two segments are selected when the mode changes; the next selection has to clear both.
    ctl->setMonoSelection(true);
    QSignalSpy spy(ctl.get(), &SegmentedControl::selectionChanged);
    ctl->setSelected(true, 2);
    // One call changes three segments, yet the signal comes once and not per segment.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(ctl->selectedSegment(), 2);
    EXPECT_FALSE(ctl->isSelected(0) || ctl->isSelected(1));
    // Tag 101 belongs to segment 1. An unknown tag such as 999 makes the call return false.
    EXPECT_TRUE(ctl->selectSegmentWithTag(101));
    EXPECT_EQ(ctl->selectedTag(), 101);
    EXPECT_FALSE(ctl->selectSegmentWithTag(999));
    // Index -1 stands for no selection, both when set and when read back.
    ctl->setSelectedSegment(-1);
    EXPECT_EQ(ctl->selectedSegment(), -1);
}

TEST(SegmentedControl, MenuOpensFromTriangleWithoutChangingSelection)
{
    auto ctl = makeControl(2);
    QMenu menu;
    menu.addAction("Variant A");
    ctl->setMenu(&menu, 1);
    // Resized again because the menu was added after makeControl had taken the size hint.
    ctl->resize(ctl->sizeHint());
    ASSERT_TRUE(ctl->menuIndicatorRect(1).isValid());
    EXPECT_FALSE(ctl->menuIndicatorRect(0).isValid());
    QSignalSpy shown(ctl.get(), &SegmentedControl::menuShown);
    QSignalSpy clicked(ctl.get(), &SegmentedControl::clicked);
    QTest::mouseClick(ctl.get(), Qt::LeftButton, {}, ctl->menuIndicatorRect(1).center());
    ASSERT_EQ(shown.count(), 1);
    // The signal carries the index of the segment whose menu opened.
    EXPECT_EQ(shown.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(menu.isVisible());
    // Opening the menu is not a click on the segment: no signal is sent and nothing gets selected.
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(ctl->selectedSegment(), -1);
    menu.hide();
    // A plain click on the segment's body still selects it.
    clickSegment(*ctl, 1);
    EXPECT_EQ(ctl->selectedSegment(), 1);
}

TEST(SegmentedControl, DoubleClickIsReportedAndDisabledSegmentsIgnoreClicks)
{
    auto ctl = makeControl(2);
    QSignalSpy dbl(ctl.get(), &SegmentedControl::doubleClicked);
    QTest::mouseDClick(ctl.get(), Qt::LeftButton, {}, ctl->segmentRect(0).center());
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 0);
    // This overload disables one segment by index, not the whole widget as
    // QWidget::setEnabled(bool) does.
    ctl->setEnabled(false, 1);
    clickSegment(*ctl, 1);
    EXPECT_FALSE(ctl->isSelected(1));
    // Every style paints.
    for (auto style : { SegmentedControl::Style::Bordered, SegmentedControl::Style::Borderless,
             SegmentedControl::Style::DivisionLess, SegmentedControl::Style::Toolbar }) {
        ctl->setStyle(style);
        // grab() renders into a pixmap and so runs the paint code. The check covers that each
        // style draws, not how it looks.
        EXPECT_FALSE(ctl->grab().isNull());
    }
}
