// Cancel over every long job of the document window, early, midway and late,
// as a user cancels: Escape, the Cancel button of the progress ribbon, Edit ▸
// Cancel. Afterwards the document is as before (what a reader sees the same,
// not marked changed) or changed, marked changed and one Undo away from
// before; no half-written file is left where the user asked for one; the
// ribbon or an alert tells the user; the window is free again.
#include "ProgramWindow.h"

#include "document/DocumentProgress.h"
#include "imposition/editors/BookletImpositionController.h"
#include "imposition/editors/ImpositionEditors.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrController.h"
#include "ocr/SetupOCRWindowController.h"
#include "outlines/AutoLinkSheet.h"
#include "outlines/OutlineFindReplace.h"
#include "outlines/OutlineGenerationSheet.h"
#include "outlines/OutlineView.h"
#include "outlines/TextAutomationsView.h"
#include "platform/base/Dispatch.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/SavePanel.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/OcrWordEngine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <iostream>

namespace {

using varnel::test::ProgramWindow;

// The outline under parent: each entry's title and target page, nested.
QString cancelTableOutline(const plat::PDFDocument& pdf, const plat::PDFOutline& parent)
{
    QStringList parts;
    for (qint64 i = 0; i < parent.numberOfChildren(); ++i) {
        const auto child = parent.childAtIndex(i);
        QString part = child->label();
        if (child->destination().isValid())
            part += QLatin1Char('@') + QString::number(pdf.indexForPage(child->destination().page().get()));
        if (child->numberOfChildren() > 0)
            part += QLatin1Char('(') + cancelTableOutline(pdf, *child) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// What a reader sees of a document: its pages in order with their text,
// boxes and rotation, and their annotations (a link with its target page);
// its outline.
QStringList cancelTableDump(PDFVarnelDocument& doc)
{
    QStringList lines;
    const auto pdf = doc.sourcePDFDocument();
    if (!pdf)
        return { QStringLiteral("<no document>") };
    lines << QStringLiteral("pages %1").arg(pdf->pageCount());
    for (qint64 i = 0; i < pdf->pageCount(); ++i) {
        const auto page = pdf->pageAtIndex(i);
        const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
        const QRectF crop = page->boundsForBox(plat::PDFDisplayBox::Crop);
        QString line = QStringLiteral("%1 [%2] r%3 m%4,%5,%6,%7 c%8,%9,%10,%11")
                           .arg(i)
                           .arg(page->string().simplified())
                           .arg(page->rotation())
                           .arg(media.x())
                           .arg(media.y())
                           .arg(media.width())
                           .arg(media.height())
                           .arg(crop.x())
                           .arg(crop.y())
                           .arg(crop.width())
                           .arg(crop.height());
        // The drawing objects on it (an overlaid page is one).
        if (const auto vrl = pdf->varnelPageAtIndex(i); vrl && !vrl->pageObjects().isEmpty())
            line += QStringLiteral(" objects %1").arg(vrl->pageObjects().size());
        for (const auto& annotation : page->annotations()) {
            line += QStringLiteral(" {%1 %2").arg(annotation->type(), annotation->contents());
            if (const auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotation))
                line += QStringLiteral(" ->%1").arg(
                    link->destination().isValid() ? pdf->indexForPage(link->destination().page().get()) : -1);
            line += QLatin1Char('}');
        }
        lines << line;
    }
    // An outline root without entries shows nothing (an undone outline
    // generation leaves one).
    const auto root = pdf->outlineRoot();
    lines << QStringLiteral("outline ")
            + (root && root->numberOfChildren() > 0 ? cancelTableOutline(*pdf, *root)
                                                    : QStringLiteral("<none>"));
    return lines;
}

// A file the user asked for, complete: a PDF MuPDF reads whole, an image
// that decodes.
bool cancelTableWholeFile(const QString& path, QString* why)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        const auto pdf = plat::PDFDocument::fromFile(path);
        if (!pdf || pdf->pageCount() < 1) {
            *why = path + QStringLiteral(": not a readable PDF");
            return false;
        }
        for (qint64 i = 0; i < pdf->pageCount(); ++i)
            (void)pdf->pageAtIndex(i)->string();
        return true;
    }
    if (QImageReader::supportedImageFormats().contains(suffix.toLatin1())) {
        QImageReader reader(path);
        if (reader.read().isNull()) {
            *why = path + QStringLiteral(": ") + reader.errorString();
            return false;
        }
        return true;
    }
    if (suffix == QLatin1String("txt"))
        return true;
    *why = path + QStringLiteral(": a file of a kind the job does not write");
    return false;
}

// Edit ▸ Undo (named for the step it undoes), chosen as the user does.
bool cancelTableUndo(ProgramWindow& w)
{
    QMenuBar* bar = w.window()->windowMenuBar();
    QMenu* edit = bar ? plat::MenuBuilder::findMenu(bar, { QStringLiteral("Edit") }) : nullptr;
    if (!edit)
        return false;
    emit edit->aboutToShow();
    for (QAction* a : edit->actions())
        if (a->text().startsWith(QLatin1String("Undo")) && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

enum class CancelWhen { Early, Midway, Late };

const char* cancelWhenName(CancelWhen when)
{
    switch (when) {
    case CancelWhen::Early:
        return "early";
    case CancelWhen::Midway:
        return "midway";
    case CancelWhen::Late:
        return "late";
    }
    return "?";
}

// Chooses the path in the shown panel (a folder, a file to save or files to
// open) as the user does.
bool cancelTableChoose(const QString& path)
{
    plat::FilePanelDialog* panel = varnel::test::shownFilePanel();
    if (!panel)
        return false;
    // A panel for several files takes the path typed, as the user types it.
    if (QLineEdit* name = panel->nameField(); name
        && (panel->acceptMode() == QFileDialog::AcceptSave
            || panel->fileMode() == QFileDialog::ExistingFiles)) {
        name->setText(path);
    } else {
        panel->setDirectory(QFileInfo(path).absolutePath());
        panel->selectFile(path);
    }
    panel->accept();
    plat::EventPump::endEvent();
    return true;
}

// The texts of the alerts shown; each is closed with its first button.
QStringList cancelTableAlerts()
{
    QStringList texts;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) {
            texts << box->text() + QLatin1Char(' ') + box->informativeText();
            box->accept();
        }
    }
    plat::EventPump::endEvent();
    return texts;
}

