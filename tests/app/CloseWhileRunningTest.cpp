// Closing a document window (File ▸ Close, Ctrl+W) or quitting while a long
// job runs on its document: nothing crashes or hangs, no job is still at
// work on the document when it goes, no partial file is left where the user
// asked for one, and a changed document is either kept open or closed only
// after the question about its changes.
#include "ProgramWindow.h"

#include "document/DocumentProgress.h"
#include "imposition/editors/ImpositionEditors.h"
#include "model/VRL_PDFDocument.h"
#include "ocr/OcrController.h"
#include "ocr/SetupOCRWindowController.h"
#include "outlines/AutoLinkSheet.h"
#include "outlines/OutlineGenerationSheet.h"
#include "outlines/TextAutomationsView.h"
#include "platform/base/Dispatch.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/OcrWordEngine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <iostream>

namespace {

using varnel::test::ProgramWindow;

// How the document is closed while its job runs.
enum class CloseBy { Menu, Shortcut, Quit };

struct CloseWhileRunningRun
{
    ProgramWindow& w;
    QString out; // the folder files are written to
    // The file (or folder's file) the user asked for; empty when none.
    QString asked;
};

struct CloseWhileRunningCase
{
    const char* name;
    CloseBy by;
    bool showsBusy; // the document is busy while the job runs
    // Starts the job through the window's menus and panels.
    std::function<void(CloseWhileRunningRun&)> start;
    // What the user does once the job has ended (closes the sheet it ran
    // in, which holds back the window's own questions until it goes).
    std::function<void(CloseWhileRunningRun&)> afterwards = {};
};

// A message box on screen, or null.
QMessageBox* closeWhileRunningShownBox()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

int closeWhileRunningActiveJobs()
{
    return plat::Dispatch::longJobs().activeThreadCount()
        + QThreadPool::globalInstance()->activeThreadCount();
}

// The command's save panel, answered with the name in the out folder.
void closeWhileRunningSaveAs(CloseWhileRunningRun& run, const QString& command, const QString& name)
{
    ASSERT_TRUE(plat::ResponderChain::send(command, nullptr, run.w.widget())) << command.toStdString();
    plat::SavePanel* panel = nullptr;
    for (QObject* o : run.w.doc()->findChildren<plat::SavePanel*>())
        panel = qobject_cast<plat::SavePanel*>(o);
    ASSERT_TRUE(panel) << "no save panel for " << command.toStdString();
    panel->setDirectory(run.out);
    panel->setNameFieldStringValue(name);
    run.asked = QDir(run.out).filePath(name);
    panel->save();
}

// The command's folder panel, answered with the out folder.
void closeWhileRunningChooseFolder(CloseWhileRunningRun& run, const QString& command)
{
    ASSERT_TRUE(plat::ResponderChain::send(command, nullptr, run.w.widget())) << command.toStdString();
    plat::OpenPanel* panel = nullptr;
    for (QObject* o : run.w.doc()->findChildren<plat::OpenPanel*>())
        panel = qobject_cast<plat::OpenPanel*>(o);
    ASSERT_TRUE(panel) << "no folder panel for " << command.toStdString();
    panel->setDirectory(run.out);
    panel->open();
}

// The sheet of that kind on screen, once it shows.
template <class Sheet> Sheet* closeWhileRunningSheet()
{
    Sheet* shown = nullptr;
    plat::EventPump::until([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* sheet = qobject_cast<Sheet*>(widget); sheet && sheet->isVisible())
                shown = sheet;
        return shown != nullptr;
    });
    return shown;
}

// Tools ▸ Outline and Link Automation ▸ item over every page, the whole
// page its area; OK.
void closeWhileRunningOutlineSheet(CloseWhileRunningRun& run, const QString& item)
{
    ASSERT_TRUE(
        run.w.choose({ QStringLiteral("Tools"), QStringLiteral("Outline and Link Automation"), item }))
        << item.toStdString();
    auto* sheet = closeWhileRunningSheet<VRL_OutlineGenerationSheet>();
    ASSERT_TRUE(sheet) << item.toStdString();
    const auto pdf = run.w.doc()->sourcePDFDocument();
    sheet->fromPageTextField()->setValue(1);
    sheet->toPageTextField()->setValue(int(pdf->pageCount()));
    sheet->view()->setInterestingRects({ pdf->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media) });
    sheet->okButton()->click();
}

