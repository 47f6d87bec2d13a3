// Recognising text in a document window as the program makes it, driven as
// a user drives it: Tools ▸ OCR…, the set-up sheet's choices and OK, the
// correction pane's Finalize and Cancel buttons, the save panel of the
// rich-text export, and what the window shows afterwards.
#include "ProgramWindow.h"

#include "document/DocumentProgress.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/OcrEngine.h"
#include "ocr/SetupOCRWindowController.h"
#include "platform/store/PlistValue.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/undo/UndoManager.h"

#include "tests/support/OcrWordEngine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

using varnel::test::ProgramWindow;
using varnel::test::shownFilePanel;

class OcrWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Page n (from 1) is recognised as the one word "Wordn".
        varnel::test::OcrWordEngine::use(
            [](const VRL_PDFPage& page) { return QStringLiteral("Word%1").arg(page.index() + 1); });
        VRL_OCRController::setWrapUpDelay(0);
        plat::UserDefaults& d = plat::UserDefaults::standard();
        d.setBool(QStringLiteral("VRL_OCRAllowCorrections"), true);
        d.setInteger(QStringLiteral("VRL_OCRAffectedPages"), VRL_OCRRequest::AllPages);
        d.setInteger(QStringLiteral("VRL_OCRSelectionScope"), 2);
    }
    void TearDown() override
    {
        VRL_OCREngines::resetFactory();
        VRL_OCRController::setWrapUpDelay(1000);
        VRL_OCRController::setMaximumWorkers(0);
    }

    // Opens a file of the pages into the window, with the program's OCR.
    bool open(ProgramWindow& w, const QStringList& pages)
    {
        const QString file = dir.filePath(QStringLiteral("Scan.pdf"));
        if (!plat::testing::writeFile(file, plat::testing::makePdf(pages)) || !w.open(file))
            return false;
        controller = VRL_OCRController::install(w.doc());
        w.doc()->progress()->setWrapUpDelay(0);
        return controller != nullptr;
    }

    // Tools ▸ OCR…, the action chosen in the sheet, OK; true once the
    // pages wait for their corrections.
    bool recognise(ProgramWindow& w, int action)
    {
        if (!w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }))
            return false;
        VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
        if (!sheet)
            return false;
        auto* actions = sheet->findChild<QComboBox*>(QStringLiteral("actionTypePopupMenu"));
        auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!actions || !ok)
            return false;
        actions->setCurrentIndex(action);
        ok->click();
        return plat::EventPump::until(
            [&] { return controller->ocrModeActive() && !controller->isRunning(); }, 60000);
    }

    QPushButton* paneButton(ProgramWindow& w, const char* name) const
    {
        return w.widget()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    VRL_OCRController* controller = nullptr;
};

} // namespace

// Finalize OCR over several pages makes them searchable, and the progress
// ribbon that counted the pages goes away afterwards, leaving the window
// free to use.
TEST_F(OcrWindow, FinalisingSeveralPagesPutsItsProgressAway)
{
    ProgramWindow w;
    ASSERT_TRUE(open(w, { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }));
    ASSERT_TRUE(recognise(w, VRL_OCRRequest::Searchable));
    QPushButton* finalize = paneButton(w, "finalizeOCR");
    ASSERT_TRUE(finalize && finalize->isVisible());
    finalize->click();
    ASSERT_TRUE(plat::EventPump::until([&] { return !controller->ocrModeActive(); }, 60000));
    DocumentProgress* progress = w.doc()->progress();
    EXPECT_TRUE(plat::EventPump::until([&] { return !progress->isTopRibbonShown(); }, 5000))
        << "the ribbon still reads \"" << progress->progressText().toStdString() << "\"";
    EXPECT_FALSE(w.doc()->longWindedOperationInProgress());
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_EQ(pdf->pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pdf->varnelPageAtIndex(i)->sourceName(), QStringLiteral("OCR"));
        EXPECT_TRUE(pdf->varnelPageAtIndex(i)->string().contains(QStringLiteral("Word%1").arg(i + 1)));
    }
}

