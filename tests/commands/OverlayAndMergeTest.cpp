// Overlaying another PDF's pages as drawing objects, and merging the
// annotations of other PDFs: which pages get what, undo, cancel, files that
// cannot be read, what a written file holds, and that no script or launch
// comes along from another file.
#include "commands/DocumentCommands.h"
#include "commands/DocumentImports.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Alert.h"
#include "platform/ui/OpenPanel.h"
#include "platform/undo/UndoManager.h"
#include "shapes/PDFPageShape.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>

using namespace VRL_DocumentImports;

namespace {

using plat::testing::rawPdf;

// A reviewer's copy of three pages: on page 1 a note with its pop-up, a
// square, a highlight, ink, a stamp and a line; on page 2 buttons that go to
// page 3, run a script and launch a program, and links that launch, run a
// script, open a web page and go to page 3; on page 3 free text, a choice
// field and a text field.
QByteArray reviewerCopy()
{
    // The position in the list is the object number, starting at 1: the catalog is 1, the pages
    // are 3 to 5, their shared empty content is 6 and the annotations follow from 7. The
    // references are written by hand, so a new object belongs at the end. The order inside each
    // Annots array is the order in which the tests expect the annotations.
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Annots [";
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R 13 0 R 14 0 R 20 0 R 21 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        page + "7 0 R 22 0 R 8 0 R 9 0 R 10 0 R 11 0 R 23 0 R] >>",
        page + "12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R] >>",
        page + "19 0 R 20 0 R 21 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        // 7
        "<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /Contents (Reviewer note) /T (Ann) "
        "/C [1 0 0] /Name /Comment /M (D:20240102030405Z) /Popup 22 0 R >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 500 200 600] /C [0 0 1] /IC [0 1 0] /BS << /W 2 >> >>",
        "<< /Type /Annot /Subtype /Highlight /Rect [100 400 200 420] "
        "/QuadPoints [100 420 200 420 100 400 200 400] /C [1 1 0] >>",
        "<< /Type /Annot /Subtype /Ink /Rect [300 500 400 600] /InkList [[310 510 390 590 350 520]] /C [0 0 "
        "0] >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [300 300 450 350] /Name /Approved >>",
        // 12
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [100 700 200 730] /P 4 0 R "
        "/MK << /CA (Go) >> /A << /S /GoTo /D [5 0 R /XYZ 0 792 null] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (js) /Rect [100 650 200 680] /P 4 0 R "
        "/A << /S /JavaScript /JS (app.alert\\(1\\)) >> /AA << /E << /S /JavaScript /JS (app.alert\\(2\\)) "
        ">> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (launch) /Rect [100 600 200 630] /P 4 0 R "
        "/A << /S /Launch /F (calc.exe) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 700 400 720] /A << /S /Launch /F (/usr/bin/xterm) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 650 400 670] /A << /S /URI /URI "
        "(javascript:app.alert\\(3\\)) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 600 400 620] /A << /S /URI /URI "
        "(https://example.org/review) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 550 400 570] /Dest [5 0 R /Fit] >>",
        // 19
        "<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 650] /Contents (Free words) "
        "/DA (/Helv 12 Tf 0 0 1 rg) /Q 1 >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (pick) /Rect [100 500 200 520] /P 5 0 R "
        "/Opt [(a) (b)] /V (b) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 400 200 420] /P 5 0 R /V (typed) >>",
        // 22
        "<< /Type /Annot /Subtype /Popup /Rect [130 600 330 700] /Parent 7 0 R >>",
        "<< /Type /Annot /Subtype /Line /Rect [50 50 250 150] /L [60 60 240 140] /LE [/OpenArrow /None] "
        "/C [1 0 0] >>",
    });
}

// Cuts the common prefix off the class names, so PDFAnnotationButtonWidget reads ButtonWidget, and
// keeps the page's annotation order.
QStringList kindsOn(const plat::PDFPage& page)
{
    QStringList kinds;
    for (const auto& a : page.annotations())
        kinds << a->platformClassName().mid(QStringLiteral("PDFAnnotation").size());
    return kinds;
}

