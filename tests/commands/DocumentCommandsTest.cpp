// The commands as the menus run them: gate, panel, worker.
#include "commands/DocumentCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Returns the first visible widget of the type, or null, so that it can be polled until a window
// appears. It walks child widgets too, and skips hidden ones, such as a sheet that has been
// dismissed but not yet deleted.
template <class T> T* shownTopLevel()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs the commands on a document without a window, calling them directly and answering their
// panels in code.
class DocumentCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    // A fatal assertion here leaves only this helper, not the test that called it, and it is also
    // why the helper has to return void.
    void openFile(const QString& path)
    {
        plat::Error error;
        ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        document.setFileUrl(QUrl::fromLocalFile(path));
        commands = VRL_DocumentCommands::install(&document);
        // The outcome is stored before the flag is raised, so a test that has seen the flag can
        // read a complete outcome.
        commands->onFinished = [this](const VRL_FilesOutcome& o) {
            outcome = o;
            finished = true;
        };
    }
    // Chooses the out folder in the command's folder panel.
    void chooseOut()
    {
        auto* panel = qobject_cast<plat::OpenPanel*>(commands->currentPanel());
        ASSERT_TRUE(panel);
        // The folder shown when Open is pressed is the one chosen.
        panel->setDirectory(out);
        panel->open();
    }

    QTemporaryDir dir;
    QString out;
    PDFVarnelDocument document;
    VRL_DocumentCommands* commands = nullptr;
    VRL_FilesOutcome outcome;
    // A flag is enough, since these tests wait for one finished command each.
    bool finished = false;
};

// The commands in a document window, chosen as its menus choose them.
class DocumentCommandsInWindow : public ::testing::Test
{
protected:
    // Six pages let the tests select some in the middle and at the end; selectThumbnails waits for
    // exactly this number.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString path = dir.filePath(QStringLiteral("Report.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            path, plat::testing::makePdf({ "Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6" })));
        document = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(document->initWithContentsOfUrl(
            QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        commands = VRL_DocumentCommands::install(document);
        commands->onFinished = [this](const VRL_FilesOutcome& o) {
            outcome = o;
            // Counted and not just flagged, so that a test running two commands can tell the
            // second result from the first.
            ++finished;
        };
        document->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(document->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 900);
        document->showWindows();
        // The later helpers use both lists without checking them, so the setup ends only when they
        // exist.
        ASSERT_TRUE(plat::EventPump::until([&] { return wc->pagesListView() && wc->thumbnailView(); }));
    }
    // Message boxes go first. One left open, such as the text export's closing message, could be
    // found by shownTopLevel in a later test and taken for its own.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->close();
        if (document) {
            document->close();
            plat::EventPump::endEvent();
        }
    }
    // The thumbnails tab, as a click on its segment shows it, with the pages
    // at the indexes selected.
    void selectThumbnails(std::initializer_list<int> rows)
    {
        // The signal is emitted by hand with segment index 1, which brings up the thumbnails in
        // place of the page list.
        emit wc->activeListSegmentedControl()->clicked(1);
        plat::PDFThumbnailView* thumbs = wc->thumbnailView();
        // The thumbnails may not be filled at once, and item(row) needs them all to be there
        // before rows are selected.
        ASSERT_TRUE(plat::EventPump::until([&] { return thumbs->isVisible() && thumbs->count() == 6; }));
        // Clearing first makes the call set the selection exactly, and an empty list then means no
        // page at all.
        thumbs->clearSelection();
        for (int row : rows)
            thumbs->item(row)->setSelected(true);
        plat::EventPump::endEvent();
    }
    // Sends the command through the window as a menu would, and returns the panel it opened, or
    // null when that is not a save panel. The expectation inside is non-fatal because a function
    // that returns a value cannot use the fatal kind.
    plat::SavePanel* chooseFromMenu(const QString& command)
    {
        // The panel of the command before has gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(plat::ResponderChain::send(command, nullptr, wc->window()));
        return qobject_cast<plat::SavePanel*>(commands->currentPanel());
    }
    // Waits for at least this many results since the start of the test, not since the last call,
    // so the second command waits for 2.
    bool waitForFinished(int count)
    {
        return plat::EventPump::until([&] { return finished >= count; }, 60000);
    }