struct CancelJob
{
    const char* name;
    // Pages of the document the job runs on.
    int pages;
    // The steps the job counts on its bar when it runs to the end.
    int steps;
    // Starts it through the window; `out` is a folder for what it writes.
    std::function<bool(ProgramWindow& w, const QString& out)> start;
    // Whether the job writes files the user asked for (then checked whole).
    bool writes;
    // Whether a change it makes is one Undo away (tiling several pages is
    // not, by design: the user is asked first).
    bool undoable = true;
    // What comes before the job (another job whose steps are not counted).
    std::function<bool(ProgramWindow& w)> prepare = {};
    // The document it runs on, when not `pages` pages of plain text.
    std::function<QByteArray()> fixture = {};
    // The steps of its part that a cancel stops, when a part that cannot
    // stop (a write) follows: the cancels come within them. 0: every step.
    int cancellableSteps = 0;
    // What must hold of the document after every run, whole or cancelled
    // (empty when it does; else what is wrong).
    std::function<QString(PDFVarnelDocument& doc)> check = {};
    // Whether it can stop at all: one that cannot disables the ribbon's
    // Cancel, and Escape and Edit ▸ Cancel leave it running.
    bool stops = true;
};

QStringList cancelTableTexts(int n)
{
    QStringList texts;
    for (int i = 1; i <= n; ++i)
        texts << QStringLiteral("Page %1").arg(i);
    return texts;
}

class LongJobCancel : public ::testing::TestWithParam<CancelWhen>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        DocumentProgress::setStepProbe({});
        VRL_OCREngines::resetFactory();
        VRL_OCRController::setWrapUpDelay(1000);
    }

    // What a run of a job leaves: the steps it reported, the files it wrote
    // (their names), the document.
    struct Run
    {
        int steps = -1;
        QStringList files;
        QStringList document;
    };
    Run runOnce(const CancelJob& job, int row, int at, CancelWhen when, const Run* whole = nullptr);
    void runTable(const std::vector<CancelJob>& jobs);
    QTemporaryDir dir;
};