// Runs a command line tool and returns its normal and error output together. The exit code is
// written only when the program finished, so callers start it at -1: a tool that is not installed
// or hangs then fails their check for 0.
QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Gives each test a temporary folder and one document with numbered pages. The counting helpers
// turn the document into one number per page, which makes the state before and after an undo easy
// to compare. Tests that need several documents make their own and use just the file helpers.
class OverlayAndMerge : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(plat::testing::writeFile(path, bytes));
        return path;
    }
    void open(int pages, QSizeF size = plat::testing::kLetter)
    {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("Page %1").arg(i + 1);
        // The page texts are Page 1, Page 2 and so on, so a test can tell the document's own
        // content from what an overlay brings.
        const QString path = write(QStringLiteral("Document.pdf"), plat::testing::makePdf(texts, size));
        plat::Error error;
        ASSERT_TRUE(document.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
    }
    std::shared_ptr<VRL_PDFPage> page(qint64 i) { return document.objectInPagesAtIndex(i); }
    QList<int> objectCounts()
    {
        QList<int> counts;
        for (qint64 i = 0; i < document.countOfPages(); ++i)
            counts << int(page(i)->pageObjects().size());
        return counts;
    }
    QList<int> annotationCounts()
    {
        QList<int> counts;
        for (qint64 i = 0; i < document.countOfPages(); ++i)
            counts << int(page(i)->annotations().size());
        return counts;
    }
    // Writes the document and has qpdf check the structure of the file, then returns its path for
    // further reading.
    QString save()
    {
        const QString out = dir.filePath(QStringLiteral("Saved.pdf"));
        plat::Error error;
        EXPECT_TRUE(document.writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error))
            << error.toString().toStdString();
        const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
        // Where qpdf cannot be run the check counts as passed, so that saving can still be tested
        // there.
        EXPECT_TRUE(!check.ran || check.passed()) << check.report.toStdString();
        return out;
    }
    plat::UndoManager* undo() { return document.undoManager(); }

    // Declared before the document and so destroyed after it, which keeps the files in place as
    // long as the document lives.
    QTemporaryDir dir;
    PDFVarnelDocument document;
};

} // namespace