// The rich-text export asks where to save: cancelling its panel brings the
// correction pane back (the words are not lost and the user can finalise or
// cancel again); saving writes every page's text and ends the mode.
TEST_F(OcrWindow, CancellingTheRichTextPanelReturnsToTheCorrections)
{
    ProgramWindow w;
    ASSERT_TRUE(open(w, { QStringLiteral("one"), QStringLiteral("two") }));
    ASSERT_TRUE(recognise(w, VRL_OCRRequest::RichText));
    QPushButton* finalize = paneButton(w, "finalizeOCR");
    ASSERT_TRUE(finalize && finalize->isVisible());
    finalize->click();
    plat::FilePanelDialog* panel = shownFilePanel();
    ASSERT_TRUE(panel);
    panel->reject();
    plat::EventPump::endEvent();
    EXPECT_TRUE(controller->ocrModeActive());
    EXPECT_TRUE(finalize->isVisible());
    EXPECT_TRUE(paneButton(w, "cancelOCR")->isVisible());
    EXPECT_TRUE(w.window()->isPreviewCanvasRibbonShown());
    EXPECT_TRUE(w.doc()->objectInPagesAtIndex(1)->ocrPageInfo());

    // A file that cannot be written is reported, and the pane comes back.
    finalize->click();
    panel = shownFilePanel();
    ASSERT_TRUE(panel && panel->nameField());
    panel->nameField()->setText(QStringLiteral("/proc/Words.rtf"));
    panel->accept();
    ASSERT_TRUE(plat::EventPump::until([&] { return !controller->lastError().isEmpty(); }, 10000));
    plat::EventPump::endEvent();
    EXPECT_TRUE(controller->ocrModeActive());
    EXPECT_TRUE(finalize->isVisible());
    EXPECT_TRUE(w.doc()->objectInPagesAtIndex(1)->ocrPageInfo());
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<QDialog*>(widget); alert && alert->isVisible())
            alert->accept();
    plat::EventPump::endEvent();

    finalize->click();
    panel = shownFilePanel();
    ASSERT_TRUE(panel && panel->nameField());
    const QString rtf = dir.filePath(QStringLiteral("Words.rtf"));
    panel->nameField()->setText(rtf);
    panel->accept();
    ASSERT_TRUE(plat::EventPump::until([&] { return !controller->ocrModeActive(); }, 10000));
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith("{\\rtf"));
    EXPECT_TRUE(written.contains("Word1") && written.contains("Word2"));
    EXPECT_FALSE(finalize->isVisible());
    EXPECT_FALSE(w.doc()->objectInPagesAtIndex(1)->ocrPageInfo());
}

// The pages finalised under the page shown keep it shown (also the last
// page, which for a moment has no page in its place): the window's page
// number and the canvas agree on it afterwards.
TEST_F(OcrWindow, FinalisingKeepsThePageShown)
{
    ProgramWindow w;
    ASSERT_TRUE(open(w, { QStringLiteral("one"), QStringLiteral("two") }));
    ASSERT_TRUE(recognise(w, VRL_OCRRequest::Searchable));
    ASSERT_TRUE(w.choose({ QStringLiteral("Navigation"), QStringLiteral("Next Page") }));
    plat::EventPump::endEvent();
    ASSERT_EQ(w.doc()->currentPageIndex(), 1);
    paneButton(w, "finalizeOCR")->click();
    ASSERT_TRUE(plat::EventPump::until([&] { return !controller->ocrModeActive(); }, 60000));
    plat::EventPump::endEvent();
    const auto pdf = w.doc()->sourcePDFDocument();
    EXPECT_EQ(w.doc()->currentPageIndex(), 1);
    const auto shown = w.canvas()->currentPage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(pdf->indexForPage(shown.get()), 1);
    const QRectF inView = w.canvas()->pageRectInView(*shown);
    EXPECT_TRUE(inView.intersects(QRectF(w.canvas()->viewport()->rect())));
}