// File ▸ Import ▸ item, a file of 60 pages (beside the out folder) chosen
// in the open panel: closing while it runs asks whether to stop it.
void closeWhileRunningImport(CloseWhileRunningRun& run, const QString& item)
{
    const QString copy = QFileInfo(run.out).dir().filePath(QStringLiteral("Imported.pdf"));
    if (!QFile::exists(copy)) {
        QStringList pages;
        for (int i = 1; i <= 60; ++i)
            pages << QStringLiteral("Imported page %1").arg(i);
        ASSERT_TRUE(plat::testing::writeFile(copy, plat::testing::makePdf(pages)));
    }
    ASSERT_TRUE(run.w.choose({ QStringLiteral("File"), QStringLiteral("Import"), item }))
        << item.toStdString();
    plat::OpenPanel* panel = nullptr;
    for (QObject* o : run.w.doc()->findChildren<plat::OpenPanel*>())
        panel = qobject_cast<plat::OpenPanel*>(o);
    ASSERT_TRUE(panel) << "no open panel for " << item.toStdString();
    panel->choose({ copy });
    panel->open();
    // A sheet of options the import asks for is taken as offered.
    plat::EventPump::until([&] { return QApplication::activeModalWidget() != nullptr; }, 300);
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        if (dialog != run.w.widget()) {
            dialog->accept();
            plat::EventPump::endEvent();
        }
}

// Tools ▸ Create Book/Magazine…, Export… in its sheet, the booklet named
// in the out folder.
void closeWhileRunningBooklet(CloseWhileRunningRun& run)
{
    ASSERT_TRUE(run.w.choose({ QStringLiteral("Tools"), QStringLiteral("Create Book/Magazine…") }));
    QDialog* sheet = nullptr;
    plat::EventPump::until([&] {
        sheet = VRL_ImpositionEditors::editor(run.w.widget());
        return sheet && sheet->isVisible();
    });
    ASSERT_TRUE(sheet);
    auto* exportButton = sheet->findChild<QPushButton*>(QStringLiteral("exportButton"));
    ASSERT_TRUE(exportButton);
    exportButton->click();
    plat::SavePanel* panel = nullptr;
    plat::EventPump::until([&] {
        for (auto* p : sheet->findChildren<plat::SavePanel*>())
            if (p->dialog() && p->dialog()->isVisible())
                panel = p;
        return panel != nullptr;
    });
    ASSERT_TRUE(panel);
    panel->setDirectory(run.out);
    panel->setNameFieldStringValue(QStringLiteral("Booklet.pdf"));
    run.asked = QDir(run.out).filePath(QStringLiteral("Booklet.pdf"));
    panel->save();
}

// Done in the booklet sheet, which is still up.
void closeWhileRunningBookletDone(CloseWhileRunningRun& run)
{
    QDialog* sheet = VRL_ImpositionEditors::editor(run.w.widget());
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the booklet sheet went with its export";
    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("doneButton"));
    ASSERT_TRUE(done && done->isEnabled());
    done->click();
}

