/*
 * Takes documents through opening, editing, saving, reverting, closing, the recent list and the
 * Edit menu, using real files in a temporary folder. A small text document does the reading and
 * writing and has flags that make a write fail, block or stay on the calling thread; the fixture
 * holds the controller that creates and lists the documents. Edits go through setText(), and a
 * test calls pump() after them before it looks at the change count. A synchronous save is finished
 * or showing its error when the call returns, while a background save needs a wait that runs the
 * event loop. Questions and errors appear as message boxes attached to the document's window, and
 * the tests answer them by clicking buttons.
 */
#include "platform/ui/Document.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowController.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace plat;

namespace {

// A document of one line of text, written as a file.
class TextDocument : public Document
{
    Q_OBJECT
public:
    QString text;
    // Not owned. The list must outlive every write made while this is set, and a background write
    // appends to it from its own thread.
    QStringList* log = nullptr;
    // The flags are atomic because a test touches them on the main thread while writeToUrl() may
    // be using them on another.
    std::atomic<bool> failWrites { false };
    std::atomic<bool> asyncWrites { true };
    std::atomic<bool> writeOffMainThread { false };
    // Keeps writeToUrl() waiting until a test clears it. Use it only with asyncWrites on: a write
    // on the main thread would block the very code that has to clear the flag.
    std::atomic<bool> holdWrite { false };

    void setText(const QString& t)
    {
        // The old text is registered before it is replaced, so undo calls setText() with it. That
        // call registers the text it replaces in turn, which is what redo goes back to.
        undoManager()->registerSetter(this, &TextDocument::setText, text);
        // During undo and redo the manager is the caller, so only a fresh edit names the action.
        // The Edit menu test sees the name as "Undo Typing".
        if (!undoManager()->isUndoing() && !undoManager()->isRedoing())
            undoManager()->setActionName(QStringLiteral("Typing"));
        text = t;
    }

    bool readFromUrl(const QUrl& url, const QString&, Error* error) override
    {
        QFile f(url.toLocalFile());
        // On failure the error is filled in and text keeps its old value.
        if (!f.open(QIODevice::ReadOnly)) {
            *error = Error(QStringLiteral("Test"), -1, QStringLiteral("Failed to open document."));
            return false;
        }
        text = QString::fromUtf8(f.readAll());
        return true;
    }

    bool writeToUrl(const QUrl& url, const QString&, Error* error) override
    {
        writeOffMainThread = QThread::currentThread() != qApp->thread();
        while (holdWrite)
            QThread::msleep(1);
        // Logged ahead of the failure check, so a write that is made to fail is recorded too.
        if (log)
            log->append(QStringLiteral("write"));
        if (failWrites) {
            *error = Error(QStringLiteral("Test"), -1, QStringLiteral("Failed to save document."));
            return false;
        }
        QFile f(url.toLocalFile());
        // An empty text writes 0 bytes, which counts as success; only the -1 that write() returns
        // on an error makes the result false.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
    }

    // With asyncWrites off the save runs inside the call, so a test can look for its result or its
    // error sheet right after save().
    bool canAsynchronouslyWriteToUrl(const QUrl&, const QString&, SaveOperation) const override
    {
        return asyncWrites;
    }

    void makeWindowControllers() override
    {
        auto* wc = new WindowController(this);
        addWindowController(wc);
    }
};

// Outside a running event loop processEvents() can leave deleteLater() deletions pending, so they
// are sent explicitly. The closing tests depend on this to see their QPointers become null.
void pump()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives null both when the window has no sheet and when the sheet is not a message box, so one
// check covers the two cases.
QMessageBox* sheetOn(QWidget* window)
{
    return qobject_cast<QMessageBox*>(Sheet::attachedSheet(window));
}

// Finds the button by its exact visible text and returns false if there is none, so a changed
// title fails the test. The box must not be null. The function returns straight after the click
// and does not touch the box again, since the button's handlers may have closed it.
bool press(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == title) {
            b->click();
            return true;
        }
    }
    return false;
}

