// What the canvas asks of the document's commands, in a real window: copying
// from a PDF that forbids it goes through the password gate and copies after
// the unlock; a sticky freehand sketch becomes its own undo step when Return
// finishes it, and edits made meanwhile stay undoable.
#include "canvas/VRL_PDFView.h"
#include "commands/CreationTools.h"
#include "commands/Creators.h"
#include "commands/DocumentCanvasCommands.h"
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/ResponderChain.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Finds the sheet by type among all widgets of the application, since the tests hold no pointer to
// it. Hidden sheets are skipped, so one that was answered but not yet deleted is not taken for a
// new one. Returns null when none is on screen.
VRL_EnterPasswordSheet* shownPasswordSheet()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* sheet = qobject_cast<VRL_EnterPasswordSheet*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// Fixture that owns a temporary folder, the services and one real canvas window. A test writes its
// PDF into the folder, calls open() and then drives the canvas with synthetic events. The canvas
// and commands pointers are null until open() has run.
class CanvasCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        VRL_AppServices::setupUserDefaults();
        services.setupObjectProperties();
    }
    // The canvas factory is set through a static call and would outlive the fixture, so it is
    // emptied for the next test after the window has closed.
    void TearDown() override
    {
        window.close();
        DocumentWindowController::setCanvasFactory({});
    }
    void open(const QString& path)
    {
        varnel::test::CanvasWindowSetup setup;
        // The commands are installed from a callback that receives the document, and the pointer
        // is kept because the sketch test picks its tool through it.
        setup.beforeWindow
            = [this](PDFVarnelDocument& doc) { commands = VRL_DocumentCanvasCommands::install(&doc); };
        window = varnel::test::openCanvasWindow(path, setup);
        ASSERT_TRUE(window);
        canvas = window.canvas;
        canvas->goToPage(canvas->document()->pageAtIndex(0));
        plat::EventPump::endEvent();
    }
    plat::UndoManager& undo() { return *window.doc->undoManager(); }

    // The mouse at page points of page 1.
    void mouse(QEvent::Type type, const QPointF& pagePoint, Qt::MouseButtons buttons)
    {
        // The page point is converted anew for each event, so the tests can state positions in
        // page points whatever the scroll position or zoom.
        const auto page = canvas->document()->pageAtIndex(0);
        const QPointF at = canvas->pageSpace(*page).toView(pagePoint);
        // In Qt a move has no button that caused it, so it carries NoButton and the held button
        // shows only in the buttons argument. A release names the left button as its cause while
        // buttons is already empty.
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    // Drags in two moves, through the midpoint and then to the end: from (100, 100) to (150, 150)
    // the pointer passes (125, 125).
    void stroke(const QPointF& from, const QPointF& to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        plat::EventPump::endEvent();
    }

    // Members are destroyed in reverse order, so the window goes before the services, and the
    // folder with the opened PDF is removed last.
    QTemporaryDir dir;
    VRL_AppServices services;
    varnel::test::CanvasWindow window;
    VRL_DocumentCanvasCommands* commands = nullptr;
    VRL_PDFView* canvas = nullptr;
};

