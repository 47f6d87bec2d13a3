// A long job whose worker meets what the PDF layer or a library throws ends:
// the user is told why, the document is as before, and the window and the
// program go on.
#include "ProgramWindow.h"

#include "document/DocumentProgress.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

using varnel::test::ProgramWindow;
using varnel::test::shownFilePanel;

// Two pages of contents lines and two pages they lead to.
QString workerFailureFixture(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Book.pdf"));
    plat::testing::writeFile(path,
        plat::testing::linesPdf({ { QStringLiteral("Chapter One 3"), QStringLiteral("Chapter Two 4") },
            { QStringLiteral("Index"), QStringLiteral("Apples 3") }, { QStringLiteral("One") },
            { QStringLiteral("Two") } }));
    return path;
}

struct FailingJob
{
    const char* name;
    std::function<bool(ProgramWindow& w)> start;
};

// File ▸ Import ▸ Insert Document… with the file chosen in its panel.
bool insertDocumentFromMenu(ProgramWindow& w, const QString& file)
{
    if (!w.choose({ QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Insert Document…") }))
        return false;
    plat::FilePanelDialog* panel = shownFilePanel();
    if (!panel)
        return false;
    panel->setDirectory(QFileInfo(file).absolutePath());
    panel->selectFile(file);
    panel->accept();
    return true;
}

// The alert shown over the window (its text and informative text), accepted;
// empty when none is up.
QString acceptAlert()
{
    QString told;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            told = box->text() + QLatin1Char(' ') + box->informativeText();
            box->accept();
        }
    return told;
}

} // namespace

// What the PDF layer or a library throws on a job's worker (here: memory
// that cannot be had, thrown where the job reports its first step) ends the
// job: the window is free again, the document as before, the user told.
TEST(WorkerFailure, AJobWhoseWorkerThrowsEndsAndTellsWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = workerFailureFixture(dir.path());
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const std::vector<FailingJob> jobs = {
        { "File ▸ Import ▸ Insert Document",
            [file](ProgramWindow& w) { return insertDocumentFromMenu(w, file); } },
        { "File ▸ Export ▸ Explode",
            [out](ProgramWindow& w) {
                if (!w.choose(
                        { QStringLiteral("File"), QStringLiteral("Export"), QStringLiteral("Explode…") }))
                    return false;
                plat::FilePanelDialog* panel = shownFilePanel();
                if (!panel)
                    return false;
                panel->setDirectory(out);
                panel->selectFile(out);
                panel->accept();
                return true;
            } },
    };
    for (const FailingJob& job : jobs) {
        SCOPED_TRACE(job.name);
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        PDFVarnelDocument* doc = w.doc();
        DocumentProgress* progress = doc->progress();
        progress->setWrapUpDelay(0);
        const int pagesBefore = doc->sourcePDFDocument()->pageCount();
        QStringList said;
        QObject::connect(progress, &DocumentProgress::progressTextChanged, w.widget(),
            [&said](const QString& text) { said << text; });
        // The first step the job reports on its worker throws.
        std::atomic<bool> thrown { false };
        DocumentProgress::setStepProbe([&thrown](DocumentProgress&) {
            if (!plat::Dispatch::isMainThread() && !thrown.exchange(true))
                throw std::bad_alloc();
        });
        struct NoProbe
        {
            ~NoProbe() { DocumentProgress::setStepProbe({}); }
        } noProbe;
        ASSERT_TRUE(job.start(w));
        ASSERT_TRUE(plat::EventPump::until([&] { return thrown.load(); }, 20000));
        ASSERT_TRUE(plat::EventPump::until([&] { return !doc->isBusy(); }, 20000))
            << "the window stays busy; said: " << said.join(QStringLiteral(" | ")).toStdString();
        plat::EventPump::until([] { return false; }, 50);
        // The ribbon never reads as a success, before the alert or after.
        for (const QString& text : std::as_const(said))
            EXPECT_FALSE(text.startsWith(QLatin1String("Finished")))
                << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(progress->progressText().startsWith(QLatin1String("Finished")));
        // Told why: on the ribbon or in an alert (which may come a while
        // after the ribbon's end on a slow machine).
        QString told = said.value(said.size() - 1);
        plat::EventPump::until(
            [&] {
                if (const QString alert = acceptAlert(); !alert.isEmpty())
                    told = alert;
                return told.contains(QStringLiteral("memory"), Qt::CaseInsensitive);
            },
            10000);
        EXPECT_TRUE(told.contains(QStringLiteral("memory"), Qt::CaseInsensitive)) << told.toStdString();
        // The document as before, or what came in before the failure
        // marked and one Undo away; the window goes on.
        if (doc->sourcePDFDocument()->pageCount() != pagesBefore) {
            EXPECT_TRUE(doc->isDocumentEdited());
            ASSERT_TRUE(doc->undoManager()->canUndo());
            QMenu* edit
                = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), { QStringLiteral("Edit") });
            ASSERT_TRUE(edit);
            emit edit->aboutToShow();
            for (QAction* a : edit->actions())
                if (a->text().startsWith(QLatin1String("Undo")) && a->isEnabled()) {
                    a->trigger();
                    break;
                }
            plat::EventPump::endEvent();
        }
        EXPECT_EQ(doc->sourcePDFDocument()->pageCount(), pagesBefore);
        EXPECT_FALSE(doc->isDocumentEdited());
        const qint64 shown = doc->currentPageIndex();
        EXPECT_TRUE(w.choose({ QStringLiteral("Navigation"), QStringLiteral("Next Page") }));
        plat::EventPump::endEvent();
        EXPECT_EQ(doc->currentPageIndex(), shown + 1);
    }
}