struct DocumentFixture : ::testing::Test
{
    QTemporaryDir tmp;
    std::unique_ptr<DocumentController> controller;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The fixture makes its own controller, so none may be left over from an earlier test;
        // TearDown() resets it for the next one.
        ASSERT_EQ(DocumentController::sharedIfAny(), nullptr);
        controller = std::make_unique<DocumentController>();
        controller->registerDocumentType({ QStringLiteral("public.plain-text"), QStringLiteral("Text"),
            { QStringLiteral("txt") }, false, true });
        // A type for folders: the test of opening failures resolves the folder Book.pdfd to it.
        controller->registerDocumentType({ QStringLiteral("com.example.pack"), QStringLiteral("Package"),
            { QStringLiteral("pdfd") }, true, false });
        controller->setDocumentFactory([](const QString&) { return new TextDocument; });
    }
    void TearDown() override
    {
        // The documents go first, and pump() runs their deferred deletions while the controller
        // still exists.
        for (Document* d : controller->documents())
            delete d;
        pump();
        controller.reset();
    }
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    // Returns the full path, so the call can be nested, as in open(write("a.txt", "alpha")).
    QString write(const QString& name, const QByteArray& content) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path(name);
    }
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        // The marker tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The cast holds because the factory set in SetUp() makes a TextDocument whatever the type. A
    // failed open stays null through it.
    TextDocument* open(const QString& p, bool display = true)
    {
        return static_cast<TextDocument*>(controller->openDocument(QUrl::fromLocalFile(p), display));
    }
};

} // namespace

TEST_F(DocumentFixture, OpenEditUndoRedoDrivesTheChangeCountAndEditedMark)
{
    const QString file = write("a.txt", "alpha");
    TextDocument* doc = open(file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->text, QStringLiteral("alpha"));
    EXPECT_EQ(doc->fileType(), QStringLiteral("public.plain-text"));
    EXPECT_EQ(doc->displayName(), QStringLiteral("a.txt"));
    EXPECT_EQ(controller->documents(), QList<Document*> { doc });
    EXPECT_EQ(controller->recentDocumentUrls().value(0), QUrl::fromLocalFile(file));
    QWidget* window = doc->windowForSheet();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it unexpanded, so the
    // title reads the same whether or not the document is edited.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("a.txt[*]"));
    EXPECT_FALSE(doc->isDocumentEdited());

    // Two edits in one event are one change; undo and redo count it back and forth.
    doc->setText(QStringLiteral("beta"));
    doc->setText(QStringLiteral("gamma"));
    pump();
    EXPECT_EQ(doc->changeCount(), 1);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    // Both edits lie in one undo group, so a single undo goes from "gamma" past "beta" to "alpha"
    // and takes the count from 1 back to the unedited state.
    doc->undoManager()->undo();
    EXPECT_EQ(doc->text, QStringLiteral("alpha"));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    doc->undoManager()->redo();
    EXPECT_EQ(doc->text, QStringLiteral("gamma"));
    EXPECT_TRUE(doc->isDocumentEdited());

    // The same file, however spelled, is the same document.
    bool already = false;
    // The callback runs before openDocument() returns, so already can be checked without waiting.
    Document* again = controller->openDocument(QUrl::fromLocalFile(tmp.path() + "/./a.txt"), true,
        [&](Document*, bool wasOpen, const Error&) { already = wasOpen; });
    EXPECT_EQ(again, doc);
    EXPECT_TRUE(already);
    // So is the file reached through a link to its folder, opened twice.
    const QString linked = path("linked");
    ASSERT_TRUE(QFile::link(tmp.path(), linked));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(controller->openDocument(QUrl::fromLocalFile(linked + "/a.txt"), true), doc);
    EXPECT_EQ(controller->documents().size(), 1);
    // The file has been opened four times under three spellings, yet its plain path is in the
    // recent list once.
    EXPECT_EQ(controller->recentDocumentUrls().count(QUrl::fromLocalFile(file)), 1);
}