// One run of the job in a window of its own on a fresh file; with `at` > 0
// the user cancels when the job reports its at-th step. The steps the job
// reported (-1, and a failure of the running test, when it did not end), what
// it wrote and the document afterwards. A cancelled run is checked against
// the whole one.
LongJobCancel::Run LongJobCancel::runOnce(
    const CancelJob& job, int row, int at, CancelWhen when, const Run* whole)
{
    Run run;
    // The same names in each run: what the runs write compares.
    const QString folder = dir.filePath(QStringLiteral("run%1-%2").arg(row).arg(at));
    const QString file = QDir(folder).filePath(QStringLiteral("Doc.pdf"));
    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    EXPECT_TRUE(QDir().mkpath(out));
    EXPECT_TRUE(plat::testing::writeFile(
        file, job.fixture ? job.fixture() : plat::testing::makePdf(cancelTableTexts(job.pages))));
    ProgramWindow w;
    if (!w.open(file))
        return run;
    PDFVarnelDocument* doc = w.doc();
    DocumentProgress* progress = doc->progress();
    progress->setWrapUpDelay(0);
    if (job.prepare && !job.prepare(w)) {
        ADD_FAILURE() << "what comes before the job failed";
        return run;
    }
    const QStringList before = cancelTableDump(*doc);
    const bool editedBefore = doc->isDocumentEdited();
    const int undoBefore = doc->undoManager()->undoCount();

    // What the ribbon says, in order; the job's end (busy, then free).
    QStringList said;
    bool began = false;
    bool ended = false;
    QObject::connect(progress, &DocumentProgress::progressTextChanged, w.widget(),
        [&said](const QString& text) { said << text; });
    QObject::connect(progress, &DocumentProgress::busyChanged, w.widget(), [&](bool busy) {
        if (busy)
            began = true;
        else if (began)
            ended = true;
    });
    // The cancel, as the user gives it, at the chosen step.
    std::atomic<int> steps { 0 };
    std::atomic<bool> cancelled { false };
    const auto cancel = [&w, &job, when, progress] {
        switch (when) {
        case CancelWhen::Early:
            w.shortcut(QKeySequence(Qt::Key_Escape));
            break;
        case CancelWhen::Midway: {
            auto* view = w.widget()->findChild<VRL_ProgressView*>();
            QPushButton* button = view ? view->cancelButton() : nullptr;
            EXPECT_TRUE(button && button->isVisible()) << "no Cancel button in sight";
            EXPECT_EQ(button && button->isEnabled(), job.stops)
                << (job.stops ? "Cancel is disabled" : "Cancel is offered for a job that cannot stop");
            if (button)
                button->click();
            break;
        }
        case CancelWhen::Late: {
            const bool chosen = w.choose({ QStringLiteral("Edit"), QStringLiteral("Cancel") });
            EXPECT_TRUE(chosen || !job.stops);
            break;
        }
        }
        if (!job.stops) {
            EXPECT_FALSE(progress->userCancelRequested()) << "a job that cannot stop took the cancel";
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(progress->userCancelRequested())
            << "the cancel did not reach the job; the keyboard is with "
            << (focus ? focus->metaObject()->className() : "nothing") << " "
            << (focus ? focus->objectName().toStdString() : std::string())
            << (w.widget()->isActiveWindow() ? "" : " (the window is not active)");
    };
    DocumentProgress::setStepProbe([&](DocumentProgress& p) {
        // Steps of the job only: while the window is busy with it.
        if (&p != progress || !p.longWindedOperationInProgress())
            return;
        if (++steps < at || at <= 0 || cancelled.load())
            return;
        const auto decide = [&] {
            // The key goes to the window: the user comes back to it from the
            // panel that started the job.
            if (when == CancelWhen::Early && !w.widget()->isActiveWindow()) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top != w.widget() && top->isVisible() && qobject_cast<QDialog*>(top))
                        ADD_FAILURE() << "a dialog is still up: " << top->windowTitle().toStdString();
                w.widget()->activateWindow();
                QApplication::setActiveWindow(w.widget());
            }
            cancelled = true;
            cancel();
        };
        if (plat::Dispatch::isMainThread())
            decide();
        else
            plat::Dispatch::mainSync(decide);
    });
    if (!job.start(w, out)) {
        ADD_FAILURE() << "the job could not be started through the window";
        return run;
    }
    // The job ends, and the window is free again.
    const bool done = plat::EventPump::until([&] { return ended && !doc->isBusy(); }, 60000);
    DocumentProgress::setStepProbe({});
    if (!done) {
        ADD_FAILURE() << "the job did not end; steps: " << steps.load()
                      << "; said: " << said.join(QStringLiteral(" | ")).toStdString();
        return run;
    }
    plat::EventPump::until([&] { return false; }, 30);
    const QStringList alerts = cancelTableAlerts();
    run.steps = steps.load();
    run.files = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    run.document = cancelTableDump(*doc);
    if (job.check) {
        const QString wrong = job.check(*doc);
        EXPECT_TRUE(wrong.isEmpty()) << (at > 0 ? "cancelled at step " : "whole run ") << at << ": "
                                     << wrong.toStdString();
    }
    if (at <= 0 || !whole)
        return run;
    EXPECT_TRUE(cancelled.load());

    // The document: as before, or changed, marked and one Undo away.
    const QStringList after = run.document;
    if (after == before) {
        EXPECT_EQ(doc->undoManager()->undoCount(), undoBefore) << "unchanged, and the history lost";
        EXPECT_EQ(doc->isDocumentEdited(), editedBefore)
            << "unchanged but marked changed: " << after.join(QLatin1Char('\n')).toStdString();
    } else {
        EXPECT_TRUE(doc->isDocumentEdited()) << "changed but not marked";
        if (job.undoable) {
            EXPECT_TRUE(cancelTableUndo(w))
                << "changed, and no Undo: " << after.join(QLatin1Char('\n')).toStdString();
            plat::EventPump::endEvent();
            EXPECT_EQ(cancelTableDump(*doc).join(QLatin1Char('\n')).toStdString(),
                before.join(QLatin1Char('\n')).toStdString())
                << "one Undo does not give the document back";
            EXPECT_EQ(doc->isDocumentEdited(), editedBefore);
        }
    }
    // No half-written file, no temporary left.
    if (job.writes) {
        for (const QFileInfo& info :
            QDir(out).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QString why;
            EXPECT_TRUE(cancelTableWholeFile(info.filePath(), &why)) << why.toStdString();
        }
    } else {
        EXPECT_TRUE(QDir(out).isEmpty(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // Told: the ribbon's last words, or an alert; that it finished only
    // when the cancel came after the last of the work.
    std::cout << "  [" << job.name << ", " << cancelWhenName(when) << " at step " << at
              << "] said: " << said.join(QStringLiteral(" | ")).toStdString()
              << "; alerts: " << alerts.join(QStringLiteral(" | ")).toStdString() << std::endl;
    const QString last = alerts.isEmpty() ? said.value(said.size() - 1) : alerts.constLast();
    EXPECT_FALSE(last.isEmpty()) << "the user is not told";
    if (last.contains(QStringLiteral("finished"), Qt::CaseInsensitive)) {
        // A cancel at the first of several steps comes before most of the
        // work: a job that can stop stops there.
        EXPECT_FALSE(job.stops && when == CancelWhen::Early && whole->steps > 1)
            << "a job cancelled at its first step ran on and is reported as finished: " << last.toStdString();
        EXPECT_EQ(
            run.files.join(QLatin1Char('|')).toStdString(), whole->files.join(QLatin1Char('|')).toStdString())
            << "a cancelled job is reported as finished: " << last.toStdString();
        EXPECT_EQ(run.document.join(QLatin1Char('\n')).toStdString(),
            whole->document.join(QLatin1Char('\n')).toStdString())
            << "a cancelled job is reported as finished: " << last.toStdString();
    } else {
        EXPECT_TRUE(last.contains(QStringLiteral("Cancel"), Qt::CaseInsensitive)
            || last.contains(QStringLiteral("Abort"), Qt::CaseInsensitive))
            << "not told of the cancel: " << last.toStdString();
    }
    return run;
}

void LongJobCancel::runTable(const std::vector<CancelJob>& jobs)
{
    const CancelWhen when = GetParam();
    // Rows whose name holds this text only, when it is set (a developer's
    // shortcut; the table runs whole without it).
    const QString only = qEnvironmentVariable("VARNEL_CANCEL_TABLE_ONLY");
    int row = 0;
    for (const CancelJob& job : jobs) {
        ++row;
        if (!only.isEmpty() && !QString::fromUtf8(job.name).contains(only))
            continue;
        SCOPED_TRACE(std::string(job.name) + ", cancelled " + cancelWhenName(when));
        // The steps of a whole run first, then the cancelled run.
        const Run whole = runOnce(job, row, 0, when);
        const int steps
            = job.cancellableSteps > 0 ? std::min(job.cancellableSteps, whole.steps) : whole.steps;
        ASSERT_GT(steps, 0) << "the job reports no step";
        // Late: the last step before the job's closing words.
        const int at = when == CancelWhen::Early ? 1
            : when == CancelWhen::Midway         ? (steps + 1) / 2
                                                 : std::max(steps - 1, 1);
        runOnce(job, row, at, when, &whole);
    }
}

QString cancelTableSeed(const QString& folder, int pages)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Insert.pdf"));
    plat::testing::writeFile(path, plat::testing::makePdf(cancelTableTexts(pages)));
    return path;
}

// Answers the question a job asks before it starts with its first button
// that is not Cancel.
bool cancelTableConfirm()
{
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
            plat::EventPump::endEvent();
            return true;
        }
    return false;
}

