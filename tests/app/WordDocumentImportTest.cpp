// Word-processor documents and text files becoming pages through the window:
// File ▸ Import ▸ Insert Document… with a .docx, an .odt and a .doc (their
// styles, lists, table and picture on the page, in the saved file as poppler
// reads it, and what was left out told), files dropped on the page list, a
// .docx dropped onto a page, and files handed over while documents
// accumulate into one.
#include "ProgramWindow.h"

#include "commands/DocumentCommands.h"
#include "model/VRL_PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/FilePanelDialog.h"
#include "platform/undo/UndoManager.h"
#include "shapes/TextBox.h"
#include "tests/support/Corpus.h"
#include "tests/support/WordFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

using varnel::test::ProgramWindow;
using varnel::test::shownFilePanel;

QString toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The alert the window shows, closed; empty when none comes.
QString closeAlert()
{
    QMessageBox* box = varnel::test::shownWidget<QMessageBox>(60000);
    if (!box)
        return {};
    const QString told = box->text() + QLatin1Char(' ') + box->informativeText();
    box->accept();
    return told;
}

// Inserts the file with File ▸ Import ▸ Insert Document… before the page
// selected in the list, and waits for the import's end.
bool insertDocument(ProgramWindow& w, const QString& file)
{
    bool finished = false;
    VRL_DocumentCommands::install(w.doc())->onFinished = [&](const VRL_FilesOutcome&) { finished = true; };
    const QStringList item { QStringLiteral("File"), QStringLiteral("Import"),
        QStringLiteral("Insert Document…") };
    // The last command's panel goes first: the command waits for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!w.choose(item)) {
        ADD_FAILURE() << "Insert Document… cannot be chosen";
        return false;
    }
    plat::FilePanelDialog* panel = shownFilePanel();
    if (!panel) {
        ADD_FAILURE() << "no file panel";
        return false;
    }
    panel->setDirectory(QFileInfo(file).absolutePath());
    panel->selectFile(file);
    panel->accept();
    return plat::EventPump::until([&] { return finished; }, 60000);
}

// The text boxes of the pages from first on, in order.
QList<VRL_TextBox*> textBoxes(PDFVarnelDocument* doc, qint64 first, qint64 count)
{
    QList<VRL_TextBox*> boxes;
    for (qint64 i = first; i < first + count; ++i)
        for (const auto& object : doc->objectInPagesAtIndex(i)->pageObjects())
            if (auto* box = dynamic_cast<VRL_TextBox*>(object.get()))
                boxes << box;
    return boxes;
}

// Writes the document to out and checks the file as qpdf and poppler read
// it: sound, its text holding the lines in their order, and the 60 by 30
// picture among its images, kept lossless. Gives pdffonts' list of its fonts.
QString expectWrittenFile(
    PDFVarnelDocument* doc, const QString& out, std::initializer_list<const char*> lines)
{
    plat::Error error;
    if (!doc->writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error)) {
        ADD_FAILURE() << error.toString().toStdString();
        return {};
    }
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
    EXPECT_TRUE(!check.ran || check.passed()) << check.report.toStdString();
    const QString pdfText = plat::testing::pdftotextText(out).value_or(QString());
    QString rest = pdfText;
    for (const char* line : lines) {
        const qsizetype at = rest.indexOf(QString::fromUtf8(line));
        EXPECT_GE(at, 0) << line << " in " << pdfText.toStdString();
        if (at >= 0)
            rest = rest.mid(at);
    }
    const QString images = toolOutput(QStringLiteral("pdfimages"), { QStringLiteral("-list"), out });
    // Its PNG written lossless (pdfimages' encoding "image"), not as JPEG.
    EXPECT_TRUE(images.contains(
        QRegularExpression(QStringLiteral("image\\s+60\\s+30\\s+\\w+\\s+\\d+\\s+\\d+\\s+image\\s"))))
        << images.toStdString();
    return toolOutput(QStringLiteral("pdffonts"), { out });
}