// Cancel in the run's ribbon stops it at once, also when every page is
// already in the hands of a worker (each engine stops in the middle of its
// page): nothing recognised is kept, the document is as before and free,
// and the ribbon goes.
TEST_F(OcrWindow, CancelInTheRibbonStopsThePagesInHand)
{
    VRL_OCRController::setMaximumWorkers(4);
    // Each page would take half a minute: only a stop ends it sooner.
    varnel::test::OcrWordEngine::use([](const VRL_PDFPage&) { return QStringLiteral("Slow"); }, 30000);
    ProgramWindow w;
    ASSERT_TRUE(open(w,
        { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four") }));
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }));
    VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    DocumentProgress* progress = w.doc()->progress();
    // Every page prepared and being read (a step a page; the second comes
    // when the page is done).
    ASSERT_TRUE(plat::EventPump::until([&] { return progress->progressValue() >= 4.0; }, 20000))
        << progress->progressText().toStdString();
    EXPECT_LT(progress->progressValue(), progress->progressMaximum());
    QPushButton* cancel = progress->progressView()->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(plat::EventPump::until([&] { return !controller->isRunning(); }, 5000));
    EXPECT_FALSE(controller->ocrModeActive());
    EXPECT_FALSE(w.doc()->longWindedOperationInProgress());
    EXPECT_TRUE(plat::EventPump::until([&] { return !progress->isTopRibbonShown(); }, 5000));
    EXPECT_FALSE(paneButton(w, "finalizeOCR") && paneButton(w, "finalizeOCR")->isVisible());
    for (qint64 i = 0; i < 4; ++i) {
        EXPECT_FALSE(w.doc()->objectInPagesAtIndex(i)->ocrPageInfo()) << i;
        EXPECT_NE(w.doc()->objectInPagesAtIndex(i)->sourceName(), QStringLiteral("OCR")) << i;
    }
    EXPECT_FALSE(w.doc()->isDocumentEdited());
    // The next run may start.
    EXPECT_TRUE(w.menuItem({ QStringLiteral("Tools"), QStringLiteral("OCR…") })->isEnabled());
}

// Cancel OCR after a correction leaves the document as it was before the
// run: clean when it was clean (closing asks nothing), and with the undo
// steps it had; exporting the text as rich text changes no page either.
TEST_F(OcrWindow, LeavingCorrectionsWithoutNewPagesLeavesTheDocumentAsBefore)
{
    struct Case
    {
        const char* name;
        bool editedBefore; // an undoable edit before the run
        bool richText; // finalised as rich text instead of cancelled
    };
    for (const Case& c : { Case { "cancel on a clean document", false, false },
             Case { "cancel after an edit", true, false }, Case { "rich text", false, true } }) {
        SCOPED_TRACE(c.name);
        ProgramWindow w;
        ASSERT_TRUE(open(w, { QStringLiteral("one"), QStringLiteral("two") }));
        plat::UndoManager* um = w.doc()->undoManager();
        if (c.editedBefore) {
            // An edit of the user's own before the run: page labels on.
            w.doc()->undoableSetPageLabelMode(1);
            plat::EventPump::endEvent();
            ASSERT_GT(um->undoCount(), 0);
        }
        const int stepsBefore = um->undoCount();
        ASSERT_EQ(w.doc()->isDocumentEdited(), c.editedBefore);
        ASSERT_TRUE(recognise(w, c.richText ? VRL_OCRRequest::RichText : VRL_OCRRequest::Searchable));

        // A correction as a user makes it: a click on the word, Delete.
        const auto page = w.doc()->objectInPagesAtIndex(0);
        const QPointF word = w.canvas()->pageSpace(*page).toView(QPointF(80, 686));
        QTest::mouseClick(w.canvas()->viewport(), Qt::LeftButton, {}, word.toPoint());
        ASSERT_EQ(w.doc()->currentPageIndex(), 0);
        w.shortcut(QKeySequence(Qt::Key_Delete));
        plat::EventPump::endEvent();
        ASSERT_TRUE(page->ocrPageInfo());
        ASSERT_TRUE(page->ocrPageInfo()->lines().empty()) << "the word was not deleted";
        EXPECT_TRUE(w.doc()->isDocumentEdited());

        if (c.richText) {
            const QString rtf = dir.filePath(QStringLiteral("Words.rtf"));
            VRL_OCRController::setSaveLocationChooser(
                [rtf](QWidget*, std::function<void(QString)> done) { done(rtf); });
            paneButton(w, "finalizeOCR")->click();
            VRL_OCRController::setSaveLocationChooser({});
            ASSERT_TRUE(QFile::exists(rtf));
        } else {
            paneButton(w, "cancelOCR")->click();
        }
        plat::EventPump::endEvent();
        EXPECT_FALSE(controller->ocrModeActive());
        EXPECT_EQ(w.doc()->isDocumentEdited(), c.editedBefore);
        EXPECT_EQ(w.widget()->isWindowModified(), c.editedBefore);
        EXPECT_EQ(um->undoCount(), stepsBefore);
        if (c.editedBefore) {
            // The step before the run is still there to undo.
            um->undo();
            EXPECT_FALSE(w.doc()->isDocumentEdited());
        }
    }
}

