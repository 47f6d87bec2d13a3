// The document core through PDFVarnelDocument itself: opening real files sets
// their pages up, failed opens explain themselves, saving applies the
// protection table and keeps a file's own protection, reverting, the pages
// collection and the command pairs with undo and redo.
#include "document/PDFVarnelDocument.h"
#include "document/PanelNameCheck.h"
#include "document/SaveOptions.h"
#include "document/SaveOptionsAccessory.h"

#include "model/AnnotationLine.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <thread>

namespace {

// Type identifier passed with each open, write and revert in these tests. The failed-open test
// also registers it with the shared controller, under the extension pdf.
const QString kPdf = QStringLiteral("com.adobe.pdf");

// Writes a file of 612 by 792 point pages with the text "Page 1", "Page 2" and so on. The writer
// starts out with one page, so even a count of 0 gives a file of one blank page; files without
// pages come from pdfWithInfo instead.
void writePdf(const QString& path, int pages, const QString& title = {})
{
    QPdfWriter w(path);
    // At 72 dots per inch and without margins one painter unit is one point, so the text position
    // and the positions measured in tests share the page's own units.
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Tests for null, not for empty: a title of "" would still be handed to the writer.
    if (!title.isNull())
        w.setTitle(title);
    // Declared after the writer, so it is destroyed first and ends the painting while the writer
    // still exists. The file is complete once this function has returned.
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        // The first page is already there when painting begins; a new page before it would leave a
        // blank one in front.
        if (i > 0)
            w.newPage();
        p.drawText(QPointF(72, 400), QStringLiteral("Page %1").arg(i + 1));
    }
}

// Gives false when the file cannot be opened or fewer bytes are taken than were given. An empty
// array succeeds with 0 == 0 and leaves a file of no bytes, which the failed-open test relies on.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A PDF of one empty page whose information dictionary holds the title
// entry (written by hand: the writers leave an empty title out).
QByteArray pdfWithInfo(const QByteArray& info, int pages = 1)
{
    // Objects are numbered in the order they are added: 1 the catalog, 2 the page tree, 3 the
    // information dictionary, and the pages from 4 on. The references in the bodies are fixed
    // text, so a new object has to go after the pages or the numbers must change with it. With no
    // pages the tree gets an empty Kids array and a Count of 0.
    QByteArray kids;
    QByteArray objects;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + i) + " 0 R ";
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // The offset is noted before the body is appended, and the list's new size then serves as the
    // object number. The header takes 9 bytes, so object 1 is recorded at offset 9.
    auto add = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    add("<< " + info + " >>");
    for (int i = 0; i < pages; ++i)
        add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    // Must be taken before the table itself is appended, since startxref has to name the byte
    // where the word xref begins.
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, for the reserved entry 0. One page
    // makes four objects, so the heading reads "0 5" and the trailer's Size is 5 as well.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // A table entry is exactly 20 bytes, the blank before the line break included: ten digits of
    // offset, five of generation and the letter n. Object 1 gives "0000000009 00000 n ".
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R /Info 3 0 R >>\n";
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A flat page tree (its pages made when first asked for) of n pages: media
// box widths 300, 301, ...; every third page with crop, bleed, trim and art
// boxes of its own; labels i, ii, then P-1, P-2, ...; a line annotation with
// named line ends on page 2; titled "Lazy Pages.pdf".
QByteArray flatPdfWithPageState(int n)
{
    // Position in this list plus one is the number the references use: 1 the catalog, 2 the page
    // tree, 3 the information dictionary, 4 the line annotation, pages from 5 on. The second place
    // stays empty until the page references have been collected. Label numbering restarts at page
    // index 2, so index 9 is labelled P-8.
    QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 2 << /S /D "
        "/P (P-) >>] >> >>",
        QByteArray(), "<< /Title (Lazy Pages.pdf) >>",
        "<< /Type /Annot /Subtype /Line /Rect [10 10 90 90] /L [20 20 80 80] /LE [/OpenArrow /Circle] "
        "/C [1 0 0] >>"
    };
    QByteArray kids;
    for (int i = 0; i < n; ++i) {
        kids += QByteArray::number(5 + i) + " 0 R ";
        // The width marks the page's place in the file: the page at index i is 300 + i wide. Tests
        // read the order of pages from it after moves and saves.
        const QByteArray w = QByteArray::number(300 + i);
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " 400]";
        // Indexes 0, 3, 6 and 9 carry these boxes. The other pages name just a media box, so their
        // remaining boxes show what is reported when the file is silent.
        if (i % 3 == 0)
            page += " /CropBox [5 5 200 300] /BleedBox [4 4 210 310] /TrimBox [10 10 190 290] /ArtBox [20 20 "
                    "100 "
                    "100]";
        // The annotation sits on the page at index 1, which has no boxes of its own besides the
        // media box.
        if (i == 1)
            page += " /Annots [4 0 R]";
        objects << page + " >>";
    }
    // Fills the place kept for object 2, now that the list of pages is known.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>";
    return plat::testing::rawPdf(objects, " /Info 3 0 R");
}

// What setting a page up gave it.
QStringList setUpState(VRL_PDFPage& page)
{
    // The result is four entries for names, label and object list, then five boxes, then one entry
    // for each annotation. A page with one annotation therefore gives ten entries, the last of
    // them being that annotation's line ends.
    QStringList state { page.sourceName(), page.privateLabel(), page.label(),
        page.hasPageObjectList() ? QStringLiteral("objects") : QStringLiteral("no objects") };
    // Walks the boxes by number, so it depends on the box type having the values 0 to 4. A change
    // to that enumeration has to be followed here.
    for (int box = 0; box < 5; ++box) {
        const QRectF r = page.originalBoundsForBox(plat::PDFDisplayBox(box));
        state << QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // Written as start/end, with "-" where no name is known: an open arrow at the start and a
    // circle at the end give "OpenArrow/Circle".
    for (const auto& a : page.annotations())
        state << lineStartTypeForAnnotation(page, *a).value_or(QStringLiteral("-")) + QLatin1Char('/')
                + lineEndTypeForAnnotation(page, *a).value_or(QStringLiteral("-"));
    return state;
}

// Outcome of an outside program. An exit code of -1 with no output is what run gives when the
// program could not be started or did not end in time.
struct ProcessResult
{
    int exitCode = -1;
    QString output;
};

// Runs a program and waits up to 60 seconds for it. The wait fails both when the program is not
// installed and when it takes too long, and either way the default result comes back, so a
// comparison of the exit code with 0 fails instead of hanging.
ProcessResult run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    // Error output is joined to normal output, so a message such as "Incorrect password" can be
    // found in the text whichever of the two it was written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAll()) };
}

// The encryption qpdf sees in the file, opened with the password.
QString showEncryption(const QString& path, const QString& password)
{
    QStringList args { QStringLiteral("--show-encryption") };
    // A null password leaves the option out, while an empty but not null one is passed on as
    // "--password=".
    if (!password.isNull())
        args << QStringLiteral("--password=") + password;
    return run(QStringLiteral("qpdf"), args << path).output;
}

