// Opening, saving and showing a PDF file through the document object.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/testing/TestFiles.h"

#include "model/AnnotationClasses.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/WindowController.h"
#include "platform/undo/UndoManager.h"
#include "tests/platform/pdf/PdfTestUtil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Runs PDFVarnelDocument against real files in a temporary folder and checks what each open, save,
// revert or edit leaves behind. The fixture draws a three-page PDF before each test, and the tests
// derive their other inputs from it, from a hand-built damaged file or from stored fuzz inputs.
// Results are judged from several sides: the returned flag and error, the state of the document,
// its window, the file on disk and an outside PDF checker. Messages to the user turn up as
// top-level message boxes, so those tests must run the event loop before they look for one.
const QString kPdf = QStringLiteral("com.adobe.pdf");

// The assertion returns from this helper only, not from its caller. When SetUp is the caller, the
// recorded fatal failure still makes the test framework skip the test body.
void writePdf(const QString& path, int pages)
{
    const QByteArray bytes = plat::testing::drawPdf([pages](QPainter& p, QPdfWriter& w) {
        for (int i = 0; i < pages; ++i) {
            // The writer starts out with a page, so a new one is begun only from the second on:
            // three pages take two calls. An unconditional call would put a blank page in front.
            if (i > 0)
                w.newPage();
            p.drawText(QPointF(72, 100), QStringLiteral("Page %1").arg(i + 1));
        }
    });
    ASSERT_TRUE(plat::testing::writeFile(path, bytes)) << path.toStdString();
}

using plat::testing::writeFile;

class DocumentFilesTest : public ::testing::Test
{
protected:
    // Runs before each test on a newly built fixture, so a test may add files or save into the
    // folder without another test seeing them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("Three Pages.pdf"));
        writePdf(source, 3);
    }
    QTemporaryDir dir;
    QString source;
};

TEST_F(DocumentFilesTest, OpensPdfAsProgramDocumentAndDelegate)
{
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(source), kPdf, &error))
        << error.toString().toStdString();
    auto pdf = doc.sourcePDFDocument();
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 3);
    // The cast turns the document into the same base pointer type that the delegate getter
    // returns. With more than one base class that address can differ from the address of the
    // document itself.
    EXPECT_EQ(pdf->delegate(), static_cast<plat::PDFDocumentDelegate*>(&doc));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::dynamic_pointer_cast<VRL_PDFPage>(pdf->pageAtIndex(i))) << i;
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(doc.displayName(), QStringLiteral("Three Pages.pdf"));
}