TEST_F(DocumentFixture, OpeningFailuresReportAnErrorAndOpenNothing)
{
    struct Case
    {
        QString file;
        bool create;
    };
    // Two ways to fail: a file that does not exist, and one that exists but whose extension
    // belongs to no registered type.
    for (const Case& c : { Case { "missing.txt", false }, Case { "image.png", true } }) {
        if (c.create)
            write(c.file, "x");
        Error error;
        Document* doc = controller->openDocument(
            QUrl::fromLocalFile(path(c.file)), true, [&](Document*, bool, const Error& e) { error = e; });
        EXPECT_EQ(doc, nullptr);
        EXPECT_FALSE(error.isNull()) << c.file.toStdString();
        EXPECT_TRUE(error.localizedDescription.contains(c.file));
    }
    EXPECT_TRUE(controller->documents().isEmpty());
    // A failed open must leave no trace in the recent list either.
    EXPECT_TRUE(controller->recentDocumentUrls().isEmpty());
    // A folder with the package extension is a document type of its own.
    QDir().mkpath(path("Book.pdfd"));
    EXPECT_EQ(
        controller->typeForUrl(QUrl::fromLocalFile(path("Book.pdfd"))), QStringLiteral("com.example.pack"));
    QDir().mkpath(path("Book.PDFD"));
    // A package folder's extension has to match in case, so Book.PDFD has no type. A file's
    // extension need not: X.TXT resolves to plain text, and without the file being on disk.
    EXPECT_TRUE(controller->typeForUrl(QUrl::fromLocalFile(path("Book.PDFD"))).isEmpty());
    EXPECT_EQ(
        controller->typeForUrl(QUrl::fromLocalFile(path("X.TXT"))), QStringLiteral("public.plain-text"));
}