// Turns the event loop of the calling thread until the condition holds, so that work posted to
// this thread can run meanwhile. The condition is tested before the time, so one that already
// holds succeeds at once. The limit is looked at between rounds and may be overrun by a slow event
// handler.
template <class Pred> bool waitFor(Pred pred, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// An unknown name gives an empty path, which then shows up as a failed open or copy in the test
// that asked.
QString corpusFile(const QString& name)
{
    const auto entry = varnel::test::corpusEntry(name);
    return entry ? entry->path : QString();
}

// Each test gets its own temporary folder, removed with the fixture, so tests may use the same
// file names ("labels.pdf", "notes.pdf") without meeting each other's files.
class DocumentCore : public ::testing::Test
{
protected:
    // A fatal failure during set-up keeps the test body from running, so no test works with a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Opens through the document's own initializer, not through the controller. A function that
    // returns a value cannot use the ASSERT macros, so a failed open is recorded and the document
    // is returned all the same; tests that go on to use its PDF may check that first.
    std::unique_ptr<PDFVarnelDocument> open(const QString& file)
    {
        auto doc = std::make_unique<PDFVarnelDocument>();
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(file), kPdf, &error))
            << file.toStdString() << ": " << error.toString().toStdString();
        return doc;
    }
    QTemporaryDir dir;
};

// ---- opening --------------------------------------------------------------------------

TEST_F(DocumentCore, OpeningCorpusFilesSetsUpLabelsSourceNamesAndFirstBoxes)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        QString file;
        // Page index, counted from 0, and the label expected there. Pages that are not listed are
        // not checked for their label.
        QList<QPair<int, QString>> labels;
    };
    const Case cases[] = {
        { QStringLiteral("page-labels-test.pdf"),
            { { 0, QStringLiteral("i") }, { 3, QStringLiteral("iv") }, { 4, QStringLiteral("1") },
                { 7, QStringLiteral("4") }, { 8, QString::fromUtf8("٤") },
                { 12, QStringLiteral(" Long Label - 11") } } },
        { QStringLiteral("page-labels-num-tree.pdf"),
            { { 1, QStringLiteral("ii") }, { 2, QStringLiteral("blank") }, { 4, QStringLiteral("X-R") },
                { 6, QStringLiteral("III") }, { 12, QStringLiteral("c") }, { 15, QStringLiteral("q.6") },
                { 22, QStringLiteral("16059") }, { 23, QStringLiteral("L") },
                { 29, QStringLiteral("liv") } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto doc = open(corpusFile(c.file));
        auto pdf = doc->sourcePDFDocument();
        ASSERT_TRUE(pdf);
        for (const auto& [index, label] : c.labels)
            EXPECT_EQ(pdf->varnelPageAtIndex(index)->label(), label) << index;
        // Just the last extension is dropped from the file name.
        const QString name = QFileInfo(c.file).completeBaseName();
        for (const auto& page : *pdf) {
            EXPECT_EQ(page->sourceName(), name);
            // Boxes as first loaded: what content scaling starts from.
            EXPECT_EQ(page->originalMediaBox(), page->boundsForBox(plat::PDFDisplayBox::Media));
            EXPECT_FALSE(page->originalMediaBox().isEmpty());
        }
        // Setting the pages up is not an edit.
        EXPECT_FALSE(doc->undoManager()->canUndo());
        EXPECT_FALSE(doc->isDocumentEdited());
    }
}

TEST_F(DocumentCore, OpeningReadsTheLineEndNamesOfLineAnnotations)
{
    VARNEL_REQUIRE_CORPUS();
    auto doc = open(corpusFile(QStringLiteral("annotation-line.pdf")));
    auto page = doc->sourcePDFDocument()->varnelPageAtIndex(0);
    ASSERT_TRUE(page);
    // Lines are counted apart from those with both ends named. Without the check that there are
    // some, a file without line annotations would pass with 0 equal to 0.
    int lines = 0, named = 0;
    for (const auto& a : page->annotations()) {
        if (a->type() != QLatin1String("Line"))
            continue;
        ++lines;
        if (lineStartTypeForAnnotation(*page, *a) && lineEndTypeForAnnotation(*page, *a))
            ++named;
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(named, lines);
}

TEST_F(DocumentCore, PagesSetUpWhenFirstAskedForReportWhatSettingAllUpAtOpenGave)
{
    // The file made here is compared in any case; the corpus files join it where a corpus folder
    // is set.
    QStringList files { path(QStringLiteral("lazy.pdf")) };
    ASSERT_TRUE(writeFile(files[0], flatPdfWithPageState(12)));
    if (!varnel::test::corpusDir().isEmpty())
        for (const char* name : { "page-labels-test.pdf", "page-labels-num-tree.pdf", "annotation-line.pdf",
                 "govdocs-455746-usgs-methods-86-pages.pdf" })
            files << corpusFile(QString::fromLatin1(name));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // Every page set up in order at once, as opening did before.
        PDFVarnelDocument holder;
        const auto eager = VRL_PDFDocument::fromFile(file);
        ASSERT_TRUE(eager);
        // The holder is declared before the PDF document that keeps its address, so it is
        // destroyed after it.
        eager->setDelegate(&holder);
        // Takes the name from the same function for the whole file and gives it to each page
        // before finishing its set-up, which makes this copy the reference for the comparison
        // below.
        const QString name = PDFVarnelDocument::sourceNameForPDF(*eager, file);
        for (const auto& page : *eager) {
            page->setPrivSourceName(name);
            page->finishSetup();
        }
        // Opened: pages asked for from the last to the first.
        auto doc = open(file);
        const auto pdf = doc->sourcePDFDocument();
        ASSERT_EQ(pdf->pageCount(), eager->pageCount());
        // Going from the last page to the first shows that a page's label and boxes do not depend
        // on earlier pages having been asked for.
        for (qint64 i = pdf->pageCount() - 1; i >= 0; --i)
            EXPECT_EQ(setUpState(*pdf->varnelPageAtIndex(i)), setUpState(*eager->varnelPageAtIndex(i))) << i;
        EXPECT_FALSE(doc->undoManager()->canUndo());
    }
    // The loop compares two ways of setting up with each other and would miss a mistake common to
    // both. Here one page is held against fixed values: it is 300 + 1 = 301 wide, its four other
    // boxes equal the media box, and the title has lost its extension.
    auto doc = open(files[0]);
    const auto page = doc->objectInPagesAtIndex(1);
    EXPECT_EQ(setUpState(*page),
        QStringList({ QStringLiteral("Lazy Pages"), QStringLiteral("ii"), QStringLiteral("ii"),
            QStringLiteral("objects"), QStringLiteral("0 0 301 400"), QStringLiteral("0 0 301 400"),
            QStringLiteral("0 0 301 400"), QStringLiteral("0 0 301 400"), QStringLiteral("0 0 301 400"),
            QStringLiteral("OpenArrow/Circle") }));
}

TEST_F(DocumentCore, EditsMovesAndSavesBeforeEveryPageIsSetUpLoseNothing)
{
    const QString file = path(QStringLiteral("lazy.pdf"));
    ASSERT_TRUE(writeFile(file, flatPdfWithPageState(10)));
    // Identifies pages by their media box width, which is 300 plus the index in the file as
    // written, so the list shows the present order.
    const auto widths = [](const VRL_PDFDocument& pdf) {
        QList<int> out;
        for (qint64 i = 0; i < pdf.pageCount(); ++i)
            out << int(pdf.pageAtIndex(i)->boundsForBox(plat::PDFDisplayBox::Media).width());
        return out;
    };
    // Without a window nothing else makes the pages; with one, the page view
    // and the search for rotated pages make them in the background meanwhile.
    for (const bool window : { false, true }) {
        SCOPED_TRACE(window ? "with its window" : "without a window");
        auto doc = open(file);
        if (window) {
            doc->makeWindowControllers();
            doc->showWindows();
        }
        plat::UndoManager* um = doc->undoManager();
        // With grouping by event switched off, a begin and end pair makes exactly one undo step.
        // The two undo calls further down count on that, whether or not the window has turned the
        // event loop in between.
        um->setGroupsByEvent(false);
        um->beginUndoGrouping();
        doc->objectInPagesAtIndex(0)->setLabel(QStringLiteral("Cover"));
        um->endUndoGrouping();
        um->beginUndoGrouping();
        // The page is fetched before it is taken out, and this reference keeps it alive until it
        // is put back. Taking out and putting back share one group, so one undo reverses the whole
        // move.
        const auto last = doc->objectInPagesAtIndex(9);
        doc->moveObjectOutOfPagesAtIndex(9);
        doc->moveObjectIntoPagesAtIndex(last, 0);
        um->endUndoGrouping();
        const auto pdf = doc->sourcePDFDocument();
        EXPECT_EQ(widths(*pdf), QList<int>({ 309, 300, 301, 302, 303, 304, 305, 306, 307, 308 }));
        // Each page keeps the label of the place it had in the file.
        QStringList labels;
        for (const auto& page : *pdf) {
            labels << page->label();
            EXPECT_EQ(page->sourceName(), QStringLiteral("Lazy Pages"));
        }
        // The moved page comes first with the label of index 9, which is 9 - 2 + 1 = 8 in the
        // second numbering range. The page renamed "Cover" follows, and the rest keep their labels
        // although they moved one place down.
        EXPECT_EQ(labels,
            QStringList({ QStringLiteral("P-8"), QStringLiteral("Cover"), QStringLiteral("ii"),
                QStringLiteral("P-1"), QStringLiteral("P-2"), QStringLiteral("P-3"), QStringLiteral("P-4"),
                QStringLiteral("P-5"), QStringLiteral("P-6"), QStringLiteral("P-7") }));
        // The page with the line annotation stood at index 1 and is at 2 after the move.
        EXPECT_EQ(setUpState(*doc->objectInPagesAtIndex(2)).last(), QStringLiteral("OpenArrow/Circle"));

        // Both rounds write to this path, so the second one replaces a file that is already there.
        const QString out = path(QStringLiteral("saved.pdf"));
        plat::Error error;
        ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error))
            << error.toString().toStdString();
        // Opened anew from disk, so order and line ends are read from what was written and not
        // from pages still in memory.
        auto reread = open(out);
        EXPECT_EQ(widths(*reread->sourcePDFDocument()), widths(*pdf));
        EXPECT_EQ(setUpState(*reread->objectInPagesAtIndex(2)).last(), QStringLiteral("OpenArrow/Circle"));

        // Undo takes back the move and the new label.
        um->undo();
        um->undo();
        EXPECT_EQ(widths(*pdf), QList<int>({ 300, 301, 302, 303, 304, 305, 306, 307, 308, 309 }));
        EXPECT_EQ(doc->objectInPagesAtIndex(0)->label(), QStringLiteral("i"));
        EXPECT_EQ(doc->objectInPagesAtIndex(9)->label(), QStringLiteral("P-8"));
        if (window) {
            // The background work of the window round has to end before the document goes away at
            // the end of the loop body.
            EXPECT_TRUE(doc->waitForBackgroundWork(20000));
        }
    }
}

