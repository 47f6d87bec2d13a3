// The commit of one opening of an inspector, without any window.
#include "inspectors/InspectorCommit.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// An object with undoable setters on a manager, as the model's are.
struct Thing
{
    // Not owned. It has to be set before the first undoable setter runs, since each of them
    // registers through it without a check.
    plat::UndoManager* um = nullptr;
    double opacity = 1;
    bool locked = false;
    QString name; // null: absent
    QDateTime stamped;
    // Counted because the clock in these tests is fixed: a second stamp would leave the same date
    // and go unnoticed.
    int stamps = 0;
    bool stampedWithoutName = false;

    // The reverse of a change is a call of the same setter with the old value. Running it during
    // an undo registers the opposite change, which is what makes redo work: going from 1 to 0.4
    // registers 1, and undoing that registers 0.4.
    void undoableSetOpacity(double v)
    {
        const double old = opacity;
        // The handler holds a bare `this`, so the object must stay alive and at its address for as
        // long as the manager may call it.
        um->registerUndo(this, [this, old] { undoableSetOpacity(old); });
        opacity = v;
    }
    void undoableSetLocked(bool v)
    {
        const bool old = locked;
        um->registerUndo(this, [this, old] { undoableSetLocked(old); });
        locked = v;
    }
    void undoableSetName(const QString& v)
    {
        // The copy keeps a null string null, so an undo can bring back an absent name and not just
        // an empty one.
        const QString old = name;
        um->registerUndo(this, [this, old] { undoableSetName(old); });
        name = v;
    }
};

// Offers the three kinds of value a commit handles: opacity is written straight to the object,
// while the lock and the name wait in `lockBox` and `field`. The callbacks capture `this`, so a
// Fixture must not be copied or moved.
struct Fixture
{
    plat::UndoManager um;
    Thing thing;
    VRL_InspectorCommit commit { QStringLiteral("Edit thing") };
    QString field; // the text field's text
    bool lockBox = false; // a check box that only holds the choice

    Fixture()
    {
        // With grouping by event off, only the commit itself can gather several setters into one
        // step.
        um.setGroupsByEvent(false);
        thing.um = &um;
        // undoableSetOpacity() records whatever the object holds when it is called. A live edit
        // has already overwritten the original, so the plain setter is needed to put that back
        // first; otherwise undoing 0.4 would not lead to 1.
        commit.addLive<double>(
            QStringLiteral("opacity"), [this] { return thing.opacity; },
            [this](const double& v) { thing.opacity = v; },
            [this](const double& v) { thing.undoableSetOpacity(v); });
        // A choice has two getters because the object keeps its old value until the commit; the
        // difference between the two is the edit.
        commit.addChoice<bool>(
            QStringLiteral("lock"), [this] { return thing.locked; }, [this] { return lockBox; },
            [this](const bool& v) { thing.undoableSetLocked(v); });
        commit.addText(
            QStringLiteral("name"), [this] { return thing.name; }, [this] { return field; },
            [this](const QString& v) { thing.undoableSetName(v); });
        // Marks the name as the value whose change the stamper must hear about: its flag is
        // expected true just when "name" is among the committed keys.
        commit.setUserNameKey(QStringLiteral("name"));
        commit.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
        commit.setDateStamper([this](const QDateTime& date, bool withoutName) {
            thing.stamped = date;
            thing.stampedWithoutName = withoutName;
            ++thing.stamps;
        });
    }
};

struct Case
{
    const char* what;
    std::function<void(Fixture&)> edit;
    QStringList committed;
    double opacity;
    bool locked;
    QString name;
    // Kept beside `name` because Qt treats null and empty strings as equal, so comparing the text
    // alone could not tell an absent name from an empty one.
    bool nameIsNull;
    bool withoutUserName;
};

} // namespace

