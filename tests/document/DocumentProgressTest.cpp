// The busy and progress state of a document: request counting of the top
// ribbon, busy periods, wrap-up, Cancel and the views it drives.
#include "document/DocumentProgress.h"

#include "platform/testing/EventPump.h"
#include "platform/ui/OverlayWidget.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// One call and the state expected right after it: whether the ribbon is shown and how many
// requests are outstanding.
struct Step
{
    const char* what;
    std::function<void(DocumentProgress&)> act;
    bool shown;
    int requests;
};

// Each row: a sequence of calls and the state after each.
struct Scenario
{
    const char* name;
    std::vector<Step> steps;
};

void show(DocumentProgress& p)
{
    p.showProgressRibbonAnimated(false);
}
void hide(DocumentProgress& p)
{
    p.hideTopRibbonAnimated(false);
}

} // namespace

TEST(DocumentProgress, TopRibbonRequestCounting)
{
    // A hide without a show still counts, down to -2 in the third scenario, so three shows are
    // needed to reach 1, though the first already shows the ribbon. While busy, a hide uses up its
    // request but the ribbon stays, even at 0; ending the busy period then takes it down. After
    // setClosing() the count falls to 0 and the ribbon stays as it is.
    const std::vector<Scenario> scenarios = {
        { "one caller", { { "show", show, true, 1 }, { "hide", hide, false, 0 } } },
        { "two callers, first hides",
            { { "show A", show, true, 1 }, { "show B", show, true, 2 }, { "hide A", hide, true, 1 },
                { "hide B", hide, false, 0 } } },
        { "hide while not shown goes below zero, next hiding hide resets",
            { { "hide", hide, false, -1 }, { "hide", hide, false, -2 }, { "show", show, true, -1 },
                { "show", show, true, 0 }, { "show", show, true, 1 }, { "hide", hide, false, 0 } } },
        { "hide while busy keeps it up and uses a request",
            { { "busy", [](DocumentProgress& p) { p.beginLongWindedOperation(); }, false, 0 },
                { "show", show, true, 1 }, { "other show", show, true, 2 }, { "other hide", hide, true, 1 },
                { "own hide while busy", hide, true, 0 },
                { "end busy, hide", [](DocumentProgress& p) { p.endLongWindedOperation(false); }, false,
                    0 } } },
        { "closing: hides only count",
            { { "show", show, true, 1 }, { "closing", [](DocumentProgress& p) { p.setClosing(); }, true, 1 },
                { "hide", hide, true, 0 } } },
    };
    for (const Scenario& sc : scenarios) {
        DocumentProgress p;
        for (const Step& st : sc.steps) {
            st.act(p);
            EXPECT_EQ(p.isTopRibbonShown(), st.shown) << sc.name << " / " << st.what;
            EXPECT_EQ(p.topRibbonOutstandingRequests(), st.requests) << sc.name << " / " << st.what;
        }
    }
}

TEST(DocumentProgress, SecondShowKeepsTheTabOfTheFirst)
{
    DocumentProgress p;
    QStackedWidget ribbon;
    ribbon.addWidget(new QWidget);
    ribbon.addWidget(new QWidget);
    p.attachViews(&ribbon, nullptr, nullptr);
    // This first show picks tab 1. The progress ribbon asked for next must not switch the page
    // while the first request is outstanding.
    p.showTopRibbonForTabAtIndex(1, false);
    p.showProgressRibbonAnimated(false);
    EXPECT_EQ(p.topRibbonTab(), 1);
    EXPECT_EQ(ribbon.currentIndex(), 1);
}

TEST(DocumentProgress, BusyPeriodClearsAndSetsFlags)
{
    DocumentProgress p;
    int busyChanges = 0;
    QObject::connect(&p, &DocumentProgress::busyChanged, [&](bool) { ++busyChanges; });
    p.setUserCancelRequested(true);
    p.beginLongWindedOperation();
    EXPECT_TRUE(p.longWindedOperationInProgress());
    EXPECT_FALSE(p.userCancelRequested()) << "a new operation starts uncancelled";
    p.setUserCancelRequested(true);
    EXPECT_TRUE(p.userCancelRequested());
    p.endLongWindedOperation(false);
    EXPECT_FALSE(p.longWindedOperationInProgress());
    EXPECT_FALSE(p.userCancelRequested());
    EXPECT_EQ(busyChanges, 2);
}

