// Documents open in their windows at once, their pages drawn on the drawing
// threads, never freeze the program: two documents drawn side by side save;
// a page copied from one document's page list pastes into another's, draws
// and saves; a resize with content scaling (the document read again beside
// itself) ends, draws and saves. A freeze ends the test program with a
// failure (the watchdog) instead of keeping the suite waiting.
#include "ProgramWindow.h"

#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFFormFiller.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/testing/Watchdog.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;
using varnel::test::ProgramWindow;

class DocumentsDrawnTogether : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VARNEL_REQUIRE_CORPUS();
        ASSERT_TRUE(dir.isValid());
        m_reentries = plat::Engine::lockReentries();
    }
    void TearDown() override { EXPECT_EQ(plat::Engine::lockReentries(), m_reentries); }

    // A copy of the corpus file to work on.
    QString corpusCopy(const QString& name)
    {
        const auto entry = varnel::test::corpusEntry(name);
        if (!entry) {
            ADD_FAILURE() << "no corpus file " << name.toStdString();
            return {};
        }
        varnel::test::noteCorpusFileUsed(*entry);
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(entry->path, path));
        return path;
    }

    // The window's pages drawn as the user sees them, then asked for again
    // at another size without waiting: the drawing threads stay busy.
    static void drawAndKeepDrawing(ProgramWindow& w, double thenScale)
    {
        (void)w.canvas()->viewport()->grab();
        EXPECT_TRUE(plat::EventPump::until([&] { return w.canvas()->pendingRenders() == 0; }, 30000));
        w.canvas()->setScaleFactor(thenScale);
        (void)w.canvas()->viewport()->grab();
        plat::EventPump::endEvent();
    }

    // Types into the form's text field (of form-field-types-libreoffice.pdf)
    // as the user fills it: its appearance is made again.
    static void typeIntoTextField(ProgramWindow& form)
    {
        form.widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.widget()));
        form.clickField(QStringLiteral("text"));
        auto* editor = qobject_cast<QLineEdit*>(form.canvas()->formFiller().editor());
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QStringLiteral("Typed in the form"));
        QTest::keyClick(editor, Qt::Key_Tab);
        plat::EventPump::endEvent();
    }

    // Picks the row of the page list with a click and gives it the keyboard.
    static void selectPage(ProgramWindow& w, int row)
    {
        w.widget()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.widget()));
        QTableView* list = w.window()->pagesListView();
        const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        list->setFocus();
        plat::EventPump::endEvent();
    }

    // File > Save As… into the folder under the name; the path once written.
    QString saveAs(ProgramWindow& w, const QString& name)
    {
        w.widget()->activateWindow();
        if (!w.choose({ QStringLiteral("File"), QStringLiteral("Save As…") })) {
            ADD_FAILURE() << "Save As cannot be chosen";
            return {};
        }
        plat::SavePanel* panel = nullptr;
        if (!plat::EventPump::until([&] {
                for (auto* p : w.doc()->findChildren<plat::SavePanel*>())
                    if (p->dialog() && p->dialog()->isVisible())
                        panel = p;
                return panel != nullptr;
            })) {
            ADD_FAILURE() << "no save panel: " << varnel::test::answerShownAlert().toStdString();
            return {};
        }
        panel->setDirectory(dir.path());
        panel->setNameFieldStringValue(name);
        panel->save();
        const QString out = dir.filePath(name);
        EXPECT_TRUE(plat::EventPump::until([&] { return QFile::exists(out) && !w.doc()->isSaving(); }, 60000))
            << varnel::test::answerShownAlert().toStdString();
        EXPECT_FALSE(varnel::test::answerShownAlert({}, 300).contains(QStringLiteral("Failed")));
        return out;
    }

    // The written file is sound (qpdf) and MuPDF draws every page of it.
    static void expectSound(const QString& path, qint64 pages)
    {
        SCOPED_TRACE(path.toStdString());
        const auto check = plat::testing::qpdfCheck(path);
        if (check.ran) {
            EXPECT_TRUE(check.passed()) << check.report.toStdString();
        }
        const auto doc = plat::PDFDocument::fromFile(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->pageCount(), pages);
        QProcess mutool;
        mutool.start(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                path });
        if (mutool.waitForStarted(5000)) {
            ASSERT_TRUE(mutool.waitForFinished(60000));
            EXPECT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
            EXPECT_FALSE(mutool.readAllStandardError().contains("error"));
        }
    }

    // Dark pixels of the page drawn at half size on white.
    static int inkOf(const std::shared_ptr<plat::PDFPage>& page)
    {
        plat::PDFRenderOptions o;
        o.transparent = false;
        o.scale = 0.5;
        const QImage image = page->render(o).valueOr(QImage());
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    }

    QTemporaryDir dir;

private:
    quint64 m_reentries = 0;
};