const QList<CloseWhileRunningCase>& closeWhileRunningCases()
{
    static const QList<CloseWhileRunningCase> cases {
        { "save", CloseBy::Menu, false,
            [](CloseWhileRunningRun& run) {
                run.asked = run.w.doc()->fileUrl().toLocalFile();
                ASSERT_TRUE(
                    plat::ResponderChain::send(QStringLiteral("saveDocument"), nullptr, run.w.widget()));
            } },
        { "save, then quit", CloseBy::Quit, false,
            [](CloseWhileRunningRun& run) {
                run.asked = run.w.doc()->fileUrl().toLocalFile();
                ASSERT_TRUE(
                    plat::ResponderChain::send(QStringLiteral("saveDocument"), nullptr, run.w.widget()));
            } },
        { "export text", CloseBy::Shortcut, false,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningSaveAs(run, QStringLiteral("exportText"), QStringLiteral("Book.txt"));
            } },
        { "export text, then quit", CloseBy::Quit, false,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningSaveAs(run, QStringLiteral("exportText"), QStringLiteral("Book.txt"));
            } },
        { "split into even and odd pages", CloseBy::Menu, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningChooseFolder(run, QStringLiteral("splitIntoEvenOddPages"));
            } },
        { "explode, then quit", CloseBy::Quit, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningChooseFolder(run, QStringLiteral("explode"));
            } },
        { "explode", CloseBy::Shortcut, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningChooseFolder(run, QStringLiteral("explode"));
            } },
        { "deskew", CloseBy::Menu, true,
            [](CloseWhileRunningRun& run) {
                ASSERT_TRUE(run.w.choose(
                    { QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Deskew") }));
            } },
        { "create outlines from the contents", CloseBy::Shortcut, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningOutlineSheet(run, QStringLiteral("Create Outlines from Table of Contents…"));
            } },
        { "link contents entries, then quit", CloseBy::Quit, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningOutlineSheet(
                    run, QStringLiteral("Link Table of Contents Entries to Target Pages…"));
            } },
        { "link index entries", CloseBy::Menu, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningOutlineSheet(
                    run, QStringLiteral("Link Index Table Entries to Target Pages…"));
            } },
        { "link cross-document references", CloseBy::Shortcut, true,
            [](CloseWhileRunningRun& run) {
                ASSERT_TRUE(
                    run.w.choose({ QStringLiteral("Tools"), QStringLiteral("Outline and Link Automation"),
                        QStringLiteral("Link Cross-Document References to Target Pages…") }));
                auto* sheet = closeWhileRunningSheet<VRL_AutoLinkSheet>();
                ASSERT_TRUE(sheet);
                sheet->formulationStringTextField()->setText(QStringLiteral("page (\\d+)"));
                sheet->pageRangesTokenField()->setText(
                    QStringLiteral("1-%1").arg(run.w.doc()->sourcePDFDocument()->pageCount()));
                sheet->okButton()->click();
            } },
        // The booklet sheet is in front of the window: what closes the window
        // waits for the sheet, which the user closes with Done once its
        // export has ended.
        { "export an imposed booklet", CloseBy::Shortcut, false, closeWhileRunningBooklet,
            closeWhileRunningBookletDone },
        { "export an imposed booklet, then quit", CloseBy::Quit, false, closeWhileRunningBooklet,
            closeWhileRunningBookletDone },
        { "insert a document", CloseBy::Menu, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningImport(run, QStringLiteral("Insert Document…"));
            } },
        { "interleave a document, then quit", CloseBy::Quit, true,
            [](CloseWhileRunningRun& run) {
                closeWhileRunningImport(run, QStringLiteral("Interleave PDF Documents…"));
            } },
        { "find", CloseBy::Shortcut, false,
            [](CloseWhileRunningRun& run) { run.w.doc()->findString(QStringLiteral("Chapter")); } },
    };
    return cases;
}

} // namespace

constexpr int kCloseWhileRunningPages = 400;

