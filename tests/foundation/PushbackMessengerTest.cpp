/*
 * Checks a messenger that holds calls back and, within a burst, delivers just the latest one for a
 * selector once a pause has passed. The Receiver is the target and logs each delivery with the
 * time on a manual clock that the tests move by hand, so due times can be compared exactly without
 * waiting. A test pushes messages, advances the clock or flushes, then reads the log. The last
 * test uses real timers and the event loop instead.
 */
#include "foundation/PushbackMessenger.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

namespace {

// Q_OBJECT and Q_INVOKABLE let the methods be called by name through Qt's meta-object system. As
// the class is declared in a .cpp, the .moc include at the end is needed to link.
class Receiver : public QObject
{
    Q_OBJECT
public:
    struct Delivery
    {
        double time;
        QString what;
    };
    // May be null; deliveries are then stamped 0, as in the real-timer test.
    std::shared_ptr<QPPushbackManualClock> clock;
    std::vector<Delivery> deliveries;

    Q_INVOKABLE void takeText(const QString& text)
    {
        deliveries.push_back({ clock ? clock->now() : 0, text });
    }
    Q_INVOKABLE void takeNumber(int n)
    {
        deliveries.push_back({ clock ? clock->now() : 0, QString::number(n) });
    }
    Q_INVOKABLE void focus(QObject* object)
    {
        deliveries.push_back({ clock ? clock->now() : 0, object->objectName() });
    }
};

// Members are destroyed in reverse order, so the messenger goes before the receiver whose address
// it was given.
struct Fixture
{
    std::shared_ptr<QPPushbackManualClock> clock = std::make_shared<QPPushbackManualClock>();
    Receiver receiver;
    std::unique_ptr<QPPushbackMessenger> messenger;
    Fixture()
    {
        receiver.clock = clock;
        messenger = std::make_unique<QPPushbackMessenger>(&receiver, clock);
    }
};

} // namespace

// Each push restarts the default one-second pause: the last one, at 0.6, is due at 1.6, and only
// its text arrives.
TEST(PushbackMessenger, BurstDeliversOnceAfterThePause)
{
    Fixture f;
    for (double t : { 0.0, 0.3, 0.6 }) {
        f.clock->advanceTo(t);
        EXPECT_EQ(f.messenger->performSelector("takeText", QString::number(t)),
            QPPushbackMessenger::Result::Pushed);
    }
    f.clock->advanceTo(1.59);
    EXPECT_TRUE(f.receiver.deliveries.empty());
    // Jumping straight to 3 still logs 1.6, because the clock shows a call's due time while
    // running it.
    f.clock->advanceTo(3);
    ASSERT_EQ(f.receiver.deliveries.size(), 1u);
    EXPECT_DOUBLE_EQ(f.receiver.deliveries[0].time, 1.6);
    EXPECT_EQ(f.receiver.deliveries[0].what, "0.6");
    EXPECT_FALSE(f.messenger->isPending("takeText"));

    // Flushed before the pause: the burst's last message, once, at once.
    f.receiver.deliveries.clear();
    for (const char* text : { "x", "y", "z" })
        f.messenger->performSelector("takeText", QString::fromLatin1(text));
    f.messenger->performSelector("takeNumber", 7);
    // Flush delivers in the order pushed and must also withdraw the scheduled calls, or the
    // messages would arrive a second time at 4.0.
    f.messenger->flush();
    ASSERT_EQ(f.receiver.deliveries.size(), 2u);
    EXPECT_EQ(f.receiver.deliveries[0].what, "z");
    EXPECT_EQ(f.receiver.deliveries[1].what, "7");
    EXPECT_DOUBLE_EQ(f.receiver.deliveries[0].time, 3);
    EXPECT_FALSE(f.messenger->isPending("takeText"));
    f.clock->advanceTo(10);
    EXPECT_EQ(f.receiver.deliveries.size(), 2u) << "nothing is delivered again";
}

// Each selector keeps its own pause: takeText, last pushed at 0.4, is due at 1.4, and the
// takeNumber pushes in between do not delay it; their last, at 0.6, is due at 1.6.
TEST(PushbackMessenger, SelectorsAreHeldIndependently)
{
    Fixture f;
    f.messenger->performSelector("takeText", QStringLiteral("a"));
    f.clock->advanceTo(0.2);
    f.messenger->performSelector("takeNumber", 1);
    f.clock->advanceTo(0.4);
    f.messenger->performSelector("takeText", QStringLiteral("b"));
    f.clock->advanceTo(0.6);
    f.messenger->performSelector("takeNumber", 2);
    f.clock->advanceTo(5);
    ASSERT_EQ(f.receiver.deliveries.size(), 2u);
    EXPECT_EQ(f.receiver.deliveries[0].what, "b");
    EXPECT_DOUBLE_EQ(f.receiver.deliveries[0].time, 1.4);
    EXPECT_EQ(f.receiver.deliveries[1].what, "2");
    EXPECT_DOUBLE_EQ(f.receiver.deliveries[1].time, 1.6);
}