TEST_F(OverlayAndMerge, OverlayPutsOneObjectOnEachMatchedPage)
{
    struct Case
    {
        int documentPages;
        int overlayPages;
        QList<int> expected;
    };
    // Page n of the overlay goes on page n of the document, and the shorter of the two sets the
    // end. One overlay page is not repeated over ten pages, and ten overlay pages do not make a
    // document of three longer.
    const Case cases[] = {
        { 10, 1, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 3, 10, { 1, 1, 1 } },
        { 2, 2, { 1, 1 } },
    };
    for (const Case& c : cases) {
        // A new document for each case, since the objects of the case before would be counted too.
        PDFVarnelDocument fresh;
        QStringList texts;
        for (int i = 0; i < c.overlayPages; ++i)
            texts << QStringLiteral("Overlay %1").arg(i + 1);
        const QString overlay = write(QStringLiteral("Overlay.pdf"), plat::testing::makePdf(texts));
        QStringList own;
        for (int i = 0; i < c.documentPages; ++i)
            own << QStringLiteral("Page %1").arg(i + 1);
        const QString path = write(QStringLiteral("Own.pdf"), plat::testing::makePdf(own));
        plat::Error error;
        ASSERT_TRUE(fresh.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        const VRL_ImportOutcome outcome = overlayDocument(fresh, overlay);
        EXPECT_EQ(outcome.objectsAdded, std::min(c.documentPages, c.overlayPages));
        QList<int> counts;
        for (qint64 i = 0; i < fresh.countOfPages(); ++i) {
            const auto p = fresh.objectInPagesAtIndex(i);
            counts << int(p->pageObjects().size());
            for (const auto& object : p->pageObjects()) {
                const auto* shape = dynamic_cast<VRL_PDFPageShape*>(object.get());
                ASSERT_TRUE(shape);
                // The object covers a whole Letter page from the origin, as the overlay's pages
                // have that size.
                EXPECT_EQ(shape->bounds(), QRectF(0, 0, 612, 792));
                // Reads the text of the page behind the object, which shows that the right overlay
                // page landed here and not just some page.
                EXPECT_EQ(
                    shape->representedPage()->string().trimmed(), QStringLiteral("Overlay %1").arg(i + 1));
            }
        }
        EXPECT_EQ(counts, c.expected) << c.documentPages << " pages, overlay of " << c.overlayPages;
        EXPECT_FALSE(fresh.longWindedOperationInProgress());
    }
}

TEST_F(OverlayAndMerge, OverlayIsOneUndoStepThatRedoes)
{
    open(3);
    // The canvas is told which pages to draw again (their cached images are
    // out of date), each time.
    QSet<const plat::PDFPage*> redrawn;
    // The hooks stand in for the canvas: the document calls them where a window would have to
    // react.
    PDFVarnelDocument::EditingHooks hooks;
    hooks.annotationsChangedOnPage = [&](plat::PDFPage& p) { redrawn.insert(&p); };
    document.setEditingHooks(hooks);
    // The overlay has two pages, so the third page must be missing from this set.
    const QSet<const plat::PDFPage*> overlaid { page(0).get(), page(1).get() };
    // Taken before the overlay to show that the page's version number goes up with the change.
    const quint64 version = page(0)->version();
    const QString overlay = write(QStringLiteral("Overlay.pdf"), plat::testing::makePdf({ "x", "y" }));
    overlayDocument(document, overlay);
    EXPECT_EQ(redrawn, overlaid);
    EXPECT_GT(page(0)->version(), version);
    plat::EventPump::endEvent();
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Overlay document"));
    EXPECT_EQ(objectCounts(), QList<int>({ 1, 1, 0 }));
    // Emptied before the undo and again before the redo, so that each has to announce the pages
    // itself.
    redrawn.clear();
    undo()->undo();
    EXPECT_EQ(objectCounts(), QList<int>({ 0, 0, 0 }));
    EXPECT_EQ(redrawn, overlaid);
    // With nothing more to undo, both pages were covered by the one step.
    EXPECT_FALSE(undo()->canUndo());
    redrawn.clear();
    undo()->redo();
    EXPECT_EQ(objectCounts(), QList<int>({ 1, 1, 0 }));
    EXPECT_EQ(redrawn, overlaid);
}

TEST_F(OverlayAndMerge, OverlayKeepsSizeAndTurnsAsItsFileShowsThePage)
{
    open(1);
    // A square page larger than the document's, turned a quarter.
    auto big = plat::PDFDocument::fromData(plat::testing::makePdf({ "Big" }, QSizeF(900, 900)));
    ASSERT_TRUE(big);
    // The turn is stored as the page's rotation; its media box stays 900 by 900.
    big->pageAtIndex(0)->setRotation(90);
    const QString overlay = dir.filePath(QStringLiteral("Big.pdf"));
    QString error;
    ASSERT_TRUE(big->writeToFile(overlay, {}, &error)) << error.toStdString();
    overlayDocument(document, overlay);
    ASSERT_EQ(page(0)->pageObjects().size(), 1);
    const auto* shape = dynamic_cast<VRL_PDFPageShape*>(page(0)->pageObjects().first().get());
    ASSERT_TRUE(shape);
    // Larger than the 612 by 792 page and still unchanged: the overlay is neither scaled nor cut
    // to fit. The turn is kept apart, as the object's rotation.
    EXPECT_EQ(shape->bounds(), QRectF(0, 0, 900, 900));
    EXPECT_EQ(shape->rotation(), 90);
}

// A page its file shows turned lies on the document's page as the file
// shows it: the saved page, drawn by another reader, is the overlay file's
// page drawn by it, for every turn.
TEST_F(OverlayAndMerge, OverlaidTurnedPagesLieAsTheirFileShowsThem)
{
    // A 300 x 200 page: a red block at its lower left, a blue bar along its
    // top, a green square at its right.
    const QByteArray content
        = "1 0 0 rg 10 10 80 60 re f 0 0 1 rg 0 170 300 30 re f 0 0.6 0 rg 250 80 40 40 re f";
    // Draws page 1 with mutool at 72 dpi, which gives one pixel for each point. Both sides of the
    // comparison go through this same program, so differences between renderers play no part. The
    // program has to be installed, or the exit code stays -1 and the check fails.
    const auto drawn = [&](const QString& pdf, const QString& name) {
        const QString png = dir.filePath(name + QStringLiteral(".png"));
        int code = -1;
        const QString out = runTool(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
                QStringLiteral("-o"), png, pdf, QStringLiteral("1") },
            &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    };
    // The three shapes do not repeat under any of these turns, so a page turned the wrong way
    // cannot pass for the right one.
    for (const int turn : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(turn);
        const QString overlay = write(QStringLiteral("Turned.pdf"),
            rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate " + QByteArray::number(turn)
                    + " /Contents 4 0 R >>",
                "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                    + "\nendstream" }));
        // A blank page the size the overlay file shows its page at.
        const QByteArray size = turn % 180 == 0 ? "300 200" : "200 300";
        // With a page of the turned size the two drawings have equal dimensions: a 300 by 200 page
        // turned by 90 degrees needs one of 200 by 300.
        const QString own = write(QStringLiteral("Blank.pdf"),
            rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] >>" }));
        PDFVarnelDocument fresh;
        plat::Error error;
        ASSERT_TRUE(fresh.readFromUrl(QUrl::fromLocalFile(own), QStringLiteral("com.adobe.pdf"), &error));
        ASSERT_EQ(overlayDocument(fresh, overlay).objectsAdded, 1);
        const QString saved = dir.filePath(QStringLiteral("Overlaid.pdf"));
        ASSERT_TRUE(fresh.writeToUrl(QUrl::fromLocalFile(saved), QStringLiteral("com.adobe.pdf"), &error))
            << error.toString().toStdString();

        const QImage expected = drawn(overlay, QStringLiteral("expected"));
        const QImage got = drawn(saved, QStringLiteral("got"));
        ASSERT_FALSE(expected.isNull());
        // Has to hold before the loop, which reads both images with the same coordinates.
        ASSERT_EQ(got.size(), expected.size());
        qint64 differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                // The sums are formed before the comparison, so a pixel adds 1 when its three
                // channel differences together exceed 60. Red against white differs by 255 in
                // green and in blue, 510 in all, and counts; a slight shade of smoothing does not.
                differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                        + std::abs(qBlue(a) - qBlue(b))
                    > 60;
            }
        // Edge pixels may round the other way; nothing lies elsewhere.
        EXPECT_LT(differing, 200) << "of " << got.width() * got.height() << " pixels";
    }
}

TEST_F(OverlayAndMerge, OverlaidPageIsDrawnIntoTheSavedFileFromTheOriginUnscaled)
{
    open(1);
    // A page taller than the document's: its blue box (300-400 across,
    // 300-350 down from its top, 550-600 up from its bottom) lands 192-242
    // down from the top of the 792 point page when it hangs from the origin.
    const QString overlay
        = write(QStringLiteral("Tall.pdf"), plat::testing::makePdf({ "Overlay words" }, QSizeF(612, 900)));
    overlayDocument(document, overlay);
    const QString out = save();
    int code = -1;
    const QString text = runTool(QStringLiteral("pdftotext"), { out, QStringLiteral("-") }, &code);
    // Needs pdftotext to be installed; the text it reads shows that the page's own content was not
    // replaced by the overlay.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1"))) << text.toStdString();

    auto reopened = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reopened);
    // Draws the whole media box on an opaque ground, so that pixel positions can be read as points
    // and empty places do not come out transparent.
    plat::PDFRenderOptions options;
    options.box = plat::PDFDisplayBox::Media;
    options.transparent = false;
    const QImage image = reopened->pageAtIndex(0)->render(options).value();
    // One pixel for each point, which lets the checks below use page distances from the top left
    // as pixel coordinates.
    ASSERT_EQ(image.size(), QSize(612, 792));
    const auto isBlue = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.blue() > 150 && c.red() < 100 && c.green() < 100;
    };
    // The middle of the expected box, 300 to 400 across and 192 to 242 down. The next two points
    // lie two pixels inside opposite corners, so a shifted or scaled box would miss at least one
    // of the three.
    EXPECT_TRUE(isBlue(350, 217)) << image.pixelColor(350, 217).name().toStdString();
    EXPECT_TRUE(isBlue(302, 194));
    EXPECT_TRUE(isBlue(398, 240));
    // Lies between the overlay's box, which ends at 242, and the document's own, which starts at
    // 300.
    EXPECT_FALSE(isBlue(350, 250));
    // The document's own box is still there under it.
    EXPECT_TRUE(isBlue(350, 325));
}