TEST_F(DocumentFilesTest, UnreadableFilesAndOtherTypesGiveErrors)
{
    const QString text = dir.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(writeFile(text, "just some text, not a PDF\n"));
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    const QString truncated = dir.filePath(QStringLiteral("cut.pdf"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Forty bytes keep the start of a real PDF but lose the cross-reference table and trailer
        // at its end, so this case differs from plain text, which never looked like a PDF.
        ASSERT_TRUE(writeFile(truncated, f.read(40)));
    }
    struct Case
    {
        QString path;
        QString type;
    };
    // The first five cases fail because of what is at the path: wrong content, no content, a cut
    // file, no file, a folder. The last one is the good PDF under another type, so there the type
    // alone has to cause the refusal.
    const Case cases[] = {
        { text, kPdf },
        { empty, kPdf },
        { truncated, kPdf },
        { dir.filePath(QStringLiteral("missing.pdf")), kPdf },
        { dir.path(), kPdf },
        { source, QStringLiteral("com.ostrelle.vrldoc") },
    };
    for (const Case& c : cases) {
        // A new document for each case, so the check for no PDF below can't be affected by an
        // earlier round.
        PDFVarnelDocument doc;
        plat::Error error;
        EXPECT_FALSE(doc.readFromUrl(QUrl::fromLocalFile(c.path), c.type, &error)) << c.path.toStdString();
        EXPECT_EQ(error.domain, QStringLiteral("PDF Varnel")) << c.path.toStdString();
        EXPECT_EQ(error.code, -1);
        EXPECT_EQ(error.localizedDescription, QStringLiteral("Failed to open document."));
        // The description is the same for all cases. The reason varies with the cause, so it is
        // only required to be there.
        EXPECT_FALSE(error.localizedFailureReason.isEmpty()) << c.path.toStdString();
        EXPECT_FALSE(doc.sourcePDFDocument());
    }
}

TEST_F(DocumentFilesTest, SaveWritesACheckedPdfRendersExternallyAndReopens)
{
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(source), kPdf, &error));
    auto pdf = doc.sourcePDFDocument();
    // Leaves "Page 1" and "Page 3". After reopening, the count must be 2 and index 1 must hold the
    // text "Page 3", which shows that the right page was dropped.
    pdf->removePageAtIndex(1);
    // The page was removed on the PDF directly, so the change is counted by hand here. Without a
    // counted change, the later check that saving clears the edited state would prove little.
    doc.updateChangeCount(plat::ChangeCounter::Change::Done);

    // The flag is on while the layer writes, and off again afterwards.
    std::vector<bool> externalDuringWrite;
    auto& nc = plat::NotificationCenter::defaultCenter();
    const auto token
        = nc.addObserver(static_cast<const void*>(nullptr), plat::PDFNotification::DidBeginWrite, nullptr,
            [&](const plat::Notification&) { externalDuringWrite.push_back(doc.renderTargetIsExternal()); });
    // Two flags tell a handler that was never called from one that reported failure.
    bool done = false, ok = false;
    doc.saveToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved copy.pdf"))), kPdf,
        plat::Document::SaveOperation::SaveAs, [&](bool result) {
            done = true;
            ok = result;
        });
    // Done before the assertions: a failing one returns from the test, and the default center
    // would keep a callback that refers to locals that are gone.
    nc.removeObserver(token);
    // No events are run between the save and this check, so the handler must have been called
    // before saveToUrl returned.
    ASSERT_TRUE(done);
    ASSERT_TRUE(ok);
    ASSERT_EQ(externalDuringWrite.size(), 1u);
    EXPECT_TRUE(externalDuringWrite.front());
    EXPECT_FALSE(doc.renderTargetIsExternal());
    EXPECT_FALSE(doc.isDocumentEdited());

    const QString path = dir.filePath(QStringLiteral("saved copy.pdf"));
    // qpdf exits with 0 only when it finds neither errors nor warnings, so a file that merely
    // opens after repair would not pass.
    EXPECT_EQ(plat::testing::qpdfCheck(path).exitCode, 0);
    PDFVarnelDocument reopened;
    ASSERT_TRUE(reopened.initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
    EXPECT_EQ(reopened.sourcePDFDocument()->pageCount(), 2);
    EXPECT_TRUE(reopened.sourcePDFDocument()->pageAtIndex(1)->string().contains(QStringLiteral("Page 3")));
}

TEST_F(DocumentFilesTest, FailedWriteIsAnErrorAndRestoresTheFlag)
{
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.readFromUrl(QUrl::fromLocalFile(source), kPdf, &error));
    struct Case
    {
        QString path;
        QString type;
    };
    // The first path can't be created because its folder is missing. The second could be written,
    // so its failure has to come from the type.
    const Case cases[] = {
        { dir.filePath(QStringLiteral("no such folder/out.pdf")), kPdf },
        { dir.filePath(QStringLiteral("out.pdfd")), QStringLiteral("com.ostrelle.vrldoc") },
    };
    for (const Case& c : cases) {
        plat::Error writeError;
        EXPECT_FALSE(doc.writeToUrl(QUrl::fromLocalFile(c.path), c.type, &writeError))
            << c.path.toStdString();
        EXPECT_EQ(writeError.domain, QStringLiteral("PDF Varnel"));
        EXPECT_EQ(writeError.localizedDescription, QStringLiteral("Failed to save document."));
        EXPECT_FALSE(doc.renderTargetIsExternal());
        // A failed write must not leave a partial file at the target.
        EXPECT_FALSE(QFile::exists(c.path));
    }
    // A document with no PDF reports failure too.
    PDFVarnelDocument untitled;
    plat::Error untitledError;
    EXPECT_FALSE(untitled.writeToUrl(
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("u.pdf"))), kPdf, &untitledError));
    EXPECT_FALSE(untitledError.isNull());
}

