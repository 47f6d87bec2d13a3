/*
 * Runs dialogs as sheets attached to a window and checks that the completion is called once with
 * the right code, however the sheet ends: by the dialog itself, by Sheet::end, by the window
 * closing or being destroyed, or by the deletion of the alert behind it. A window shows one sheet
 * at a time, and a later one waits its turn. Alerts and presented errors are message boxes run
 * through the same mechanism. Release of a dialog is deferred, so tests deliver the pending
 * deletions themselves, as no event loop runs here.
 */
#include "platform/ui/Sheet.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Error.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

using plat::Alert;
using plat::Sheet;

namespace {

struct Recorder
{
    QList<int> codes;
    // The returned function keeps a pointer to this recorder, so the recorder has to outlive the
    // sheet it is passed to.
    std::function<void(int)> fn()
    {
        return [this](int c) { codes.append(c); };
    }
};

} // namespace

TEST(Sheet, CompletionRunsOnceWithTheCodeAndDialogIsReleased)
{
    QWidget window;
    window.show();
    Recorder rec;
    // The QPointer turns null when the dialog is deleted, which is how the test sees the release.
    QPointer<QDialog> dialog = new QDialog;
    Sheet::begin(dialog, &window, rec.fn());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The dialog was created without a parent; begin() gave it the window.
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(Sheet::attachedSheet(&window), dialog.data());

    dialog->done(Sheet::OK);
    dialog->done(Sheet::Cancel); // a second end reports nothing
    // Code 7 is ignored as well, since the sheet has already ended; only the first code is kept.
    Sheet::end(dialog, 7);
    EXPECT_EQ(rec.codes, QList<int> { Sheet::OK });
    EXPECT_FALSE(Sheet::isActive(dialog));
    EXPECT_EQ(Sheet::attachedSheet(&window), nullptr);
    // deleteLater() takes effect only when its event is delivered, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(Sheet, ClosingOrDestroyingTheWindowEndsTheSheetOnce)
{
    Recorder closed, destroyed;
    {
        QWidget window;
        window.show();
        auto* dialog = new QDialog;
        Sheet::begin(dialog, &window, closed.fn());
        // Closing ends the sheet within this call. The window's destruction at the end of the
        // block must not report a second time, which the size check after both blocks covers.
        window.close();
        EXPECT_EQ(closed.codes, QList<int> { Sheet::Aborted });
        EXPECT_FALSE(dialog->isVisible());
    }
    {
        auto* window = new QWidget;
        window->show();
        Sheet::begin(new QDialog, window, destroyed.fn(), Sheet::Ownership::Keep);
        // Destroys the window without closing it first, the other way a sheet can lose its window.
        delete window;
    }
    EXPECT_EQ(closed.codes.size(), 1);
    EXPECT_EQ(destroyed.codes, QList<int> { Sheet::Aborted });
}

TEST(Sheet, SecondSheetWaitsForTheFirstAndKeptDialogsCanBeginAgain)
{
    QWidget window;
    window.show();
    QList<QString> order;
    // These dialogs live on the stack, so they need Ownership::Keep; with the default the sheet
    // would delete them when it ends.
    QDialog first, second;
    Sheet::begin(
        &first, &window, [&](int c) { order << QStringLiteral("first %1").arg(c); }, Sheet::Ownership::Keep);
    Sheet::begin(
        &second, &window, [&](int c) { order << QStringLiteral("second %1").arg(c); },
        Sheet::Ownership::Keep);
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    // A sheet that is still waiting counts as active although it is not visible.
    EXPECT_TRUE(Sheet::isActive(&second));

    // The waiting sheet appears within this call, with no trip through the event loop.
    Sheet::end(&first, Sheet::OK);
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(Sheet::attachedSheet(&window), &second);
    second.reject();
    // QDialog's accept gives 1 and reject gives 0, and Sheet::OK is 1 too. The order shows that
    // the second sheet reported after the first.
    EXPECT_EQ(order, (QList<QString> { "first 1", "second 0" }));

    // A kept dialog begins again with a new completion.
    Sheet::begin(
        &first, &window, [&](int c) { order << QStringLiteral("again %1").arg(c); }, Sheet::Ownership::Keep);
    first.accept();
    EXPECT_EQ(order.last(), "again 1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Sheet, WithoutWindowTheSheetIsApplicationModal)
{
    Recorder rec;
    auto* dialog = new QDialog;
    Sheet::begin(dialog, nullptr, rec.fn());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    Sheet::end(dialog, Sheet::OK);
    EXPECT_EQ(rec.codes, QList<int> { Sheet::OK });
}

TEST(Alert, ButtonsAnswerTheirPositionCodes)
{
    QWidget window;
    window.show();
    struct Case
    {
        QStringList buttons;
        int press; // code of the button to press, or 0 for Escape
        int expected;
    };
    // Codes follow the order in which buttons are added: in the first row "Don’t Save" comes third
    // and answers ThirdButton, and in the second row Escape picks "Cancel", which answers
    // SecondButton.
    const QList<Case> cases = {
        { { "Save", "Cancel", "Don’t Save" }, Sheet::ThirdButton, Sheet::ThirdButton },
        { { "Save", "Cancel", "Don’t Save" }, 0, Sheet::SecondButton }, // Escape presses "Cancel"
        { { "Replace", "Keep" }, Sheet::FirstButton, Sheet::FirstButton },
        { {}, 0, Sheet::FirstButton }, // the lone "OK" answers Escape too
    };
    for (const auto& c : cases) {
        auto* alert = new Alert;
        alert->setTitle("PDF Varnel");
        alert->setMessageText("Message");
        for (const auto& b : c.buttons)
            alert->addButton(b);
        QList<int> codes;
        alert->beginSheet(&window, [&](int code) { codes << code; });
        QMessageBox* box = alert->messageBox();
        // The box is available once beginSheet() has returned, and the checks below need it.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "PDF Varnel");
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        if (c.press)
            alert->pressButton(c.press);
        else
            QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(codes, QList<int> { c.expected }) << c.buttons.join(",").toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(Alert, DeletedWhileItsSheetIsUpEndsTheSheet)
{
    // Covers both a sheet on a window and one that has no window.
    for (const bool withWindow : { true, false }) {
        QWidget window;
        window.show();
        auto* alert = new Alert;
        alert->setMessageText("Message");
        QList<int> codes;
        alert->beginSheet(withWindow ? &window : nullptr, [&](int code) { codes << code; });
        const QPointer<QMessageBox> box = alert->messageBox();
        ASSERT_TRUE(box);
        delete alert;
        // The box goes together with the alert at once: no deferred deletions are delivered in
        // between.
        EXPECT_TRUE(box.isNull());
        EXPECT_EQ(codes, QList<int> { Sheet::Aborted });
    }
}

TEST(Error, PresentErrorShowsDescriptionAndReasonAsSheet)
{
    QWidget window;
    window.show();
    plat::Error underlying("Disk", 28, "No space left on device.");
    plat::Error err("PDF Varnel Error Domain", -2, "Failed to save document.", "Reason: unknown.");
    err.setUnderlying(underlying);
    // The error's own reason takes precedence over the underlying error, which still appears in
    // toString().
    EXPECT_EQ(err.informativeText(), "Reason: unknown.");
    EXPECT_TRUE(err.toString().contains("No space left"));

    bool ended = false;
    plat::presentError(&window, err, [&] { ended = true; });
    auto* box = qobject_cast<QMessageBox*>(Sheet::attachedSheet(&window));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Failed to save document.");
    EXPECT_EQ(box->informativeText(), "Reason: unknown.");
    // presentError() returns while the box is open; the callback waits for a button.
    EXPECT_FALSE(ended);
    box->buttons().first()->click();
    EXPECT_TRUE(ended);

    plat::Error bare("D", 1, "Top");
    bare.setUnderlying(underlying);
    // Without a reason of its own, the error falls back to the description of the underlying one.
    EXPECT_EQ(bare.informativeText(), "No space left on device.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