TEST_F(DocumentFixture, SaveAsWritesOnABackgroundThreadAndCompletesOnTheMainThreadInOrder)
{
    const QString file = write("a.txt", "alpha");
    TextDocument* doc = open(file);
    QStringList log;
    doc->log = &log;
    QObject::connect(doc, &Document::fileUrlChanged,
        [&](const QUrl& u) { log << "url:" + QFileInfo(u.toLocalFile()).fileName(); });
    QObject::connect(
        doc, &Document::editedChanged, [&](bool e) { log << QStringLiteral("edited:%1").arg(e); });
    doc->setText(QStringLiteral("beta"));
    pump();
    // Drops the "edited:1" entry that the edit has just caused, so the log holds only what the
    // save does.
    log.clear();

    bool done = false;
    bool result = false;
    // Set before the save starts, so the write cannot end while the checks below look at the state
    // in between.
    doc->holdWrite = true;
    doc->saveToUrl(QUrl::fromLocalFile(path("b.txt")), QStringLiteral("public.plain-text"),
        Document::SaveOperation::SaveAs, [&](bool ok) {
            log << QStringLiteral("completion");
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            done = true;
            result = ok;
        });
    EXPECT_TRUE(doc->isSaving());
    // The window has to stay because the writer thread still needs the document: it reads text
    // only after the hold is released.
    EXPECT_FALSE(doc->windowShouldClose());
    // The user keeps working while the file is written: a second save is refused.
    bool second = true;
    // The refusal arrives through the completion, before the call returns. second starts as true
    // so that a completion that never ran would be noticed.
    doc->saveToUrl(QUrl::fromLocalFile(path("c.txt")), QStringLiteral("public.plain-text"),
        Document::SaveOperation::SaveTo, [&](bool ok) { second = ok; });
    EXPECT_FALSE(second);
    doc->holdWrite = false;
    // The completion is delivered on the main thread, so the wait has to run the event loop; a
    // plain sleep would never see done change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(result);
    EXPECT_TRUE(doc->writeOffMainThread);
    // The order is part of the contract. The URL and the edited state change only after the write,
    // and the completion comes last, so its receiver already finds the document under b.txt and
    // unedited.
    EXPECT_EQ(log, (QStringList { "write", "url:b.txt", "edited:0", "completion" }));
    EXPECT_FALSE(doc->isSaving());
    EXPECT_EQ(read(path("b.txt")), QByteArray("beta"));
    EXPECT_EQ(read(file), QByteArray("alpha"));
    // Hidden files are listed as well, so a temporary file left by the save would show up. The
    // absence of c.txt proves that the refused save wrote nothing.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), (QStringList { "a.txt", "b.txt" }));
    EXPECT_EQ(doc->windowForSheet()->windowTitle(), QStringLiteral("b.txt[*]"));

    // Save To writes a copy and leaves the document's file and state alone.
    doc->setText(QStringLiteral("gamma"));
    pump();
    // Still true from the first save; without the reset the wait below would end at once.
    done = false;
    doc->saveToUrl(QUrl::fromLocalFile(path("copy.txt")), QStringLiteral("public.plain-text"),
        Document::SaveOperation::SaveTo, [&](bool) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(read(path("copy.txt")), QByteArray("gamma"));
    EXPECT_EQ(doc->fileUrl(), QUrl::fromLocalFile(path("b.txt")));
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(DocumentFixture, ChangesMadeWhileSavingKeepTheDocumentEdited)
{
    TextDocument* doc = open(write("a.txt", "alpha"));
    doc->setText(QStringLiteral("beta"));
    pump();
    bool done = false;
    doc->holdWrite = true;
    doc->save([&](bool) { done = true; });
    // This edit falls between the start of the save and its completion. The finished save may
    // clear only the changes it began with, so the document has to stay edited.
    doc->setText(QStringLiteral("gamma"));
    pump();
    doc->holdWrite = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(DocumentFixture, AFailedSaveKeepsTheFileAndPresentsTheError)
{
    const QString file = write("a.txt", "alpha");
    TextDocument* doc = open(file);
    // Writing inside the call means that the error sheet is already up when save() returns.
    doc->asyncWrites = false;
    doc->failWrites = true;
    doc->setText(QStringLiteral("beta"));
    pump();
    bool done = false, result = true;
    doc->save([&](bool ok) {
        done = true;
        result = ok;
    });
    QMessageBox* box = sheetOn(doc->windowForSheet());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Failed to save document."));
    // The completion is held back until the user dismisses the error; the click then runs it with
    // false.
    EXPECT_FALSE(done);
    box->buttons().first()->click();
    EXPECT_TRUE(done);
    EXPECT_FALSE(result);
    EXPECT_EQ(read(file), QByteArray("alpha"));
    EXPECT_TRUE(doc->isDocumentEdited());
    // The failed write leaves "alpha" in place and no temporary file beside it, hidden or not.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "a.txt" });
}

TEST_F(DocumentFixture, RevertReadsTheFileAgainAndClearsTheUndoHistory)
{
    const QString file = write("a.txt", "alpha");
    TextDocument* doc = open(file);
    doc->setText(QStringLiteral("beta"));
    pump();
    ASSERT_TRUE(doc->undoManager()->canUndo());
    Error error;
    ASSERT_TRUE(doc->revertToContentsOfUrl(doc->fileUrl(), doc->fileType(), &error));
    EXPECT_EQ(doc->text, QStringLiteral("alpha"));
    // The old undo steps would bring back text from before the revert, so they go along with it.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isDocumentEdited());

    // The menu command asks first.
    doc->setText(QStringLiteral("gamma"));
    pump();
    UserInterfaceItem item(QStringLiteral("revertDocumentToSaved"));
    EXPECT_TRUE(doc->validateUserInterfaceItem(item));
    doc->revertDocumentToSaved();
    QMessageBox* box = sheetOn(doc->windowForSheet());
    ASSERT_TRUE(box);
    ASSERT_TRUE(press(box, QStringLiteral("Revert")));
    EXPECT_EQ(doc->text, QStringLiteral("alpha"));
    // The command is available only while there is something to revert: it was valid after the
    // edit to "gamma" and no longer is.
    EXPECT_FALSE(doc->validateUserInterfaceItem(item));
}

TEST_F(DocumentFixture, ClosingAnEditedDocumentAsksToSaveTheChanges)
{
    TextDocument* doc = open(write("a.txt", "alpha"));
    doc->asyncWrites = false;
    // A QPointer turns null when its object is destroyed, which is how the test sees that the
    // window and the document are really gone.
    QPointer<QWidget> window = doc->windowForSheet();
    QPointer<Document> guard(doc);

    // Not edited: closes at once.
    TextDocument* clean = open(write("b.txt", "b"));
    QPointer<QWidget> cleanWindow = clean->windowForSheet();
    cleanWindow->close();
    pump();
    EXPECT_TRUE(cleanWindow.isNull());
    EXPECT_EQ(controller->documents(), QList<Document*> { doc });

    doc->setText(QStringLiteral("beta"));
    pump();
    // With unsaved changes close() only raises the question. Whether the window goes is decided by
    // the button pressed.
    window->close();
    QMessageBox* box = sheetOn(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Do you want to save the changes made to the document “a.txt”?"));
    ASSERT_TRUE(press(box, Alert::localizedCancel()));
    pump();
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(guard);

    window->close();
    box = sheetOn(window);
    ASSERT_TRUE(box);
    // The write is synchronous here, so it is done within the click. The window and its document
    // are then deleted, which pump() carries out.
    ASSERT_TRUE(press(box, QStringLiteral("Save")));
    pump();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(read(path("a.txt")), QByteArray("beta"));
    EXPECT_TRUE(controller->documents().isEmpty());

    TextDocument* third = open(write("c.txt", "c"));
    third->setText(QStringLiteral("dropped"));
    pump();
    window = third->windowForSheet();
    window->close();
    ASSERT_TRUE(press(sheetOn(window), QStringLiteral("Don't Save")));
    pump();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(read(path("c.txt")), QByteArray("c"));
}

TEST_F(DocumentFixture, CurrentDocumentIsTheDocumentOfTheMainWindow)
{
    TextDocument* a = open(write("a.txt", "a"));
    TextDocument* b = open(write("b.txt", "b"));
    QWidget* wa = a->windowForSheet();
    QWidget* wb = b->windowForSheet();
    wa->activateWindow();
    // Window activation is asynchronous, so currentDocument() means something only once the window
    // system has made the window active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wa));
    EXPECT_EQ(controller->currentDocument(), a);
    wb->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wb));
    EXPECT_EQ(controller->currentDocument(), b);
    // A utility window becoming active leaves the main window as it was.
    QWidget panel(nullptr, Qt::Tool);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    EXPECT_EQ(controller->currentDocument(), b);
    // A sheet on a window counts as that window.
    EXPECT_EQ(DocumentController::documentForWindow(new QDialog(wa)), a);
}

TEST_F(DocumentFixture, RecentDocumentsAreKeptMostRecentFirstAndBounded)
{
    // The relative path is dropped when the list is loaded, which leaves old.txt alone in it.
    QStringList stored { path("old.txt"), QStringLiteral("relative/ignored.txt") };
    controller->setRecentDocumentsStore([&] { return stored; }, [&](const QStringList& l) { stored = l; });
    EXPECT_EQ(controller->recentDocumentUrls(), QList<QUrl> { QUrl::fromLocalFile(path("old.txt")) });
    for (int i = 0; i < 12; ++i)
        controller->noteNewRecentDocumentUrl(QUrl::fromLocalFile(path(QStringLiteral("%1.txt").arg(i))));
    // Noting a known file moves it to the front instead of adding it again. After the loop the ten
    // kept names run from 11 down to 2, with old, 0 and 1 pushed out; now the order is 5, 11, 10,
    // 9, 8, 7, 6, 4, 3, 2.
    controller->noteNewRecentDocumentUrl(QUrl::fromLocalFile(path("5.txt")));
    EXPECT_EQ(stored.size(), 10);
    EXPECT_EQ(stored.first(), path("5.txt"));
    EXPECT_EQ(stored.at(1), path("11.txt"));
    EXPECT_EQ(stored.count(path("5.txt")), 1);
    controller->clearRecentDocuments();
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(DocumentFixture, EditMenuUndoAndRedoReachTheDocumentThroughItsWindow)
{
    TextDocument* doc = open(write("u.txt", "alpha"));
    ASSERT_TRUE(doc);
    QWidget* window = doc->windowForSheet();
    ASSERT_TRUE(window);
    UserInterfaceItem undo(QStringLiteral("undo"));
    UserInterfaceItem redo(QStringLiteral("redo"));
    // Validation also sets the item's title, even when it returns false: with nothing to undo it
    // is the bare "Undo", and after an edit it includes the action name.
    EXPECT_FALSE(ResponderChain::validate(undo, window));
    EXPECT_EQ(undo.title(), QStringLiteral("Undo"));

    doc->setText(QStringLiteral("beta"));
    pump();
    ASSERT_TRUE(ResponderChain::validate(undo, window));
    EXPECT_EQ(undo.title(), QStringLiteral("Undo Typing"));
    EXPECT_FALSE(ResponderChain::validate(redo, window));
    // The window is where the search for a handler starts, and from there the command reaches the
    // document's undo manager.
    ASSERT_TRUE(ResponderChain::send(QStringLiteral("undo"), nullptr, window));
    EXPECT_EQ(doc->text, QStringLiteral("alpha"));
    ASSERT_TRUE(ResponderChain::validate(redo, window));
    EXPECT_EQ(redo.title(), QStringLiteral("Redo Typing"));
    ASSERT_TRUE(ResponderChain::send(QStringLiteral("redo"), nullptr, window));
    EXPECT_EQ(doc->text, QStringLiteral("beta"));
}

#include "DocumentTest.moc"
