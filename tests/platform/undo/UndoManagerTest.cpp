#include "platform/undo/UndoManager.h"
#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/undo/ChangeCounter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using plat::UndoManager;

namespace {

// Ends the current "event": runs the queued calls, which close event groups.
void pump()
{
    QCoreApplication::processEvents();
}

// A model value whose setter registers its inverse, as model setters do.
struct Box
{
    UndoManager* um;
    int value = 0;
    QStringList* log = nullptr;
    QString name = QStringLiteral("Change Value");

    void setValue(int v)
    {
        um->registerSetter(this, &Box::setValue, value);
        if (log)
            *log << QStringLiteral("%1:%2%3").arg(value).arg(v).arg(um->isUndoing() ? "u"
                    : um->isRedoing()                                               ? "r"
                                                                                    : "");
        value = v;
        if (!um->isUndoing() && !um->isRedoing())
            um->setActionName(name);
    }
};

} // namespace

TEST(UndoManager, SetterRegistersItsInverseBothWays)
{
    UndoManager um;
    Box box { &um };
    QStringList log;
    box.log = &log;
    box.setValue(1);
    pump();
    box.setValue(2);
    pump();
    EXPECT_EQ(um.undoCount(), 2);
    um.undo();
    EXPECT_EQ(box.value, 1);
    EXPECT_TRUE(um.canRedo());
    um.undo();
    EXPECT_EQ(box.value, 0);
    EXPECT_FALSE(um.canUndo());
    um.redo();
    um.redo();
    EXPECT_EQ(box.value, 2);
    EXPECT_FALSE(um.canRedo());
    um.undo();
    EXPECT_EQ(box.value, 1);
    EXPECT_EQ(log, (QStringList { "0:1", "1:2", "2:1u", "1:0u", "0:1r", "1:2r", "2:1u" }));
    // A new change drops the redo history.
    box.setValue(5);
    EXPECT_FALSE(um.canRedo());
    pump();
    um.undo();
    EXPECT_EQ(box.value, 1);
}

TEST(UndoManager, GroupsByEvent)
{
    UndoManager um;
    Box a { &um }, b { &um };
    a.setValue(1);
    b.setValue(1);
    EXPECT_EQ(um.groupingLevel(), 1);
    EXPECT_TRUE(um.canUndo()); // the open event group can be undone
    pump();
    EXPECT_EQ(um.groupingLevel(), 0);
    a.setValue(2);
    pump();
    ASSERT_EQ(um.undoCount(), 2);
    um.undo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, 1);
    um.undo(); // one step for both
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);

    // undo() closes the open event group first.
    a.setValue(7);
    um.undo();
    EXPECT_EQ(a.value, 0);
    pump();
    EXPECT_EQ(um.redoCount(), 1);
}

TEST(UndoManager, ManualGroupsAcrossEventsAndNestedInEventGroup)
{
    UndoManager um;
    Box a { &um };
    // A gesture: a manual group opened with nothing open stays open across events.
    um.beginUndoGrouping();
    a.setValue(1);
    pump();
    a.setValue(2);
    pump();
    EXPECT_EQ(um.groupingLevel(), 1);
    EXPECT_FALSE(um.canUndo());
    um.undo(); // refused inside a manual group
    EXPECT_EQ(a.value, 2);
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 1);

    // A manual group inside the event group: the event group closes after it.
    a.setValue(3);
    um.beginUndoGrouping();
    a.setValue(4);
    pump(); // the event ends while the manual group is open
    EXPECT_EQ(um.groupingLevel(), 2);
    a.setValue(5);
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 2);
    a.setValue(6); // a new event group
    pump();
    EXPECT_EQ(um.undoCount(), 3);
    um.undo();
    um.undo();
    EXPECT_EQ(a.value, 2);
    um.undo();
    EXPECT_EQ(a.value, 0);

    // Unbalanced end is harmless; empty groups leave no step.
    um.endUndoGrouping();
    um.beginUndoGrouping();
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 0);
}

TEST(UndoManager, WithoutEventGroupingEachCallIsAStep)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    Box a { &um };
    a.setValue(1);
    a.setValue(2);
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 2);
    um.beginUndoGrouping();
    a.setValue(3);
    a.setValue(4);
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 3);
    um.undo();
    EXPECT_EQ(a.value, 2);
}

TEST(UndoManager, ActionNames)
{
    UndoManager um;
    Box a { &um };
    a.name = "First";
    a.setValue(1);
    um.setActionName("Last"); // the last name set names the group
    EXPECT_EQ(um.undoActionName(), "Last");
    pump();
    um.setActionName("Renamed"); // no group open: names the latest step
    EXPECT_EQ(um.undoActionName(), "Renamed");
    um.undo();
    EXPECT_EQ(um.undoActionName(), "");
    EXPECT_EQ(um.redoActionName(), "Renamed");
    um.redo();
    EXPECT_EQ(um.undoActionName(), "Renamed");
}