// Every page of the window's document, as the canvas's scope "all pages".
QList<std::shared_ptr<VRL_PDFPage>> cancelTableAllPages(ProgramWindow& w)
{
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    const auto pdf = w.doc()->sourcePDFDocument();
    for (qint64 i = 0; pdf && i < pdf->pageCount(); ++i)
        pages << pdf->varnelPageAtIndex(i);
    return pages;
}

// Tools ▸ OCR…, searchable text over every page, OK; with the program's
// OCR on the document and a recognition that reads "Word<n>" on page n.
bool cancelTableRecognise(ProgramWindow& w)
{
    varnel::test::OcrWordEngine::use(
        [](const VRL_PDFPage& page) { return QStringLiteral("Word%1").arg(page.index() + 1); });
    VRL_OCRController::setWrapUpDelay(0);
    plat::UserDefaults& d = plat::UserDefaults::standard();
    d.setBool(QStringLiteral("VRL_OCRAllowCorrections"), true);
    d.setInteger(QStringLiteral("VRL_OCRAffectedPages"), VRL_OCRRequest::AllPages);
    if (!VRL_OCRController::install(w.doc())
        || !w.choose({ QStringLiteral("Tools"), QStringLiteral("OCR…") }))
        return false;
    VRL_SetupOCRWindowController* sheet = VRL_SetupOCRWindowController::of(w.doc());
    auto* actions = sheet ? sheet->findChild<QComboBox*>(QStringLiteral("actionTypePopupMenu")) : nullptr;
    auto* ok = sheet ? sheet->findChild<QPushButton*>(QStringLiteral("okButton")) : nullptr;
    if (!actions || !ok)
        return false;
    actions->setCurrentIndex(VRL_OCRRequest::Searchable);
    ok->click();
    return true;
}

// A contents page whose entries ("Title ........ k+1", at the left margin)
// name the pages after it; each of those has its heading and a line
// that refers to two other pages ("see page a and page b").
QByteArray cancelTableContents()
{
    static const char* const titles[] = { "Introduction", "Scope", "Setup", "Methods", "Materials", "Results",
        "Discussion", "Summary", "Outlook", "Glossary", "Sources", "Credits", "Appendix" };
    constexpr int chapters = int(std::size(titles));
    return plat::testing::drawPdf([](QPainter& p, QPdfWriter& writer) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        p.setFont(font);
        p.drawText(QPointF(72, 60), QStringLiteral("Contents"));
        for (int k = 1; k <= chapters; ++k)
            p.drawText(QPointF(72, 100 + 20 * k),
                QString::fromLatin1(titles[k - 1]) + QStringLiteral(" ........ %1").arg(k + 1));
        for (int k = 1; k <= chapters; ++k) {
            writer.newPage();
            p.drawText(QPointF(72, 300), QString::fromLatin1(titles[k - 1]));
            p.drawText(QPointF(72, 330),
                QStringLiteral("Body text, see page %1 and page %2.")
                    .arg(k % chapters + 2)
                    .arg(1 + (k + 3) % chapters + 1));
        }
    });
}

// pages reading "Page 1" to "Page n", an outline entry "Chapter k" leading
// to page k; with turnedAndLinked all but the last turned a quarter and on
// the last page links to pages 2 and n - 1; with outlineShown the outline
// shown when the file opens.
QByteArray cancelTableChapterBook(int pages, bool turnedAndLinked, bool outlineShown)
{
    const auto ref = [](int object) { return QByteArray::number(object) + " 0 R"; };
    const auto pageObject = [](int k) { return 5 + 3 * (k - 1); };
    QList<QByteArray> o;
    QByteArray kids;
    for (int k = 1; k <= pages; ++k)
        kids += ref(pageObject(k)) + ' ';
    o << "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R"
            + QByteArray(outlineShown ? " /PageMode /UseOutlines" : "") + " >>";
    o << "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    o << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    o << "<< /Type /Outlines /First " + ref(7) + " /Last " + ref(pageObject(pages) + 2) + " /Count "
            + QByteArray::number(pages) + " >>";
    const int firstLink = pageObject(pages) + 3;
    for (int k = 1; k <= pages; ++k) {
        const int page = pageObject(k);
        const bool last = k == pages;
        o << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                + QByteArray(turnedAndLinked && !last ? " /Rotate 90" : "")
                + " /Resources << /Font << /F1 3 0 R >> >> /Contents " + ref(page + 1)
                + (turnedAndLinked && last ? " /Annots [" + ref(firstLink) + ' ' + ref(firstLink + 1) + ']'
                                           : QByteArray())
                + " >>";
        const QByteArray content = "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(k) + ") Tj ET";
        o << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
        o << "<< /Title (Chapter " + QByteArray::number(k) + ") /Parent 4 0 R"
                + (k > 1 ? " /Prev " + ref(page - 1) : QByteArray())
                + (k < pages ? " /Next " + ref(page + 5) : QByteArray()) + " /Dest [" + ref(page)
                + " /XYZ 72 700 0] >>";
    }
    if (turnedAndLinked) {
        o << "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] /Dest ["
                + ref(pageObject(2)) + " /Fit] >>";
        o << "<< /Type /Annot /Subtype /Link /Rect [72 500 200 520] /Border [0 0 0] /Dest ["
                + ref(pageObject(pages - 1)) + " /Fit] >>";
    }
    return plat::testing::rawPdf(o);
}

// 25 pages, all but the last turned a quarter (a window that opens it
// normalises them with its ribbon), with links on the last page to pages 2
// and 24.
QByteArray cancelTableRotatedBook()
{
    return cancelTableChapterBook(25, true, false);
}

