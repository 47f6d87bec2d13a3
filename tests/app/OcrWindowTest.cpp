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
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PageUpright.h"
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
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <mutex>

namespace {

using varnel::test::ProgramWindow;
using varnel::test::shownFilePanel;

// Recognises on each page the words a function lists for it (none: the page
// gives no text), on one line, as a reader that finds exactly what the page
// shows.
class ListedWordsEngine : public VRL_OCREngine
{
public:
    using Words = QList<QPair<QString, QRectF>>;
    using WordsOf = std::function<Words(const VRL_PDFPage& page)>;

    explicit ListedWordsEngine(WordsOf wordsOf)
        : m_wordsOf(std::move(wordsOf))
    {
    }
    bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int, const QVariantMap&) override
    {
        m_page = page;
        return true;
    }
    std::shared_ptr<VRL_OCRPage> extractLayoutInfoFromRects(const std::optional<QList<QRectF>>&) override
    {
        auto result = VRL_OCRPage::create();
        result->setPage(m_page);
        const Words words = m_wordsOf(*m_page);
        if (words.isEmpty())
            return result;
        QRectF bounds;
        for (const auto& [text, rect] : words)
            bounds |= rect;
        auto line = VRL_OCRLine::create();
        line->setBounds(bounds);
        line->setBaselineAtHead(QPointF(bounds.x(), bounds.y() + 2));
        result->appendLine(line);
        for (const auto& [text, rect] : words)
            line->appendWord(varnel::test::fillOcrWord(VRL_OCRWord::create(), text, rect));
        return result;
    }
    void cleanup() override { }
    double scaleFactor() const override { return 6.0; }

