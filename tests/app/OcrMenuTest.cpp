// Recognising text from the menu bar in a real document window: "OCR…"
// opens the set-up sheet, whose OK runs over the pages in the background;
// correction mode shows the text beside the canvas (following the page shown
// and the corrections) and the scope pop-up above it, and its Finalize button
// makes the pages searchable.
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "document/DocumentWindow.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/OcrEngine.h"
#include "ocr/SetupOCRWindowController.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ActionDispatcher.h"
#include "platform/ui/MenuItemState.h"

#include "tests/support/CanvasWindow.h"
#include "tests/support/OcrWordEngine.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

QAction* findAction(QMenu* menu, const QString& command)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = findAction(a->menu(), command))
                return found;
        } else if (plat::MenuItemState::command(a) == command) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

TEST(OcrMenu, OcrFromTheMenuBarCorrectsThenMakesThePagesSearchable)
{
    VRL_AppDelegate delegate;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scan.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf({ "First page", "Second page" })));
    // The first page is recognised as the one word "Recognised", the others as "Second".
    varnel::test::OcrWordEngine::use([](const VRL_PDFPage& page) {
        return page.index() == 0 ? QStringLiteral("Recognised") : QStringLiteral("Second");
    });
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    defaults.setBool(QStringLiteral("VRL_OCRAllowCorrections"), true);
    defaults.setInteger(QStringLiteral("VRL_OCRTarget"), 0);
    defaults.setInteger(QStringLiteral("VRL_OCRSelectionScope"), 2);

    varnel::test::CanvasWindowSetup setup;
    setup.beforeWindow = [](PDFVarnelDocument& d) { VRL_OCRController::install(&d); };
    varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(file, setup);
    ASSERT_TRUE(w);
    VRL_OCRController* controller = VRL_OCRController::of(w.doc);
    ASSERT_TRUE(controller);

    plat::ActionDispatcher dispatcher;
    VRL_PDFView* canvas = w.canvas;
    dispatcher.setChainStart([canvas] { return canvas; });
    std::unique_ptr<QMenuBar> bar(VRL_MainMenu::buildMenuBar(&dispatcher));
    QAction* ocr = nullptr;
    for (QAction* top : bar->actions())
        if (top->menu() && !ocr)
            ocr = findAction(top->menu(), QStringLiteral("showOCRSetup"));
    ASSERT_TRUE(ocr);
    ASSERT_TRUE(dispatcher.validateAction(ocr));
    ocr->trigger();
    // The set-up sheet collects the run's choices; OK starts it.
    VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(controller->isRunning());
    auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_TRUE(ok);
    ok->click();
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return controller->ocrModeActive() && !controller->isRunning(); }, 60000));

    // Correction mode: the text pane beside the canvas shows the page's text,
    // read-only; a second run is refused meanwhile.
    QTextEdit* pane = controller->ocrTextView();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->isReadOnly());
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("Recognised\n"));
    EXPECT_FALSE(dispatcher.validateAction(ocr));
    EXPECT_TRUE(w.doc->objectInPagesAtIndex(1)->ocrPageInfo());

    // The OCR tab above the canvas shows the scope pop-up at the stored
    // scope (words); choosing lines stores it and the canvas selects lines.
    auto* scope = w.window->window()->findChild<QComboBox*>(QStringLiteral("ocrScopePopupMenu"));
    ASSERT_TRUE(scope);
    EXPECT_TRUE(scope->isVisible());
    EXPECT_TRUE(w.window->isPreviewCanvasRibbonShown());
    EXPECT_EQ(scope->currentIndex(), 1);
    scope->setFocus();
    QTest::keyClick(scope, Qt::Key_Down);
    EXPECT_EQ(scope->currentIndex(), 2);
    EXPECT_EQ(defaults.integerFor(QStringLiteral("VRL_OCRSelectionScope")), 4);
    EXPECT_EQ(w.canvas->ocrSelectionScope(), 4);

    // The pane follows the page shown (Go ▸ Next Page) and a correction made
    // as the canvas's word editor makes it.
    QAction* next = nullptr;
    for (QAction* top : bar->actions())
        if (top->menu() && !next)
            next = findAction(top->menu(), QStringLiteral("goToNextPage"));
    ASSERT_TRUE(next);
    ASSERT_TRUE(dispatcher.validateAction(next));
    next->trigger();
    EXPECT_TRUE(
        plat::EventPump::until([&] { return pane->toPlainText() == QStringLiteral("Second\n"); }, 5000))
        << pane->toPlainText().toStdString();
    const auto word = w.doc->objectInPagesAtIndex(1)->ocrPageInfo()->lines().front()->words().front();
    w.canvas->changeTextOfElement(word, VRL_OCRText::make(QStringLiteral("Seconds")));
    EXPECT_TRUE(
        plat::EventPump::until([&] { return pane->toPlainText() == QStringLiteral("Seconds\n"); }, 5000))
        << pane->toPlainText().toStdString();

    // Finalising: the new pages stay under their progress for a second
    // before the document is free and the OCR tab goes.
    auto* finalize = w.window->window()->findChild<QPushButton*>(QStringLiteral("finalizeOCR"));
    ASSERT_TRUE(finalize);
    finalize->click();
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return w.doc->objectInPagesAtIndex(1)->sourceName() == QStringLiteral("OCR"); }, 60000));
    QElapsedTimer wrapUp;
    wrapUp.start();
    EXPECT_TRUE(w.doc->longWindedOperationInProgress());
    ASSERT_TRUE(plat::EventPump::until([&] { return !controller->isFinalizing(); }, 60000));
    EXPECT_GE(wrapUp.elapsed(), 800);
    EXPECT_FALSE(w.doc->longWindedOperationInProgress());
    EXPECT_FALSE(w.window->isPreviewCanvasRibbonShown());
    EXPECT_FALSE(pane->isVisible());
    ASSERT_EQ(w.doc->countOfPages(), 2);
    for (qint64 i = 0; i < 2; ++i)
        EXPECT_EQ(w.doc->objectInPagesAtIndex(i)->sourceName(), QStringLiteral("OCR"));
    // The program's find reaches the recognised words.
    const auto pdf = w.doc->sourcePDFDocument();
    EXPECT_TRUE(pdf->varnelPageAtIndex(0)->string().contains(QStringLiteral("Recognised")));
    EXPECT_TRUE(pdf->varnelPageAtIndex(1)->string().contains(QStringLiteral("Seconds")));
    EXPECT_TRUE(dispatcher.validateAction(ocr));
    VRL_OCREngines::resetFactory();
    w.close();
}