TEST_F(OverlayAndMerge, OverlayOfRotatedCorpusPagesTurnsEachAsItsFileDoes)
{
    const auto rotated = varnel::test::corpusEntry(QStringLiteral("rotated-20-pages.pdf"));
    if (!rotated)
        GTEST_SKIP() << "corpus file rotated-20-pages.pdf not found";
    open(20);
    // Opens the corpus file a second time on its own, to compare the overlaid pages with what the
    // file itself says.
    auto source = VRL_PDFDocument::fromFile(rotated->path);
    ASSERT_TRUE(source);
    // The document was given 20 pages to match the file, so each page of it finds a place.
    ASSERT_EQ(overlayDocument(document, rotated->path).objectsAdded, 20);
    QSet<int> seen;
    for (qint64 i = 0; i < 20; ++i) {
        const auto* shape = dynamic_cast<VRL_PDFPageShape*>(page(i)->pageObjects().first().get());
        ASSERT_TRUE(shape);
        const auto original = source->pageAtIndex(i);
        EXPECT_EQ(shape->rotation(), original->rotation()) << i;
        // The size is that of the media box without the turn; width and height are not swapped for
        // a page turned by a quarter.
        EXPECT_EQ(shape->bounds().size(), original->boundsForBox(plat::PDFDisplayBox::Media).size()) << i;
        seen.insert(original->rotation());
    }
    // Makes sure that the file really mixes at least three different turns; with a single one the
    // comparisons above would prove little.
    EXPECT_GE(seen.size(), 3);
    save();
}

