// One drag, one undo step: what a drag registers for the values it tracked.
#include "canvas/DragUndo.h"

#include "platform/undo/UndoManager.h"

#include <QRectF>
#include <gtest/gtest.h>

namespace {

// A model object with plain setters and undoable ones that register their
// inverse, counting the undoable calls.
struct Box
{
    // Has to stay the first member: the tests build a box with `Box b { &um }`, which fills this
    // pointer and leaves the others at their defaults, the start state that the undo checks
    // expect.
    plat::UndoManager* um = nullptr;
    QRectF bounds { 0, 0, 10, 10 };
    double rotation = 0;
    int undoableSets = 0;

    void setBounds(const QRectF& r) { bounds = r; }
    void setRotation(const double& r) { rotation = r; }
    void undoableSetBounds(const QRectF& r)
    {
        // The old value is captured before the assignment below. Undo calls this same setter,
        // which registers the opposite change, and that is where redo comes from. The closure
        // keeps `this`, so a box must stay at its address while the manager can still call it.
        um->registerUndo(this, [this, old = bounds] { undoableSetBounds(old); });
        ++undoableSets;
        bounds = r;
    }
    void undoableSetRotation(const double& r)
    {
        um->registerUndo(this, [this, old = rotation] { undoableSetRotation(old); });
        ++undoableSets;
        rotation = r;
    }
};

// Call it before changing the box, since the values at that time are what undo and restore() go
// back to. The lambdas hold the box by reference, so it must outlive their use. Each track() takes
// a getter, the plain setter and the undoable setter.
void trackBox(VRL_DragUndo& drag, Box& b)
{
    drag.track<QRectF>([&b] { return b.bounds; }, [&b](const QRectF& r) { b.setBounds(r); },
        [&b](const QRectF& r) { b.undoableSetBounds(r); });
    drag.track<double>([&b] { return b.rotation; }, [&b](const double& r) { b.setRotation(r); },
        [&b](const double& r) { b.undoableSetRotation(r); });
}

struct DragCase
{
    const char* what;
    QRectF liveBounds; // where the drag leaves the bounds
    double liveRotation;
    bool registers;
    // One for each tracked value that ends up different: 2 for "moved and turned", 1 for "moved".
    int undoableSets;
};

TEST(DragUndo, ADragBecomesOneNamedStepOnlyWhenSomethingChanged)
{
    const DragCase cases[] = {
        { "press without change", QRectF(0, 0, 10, 10), 0, false, 0 },
        { "moved and back again", QRectF(0, 0, 10, 10), 0, false, 0 },
        { "moved", QRectF(5, 5, 10, 10), 0, true, 1 },
        { "turned", QRectF(0, 0, 10, 10), 30, true, 1 },
        { "moved and turned", QRectF(5, 5, 20, 10), 45, true, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::UndoManager um;
        // With grouping by event off, the single step expected for "moved and turned", which
        // registers two inverses, has to come from commit() itself.
        um.setGroupsByEvent(false);
        Box b { &um };
        VRL_DragUndo drag;
        trackBox(drag, b);
        // The live drag uses the plain setters: nothing is registered meanwhile.
        b.setBounds(QRectF(100, 100, 1, 1));
        // Overwrites the detour to (100, 100), so only the end value is compared with the start.
        b.setBounds(c.liveBounds);
        b.setRotation(c.liveRotation);
        EXPECT_EQ(um.undoCount(), 0);
        EXPECT_EQ(drag.changed(), c.registers);

        EXPECT_EQ(drag.commit(&um, "Move"), c.registers);
        EXPECT_TRUE(drag.isEmpty());
        // Read before undo() runs, because undo and redo go through the undoable setters too and
        // raise this count.
        EXPECT_EQ(b.undoableSets, c.undoableSets);
        EXPECT_EQ(b.bounds, c.liveBounds);
        EXPECT_EQ(b.rotation, c.liveRotation);
        EXPECT_EQ(um.undoCount(), c.registers ? 1 : 0);
        if (!c.registers)
            continue;
        EXPECT_EQ(um.undoActionName(), "Move");
        um.undo();
        EXPECT_EQ(b.bounds, QRectF(0, 0, 10, 10));
        EXPECT_EQ(b.rotation, 0);
        EXPECT_EQ(um.redoActionName(), "Move");
        um.redo();
        EXPECT_EQ(b.bounds, c.liveBounds);
        EXPECT_EQ(b.rotation, c.liveRotation);
    }
}

TEST(DragUndo, ADragOverSeveralObjectsIsOneStepWhicheverOfThemMoved)
{
    plat::UndoManager um;
    um.setGroupsByEvent(false);
    Box first { &um }, second { &um };
    VRL_DragUndo drag;
    trackBox(drag, first);
    trackBox(drag, second);
    second.setBounds(QRectF(3, 4, 10, 10)); // only the second one moved
    EXPECT_TRUE(drag.commit(&um, "Move Objects"));
    // Unchanged values are skipped one by one, even when another value in the same drag is
    // registered.
    EXPECT_EQ(first.undoableSets, 0);
    EXPECT_EQ(second.undoableSets, 1);
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(second.bounds, QRectF(0, 0, 10, 10));
}

TEST(DragUndo, RestoringACancelledDragRegistersNothing)
{
    plat::UndoManager um;
    Box b { &um };
    VRL_DragUndo drag;
    trackBox(drag, b);
    b.setBounds(QRectF(7, 7, 1, 1));
    b.setRotation(90);
    drag.restore();
    EXPECT_EQ(b.bounds, QRectF(0, 0, 10, 10));
    EXPECT_EQ(b.rotation, 0);
    EXPECT_EQ(b.undoableSets, 0);
    EXPECT_FALSE(um.canUndo());
    EXPECT_TRUE(drag.isEmpty());
}

TEST(DragUndo, DependentValuesAreReadBeforeAnyStartComesBack)
{
    // Two values of one object where setting the first plainly also moves
    // the second (like a line's bounds and its end point).
    plat::UndoManager um;
    um.setGroupsByEvent(false);
    Box b { &um };
    VRL_DragUndo drag;
    drag.track<QRectF>([&b] { return b.bounds; },
        [&b](const QRectF& r) {
            b.bounds = r;
            // Putting back the start bounds sets the rotation to 0. If commit() read the final
            // rotation only after that, it would find 0 instead of 33 and lose the turn.
            b.rotation = r.x();
        },
        [&b](const QRectF& r) { b.undoableSetBounds(r); });
    drag.track<double>([&b] { return b.rotation; }, [&b](const double& r) { b.setRotation(r); },
        [&b](const double& r) { b.undoableSetRotation(r); });
    // Assigned directly, so the side effect doesn't run and the rotation can end at 33, not at the
    // x of 20.
    b.bounds = QRectF(20, 0, 10, 10);
    b.rotation = 33;
    EXPECT_TRUE(drag.commit(&um, "Resize"));
    EXPECT_EQ(b.bounds, QRectF(20, 0, 10, 10));
    EXPECT_EQ(b.rotation, 33);
    um.undo();
    EXPECT_EQ(b.bounds, QRectF(0, 0, 10, 10));
    EXPECT_EQ(b.rotation, 0);
}

TEST(DragUndo, WithRegistrationOffTheFinalValuesStayUnrecorded)
{
    plat::UndoManager um;
    um.disableUndoRegistration();
    Box b { &um };
    VRL_DragUndo drag;
    trackBox(drag, b);
    b.setRotation(10);
    // The result reports a changed value, even though no undo step is recorded.
    EXPECT_TRUE(drag.commit(&um, "Rotate"));
    EXPECT_EQ(b.rotation, 10);
    EXPECT_EQ(b.undoableSets, 0);
    um.enableUndoRegistration();
    EXPECT_FALSE(um.canUndo());
}

} // namespace