class WordDocumentImport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A file of the bytes in the test's folder.
    QString file(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(plat::testing::writeFile(path, bytes));
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(WordDocumentImport, DocxAndOdtBecomePagesWithTheirStylesAndPictures)
{
    const QString own = file("Own.pdf", plat::testing::makePdf({ "A" }));
    const QByteArray png = varnel::test::smallPng();
    struct Case
    {
        const char* file;
        QByteArray bytes;
        QStringList told; // what the report names as left out
    };
    const Case cases[] = {
        { "Report.docx", varnel::test::makeDocx(png), { "Report.docx", "EMF", "footnote" } },
        { "Report.odt", varnel::test::makeOdt(png), { "Report.odt", "footnote" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = file(c.file, c.bytes);
        ProgramWindow w;
        ASSERT_TRUE(w.open(own));
        PDFVarnelDocument* doc = w.doc();
        ASSERT_TRUE(insertDocument(w, path));
        // What could not come along is told, not as an error, and the
        // pages are there.
        const QString told = closeAlert();
        for (const QString& part : c.told)
            EXPECT_TRUE(told.contains(part)) << told.toStdString();
        EXPECT_TRUE(told.startsWith(QLatin1String("Some parts of the files were not imported")))
            << told.toStdString();
        // Before the page selected in the list (the first).
        ASSERT_EQ(doc->countOfPages(), 2);
        EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("Report"));
        const QList<VRL_TextBox*> boxes = textBoxes(doc, 0, 1);
        ASSERT_EQ(boxes.size(), 1);
        const QTextDocument& text = *boxes.first()->text();
        EXPECT_TRUE(text.toPlainText().startsWith(varnel::test::wordStoryLines().join(QLatin1Char('\n'))))
            << text.toPlainText().toStdString();
        EXPECT_EQ(varnel::test::formatAtWord(text, QStringLiteral("Quarterly")).fontWeight(), QFont::Bold);
        EXPECT_TRUE(varnel::test::formatAtWord(text, QStringLiteral("red italic")).fontItalic());
        EXPECT_EQ(varnel::test::formatAtWord(text, QStringLiteral("red italic")).foreground().color(),
            QColor(255, 0, 0));
        EXPECT_EQ(
            text.find(QStringLiteral("Centred")).block().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);

        // The written file: the text in reading order, the heading's bold
        // face embedded, the picture at its pixels.
        const QString fonts = expectWrittenFile(doc, dir.filePath(QStringLiteral("Saved.pdf")),
            { "Quarterly Report", "Plain and red italic words", "Centred line", "First point", "2. Step two",
                "Cell A", "Cell D", "See a link here" });
        EXPECT_TRUE(fonts.contains(QLatin1String("DejaVuSans-Bold"))) << fonts.toStdString();
        EXPECT_TRUE(fonts.contains(QLatin1String("DejaVuSans "))) << fonts.toStdString();

        // One step undoes the import.
        plat::EventPump::endEvent();
        EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Import document"));
        doc->undoManager()->undo();
        EXPECT_EQ(doc->countOfPages(), 1);
    }
}

// Text and word-processor files dropped on the page list are imported as
// Insert Document imports them, before the row they are dropped on, as one
// step.
TEST_F(WordDocumentImport, FilesDroppedOnThePageListAreImportedAtTheRow)
{
    const QString own = file("Own.pdf", plat::testing::makePdf({ "A", "B" }));
    const QString notes = file("Notes.txt", "Dropped notes\nsecond line");
    const QString report = file("Report.odt", varnel::test::makeOdt(varnel::test::smallPng()));
    ProgramWindow w;
    ASSERT_TRUE(w.open(own));
    PDFVarnelDocument* doc = w.doc();
    QTableView* list = w.window()->pagesListView();
    ASSERT_TRUE(list);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(notes), QUrl::fromLocalFile(report) });
    const QPoint at = list->visualRect(list->model()->index(1, 1)).topLeft() + QPoint(5, 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return doc->countOfPages() == 4 && !doc->longWindedOperationInProgress(); }, 60000));
    EXPECT_TRUE(closeAlert().contains(QLatin1String("footnote")));
    QStringList names;
    for (qint64 i = 0; i < doc->countOfPages(); ++i)
        names << doc->objectInPagesAtIndex(i)->sourceName();
    // The dropped items are taken from the last to the first.
    EXPECT_EQ(names, QStringList({ "Own", "Report", "Notes", "Own" }));
    const QList<VRL_TextBox*> boxes = textBoxes(doc, 1, 2);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.at(0)->plainText().startsWith(QStringLiteral("Quarterly Report")));
    EXPECT_EQ(boxes.at(1)->plainText(), QStringLiteral("Dropped notes\nsecond line"));
    plat::EventPump::endEvent();
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Import documents"));
    doc->undoManager()->undo();
    EXPECT_EQ(doc->countOfPages(), 2);
}