TEST_F(DocumentCore, SourceNameIsTheTitleWithoutExtensionElseTheFileName)
{
    struct Case
    {
        const char* file;
        QByteArray info;
        QString expected;
    };
    // The rows cover a title with an extension, no title entry, an empty title, a title of blanks
    // and a plain title. Missing, empty and blank titles fall back to the file name: "(  )" in
    // spaces.pdf gives "spaces".
    const Case cases[] = {
        { "any.pdf", "/Title (Annual Report.pdf)", QStringLiteral("Annual Report") },
        { "scan-17.pdf", "/Producer (x)", QStringLiteral("scan-17") },
        { "named.pdf", "/Title ()", QStringLiteral("named") },
        { "spaces.pdf", "/Title (  )", QStringLiteral("spaces") },
        { "plain.pdf", "/Title (Plain Title)", QStringLiteral("Plain Title") },
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromLatin1(c.file));
        // Two pages, so that the name is seen to reach more than the first one.
        ASSERT_TRUE(writeFile(file, pdfWithInfo(c.info, 2)));
        auto doc = open(file);
        ASSERT_TRUE(doc->sourcePDFDocument()) << c.file;
        for (const auto& page : *doc->sourcePDFDocument())
            EXPECT_EQ(page->sourceName(), c.expected) << c.file;
    }
}

TEST_F(DocumentCore, FailedOpensNameTheFileInPlainWordsAndLeaveNoDocument)
{
    // The bad files fail at different depths: no PDF header, no bytes at all, a header followed by
    // nonsense, and a well-formed file whose page tree is empty. A fifth path in the table is
    // never created.
    const QString text = path(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(writeFile(text, "just some text\n"));
    const QString empty = path(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    const QString garbage = path(QStringLiteral("garbage.pdf"));
    ASSERT_TRUE(writeFile(garbage, "%PDF-1.4\n" + QByteArray(3000, 'x')));
    const QString noPages = path(QStringLiteral("no pages.pdf"));
    ASSERT_TRUE(writeFile(noPages, pdfWithInfo("/Title (t)", 0)));
    struct Case
    {
        QString file;
        QString words;
    };
    const Case cases[] = {
        { text, QStringLiteral("is not a PDF document") },
        { empty, QStringLiteral("is empty") },
        { garbage, QStringLiteral("damaged") },
        { noPages, QStringLiteral("no page") },
        { path(QStringLiteral("gone.pdf")), QStringLiteral("doesn't exist") },
    };
    auto* controller = plat::DocumentController::shared();
    // The controller is shared by the whole process, so the type and the factory set here stay in
    // place for tests that run later.
    controller->registerDocumentType({ kPdf, QStringLiteral("PDF"), { QStringLiteral("pdf") }, false, true });
    controller->setDocumentFactory([](const QString&) -> plat::Document* { return new PDFVarnelDocument; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Compared again after the open, to show that the failed document was not left in the
        // controller's list.
        const qsizetype before = controller->documents().size();
        plat::Error error;
        bool called = false;
        // The callback must have run by the time the call returns: the flag is checked straight
        // afterwards, without turning the event loop. The error reaches the test through the
        // callback alone.
        plat::Document* doc = controller->openDocument(
            QUrl::fromLocalFile(c.file), false, [&](plat::Document* d, bool, const plat::Error& e) {
                called = true;
                EXPECT_EQ(d, nullptr);
                error = e;
            });
        EXPECT_EQ(doc, nullptr);
        EXPECT_TRUE(called);
        EXPECT_EQ(controller->documents().size(), before);
        const QString reason = error.localizedFailureReason;
        // The file name may stand in either the description or the reason. The words expected for
        // the kind of failure must be in the reason itself.
        EXPECT_TRUE((error.localizedDescription + reason).contains(QFileInfo(c.file).fileName()))
            << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.words)) << reason.toStdString();
        // Not the library's words.
        EXPECT_FALSE(reason.contains(QStringLiteral("object"))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("catalog"))) << reason.toStdString();
    }
}

TEST_F(DocumentCore, AFileThatCannotBeReadLeavesNoLocationBehind)
{
    const QString file = path(QStringLiteral("bad.pdf"));
    ASSERT_TRUE(writeFile(file, "not a pdf"));
    PDFVarnelDocument doc;
    plat::Error error;
    EXPECT_FALSE(doc.initWithContentsOfUrl(QUrl::fromLocalFile(file), kPdf, &error));
    // The location given to the failed call must not remain, or the document would still point to
    // a file it never read.
    EXPECT_TRUE(doc.fileUrl().isEmpty());
    EXPECT_FALSE(doc.sourcePDFDocument());
}

