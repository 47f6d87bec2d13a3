// What the document window does as it opens and takes drops: the warning
// about pages of the file that could not be read is shown once, on the
// window; PDF files dropped on the window open as documents.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// The opening helper and the document type registered in the drop test both use this one
// identifier, so a file opened either way is handled under the same type.
const QString kPdf = QStringLiteral("com.adobe.pdf");

// One page that reads and a second that the page tree lists but that is
// not a page at all.
QByteArray pdfWithAnUnreadablePage()
{
    // The page tree claims /Count 2 and lists objects 3 and 5. Object 3 is a real 200 by 200 page,
    // object 5 is the bare number 42, so one page can be read and one cannot. The data has no
    // cross-reference table, so the objects have to be found by their "obj" marks.
    return QByteArrayLiteral(
        "%PDF-1.4\n"
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Count 2 /Kids [3 0 R 5 0 R] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> "
        "endobj\n"
        "4 0 obj << /Length 18 >> stream\n0 0 1 rg 20 20 80 80 re f\nendstream endobj\n"
        "5 0 obj 42 endobj\n"
        "trailer << /Root 1 0 R /Size 6 >>\n%%EOF\n");
}

// Goes through all widgets, not just top-level ones, and keeps the message boxes on screen. A box
// that was answered but still waits to be deleted is hidden and so does not count. The pointers
// are plain: fetch the list again after events have run.
QList<QMessageBox*> visibleMessages()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

class DocumentWindowOpeningTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Boxes are rejected before the documents close, so that no question is left standing over a
    // window that goes away. The last event turn lets deletions that were put off until later
    // happen before the next test.
    void TearDown() override
    {
        for (QMessageBox* box : visibleMessages())
            box->reject();
        for (const QPointer<PDFVarnelDocument>& doc : docs)
            if (doc)
                doc->close();
        plat::EventPump::endEvent();
    }
    // Takes a document through the steps of a normal opening: read the file, make the window
    // controllers, show the windows. It checks with EXPECT because the ASSERT macros return
    // without a value and cannot be used in a function that returns one. The document is recorded
    // in docs, which is how TearDown finds it to close it.
    PDFVarnelDocument* open(const QString& path)
    {
        auto* doc = new PDFVarnelDocument;
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->makeWindowControllers();
        doc->showWindows();
        docs.append(doc);
        return doc;
    }
    QTemporaryDir dir;
    // Guarded pointers: a document deleted during a test reads as null here and TearDown passes
    // over it.
    QList<QPointer<PDFVarnelDocument>> docs;
};

TEST_F(DocumentWindowOpeningTest, PagesThatCouldNotBeReadAreToldOnceOnTheWindow)
{
    const QString path = dir.filePath(QStringLiteral("Half.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, pdfWithAnUnreadablePage()));
    PDFVarnelDocument* doc = open(path);
    // Checked first because the comparison with the message further down would also hold if both
    // texts were empty.
    ASSERT_FALSE(doc->openWarning().isEmpty());
    QWidget* window = doc->windowControllers().constFirst()->window();
    // The message comes up through the event loop after the window shows, so the test waits for
    // it.
    ASSERT_TRUE(plat::EventPump::until([] { return !visibleMessages().isEmpty(); }));
    const QList<QMessageBox*> boxes = visibleMessages();
    ASSERT_EQ(boxes.size(), 1);
    QWidget* owner = boxes.constFirst()->parentWidget();
    // The parent may be a widget inside the window, so its window() is compared. A box without a
    // parent gives null and fails the check instead of crashing.
    EXPECT_EQ(owner ? owner->window() : nullptr, window);
    EXPECT_EQ(boxes.constFirst()->informativeText(), doc->openWarning());
    boxes.constFirst()->accept();
    ASSERT_TRUE(plat::EventPump::until([] { return visibleMessages().isEmpty(); }));
    // One more event turn after the box is gone gives a second telling the chance to appear before
    // the test says there is none.
    plat::EventPump::endEvent();
    EXPECT_TRUE(visibleMessages().isEmpty());
}

// A large file's page objects are checked after it opens: a page found not
// to load there is told once on the window.
TEST_F(DocumentWindowOpeningTest, PagesFoundUnreadableAfterOpeningAreToldOnTheWindow)
{
    const QString path = dir.filePath(QStringLiteral("Large.pdf"));
    const int n = 2000;
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::largeTreeWithAnUnreadableLastPage(n)));
    PDFVarnelDocument* doc = open(path);
    auto* controller = qobject_cast<DocumentWindowController*>(doc->windowControllers().value(0));
    ASSERT_TRUE(controller);
    const auto pdf = doc->sourcePDFDocument();
    // Both conditions are needed: the message belongs to a check that goes on after opening, and
    // the counts below are final once that check is done.
    ASSERT_TRUE(
        plat::EventPump::until([&] { return pdf->pageTreeChecked() && !visibleMessages().isEmpty(); }));
    const QList<QMessageBox*> boxes = visibleMessages();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.constFirst()->informativeText(), doc->openWarning());
    // The page that does not load is dropped from the count: of 2000 pages 1999 remain and 1 is
    // reported lost.
    EXPECT_EQ(pdf->pageCount(), n - 1);
    EXPECT_EQ(pdf->pagesLostOnLoad(), 1);
    boxes.constFirst()->accept();
}