TEST_F(DocumentFilesTest, WindowShowsTheDocumentInThePageView)
{
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(source), kPdf, &error));
    doc.makeWindowControllers();
    ASSERT_EQ(doc.windowControllers().size(), 1);
    auto* wc = doc.windowControllers().front();
    auto* window = qobject_cast<QMainWindow*>(wc->window());
    ASSERT_TRUE(window);
    // The canvas of the window's canvas area.
    auto* view = window->findChild<plat::PDFView*>(QStringLiteral("pdfView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->document(), std::static_pointer_cast<plat::PDFDocument>(doc.sourcePDFDocument()));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("Three Pages.pdf")));
    EXPECT_EQ(wc->document(), &doc);

    // Reverting reads a new PDF; the window shows it.
    const auto before = doc.sourcePDFDocument();
    ASSERT_TRUE(doc.revertToContentsOfUrl(QUrl::fromLocalFile(source), kPdf, &error));
    ASSERT_NE(doc.sourcePDFDocument(), before);
    // The view is the one found before the revert: the existing window has to be given the new
    // PDF.
    EXPECT_EQ(view->document(), std::static_pointer_cast<plat::PDFDocument>(doc.sourcePDFDocument()));

    // An untitled document shows an empty PDF it is the delegate of.
    PDFVarnelDocument untitled;
    untitled.makeWindowControllers();
    ASSERT_EQ(untitled.windowControllers().size(), 1);
    auto* untitledView = untitled.windowControllers().front()->window()->findChild<plat::PDFView*>(
        QStringLiteral("pdfView"));
    // The untitled document was given no file, so its PDF must be there once the window has been
    // made.
    ASSERT_TRUE(untitledView && untitled.sourcePDFDocument());
    EXPECT_EQ(
        untitledView->document(), std::static_pointer_cast<plat::PDFDocument>(untitled.sourcePDFDocument()));
    EXPECT_EQ(untitled.sourcePDFDocument()->pageCount(), 0);
}

TEST_F(DocumentFilesTest, LockedPdfOpensAndTheViewAsksForThePassword)
{
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    {
        auto pdf = VRL_PDFDocument::fromFile(source);
        ASSERT_TRUE(pdf);
        plat::PDFWriteOptions options;
        options.userPassword = QStringLiteral("secret");
        ASSERT_TRUE(pdf->writeToFile(locked, options));
    }
    PDFVarnelDocument doc;
    plat::Error error;
    // A missing password is not an open error: the document loads in a locked state and the view
    // does the asking.
    ASSERT_TRUE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(locked), kPdf, &error))
        << error.toString().toStdString();
    ASSERT_TRUE(doc.sourcePDFDocument()->isLocked());
    // Saving a locked document fails rather than writing an unusable copy.
    EXPECT_FALSE(doc.writeToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("copy.pdf"))), kPdf, &error));

    doc.makeWindowControllers();
    auto* window = qobject_cast<QMainWindow*>(doc.windowControllers().front()->window());
    // Needed for the visibility check below, since Qt reports a child as not visible while its
    // window is hidden.
    window->show();
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    // Unlocks the PDF directly rather than through the field, then checks that its pages can be
    // counted.
    ASSERT_TRUE(doc.sourcePDFDocument()->unlockWithPassword(QStringLiteral("secret")));
    EXPECT_EQ(doc.sourcePDFDocument()->pageCount(), 3);
}

} // namespace