// A Word 97-2003 document becomes pages through the converter, in reading
// order with its formats, fonts and picture in the saved file; a damaged one
// inserts nothing and is named with the reason.
TEST_F(WordDocumentImport, ADocBecomesPagesAndADamagedOneIsNamed)
{
    const QString own = file("Own.pdf", plat::testing::makePdf({ "A" }));
    QFile fixture(varnel::test::testDataPath(QStringLiteral("word/Report.doc")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray whole = fixture.readAll();
    const QString report = file("Report.doc", whole);
    const QString cut = file("Cut.doc", whole.left(7000));
    ProgramWindow w;
    ASSERT_TRUE(w.open(own));
    PDFVarnelDocument* doc = w.doc();
    ASSERT_TRUE(insertDocument(w, report));
    ASSERT_EQ(doc->countOfPages(), 2);
    EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("Report"));
    const QList<VRL_TextBox*> boxes = textBoxes(doc, 0, 1);
    ASSERT_EQ(boxes.size(), 1);
    const QTextDocument& text = *boxes.first()->text();
    EXPECT_EQ(varnel::test::formatAtWord(text, QStringLiteral("Quarterly")).fontWeight(), QFont::Bold);
    EXPECT_EQ(varnel::test::formatAtWord(text, QStringLiteral("red italic")).foreground().color(),
        QColor(255, 0, 0));
    const QTextBlock step = text.find(QStringLiteral("Step two")).block();
    ASSERT_TRUE(step.textList());
    EXPECT_EQ(step.textList()->itemText(step), QStringLiteral("2."));

    const QString fonts = expectWrittenFile(doc, dir.filePath(QStringLiteral("Saved.pdf")),
        { "Quarterly Report", "Plain and red italic words", "Centred line",
            "Bigger words and Ελληνικά, кириллица", "First point", "Step two", "Cell A", "Cell D",
            "See a link here", "Closing line", "A footnote." });
    // The default font's bold face, and a face for the Greek and Cyrillic words.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("-Bold\\s")))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QLatin1String("DejaVuSans"))) << fonts.toStdString();
    plat::EventPump::endEvent();
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Import document"));

    ASSERT_TRUE(insertDocument(w, cut));
    const QString told = closeAlert();
    EXPECT_TRUE(told.contains(
        QLatin1String("The Word 97-2003 document Cut.doc could not be imported: it is damaged")))
        << told.toStdString();
    EXPECT_EQ(doc->countOfPages(), 2);
}

// A .docx dropped onto a page becomes a text box there, as a dropped text
// file does, and what it left out is told as the import tells it.
TEST_F(WordDocumentImport, ADocxDroppedOnAPageBecomesATextBoxThere)
{
    const QString own = file("Own.pdf", plat::testing::makePdf({ "A" }));
    const QString report = file("Report.docx", varnel::test::makeDocx(varnel::test::smallPng()));
    ProgramWindow w;
    ASSERT_TRUE(w.open(own));
    const auto page = w.doc()->objectInPagesAtIndex(0);
    const QPointF onPage = w.canvas()->pageRectInView(*page).center();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(report) });
    QDragEnterEvent enter(onPage.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.canvas()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(onPage, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.canvas()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    const QString told = closeAlert();
    EXPECT_TRUE(told.contains(QLatin1String("Left out of Report.docx: 1 footnote or endnote")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("EMF"))) << told.toStdString();
    const QList<VRL_TextBox*> boxes = textBoxes(w.doc(), 0, 1);
    ASSERT_EQ(boxes.size(), 1);
    const QTextDocument& text = *boxes.first()->text();
    EXPECT_TRUE(text.toPlainText().startsWith(varnel::test::wordStoryLines().join(QLatin1Char('\n'))))
        << text.toPlainText().toStdString();
    EXPECT_EQ(varnel::test::formatAtWord(text, QStringLiteral("Quarterly")).fontWeight(), QFont::Bold);
    // The picture came along with its pixels.
    bool picture = false;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextImageFormat image = it.fragment().charFormat().toImageFormat(); image.isValid())
                picture
                    = text.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().size()
                    == QSize(60, 30);
    EXPECT_TRUE(picture);
    plat::EventPump::endEvent();
    w.doc()->undoManager()->undo();
    EXPECT_TRUE(page->pageObjects().empty());
}