    static void use(WordsOf wordsOf)
    {
        VRL_OCREngines::setFactory(
            [wordsOf](const QStringList&, QString*) { return std::make_unique<ListedWordsEngine>(wordsOf); });
    }

private:
    WordsOf m_wordsOf;
    std::shared_ptr<VRL_PDFPage> m_page;
};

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
    bool open(ProgramWindow& w, const QStringList& pages) { return open(w, plat::testing::makePdf(pages)); }
    bool open(ProgramWindow& w, const QByteArray& pdf)
    {
        const QString file = dir.filePath(QStringLiteral("Scan.pdf"));
        if (!plat::testing::writeFile(file, pdf) || !w.open(file))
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

    // Finalize in the correction pane; true once the new pages are in.
    bool finalize(ProgramWindow& w)
    {
        QPushButton* button = paneButton(w, "finalizeOCR");
        if (!button || !button->isVisible())
            return false;
        button->click();
        return plat::EventPump::until([&] { return !controller->ocrModeActive(); }, 60000);
    }

    // File ▸ Save; the saved file, checked with qpdf (empty when the save
    // failed).
    QString save(ProgramWindow& w)
    {
        plat::EventPump::until([&] { return !w.doc()->longWindedOperationInProgress(); }, 20000);
        if (!w.choose({ QStringLiteral("File"), QStringLiteral("Save") })) {
            ADD_FAILURE() << "File ▸ Save cannot be chosen";
            return {};
        }
        if (!plat::EventPump::until([&] { return !w.doc()->isDocumentEdited(); }, 20000)) {
            ADD_FAILURE() << "the document was not saved";
            return {};
        }
        const QString file = w.doc()->fileUrl().toLocalFile();
        const auto check = plat::testing::qpdfCheck(file);
        EXPECT_TRUE(!check.ran || check.passed()) << check.report.toStdString();
        return file;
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

// Text a page already has is not recognised again: on a born-digital page
// beside a scan of it, the words read on the page's own text are left out
// (the run says which page it left as it was), those read on the scan become
// its invisible text, and the saved file holds each word once per page, for
// pdftotext as for the program's Find.
TEST_F(OcrWindow, TextAPageAlreadyHasIsNotRecognisedAgain)
{
    const QString line = QStringLiteral("Lorem ipsum dolor sit amet");
    // Page 1 writes the line as text, page 2 paints the same letters as
    // shapes, as a scan shows them.
    const QByteArray pdf = plat::testing::drawPdf([&](QPainter& p, QPdfWriter& writer) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(12);
        p.setFont(font);
        p.drawText(QPointF(72, 100), line);
        writer.newPage();
        QPainterPath letters;
        letters.addText(QPointF(72, 100), font, line);
        p.fillPath(letters, Qt::black);
    });
    ProgramWindow w;
    ASSERT_TRUE(open(w, pdf));
    // The reader finds the words where page 1 has them, on both pages.
    const auto first = w.doc()->objectInPagesAtIndex(0);
    ListedWordsEngine::Words words;
    const QString text = first->string();
    for (const QString& word : line.split(QLatin1Char(' '))) {
        const qsizetype at = text.indexOf(word);
        ASSERT_GE(at, 0) << word.toStdString();
        const QRectF box = first->selectionForRange(at, word.size()).boundsForPage(first.get());
        // Ink lies inside the letters' boxes.
        words.append({ word, box.adjusted(0.5, 2, -0.5, -2) });
    }
    ListedWordsEngine::use([words](const VRL_PDFPage&) { return words; });

    ASSERT_TRUE(recognise(w, VRL_OCRRequest::Searchable));
    EXPECT_TRUE(varnel::test::answerShownAlert().contains(QStringLiteral("Page 1 already has its text")));
    EXPECT_TRUE(controller->lastNotice().contains(QStringLiteral("Page 1 already has its text")));
    ASSERT_TRUE(finalize(w));
    const auto pdfDocument = w.doc()->sourcePDFDocument();
    EXPECT_NE(pdfDocument->varnelPageAtIndex(0)->sourceName(), QStringLiteral("OCR"));
    EXPECT_EQ(pdfDocument->varnelPageAtIndex(1)->sourceName(), QStringLiteral("OCR"));
    EXPECT_EQ(pdfDocument->findString(QStringLiteral("ipsum"), 0).size(), 2u);

    const QString saved = save(w);
    ASSERT_FALSE(saved.isEmpty());
    const QString read = plat::testing::pdftotextText(saved).value_or(QString());
    EXPECT_EQ(read.count(QStringLiteral("Lorem")), 2) << read.toStdString();
    EXPECT_EQ(read.count(QStringLiteral("amet")), 2) << read.toStdString();
}

// A scan whose pages all draw one image becomes searchable pages that still
// share it: the saved file stays about the size of that image and the words.
TEST_F(OcrWindow, SearchablePagesOfAScanShareItsImage)
{
    // A noisy picture (compresses badly), drawn on every one of 8 pages:
    // the file holds it once.
    QImage picture(600, 800, QImage::Format_Grayscale8);
    QRandomGenerator noise(82);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            row[x] = uchar(128 + noise.bounded(64));
    }
    const QByteArray pdf = plat::testing::drawPdf([&](QPainter& p, QPdfWriter& writer) {
        for (int i = 0; i < 8; ++i) {
            if (i > 0)
                writer.newPage();
            p.drawImage(QRectF(0, 0, 612, 792), picture);
        }
    });
    ProgramWindow w;
    ASSERT_TRUE(open(w, pdf));
    const qint64 before = QFileInfo(w.doc()->fileUrl().toLocalFile()).size();
    ASSERT_GT(before, 200000) << "the picture compresses too well to show copies";
    ASSERT_LT(before, 2 * 480000) << "the file holds the picture more than once";

    ASSERT_TRUE(recognise(w, VRL_OCRRequest::Searchable));
    ASSERT_TRUE(finalize(w));
    const QString saved = save(w);
    ASSERT_FALSE(saved.isEmpty());
    const qint64 after = QFileInfo(saved).size();
    // The words of each page bring a small font of their own; a copy of the
    // picture per page would make the file several times as large.
    EXPECT_LT(after, before + before / 2) << "from " << before << " bytes";
    const QString read = plat::testing::pdftotextText(saved).value_or(QString());
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(read.contains(QStringLiteral("Word%1").arg(i))) << i;
}