// A damaged file that opened is saved: what could not be read is left out,
// and the user is told so once the save is done.
TEST_F(DocumentFilesTest, SavingADamagedFileSaysWhatWasLeftOut)
{
    const QByteArray content = "0 1 0 rg 0 0 100 100 re f";
    const QString damaged = dir.filePath(QStringLiteral("damaged.pdf"));
    // The references number the objects by position, so the fifth string is object 5: an array
    // nested 200,000 deep. The catalog points to it through /Deep, but the page tree doesn't need
    // it, so the file can open with its one page and still have something to leave out on saving.
    ASSERT_TRUE(writeFile(damaged,
        pdftest::rawPdf({ "<< /Type /Catalog /Pages 2 0 R /Deep 5 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            QByteArray(200000, '[') + QByteArray(200000, ']') })));
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(damaged), kPdf, &error))
        << error.toString().toStdString();
    const QString path = dir.filePath(QStringLiteral("saved.pdf"));
    bool done = false, ok = false;
    doc.saveToUrl(QUrl::fromLocalFile(path), kPdf, plat::Document::SaveOperation::SaveTo, [&](bool result) {
        done = true;
        ok = result;
    });
    QMessageBox* box = nullptr;
    // Stops at the first round that finds a box and gives up after 200 rounds, so a missing
    // message fails the test instead of hanging it.
    for (int i = 0; i < 200 && !box; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(box) << "nobody was told";
    EXPECT_TRUE(box->text().contains(QStringLiteral("left out"))) << box->text().toStdString();
    // The space after the number keeps "Object 50" and the like from matching.
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Object 5 ")))
        << box->informativeText().toStdString();
    box->buttons().first()->click();
    EXPECT_EQ(plat::testing::qpdfCheck(path).exitCode, 0);
    PDFVarnelDocument reopened;
    ASSERT_TRUE(reopened.initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
    // Leaving out object 5 must not cost the page.
    EXPECT_EQ(reopened.sourcePDFDocument()->pageCount(), 1);
}

namespace {

// An input the PDF fuzz target once failed on, copied into the folder.
QString fuzzFinding(const QTemporaryDir& dir, const char* name)
{
    // Without the environment variable the path leads nowhere useful, the copy fails and the
    // caller gets an empty string, which it asserts against.
    const QString source = qEnvironmentVariable("VARNEL_TEST_DATA") + QStringLiteral("/../fuzz/pdf/crashes/")
        + QLatin1String(name);
    const QString path = dir.filePath(QLatin1String(name));
    // QFile::copy refuses to overwrite, so a file of that name has to go first.
    QFile::remove(path);
    return QFile::copy(source, path) ? path : QString();
}

// The message box shown, once the events of the moment have run.
QMessageBox* shownMessageBox()
{
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                return b;
    }
    // Null means that no box showed up within 100 rounds, and the caller has to check for it
    // before using the result.
    return nullptr;
}

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A damaged file whose catalog could not be repaired holds no page the
// program can show: it is not opened, so no save can replace it with a
// file that opens nowhere (the layer refuses to write such a document).
TEST_F(DocumentFilesTest, FileWithoutCatalogIsNotOpenedAndStaysAsItWas)
{
    const QString path = fuzzFinding(dir, "written-without-catalog.pdf");
    ASSERT_FALSE(path.isEmpty());
    // Read before the document touches the file, to compare with the bytes after the failed open,
    // the refused write and the end of the document.
    const QByteArray original = contentsOf(path);
    {
        PDFVarnelDocument doc;
        plat::Error error;
        EXPECT_FALSE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        EXPECT_TRUE(error.toString().contains(QStringLiteral("damaged"))) << error.toString().toStdString();
        plat::Error writeError;
        // Aims at the damaged file itself: with no PDF loaded the write must fail before it
        // changes the target.
        EXPECT_FALSE(doc.writeToUrl(QUrl::fromLocalFile(path), kPdf, &writeError));
    }
    EXPECT_EQ(contentsOf(path), original);
}

// A note added to a page of a damaged file that has no dictionary to hold
// it: the user is told, nothing changes, nothing is left to undo, and the
// document goes on (before, the add threw and ended the program).
TEST_F(DocumentFilesTest, NoteOnAPageWithoutDictionaryIsRefusedWithAMessage)
{
    const QString path = fuzzFinding(dir, "note-on-page-without-dictionary.pdf");
    ASSERT_FALSE(path.isEmpty());
    PDFVarnelDocument doc;
    plat::Error error;
    ASSERT_TRUE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error))
        << error.toString().toStdString();
    const auto pdf = doc.sourcePDFDocument();
    ASSERT_GE(pdf->pageCount(), 1);
    const auto page = pdf->pageAtIndex(0);
    // The damaged page may already have annotations, so the test compares with this count rather
    // than with zero.
    const size_t before = page->annotations().size();
    auto note = std::make_shared<VRL_PDFAnnotationSquare>(QRectF(20, 20, 40, 40));
    EXPECT_NO_THROW(doc.undoableAddAnnotation(note, page, false));
    QMessageBox* box = shownMessageBox();
    ASSERT_TRUE(box) << "nobody was told";
    EXPECT_TRUE(box->text().contains(QStringLiteral("could not be added"))) << box->text().toStdString();
    box->buttons().first()->click();
    EXPECT_EQ(page->annotations().size(), before);
    // The refused note must not keep a link to the page it never joined.
    EXPECT_FALSE(note->page());
    EXPECT_FALSE(doc.undoManager()->canUndo());
    EXPECT_FALSE(doc.isDocumentEdited());
}