// A damaged language file (a download cut short) chosen beside a good one:
// the run does not read the pages in the good one alone and say nothing, it
// tells the user which language it could not load and where its file is,
// as when the damaged one is chosen alone.
TEST_F(OcrWindow, ADamagedLanguageIsToldAlsoBesideAGoodOne)
{
    // The program's own engine.
    VRL_OCREngines::resetFactory();
    QString english;
    for (const QString& folder : VRL_OCREngines::tessdataFolders())
        if (english.isEmpty() && QFileInfo(folder + QStringLiteral("/eng.traineddata")).isFile())
            english = folder + QStringLiteral("/eng.traineddata");
    if (english.isEmpty())
        GTEST_SKIP() << "no English language data";
    const QString userFolder = VRL_OCREngines::tessdataFolders().front();
    ASSERT_TRUE(QDir().mkpath(userFolder));
    const QString damaged = userFolder + QStringLiteral("/deu.traineddata");
    {
        QFile source(english);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile cut(damaged);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(source.read(source.size() / 3));
    }
    const auto cleanup = qScopeGuard([&] { QFile::remove(damaged); });
    for (const QStringList& languages : { QStringList { QStringLiteral("deu") },
             QStringList { QStringLiteral("eng"), QStringLiteral("deu") } }) {
        SCOPED_TRACE(languages.join(QLatin1Char('+')).toStdString());
        plat::PlistArray codes;
        for (const QString& code : languages)
            codes.push_back(plat::PlistValue(code));
        plat::UserDefaults::standard().setObject(
            QStringLiteral("VRL_OCRActiveLanguages"), plat::PlistValue(codes));
        ProgramWindow w;
        ASSERT_TRUE(open(w, { QStringLiteral("Hello world") }));
        ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }));
        VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
        ASSERT_TRUE(sheet);
        sheet->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QMessageBox* alert = varnel::test::shownWidget<QMessageBox>(60000);
        ASSERT_TRUE(alert) << "nothing was said";
        ASSERT_TRUE(plat::EventPump::until([&] { return !controller->isRunning(); }, 60000));
        const QString told = alert->text() + QLatin1Char(' ') + alert->informativeText();
        EXPECT_TRUE(told.contains(QStringLiteral("deu"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QFileInfo(damaged).absoluteFilePath())) << told.toStdString();
        alert->accept();
        plat::EventPump::endEvent();
        EXPECT_FALSE(w.doc()->objectInPagesAtIndex(0)->ocrPageInfo()) << "read in the good language alone";
    }
}