// Where the outline entries "Chapter k" and the links of the last page lead,
// when a page other than "Page k" (or pages 2 and 24): empty when right.
QString cancelTableRotatedBookLeadsRight(PDFVarnelDocument& doc)
{
    QStringList wrong;
    const auto pdf = doc.sourcePDFDocument();
    if (!pdf)
        return QStringLiteral("no document");
    const auto textOf = [&](const std::shared_ptr<plat::PDFPage>& page) {
        return page && pdf->indexForPage(page.get()) != plat::PDFNotFound ? page->string().simplified()
                                                                          : QStringLiteral("<nowhere>");
    };
    const auto root = pdf->outlineRoot();
    const qint64 entries = root ? root->numberOfChildren() : 0;
    if (entries != 25)
        wrong << QStringLiteral("%1 outline entries").arg(entries);
    for (qint64 i = 0; i < entries; ++i) {
        const auto entry = root->childAtIndex(i);
        const QString target = textOf(entry->destination().page());
        if (target != QStringLiteral("Page %1").arg(i + 1))
            wrong << entry->label() + QStringLiteral(" leads to ") + target;
    }
    QStringList links;
    for (const auto& annotation : pdf->pageAtIndex(pdf->pageCount() - 1)->annotations())
        if (const auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotation))
            links << textOf(link->destination().page());
    if (links != QStringList { QStringLiteral("Page 2"), QStringLiteral("Page 24") })
        wrong << QStringLiteral("the links lead to ") + links.join(QStringLiteral(", "));
    return wrong.join(QStringLiteral("; "));
}

// pages pages reading "Other k", each with a square annotation.
QString cancelTableAnnotatedSeed(const QString& folder, int pages)
{
    QList<QByteArray> o;
    QByteArray kids;
    for (int k = 0; k < pages; ++k)
        kids += QByteArray::number(4 + 3 * k) + " 0 R ";
    o << "<< /Type /Catalog /Pages 2 0 R >>";
    o << "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    o << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    for (int k = 0; k < pages; ++k) {
        const int page = 4 + 3 * k;
        o << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
             " /Contents "
                + QByteArray::number(page + 1) + " 0 R /Annots [" + QByteArray::number(page + 2) + " 0 R] >>";
        const QByteArray content = "BT /F1 24 Tf 300 100 Td (Other " + QByteArray::number(k + 1) + ") Tj ET";
        o << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
        o << "<< /Type /Annot /Subtype /Square /Rect [400 300 500 380] /C [0 1 0] /Contents (Square "
                + QByteArray::number(k + 1) + ") /F 4 >>";
    }
    const QString path = QDir(folder).filePath(QStringLiteral("Annotated.pdf"));
    plat::testing::writeFile(path, plat::testing::rawPdf(o));
    return path;
}

// Takes the dialog the command shows (when one shows within half a second)
// with its default button.
void cancelTableAcceptDialog()
{
    varnel::test::acceptShownDialog(500);
}

template <class Sheet> Sheet* cancelTableSheet()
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

// Tools ▸ Outline and Link Automation ▸ item, on the contents page (the
// first) or on every page, with the area of the entries drawn; OK.
bool cancelTableOutlineSheet(ProgramWindow& w, const QString& item, bool allPages)
{
    if (!w.choose({ QStringLiteral("Tools"), QStringLiteral("Outline and Link Automation"), item }))
        return false;
    auto* sheet = cancelTableSheet<VRL_OutlineGenerationSheet>();
    const auto pdf = w.doc()->sourcePDFDocument();
    if (!sheet || !pdf)
        return false;
    sheet->fromPageTextField()->setValue(1);
    sheet->toPageTextField()->setValue(allPages ? int(pdf->pageCount()) : 1);
    // The area of the entries, below the heading.
    const double h = pdf->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).height();
    sheet->view()->setInterestingRects({ QRectF(60, h - 400, 480, 290) });
    sheet->okButton()->click();
    return true;
}

// 30 pages, the outline shown when the file opens.
QByteArray cancelTableOutlinedBook()
{
    return cancelTableChapterBook(30, false, true);
}

// Chooses the item of the outline list's context menu, as a right click
// over the list opens it.
bool cancelTableOutlineListMenu(VRL_PDFOutlineView& list, const QString& item)
{
    const QPoint at = list.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    if (!plat::EventPump::until([] { return QApplication::activePopupWidget() != nullptr; }))
        return false;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* chosen = nullptr;
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->text() == item)
            chosen = a;
    if (menu)
        menu->close();
    if (!chosen || !chosen->isEnabled())
        return false;
    chosen->trigger();
    plat::EventPump::endEvent();
    return true;
}