TEST_F(CanvasCommands, CopyingFromAPdfThatForbidsItAsksForThePassword)
{
    const QString plain = dir.filePath(QStringLiteral("Plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("Locked.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(plain, plat::testing::makePdf({ QStringLiteral("Secret words") })));
    // No user password, owner password "master", copying forbidden.
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is not installed";
    QProcess encrypt;
    // The empty argument is the user password, which lets the file open without a prompt. The
    // double dash ends the encryption options, and the input and output paths follow it.
    encrypt.start(qpdf,
        { QStringLiteral("--encrypt"), QString(), QStringLiteral("master"), QStringLiteral("256"),
            QStringLiteral("--extract=n"), QStringLiteral("--"), plain, locked });
    // Also false when qpdf could not be started, not only after the 60 seconds have run out.
    ASSERT_TRUE(encrypt.waitForFinished(60000));
    ASSERT_EQ(encrypt.exitCode(), 0) << encrypt.readAllStandardError().toStdString();

    open(locked);
    const auto pdf = canvas->document();
    ASSERT_FALSE(pdf->allowsCopying());
    canvas->setCurrentSelection(pdf->pageAtIndex(0)->selectionForRange(0, 6));
    ASSERT_EQ(canvas->currentSelection().string(), QStringLiteral("Secret"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emptied first, so that any text found later must come from the copy under test.
    clipboard->clear();
    plat::FakeBeep beep;

    // Runs one copy and answers its sheet. The ok flag says which way the sheet is closed, not
    // whether the password is right. The copy call has to return while the sheet is still open,
    // because the same thread goes on to fill it in.
    const auto copyAndAnswer = [&](const QString& password, bool ok) {
        canvas->copy(nullptr);
        VRL_EnterPasswordSheet* sheet = nullptr;
        // The condition stores the sheet it finds, so the pointer is set once the wait succeeds.
        // After a timeout it is null, and the lambda returns before using it.
        EXPECT_TRUE(plat::EventPump::until([&] { return (sheet = shownPasswordSheet()) != nullptr; }));
        if (!sheet)
            return;
        EXPECT_EQ(sheet->message(),
            QStringLiteral(
                "Without the proper password you do not have permission to copy from this document."));
        // Nothing may reach the clipboard while the question is still open.
        EXPECT_TRUE(clipboard->text().isEmpty());
        sheet->passwordTextField()->setText(password);
        if (ok)
            sheet->accept();
        else
            sheet->reject();
        plat::EventPump::endEvent();
    };
    // A wrong password: the beep, nothing copied.
    copyAndAnswer(QStringLiteral("wrong"), true);
    EXPECT_TRUE(plat::EventPump::until([&] { return beep.count() == 1; }));
    EXPECT_TRUE(clipboard->text().isEmpty());
    EXPECT_FALSE(pdf->allowsCopying());
    // Cancel: nothing at all.
    copyAndAnswer(QStringLiteral("master"), false);
    // The right password was in the field, so this shows that cancelling decides and not the text.
    // The count stays at the one beep from the wrong password.
    EXPECT_EQ(beep.count(), 1);
    EXPECT_TRUE(clipboard->text().isEmpty());
    EXPECT_FALSE(pdf->allowsCopying());
    // The owner password: the copy runs again and takes the text.
    copyAndAnswer(QStringLiteral("master"), true);
    // No second copy call is made here: the text has to arrive from the request that opened the
    // sheet.
    EXPECT_TRUE(plat::EventPump::until([&] { return clipboard->text() == QStringLiteral("Secret"); }));
    EXPECT_EQ(beep.count(), 1);
    // Unlocked, the next copy needs no sheet.
    clipboard->clear();
    canvas->copy(nullptr);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Secret"));
    EXPECT_FALSE(shownPasswordSheet());
}

TEST_F(CanvasCommands, EachFinishedStickySketchIsItsOwnUndoStep)
{
    const QString path = dir.filePath(QStringLiteral("Sketch.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("One") })));
    open(path);
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    auto other = VRL_Rectangle::create(page, QRectF(400, 400, 40, 40));
    page->addShape(other);
    // Adding the rectangle may have left undo steps, and the count of four at the end holds only
    // from an empty stack.
    undo().removeAllActions();
    const auto sketches = [&] {
        int n = 0;
        for (const auto& object : page->pageObjects())
            n += std::dynamic_pointer_cast<VRL_FreehandSketch>(object) != nullptr;
        return n;
    };
    // Sent straight to the canvas, so the result does not depend on which widget has the focus.
    const auto returnKey = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        plat::EventPump::endEvent();
    };

    // Each round draws two strokes with a move of the rectangle between them, then presses Return.
    // The rectangle's x becomes 410 in the first round and 420 in the second.
    for (int round = 1; round <= 2; ++round) {
        {
            // Option is held only while the tool is picked, which makes it sticky. The scope ends
            // before the strokes, so they are drawn without the modifier.
            plat::ModifierKeys::ScopedOverride option(plat::ModifierKeys::Option);
            commands->creationTools()->pickTool(VRLActionTypeFreehand);
        }
        ASSERT_TRUE(canvas->stickyFreehandCreation());
        stroke(QPointF(100, 100), QPointF(150, 150));
        // An edit between the strokes is a step of its own.
        other->undoableSetBounds(QRectF(400 + 10 * round, 400, 40, 40));
        plat::EventPump::endEvent();
        stroke(QPointF(200, 100), QPointF(250, 150));
        // Until Return the page holds only the sketches of earlier rounds: none in round 1, one in
        // round 2. Afterwards the count grows by one, so both strokes belong to a single sketch.
        EXPECT_EQ(sketches(), round - 1);
        // Registration must stay on while a sketch is open, or the move made meanwhile could not
        // be undone.
        EXPECT_TRUE(undo().isUndoRegistrationEnabled());
        returnKey();
        EXPECT_EQ(sketches(), round);
        EXPECT_FALSE(canvas->creatingFreehandObject());
        EXPECT_EQ(window.doc->workingSettings().currentActionType, VRLActionTypeNone);
    }
    // Two sketches and two moves, four steps: the last sketch, then the move
    // made while it was drawn, then the first sketch.
    EXPECT_EQ(undo().undoCount(), 4);
    undo().undo();
    EXPECT_EQ(sketches(), 1);
    // Undoing the second sketch must leave the rectangle where round 2 put it.
    EXPECT_EQ(other->bounds(), QRectF(420, 400, 40, 40));
    undo().undo();
    EXPECT_EQ(other->bounds(), QRectF(410, 400, 40, 40));
    EXPECT_EQ(sketches(), 1);
    undo().undo();
    EXPECT_EQ(sketches(), 0);
}

// A text box and a free text made through their menu commands and a click on
// the page open for typing: the keys typed next become their text.
TEST_F(CanvasCommands, NewTextBoxesAndFreeTextTakeTheKeysTypedNext)
{
    VRL_TextBoxEditor::install();
    const QString path = dir.filePath(QStringLiteral("Typing.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("One") })));
    open(path);
    QWidget* window = canvas->window();
    window->activateWindow();
    // Qt reports a focus widget only while a window of the application is active, and the typing
    // below relies on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    const auto click = [&](const QPointF& at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        plat::EventPump::endEvent();
    };
    // Types into whatever has the focus, with no extra click, so the text arrives only if creating
    // the object also opened its editor.
    const auto typeAndLeave = [&] {
        QWidget* typing = QApplication::focusWidget();
        ASSERT_TRUE(typing);
        QTest::keyClicks(typing, QStringLiteral("Hello"));
        plat::EventPump::endEvent();
        // A click on an empty part of the page ends the typing.
        click(QPointF(500, 100));
    };

    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("addTextBox"), nullptr, canvas));
    click(QPointF(100, 400));
    ASSERT_EQ(page->pageObjects().size(), 1);
    const auto box = std::dynamic_pointer_cast<VRL_TextBox>(page->pageObjects().front());
    ASSERT_TRUE(box);
    typeAndLeave();
    EXPECT_EQ(box->plainText(), QStringLiteral("Hello"));

    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("addFreeTextAnnotation"), nullptr, canvas));
    click(QPointF(300, 400));
    // The text box from before counts among the page objects, not here, so the single annotation
    // is the free text.
    ASSERT_EQ(page->annotations().size(), 1u);
    const auto freeText = page->annotations().front();
    typeAndLeave();
    EXPECT_EQ(freeText->contents(), QStringLiteral("Hello"));
}

} // namespace