TEST(CloseWhileRunning, ClosingDuringALongJobLosesNothing)
{
    QStringList pages;
    for (int i = 1; i <= kCloseWhileRunningPages; ++i)
        pages << QStringLiteral("Chapter %1 of the book, page %1").arg(i);
    const QByteArray book = plat::testing::makePdf(pages);
    for (const CloseWhileRunningCase& c : closeWhileRunningCases())
        for (const bool midway : { false, true }) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(midway ? "closed once under way" : "closed at once");
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("Book.pdf"));
            ASSERT_TRUE(plat::testing::writeFile(file, book));
            const QString out = dir.filePath(QStringLiteral("out"));
            ASSERT_TRUE(QDir().mkpath(out));
            ProgramWindow w;
            ASSERT_TRUE(w.open(file));
            // A change not yet saved.
            ASSERT_TRUE(w.choose(
                { QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") }));
            plat::EventPump::endEvent();
            ASSERT_TRUE(w.doc()->isDocumentEdited());

            // The document's going: whether a job was still at work then.
            QPointer<PDFVarnelDocument> doc = w.doc();
            QPointer<QWidget> window = w.widget();
            int jobsWhenGone = 0;
            // A kept document goes after this round's end: the watch ends
            // with the round.
            QObject thisRound;
            QObject::connect(
                doc, &QObject::destroyed, &thisRound, [&] { jobsWhenGone = closeWhileRunningActiveJobs(); });

            CloseWhileRunningRun run { w, out, {} };
            c.start(run);
            if (::testing::Test::HasFatalFailure())
                return;
            bool quitAnswered = false;
            bool quitAllowed = false;
            // Under way: the document says it is busy (the jobs that do not say
            // so are closed at once).
            if (midway && c.showsBusy)
                plat::EventPump::until([&] { return w.doc()->isBusy() || w.doc()->isSaving(); }, 2000);
            const bool busyAtClose = w.doc()->isBusy() || w.doc()->isSaving();
            const bool editedAtClose = w.doc()->isDocumentEdited();
            bool closeButtonUsed = false;
            switch (c.by) {
            case CloseBy::Menu:
                // The menu's Close is off while the document is busy: the
                // window's own close button then.
                if (!w.choose({ QStringLiteral("File"), QStringLiteral("Close") })) {
                    EXPECT_TRUE(busyAtClose);
                    w.widget()->close();
                    closeButtonUsed = true;
                }
                break;
            case CloseBy::Shortcut:
                w.shortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
                break;
            case CloseBy::Quit:
                if (!plat::DocumentController::shared()->documents().contains(doc.data()))
                    plat::DocumentController::shared()->addDocument(doc);
                plat::DocumentController::shared()->closeAllDocuments([&](bool ok) {
                    quitAnswered = true;
                    quitAllowed = ok;
                });
                break;
            }

            // The questions asked until everything has ended: a busy document is
            // stopped, its changes are not saved.
            QStringList asked;
            QElapsedTimer timer;
            timer.start();
            int quiet = 0;
            bool afterwardsDone = false;
            while (quiet < 10 && timer.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (QMessageBox* box = closeWhileRunningShownBox()) {
                    quiet = 0;
                    asked << box->text();
                    QString answer = box->buttons().value(0) ? box->buttons().value(0)->text() : QString();
                    if (box->text().contains(QStringLiteral("still busy")))
                        answer = QStringLiteral("Stop");
                    else if (box->text().startsWith(QStringLiteral("Do you want to save")))
                        answer = QStringLiteral("Don't Save");
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == answer) {
                            b->click();
                            break;
                        }
                    continue;
                }
                const bool busy = doc && (doc->isBusy() || doc->isSaving());
                if (busy || closeWhileRunningActiveJobs() > 0)
                    quiet = 0;
                else
                    ++quiet;
                if (quiet >= 10 && c.afterwards && !afterwardsDone && doc) {
                    afterwardsDone = true;
                    quiet = 0;
                    c.afterwards(run);
                }
                QThread::msleep(5);
            }
            ASSERT_LT(timer.elapsed(), 60000)
                << "still running: " << asked.join(QStringLiteral(" | ")).toStdString();

            if (!doc) {
                // Gone: only after the question about its changes, with nothing
                // of its jobs still at work on it.
                EXPECT_FALSE(window);
                EXPECT_EQ(jobsWhenGone, 0);
                bool savedQuestion = false;
                for (const QString& text : asked)
                    savedQuestion = savedQuestion || text.startsWith(QStringLiteral("Do you want to save"));
                EXPECT_TRUE(savedQuestion || !editedAtClose)
                    << asked.join(QStringLiteral(" | ")).toStdString();
            } else {
                // Kept: open, its change still there (or saved), ready for work.
                EXPECT_TRUE(window && window->isVisible());
                EXPECT_FALSE(doc->isBusy());
                if (c.by == CloseBy::Quit) {
                    EXPECT_TRUE(quitAnswered);
                    EXPECT_FALSE(quitAllowed);
                }
                // The close button that did not close said why.
                if (closeButtonUsed) {
                    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const QString& text) {
                        return text.contains(QStringLiteral("cannot close while it is busy"))
                            || text.contains(QStringLiteral("still busy"));
                    })) << asked.join(QStringLiteral(" | ")).toStdString();
                }
                const bool saved = run.asked == file && !doc->isDocumentEdited();
                EXPECT_TRUE(doc->isDocumentEdited() || saved);
            }
            // What was written is whole, or not there at all.
            QStringList written;
            if (!run.asked.isEmpty())
                written << run.asked;
            for (const QString& name : QDir(out).entryList(QDir::Files))
                if (!written.contains(QDir(out).filePath(name)))
                    written << QDir(out).filePath(name);
            for (const QString& path : written) {
                if (!QFile::exists(path))
                    continue;
                SCOPED_TRACE(path.toStdString());
                if (path.endsWith(QStringLiteral(".pdf"))) {
                    EXPECT_TRUE(plat::testing::qpdfCheck(path).passed());
                } else if (path.endsWith(QStringLiteral(".txt"))) {
                    QFile text(path);
                    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
                    const QByteArray bytes = text.readAll();
                    QStringDecoder decode(
                        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
                    const QString all = decode(bytes);
                    EXPECT_TRUE(all.contains(QStringLiteral("Chapter %1").arg(kCloseWhileRunningPages)))
                        << all.size() << " characters: " << all.right(200).toStdString() << "; asked "
                        << asked.join(QStringLiteral(" | ")).toStdString() << "; gone " << !doc;
                }
            }
            // No temporary file left beside them.
            for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        }
}