// Pages where nothing was recognised are named as giving no text, in the
// run's report and its alert, and stay as they were: only the pages that gave
// words become searchable; a run where no page gave any ends with the
// document as it was.
TEST_F(OcrWindow, PagesThatGiveNoTextAreNamedAndLeftAsTheyWere)
{
    struct Case
    {
        const char* name;
        QList<int> withWords; // page numbers, from 1
        const char* told;
    };
    for (const Case& c : { Case { "some pages", { 2 }, "No text was recognised on pages 1, 3;" },
             Case { "no page", {}, "No text was recognised on pages 1, 2, 3;" } }) {
        SCOPED_TRACE(c.name);
        const QList<int> withWords = c.withWords;
        ListedWordsEngine::use([withWords](const VRL_PDFPage& page) {
            return withWords.contains(int(page.index()) + 1)
                ? ListedWordsEngine::Words { { QStringLiteral("Found"), QRectF(72, 400, 40, 12) } }
                : ListedWordsEngine::Words {};
        });
        ProgramWindow w;
        ASSERT_TRUE(open(w, { QString(), QString(), QString() }));
        const QStringList names { w.doc()->objectInPagesAtIndex(0)->sourceName(),
            w.doc()->objectInPagesAtIndex(1)->sourceName(), w.doc()->objectInPagesAtIndex(2)->sourceName() };
        ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }));
        VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
        ASSERT_TRUE(sheet);
        sheet->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        ASSERT_TRUE(plat::EventPump::until([&] { return !controller->isRunning(); }, 60000));
        EXPECT_TRUE(varnel::test::answerShownAlert().contains(QString::fromUtf8(c.told)));
        EXPECT_TRUE(controller->lastNotice().contains(QString::fromUtf8(c.told)))
            << controller->lastNotice().toStdString();
        if (!c.withWords.isEmpty()) {
            ASSERT_TRUE(finalize(w));
        }
        EXPECT_FALSE(controller->ocrModeActive());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.doc()->objectInPagesAtIndex(i)->sourceName(),
                c.withWords.contains(i + 1) ? QStringLiteral("OCR") : names.at(i))
                << i;
        EXPECT_EQ(w.doc()->isDocumentEdited(), !c.withWords.isEmpty());
    }
}

namespace {

// The program's own engine, when English language data is installed.
bool useTesseract()
{
    VRL_OCREngines::resetFactory();
    for (const QString& folder : VRL_OCREngines::tessdataFolders())
        if (QFileInfo(folder + QStringLiteral("/eng.traineddata")).isFile())
            return true;
    return false;
}

// A scan-like page of letters painted as shapes, 300 by 400 points, its lines
// read upright after the painter's transform; where each listed word lies,
// in page space (y upwards).
struct PaintedPage
{
    QByteArray pdf;
    QMap<QString, QRectF> words;
};

PaintedPage paintedPage(const QStringList& lines, const QTransform& turn = {})
{
    PaintedPage page;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const QFontMetricsF metrics(font);
    QPainterPath letters;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QPointF start(20, 60 + 45 * double(i));
        letters.addText(start, font, lines.at(i));
        double x = start.x();
        for (const QString& word : lines.at(i).split(QLatin1Char(' '))) {
            QPainterPath one;
            one.addText(QPointF(x, start.y()), font, word);
            const QRectF r = turn.map(one).boundingRect();
            page.words.insert(word, QRectF(r.x(), 400 - r.bottom(), r.width(), r.height()));
            x += metrics.horizontalAdvance(word + QLatin1Char(' '));
        }
    }
    page.pdf = plat::testing::drawPdf(
        [&](QPainter& p, QPdfWriter&) { p.fillPath(turn.map(letters), Qt::black); }, QSizeF(300, 400));
    return page;
}

// The first recognised word of the page whose text is the string, with its
// box in page space.
std::shared_ptr<VRL_OCRWord> recognisedWord(const VRL_PDFPage& page, const QString& text)
{
    const auto ocr = page.ocrPageInfo();
    if (!ocr)
        return nullptr;
    for (const auto& line : ocr->lines())
        for (const auto& word : line->words())
            if (word->text().string == text)
                return word;
    return nullptr;
}

} // namespace

// A letter corrected in the correction pane (Select: Symbols, a double click
// on the letter, the new letter, Return) is what the finished page says:
// the word's text follows its letters.
TEST_F(OcrWindow, ALetterCorrectionReachesTheSavedFile)
{
    if (!useTesseract())
        GTEST_SKIP() << "no English language data";
    ProgramWindow w;
    ASSERT_TRUE(
        open(w, paintedPage({ QStringLiteral("She did not come"), QStringLiteral("back today") }).pdf));
    ASSERT_TRUE(recognise(w, VRL_OCRRequest::Searchable));
    const auto page = w.doc()->objectInPagesAtIndex(0);
    const auto word = recognisedWord(*page, QStringLiteral("did"));
    ASSERT_TRUE(word) << page->ocrPageInfo()->text().string.toStdString();
    ASSERT_FALSE(word->symbols().empty());

    // Select: Symbols in the ribbon.
    auto* scope = w.widget()->findChild<QComboBox*>(QStringLiteral("ocrScopePopupMenu"));
    ASSERT_TRUE(scope && scope->isVisible());
    scope->setCurrentIndex(0);
    emit scope->activated(0);
    // A double click on the "d", as the window system gives it.
    VRL_PDFView* canvas = w.canvas();
    canvas->goToPage(page);
    plat::EventPump::endEvent();
    const QPoint at = canvas->pageSpace(*page).toView(word->symbols().front()->bounds().center()).toPoint();
    QWidget* port = canvas->viewport();
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    auto* field = canvas->popover()->contentWidget()->findChild<QLineEdit*>(QStringLiteral("correctedText"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("d"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("X"));
    QTest::keyClick(field, Qt::Key_Return);
    plat::EventPump::endEvent();
    EXPECT_EQ(word->text().string, QStringLiteral("Xid"));
    EXPECT_EQ(word->recognizedText().string, QStringLiteral("Xid"));

    ASSERT_TRUE(finalize(w));
    const QString saved = save(w);
    ASSERT_FALSE(saved.isEmpty());
    const QString read = plat::testing::pdftotextText(saved).value_or(QString());
    EXPECT_TRUE(read.contains(QStringLiteral("Xid"))) << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("did"))) << read.toStdString();
}