TEST(PushbackMessenger, MaximumPushTimeLetsMessagesThrough)
{
    Fixture f;
    // The burst starts at 0, so the push at exactly 2.0 still replaces the one before it, while
    // the push at 2.5 is past the limit and leaves "4" to arrive at 3.0.
    f.messenger->setMaxPushTime(2.0);
    for (int i = 0; i <= 9; ++i) {
        f.clock->advanceTo(0.5 * i);
        f.messenger->performSelector("takeNumber", i);
    }
    f.clock->advanceTo(10);
    // The pushes up to 2.0 s replace one another; from then on each is delivered
    // one second after it was pushed.
    std::vector<std::pair<double, QString>> expected
        = { { 3.0, "4" }, { 3.5, "5" }, { 4.0, "6" }, { 4.5, "7" }, { 5.0, "8" }, { 5.5, "9" } };
    ASSERT_EQ(f.receiver.deliveries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(f.receiver.deliveries[i].time, expected[i].first) << i;
        EXPECT_EQ(f.receiver.deliveries[i].what, expected[i].second) << i;
    }
    // The next push starts a new burst.
    f.messenger->performSelector("takeNumber", 10);
    f.clock->advanceTo(10.5);
    f.messenger->performSelector("takeNumber", 11);
    f.clock->advanceTo(20);
    // Just one more, as 11 replaces 10 within the pause. Had the old burst's start at 0 been kept,
    // both would have come through.
    ASSERT_EQ(f.receiver.deliveries.size(), expected.size() + 1);
    EXPECT_EQ(f.receiver.deliveries.back().what, "11");
}

TEST(PushbackMessenger, OwnMethodsActAtOnceAndUnknownOnesAreRefused)
{
    Fixture f;
    // setDelay belongs to the messenger, so it takes effect at once instead of being held for the
    // target.
    EXPECT_EQ(f.messenger->performSelector("setDelay", 0.25), QPPushbackMessenger::Result::PerformedNow);
    EXPECT_DOUBLE_EQ(f.messenger->delay(), 0.25);
    EXPECT_EQ(f.messenger->performSelector("noSuchMethod", 1), QPPushbackMessenger::Result::Unrecognized);
    EXPECT_TRUE(f.messenger->respondsToSelector("takeText"));
    EXPECT_TRUE(f.messenger->respondsToSelector("setMaxPushTime"));
    EXPECT_FALSE(f.messenger->respondsToSelector("noSuchMethod"));
    f.messenger->performSelector("takeText", QStringLiteral("x"));
    f.clock->advance(0.3);
    EXPECT_EQ(f.receiver.deliveries.size(), 1u);
}

TEST(PushbackMessenger, TargetAtDeliveryAndAtPush)
{
    Fixture f;
    QObject window;
    window.setObjectName("window");
    // A held perform goes to the target in force at delivery: cleared, dropped.
    f.messenger->performSelector("focus", QVariant::fromValue(&window));
    f.messenger->setTarget(nullptr);
    f.clock->advance(2);
    EXPECT_TRUE(f.receiver.deliveries.empty());

    // A forwarded message keeps the target it was addressed to.
    Receiver other;
    other.clock = f.clock;
    f.messenger->setTarget(&f.receiver);
    // The name need not be a method of the target: Receiver has no textDidChange. The cast relies
    // on the action being handed the target set at push.
    ASSERT_TRUE(f.messenger->forward("textDidChange",
        [](QObject* target) { static_cast<Receiver*>(target)->takeText(QStringLiteral("forwarded")); }));
    f.messenger->setTarget(&other);
    f.clock->advance(2);
    ASSERT_EQ(f.receiver.deliveries.size(), 1u);
    EXPECT_EQ(f.receiver.deliveries[0].what, "forwarded");
    EXPECT_TRUE(other.deliveries.empty());

    f.messenger->setTarget(nullptr);
    EXPECT_FALSE(f.messenger->forward("textDidChange", [](QObject*) {}));
}

TEST(PushbackMessenger, DestroyedMessengerDeliversNothing)
{
    Fixture f;
    f.messenger->performSelector("takeText", QStringLiteral("a"));
    f.messenger->push("other", [&] { f.receiver.takeText("b"); });
    f.messenger.reset();
    // Destruction must take the scheduled calls off the clock, which outlives the messenger and
    // would otherwise still run them.
    EXPECT_EQ(f.clock->pendingCount(), 0);
    f.clock->advance(5);
    EXPECT_TRUE(f.receiver.deliveries.empty());
}

TEST(PushbackMessenger, RealTimersDeliverOnTheEventLoop)
{
    Receiver receiver;
    // With no clock given the messenger uses real timers, which need a QCoreApplication to exist
    // already.
    QPPushbackMessenger messenger(&receiver);
    messenger.setDelay(0.01);
    messenger.performSelector("takeText", QStringLiteral("first"));
    messenger.performSelector("takeText", QStringLiteral("second"));
    QElapsedTimer timer;
    timer.start();
    while (receiver.deliveries.empty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(receiver.deliveries.size(), 1u);
    EXPECT_EQ(receiver.deliveries[0].what, "second");
}

#include "PushbackMessengerTest.moc"