std::vector<CancelJob> cancelTableJobs(const QString& scratch)
{
    const QStringList export_ = { QStringLiteral("File"), QStringLiteral("Export") };
    const QStringList import = { QStringLiteral("File"), QStringLiteral("Import") };
    const auto menu = [](QStringList path, const QString& item) {
        path << item;
        return path;
    };
    return {
        { "Export ▸ Explode Into Bitmap Files", 8, 8,
            [=](ProgramWindow& w, const QString& out) {
                return w.choose(menu(export_, QStringLiteral("Explode Into Bitmap Files…")))
                    && cancelTableChoose(out);
            },
            true },
        { "Export ▸ Explode", 8, 8,
            [=](ProgramWindow& w, const QString& out) {
                return w.choose(menu(export_, QStringLiteral("Explode…"))) && cancelTableChoose(out);
            },
            true },
        { "Export ▸ Selected Pages", 8, 8,
            [=](ProgramWindow& w, const QString& out) {
                w.window()->pagesListView()->selectAll();
                plat::EventPump::endEvent();
                return w.choose(menu(export_, QStringLiteral("Selected Pages…")))
                    && cancelTableChoose(QDir(out).filePath(QStringLiteral("Selected.pdf")));
            },
            true },
        { "Export ▸ Split Into Even/Odd Pages", 8, 8,
            [=](ProgramWindow& w, const QString& out) {
                return w.choose(menu(export_, QStringLiteral("Split Into Even/Odd Pages…")))
                    && cancelTableChoose(out);
            },
            true },
        { "Split Pages Horizontally (all pages)", 12, 12,
            [](ProgramWindow& w, const QString&) {
                const auto first = w.doc()->sourcePDFDocument()->varnelPageAtIndex(0);
                const QPointF centre = w.canvas()->pageRectInView(*first).center();
                return w.canvas()->splitPagesHorizontally(centre) && w.canvas()->doSplitAllPages();
            },
            false },
        { "Tile Pages (all pages, 2 by 2)", 12, 12,
            [](ProgramWindow& w, const QString&) {
                w.canvas()->setTileSettings(2, 2, {});
                w.canvas()->tilePagesWithOverlap(QSizeF(0, 0), cancelTableAllPages(w));
                return cancelTableConfirm();
            },
            false, false,
            // An edit before it, whose step a cancelled tiling keeps.
            [](ProgramWindow& w) {
                if (!w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"),
                        QStringLiteral("Rotate Right") }))
                    return false;
                // The step closes with the event.
                plat::EventPump::endEvent();
                return w.doc()->undoManager()->canUndo();
            } },
        { "Tools ▸ Rotate ▸ Deskew (all pages)", 12, 12,
            [](ProgramWindow& w, const QString&) {
                w.window()->pagesListView()->selectAll();
                plat::EventPump::endEvent();
                return w.choose(
                    { QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Deskew") });
            },
            // The pages turn in one step once every angle is measured: it
            // cannot stop.
            false, true, {}, {}, 0, {}, false },
        { "Tools ▸ OCR (recognition)", 8, 8,
            [](ProgramWindow& w, const QString&) { return cancelTableRecognise(w); }, false },
        { "OCR ▸ Finalize (searchable pages)", 8, 8,
            [](ProgramWindow& w, const QString&) {
                QPushButton* finalize = w.widget()->findChild<QPushButton*>(QStringLiteral("finalizeOCR"));
                if (!finalize || !finalize->isVisible())
                    return false;
                finalize->click();
                return true;
            },
            false, true,
            [](ProgramWindow& w) {
                auto* controller = VRL_OCRController::of(w.doc());
                return cancelTableRecognise(w)
                    && plat::EventPump::until(
                        [&] {
                            controller = VRL_OCRController::of(w.doc());
                            return controller && controller->ocrModeActive() && !controller->isRunning()
                                && !w.doc()->isBusy();
                        },
                        60000);
            } },
        { "Tools ▸ Outline and Link Automation ▸ Create Outlines from Table of Contents", 14, 1,
            [](ProgramWindow& w, const QString&) {
                return cancelTableOutlineSheet(
                    w, QStringLiteral("Create Outlines from Table of Contents…"), false);
            },
            false, true, {}, cancelTableContents },
        { "Tools ▸ Outline and Link Automation ▸ Link Table of Contents Entries", 14, 1,
            [](ProgramWindow& w, const QString&) {
                return cancelTableOutlineSheet(
                    w, QStringLiteral("Link Table of Contents Entries to Target Pages…"), false);
            },
            false, true, {}, cancelTableContents },
        { "Tools ▸ Outline and Link Automation ▸ Link Index Table Entries", 14, 1,
            [](ProgramWindow& w, const QString&) {
                return cancelTableOutlineSheet(
                    w, QStringLiteral("Link Index Table Entries to Target Pages…"), false);
            },
            false, true, {}, cancelTableContents },
        { "Tools ▸ Outline and Link Automation ▸ Link Cross-Document References", 14, 1,
            [](ProgramWindow& w, const QString&) {
                if (!w.choose({ QStringLiteral("Tools"), QStringLiteral("Outline and Link Automation"),
                        QStringLiteral("Link Cross-Document References to Target Pages…") }))
                    return false;
                auto* sheet = cancelTableSheet<VRL_AutoLinkSheet>();
                if (!sheet)
                    return false;
                sheet->formulationStringTextField()->setText(QStringLiteral("page (\\d+)"));
                sheet->pageRangesTokenField()->setText(QStringLiteral("1-14"));
                sheet->okButton()->click();
                return true;
            },
            false, true, {}, cancelTableContents },
        { "Tools ▸ Outline and Link Automation ▸ Create Outlines from Links", 14, 1,
            [](ProgramWindow& w, const QString&) {
                return cancelTableOutlineSheet(w, QStringLiteral("Create Outlines from Links…"), false);
            },
            false, true,
            // The contents page's entries linked first.
            [](ProgramWindow& w) {
                return cancelTableOutlineSheet(
                           w, QStringLiteral("Link Table of Contents Entries to Target Pages…"), false)
                    && plat::EventPump::until([&] { return !w.doc()->isBusy(); }, 60000)
                    && w.doc()->undoManager()->canUndo();
            },
            cancelTableContents },
        // Normalising the turned pages of a file runs again when it is
        // reverted to; the first run, on opening, ends before.
        { "File ▸ Revert to Saved (normalising 24 rotated pages)", 25, 1,
            [](ProgramWindow& w, const QString&) {
                return w.choose({ QStringLiteral("File"), QStringLiteral("Revert to Saved") })
                    && cancelTableConfirm();
            },
            false, false,
            [](ProgramWindow& w) {
                return w.doc()->waitForBackgroundWork(60000)
                    && plat::EventPump::until([&] { return !w.doc()->isBusy(); }, 60000)
                    && w.doc()->sourcePDFDocument()->numberOfRotatedPages() == 0;
            },
            cancelTableRotatedBook,
            // Its ribbon's text, then half a step for each page's upright
            // copy and half for putting it in the page's place; the write and
            // read-back that follow cannot stop.
            49, cancelTableRotatedBookLeadsRight },
        // Resizing writes the document and reads it back: it cannot stop
        // once begun, and says it finished.
        { "Tools ▸ Resize Pages ▸ A4", 24, 1,
            [](ProgramWindow& w, const QString&) {
                if (!w.choose({ QStringLiteral("Tools"), QStringLiteral("Resize Pages"),
                        QStringLiteral("A Series"), QStringLiteral("A4") }))
                    return false;
                cancelTableAcceptDialog();
                return true;
            },
            false, false, {}, {}, 0, {}, false },
        { "Outline list ▸ Find and Replace ▸ Replace All", 30, 30,
            [](ProgramWindow& w, const QString&) {
                auto* list = qobject_cast<VRL_PDFOutlineView*>(w.window()->bookmarksView());
                if (!list || !cancelTableOutlineListMenu(*list, QStringLiteral("Find and Replace…")))
                    return false;
                auto* find = list->findReplaceController();
                auto* all
                    = find ? find->findChild<QPushButton*>(QStringLiteral("replaceAllButton")) : nullptr;
                if (!all || !all->isVisible())
                    return false;
                find->findField()->setText(QStringLiteral("Chapter"));
                find->replaceField()->setText(QStringLiteral("Part"));
                all->click();
                return true;
            },
            false, true, {}, cancelTableOutlinedBook },
        { "Import ▸ Merge Annotations from PDF Documents", 8, 8,
            [=](ProgramWindow& w, const QString&) {
                const QString seed = cancelTableAnnotatedSeed(scratch, 8);
                return w.choose(menu(import, QStringLiteral("Merge Annotations from PDF Documents…")))
                    && cancelTableConfirm() && cancelTableChoose(seed);
            },
            false },
        { "Import ▸ Overlay PDF Document", 8, 8,
            [=](ProgramWindow& w, const QString&) {
                const QString seed = cancelTableAnnotatedSeed(scratch, 8);
                return w.choose(menu(import, QStringLiteral("Overlay PDF Document…")))
                    && cancelTableChoose(seed);
            },
            false },
        { "Import ▸ Insert Document", 2, 6,
            [=](ProgramWindow& w, const QString&) {
                const QString seed = cancelTableSeed(scratch, 6);
                return w.choose(menu(import, QStringLiteral("Insert Document…"))) && cancelTableChoose(seed);
            },
            false },
        { "Import ▸ Interleave PDF Documents", 6, 6,
            [=](ProgramWindow& w, const QString&) {
                const QString seed = cancelTableSeed(scratch, 6);
                return w.choose(menu(import, QStringLiteral("Interleave PDF Documents…")))
                    && cancelTableChoose(seed);
            },
            false },
    };
}

} // namespace