// ---- page labels drawn into a saved file --------------------------------------------------

TEST_F(DocumentCore, SavedPageLabelsFollowOddAndEvenPlacementByListPosition)
{
    const QString file = path(QStringLiteral("labels.pdf"));
    writePdf(file, 3);
    auto doc = open(file);
    doc->setPageLabelMode(1); // at the top
    doc->setPageLabelFontSize(14);
    doc->setPageLabelOddPagesJustification(0); // left
    doc->setPageLabelEvenPagesJustification(1); // right
    doc->setPageLabelHorizontalMargin(36);
    doc->setPageLabelVerticalMargin(36);
    doc->setPageLabelOpacity(1);
    // Short labels without blanks, so that the text tool reports each as a single word that the
    // pattern can find.
    for (qint64 i = 0; i < 3; ++i)
        doc->sourcePDFDocument()->varnelPageAtIndex(i)->setPrivateLabel(QStringLiteral("LBL%1").arg(i + 1));
    // The position in the list counts from 0, so the second page is 1. Odd and even placement
    // counts from 1: that page is the even one.
    EXPECT_EQ(doc->pageListIndexOfPage(doc->sourcePDFDocument()->pageAtIndex(1).get()), 1);
    const QString out = path(QStringLiteral("labels out.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    ASSERT_EQ(run(QStringLiteral("qpdf"), { QStringLiteral("--check"), out }).exitCode, 0);
    // Where each label's text lies on its 612-point-wide page.
    const ProcessResult bbox
        = run(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), out, QStringLiteral("-") });
    ASSERT_EQ(bbox.exitCode, 0) << bbox.output.toStdString();
    for (int i = 1; i <= 3; ++i) {
        // Captures the left and right edge of the label's word. The vertical edges are matched but
        // not compared.
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>LBL%1</word>")
                .arg(i));
        const QRegularExpressionMatch m = word.match(bbox.output);
        ASSERT_TRUE(m.hasMatch()) << i;
        // 306 is half of the 612-point width. Comparing the middle of the word with it tells left
        // from right without depending on the font's exact widths.
        const double centre = (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2;
        if (i % 2 == 1)
            EXPECT_LT(centre, 306) << "odd page " << i << " is left-justified";
        else
            EXPECT_GT(centre, 306) << "even page " << i << " is right-justified";
    }
}

// ---- finding in note texts ------------------------------------------------------------------

TEST_F(DocumentCore, NoteTextMatchesReachTheDocumentAndClosingWaitsForTheFind)
{
    const QString file = path(QStringLiteral("notes.pdf"));
    writePdf(file, 4);
    auto doc = open(file);
    auto pdf = doc->sourcePDFDocument();
    for (qint64 i = 0; i < 4; ++i) {
        // Notes go on each of the four pages, and those at index 0 and 2 contain the word, which
        // gives the two results expected.
        auto note = std::make_shared<plat::PDFAnnotationText>(QRectF(10, 10, 20, 20));
        note->setContents(i % 2 ? QStringLiteral("nothing") : QStringLiteral("find the needle here"));
        pdf->pageAtIndex(i)->addAnnotation(note);
    }
    // The find runs beside the caller, so the results are read after the wait. They are taken from
    // the document and not from the PDF that did the searching, which shows that the matches were
    // passed on.
    pdf->beginFindAnnotationString(QStringLiteral("needle"), 1);
    pdf->waitForFindInAnnotations();
    const auto results = doc->annotationSearchResults();
    ASSERT_EQ(results.size(), 2);
    for (const auto& a : results)
        EXPECT_TRUE(a->contents().contains(QStringLiteral("needle")));

    // Closing while a find runs cancels it and returns only after it ended.
    pdf->beginFindAnnotationString(QStringLiteral("needle"), 1);
    doc->close();
    EXPECT_FALSE(pdf->isFindingInAnnotations());
}

// ---- saving with protection ------------------------------------------------------------------

TEST(SaveOptionsTable, EveryRowGivesTheWriterItsPasswordsAndPermissions)
{
    // Not set and empty are different states. With an owner password, an unset user password
    // denies copying and printing, while an empty one allows both.
    const std::optional<QString> unset;
    const auto s = [](const char* v) { return std::optional<QString>(QString::fromUtf8(v)); };
    struct Row
    {
        std::optional<QString> owner, user;
        bool copying, printing;
        QString wantOwner, wantUser;
        bool wantCopying, wantPrinting;
    };
    // An owner password alone, or with an empty user password, becomes the user password too, and
    // the two choices are ignored: true and true turn into false and false in the first row, false
    // and false into true and true in the second. Once a user password is given, the choices pass
    // through unchanged. With no password at all everything is allowed.
    const Row rows[] = {
        { s("O"), unset, true, true, "O", "O", false, false },
        { s("O"), s(""), false, false, "O", "O", true, true },
        { s("O"), s("U"), false, true, "O", "U", false, true },
        { unset, s("U"), true, false, "", "U", true, false },
        { s(""), s("U"), false, false, "", "U", false, false },
        { unset, unset, false, false, "", "", true, true },
        { s(""), s(""), false, false, "", "", true, true },
    };
    for (const Row& r : rows) {
        VRL_SaveOptions o;
        o.ownerPassword = r.owner;
        o.userPassword = r.user;
        o.allowCopying = r.copying;
        o.allowPrinting = r.printing;
        o.chosen = true;
        const plat::PDFWriteOptions w = VRL_writerOptions(o);
        const std::string row
            = r.owner.value_or("-").toStdString() + "/" + r.user.value_or("-").toStdString();
        EXPECT_EQ(w.ownerPassword, r.wantOwner) << row;
        EXPECT_EQ(w.userPassword, r.wantUser) << row;
        EXPECT_EQ(w.allowsCopying, r.wantCopying) << row;
        EXPECT_EQ(w.allowsPrinting, r.wantPrinting) << row;
    }
}