TEST(DocumentProgress, WrapUpHidesLaterUnlessANewRequestCame)
{
    DocumentProgress p;
    p.setWrapUpDelay(30);
    p.beginLongWindedOperation();
    p.showProgressRibbonWithMinValue(0, 10, false);
    // True asks for a wrap-up: the operation ends now, but the ribbon stays for the delay. With
    // false, as in the veil test below, it goes at once.
    p.endLongWindedOperation(true);
    EXPECT_TRUE(p.isTopRibbonShown()) << "the ribbon stays while wrapping up";
    EXPECT_FALSE(p.isAnimatingBar());
    ASSERT_TRUE(plat::EventPump::until([&] { return !p.isTopRibbonShown(); }, 5000));
    EXPECT_EQ(p.topRibbonOutstandingRequests(), 0);

    // A second operation that starts during the wrap-up keeps it up.
    p.beginLongWindedOperation();
    p.showProgressRibbonWithMinValue(0, 10, false);
    p.endLongWindedOperation(true);
    p.beginLongWindedOperation();
    p.showProgressRibbonWithMinValue(0, 5, false);
    ASSERT_TRUE(plat::EventPump::until([&] { return !p.isWrappingUp(); }, 5000));
    EXPECT_TRUE(p.isTopRibbonShown());
    // Two shows were made and one request is left: the first wrap-up has used its own and not the
    // second operation's.
    EXPECT_EQ(p.topRibbonOutstandingRequests(), 1);
    p.endLongWindedOperation(true);
    ASSERT_TRUE(plat::EventPump::until([&] { return !p.isTopRibbonShown(); }, 5000));
}

TEST(DocumentProgress, DrivesBarLabelVeilAndCancel)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ribbon = new QStackedWidget;
    auto* view = new VRL_ProgressView;
    ribbon->addWidget(view);
    layout->addWidget(ribbon);
    layout->addWidget(new QWidget, 1);
    window.resize(600, 400);
    auto* veil = new plat::OverlayWidget(&window);
    veil->setAnimationDuration(0);
    // A child of a hidden window does not report itself visible, so the window is shown first.
    // That makes the check after attachViews() mean that attaching hides the ribbon.
    window.show();

    DocumentProgress p;
    p.setAnimationDuration(0);
    p.attachViews(ribbon, view, veil);
    EXPECT_FALSE(ribbon->isVisible());

    p.beginLongWindedOperation();
    p.showProgressRibbonWithMinValue(0, 4, false);
    EXPECT_TRUE(ribbon->isVisible());
    EXPECT_DOUBLE_EQ(veil->opacity(), DocumentProgress::BusyVeilOpacity);
    // The veil starts one pixel above the ribbon's lower edge, so the ribbon with its Cancel
    // button stays uncovered but for that line.
    EXPECT_EQ(veil->topMargin(), DocumentProgress::RibbonHeight - 1);

    // Values from a worker thread arrive on the main thread.
    QThread* worker = QThread::create([&] {
        p.setProgressValue(3);
        p.setProgressText(QStringLiteral("Page 3 of 4"));
    });
    worker->start();
    // Blocks the main thread until the worker is done, which the thread object needs before its
    // deletion. The text then arrives as until() runs the main thread's events.
    worker->wait();
    delete worker;
    ASSERT_TRUE(plat::EventPump::until([&] { return view->progressLabel()->text() == "Page 3 of 4"; }));
    // Value 3 in the range 0 to 4 is 0.75, shown as 750 on a bar counted in thousandths.
    EXPECT_EQ(view->progressBar()->value(), 750);

    bool cancelled = false;
    QObject::connect(&p, &DocumentProgress::cancelRequested, [&] { cancelled = true; });
    view->cancelButton()->click();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(p.userCancelRequested());

    p.setupAndShowProgressRibbonWithInitialText(QStringLiteral("Working"));
    // QProgressBar shows a busy indicator when minimum and maximum are both 0. The operation's
    // first show is still outstanding, hence two requests.
    EXPECT_EQ(view->progressBar()->maximum(), 0) << "indeterminate bar";
    EXPECT_EQ(p.topRibbonOutstandingRequests(), 2);

    p.hideTopRibbonAnimated(false);
    // One hide against two shows leaves a request open; ending without a wrap-up takes the ribbon
    // down all the same.
    p.endLongWindedOperation(false);
    EXPECT_FALSE(p.isTopRibbonShown());
    EXPECT_FALSE(ribbon->isVisible());
    EXPECT_DOUBLE_EQ(veil->opacity(), 0.0);
    EXPECT_EQ(veil->topMargin(), 0);

    // An operation that leaves the window usable shows its ribbon without
    // the veil, and tells each text it shows.
    QStringList told;
    QObject::connect(&p, &DocumentProgress::progressTextChanged, [&](const QString& t) { told << t; });
    // False leaves out the veil for this operation only. Busy state and ribbon work as usual.
    p.beginLongWindedOperation(false);
    p.setupAndShowProgressRibbonWithInitialText(QStringLiteral("Reading"));
    EXPECT_TRUE(ribbon->isVisible());
    EXPECT_TRUE(p.longWindedOperationInProgress());
    EXPECT_DOUBLE_EQ(veil->opacity(), 0.0);
    p.setProgressText(QStringLiteral("Step (1)"));
    // The initial text is told as well as the later one; texts from before are missing because the
    // connection was made after them.
    EXPECT_EQ(told, (QStringList { QStringLiteral("Reading"), QStringLiteral("Step (1)") }));
    p.endLongWindedOperation(false);
    // The next operation veils as before.
    p.beginLongWindedOperation();
    p.showProgressRibbonWithMinValue(0, 1, false);
    EXPECT_DOUBLE_EQ(veil->opacity(), DocumentProgress::BusyVeilOpacity);
    p.hideTopRibbonAnimated(false);
    p.endLongWindedOperation(false);
}