    QTemporaryDir dir;
    QString out;
    QPointer<PDFVarnelDocument> document;
    VRL_DocumentCommands* commands = nullptr;
    DocumentWindowController* wc = nullptr;
    VRL_FilesOutcome outcome;
    int finished = 0;
};

} // namespace

TEST_F(DocumentCommandsInWindow, ExportSelectedPagesTakesTheSelectionOfTheListThatShows)
{
    // A row of the page list is selected; the thumbnails then show with
    // pages 3 and 6 selected.
    wc->pagesListView()->selectRow(0);
    selectThumbnails({ 2, 5 });
    // Indexes count from zero, so 2 and 5 are pages 3 and 6. Row 0, still selected in the hidden
    // page list, must not appear.
    EXPECT_EQ(document->selectedPageIndexes(), QList<qint64>({ 2, 5 }));

    plat::SavePanel* panel = chooseFromMenu(QStringLiteral("exportSelectedPages"));
    ASSERT_TRUE(panel);
    // Read before the name is replaced, as this is the suggestion made from the document's file
    // name.
    EXPECT_EQ(panel->nameFieldStringValue(), QStringLiteral("Selected Pages from Report.pdf"));
    panel->setDirectory(out);
    panel->setNameFieldStringValue(QStringLiteral("Chosen.pdf"));
    panel->save();
    ASSERT_TRUE(waitForFinished(1));
    EXPECT_TRUE(outcome.ok);
    const QString written = QDir(out).filePath(QStringLiteral("Chosen.pdf"));
    EXPECT_TRUE(plat::testing::qpdfCheck(written).passed());
    const auto pdf = VRL_PDFDocument::fromFile(written);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 2);
    // Checks content as well as count: the right pages were taken, and in the order of the
    // document.
    EXPECT_TRUE(pdf->pageAtIndex(0)->string().contains(QStringLiteral("Page 3")));
    EXPECT_TRUE(pdf->pageAtIndex(1)->string().contains(QStringLiteral("Page 6")));

    // No page selected: the export is refused with its alert, no file.
    selectThumbnails({});
    EXPECT_TRUE(document->selectedPageIndexes().isEmpty());
    // The panel opens even with nothing selected. The refusal comes only after saving, as a second
    // finished result that is not ok.
    panel = chooseFromMenu(QStringLiteral("exportSelectedPages"));
    ASSERT_TRUE(panel);
    panel->setDirectory(out);
    panel->setNameFieldStringValue(QStringLiteral("None.pdf"));
    panel->save();
    ASSERT_TRUE(waitForFinished(2));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.localizedDescription, QStringLiteral("Export Error"));
    EXPECT_EQ(
        outcome.error.localizedFailureReason, QStringLiteral("You first need to select pages to export."));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("None.pdf"))));
}

TEST_F(DocumentCommandsInWindow, TextExportEndsWithItsMessage)
{
    plat::SavePanel* panel = chooseFromMenu(QStringLiteral("exportText"));
    ASSERT_TRUE(panel);
    panel->setDirectory(out);
    panel->setNameFieldStringValue(QStringLiteral("Report.txt"));
    panel->save();
    ASSERT_TRUE(waitForFinished(1));
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("Report.txt"))));
    QMessageBox* box = nullptr;
    // The message may appear after the result has been reported, so it is waited for separately.
    // The assignment inside the condition keeps the box for the check below.
    ASSERT_TRUE(plat::EventPump::until([&] { return (box = shownTopLevel<QMessageBox>()) != nullptr; }));
    EXPECT_EQ(box->text(), QStringLiteral("Text export has finished."));
}