// Quit while a job that can stop runs (text recognition whose pages each
// take half a minute): the menu item stays enabled and asks first whether
// to stop the job, as closing the window does; kept, the job runs on and
// nothing quits.
TEST(CloseWhileRunning, QuitDuringALongJobAsksAsClosingDoes)
{
    varnel::test::OcrWordEngine::use([](const VRL_PDFPage&) { return QStringLiteral("Slow"); }, 30000);
    const auto restore = qScopeGuard([] {
        VRL_OCREngines::resetFactory();
        VRL_OCRController::setWrapUpDelay(1000);
    });
    VRL_OCRController::setWrapUpDelay(0);
    plat::UserDefaults::standard().setInteger(
        QStringLiteral("VRL_OCRAffectedPages"), VRL_OCRRequest::AllPages);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Scan.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(
        file, plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    // Quitting closes the program's documents, this one among them.
    if (!plat::DocumentController::shared()->documents().contains(w.doc()))
        plat::DocumentController::shared()->addDocument(w.doc());
    VRL_OCRController* controller = VRL_OCRController::install(w.doc());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }));
    VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    ASSERT_TRUE(plat::EventPump::until([&] { return w.doc()->isBusy(); }, 10000));

    const QStringList quit { QStringLiteral("PDF Varnel"), QStringLiteral("Quit PDF Varnel") };
    QAction* item = w.menuItem(quit);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled()) << "Quit is off while the document is busy";
    QStringList asked;
    // The question, answered with Cancel: the work goes on.
    QObject watching;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &watching, [&] {
        if (QMessageBox* box = closeWhileRunningShownBox()) {
            asked << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Cancel"))
                    b->click();
        }
    });
    answer.start(20);
    if (item->isEnabled())
        item->trigger();
    plat::EventPump::until([&] { return !asked.isEmpty() && !closeWhileRunningShownBox(); }, 5000);
    answer.stop();
    ASSERT_EQ(asked.size(), 1) << asked.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(asked.first().contains(QStringLiteral("still busy"))) << asked.first().toStdString();
    EXPECT_TRUE(w.widget()->isVisible());
    EXPECT_TRUE(controller->isRunning()) << "the job was stopped though the user kept it";
    EXPECT_FALSE(w.doc()->progress()->userCancelRequested());
    // The job is stopped as usual, from its ribbon.
    w.doc()->progress()->setUserCancelRequested(true);
    EXPECT_TRUE(
        plat::EventPump::until([&] { return !controller->isRunning() && !w.doc()->isBusy(); }, 10000));
}