TEST_P(LongJobCancel, EveryJobEndsAsBeforeOrOneUndoAwayAndTellsTheUser)
{
    runTable(cancelTableJobs(dir.path()));
}

// File ▸ Save has no Cancel: it writes on the main thread, beside the file,
// and replaces the file only when the write is whole. Escape, the ribbon's
// button and Edit ▸ Cancel given while it writes leave it alone: the file is
// whole and holds the change, the document is marked saved, no temporary is
// left, and the ribbon says the save finished.
TEST_P(LongJobCancel, SaveHasNoCancelAndWritesTheWholeFile)
{
    const CancelWhen when = GetParam();
    const QString folder = dir.filePath(QStringLiteral("save"));
    const QString file = QDir(folder).filePath(QStringLiteral("Doc.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf(cancelTableTexts(12))));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    PDFVarnelDocument* doc = w.doc();
    DocumentProgress* progress = doc->progress();
    progress->setWrapUpDelay(0);
    ASSERT_TRUE(
        w.choose({ QStringLiteral("Tools"), QStringLiteral("Rotate"), QStringLiteral("Rotate Right") }));
    plat::EventPump::endEvent();
    ASSERT_TRUE(doc->isDocumentEdited());
    const QStringList changed = cancelTableDump(*doc);
    const int at = when == CancelWhen::Early ? 1 : when == CancelWhen::Midway ? 6 : 11;
    int steps = 0;
    bool gave = false;
    DocumentProgress::setStepProbe([&](DocumentProgress& p) {
        if (&p != progress || ++steps != at)
            return;
        plat::Dispatch::mainSync([&] {
            gave = true;
            switch (when) {
            case CancelWhen::Early:
                w.shortcut(QKeySequence(Qt::Key_Escape));
                break;
            case CancelWhen::Midway: {
                auto* view = w.widget()->findChild<VRL_ProgressView*>();
                QPushButton* button = view ? view->cancelButton() : nullptr;
                // A save cannot stop: its ribbon offers no Cancel.
                EXPECT_FALSE(button && button->isVisible() && button->isEnabled());
                if (button && button->isVisible())
                    button->click();
                break;
            }
            case CancelWhen::Late:
                w.choose({ QStringLiteral("Edit"), QStringLiteral("Cancel") });
                break;
            }
        });
    });
    QStringList said;
    QObject::connect(progress, &DocumentProgress::progressTextChanged, w.widget(),
        [&said](const QString& text) { said << text; });
    EXPECT_TRUE(w.choose({ QStringLiteral("File"), QStringLiteral("Save") }));
    EXPECT_TRUE(plat::EventPump::until([&] { return !doc->isDocumentEdited(); }, 30000));
    plat::EventPump::until([&] { return false; }, 30);
    DocumentProgress::setStepProbe({});
    EXPECT_TRUE(gave) << "the save reported " << steps << " steps";
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(cancelTableDump(*doc).join(QLatin1Char('\n')).toStdString(),
        changed.join(QLatin1Char('\n')).toStdString())
        << "the document is left alone";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Doc.pdf") })
        << "no temporary left beside the file";
    ProgramWindow again;
    ASSERT_TRUE(again.open(file));
    // The save turns a rotated page's content itself (a page shown the same).
    const auto shown = [](PDFVarnelDocument& d) {
        QStringList pages;
        const auto pdf = d.sourcePDFDocument();
        for (qint64 i = 0; pdf && i < pdf->pageCount(); ++i) {
            const auto page = pdf->pageAtIndex(i);
            const QSizeF size = page->boundsForBox(plat::PDFDisplayBox::Crop).size();
            pages << QStringLiteral("%1 %2x%3")
                         .arg(page->string().simplified())
                         .arg(page->rotation() % 180 ? size.height() : size.width())
                         .arg(page->rotation() % 180 ? size.width() : size.height());
        }
        return pages.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(shown(*again.doc()), shown(*doc)) << "the file holds the change, whole";
    EXPECT_EQ(said.value(said.size() - 1), QStringLiteral("Finished Saving Document"))
        << said.join(QStringLiteral(" | ")).toStdString();
}

// The booklet sheet's export (Tools ▸ Create Book/Magazine…, Export…) is
// the sheet's own: Escape given while it writes neither stops it nor closes
// the sheet. It stops at the sheet's Cancel (early and midway), or when the
// user closes the sheet and agrees to stop it (late, the sheet then goes).
// Either no file at all, the sheet saying the export was cancelled, or (the
// write already done) the whole file and the sheet saying it finished; the
// document is left alone and the window free.
TEST_P(LongJobCancel, BookletExportStopsAtItsCancelNeverAtEscape)
{
    const CancelWhen when = GetParam();
    const QString folder = dir.filePath(QStringLiteral("booklet"));
    const QString file = QDir(folder).filePath(QStringLiteral("Doc.pdf"));
    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf(cancelTableTexts(800))));
    ProgramWindow w;
    ASSERT_TRUE(w.open(file));
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Create Book/Magazine…") }));
    VRL_BookletImpositionController* sheet = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        sheet = VRL_ImpositionEditors::bookletSheet(w.widget());
        return sheet && sheet->isVisible();
    }));
    const QPointer<VRL_BookletImpositionController> alive(sheet);
    const int sides = int(sheet->imposedPDF().pageCount());
    ASSERT_EQ(sides, 400);
    const int at = when == CancelWhen::Early ? 1 : when == CancelWhen::Midway ? (sides + 1) / 2 : sides - 1;
    auto* bar = sheet->findChild<QProgressBar*>(QStringLiteral("progressIndicator"));
    auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("cancelExportButton"));
    ASSERT_TRUE(bar && cancel);
    EXPECT_FALSE(cancel->isVisible());

    bool ended = false;
    bool gave = false;
    QObject::connect(sheet, &VRL_BookletImpositionController::writeEnded, sheet, [&] { ended = true; });
    QObject::connect(bar, &QProgressBar::valueChanged, sheet, [&](int value) {
        if (gave || value < at || !sheet->isWriting())
            return;
        gave = true;
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(sheet->isVisible()) << "Escape closed the sheet";
        EXPECT_TRUE(sheet->isWriting() || ended) << "Escape stopped the write";
        EXPECT_TRUE(cancel->isVisible());
        if (when == CancelWhen::Late)
            sheet->close(); // the close button of the sheet's window: it asks
        else
            cancel->click();
    });
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("exportButton")), Qt::LeftButton);
    plat::SavePanel* panel = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        for (auto* p : sheet->findChildren<plat::SavePanel*>())
            if (p->dialog() && p->dialog()->isVisible())
                panel = p;
        return panel != nullptr;
    }));
    EXPECT_EQ(panel->nameFieldStringValue(), QStringLiteral("Doc (Magazine).pdf"));
    panel->setDirectory(out);
    panel->save();
    const QString asked = QDir(out).filePath(QStringLiteral("Doc (Magazine).pdf"));

    // Closing asks first: the user stops the export.
    QStringList questions;
    ASSERT_TRUE(plat::EventPump::until(
        [&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    questions << box->text();
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == QStringLiteral("Stop Export"))
                            b->click();
                }
            return ended;
        },
        60000));
    EXPECT_TRUE(gave) << "the export reported no step " << at << " of " << sides;
    const QString status = alive ? sheet->statusText() : QString();
    std::cout << "  [booklet export, " << cancelWhenName(when) << " at side " << at << " of " << sides
              << "] said: " << status.toStdString()
              << "; asked: " << questions.join(QStringLiteral(" | ")).toStdString() << std::endl;
    if (when == CancelWhen::Late) {
        EXPECT_EQ(questions.size(), 1) << questions.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(questions.value(0).contains(QStringLiteral("still running")));
        EXPECT_TRUE(plat::EventPump::until([&] { return !VRL_ImpositionEditors::bookletSheet(w.widget()); }))
            << "stopped to close, the sheet stays";
    } else {
        EXPECT_TRUE(questions.isEmpty()) << questions.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(alive && sheet->isVisible()) << "the sheet went with its export";
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("doneButton"))->isEnabled());
        const QString expected = QFile::exists(asked)
            ? QStringLiteral("Finished Saving Document")
            : QStringLiteral("Export cancelled: no file was written.");
        EXPECT_EQ(status, expected);
    }
    // A file only when whole, nothing beside it.
    if (when == CancelWhen::Early)
        EXPECT_FALSE(QFile::exists(asked)) << "cancelled at the first sheet side of many, and written";
    if (QFile::exists(asked)) {
        const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(asked);
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        const auto written = plat::PDFDocument::fromFile(asked);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->pageCount(), sides);
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        QFile::exists(asked) ? 1 : 0);
    EXPECT_FALSE(w.doc()->isDocumentEdited());
    EXPECT_FALSE(w.doc()->isBusy());
}

INSTANTIATE_TEST_SUITE_P(Cancel, LongJobCancel,
    ::testing::Values(CancelWhen::Early, CancelWhen::Midway, CancelWhen::Late),
    [](const ::testing::TestParamInfo<CancelWhen>& info) {
        return std::string(cancelWhenName(info.param)) == "early" ? std::string("Early")
            : std::string(cancelWhenName(info.param)) == "midway" ? std::string("Midway")
                                                                  : std::string("Late");
    });