// A window taken apart while its ribbon slides: the slide goes with the
// ribbon instead of running on and driving a widget that no longer exists.
TEST(DocumentProgress, ASlideEndsWithItsRibbon)
{
    DocumentProgress p;
    p.setAnimationDuration(40);
    // Both turns use the same progress object, so each has to leave it without outstanding
    // requests for the next.
    for (const bool in : { true, false }) {
        SCOPED_TRACE(in ? "sliding in" : "sliding out");
        auto* ribbon = new QStackedWidget;
        auto* view = new VRL_ProgressView;
        ribbon->addWidget(view);
        ribbon->show();
        p.attachViews(ribbon, view, nullptr);
        if (in) {
            p.showProgressRibbonAnimated(true);
        } else {
            p.showProgressRibbonAnimated(false);
            p.hideTopRibbonAnimated(true);
        }
        // Slides under way, the progress's own and the ribbon's.
        QPointer<QStackedWidget> alive(ribbon);
        // Looks in both places where a slide can have its parent. The ribbon is skipped once
        // deleted, when the QPointer is null; finished animations may still exist, so only running
        // ones count.
        const auto running = [&] {
            QList<QAbstractAnimation*> all = p.findChildren<QAbstractAnimation*>();
            if (alive)
                all += alive->findChildren<QAbstractAnimation*>();
            return std::count_if(all.cbegin(), all.cend(),
                [](const QAbstractAnimation* a) { return a->state() == QAbstractAnimation::Running; });
        };
        // Shows that a slide is really under way; otherwise the 0 after the deletion would prove
        // nothing.
        ASSERT_EQ(running(), 1);
        delete ribbon;
        EXPECT_EQ(running(), 0);
        // Losing the ribbon does not change the logical state: shown after a slide in, hidden
        // after a slide out.
        EXPECT_EQ(p.isTopRibbonShown(), in);
        if (!in)
            p.showProgressRibbonAnimated(false);
        // The calls must still work without a ribbon. The slide out had already used its request,
        // so that turn needs the extra show for this hide to bring the count back to 0 instead of
        // -1.
        p.hideTopRibbonAnimated(false);
    }
}