// Carries the same kind of table through to disk and checks the result twice, with the program's
// own PDF reader and with qpdf, so that writer and reader cannot agree on a shared mistake.
TEST_F(DocumentCore, EveryProtectionRowIsInTheWrittenFile)
{
    const QString file = path(QStringLiteral("plain.pdf"));
    writePdf(file, 2);
    const std::optional<QString> unset;
    const auto s = [](const char* v) { return std::optional<QString>(QString::fromUtf8(v)); };
    struct Row
    {
        const char* name;
        // These four fields go into the save options; the ones below describe the written file.
        std::optional<QString> owner, user;
        bool copying, printing;
        // What a reader sees.
        bool encrypted;
        QString opensWithoutPassword; // "" no, "user" yes with user rights
        QString userPassword; // opens with user rights (null: none)
        QString ownerPassword; // opens with owner rights (null: none)
        bool userMayCopy, userMayPrint;
    };
    // An owner password alone also locks the file against opening, since it becomes the user
    // password. A user password alone opens the file with owner rights, which is why "usr" stands
    // in both password columns of that row.
    const Row rows[] = {
        { "owner only", s("own"), unset, true, true, true, "", QString(), "own", false, false },
        { "owner, empty user", s("own"), s(""), false, false, true, "", QString(), "own", true, true },
        { "owner and user", s("own"), s("usr"), false, true, true, "", "usr", "own", false, true },
        { "user only", unset, s("usr"), true, false, true, "", "usr", "usr", true, false },
        { "none", unset, s(""), false, false, false, "user", QString(), QString(), true, true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto doc = open(file);
        VRL_SaveOptions o;
        o.ownerPassword = r.owner;
        o.userPassword = r.user;
        o.allowCopying = r.copying;
        o.allowPrinting = r.printing;
        o.chosen = true;
        doc->setSaveOptions(o);
        const QString out = path(QString::fromLatin1(r.name) + QStringLiteral(".pdf"));
        plat::Error error;
        ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error))
            << error.toString().toStdString();

        // The PDF layer.
        auto back = VRL_PDFDocument::fromFile(out);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->isEncrypted(), r.encrypted);
        EXPECT_EQ(back->isLocked(), r.opensWithoutPassword.isEmpty());
        // Left out when both passwords are the same, because such a password opens with owner
        // rights (status 2) and the check for status 1 would fail.
        if (!r.userPassword.isNull() && r.userPassword != r.ownerPassword) {
            // Each password is tried on a newly read copy, since unlocking changes the state of
            // the object it is called on.
            auto u = VRL_PDFDocument::fromFile(out);
            ASSERT_TRUE(u->unlockWithPassword(r.userPassword));
            EXPECT_EQ(u->permissionsStatus(), 1);
            EXPECT_EQ(u->allowsCopying(), r.userMayCopy);
            EXPECT_EQ(u->allowsPrinting(), r.userMayPrint);
        }
        if (!r.ownerPassword.isNull()) {
            auto ow = VRL_PDFDocument::fromFile(out);
            ASSERT_TRUE(ow->unlockWithPassword(r.ownerPassword));
            EXPECT_EQ(ow->permissionsStatus(), 2);
            EXPECT_EQ(ow->pageCount(), 2);
        }
        // What a wrong password returns for an unprotected file is left open; the check can fail
        // for encrypted rows alone.
        EXPECT_FALSE(
            VRL_PDFDocument::fromFile(out)->unlockWithPassword(QStringLiteral("wrong")) && r.encrypted);

        // qpdf.
        if (!r.encrypted) {
            EXPECT_TRUE(showEncryption(out, {}).contains(QStringLiteral("File is not encrypted")));
            // The remaining checks need an owner password and an encryption report, and the
            // unprotected row has neither.
            continue;
        }
        const QString withOwner = showEncryption(out, r.ownerPassword);
        EXPECT_TRUE(withOwner.contains(QStringLiteral("Supplied password is owner password")))
            << withOwner.toStdString();
        // The permissions in the report are those set for the user, even though the owner password
        // was supplied. That is why they are compared with what the user may do.
        EXPECT_EQ(withOwner.contains(QStringLiteral("extract for any purpose: allowed")), r.userMayCopy)
            << withOwner.toStdString();
        EXPECT_EQ(withOwner.contains(QStringLiteral("print high resolution: allowed")), r.userMayPrint)
            << withOwner.toStdString();
        EXPECT_TRUE(
            showEncryption(out, QStringLiteral("wrong")).contains(QStringLiteral("Incorrect password")));
        EXPECT_EQ(run(QStringLiteral("qpdf"),
                      { QStringLiteral("--check"), QStringLiteral("--password=") + r.ownerPassword, out })
                      .exitCode,
            0);
    }
}

TEST_F(DocumentCore, EncryptedFilesKeepTheirProtectionOnAPlainSaveUntilSaveAsSetsOptions)
{
    VARNEL_REQUIRE_CORPUS();
    struct Case
    {
        QString file;
        QString opensWith; // the password typed when the file opened ("" none)
        QString user; // the user password a reader needs (null: none)
        QString owner;
    };
    // The first file is opened with its user password and the third with its owner password, so a
    // plain save is tried with either kind of rights. The others open without one, and the last
    // has no password to try at all.
    const Case cases[] = {
        { QStringLiteral("enc-rc4-40-user-view-owner-master.pdf"), QStringLiteral("view"),
            QStringLiteral("view"), QStringLiteral("master") },
        { QStringLiteral("enc-rc4-128-owner-only.pdf"), QString(), QString(), QStringLiteral("master") },
        { QStringLiteral("enc-aes128-user-owner.pdf"), QStringLiteral("5678"), QStringLiteral("1234"),
            QStringLiteral("5678") },
        { QStringLiteral("enc-aes256-acrobat-owner-only.pdf"), QString(), QString(),
            QStringLiteral("master") },
        { QStringLiteral("enc-aes128-empty-passwords.pdf"), QString(), QString(), QString() },
    };
    // The lines of qpdf's report that describe the protection itself.
    const auto protection = [&](const QString& file, const QString& password) {
        QStringList kept;
        for (const QString& line : showEncryption(file, password).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("R = ")) || line.startsWith(QLatin1String("P = "))
                || line.contains(QLatin1String(": allowed")) || line.contains(QLatin1String(": not allowed"))
                || line.startsWith(QLatin1String("stream encryption method"))
                || line.startsWith(QLatin1String("string encryption method")))
                kept << line;
        return kept;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString copy = path(c.file);
        // The document is saved over its own file below, so it works on a copy and the corpus
        // stays as it is.
        ASSERT_TRUE(QFile::copy(corpusFile(c.file), copy));
        // Copying a file takes its permissions along, and a read-only original would make the save
        // over the copy fail.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QStringList before = protection(copy, c.owner);
        // Without this, two empty reports, for instance when qpdf is not installed, would count as
        // equal protection.
        ASSERT_FALSE(before.isEmpty());
        auto doc = open(copy);
        if (!c.opensWith.isEmpty()) {
            ASSERT_TRUE(doc->sourcePDFDocument()->unlockWithPassword(c.opensWith));
        }
        // An edit to save (a one-page file keeps its page).
        int pages = doc->sourcePDFDocument()->pageCount();
        // The remaining number of pages is kept, to be compared after reading the file back; it
        // shows that the edit was really written.
        if (pages > 1) {
            doc->sourcePDFDocument()->removePageAtIndex(0);
            --pages;
        }

        // A plain save keeps the file's protection as it was.
        plat::Error error;
        ASSERT_TRUE(doc->writeToUrl(doc->fileUrl(), kPdf, &error)) << error.toString().toStdString();
        EXPECT_EQ(protection(copy, c.owner), before);
        auto back = VRL_PDFDocument::fromFile(copy);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEncrypted());
        // A file is locked on opening when it has a user password. With an owner password alone it
        // opens, but stays encrypted.
        EXPECT_EQ(back->isLocked(), !c.user.isEmpty());
        if (!c.user.isEmpty()) {
            EXPECT_FALSE(back->unlockWithPassword(QStringLiteral("wrong")));
            ASSERT_TRUE(back->unlockWithPassword(c.user));
        }
        EXPECT_EQ(back->pageCount(), pages);
        if (!c.owner.isEmpty()) {
            auto owner = VRL_PDFDocument::fromFile(copy);
            ASSERT_TRUE(owner->unlockWithPassword(c.owner));
            EXPECT_EQ(owner->permissionsStatus(), 2);
        }
        EXPECT_EQ(run(QStringLiteral("qpdf"),
                      { QStringLiteral("--check"), QStringLiteral("--password=") + c.owner, copy })
                      .exitCode,
            0);

        // Options chosen with owner rights protect the saved file anew.
        if (!c.owner.isEmpty()) {
            // A document opened with the user password has to gain owner rights before the new
            // options are set. The file without passwords has nothing to unlock.
            ASSERT_TRUE(doc->sourcePDFDocument()->unlockWithPassword(c.owner));
        }
        VRL_SaveOptions o;
        o.ownerPassword = QStringLiteral("newowner");
        o.userPassword = QStringLiteral("newuser");
        o.chosen = true;
        doc->setSaveOptions(o);
        // The second save goes to the same file as the first. The old passwords no longer matter
        // for what follows: the copy is read with the new owner password, and qpdf names the other
        // one as the user password.
        ASSERT_TRUE(doc->writeToUrl(doc->fileUrl(), kPdf, &error)) << error.toString().toStdString();
        back = VRL_PDFDocument::fromFile(copy);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isLocked());
        ASSERT_TRUE(back->unlockWithPassword(QStringLiteral("newowner")));
        EXPECT_EQ(back->permissionsStatus(), 2);
        EXPECT_TRUE(showEncryption(copy, QStringLiteral("newuser"))
                        .contains(QStringLiteral("Supplied password is user password")));
    }
}

