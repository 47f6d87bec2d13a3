/*
 * Checks two adapters over an undo manager: one mirrors its step names and availability in a pair
 * of actions, the other turns a text document's edits into steps of the manager and routes an
 * editor's undo keys to it. Event grouping is switched off in each manager, so a registration
 * counts as a step at once and no test has to run the event loop between edits.
 */
#include "platform/undo/TextUndoBridge.h"
#include "platform/undo/UndoActions.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

using plat::UndoManager;

TEST(UndoActions, TitlesAndEnabledFollowTheManager)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    plat::UndoActions actions(&um);
    EXPECT_EQ(actions.undoAction()->text(), "Undo");
    EXPECT_FALSE(actions.undoAction()->isEnabled());
    int value = 0;
    um.registerUndo(&value, [&] { value = 0; });
    um.setActionName("Move");
    EXPECT_EQ(actions.undoAction()->text(), "Undo Move");
    EXPECT_TRUE(actions.undoAction()->isEnabled());
    actions.undoAction()->trigger();
    EXPECT_EQ(actions.undoAction()->text(), "Undo");
    EXPECT_EQ(actions.redoAction()->text(), "Redo"); // the undo call registered nothing
    actions.setTitles("Annuler", "Annuler %1", "Rétablir", "Rétablir %1");
    EXPECT_EQ(actions.undoAction()->text(), "Annuler");

    UndoManager other;
    other.setGroupsByEvent(false);
    other.registerUndo(&value, [] {});
    other.setActionName("Typing");
    actions.setUndoManager(&other);
    // The titles belong to the actions, not to the manager: the French pattern set above outlives
    // the switch, and its %1 takes the new manager's step name.
    EXPECT_EQ(actions.undoAction()->text(), "Annuler Typing");
    // The second manager is declared after the actions and so destroyed before them; by then they
    // no longer point to it.
    actions.setUndoManager(nullptr);
    EXPECT_FALSE(actions.undoAction()->isEnabled());
}

TEST(TextUndoBridge, TypingStepsLiveInTheManager)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    QTextDocument doc;
    plat::TextUndoBridge bridge(&doc, &um);
    QTextCursor cursor(&doc);
    cursor.insertText("Hello");
    cursor.insertText(" world"); // may merge into one document step
    cursor.insertBlock();
    cursor.insertText("Second");
    ASSERT_TRUE(um.canUndo());
    EXPECT_EQ(um.undoActionName(), "Typing");
    // Merging makes the exact number uncertain, so it is remembered here and the redo side must
    // later hold just as many.
    const int steps = um.undoCount();
    EXPECT_GE(steps, 2);

    while (um.canUndo())
        um.undo();
    EXPECT_EQ(doc.toPlainText(), "");
    EXPECT_EQ(um.redoCount(), steps);
    EXPECT_EQ(um.redoActionName(), "Typing");
    while (um.canRedo())
        um.redo();
    EXPECT_EQ(doc.toPlainText(), "Hello world\nSecond");

    // Another change shares the history; the typing steps can be dropped by target.
    int other = 0;
    um.registerUndo(&other, [&] { other = -1; });
    um.removeAllActionsWithTarget(&doc);
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(other, -1);
    EXPECT_EQ(doc.toPlainText(), "Hello world\nSecond");
}

TEST(TextUndoBridge, EditorShortcutsGoToTheManager)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    QTextDocument doc;
    plat::TextUndoBridge bridge(&doc, &um);
    // A plain object is enough, since sendEvent runs installed event filters first. It ignores
    // keys itself, so a changed text proves that the filter acted.
    QObject editor;
    bridge.interceptShortcuts(&editor);
    QTextCursor(&doc).insertText("abc");
    QKeyEvent undoKey(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(&editor, &undoKey);
    EXPECT_EQ(doc.toPlainText(), "");
    QKeyEvent redoKey(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(&editor, &redoKey);
    EXPECT_EQ(doc.toPlainText(), "abc");
    // False lets the event travel on to the editor; true would swallow ordinary typing.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(bridge.eventFilter(&editor, &plain));
}
