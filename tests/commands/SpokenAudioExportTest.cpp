// "Speech…": the panel, the rendition into the chosen file, and its report.
#include "commands/SpokenAudioExport.h"
#include "document/PDFVarnelDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/text/SpeechSynthesizer.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Exports the speech of a two-page PDF to an audio file, once through the save panel and otherwise
// by handing the command a path, and checks the file and the message that follows. The fixture
// loads the document, installs the command on it and gathers its messages in a list. Rendering
// goes on after the call returns, so a test starts an export, pumps events until the list has
// grown, and only then looks at the file.
class SpokenAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running, but TearDown still runs, so it must
        // not use the command, which is still null.
        if (!plat::SpeechSynthesizer::isAvailable())
            GTEST_SKIP() << "no speech engine data on this system";
        const QString path = dir.filePath(QStringLiteral("Talk.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "Hello there", "General" })));
        plat::Error error;
        ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        command = VRL_SpokenAudioExport::install(&document);
        command->onReport = [this](const QString& message) { reports << message; };
    }
    void TearDown() override
    {
        // The report alerts are closed with their OK.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->accept();
        plat::EventPump::endEvent();
    }
    bool waitForReports(qsizetype n)
    {
        // The count covers the whole test, so a second export waits for 2, not for 1 again.
        return plat::EventPump::until([&] { return reports.size() >= n; }, 60000);
    }

    QTemporaryDir dir;
    PDFVarnelDocument document;
    VRL_SpokenAudioExport* command = nullptr;
    QStringList reports;
};

} // namespace

TEST_F(SpokenAudio, MenuCommandSpeaksIntoTheChosenFileAndReusesItsSynthesizer)
{
    EXPECT_TRUE(plat::ResponderChain::respondsTo(&document, QStringLiteral("exportSpeech")));
    command->saveSpeechToAIFF();
    auto* panel = qobject_cast<plat::SavePanel*>(command->currentPanel());
    ASSERT_TRUE(panel);
    panel->setDirectory(dir.path());
    panel->setNameFieldStringValue(QStringLiteral("talk.aiff"));
    panel->save();
    // Checked before events are pumped again: the flag has to be up as soon as the panel is saved.
    EXPECT_TRUE(command->renderingSpeechToAudioFile());
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports.last(), QStringLiteral("Rendering the audio file has finished."));
    EXPECT_FALSE(command->renderingSpeechToAudioFile());
    QFile file(dir.filePath(QStringLiteral("talk.aiff")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An AIFF file starts with a four-byte chunk name and a four-byte size, so its form type is in
    // bytes 8 to 11.
    EXPECT_EQ(file.read(12).mid(8), "AIFF");
    // Headers alone would stay far below this size, so there must be sound data.
    EXPECT_GT(file.size(), 10000);

    // A second export uses the same synthesizer.
    plat::SpeechSynthesizer* speaker = command->speaker();
    command->speakToURL(dir.filePath(QStringLiteral("again.aiff")));
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(command->speaker(), speaker);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("again.aiff"))));

    // Cancelling the panel leaves everything as it was.
    command->saveSpeechToAIFF();
    // The panel is fetched again, because the earlier pointer belongs to the first export.
    panel = qobject_cast<plat::SavePanel*>(command->currentPanel());
    ASSERT_TRUE(panel);
    panel->cancel();
    plat::EventPump::endEvent();
    EXPECT_FALSE(command->renderingSpeechToAudioFile());
    // Still the two messages of the finished exports: cancelling adds none.
    EXPECT_EQ(reports.size(), 2);
}

TEST_F(SpokenAudio, AFileThatCannotBeWrittenIsReportedAsAFailure)
{
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const QString nowhere = dir.filePath(QStringLiteral("missing/talk.aiff"));
    command->speakToURL(nowhere);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports.last(), QStringLiteral("Exporting the audio file failed."));
    EXPECT_FALSE(QFile::exists(nowhere));
}