// What a job on a worker throws and does not tell itself reaches the user
// in an alert over the active window; the window goes on.
TEST(WorkerFailure, AnUntoldFailureOfAWorkerIsShownInAnAlert)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Two.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(
        file, plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    VRL_AppDelegate::installWorkerFailureAlert();
    struct Uninstall
    {
        ~Uninstall() { plat::Dispatch::setFailureHandler({}); }
    } uninstall;
    plat::Dispatch::longJob([] { throw std::runtime_error("the stream is damaged"); });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
                box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(box->text(), QStringLiteral("An operation stopped with an error."));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("the stream is damaged")));
    box->accept();
    plat::EventPump::endEvent();
    EXPECT_TRUE(w.choose({ QStringLiteral("Navigation"), QStringLiteral("Next Page") }));
    plat::EventPump::endEvent();
    EXPECT_EQ(w.doc()->currentPageIndex(), 1);
}

// A job that ends without throwing but could not do what it was asked (the
// file to insert is damaged) says so on its ribbon, as its alert does, and
// never that it finished.
TEST(WorkerFailure, AJobThatFailsNeverSaysFinishedOnItsRibbon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = workerFailureFixture(dir.path());
    const QString damaged = dir.filePath(QStringLiteral("Damaged.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(damaged, QByteArray("%PDF-1.7\nnothing of a PDF follows\n")));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    PDFVarnelDocument* doc = w.doc();
    DocumentProgress* progress = doc->progress();
    progress->setWrapUpDelay(0);
    const int pagesBefore = doc->sourcePDFDocument()->pageCount();
    QStringList said;
    QObject::connect(progress, &DocumentProgress::progressTextChanged, w.widget(),
        [&said](const QString& text) { said << text; });
    ASSERT_TRUE(insertDocumentFromMenu(w, damaged));
    QString told;
    ASSERT_TRUE(plat::EventPump::until(
        [&] {
            told = acceptAlert();
            return !told.isEmpty();
        },
        20000))
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(doc->isBusy());
    EXPECT_TRUE(told.contains(QStringLiteral("Damaged.pdf"))) << told.toStdString();
    ASSERT_FALSE(said.isEmpty());
    for (const QString& text : std::as_const(said))
        EXPECT_FALSE(text.startsWith(QLatin1String("Finished")))
            << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(said.last().contains(QStringLiteral("Damaged.pdf"))) << said.last().toStdString();
    EXPECT_EQ(doc->sourcePDFDocument()->pageCount(), pagesBefore);
    // Nothing came in: nothing to undo, nothing to save.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isDocumentEdited());

    // The same window imports a sound file afterwards and says it finished.
    said.clear();
    const QString sound = dir.filePath(QStringLiteral("Sound.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(sound, plat::testing::makePdf({ QStringLiteral("sound") })));
    // The first Open panel goes before the next opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(insertDocumentFromMenu(w, sound));
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return doc->sourcePDFDocument()->pageCount() == pagesBefore + 1 && !doc->isBusy(); }, 20000));
    EXPECT_TRUE(said.contains(QStringLiteral("Finished Importing Document")))
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(acceptAlert().isEmpty());
}

// An export whose file cannot be written (where it goes, a link leads into a
// folder that is gone) says so on its ribbon and in an alert that names the
// file, never that it finished.
TEST(WorkerFailure, AnExportThatCannotWriteItsFileNeverSaysFinished)
{
    struct Export
    {
        const char* item;
        // The file the export writes first.
        const char* blocked;
    };
    const std::vector<Export> exports = {
        { "Selected Pages…", "Selected.pdf" },
        { "Explode…", "Book 1.pdf" },
        { "Explode Into Bitmap Files…", "Book 1.tif" },
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.item);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = workerFailureFixture(dir.path());
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString blocked = QDir(out).filePath(QString::fromUtf8(e.blocked));
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/file")), blocked));
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        PDFVarnelDocument* doc = w.doc();
        DocumentProgress* progress = doc->progress();
        progress->setWrapUpDelay(0);
        QStringList said;
        QObject::connect(progress, &DocumentProgress::progressTextChanged, w.widget(),
            [&said](const QString& text) { said << text; });
        w.window()->pagesListView()->selectAll();
        plat::EventPump::endEvent();
        ASSERT_TRUE(
            w.choose({ QStringLiteral("File"), QStringLiteral("Export"), QString::fromUtf8(e.item) }));
        plat::FilePanelDialog* panel = shownFilePanel();
        ASSERT_TRUE(panel);
        if (panel->acceptMode() == QFileDialog::AcceptSave) {
            panel->setDirectory(out);
            panel->nameField()->setText(QString::fromUtf8(e.blocked));
        } else {
            panel->setDirectory(out);
            panel->selectFile(out);
        }
        panel->accept();
        QString told;
        ASSERT_TRUE(plat::EventPump::until(
            [&] {
                told = acceptAlert();
                return !told.isEmpty() && !doc->isBusy();
            },
            20000))
            << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(e.blocked))) << told.toStdString();
        ASSERT_FALSE(said.isEmpty());
        for (const QString& text : std::as_const(said))
            EXPECT_FALSE(text.startsWith(QLatin1String("Finished")))
                << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(said.last().contains(QString::fromUtf8(e.blocked))) << said.last().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    }
}