// A page turned a quarter (its /Rotate 90) is recognised as it is seen: a
// scan turned sideways by its rotation, and one stored sideways that its
// rotation shows upright. The words' boxes lie over the words, in the
// correction view as in the finished page (searchable and text-only), whose
// text reads line by line.
TEST_F(OcrWindow, ATurnedPagesWordsLieWhereTheyAreSeen)
{
    if (!useTesseract())
        GTEST_SKIP() << "no English language data";
    const QStringList lines { QStringLiteral("The quick brown fox"),
        QStringLiteral("jumps over the lazy dog") };
    struct Case
    {
        const char* name;
        QTransform turn; // of the painted letters, on the page as stored
        int target;
    };
    // Letters running upwards on the page as stored, which /Rotate 90 shows
    // upright.
    const QTransform upwards = QTransform(0, -1, 1, 0, 0, 400).translate(50, -20);
    const Case cases[] = {
        { "sideways as seen, searchable", {}, VRL_OCRRequest::Searchable },
        { "sideways as seen, text only", {}, VRL_OCRRequest::TextOnly },
        { "upright as seen, searchable", upwards, VRL_OCRRequest::Searchable },
        { "upright as seen, text only", upwards, VRL_OCRRequest::TextOnly },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintedPage painted = paintedPage(lines, c.turn);
        const QString stored = dir.filePath(QStringLiteral("stored.pdf"));
        const QString turned = dir.filePath(QStringLiteral("turned.pdf"));
        QFile::remove(turned);
        ASSERT_TRUE(plat::testing::writeFile(stored, painted.pdf));
        if (QProcess::execute(QStringLiteral("qpdf"), { QStringLiteral("--rotate=+90:1"), stored, turned })
            != 0)
            GTEST_SKIP() << "qpdf cannot turn the page";
        QFile file(turned);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto original = plat::PDFDocument::fromFile(turned);
        ASSERT_TRUE(original);
        ASSERT_EQ(original->pageAtIndex(0)->rotation(), 90);
        ProgramWindow w;
        ASSERT_TRUE(open(w, file.readAll()));
        // The window shows the page turned as its rotation says (the page
        // made upright once it opened, unless it still has its rotation).
        ASSERT_TRUE(w.doc()->waitForBackgroundWork(20000));
        const auto page = w.doc()->objectInPagesAtIndex(0);
        const QTransform opened
            = page->rotation() == 0 ? plat::uprightTransformOfPage(*original->pageAtIndex(0)) : QTransform();
        const QTransform upright = opened * plat::uprightTransformOfPage(*page);
        ASSERT_TRUE(recognise(w, c.target));
        // Where the correction view shows the boxes: the page's own space.
        for (const QString& text : { QStringLiteral("quick"), QStringLiteral("lazy") }) {
            const auto word = recognisedWord(*page, text);
            ASSERT_TRUE(word) << text.toStdString() << " in "
                              << page->ocrPageInfo()->text().string.toStdString();
            const QRectF expected = opened.mapRect(painted.words.value(text));
            EXPECT_TRUE(expected.adjusted(-4, -4, 4, 4).contains(word->bounds().center()))
                << text.toStdString() << " at " << word->bounds().x() << "," << word->bounds().y() << " "
                << word->bounds().width() << "x" << word->bounds().height() << ", drawn at " << expected.x()
                << "," << expected.y() << " " << expected.width() << "x" << expected.height();
        }
        ASSERT_TRUE(finalize(w));
        const QString saved = save(w);
        ASSERT_FALSE(saved.isEmpty());
        // The finished page's words over the words as seen.
        const auto written = plat::PDFDocument::fromFile(saved);
        ASSERT_TRUE(written);
        const auto finished = written->pageAtIndex(0);
        for (const QString& text : { QStringLiteral("quick"), QStringLiteral("lazy") }) {
            const auto found = written->findString(text, 0);
            ASSERT_EQ(found.size(), 1u) << text.toStdString();
            const QRectF at = found.front().boundsForPage(finished.get());
            EXPECT_TRUE(
                upright.mapRect(painted.words.value(text)).adjusted(-4, -4, 4, 4).contains(at.center()))
                << text.toStdString() << " at " << at.x() << "," << at.y();
        }
        const QString read = plat::testing::pdftotextText(saved).value_or(QString()).simplified();
        // Line by line, each in its order (the engine may misread a letter).
        EXPECT_TRUE(read.contains(QStringLiteral("quick brown"))
            && read.contains(QStringLiteral("over the lazy"))
            && read.indexOf(QStringLiteral("quick")) < read.indexOf(QStringLiteral("lazy")))
            << read.toStdString();
    }
}