TEST_F(OverlayAndMerge, MergeTakesTheMergedKindsOfCorpusFiles)
{
    // The kinds that are compared. Other kinds in a file, such as highlights or pop-ups, are
    // filtered out of the expectation and must not turn up in the result.
    const QStringList merged { "Text", "FreeText", "ButtonWidget", "Square", "Circle", "Line", "ChoiceWidget",
        "Ink", "Stamp" };
    const QString files[]
        = { "annotation-link-text-popup.pdf", "annotation-freetext.pdf", "annotation-line.pdf",
              "annotation-square-circle.pdf", "annotation-caret-ink.pdf", "annotation-stamp-with-ap.pdf",
              "annotation-markup-multiline-no-ap.pdf", "openoffice-annotated-in-acrobat-x.pdf" };
    int used = 0;
    for (const QString& file : files) {
        const auto entry = varnel::test::corpusEntry(file);
        if (!entry)
            continue;
        ++used;
        auto source = VRL_PDFDocument::fromFile(entry->path);
        ASSERT_TRUE(source) << file.toStdString();
        QStringList expected;
        // Looks at the first page only, because the document that receives the annotations has
        // just one.
        for (const QString& kind : kindsOn(*source->pageAtIndex(0)))
            if (merged.contains(kind))
                expected << kind;
        PDFVarnelDocument fresh;
        const QString path = write(QStringLiteral("Own.pdf"), plat::testing::makePdf({ "Own page" }));
        plat::Error error;
        ASSERT_TRUE(fresh.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        const VRL_ImportOutcome outcome = mergeAnnotations(fresh, { entry->path });
        EXPECT_TRUE(outcome.failures.isEmpty()) << file.toStdString();
        QStringList got = kindsOn(*fresh.objectInPagesAtIndex(0));
        // Whether a link comes along depends on where it leads, so links are left out of this
        // comparison.
        got.removeAll(QStringLiteral("Link"));
        // Compares lists, so the order of the annotations on the page has to be kept as well as
        // their kinds.
        EXPECT_EQ(got, expected) << file.toStdString();
        const QString out = dir.filePath(QStringLiteral("Merged.pdf"));
        ASSERT_TRUE(fresh.writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error));
        const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(out);
        EXPECT_TRUE(!check.ran || check.passed()) << file.toStdString() << check.report.toStdString();
    }
    // Missing files are passed over one by one; the test is skipped only when none of them was
    // there.
    if (used == 0)
        GTEST_SKIP() << "no annotated corpus files found";
}

TEST_F(OverlayAndMerge, OverlayCancelKeepsThePagesDone)
{
    open(4);
    const QString overlay
        = write(QStringLiteral("Overlay.pdf"), plat::testing::makePdf({ "1", "2", "3", "4" }));
    PDFVarnelDocument::EditingHooks hooks;
    int selected = 0;
    // Each overlaid object is selected as it is added, which gives the test a place inside the
    // running overlay. It asks for the cancel at the second object, so pages 3 and 4 stay as they
    // were.
    hooks.selectObject = [&](const PDFVarnelDocument::Selectable&, bool, bool) {
        if (++selected == 2)
            document.progress()->setUserCancelRequested(true);
    };
    document.setEditingHooks(hooks);
    const VRL_ImportOutcome outcome = overlayDocument(document, overlay);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(objectCounts(), QList<int>({ 1, 1, 0, 0 }));
    // The request does not outlive the operation it stopped.
    EXPECT_FALSE(document.userCancelRequested());
    plat::EventPump::endEvent();
    // What was added before the cancel can still be undone, under the usual name.
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Overlay document"));
}