TEST(InspectorCommit, EachCaseCommitsOnlyWhatChangedAsOneNamedStep)
{
    const std::vector<Case> cases = {
        { "no edit", [](Fixture&) {}, {}, 1, false, {}, true, false },
        { "absent name and empty field", [](Fixture& f) { f.field = QString(""); }, {}, 1, false, {}, true,
            false },
        { "live value set back to its original",
            [](Fixture& f) {
                // The value moves but is back at 1 when the commit runs. What counts is the
                // difference from the original, not whether something was written.
                f.thing.opacity = 0.3;
                f.thing.opacity = 1;
            },
            {}, 1, false, {}, true, false },
        { "one live edit", [](Fixture& f) { f.thing.opacity = 0.4; }, { "opacity" }, 0.4, false, {}, true,
            false },
        { "one choice", [](Fixture& f) { f.lockBox = true; }, { "lock" }, 1, true, {}, true, false },
        { "several edits",
            [](Fixture& f) {
                // The 0.2 on the way leaves no trace: 0.5 is committed, and the undo leads to 1.
                f.thing.opacity = 0.2;
                f.thing.opacity = 0.5;
                f.lockBox = true;
                f.field = QStringLiteral("Ann");
            },
            { "opacity", "lock", "name" }, 0.5, true, QStringLiteral("Ann"), false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh fixture, because a commit runs only once.
        Fixture f;
        c.edit(f);
        const QStringList committed = f.commit.commit(&f.um);
        // The order counts too: the keys are expected as they were registered, opacity, lock,
        // name.
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(f.thing.opacity, c.opacity);
        EXPECT_EQ(f.thing.locked, c.locked);
        EXPECT_EQ(f.thing.name, c.name);
        EXPECT_EQ(f.thing.name.isNull(), c.nameIsNull);
        // Without a change there must be neither a step nor a stamp, and so nothing for the undo
        // checks below to work on.
        if (committed.isEmpty()) {
            EXPECT_EQ(f.um.undoCount(), 0);
            EXPECT_EQ(f.thing.stamps, 0);
            continue;
        }
        EXPECT_EQ(f.um.undoCount(), 1);
        EXPECT_EQ(f.um.undoActionName(), QStringLiteral("Edit thing"));
        EXPECT_EQ(f.thing.stamps, 1);
        EXPECT_EQ(f.thing.stamped, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        EXPECT_EQ(f.thing.stampedWithoutName, c.withoutUserName);

        // One undo puts every value of the opening back; one redo sets them again.
        f.um.undo();
        EXPECT_EQ(f.thing.opacity, 1);
        EXPECT_FALSE(f.thing.locked);
        EXPECT_TRUE(f.thing.name.isNull());
        // Nothing left to undo shows that the single undo used up the whole commit, even with
        // three values changed.
        EXPECT_FALSE(f.um.canUndo());
        f.um.redo();
        EXPECT_EQ(f.thing.opacity, c.opacity);
        EXPECT_EQ(f.thing.locked, c.locked);
        EXPECT_EQ(f.thing.name, c.name);
    }
}

TEST(InspectorCommit, AnEmptiedFieldCommitsNoValueAndACommitRunsOnce)
{
    Fixture f;
    f.thing.name = QStringLiteral("Bob");
    // Empty but not null. The commit has to turn it into a null name, which is how this object
    // says it has none.
    f.field = QString("");
    EXPECT_EQ(f.commit.commit(&f.um), QStringList { QStringLiteral("name") });
    EXPECT_TRUE(f.thing.name.isNull());
    // The field differs from the stored name again, so the empty result below can only come from
    // the commit having run already.
    f.field = QStringLiteral("Again");
    EXPECT_TRUE(f.commit.commit(&f.um).isEmpty());
    EXPECT_EQ(f.um.undoCount(), 1);
}

TEST(InspectorCommit, WithoutStamperNoDateAndRestoreLeavesTheObjectAsItWas)
{
    plat::UndoManager um;
    um.setGroupsByEvent(false);
    Thing thing;
    thing.um = &um;
    VRL_InspectorCommit commit(QStringLiteral("Edit annotation"));
    commit.addLive<double>(
        QStringLiteral("opacity"), [&] { return thing.opacity; }, [&](const double& v) { thing.opacity = v; },
        [&](const double& v) { thing.undoableSetOpacity(v); });
    thing.opacity = 0.25;
    // The original was read when the value was added, before the 0.25 was written. It goes back
    // through the plain setter, so no undo step appears.
    commit.restoreOriginals();
    EXPECT_EQ(thing.opacity, 1);
    EXPECT_EQ(um.undoCount(), 0);
    // Restoring does not use up the commit; a later edit can still be committed.
    thing.opacity = 0.75;
    EXPECT_EQ(commit.commit(&um), QStringList { QStringLiteral("opacity") });
    EXPECT_EQ(thing.stamps, 0);
    EXPECT_EQ(um.undoActionName(), QStringLiteral("Edit annotation"));
}
