/*
 * Tests a popover that is shown inside a host window next to an anchor rectangle. The cases follow
 * its life: placement at an edge, closing by an outside press, Escape, a direct call or the end of
 * the window, and the signals sent on the way. Where one popover replaces another, the new one
 * waits for the event loop. The shared fixture provides an active window, because keyboard focus
 * and the commit of an edited field depend on it.
 */
#include "platform/ui/Popover.h"

#include "UiTestPrinters.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using plat::Popover;

namespace {

// A window filled by a canvas, so that canvas and window coordinates are the same and anchors can
// be compared with popover frames directly. The window owns both children. Tests declare it before
// the popover, which is then destroyed while the window still exists, except where the end of the
// window is the subject.
struct Host
{
    QWidget window;
    QWidget* canvas;
    QPushButton* button;
    Host()
    {
        window.resize(600, 400);
        canvas = new QWidget(&window);
        canvas->setGeometry(0, 0, 600, 400);
        button = new QPushButton("b", &window);
        button->setGeometry(500, 350, 80, 30);
        window.show();
        window.activateWindow();
        // Without an active window the line edit would not get real focus, and editingFinished
        // would not follow from losing it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// An inspector-like content: one field whose value is committed on close.
QWidget* makeContent(QLineEdit** fieldOut)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    // The fixed size makes the placement cases predictable: about 160 across and 60 down are
    // needed beside an anchor.
    content->setFixedSize(160, 60);
    *fieldOut = field;
    return content;
}

} // namespace

TEST(Popover, OutsidePressClosesAndCommitsInAboutToClose)
{
    Host host;
    QLineEdit* field = nullptr;
    Popover pop(makeContent(&field));
    QString committed;
    QStringList events;
    QObject::connect(&pop, &Popover::aboutToClose, [&] {
        events << "aboutToClose";
        // Reads the field while the popover is about to close, which is how an inspector would
        // collect its last edit.
        committed = field->text();
    });
    QObject::connect(&pop, &Popover::closed, [&] { events << "closed"; });
    QObject::connect(field, &QLineEdit::editingFinished, [&] { events << "editingFinished"; });

    pop.show(QRect(100, 100, 20, 20), host.canvas, Popover::Edge::MaxX);
    ASSERT_TRUE(pop.isShown());
    EXPECT_EQ(Popover::shownPopover(&host.window), &pop);
    field->setFocus();
    QTest::keyClicks(field, "42");

    // A press inside the popover keeps it open.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(pop.isShown());

    // The point lies well clear of the popover, which starts at x = 120 beside its anchor, and of
    // the button in the corner.
    QTest::mouseClick(host.canvas, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(pop.isShown());
    EXPECT_EQ(committed, "42");
    // The order matters: the field finishes editing before aboutToClose, so a handler of that
    // signal sees the final value. Each event occurs once.
    EXPECT_EQ(events, (QStringList { "editingFinished", "aboutToClose", "closed" }));
    EXPECT_EQ(Popover::shownPopover(&host.window), nullptr);
}

TEST(Popover, EscapeClosesAndVetoKeepsItOpen)
{
    Host host;
    QLineEdit* field = nullptr;
    Popover pop(makeContent(&field));
    bool allow = false;
    // The handler reads allow by reference, so the same popover can first refuse and then accept.
    pop.setShouldCloseHandler([&] { return allow; });
    pop.show(QRect(10, 10, 10, 10), host.canvas, Popover::Edge::MaxY);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(pop.isShown());
    allow = true;
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(pop.isShown());

    // Application-defined popovers ignore outside presses.
    pop.setBehavior(Popover::Behavior::ApplicationDefined);
    pop.show(QRect(10, 10, 10, 10), host.canvas, Popover::Edge::MaxY);
    QTest::mouseClick(host.canvas, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(pop.isShown());
    // The handler is still installed, but allow has been true since the second Escape.
    pop.close();
    EXPECT_FALSE(pop.isShown());
}

TEST(Popover, SecondPopoverOpensOnlyAfterTheFirstHasClosed)
{
    Host host;
    QLineEdit *f1 = nullptr, *f2 = nullptr;
    Popover first(makeContent(&f1)), second(makeContent(&f2));
    QStringList order;
    QObject::connect(&first, &Popover::closed, [&] { order << "first closed"; });
    QObject::connect(&second, &Popover::aboutToShow, [&] { order << "second shows"; });

    first.show(QRect(50, 50, 10, 10), host.canvas, Popover::Edge::MaxX);
    // Showing the second popover closes the first at once, but its own appearance is put off. In
    // between, neither is shown and the second is pending.
    second.show(QRect(200, 50, 10, 10), host.canvas, Popover::Edge::MaxX);
    EXPECT_FALSE(first.isShown());
    EXPECT_FALSE(second.isShown());
    EXPECT_TRUE(second.isPendingShow());
    // Runs the queued show; without a turn of the event loop the second popover would stay
    // pending.
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.isShown());
    EXPECT_EQ(order, (QStringList { "first closed", "second shows" }));
    EXPECT_EQ(Popover::shownPopover(&host.window), &second);

    // Closing before the pending show happens cancels it.
    first.show(QRect(50, 50, 10, 10), host.canvas, Popover::Edge::MaxX);
    // The second popover is still up, so the show just requested is only pending. close() has to
    // withdraw it, or processEvents() would bring it up.
    first.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(first.isShown());
}

TEST(Popover, PlacementUsesPreferredEdgeThenFallsBackAndStaysInWindow)
{
    Host host;
    QLineEdit* field = nullptr;
    Popover pop(makeContent(&field));
    struct Case
    {
        QRect anchor;
        Popover::Edge preferred;
        Popover::Edge expected;
    };
    // The window is 600 x 400. An anchor at x = 100 leaves 100 to its left, less than 160; one
    // ending at 579 leaves 20 to its right; one at y = 10 leaves 10 above, less than 60. Each time
    // the opposite edge is taken.
    const QList<Case> cases = {
        { QRect(100, 150, 20, 20), Popover::Edge::MaxX, Popover::Edge::MaxX },
        { QRect(100, 150, 20, 20), Popover::Edge::MinX, Popover::Edge::MaxX }, // no room on the left
        { QRect(560, 150, 20, 20), Popover::Edge::MaxX, Popover::Edge::MinX }, // no room on the right
        { QRect(300, 10, 20, 20), Popover::Edge::MinY, Popover::Edge::MaxY },
        { QRect(300, 200, 20, 20), Popover::Edge::MinY, Popover::Edge::MinY },
    };
    for (const auto& c : cases) {
        // The popover is not closed between cases, so show() must also move one that is already
        // up, and do so before it returns.
        pop.show(c.anchor, host.canvas, c.preferred);
        const QRect g = pop.frameGeometry();
        EXPECT_EQ(pop.edge(), c.expected);
        EXPECT_TRUE(host.window.rect().contains(g)) << g.x() << "," << g.y();
        switch (c.expected) {
        case Popover::Edge::MaxX:
            // QRect::right() is the last column inside the anchor, so the popover touches it
            // without overlap: 119 + 1 = 120.
            EXPECT_EQ(g.left(), c.anchor.right() + 1);
            break;
        case Popover::Edge::MinX:
            EXPECT_EQ(g.right(), c.anchor.left() - 1);
            break;
        case Popover::Edge::MaxY:
            EXPECT_EQ(g.top(), c.anchor.bottom() + 1);
            break;
        case Popover::Edge::MinY:
            EXPECT_EQ(g.bottom(), c.anchor.top() - 1);
            break;
        }
    }
    pop.close();
}

TEST(Popover, ClosingTheWindowClosesThePopoverAndKeepsItsContent)
{
    QLineEdit* field = nullptr;
    // Declared outside the block so that it outlives the window it is shown in.
    Popover pop(makeContent(&field));
    int closedCount = 0;
    QObject::connect(&pop, &Popover::closed, [&] { ++closedCount; });
    {
        // The block's end destroys the window while the popover is open. The popover must close,
        // report it once, and keep its content from being deleted with the window.
        Host host;
        pop.show(QRect(10, 10, 10, 10), host.canvas, Popover::Edge::MaxX);
        ASSERT_TRUE(pop.isShown());
    }
    EXPECT_FALSE(pop.isShown());
    EXPECT_EQ(closedCount, 1);
    ASSERT_NE(pop.contentWidget(), nullptr);
    // It can be shown again in another window.
    Host other;
    pop.show(QRect(10, 10, 10, 10), other.canvas, Popover::Edge::MaxX);
    EXPECT_TRUE(pop.isShown());
    // The field pointer from the start is still valid, since the content was kept and not rebuilt.
    EXPECT_TRUE(field->isVisible());
    pop.close();
}