TEST_F(OverlayAndMerge, OverlayOfAFileThatIsNoPDFChangesNothingAndSaysSo)
{
    open(2);
    // Starts like a PDF but has no objects behind the header, so it fails on reading and not on
    // its name.
    const QString broken = write(QStringLiteral("Broken.pdf"), "%PDF-1.4\nnothing else");
    const VRL_ImportOutcome outcome = overlayDocument(document, broken);
    EXPECT_EQ(outcome.objectsAdded, 0);
    EXPECT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(objectCounts(), QList<int>({ 0, 0 }));
    plat::EventPump::endEvent();
    // A failed overlay leaves no empty step behind in the undo menu.
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_FALSE(document.longWindedOperationInProgress());
}

TEST_F(OverlayAndMerge, MergeRecreatesTheKindsOnTheMatchingPages)
{
    struct Case
    {
        int documentPages;
        QList<QStringList> expected;
    };
    // The page also has a pop-up and a highlight, which are not merged. The rest keeps its order
    // from the file.
    const QStringList first { "Text", "Square", "Ink", "Stamp", "Line" };
    // The three buttons come, two of them without their action. Of the four links just the web
    // address and the jump to page 3 remain; a link that would launch a program or run a script is
    // dropped whole.
    const QStringList second { "ButtonWidget", "ButtonWidget", "ButtonWidget", "Link", "Link" };
    // The text field on that page is left out, while the choice field is taken.
    const QStringList third { "FreeText", "ChoiceWidget" };
    // With two pages the link to page 3 leads nowhere here: it stays behind.
    const QStringList secondOfTwo { "ButtonWidget", "ButtonWidget", "ButtonWidget", "Link" };
    // A document longer than the reviewer's copy keeps its further pages empty. In a shorter one
    // the annotations of page 3 have no page to go to and are not moved to another.
    const Case cases[] = {
        { 5, { first, second, third, {}, {} } },
        { 2, { first, secondOfTwo } },
    };
    const QString reviewer = write(QStringLiteral("Reviewer.pdf"), reviewerCopy());
    for (const Case& c : cases) {
        PDFVarnelDocument fresh;
        QStringList own;
        for (int i = 0; i < c.documentPages; ++i)
            own << QStringLiteral("Page %1").arg(i + 1);
        const QString path = write(QStringLiteral("Own.pdf"), plat::testing::makePdf(own));
        plat::Error error;
        ASSERT_TRUE(fresh.readFromUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        const VRL_ImportOutcome outcome = mergeAnnotations(fresh, { reviewer });
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(' ').toStdString();
        QList<QStringList> kinds;
        for (qint64 i = 0; i < fresh.countOfPages(); ++i)
            kinds << kindsOn(*fresh.objectInPagesAtIndex(i));
        EXPECT_EQ(kinds, c.expected) << c.documentPages;
    }
}

TEST_F(OverlayAndMerge, MergedAnnotationsKeepTheirPropertiesButNoScriptsOrLaunches)
{
    open(5);
    const QString reviewer = write(QStringLiteral("Reviewer.pdf"), reviewerCopy());
    mergeAnnotations(document, { reviewer });

    // The note is first in its page's list, and the merge keeps that order, so it can be fetched
    // by index.
    const auto note = std::dynamic_pointer_cast<plat::PDFAnnotationText>(page(0)->annotations().at(0));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->contents(), QStringLiteral("Reviewer note"));
    EXPECT_EQ(note->userName(), QStringLiteral("Ann"));
    EXPECT_EQ(note->color().rgb(), QColor(Qt::red).rgb());
    // The date in the file ends in Z and is therefore UTC; comparing in UTC keeps the result free
    // of the machine's time zone.
    EXPECT_EQ(note->modificationDate().toUTC(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // The pop-up window of the note belongs to the other file and is not brought along.
    EXPECT_FALSE(note->popup());

    const auto annotations = page(1)->annotations();
    const auto go = std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(annotations.at(0));
    ASSERT_TRUE(go);
    EXPECT_EQ(go->fieldName(), QStringLiteral("go"));
    const auto goTo = std::dynamic_pointer_cast<plat::PDFActionGoTo>(go->mouseUpAction());
    ASSERT_TRUE(goTo);
    // The destination must be the third page of this document. A reference to the page object of
    // the other file would lead nowhere here.
    EXPECT_EQ(goTo->destination().page(), page(2));
    // The button itself is kept, as its place and field are of use, but it arrives without an
    // action. The same goes for the launching button after it.
    EXPECT_FALSE(annotations.at(1)->mouseUpAction()) << "script";
    EXPECT_FALSE(annotations.at(2)->mouseUpAction()) << "launch";
    // Index 3 is the first link left on the page: the two before it in the file, one that launches
    // and one that runs a script, were not merged.
    const auto web = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotations.at(3));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QUrl(QStringLiteral("https://example.org/review")));
    const auto inside = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(annotations.at(4));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->destination().page(), page(2));

    // Written out, the file holds none of the other file's scripts or launches.
    const QString out = save();
    const QString expanded = dir.filePath(QStringLiteral("Expanded.pdf"));
    int code = -1;
    // Rewrites the file with its streams and objects in plain form. A search of the saved bytes
    // could otherwise miss a name packed into a compressed stream.
    runTool(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), out, expanded }, &code);
    ASSERT_EQ(code, 0);
    QFile f(expanded);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Covers the action names, the values that the reviewer's copy puts in them, and the AA entry
    // that holds a field's additional actions.
    for (const char* banned : { "/JavaScript", "/JS", "/Launch", "javascript:", "calc.exe", "xterm", "/AA" })
        EXPECT_FALSE(bytes.contains(banned)) << banned;
    // Two pieces that must be there show that the merged content can indeed be found by such a
    // search.
    EXPECT_TRUE(bytes.contains("https://example.org/review"));
    EXPECT_TRUE(bytes.contains("Reviewer note"));
}