TEST_F(DocumentCommands, MenuCommandsReachTheDocument)
{
    const QString path = dir.filePath(QStringLiteral("Report.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "a", "b" })));
    openFile(path);
    // Installing again hands back the existing object, so repeated calls do not give a document
    // two sets of commands.
    EXPECT_EQ(VRL_DocumentCommands::install(&document), commands);
    // Every listed name must be answered by the document, otherwise a menu item for it would reach
    // nothing.
    for (const QString& name : VRL_DocumentCommands::commandNames())
        EXPECT_TRUE(plat::ResponderChain::respondsTo(&document, name)) << name.toStdString();
}

TEST_F(DocumentCommands, EvenOddRunsFromItsFolderPanel)
{
    const QString path = dir.filePath(QStringLiteral("Report.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "1", "2", "3" })));
    openFile(path);
    commands->splitIntoEvenOddPages();
    chooseOut();
    ASSERT_TRUE(plat::EventPump::until([&] { return finished; }, 60000));
    EXPECT_TRUE(outcome.ok);
    // Three pages still give two files: pages 1 and 3 in the odd one, page 2 in the even one.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    // The operation must have ended along with the result, since validation keeps menu items off
    // while one is running.
    EXPECT_FALSE(document.longWindedOperationInProgress());

    const QString odd = QDir(out).filePath(QStringLiteral("Report [Odd Pages].pdf"));
    EXPECT_TRUE(plat::testing::qpdfCheck(odd).passed());
}

TEST_F(DocumentCommands, PasswordGateAsksThenRunsTheCommandAgain)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("enc-aes256-acrobat-owner-only.pdf"));
    // Without the sample file there is nothing to test, so the test is skipped and not failed.
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    openFile(entry->path);
    // Stands in for the system beep and counts the calls, which gives the test something to wait
    // for after a wrong password.
    plat::FakeBeep beep;

    // A wrong password: the beep, no panel, permissions unchanged.
    commands->explode();
    VRL_EnterPasswordSheet* sheet = nullptr;
    ASSERT_TRUE(
        plat::EventPump::until([&] { return (sheet = shownTopLevel<VRL_EnterPasswordSheet>()) != nullptr; }));
    EXPECT_EQ(sheet->message(),
        QStringLiteral(
            "Without the proper password you do not have permission to export from this document."));
    // The field has its caption.
    QStringList captions;
    for (const QLabel* label : sheet->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Enter Password:"))) << captions.join('|').toStdString();
    // The file panel must not open while the password is still being asked for.
    EXPECT_FALSE(commands->currentPanel());
    sheet->passwordTextField()->setText(QStringLiteral("wrong"));
    sheet->accept();
    ASSERT_TRUE(plat::EventPump::until([&] { return beep.count() == 1; }));
    EXPECT_FALSE(commands->currentPanel());
    // Status 2 is what the document reports once the owner password has been accepted, as the last
    // part of this test shows.
    EXPECT_NE(document.sourcePDFDocument()->permissionsStatus(), 2);

    // Cancel: nothing.
    commands->explode();
    ASSERT_TRUE(
        plat::EventPump::until([&] { return (sheet = shownTopLevel<VRL_EnterPasswordSheet>()) != nullptr; }));
    sheet->reject();
    // Cancelling gives no signal to wait for, so pending events are run once before checking that
    // no panel came up. The beep count staying at 1 shows that cancelling is not treated as a
    // wrong password.
    plat::EventPump::endEvent();
    EXPECT_FALSE(commands->currentPanel());
    EXPECT_EQ(beep.count(), 1);

    // The owner password: the command runs again and opens its panel; a
    // second guarded command then passes at once.
    commands->explode();
    ASSERT_TRUE(
        plat::EventPump::until([&] { return (sheet = shownTopLevel<VRL_EnterPasswordSheet>()) != nullptr; }));
    sheet->passwordTextField()->setText(entry->ownerPassword);
    sheet->accept();
    // Nothing calls explode again here: the panel can only come from the gate running the command
    // anew after the password was accepted.
    ASSERT_TRUE(plat::EventPump::until([&] { return commands->currentPanel() != nullptr; }));
    EXPECT_EQ(document.sourcePDFDocument()->permissionsStatus(), 2);
    chooseOut();
    ASSERT_TRUE(plat::EventPump::until([&] { return finished; }, 60000));
    EXPECT_TRUE(outcome.ok);
    // Checks only that something was written, leaving the number of files open.
    EXPECT_FALSE(QDir(out).entryList(QDir::Files).isEmpty());
    commands->splitIntoEvenOddPages();
    // Checked without waiting: with the permission already granted, the panel has to be there when
    // the call returns, with no password sheet in between.
    EXPECT_TRUE(commands->currentPanel());
}