TEST(UndoManager, DisableCounterAndRemoveByTarget)
{
    UndoManager um;
    Box a { &um }, b { &um };
    um.disableUndoRegistration();
    um.disableUndoRegistration();
    a.setValue(1);
    um.enableUndoRegistration();
    a.setValue(2);
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    um.enableUndoRegistration();
    pump();
    EXPECT_EQ(um.undoCount(), 0);
    um.enableUndoRegistration(); // unbalanced: ignored
    EXPECT_TRUE(um.isUndoRegistrationEnabled());

    a.setValue(3);
    b.setValue(3);
    pump();
    a.setValue(4);
    pump();
    b.setValue(4);
    um.removeAllActionsWithTarget(&a);
    pump();
    EXPECT_EQ(um.undoCount(), 2); // a's own step disappeared
    um.undo();
    EXPECT_EQ(b.value, 3);
    um.undo();
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(a.value, 4);
    EXPECT_FALSE(um.canUndo());

    um.removeAllActions();
    EXPECT_FALSE(um.canRedo());
}

TEST(UndoManager, NotificationsAndSignalsInOrder)
{
    UndoManager um;
    UndoManager other;
    Box a { &um };
    QStringList seen;
    int observer;
    auto& nc = plat::NotificationCenter::defaultCenter();
    for (auto name : { plat::names::UndoManagerWillUndoChange, plat::names::UndoManagerDidUndoChange,
             plat::names::UndoManagerWillRedoChange, plat::names::UndoManagerDidRedoChange }) {
        nc.addObserver(&observer, name, &um, [&](const plat::Notification& n) {
            seen << n.name.mid(13); // after "NSUndoManager"
            EXPECT_EQ(n.sender, &um);
        });
    }
    a.setValue(1);
    pump();
    QObject::connect(&um, &UndoManager::didUndo, [&] { seen << "signal didUndo"; });
    um.undo();
    um.redo();
    Box foreign { &other };
    foreign.setValue(1);
    pump();
    other.undo(); // another manager: filtered out by sender
    nc.removeObserver(&observer);
    EXPECT_EQ(seen,
        (QStringList { "WillUndoChangeNotification", "signal didUndo", "DidUndoChangeNotification",
            "WillRedoChangeNotification", "DidRedoChangeNotification" }));
}

TEST(UndoManager, ChangeCountFollowsUndoAndRedo)
{
    UndoManager um;
    plat::ChangeCounter counter(&um);
    Box a { &um };
    QList<bool> edited;
    QObject::connect(&counter, &plat::ChangeCounter::editedChanged, [&](bool e) { edited << e; });
    a.setValue(1);
    pump();
    a.setValue(2);
    pump();
    EXPECT_EQ(counter.changeCount(), 2);
    um.undo();
    um.undo();
    EXPECT_FALSE(counter.isDocumentEdited());
    um.redo();
    EXPECT_EQ(counter.changeCount(), 1);
    counter.markClean(); // saved
    um.undo();
    EXPECT_EQ(counter.changeCount(), -1);
    a.setValue(9); // a new change after undoing past the save point
    pump();
    EXPECT_EQ(counter.changeCount(), 0);
    EXPECT_TRUE(counter.isDocumentEdited()) << "the saved state cannot come back";
    counter.markClean();
    EXPECT_FALSE(counter.isDocumentEdited());
    EXPECT_EQ(edited, (QList<bool> { true, false, true, false, true, false }));
}

TEST(UndoManager, LevelsOfUndoDropOldestSteps)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    Box a { &um };
    for (int i = 1; i <= 5; ++i)
        a.setValue(i);
    um.setLevelsOfUndo(3);
    EXPECT_EQ(um.undoCount(), 3);
    a.setValue(6);
    EXPECT_EQ(um.undoCount(), 3);
    um.undo();
    um.undo();
    um.undo();
    EXPECT_EQ(a.value, 3);
    EXPECT_FALSE(um.canUndo());
}

// A call may hold the last reference to an object that, as it goes, removes
// its own actions from the same manager (a drawing object that was taken off
// its page undoably): removing the call, clearing the history and the
// manager's own end leave a consistent manager and free everything once.
TEST(UndoManager, CallsMayRemoveActionsAsTheyGo)
{
    struct Owner
    {
        Owner(UndoManager* manager, int* count)
            : um(manager)
            , freed(count)
        {
        }
        Owner(const Owner&) = delete;
        UndoManager* um;
        int* freed;
        ~Owner()
        {
            if (um)
                um->removeAllActionsWithTarget(this);
            ++*freed;
        }
    };
    int freed = 0;
    const auto fill = [&](UndoManager& um) {
        for (int i = 0; i < 3; ++i) {
            auto owner = std::make_shared<Owner>(&um, &freed);
            // Steps of the owner itself and one that keeps it alive.
            um.registerUndo(owner.get(), [] {});
            um.registerUndo(&um, [owner] {});
            um.registerUndo(owner.get(), [] {});
            pump();
        }
    };
    const auto survivors = [](UndoManager& um) {
        int n = 0;
        while (um.canUndo()) {
            um.undo();
            ++n;
        }
        return n;
    };

    UndoManager um;
    fill(um);
    um.removeAllActionsWithTarget(&um);
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(um.undoCount(), 0); // the owners took their own steps along
    EXPECT_EQ(survivors(um), 0);

    fill(um);
    um.removeAllActions();
    EXPECT_EQ(freed, 6);
    EXPECT_FALSE(um.canUndo());

    {
        UndoManager dying;
        fill(dying);
    }
    EXPECT_EQ(freed, 9);
}