// Two documents whose pages hold equal fonts written inline, at other
// places of their files (a form that was given a copy of the other's first
// page), drawn side by side and saved while their pages draw: every save
// ends.
TEST_F(DocumentsDrawnTogether, TwoDocumentsDrawnSideBySideSave)
{
    const plat::testing::Watchdog watchdog(120s, "saving two documents drawn side by side");
    const QString labelsFile = corpusCopy(QStringLiteral("page-labels-test.pdf"));
    const QString formFile = dir.filePath(QStringLiteral("Form and label.pdf"));
    {
        auto form
            = plat::PDFDocument::fromFile(corpusCopy(QStringLiteral("form-field-types-libreoffice.pdf")));
        auto labels = plat::PDFDocument::fromFile(labelsFile);
        ASSERT_TRUE(form && labels);
        auto copy = labels->pageAtIndex(0)->copy();
        ASSERT_TRUE(copy.ok());
        ASSERT_TRUE(form->insertPage(copy.value(), 1).ok());
        ASSERT_TRUE(form->writeToFile(formFile));
    }
    ProgramWindow form, labels;
    ASSERT_TRUE(form.open(formFile, QSize(700, 800)));
    form.canvas()->goToPage(form.canvas()->document()->pageAtIndex(1));
    drawAndKeepDrawing(form, 1.0);
    ASSERT_TRUE(labels.open(labelsFile, QSize(700, 800)));
    const qint64 labelPages = labels.doc()->sourcePDFDocument()->pageCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        drawAndKeepDrawing(labels, 0.5 + round);
        drawAndKeepDrawing(form, 1.5 + round);
        if (round == 0)
            typeIntoTextField(form);
        expectSound(saveAs(form, QStringLiteral("Form %1.pdf").arg(round)), 2);
        expectSound(saveAs(labels, QStringLiteral("Labels %1.pdf").arg(round)), labelPages);
    }
}

// Page 1 of one document copied from its page list (Ctrl+C) and pasted
// into another's (Ctrl+V) while both draw: the pasted page draws, and Save
// As writes both pages.
TEST_F(DocumentsDrawnTogether, APageCopiedFromAnotherDocumentPastesDrawsAndSaves)
{
    const plat::testing::Watchdog watchdog(240s, "pasting a page of another document and saving");
    ProgramWindow form, labels;
    ASSERT_TRUE(form.open(corpusCopy(QStringLiteral("form-field-types-libreoffice.pdf")), QSize(700, 800)));
    ASSERT_TRUE(labels.open(corpusCopy(QStringLiteral("page-labels-test.pdf")), QSize(700, 800)));
    typeIntoTextField(form);
    drawAndKeepDrawing(form, 2.0);
    drawAndKeepDrawing(labels, 2.0);

    selectPage(labels, 0);
    labels.shortcut(QKeySequence::Copy);
    selectPage(form, 0);
    form.shortcut(QKeySequence::Paste);
    const auto pdf = form.doc()->sourcePDFDocument();
    ASSERT_TRUE(plat::EventPump::until([&] { return pdf->pageCount() == 2; }, 20000));
    drawAndKeepDrawing(form, 1.0);
    drawAndKeepDrawing(labels, 1.0);
    // Drawn, not blank.
    for (qint64 i = 0; i < 2; ++i)
        EXPECT_GT(inkOf(pdf->pageAtIndex(i)), 20) << "page " << i + 1 << " is blank";
    expectSound(saveAs(form, QStringLiteral("Pasted.pdf")), 2);
    expectSound(
        saveAs(labels, QStringLiteral("Copied from.pdf")), labels.doc()->sourcePDFDocument()->pageCount());
}

// Tools > Resize Pages > A Series > A4 (Scaling), the document drawn
// meanwhile: the resize ends, its pages draw, and Save As writes them.
TEST_F(DocumentsDrawnTogether, AResizeWithScalingEndsDrawsAndSaves)
{
    const plat::testing::Watchdog watchdog(240s, "resizing with scaling and saving");
    ProgramWindow w;
    ASSERT_TRUE(w.open(corpusCopy(QStringLiteral("page-labels-test.pdf")), QSize(700, 800)));
    const qint64 pages = w.doc()->sourcePDFDocument()->pageCount();
    drawAndKeepDrawing(w, 2.0);
    // The menu opened, Alt held down: "A4 (Scaling)" takes the place of "A4".
    QMenu* series = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(),
        { QStringLiteral("Tools"), QStringLiteral("Resize Pages"), QStringLiteral("A Series") });
    ASSERT_TRUE(series);
    emit series->aboutToShow();
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(series, &alt);
    QAction* scaling = nullptr;
    for (QAction* a : series->actions())
        if (a->text() == QStringLiteral("A4 (Scaling)"))
            scaling = a;
    ASSERT_TRUE(scaling && scaling->isVisible() && scaling->isEnabled());
    scaling->trigger();
    // The sheet asks once more, scaling ticked: Resize.
    EXPECT_TRUE(varnel::test::acceptShownDialog(2000));
    ASSERT_TRUE(w.doc()->waitForBackgroundWork(120000));
    ASSERT_TRUE(plat::EventPump::until([&] { return !w.doc()->isBusy(); }, 120000));
    const auto pdf = w.doc()->sourcePDFDocument();
    ASSERT_EQ(pdf->pageCount(), pages);
    // A4 now, and drawn.
    EXPECT_NEAR(pdf->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).width(), 595.3, 1.0);
    drawAndKeepDrawing(w, 1.0);
    EXPECT_GT(inkOf(pdf->pageAtIndex(0)), 20) << "the resized page is blank";
    expectSound(saveAs(w, QStringLiteral("Resized.pdf")), pages);
}

} // namespace