TEST(RecreatedActions, GoToMovesToThisDocumentAndOnlyWebAndMailAddressesCome)
{
    // The source has seven pages and the receiving document five, so an action can point to a page
    // that exists here or to one that does not.
    auto source = plat::PDFDocument::fromData(plat::testing::makePdf({ "1", "2", "3", "4", "5", "6", "7" }));
    auto here = plat::PDFDocument::fromData(plat::testing::makePdf({ "a", "b", "c", "d", "e" }));
    ASSERT_TRUE(source && here);
    const PageAtIndex pageAt = [&](qint64 i) { return here->pageAtIndex(i); };
    // Builds a jump to page i of the source and has it recreated with pageAt, which looks the same
    // index up in the receiving document.
    const auto goToPage = [&](qint64 i) {
        return recreatedAction(std::make_shared<plat::PDFActionGoTo>(
                                   plat::PDFDestination(source->pageAtIndex(i), QPointF(10, 20)))
                                   .get(),
            pageAt);
    };
    const auto third = std::dynamic_pointer_cast<plat::PDFActionGoTo>(goToPage(2));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->destination().page(), here->pageAtIndex(2));
    // The point on the page is carried over as it was; only the page is exchanged.
    EXPECT_EQ(third->destination().point(), QPointF(10, 20));
    const auto seventh = std::dynamic_pointer_cast<plat::PDFActionGoTo>(goToPage(6));
    // A jump to a page that is missing here still gives an action, but one with an invalid
    // destination, so a caller has to check the destination and not just the pointer.
    ASSERT_TRUE(seventh);
    EXPECT_FALSE(seventh->destination().isValid());

    struct Case
    {
        const char* url;
        bool kept;
    };
    // Web and mail addresses are kept. Anything that opens a local file, a script or a network
    // share is refused, and so is an address without a scheme, such as calc.exe.
    const Case cases[] = {
        { "https://example.org/a", true },
        { "http://example.org/a", true },
        { "mailto:someone@example.org", true },
        { "file:///usr/bin/xterm", false },
        { "javascript:app.alert(1)", false },
        { "calc.exe", false },
        { "smb://host/share/run.exe", false },
    };
    for (const Case& c : cases) {
        const plat::PDFActionURL action { QUrl(QString::fromLatin1(c.url)) };
        // A refused address gives a null action.
        EXPECT_EQ(recreatedAction(&action, pageAt) != nullptr, c.kept) << c.url;
    }
    const plat::PDFActionNamed named(plat::PDFActionNamed::LastPage);
    const auto namedCopy = std::dynamic_pointer_cast<plat::PDFActionNamed>(recreatedAction(&named, pageAt));
    ASSERT_TRUE(namedCopy);
    EXPECT_EQ(namedCopy->name(), int(plat::PDFActionNamed::LastPage));
    plat::PDFActionResetForm reset;
    reset.setFields({ QStringLiteral("a"), QStringLiteral("b") });
    // The flag has to come through together with the field names, since it decides whether the
    // named fields are the ones to clear.
    reset.setFieldsIncludedAreCleared(false);
    const auto resetCopy
        = std::dynamic_pointer_cast<plat::PDFActionResetForm>(recreatedAction(&reset, pageAt));
    ASSERT_TRUE(resetCopy);
    EXPECT_EQ(resetCopy->fields(), reset.fields());
    EXPECT_FALSE(resetCopy->fieldsIncludedAreCleared());
}