// A page the layer cannot copy while pages are split or tiled (here: memory
// that cannot be had, thrown where the job reports that page's step) is
// left as it was, the others are done, and the user is told which page
// was not: a failure never reads as success.
TEST(WorkerFailure, SplittingOrTilingNamesThePagesThatCouldNotBeCopied)
{
    struct Surgery
    {
        const char* name;
        const char* told;
        std::function<bool(ProgramWindow& w)> start;
        bool undoable;
    };
    const std::vector<Surgery> surgeries = {
        { "Split Pages Horizontally (all pages)", "Some pages could not be split.",
            [](ProgramWindow& w) {
                const auto first = w.doc()->sourcePDFDocument()->varnelPageAtIndex(0);
                const QPointF centre = w.canvas()->pageRectInView(*first).center();
                return w.canvas()->splitPagesHorizontally(centre) && w.canvas()->doSplitAllPages();
            },
            true },
        { "Tile Pages (all pages, 2 by 1)", "Some pages could not be tiled.",
            [](ProgramWindow& w) {
                QList<std::shared_ptr<VRL_PDFPage>> pages;
                const auto pdf = w.doc()->sourcePDFDocument();
                for (qint64 i = 0; i < pdf->pageCount(); ++i)
                    pages << pdf->varnelPageAtIndex(i);
                w.canvas()->setTileSettings(2, 1, {});
                w.canvas()->tilePagesWithOverlap(QSizeF(0, 0), pages);
                // Asked first: tiling several pages cannot be undone.
                QMessageBox* box = nullptr;
                plat::EventPump::until([&] {
                    for (QWidget* widget : QApplication::allWidgets())
                        if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
                            box = b;
                    return box != nullptr;
                });
                if (!box)
                    return false;
                for (QAbstractButton* button : box->buttons())
                    if (button->text() != QLatin1String("Cancel")) {
                        button->click();
                        return true;
                    }
                return false;
            },
            false },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Four.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(file,
        plat::testing::makePdf({ QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3"),
            QStringLiteral("Page 4") })));
    for (const Surgery& surgery : surgeries) {
        SCOPED_TRACE(surgery.name);
        ProgramWindow w;
        ASSERT_TRUE(w.open(file));
        PDFVarnelDocument* doc = w.doc();
        // The second step the job reports on its worker throws: that page
        // cannot be copied.
        std::atomic<int> steps { 0 };
        DocumentProgress::setStepProbe([&steps](DocumentProgress&) {
            if (!plat::Dispatch::isMainThread() && ++steps == 2)
                throw std::bad_alloc();
        });
        struct NoProbe
        {
            ~NoProbe() { DocumentProgress::setStepProbe({}); }
        } noProbe;
        ASSERT_TRUE(surgery.start(w));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(plat::EventPump::until(
            [&] {
                for (QWidget* widget : QApplication::allWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(widget); b && b->isVisible())
                        box = b;
                return box != nullptr && !doc->isBusy();
            },
            20000))
            << "not told of the page that could not be copied";
        const QString told = box->text() + QLatin1Char(' ') + box->informativeText();
        box->accept();
        plat::EventPump::endEvent();
        // One page left whole (its full width), the other three cut in two.
        const auto pdf = doc->sourcePDFDocument();
        ASSERT_EQ(pdf->pageCount(), 7);
        qint64 whole = -1;
        for (qint64 i = 0; i < pdf->pageCount(); ++i)
            if (pdf->pageAtIndex(i)->boundsForBox(plat::PDFDisplayBox::Media).size() == QSizeF(612, 792)) {
                EXPECT_EQ(whole, -1) << "more than one page left whole";
                whole = i;
            }
        ASSERT_GE(whole, 0);
        EXPECT_EQ(box ? told.toStdString() : std::string(),
            QStringLiteral("%1 Page %2 could not be copied and is left as it was.")
                .arg(QString::fromLatin1(surgery.told))
                .arg(whole + 1)
                .toStdString());
        EXPECT_TRUE(doc->isDocumentEdited());
        EXPECT_EQ(doc->undoManager()->canUndo(), surgery.undoable);
    }
}