// The resolution choice of the set-up sheet sets the resolution pages that
// are not scans are drawn at to be read; a scan is read at the engine's own
// (and keeps its image). For pages that are all scans the choice is not
// offered: it would change nothing.
TEST_F(OcrWindow, TheResolutionChoiceDrawsThePagesThatAreNoScans)
{
    struct Seen
    {
        std::mutex lock;
        QMap<int, double> scales; // by page index
    };
    auto seen = std::make_shared<Seen>();
    class ScaleRecordingEngine : public ListedWordsEngine
    {
    public:
        explicit ScaleRecordingEngine(std::shared_ptr<Seen> seen)
            : ListedWordsEngine([](const VRL_PDFPage&) {
                return Words { { QStringLiteral("Found"), QRectF(72, 400, 40, 12) } };
            })
            , m_seen(std::move(seen))
        {
        }
        void setRenderScale(double scale) override { m_scale = scale; }
        bool setPage(const std::shared_ptr<VRL_PDFPage>& page, int box, const QVariantMap& filters) override
        {
            std::lock_guard guard(m_seen->lock);
            m_seen->scales.insert(int(page->index()), m_scale);
            return ListedWordsEngine::setPage(page, box, filters);
        }

    private:
        std::shared_ptr<Seen> m_seen;
        double m_scale = 0;
    };
    VRL_OCREngines::setFactory(
        [seen](const QStringList&, QString*) { return std::make_unique<ScaleRecordingEngine>(seen); });

    QImage scan(300, 400, QImage::Format_Grayscale8);
    scan.fill(200);
    const auto drawScan = [&](QPainter& p) { p.drawImage(QRectF(0, 0, 612, 792), scan); };
    // A scan, then a page of text.
    const QByteArray mixed = plat::testing::drawPdf([&](QPainter& p, QPdfWriter& writer) {
        drawScan(p);
        writer.newPage();
        p.drawText(QPointF(72, 100), QStringLiteral("Typed text"));
    });
    const QByteArray scansOnly = plat::testing::drawPdf([&](QPainter& p, QPdfWriter&) { drawScan(p); });

    struct Case
    {
        const char* name;
        QByteArray pdf;
        bool offered;
        int item; // chosen when offered
        double textScale;
    };
    const Case cases[] = {
        { "a scan and a page of text, high", mixed, true, 2, 600.0 / 72 },
        { "a scan and a page of text, low", mixed, true, 0, 300.0 / 72 },
        { "scans only", scansOnly, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen->scales.clear();
        ProgramWindow w;
        ASSERT_TRUE(open(w, c.pdf));
        ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }));
        VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
        ASSERT_TRUE(sheet);
        // OCR Options, as the user opens them.
        sheet->findChild<QPushButton*>(QStringLiteral("optionsButton"))->click();
        QComboBox* resolution = nullptr;
        plat::EventPump::until([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (widget->objectName() == QLatin1String("targetResolutionPopupButton")
                    && widget->isVisible())
                    resolution = qobject_cast<QComboBox*>(widget);
            return resolution != nullptr;
        });
        ASSERT_TRUE(resolution);
        EXPECT_EQ(resolution->isEnabled(), c.offered);
        if (c.offered) {
            resolution->setCurrentIndex(c.item);
            emit resolution->activated(c.item);
        }
        QTest::keyClick(resolution, Qt::Key_Escape);
        sheet->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return controller->ocrModeActive() && !controller->isRunning(); }, 60000));
        std::lock_guard guard(seen->lock);
        EXPECT_DOUBLE_EQ(seen->scales.value(0), 6.0) << "the scan";
        if (c.offered)
            EXPECT_DOUBLE_EQ(seen->scales.value(1), c.textScale) << "the page of text";
    }
}