TEST_F(OverlayAndMerge, MergeIsOneUndoStepAndMarksTheDocumentChanged)
{
    open(3);
    const QString reviewer = write(QStringLiteral("Reviewer.pdf"), reviewerCopy());
    // Two files: the first chosen file's annotations come last on a page.
    const QString second = write(QStringLiteral("Second.pdf"),
        rawPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Circle /Rect [10 10 50 50] /C [0 0 1] >>" }));
    mergeAnnotations(document, { reviewer, second });
    // The circle from the second file stands before everything from the first, as the order of the
    // chosen files is reversed on the page.
    EXPECT_EQ(kindsOn(*page(0)), QStringList({ "Circle", "Text", "Square", "Ink", "Stamp", "Line" }));
    plat::EventPump::endEvent();
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Merge annotations"));
    undo()->undo();
    EXPECT_EQ(annotationCounts(), QList<int>({ 0, 0, 0 }));
    // Undoing the merge also takes the document back to its unedited state.
    EXPECT_FALSE(document.isDocumentEdited());
    undo()->redo();
    // Page 1 has five annotations of the reviewer and the circle; pages 2 and 3 have five and two
    // of the reviewer's.
    EXPECT_EQ(annotationCounts(), QList<int>({ 6, 5, 2 }));
}

TEST_F(OverlayAndMerge, CommandsRunFromTheMenusPanels)
{
    open(2);
    auto* commands = VRL_DocumentCommands::install(&document);
    bool finished = false;
    VRL_FilesOutcome outcome;
    // The commands return before their work is done; this callback is how the test learns that it
    // has finished and with what result.
    commands->onFinished = [&](const VRL_FilesOutcome& o) {
        outcome = o;
        finished = true;
    };
    const QString overlay = write(QStringLiteral("Overlay.pdf"), plat::testing::makePdf({ "x" }));
    commands->overlayDocument();
    auto* panel = qobject_cast<plat::OpenPanel*>(commands->currentPanel());
    ASSERT_TRUE(panel);
    // Chooses the file and confirms in place of the user.
    panel->choose({ overlay });
    panel->open();
    ASSERT_TRUE(plat::EventPump::until([&] { return finished; }, 60000));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(objectCounts(), QList<int>({ 1, 0 }));

    // The merge asks first: Cancel there opens no panel and changes nothing.
    const QString reviewer = write(QStringLiteral("Reviewer.pdf"), reviewerCopy());
    // Starts the merge and answers its question. An ASSERT inside returns from this function only,
    // not from the test.
    const auto answer = [&](bool merge) {
        commands->mergeAnnotations();
        plat::Alert* alert = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] {
            // An alert answered earlier may still be among the children, so only one whose box is
            // visible is taken.
            for (plat::Alert* shown : commands->findChildren<plat::Alert*>())
                if (shown->messageBox() && shown->messageBox()->isVisible())
                    alert = shown;
            return alert != nullptr;
        }));
        EXPECT_EQ(alert->messageText(), QStringLiteral("Merge annotations from other PDF documents"));
        // The codes stand for the buttons in order: 1000 goes on with the merge and 1001 cancels.
        alert->pressButton(merge ? 1000 : 1001);
    };
    answer(false);
    // Gives a panel the chance to open after the answer, so that its absence below means
    // something.
    plat::EventPump::endEvent();
    EXPECT_FALSE(commands->currentPanel());
    EXPECT_EQ(annotationCounts(), QList<int>({ 0, 0 }));
    answer(true);
    ASSERT_TRUE(plat::EventPump::until([&] { return commands->currentPanel() != nullptr; }));
    // Still true from the overlay; without the reset the wait below would end at once.
    finished = false;
    auto* files = qobject_cast<plat::OpenPanel*>(commands->currentPanel());
    files->choose({ reviewer });
    files->open();
    ASSERT_TRUE(plat::EventPump::until([&] { return finished; }, 60000));
    EXPECT_TRUE(outcome.ok);
    // The document has two pages, so the reviewer's third page finds no place and the link to it
    // on page 2 is dropped, leaving five and four.
    EXPECT_EQ(annotationCounts(), QList<int>({ 5, 4 }));
}