TEST(FilterMenu, ItemsAndTheIndexRule)
{
    QTemporaryDir sys, user;
    // The first line of a filter file is its title. The next file leaves that line blank and is
    // listed under its file name, "mine".
    ASSERT_TRUE(writeFile(sys.filePath(QStringLiteral("gray.qfilter")), "Gray Tone\ncolour = gray\n"));
    ASSERT_TRUE(writeFile(user.filePath(QStringLiteral("mine.qfilter")), "\ncolour = black-and-white\n"));
    ASSERT_TRUE(writeFile(user.filePath(QStringLiteral("readme.txt")), "not a filter"));
    // Files of the filter format only: a *.qfilter that is no filter, and
    // hidden ones, are not listed; sub-folders are.
    ASSERT_TRUE(writeFile(user.filePath(QStringLiteral("broken.qfilter")), "Broken\ncolour = sepia\n"));
    ASSERT_TRUE(QDir(user.path()).mkpath(QStringLiteral("more/.hidden")));
    ASSERT_TRUE(
        writeFile(user.filePath(QStringLiteral("more/small.qfilter")), "Gray Tone\nimage-max-size = 800\n"));
    ASSERT_TRUE(writeFile(user.filePath(QStringLiteral("more/.hidden/x.qfilter")), "X\ncolour = gray\n"));
    ASSERT_TRUE(writeFile(user.filePath(QStringLiteral(".secret.qfilter")), "Y\ncolour = gray\n"));
    const auto items = VRL_filterMenuItems({ sys.path() }, user.path());
    QStringList titles;
    for (const auto& i : items)
        titles << i.title;
    // The places in this list are the indexes used below: 0 None, 1 and 3 the headings, 2 the
    // system filter, 4 and 5 the user's filters, 6 the item for adding more.
    EXPECT_EQ(titles,
        (QStringList {
            "None", "System Filters", "Gray Tone", "Your Filters", "mine", "Gray Tone", "Add Filters…" }));
    // Two items of one title keep their own files.
    EXPECT_EQ(VRL_filterPathForIndex(items, 5), user.filePath(QStringLiteral("more/small.qfilter")));
    EXPECT_FALSE(items.at(1).enabled);
    // Items without a file behind them (None, a heading, Add Filters) and an index past the end
    // all give an empty path, so a caller need not check the range first.
    EXPECT_TRUE(VRL_filterPathForIndex(items, 0).isEmpty());
    EXPECT_TRUE(VRL_filterPathForIndex(items, 1).isEmpty());
    EXPECT_EQ(VRL_filterPathForIndex(items, 2), sys.filePath(QStringLiteral("gray.qfilter")));
    EXPECT_EQ(VRL_filterPathForIndex(items, 4), user.filePath(QStringLiteral("mine.qfilter")));
    EXPECT_TRUE(VRL_filterPathForIndex(items, 6).isEmpty());
    EXPECT_TRUE(VRL_filterPathForIndex(items, 9).isEmpty());
    // No filter folders: only the two fixed items.
    EXPECT_EQ(VRL_filterMenuItems({}, QString()).size(), 2);
    // The built-in filters are shipped and load.
    QStringList builtIn;
    // Headings and fixed items have no path and are passed over. Each remaining built-in filter
    // has to load, not just appear in the menu.
    for (const auto& i : VRL_filterMenuItems(VRL_systemFilterFolders(), QString()))
        if (!i.path.isEmpty()) {
            builtIn << i.title;
            EXPECT_TRUE(VRL_filterForPath(i.path)) << i.path.toStdString();
        }
    EXPECT_TRUE(builtIn.contains("Gray Tone"));
    EXPECT_TRUE(builtIn.contains("Black & White"));
    EXPECT_TRUE(builtIn.contains("Reduce File Size"));
    // A chosen file that does not load gives no filter.
    EXPECT_FALSE(VRL_filterForPath(user.filePath(QStringLiteral("broken.qfilter"))));
    EXPECT_FALSE(VRL_filterForPath(QString()));
    // The writer's options carry the chosen filter when it loads.
    VRL_SaveOptions withFilter;
    withFilter.filterPath = sys.filePath(QStringLiteral("gray.qfilter"));
    ASSERT_TRUE(VRL_writerOptions(withFilter).filter);
    EXPECT_EQ(VRL_writerOptions(withFilter).filter->colour, plat::PDFFilter::Colour::Gray);
    // A filter file that does not load leaves the writer's options without a filter; the options
    // are still produced.
    withFilter.filterPath = user.filePath(QStringLiteral("broken.qfilter"));
    EXPECT_FALSE(VRL_writerOptions(withFilter).filter);

    // The name check of the save panel.
    VRL_SaveOptions o;
    o.requirePasswordToOpenDocument = true;
    const auto saveCheck = [](const VRL_SaveOptions& options) {
        return VRL_PanelNameCheck::validateFileName(QStringLiteral("a.pdf"), QStringLiteral("Save"),
            VRL_PanelNameCheck::contextFor(QStringLiteral("/tmp/a.pdf"), nullptr, options));
    };
    EXPECT_TRUE(saveCheck(o).isEmpty());
    o.ownerPassword = QStringLiteral("x");
    EXPECT_EQ(saveCheck(o), QStringLiteral("a.pdf"));
}

// ---- reverting ---------------------------------------------------------------------------------

TEST_F(DocumentCore, RevertReadsTheFileAgainOrLeavesTheDocumentAsItWas)
{
    const QString file = path(QStringLiteral("revert.pdf"));
    writePdf(file, 3, QStringLiteral("revert.pdf"));
    auto doc = open(file);
    doc->removeObjectFromPagesAtIndex(0);
    // Grouping by event is left on in this test, so the removal's group is closed by hand and the
    // loop is turned once before the edited state is looked at.
    doc->undoManager()->endUndoGrouping();
    QCoreApplication::processEvents();
    ASSERT_EQ(doc->countOfPages(), 2);
    ASSERT_TRUE(doc->isDocumentEdited());

    plat::Error error;
    ASSERT_TRUE(doc->revertToContentsOfUrl(doc->fileUrl(), kPdf, &error));
    EXPECT_EQ(doc->countOfPages(), 3);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(doc->undoManager()->canUndo());
    // The pages read again are set up like those of a first open: the title "revert.pdf" loses its
    // extension.
    EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("revert"));

    // The file is gone: the revert reports it and nothing changes.
    doc->removeObjectFromPagesAtIndex(2);
    QCoreApplication::processEvents();
    // Kept to compare identity afterwards. A failed revert has to leave this very object in place,
    // with the removal and its undo step, and not an equal one read anew.
    const auto pdf = doc->sourcePDFDocument();
    ASSERT_TRUE(QFile::remove(file));
    plat::Error failed;
    EXPECT_FALSE(doc->revertToContentsOfUrl(doc->fileUrl(), kPdf, &failed));
    EXPECT_FALSE(failed.isNull());
    EXPECT_TRUE(failed.localizedFailureReason.contains(QStringLiteral("revert.pdf")));
    EXPECT_EQ(doc->sourcePDFDocument(), pdf);
    EXPECT_EQ(doc->countOfPages(), 2);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_TRUE(doc->undoManager()->canUndo());
}