TEST_F(DocumentWindowOpeningTest, ASoundFileOpensWithoutAMessage)
{
    const QString path = dir.filePath(QStringLiteral("Sound.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("fine") })));
    open(path);
    plat::EventPump::endEvent();
    EXPECT_TRUE(visibleMessages().isEmpty());
}

TEST_F(DocumentWindowOpeningTest, UnlockingShowsThePagesInTheList)
{
    const QString path = dir.filePath(QStringLiteral("Locked.pdf"));
    {
        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            plain, plat::testing::makePdf({ QStringLiteral("one"), QStringLiteral("two") })));
        // The plain two-page file is read back and written again with a user password, which gives
        // a file that opens locked.
        plat::PDFWriteOptions options;
        options.userPassword = QStringLiteral("user");
        ASSERT_TRUE(plat::PDFDocument::fromFile(plain)->writeToFile(path, options));
    }
    PDFVarnelDocument* doc = open(path);
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    ASSERT_TRUE(doc->sourcePDFDocument()->isLocked());
    EXPECT_EQ(wc->pagesListView()->model()->rowCount(), 0);
    ASSERT_TRUE(doc->sourcePDFDocument()->unlockWithPassword(QStringLiteral("user")));
    // The document is unlocked directly, not through the password prompt, so the list has to learn
    // of it by itself. Its rows go from 0 to 2 as events run.
    EXPECT_TRUE(plat::EventPump::until([&] { return wc->pagesListView()->model()->rowCount() == 2; }));
}

TEST_F(DocumentWindowOpeningTest, FilesDroppedOnTheWindowOpenAsDocuments)
{
    plat::DocumentController* controller = plat::DocumentController::shared();
    // The controller is shared by the whole process, so the type and the factory stay registered
    // after this test.
    controller->registerDocumentType(
        { kPdf, QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
    controller->setDocumentFactory([](const QString&) -> plat::Document* { return new PDFVarnelDocument; });
    const QString first = dir.filePath(QStringLiteral("First.pdf"));
    const QString dropped = dir.filePath(QStringLiteral("Dropped.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(first, plat::testing::makePdf({ QStringLiteral("one") })));
    ASSERT_TRUE(plat::testing::writeFile(dropped, plat::testing::makePdf({ QStringLiteral("two") })));
    PDFVarnelDocument* doc = open(first);
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    QWidget* target = wc->statusBar();
    ASSERT_TRUE(plat::EventPump::until([&] { return target->isVisible(); }));

    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(dropped) });
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // Enter and drop go straight to the window with sendEvent, which returns after delivery, so
    // the accepted flag can be read on the next line. The events keep a plain pointer to the mime
    // data, which must outlive them.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wc->window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wc->window(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    plat::Document* opened = nullptr;
    // The drop is accepted before the document exists. The controller gives null for the file
    // until the document is open.
    ASSERT_TRUE(plat::EventPump::until([&] {
        opened = controller->documentForUrl(QUrl::fromLocalFile(dropped));
        return opened != nullptr;
    }));
    // Adding it to docs makes TearDown close it too. If the controller made some other class, the
    // cast gives null and the next line stops the test.
    docs.append(qobject_cast<PDFVarnelDocument*>(opened));
    ASSERT_TRUE(docs.constLast());
    EXPECT_EQ(docs.constLast()->countOfPages(), 1);

    // Text is not taken.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent textEnter(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared first so that a true flag afterwards can come only from a handler that accepted the
    // text.
    textEnter.setAccepted(false);
    QApplication::sendEvent(wc->window(), &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
}

} // namespace