// With "Open All Documents Into Single File", files handed to the program
// are appended to the document opened last: an .odt as Insert Document takes
// it, and a file of a kind that is not imported is named. The window stays
// as it was: the long message on its progress ribbon neither widens it nor
// opens its (empty) outline list; the import is one step to undo and redo.
TEST_F(WordDocumentImport, HandedOverFilesAccumulateIntoTheDocument)
{
    const QString own = file("Own.pdf", plat::testing::makePdf({ "A" }));
    const QString report = file("Report.odt", varnel::test::makeOdt(varnel::test::smallPng()));
    const QString unknown = file("notes.xyz", "words of an unknown kind");
    ProgramWindow w;
    ASSERT_TRUE(w.open(own, QSize(1100, 800)));
    PDFVarnelDocument* doc = w.doc();
    const QSize windowSize = w.widget()->size();
    ASSERT_FALSE(w.window()->isShowingBookmarksList());
    plat::DocumentController::sharedIfAny()->addDocument(doc);
    w.delegate().setFileImporter(&VRL_DocumentCommands::appendHandedOverFileTo);
    const QString accumulate = QStringLiteral("AccumulateDocumentsIntoSingleFile");
    plat::UserDefaults::standard().setBool(accumulate, true);
    EXPECT_TRUE(w.delegate().applicationOpenFile(report));
    EXPECT_TRUE(w.delegate().applicationOpenFile(unknown));
    plat::UserDefaults::standard().remove(accumulate);
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return doc->countOfPages() == 2 && !doc->longWindedOperationInProgress(); }, 60000));
    const QString told = closeAlert();
    EXPECT_TRUE(told.contains(QLatin1String("The file notes.xyz cannot be imported"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("Left out of Report.odt"))) << told.toStdString();
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("Report"));
    const QList<VRL_TextBox*> boxes = textBoxes(doc, 1, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->plainText().startsWith(QStringLiteral("Quarterly Report")));
    plat::EventPump::endEvent();
    EXPECT_EQ(w.widget()->size(), windowSize);
    EXPECT_FALSE(w.window()->isShowingBookmarksList());
    EXPECT_EQ(doc->undoManager()->undoActionName(), QStringLiteral("Import documents"));
    EXPECT_EQ(plat::DocumentController::sharedIfAny()->documents().size(), 1);
    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Undo Import documents") }));
    EXPECT_EQ(doc->countOfPages(), 1);
    ASSERT_TRUE(w.choose({ QStringLiteral("Edit"), QStringLiteral("Redo Import documents") }));
    ASSERT_EQ(doc->countOfPages(), 2);
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("Report"));
}