// ---- the pages collection and the command pairs with undo and redo ------------------------------

// The state the table compares: the page order by source name, each page's
// drawing objects by kind and annotation count.
QString state(PDFVarnelDocument& doc)
{
    QStringList parts;
    for (qint64 i = 0; i < doc.countOfPages(); ++i) {
        auto page = doc.objectInPagesAtIndex(i);
        QString part = page->sourceName();
        for (const auto& o : page->pageObjects())
            part += QLatin1Char(':') + PDFVarnelDocument::kindNameForObject(*o);
        const auto annotations = page->annotations();
        if (!annotations.empty())
            part += QStringLiteral("+%1").arg(annotations.size());
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

TEST_F(DocumentCore, PagesAndCommandPairsUndoAndRedoAsATable)
{
    const QString file = path(QStringLiteral("pages.pdf"));
    writePdf(file, 4);
    auto doc = open(file);
    auto pdf = doc->sourcePDFDocument();
    const char* names[] = { "A", "B", "C", "D" };
    // The labels 10, 7, 4 and 1 run against the page order, so sorting by label visibly changes
    // the order.
    for (int i = 0; i < 4; ++i) {
        pdf->varnelPageAtIndex(i)->setPrivSourceName(QString::fromLatin1(names[i]));
        pdf->varnelPageAtIndex(i)->setPrivateLabel(QString::number(10 - i * 3)); // 10 7 4 1
    }
    // Searches the document as it is at the time of the call. The commands below call it while
    // they run, so they find pages in their current places; a name that is not there gives null.
    auto pageNamed = [&](const char* n) {
        for (const auto& p : *doc->sourcePDFDocument())
            if (p->sourceName() == QLatin1String(n))
                return p;
        return std::shared_ptr<VRL_PDFPage>();
    };
    // This page comes from no file, so its set-up is finished by hand before its name and label
    // are given.
    auto extra = VRL_PDFPage::create();
    extra->setBoundsForBox(QRectF(0, 0, 200, 200), plat::PDFDisplayBox::Media);
    extra->finishSetup();
    extra->setPrivSourceName(QStringLiteral("E"));
    extra->setPrivateLabel(QStringLiteral("5"));
    // Filled by the two commands that add them, and the rectangle is used again by a later one.
    // The commands can therefore run in the order of the table alone.
    std::shared_ptr<VRL_Shape> rect, oval;
    auto note = std::make_shared<plat::PDFAnnotationText>(QRectF(5, 5, 10, 10));
    auto square = std::make_shared<plat::PDFAnnotation>(QRectF(20, 20, 30, 30), QStringLiteral("Square"));

    struct Op
    {
        const char* name;
        std::function<void()> run;
        QString after;
        // An empty name means that the undo name is not checked for this command. For annotations
        // the last argument shows in the name: false gives "Add annotation" for the note, true
        // gives "Add annotations" for the square.
        QString actionName;
    };
    // Each command starts from the state the one before it left. Sorting E, B, D by their labels
    // 5, 7 and 1 gives D E B, for example.
    const std::vector<Op> ops = {
        { "insert", [&] { doc->insertObjectInPagesAtIndex(extra, 1); }, "A E B C D", "" },
        { "remove", [&] { doc->removeObjectFromPagesAtIndex(3); }, "A E B D", "Remove page(s)" },
        { "move out", [&] { doc->moveObjectOutOfPagesAtIndex(0); }, "E B D", "" },
        { "sort by label", [&] { doc->sortPagesByKey(QStringLiteral("label"), true); }, "D E B",
            "Sort pages by label ascending" },
        { "reverse",
            [&] {
                // The pages named swap places among themselves: D E B becomes E D B, and B, which
                // is not named, stays last.
                doc->reverseOrderOfPagesInArray({ pageNamed("D"), pageNamed("E") });
            },
            "E D B", "" },
        { "arrange",
            [&] {
                doc->arrangePagesInOrder({ pageNamed("B"), pageNamed("D"), pageNamed("E") });
            },
            "B D E", "" },
        { "add rectangle",
            [&] {
                rect = VRL_Rectangle::create(pageNamed("B"), QRectF(10, 10, 50, 50));
                doc->undoableAddShape(rect, pageNamed("B"), false);
            },
            "B:Rectangle D E", "Add Rectangle" },
        { "add oval",
            [&] {
                oval = VRL_Oval::create(pageNamed("B"), QRectF(20, 20, 50, 50));
                doc->undoableAddShape(oval, pageNamed("B"), false);
            },
            "B:Rectangle:Oval D E", "Add Oval" },
        { "remove the lower object", [&] { doc->undoableRemoveShape(rect, false); }, "B:Oval D E",
            "Remove Rectangle" },
        { "add note", [&] { doc->undoableAddAnnotation(note, pageNamed("D"), false); }, "B:Oval D+1 E",
            "Add annotation" },
        { "add square", [&] { doc->undoableAddAnnotation(square, pageNamed("D"), true); }, "B:Oval D+2 E",
            "Add annotations" },
        { "remove note", [&] { doc->undoableRemoveAnnotation(note, false); }, "B:Oval D+1 E",
            "Remove annotation" },
        { "insert from a worker",
            [&] {
                auto page = VRL_PDFPage::create();
                page->setBoundsForBox(QRectF(0, 0, 100, 100), plat::PDFDisplayBox::Media);
                page->finishSetup();
                page->setPrivSourceName(QStringLiteral("W"));
                // Written by the worker and read by the main thread, hence atomic. It is set after
                // the insertion has returned, so true means that the page is in.
                std::atomic<bool> inserted { false };
                std::thread worker([&] {
                    doc->insertObjectInPagesAtIndex(page, 0);
                    inserted = true;
                });
                // The main thread keeps turning its loop: the worker's wait ends.
                EXPECT_TRUE(waitFor([&] { return inserted.load(); }));
                // The thread uses local variables by reference, so it has to end before this block
                // does. Joining it right after its start would stop the main thread, on which the
                // insertion waits.
                worker.join();
            },
            "W B:Oval D+1 E", "" },
    };

    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    // Entry 0 is the state before any command and entry k the state after the k-th. Undoing
    // command i has to lead back to entry i - 1, and redoing it to entry i.
    QStringList states { state(*doc) };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        um->beginUndoGrouping();
        op.run();
        um->endUndoGrouping();
        EXPECT_EQ(state(*doc), op.after);
        if (!op.actionName.isEmpty()) {
            EXPECT_EQ(um->undoActionName(), op.actionName);
        }
        states << state(*doc);
    }
    // The view mode and selection effects of the last object commands.
    EXPECT_EQ(doc->canvasViewMode(), 1);
    for (qsizetype i = ops.size(); i > 0; --i) {
        SCOPED_TRACE(ops[size_t(i - 1)].name);
        // Read before the undo, because afterwards the undo name belongs to the command before it.
        const QString name = um->undoActionName();
        um->undo();
        EXPECT_EQ(state(*doc), states.at(i - 1));
        // The redo item keeps the name of the user's action.
        EXPECT_EQ(um->redoActionName(), name);
    }
    for (qsizetype i = 1; i <= qsizetype(ops.size()); ++i) {
        SCOPED_TRACE(ops[size_t(i - 1)].name);
        um->redo();
        EXPECT_EQ(state(*doc), states.at(i));
    }
}

// A page that cannot come in (an index past the end) changes nothing and
// leaves nothing to undo: undo would otherwise take out another page.
TEST_F(DocumentCore, PagesThatCannotBeInsertedLeaveNoUndoStep)
{
    const QString file = path(QStringLiteral("refused.pdf"));
    writePdf(file, 2);
    auto doc = open(file);
    const auto first = doc->objectInPagesAtIndex(0), second = doc->objectInPagesAtIndex(1);
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    // With two pages, 3 lies past the end and -1 before the start.
    for (const qint64 index : { qint64(3), qint64(-1) }) {
        SCOPED_TRACE(index);
        auto page = VRL_PDFPage::create();
        page->setBoundsForBox(QRectF(0, 0, 100, 100), plat::PDFDisplayBox::Media);
        page->finishSetup();
        // Both refused calls share one group. Nothing may be registered in it, since the group as
        // a whole must not turn into an undo step.
        um->beginUndoGrouping();
        doc->insertObjectInPagesAtIndex(page, index);
        doc->moveObjectIntoPagesAtIndex(page, index);
        um->endUndoGrouping();
        EXPECT_EQ(doc->countOfPages(), 2);
        EXPECT_FALSE(um->canUndo());
        // Compared by identity, so an exchanged page would be noticed even though the count still
        // fits.
        EXPECT_EQ(doc->objectInPagesAtIndex(0), first);
        EXPECT_EQ(doc->objectInPagesAtIndex(1), second);
    }
}

TEST_F(DocumentCore, UndoingAnObjectRemovalRestoresItsPlaceInTheDrawingOrder)
{
    const QString file = path(QStringLiteral("order.pdf"));
    writePdf(file, 1);
    auto doc = open(file);
    auto page = doc->objectInPagesAtIndex(0);
    auto a = VRL_Rectangle::create(page, QRectF(0, 0, 10, 10));
    auto b = VRL_Oval::create(page, QRectF(0, 0, 10, 10));
    auto c = VRL_Rectangle::create(page, QRectF(0, 0, 10, 10));
    // Added to the page directly, ahead of the undo group, with the oval in the middle. An undo
    // that merely appended the oval would put it at index 2 instead of 1.
    for (const std::shared_ptr<VRL_PageObject>& o : { std::shared_ptr<VRL_PageObject>(a),
             std::shared_ptr<VRL_PageObject>(b), std::shared_ptr<VRL_PageObject>(c) })
        page->addShape(o);
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    um->beginUndoGrouping();
    doc->undoableRemoveShape(b, false);
    um->endUndoGrouping();
    ASSERT_EQ(page->pageObjects().size(), 2);
    um->undo();
    const auto objects = page->pageObjects();
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects.at(1), b);
    // The object became the selected, active one.
    EXPECT_EQ(doc->canvasActiveObject().object, b);
    EXPECT_EQ(doc->canvasSelectedObjects().size(), 1);
}

