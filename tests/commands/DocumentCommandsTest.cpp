// The commands as the menus run them: gate, panel, worker.
#include "commands/DocumentCommands.h"
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"
#include "model/VRL_PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/ResponderChain.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>

namespace {

template <class T> T* shownTopLevel()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

class DocumentCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    void openFile(const QString& path)
    {
        plat::Error error;
        ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        document.setFileUrl(QUrl::fromLocalFile(path));
        commands = VRL_DocumentCommands::install(&document);
        commands->onFinished = [this](const VRL_ExportOutcome& o) {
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
    VRL_ExportOutcome outcome;
    bool finished = false;
};

} // namespace

TEST_F(DocumentCommands, MenuCommandsReachTheDocument)
{
    const QString path = dir.filePath(QStringLiteral("Report.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "a", "b" })));
    openFile(path);
    EXPECT_EQ(VRL_DocumentCommands::install(&document), commands);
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
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(document.longWindedOperationInProgress());

    const QString odd = QDir(out).filePath(QStringLiteral("Report [Odd Pages].pdf"));
    EXPECT_TRUE(plat::testing::qpdfCheck(odd).passed());
}

TEST_F(DocumentCommands, PasswordGateAsksThenRunsTheCommandAgain)
{
    const auto entry = varnel::test::corpusEntry(QStringLiteral("enc-aes256-acrobat-owner-only.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    openFile(entry->path);
    plat::FakeBeep beep;

    // A wrong password: the beep, no panel, permissions unchanged.
    commands->explode();
    VRL_EnterPasswordSheet* sheet = nullptr;
    ASSERT_TRUE(
        plat::EventPump::until([&] { return (sheet = shownTopLevel<VRL_EnterPasswordSheet>()) != nullptr; }));
    EXPECT_EQ(sheet->message(),
        QStringLiteral(
            "Without the proper password you do not have permission to export from this document."));
    EXPECT_FALSE(commands->currentPanel());
    sheet->passwordTextField()->setText(QStringLiteral("wrong"));
    sheet->accept();
    ASSERT_TRUE(plat::EventPump::until([&] { return beep.count() == 1; }));
    EXPECT_FALSE(commands->currentPanel());
    EXPECT_NE(document.sourcePDFDocument()->permissionsStatus(), 2);

    // Cancel: nothing.
    commands->explode();
    ASSERT_TRUE(
        plat::EventPump::until([&] { return (sheet = shownTopLevel<VRL_EnterPasswordSheet>()) != nullptr; }));
    sheet->reject();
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
    ASSERT_TRUE(plat::EventPump::until([&] { return commands->currentPanel() != nullptr; }));
    EXPECT_EQ(document.sourcePDFDocument()->permissionsStatus(), 2);
    chooseOut();
    ASSERT_TRUE(plat::EventPump::until([&] { return finished; }, 60000));
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(QDir(out).entryList(QDir::Files).isEmpty());
    commands->splitIntoEvenOddPages();
    EXPECT_TRUE(commands->currentPanel());
}