TEST_F(DocumentCore, RemovingAPageTakesItsLinksAndOutlinesInOneStep)
{
    const QString file = path(QStringLiteral("links.pdf"));
    writePdf(file, 3);
    auto doc = open(file);
    auto pdf = doc->sourcePDFDocument();
    // Keeps the page alive while it is out of the document, and serves to check that undo brings
    // back the same page and not a copy.
    auto target = pdf->pageAtIndex(2);
    // Two links on one page, so that the removal has to take out more than one annotation from the
    // same list.
    for (int i = 0; i < 2; ++i) {
        auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(10, 10 + 30 * i, 20, 20));
        link->setDestination(plat::PDFDestination(target, QPointF(0, 0)));
        pdf->pageAtIndex(0)->addAnnotation(link);
    }
    auto root = std::make_shared<plat::PDFOutline>();
    auto entry = std::make_shared<plat::PDFOutline>();
    entry->setLabel(QStringLiteral("to page 3"));
    entry->setDestination(plat::PDFDestination(target, QPointF(0, 0)));
    root->insertChild(entry, 0);
    pdf->setOutlineRoot(root);

    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    um->beginUndoGrouping();
    // The caller removes just the page. The links and the outline entry that lead to it go along
    // within the same group, so the single undo below restores all of them.
    doc->removeObjectFromPagesAtIndex(2);
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Remove page(s)"));
    EXPECT_EQ(pdf->pageAtIndex(0)->annotations().size(), 0u);
    EXPECT_EQ(root->numberOfChildren(), 0);
    um->undo();
    EXPECT_EQ(pdf->pageCount(), 3);
    EXPECT_EQ(pdf->pageAtIndex(2), target);
    EXPECT_EQ(pdf->pageAtIndex(0)->annotations().size(), 2u);
    EXPECT_EQ(root->numberOfChildren(), 1);
}

TEST_F(DocumentCore, LabelLookUpsAndKindNames)
{
    const QString file = path(QStringLiteral("labels.pdf"));
    writePdf(file, 4);
    auto doc = open(file);
    const QStringList labels { QStringLiteral("i"), QString(), QStringLiteral("1"), QStringLiteral("1") };
    for (int i = 0; i < 4; ++i)
        doc->objectInPagesAtIndex(i)->setPrivateLabel(labels.at(i));
    // A trailing blank in a page's label does not hinder the look-up for "3", but a leading blank
    // in the text searched for does.
    doc->objectInPagesAtIndex(1)->setPrivateLabel(QStringLiteral("3 "));
    EXPECT_EQ(doc->pageForLabel(QStringLiteral("3")), doc->objectInPagesAtIndex(1));
    EXPECT_EQ(doc->pageForLabel(QStringLiteral(" 3")), nullptr);
    // Two pages share the label "1", and the look-up gives the first of them, index 2.
    EXPECT_EQ(doc->pageForLabel(QStringLiteral("1")), doc->objectInPagesAtIndex(2));
    doc->objectInPagesAtIndex(1)->setPrivateLabel(QString());
    // The page without a label is left out, and of the two labelled "1" the later one stays, index
    // 3, which makes two entries. For duplicates the dictionary and the look-up thus give
    // different pages.
    const auto dict = doc->pageLabelsDictionary();
    EXPECT_EQ(dict.size(), 2);
    EXPECT_EQ(dict.value(QStringLiteral("1")), doc->objectInPagesAtIndex(3));
    // Both the not-found value and the index just past the last page give null, so the result of a
    // failed search can be passed on without a check.
    EXPECT_EQ(doc->objectInPagesAtIndex(plat::PDFNotFound), nullptr);
    EXPECT_EQ(doc->objectInPagesAtIndex(4), nullptr);

    auto page = doc->objectInPagesAtIndex(0);
    // These are the kind names that appear in the undo names, such as "Add Rectangle", and in the
    // state strings of the table test.
    EXPECT_EQ(PDFVarnelDocument::kindNameForObject(*VRL_Rectangle::create(page, QRectF(0, 0, 5, 5))),
        QStringLiteral("Rectangle"));
    EXPECT_EQ(PDFVarnelDocument::kindNameForObject(*VRL_Oval::create(page, QRectF(0, 0, 5, 5))),
        QStringLiteral("Oval"));
}

} // namespace
