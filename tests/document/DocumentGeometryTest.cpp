// Page geometry commands, labels and source names, normalising rotated
// pages, the reset through a temporary file, packages, resizing, free
// rotation and deskew.
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Paths.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFDestination.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFPageLabels.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/ShapeKinds.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// These two identifiers go to initWithContentsOfUrl and writeToUrl as the document type. The
// package test registers the same two with its own controller, so typeForUrl and fileType can be
// compared with them directly.
const QString kPdf = QStringLiteral("com.adobe.pdf");
const QString kPackage = QStringLiteral("com.ostrelle.vrldoc");

// Gives an empty path when the corpus has no such entry. The tests that use it run
// VARNEL_REQUIRE_CORPUS first, so a missing corpus is dealt with before a path is asked for.
QString corpusFile(const QString& name)
{
    const auto entry = varnel::test::corpusEntry(name);
    return entry ? entry->path : QString();
}

// Mean difference of the colour channels, 0-255 (255 for different sizes).
double meanDifference(const QImage& a, const QImage& b)
{
    // Two null images have equal sizes, so the size test alone would let them through and the
    // division at the end would be by zero. A render that failed on either side therefore scores
    // 255 and breaks the limits of 1.0 and 2.0 used below.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // Both images go to three bytes a pixel without alpha, so that equal byte positions hold the
    // same channel whatever format the renderers returned.
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        // Rows are fetched one by one because QImage may pad a scan line to a 4-byte boundary. The
        // inner loop stops at width * 3 and so never counts padding.
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    // The mean runs over channels, not pixels. A Letter page at scale 0.5 is 306 by 396 pixels, or
    // 363528 channel values; black in place of white on one hundredth of them gives 2.55, which
    // already fails a limit of 2.0.
    return sum / (double(x.width()) * x.height() * 3);
}

// The page as the canvas shows it (the program's drawing included), on white.
QImage screen(const VRL_PDFPage& page, plat::PDFDisplayBox box = plat::PDFDisplayBox::Crop)
{
    // The scale of 0.5 and the opaque white ground have to match those in plain(). With another
    // scale the sizes would differ and meanDifference would return 255 for pages that look the
    // same.
    return page.imageRepresentationForBox(box, 0.5, Qt::white);
}

// The page of a written file as any reader shows it.
QImage plain(const plat::PDFPage& page, plat::PDFDisplayBox box = plat::PDFDisplayBox::Crop)
{
    plat::PDFRenderOptions options;
    options.box = box;
    options.scale = 0.5;
    options.transparent = false;
    options.opaqueRGB = true;
    const auto image = page.render(options);
    // A failed render becomes a null image instead of stopping the test here; meanDifference then
    // turns it into 255, so the failure shows at the comparison.
    return image ? image.value() : QImage();
}

// The files in the program's temporary folder.
QStringList temporaryFiles()
{
    const QString folder = plat::Paths::tempFolder(QStringLiteral("com.Ostrelle.PDFVarnel"));
    // QDir takes an empty path as the current directory, so without the check an unknown folder
    // would list unrelated files. Only plain files are listed, sorted by name, which lets two
    // calls be compared as lists.
    return folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files);
}

// Common ground of the tests: a scratch folder for each test and helpers that write a PDF into it
// and open it as a document. googletest builds a new fixture object per test, so names such as
// normalized.pdf or pages-3.pdf do not clash between tests. The documents are locals of the test
// body and are gone before the folder member is removed.
class DocumentGeometry : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test writes to a path in
    // a folder that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. A
    // document that failed to open is therefore still returned, and the test goes on with it after
    // the failure is recorded.
    std::unique_ptr<PDFVarnelDocument> open(const QString& file, const QString& type = kPdf)
    {
        auto doc = std::make_unique<PDFVarnelDocument>();
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(file), type, &error))
            << file.toStdString() << ": " << error.toString().toStdString();
        // Both times are set to 0 before the test runs its first command, so that long operations
        // started later do not spend time on showing or closing their progress.
        doc->progress()->setAnimationDuration(0);
        doc->progress()->setWrapUpDelay(0);
        return doc;
    }
    // Writes pages-<count>.pdf with the texts "Page 1" up to "Page <count>", then opens it. The
    // name depends on the count alone: a second call with the same count in one test would
    // overwrite the first file, and the font test relies on the name pages-6.pdf to read the
    // source again.
    std::unique_ptr<PDFVarnelDocument> openPages(int count, QSizeF size = plat::testing::kLetter)
    {
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << QStringLiteral("Page %1").arg(i + 1);
        const QString file = path(QStringLiteral("pages-%1.pdf").arg(count));
        EXPECT_TRUE(plat::testing::writeFile(file, plat::testing::makePdf(texts, size)));
        return open(file);
    }
    QTemporaryDir dir;
};

// ---- boxes, scaling and rotation --------------------------------------------------------

TEST_F(DocumentGeometry, BoxCommandsNameTheirStepAndUndo)
{
    auto doc = openPages(4);
    plat::UndoManager* um = doc->undoManager();
    // Steps are grouped by hand from here on: each command sits in its own begin and end pair, so
    // that one undo() takes back one command and the step name read afterwards belongs to it.
    um->setGroupsByEvent(false);
    auto page3 = doc->objectInPagesAtIndex(2);
    // Position and size in points, 36 off each side of the 612 by 792 page: 612 - 72 = 540 and 792
    // - 72 = 720.
    const QRectF crop(36, 36, 540, 720);

    // No area: refused, nothing registered.
    EXPECT_FALSE(doc->undoableSetBoundsForBoxOfPage(QRectF(36, 36, 0, 720), 1, page3));
    EXPECT_FALSE(um->canUndo());
    // An empty media box is refused before anything is registered, however
    // it is asked for.
    um->beginUndoGrouping();
    // The box number 0 stands for the media box here, 1 for the crop box and 3 for the trim box. A
    // width of -540 counts as empty and is not flipped into a positive one. The group around the
    // two refused calls closes without content, and that must not leave a step either.
    EXPECT_FALSE(doc->undoableSetBoundsForBoxOfPage(QRectF(36, 36, -540, 720), 0, page3));
    doc->xSetBoundsForBoxOfPage(QRectF(), 0, page3);
    um->endUndoGrouping();
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(page3->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    EXPECT_EQ(page3->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));

    // The name: the box, the page the user sees and four lengths.
    const QString cropName = doc->actionNameForBoundsOfBoxOfPage(crop, 1, page3.get());
    const QString mediaName = doc->actionNameForBoundsOfBoxOfPage(crop, 0, page3.get());
    EXPECT_TRUE(cropName.startsWith(QStringLiteral("Set Crop Box of page 3 to ("))) << cropName.toStdString();
    // Takes the text after the first opening bracket, drops the closing one and splits at the
    // spaces. A name without brackets would give a single part, so the sizes are asserted before
    // any value is indexed.
    const QStringList cropValues = cropName.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    const QStringList mediaValues = mediaName.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    ASSERT_EQ(cropValues.size(), 4);
    ASSERT_EQ(mediaValues.size(), 4);
    EXPECT_TRUE(cropValues[0].startsWith(QStringLiteral("36")));
    // The third and fourth lengths depend on the box. For the media box they are its width and
    // height, 540 and 720; for the crop box they equal what it takes off the page, 612 - 540 = 72
    // and 792 - 720 = 72. Only the leading digits are compared, which leaves the rest of the
    // number format open.
    EXPECT_TRUE(cropValues[2].startsWith(QStringLiteral("72")));
    EXPECT_TRUE(cropValues[3].startsWith(QStringLiteral("72")));
    EXPECT_TRUE(mediaValues[2].startsWith(QStringLiteral("540")));
    EXPECT_TRUE(mediaValues[3].startsWith(QStringLiteral("720")));
    EXPECT_TRUE(doc->actionNameForBoundsOfBoxOfPage(crop, 1, nullptr).isEmpty());
    EXPECT_EQ(PDFVarnelDocument::nameOfDisplayBox(7), QStringLiteral("Invalid Display Box"));

    um->beginUndoGrouping();
    EXPECT_TRUE(doc->undoableSetBoundsForBoxOfPage(crop, 1, page3));
    um->endUndoGrouping();
    // cropName was worked out while the page still had its old crop box. The command has to
    // register the same text, so the name must not depend on whether the box was already changed.
    EXPECT_EQ(um->undoActionName(), cropName);
    EXPECT_EQ(page3->boundsForBox(plat::PDFDisplayBox::Crop), crop);
    um->undo();
    EXPECT_EQ(page3->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));
    um->redo();
    EXPECT_EQ(page3->boundsForBox(plat::PDFDisplayBox::Crop), crop);

    // Copying the box and the scaling settings to a list that holds the source.
    page3->setScalesToCurrentMediaBox(true);
    page3->setProportionateScalingAlignment(2);
    QList<std::shared_ptr<VRL_PDFPage>> all;
    for (int i = 0; i < 4; ++i)
        all << doc->objectInPagesAtIndex(i);
    um->beginUndoGrouping();
    // page3 is both the source and a member of the list. Undo puts back what each page had before
    // the copy: the other pages return to the full page and no scaling, while page3 already had
    // this crop box and these settings and so keeps them.
    doc->undoableSetDisplayBoxOfPagesToThatOfPage(1, all, page3);
    um->setActionName(QStringLiteral("Copy crop box"));
    um->endUndoGrouping();
    for (const auto& p : all) {
        EXPECT_EQ(p->boundsForBox(plat::PDFDisplayBox::Crop), crop);
        EXPECT_TRUE(p->scalesToCurrentMediaBox());
        EXPECT_EQ(p->proportionateScalingAlignment(), 2);
    }
    um->undo();
    EXPECT_EQ(all[0]->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));
    EXPECT_FALSE(all[0]->scalesToCurrentMediaBox());
    EXPECT_EQ(page3->boundsForBox(plat::PDFDisplayBox::Crop), crop);
    EXPECT_TRUE(page3->scalesToCurrentMediaBox());

    // Content scaling commands name the page.
    um->beginUndoGrouping();
    doc->undoableSetPageScalesToCurrentMediaBox(all[0], true);
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Turn content scaling of page 1 on"));
    um->beginUndoGrouping();
    doc->undoableSetPageProportionateContentScalingAlignment(all[1], 3);
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set proportionate content scaling alignment of page 2"));
    um->undo();
    EXPECT_EQ(all[1]->proportionateScalingAlignment(), 0);

    // Boxes outlined on screen: a bit toggles, all and none.
    doc->showDisplayBoxOnScreen(4);
    EXPECT_EQ(doc->onScreenDisplayBoxes(), 4u);
    doc->showDisplayBoxOnScreen(4);
    EXPECT_EQ(doc->onScreenDisplayBoxes(), 0u);
    doc->showAllDisplayBoxesOnScreen();
    // The argument and the result are bit values, not box numbers. Showing 4 twice sets and then
    // clears the same bit, and 15 is 1 + 2 + 4 + 8, the four lowest bits together.
    EXPECT_EQ(doc->onScreenDisplayBoxes(), 15u);
    doc->showNoDisplayBoxesOnScreen();
    EXPECT_EQ(doc->onScreenDisplayBoxes(), 0u);
}

TEST_F(DocumentGeometry, MirroredBoxesFollowTheControllingSide)
{
    auto doc = openPages(4);
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    QList<std::shared_ptr<VRL_PDFPage>> all;
    for (int i = 0; i < 4; ++i)
        all << doc->objectInPagesAtIndex(i);
    const QRectF media(0, 0, 612, 792);
    const QRectF drawn(50, 40, 500, 700);
    // Mirroring changes only x. The box reaches from 50 to 550 in a page 612 wide, so its right
    // margin of 62 becomes the left one: 612 - 50 - 500 = 62. For the page that starts at x = 100
    // the same sum is 2 * 100 + 612 - 150 - 500 = 162.
    const QRectF mirror(62, 40, 500, 700);
    EXPECT_EQ(PDFVarnelDocument::mirroredBounds(drawn, media), mirror);
    // A media box away from the origin mirrors about its own centre line.
    EXPECT_EQ(PDFVarnelDocument::mirroredBounds(QRectF(150, 40, 500, 700), QRectF(100, 0, 612, 792)),
        QRectF(162, 40, 500, 700));

    um->beginUndoGrouping();
    // With mirroring on and 1 as the last argument, the pages at rows 1 and 3 get the rectangle as
    // drawn and those at rows 0 and 2 its mirror image. The whole list is one step, so a single
    // undo brings all four trim boxes back to the full page.
    doc->undoableSetDisplayBoxOfPagesToBounds(3, all, drawn, true, media, 1);
    um->endUndoGrouping();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[i]->boundsForBox(plat::PDFDisplayBox::Trim), i % 2 == 1 ? drawn : mirror) << i;
    um->undo();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[i]->boundsForBox(plat::PDFDisplayBox::Trim), media) << i;

    // Without mirroring every page gets the rectangle as drawn.
    doc->undoableSetDisplayBoxOfPagesToBounds(3, all, drawn, false, media, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[i]->boundsForBox(plat::PDFDisplayBox::Trim), drawn) << i;
}

TEST_F(DocumentGeometry, QuarterTurnsAreNamedAndUndoable)
{
    auto doc = openPages(3);
    const QString name = doc->objectInPagesAtIndex(0)->sourceName();
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    QList<qint64> selection { 0, 2 };
    PDFVarnelDocument::EditingHooks hooks;
    // The hook captures the list by reference and reads it at each call. Assigning to selection
    // further down is enough to change what the commands act on, with no need to set the hooks
    // again.
    hooks.selectedPageRows = [&] { return selection; };
    doc->setEditingHooks(hooks);

    // A quarter turn names the step; the turned pages keep their rotation
    // (and their objects), so the step stays in the history.
    const auto first = doc->objectInPagesAtIndex(0);
    um->beginUndoGrouping();
    doc->rotateRight();
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Rotate pages right"));
    ASSERT_TRUE(doc->waitForBackgroundWork(60000));
    // One pointer serves to the end of the test because quarter turns change the pages in place.
    // The operations that go through the reset replace the source document, and after those it has
    // to be fetched again.
    auto pdf = doc->sourcePDFDocument();
    EXPECT_EQ(pdf->pageAtIndex(0)->rotation(), 90);
    EXPECT_EQ(pdf->pageAtIndex(1)->rotation(), 0);
    EXPECT_EQ(pdf->pageAtIndex(2)->rotation(), 90);
    // The same page object as before the turn: registered steps refer to pages, so the history
    // only stays usable while the objects are not exchanged.
    EXPECT_EQ(doc->objectInPagesAtIndex(0), first);
    EXPECT_EQ(pdf->varnelPageAtIndex(0)->sourceName(), name);
    EXPECT_TRUE(um->canUndo());
    EXPECT_TRUE(doc->isDocumentEdited());
    selection = { 1 };
    um->beginUndoGrouping();
    doc->rotateLeft();
    um->endUndoGrouping();
    // The step text follows the number of selected pages, here one and above two. The capital in
    // "Left" belongs to the expected text, unlike the lower case "right" above.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Rotate page Left"));
    ASSERT_TRUE(doc->waitForBackgroundWork(60000));
    // A left turn from 0 is stored as 270, not -90.
    EXPECT_EQ(pdf->pageAtIndex(1)->rotation(), 270);

    // Undone step by step back to the pages as they opened, and redone.
    um->undo();
    EXPECT_EQ(pdf->pageAtIndex(1)->rotation(), 0);
    um->undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pdf->pageAtIndex(i)->rotation(), 0) << i;
    // Two commands were given and two undos empty the history. The document then counts as
    // unedited again, so undoing has to take back the change state along with the rotation.
    EXPECT_FALSE(um->canUndo());
    EXPECT_FALSE(doc->isDocumentEdited());
    um->redo();
    EXPECT_EQ(pdf->pageAtIndex(0)->rotation(), 90);
    EXPECT_EQ(pdf->pageAtIndex(2)->rotation(), 90);

    // A turn that leaves no page rotated is undoable as well.
    um->beginUndoGrouping();
    doc->undoableRotatePage(doc->objectInPagesAtIndex(1), 180);
    um->endUndoGrouping();
    um->beginUndoGrouping();
    doc->undoableRotatePage(doc->objectInPagesAtIndex(1), 180);
    um->endUndoGrouping();
    // 180 + 180 is a full turn and is stored as 0. The page now looks untouched, yet the second
    // turn must still be a step of its own, which the undo to 180 shows.
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->rotation(), 0);
    um->undo();
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->rotation(), 180);
}

TEST_F(DocumentGeometry, RotatingSelectedObjectsSkipsGroupedOnes)
{
    auto doc = openPages(1);
    auto page = doc->objectInPagesAtIndex(0);
    auto a = VRL_Rectangle::create(page, QRectF(10, 10, 50, 50));
    auto b = VRL_Oval::create(page, QRectF(100, 10, 50, 50));
    page->addShape(a);
    page->addShape(b);
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    PDFVarnelDocument::EditingHooks hooks;
    // With the canvas holding the keyboard focus the same rotateLeft command turns the selected
    // objects instead of pages, which is why the page rotation is checked to be 0 afterwards.
    hooks.canvasHasKeyboardFocus = [] { return true; };
    hooks.selectedObjects = [&] {
        return QList<PDFVarnelDocument::Selectable> { { nullptr, a }, { nullptr, b } };
    };
    doc->setEditingHooks(hooks);
    um->beginUndoGrouping();
    doc->rotateLeft();
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set rotation"));
    // An object turns by 22.5 degrees a step rather than by a quarter, and a left turn from 0
    // wraps round: 360 - 22.5 = 337.5.
    EXPECT_DOUBLE_EQ(a->rotation(), 337.5);
    EXPECT_DOUBLE_EQ(b->rotation(), 337.5);
    EXPECT_EQ(page->rotation(), 0);
    um->undo();
    EXPECT_DOUBLE_EQ(a->rotation(), 0);
}

// ---- labels and source names ----------------------------------------------------------------

// A saved file labels every page as the page list showed it, after pages
// were moved, removed and relabelled; a file without labels stays without.
TEST_F(DocumentGeometry, SavedFilesLabelThePagesAsTheListShowsThem)
{
    VARNEL_REQUIRE_CORPUS();
    const auto shown = [](const VRL_PDFPage& page) { return page.listedLabel(); };
    auto doc = open(corpusFile(QStringLiteral("page-labels-test.pdf")));
    ASSERT_EQ(doc->countOfPages(), 16);
    // The shared pointer keeps the page alive between the two calls, while the document's list
    // does not hold it.
    const auto third = doc->objectInPagesAtIndex(2);
    doc->moveObjectOutOfPagesAtIndex(2);
    doc->moveObjectIntoPagesAtIndex(third, 0);
    doc->removeObjectFromPagesAtIndex(4);
    doc->objectInPagesAtIndex(6)->setLabel(QStringLiteral("Note"));
    QStringList labels, texts;
    for (qint64 i = 0; i < doc->countOfPages(); ++i) {
        labels << shown(*doc->objectInPagesAtIndex(i));
        texts << doc->objectInPagesAtIndex(i)->string().simplified();
    }
    // Moving the third page to the front puts iii before i and ii. The page that followed iv is
    // removed, so 2 comes next, and the page at row 6 carries the new label. Moved pages thus take
    // their labels along instead of being numbered anew.
    EXPECT_EQ(labels.mid(0, 7).join(u','), QStringLiteral("iii,i,ii,iv,2,3,Note"));
    const QString out = path(QStringLiteral("moved.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    // Read back with the plain PDF class, so the labels come from the page label entries of the
    // written file and not from anything the program keeps for its own pages.
    auto reread = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->pageCount(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(reread->pageAtIndex(i)->label().toStdString(), labels.at(i).toStdString()) << i;
        // The text is compared next to the label, because a right list of labels on wrongly
        // ordered pages would otherwise pass.
        EXPECT_EQ(reread->pageAtIndex(i)->string().simplified(), texts.at(i)) << i;
    }

    auto plain = openPages(3);
    const auto last = plain->objectInPagesAtIndex(2);
    plain->moveObjectOutOfPagesAtIndex(2);
    plain->moveObjectIntoPagesAtIndex(last, 0);
    // A page put in without a label leaves the file without labels too.
    auto blank = VRL_PDFPage::create();
    blank->setBoundsForBox(QRectF(0, 0, 200, 200), plat::PDFDisplayBox::Media);
    blank->finishSetup();
    plain->insertObjectInPagesAtIndex(blank, 1);
    const QString plainOut = path(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(plain->writeToUrl(QUrl::fromLocalFile(plainOut), kPdf, &error));
    auto plainRead = plat::PDFDocument::fromFile(plainOut);
    ASSERT_TRUE(plainRead);
    EXPECT_FALSE(plat::hasPageLabels(*plainRead));
    // The page at the front is the former third one. Since the file has no label entries, a reader
    // numbers by position and shows 1, not the 3 the page had before the move.
    EXPECT_EQ(plainRead->pageAtIndex(0)->label(), QStringLiteral("1"));
}

TEST_F(DocumentGeometry, RelabellingAndRenamingAreOneStepEach)
{
    struct Case
    {
        // Numbering as the cases below use it: 0 for decimal, 1 and 2 for lower and upper case
        // Roman, 3 and 4 for lower and upper case letters. Any number that is none of these, such
        // as 9, leaves just the prefix.
        int style;
        QString start;
        QString prefix;
        QString suffix;
        // When false the number is left out and prefix and suffix stand alone, so each selected
        // page gets the same label.
        bool incorporate;
        // The labels expected on the three selected pages, in row order.
        QStringList labels;
    };
    // The start may be given in the style itself, as "iv" or "z", or in digits: "3" with upper
    // case letters starts at C. Letters carry over like digits, so z is followed by aa and then
    // ab, where PDF's own letter style would go on with bb. A decimal start that cannot be read,
    // "x7", counts as 0.
    const Case cases[] = {
        { 1, QStringLiteral("iv"), QStringLiteral("A-"), QString(), true,
            { QStringLiteral("A-iv"), QStringLiteral("A-v"), QStringLiteral("A-vi") } },
        { 3, QStringLiteral("z"), QString(), QString(), true,
            { QStringLiteral("z"), QStringLiteral("aa"), QStringLiteral("ab") } },
        { 4, QStringLiteral("3"), QString(), QStringLiteral("."), true,
            { QStringLiteral("C."), QStringLiteral("D."), QStringLiteral("E.") } },
        { 2, QStringLiteral("3"), QString(), QString(), true,
            { QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV") } },
        { 0, QStringLiteral("x7"), QStringLiteral("p"), QString(), true,
            { QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2") } },
        { 0, QStringLiteral("5"), QStringLiteral("Part "), QStringLiteral("!"), false,
            { QStringLiteral("Part !"), QStringLiteral("Part !"), QStringLiteral("Part !") } },
        { 9, QStringLiteral("5"), QStringLiteral("n"), QString(), true,
            { QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("n") } },
    };
    auto doc = openPages(5);
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    PDFVarnelDocument::EditingHooks hooks;
    // The rows leave a gap on purpose of the check: numbering counts the selected pages, not the
    // rows, so row 4 gets the third label and not the fourth.
    QList<qint64> selection { 1, 2, 4 };
    hooks.selectedPageRows = [&] { return selection; };
    doc->setEditingHooks(hooks);
    QStringList before;
    for (int i = 0; i < 5; ++i)
        before << doc->objectInPagesAtIndex(i)->label();
    const QString name = doc->objectInPagesAtIndex(0)->sourceName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.join(QLatin1Char(',')).toStdString());
        um->beginUndoGrouping();
        doc->relabelSelectedPages(c.style, c.start, c.prefix, c.suffix, c.incorporate);
        um->endUndoGrouping();
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Relabel pages"));
        EXPECT_EQ(doc->objectInPagesAtIndex(1)->label(), c.labels[0]);
        EXPECT_EQ(doc->objectInPagesAtIndex(2)->label(), c.labels[1]);
        EXPECT_EQ(doc->objectInPagesAtIndex(4)->label(), c.labels[2]);
        EXPECT_EQ(doc->objectInPagesAtIndex(0)->label(), before[0]);
        // One undo has to restore all three labels. It also resets the pages for the next case,
        // which compares against the same list of former labels.
        um->undo();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(doc->objectInPagesAtIndex(i)->label(), before[i]) << i;
    }

    selection = { 3 };
    um->beginUndoGrouping();
    doc->relabelSelectedPages(0, QStringLiteral("7"), QString(), QString(), true);
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Relabel page"));
    EXPECT_EQ(doc->objectInPagesAtIndex(3)->label(), QStringLiteral("7"));

    um->beginUndoGrouping();
    doc->renameSourceNameOfSelectedPagesTo(QStringLiteral("Appendix"));
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Rename source"));
    selection = { 0, 1 };
    um->beginUndoGrouping();
    doc->renameSourceNameOfSelectedPagesTo(QStringLiteral("Intro"));
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Rename sources"));
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("Intro"));
    // Takes back only the second renaming. Rows 0 and 1 return to the name from the file, while
    // row 3, renamed in the step before, keeps "Appendix".
    um->undo();
    EXPECT_EQ(doc->objectInPagesAtIndex(0)->sourceName(), name);
    EXPECT_EQ(doc->objectInPagesAtIndex(1)->sourceName(), name);
    EXPECT_EQ(doc->objectInPagesAtIndex(3)->sourceName(), QStringLiteral("Appendix"));
}

// ---- the reset -------------------------------------------------------------------------------

TEST_F(DocumentGeometry, ResetKeepsNamesAndLabelsDrawsNothingTwiceAndLeavesNoFiles)
{
    auto doc = openPages(3);
    auto pdf = doc->sourcePDFDocument();
    pdf->varnelPageAtIndex(0)->setPrivSourceName(QStringLiteral("A"));
    pdf->varnelPageAtIndex(1)->setPrivSourceName(QStringLiteral("B"));
    pdf->varnelPageAtIndex(2)->setPrivSourceName(QString());
    pdf->varnelPageAtIndex(1)->setPrivateLabel(QStringLiteral("$currentPageNumber of $totalPages"));
    // A half-transparent object and half-transparent labels: drawn twice,
    // they would come out darker.
    auto page = pdf->varnelPageAtIndex(0);
    auto box = VRL_Rectangle::create(page, QRectF(100, 100, 200, 200));
    box->setDrawsFill(true);
    box->setFillColor(QColor(0, 0, 255));
    box->setOpacity(0.5);
    page->addShape(box);
    doc->setPageLabelMode(1);
    doc->setPageLabelOpacity(0.5);
    // An action that does nothing, registered only so that the history is not empty. Without it
    // the later check that the reset cleared the history would prove nothing.
    doc->undoManager()->registerUndo(doc.get(), [] {});
    // These pictures and the file list have to be taken before the reset, because they are the
    // reference for both the new screen and the saved file.
    const QImage before0 = screen(*page);
    const QImage before1 = screen(*pdf->varnelPageAtIndex(1));
    const QStringList filesBefore = temporaryFiles();

    const plat::Error error
        = doc->resetSourceDocumentBySavingAndReadingBackIn(QStringLiteral("Resizing Pages"),
            QStringLiteral("Finished Resizing Pages"), QStringLiteral("Failed to resize pages."));
    ASSERT_TRUE(error.isNull()) << error.toString().toStdString();
    auto fresh = doc->sourcePDFDocument();
    // A successful reset puts a new source document in place. The page and pdf variables above
    // still refer to the old one, so everything from here on is read through fresh.
    ASSERT_NE(fresh, pdf);
    ASSERT_EQ(fresh->pageCount(), 3);
    // Source names are kept as they were, an empty one too.
    EXPECT_EQ(fresh->varnelPageAtIndex(0)->sourceName(), QStringLiteral("A"));
    EXPECT_EQ(fresh->varnelPageAtIndex(1)->sourceName(), QStringLiteral("B"));
    EXPECT_EQ(fresh->varnelPageAtIndex(2)->sourceName(), QString());
    EXPECT_EQ(
        fresh->varnelPageAtIndex(1)->privateLabel(), QStringLiteral("$currentPageNumber of $totalPages"));
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(temporaryFiles(), filesBefore);
    // The object is in the page content now, the labels are still the
    // document's: the screen shows what it showed, once.
    EXPECT_TRUE(fresh->varnelPageAtIndex(0)->pageObjects().isEmpty());
    EXPECT_EQ(doc->pageLabelMode(), 1);
    EXPECT_LT(meanDifference(before0, screen(*fresh->varnelPageAtIndex(0))), 1.0);
    // On screen only the top quarter of the second page is compared, 99 of 396 pixel rows. The
    // check of the saved file further down covers the whole page.
    EXPECT_LT(meanDifference(before1.copy(0, 0, before1.width(), before1.height() / 4),
                  screen(*fresh->varnelPageAtIndex(1)).copy(0, 0, before1.width(), before1.height() / 4)),
        1.0);

    // Saved, the file shows what the screen showed (labels drawn once).
    const QString out = path(QStringLiteral("saved.pdf"));
    plat::Error saveError;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &saveError))
        << saveError.toString().toStdString();
    // qpdf ends with 0 only when it finds neither errors nor warnings, so a file that merely opens
    // is not enough.
    EXPECT_EQ(plat::testing::qpdfCheck(out).exitCode, 0);
    auto saved = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(saved);
    EXPECT_LT(meanDifference(before0, plain(*saved->pageAtIndex(0))), 1.0);
    EXPECT_LT(meanDifference(before1, plain(*saved->pageAtIndex(1))), 1.0);
}

TEST_F(DocumentGeometry, FailedResetKeepsTheDocumentAndRemovesItsFiles)
{
    auto doc = openPages(2);
    auto pdf = doc->sourcePDFDocument();
    doc->undoManager()->setGroupsByEvent(false);
    doc->undoManager()->beginUndoGrouping();
    // A turn by 0 leaves the page as it is but still registers a step, which gives the history
    // something that a failed reset could lose.
    doc->undoableRotatePage(doc->objectInPagesAtIndex(0), 0);
    doc->undoManager()->endUndoGrouping();
    ASSERT_TRUE(doc->undoManager()->canUndo());
    // Remembered rather than assumed: the failed reset has to leave the change state as it was,
    // whichever it was.
    const bool edited = doc->isDocumentEdited();

    // A file where the temporary folder should be: nothing can be written.
    const QString folder = plat::Paths::privateTemp() + QStringLiteral("/com.Ostrelle.PDFVarnel");
    const QString moved = folder + QStringLiteral(".away");
    // The results of both renames are ignored, since the folder need not exist yet; a rename of a
    // missing folder simply fails and changes nothing.
    QDir().rename(folder, moved);
    ASSERT_TRUE(plat::testing::writeFile(folder, "not a folder"));
    const plat::Error error = doc->resetSourceDocumentBySavingAndReadingBackIn(
        QStringLiteral("Resetting Document"), QStringLiteral("Finished Resetting Document"),
        QStringLiteral("Failed to normalize rotated pages."));
    // The file is removed before the folder gets its name back, otherwise the rename would find
    // the name taken. This comes before the checks, so that a failed expectation does not leave
    // the folder blocked.
    QFile::remove(folder);
    QDir().rename(moved, folder);

    EXPECT_EQ(error.domain, QStringLiteral("PDF Varnel"));
    EXPECT_EQ(error.code, -1);
    // The text passed by the caller comes first and the step that failed follows in brackets. The
    // locked document below gets the caller's text alone.
    EXPECT_EQ(error.localizedDescription,
        QStringLiteral("Failed to normalize rotated pages. (Could not write temporary page state data)"));
    EXPECT_EQ(doc->sourcePDFDocument(), pdf);
    EXPECT_TRUE(doc->undoManager()->canUndo());
    EXPECT_EQ(doc->isDocumentEdited(), edited);
    EXPECT_FALSE(doc->longWindedOperationInProgress());

    // A locked document cannot be written: the probe file goes too.
    const QStringList filesBefore = temporaryFiles();
    const QString lockedFile = path(QStringLiteral("locked.pdf"));
    {
        auto plainDoc = plat::PDFDocument::fromData(plat::testing::makePdf({ QStringLiteral("Secret") }));
        plat::PDFWriteOptions options;
        options.userPassword = QStringLiteral("pw");
        QString reason;
        ASSERT_TRUE(plainDoc->writeToFile(lockedFile, options, &reason)) << reason.toStdString();
    }
    PDFVarnelDocument locked;
    plat::Error openError;
    // Opening succeeds although no password was given, so the failure that is tested comes from
    // the reset and not from loading.
    ASSERT_TRUE(locked.initWithContentsOfUrl(QUrl::fromLocalFile(lockedFile), kPdf, &openError));
    const auto lockedPdf = locked.sourcePDFDocument();
    const plat::Error lockedError = locked.resetSourceDocumentBySavingAndReadingBackIn(
        QStringLiteral("Resizing Pages"), QString(), QStringLiteral("Failed to resize pages."));
    EXPECT_EQ(lockedError.localizedDescription, QStringLiteral("Failed to resize pages."));
    EXPECT_EQ(locked.sourcePDFDocument(), lockedPdf);
    EXPECT_EQ(temporaryFiles(), filesBefore);
}

// ---- normalising rotated pages ---------------------------------------------------------------

TEST_F(DocumentGeometry, RotatedCorpusPagesOpenUprightWithTheSameContent)
{
    VARNEL_REQUIRE_CORPUS();
    for (const char* name :
        { "rotated-20-pages.pdf", "page-boxes.pdf", "govdocs-421197-va-landscape-53-pages.pdf" }) {
        SCOPED_TRACE(name);
        const QString file = corpusFile(QString::fromLatin1(name));
        auto doc = open(file);
        auto pdf = doc->sourcePDFDocument();
        const qint64 count = pdf->pageCount();
        const quint64 rotated = pdf->numberOfRotatedPages();
        // Guards the test itself: with no rotated page in the sample the comparisons below would
        // pass without any page having been turned.
        ASSERT_GT(rotated, 0u);
        std::vector<QImage> before;
        QStringList labels, names;
        std::vector<bool> turned;
        for (qint64 i = 0; i < count; ++i) {
            const auto page = pdf->varnelPageAtIndex(i);
            before.push_back(screen(*page));
            labels << page->label();
            names << page->sourceName();
            turned.push_back(page->rotation() != 0);
        }
        // Outlines lead to the same place of the content afterwards.
        struct Target
        {
            qint64 page;
            QPointF displayed; // in the displayed page, from its top left
        };
        // Collects the outline targets depth first, in the same order for both documents, so they
        // can be compared by index. Points are mapped into the displayed page because the raw page
        // coordinates of the same spot change once a rotated page is made upright.
        auto targetsOf = [](const plat::PDFDocument& d) {
            std::vector<Target> targets;
            // The lambda calls itself for the children, which needs a std::function that is
            // already declared when its body captures it by reference.
            std::function<void(const std::shared_ptr<plat::PDFOutline>&)> walk = [&](const auto& o) {
                const auto dest = o->destination();
                // A destination may leave a coordinate open, meaning that the reader keeps its
                // present one. There is no point to map then, so such entries are left out, before
                // and after alike.
                if (dest.page() && !plat::PDFDestination::isUnspecified(dest.point().x())
                    && !plat::PDFDestination::isUnspecified(dest.point().y()))
                    targets.push_back({ dest.page()->index(),
                        dest.page()->displayTransform(plat::PDFDisplayBox::Media).map(dest.point()) });
                for (qint64 i = 0; i < o->numberOfChildren(); ++i)
                    walk(o->childAtIndex(i));
            };
            if (const auto root = d.outlineRoot())
                walk(root);
            return targets;
        };
        const std::vector<Target> targets = targetsOf(*pdf);

        doc->normalizeRotatedPages();
        EXPECT_FALSE(doc->rotatingPages());
        auto fresh = doc->sourcePDFDocument();
        ASSERT_EQ(fresh->pageCount(), count);
        EXPECT_EQ(fresh->numberOfRotatedPages(), 0u);
        for (qint64 i = 0; i < count; ++i) {
            const auto page = fresh->varnelPageAtIndex(i);
            // The picture before was made with the page rotation applied. An upright page whose
            // width and height were not exchanged for a quarter turn would differ in size and
            // score 255, so this checks the page size as well as the content.
            EXPECT_LT(meanDifference(before[size_t(i)], screen(*page)), 2.0) << "page " << i + 1;
            EXPECT_EQ(page->label(), labels[i]) << i;
            EXPECT_EQ(page->sourceName(), names[i]);
        }
        const std::vector<Target> after = targetsOf(*fresh);
        // The number is asserted first because the loop indexes both lists; a lost target would
        // otherwise read past the end of the shorter one.
        ASSERT_EQ(after.size(), targets.size());
        for (size_t k = 0; k < targets.size(); ++k) {
            EXPECT_EQ(after[k].page, targets[k].page) << k;
            EXPECT_NEAR(after[k].displayed.x(), targets[k].displayed.x(), 0.5) << k;
            EXPECT_NEAR(after[k].displayed.y(), targets[k].displayed.y(), 0.5) << k;
        }
        EXPECT_FALSE(doc->undoManager()->canUndo());
        EXPECT_TRUE(doc->isDocumentEdited());

        // Saved, the file shows what the screen shows.
        const QString out = path(QStringLiteral("normalized.pdf"));
        plat::Error error;
        ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error))
            << error.toString().toStdString();
        EXPECT_EQ(plat::testing::qpdfCheck(out).exitCode, 0);
        auto saved = plat::PDFDocument::fromFile(out);
        ASSERT_TRUE(saved);
        for (qint64 i = 0; i < count; ++i)
            EXPECT_LT(
                meanDifference(screen(*fresh->varnelPageAtIndex(i)), plain(*saved->pageAtIndex(i))), 2.0)
                << "page " << i + 1;
    }
}

TEST_F(DocumentGeometry, NormalisedPagesKeepSharingTheirFonts)
{
    // Six pages sharing their fonts, every one turned: afterwards the saved
    // file holds the fonts once, as the source did, not once per page.
    auto doc = openPages(6);
    QFile source(path(QStringLiteral("pages-6.pdf")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Counts the key in the raw bytes, so it sees only font dictionaries stored outside compressed
    // streams. The assertion that follows makes sure that there are some in the source, and the
    // equality at the end would fail if the saved file hid them.
    const qsizetype fonts = source.readAll().count("/BaseFont");
    ASSERT_GT(fonts, 0);
    auto pdf = doc->sourcePDFDocument();
    // Set on the pages directly, so that rotated pages exist without a file that contains them.
    for (const auto& page : *pdf)
        page->setRotation(90);
    doc->normalizeRotatedPages();
    ASSERT_EQ(doc->sourcePDFDocument()->numberOfRotatedPages(), 0u);
    const QString out = path(QStringLiteral("normalized.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count("/BaseFont"), fonts);
    auto reread = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->pageCount(), 6);
    EXPECT_EQ(reread->pageAtIndex(5)->string().simplified(), QStringLiteral("Page 6"));
}

TEST_F(DocumentGeometry, OpeningInAWindowNormalisesInTheBackground)
{
    VARNEL_REQUIRE_CORPUS();
    // Without rotated pages nothing happens at all.
    auto upright = openPages(2);
    upright->makeWindowControllers();
    EXPECT_TRUE(upright->waitForBackgroundWork(1000));
    EXPECT_FALSE(upright->isDocumentEdited());

    auto doc = open(corpusFile(QStringLiteral("rotated-20-pages.pdf")));
    // This call is what starts the normalising. Opening alone leaves the pages rotated, as the
    // test with the corpus pages shows, so the wait has to come after it and before the source
    // document is looked at.
    doc->makeWindowControllers();
    ASSERT_TRUE(doc->waitForBackgroundWork(120000));
    EXPECT_EQ(doc->sourcePDFDocument()->numberOfRotatedPages(), 0u);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_FALSE(doc->longWindedOperationInProgress());
}

// ---- packages --------------------------------------------------------------------------------

struct PackageRecord
{
    // stateArchive writes both fields under keys of the same names. An empty private label is
    // written too, which is not the same as a page without a record.
    QString sourceName;
    QString privateLabel;
};

} // namespace

// The macro specialises a Qt template and has to stand at global scope, hence the closed and
// reopened unnamed namespace. Both parts are the same namespace within this file, so the type is
// found by its plain name.
Q_DECLARE_METATYPE(PackageRecord)

namespace {

// Builds the bytes of a package's data.varnel: one entry for each page record and a few values for
// the whole document, which the package test looks for after opening.
QByteArray stateArchive(const QMap<int, PackageRecord>& records)
{
    // The initialiser of a local static runs once, at the first call, so the encoder is registered
    // a single time however many archives the tests build.
    static const bool registered = [] {
        // The archive names the class of an object and its ancestors. The record is stored under
        // the class name given here and not under the name of the C++ struct.
        plat::KeyedArchiver::registerEncoder(QMetaType::fromType<PackageRecord>(),
            { "VRL_ExtraPDFPagePersistence", "NSObject" }, [](const QVariant& v, plat::KeyedArchiver& c) {
                const auto r = v.value<PackageRecord>();
                c.encodeObject(r.sourceName, QStringLiteral("sourceName"));
                c.encodeObject(r.privateLabel, QStringLiteral("privateLabel"));
            });
        return true;
    }();
    Q_UNUSED(registered);
    plat::KeyedArchiver archiver;
    // The page index is part of the key: row 2 becomes extraPersistentPDFPageData:2. Rows missing
    // from the map get no key, which is how the tests make pages without a record.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        archiver.encodeObject(
            QVariant::fromValue(it.value()), QStringLiteral("extraPersistentPDFPageData:%1").arg(it.key()));
    archiver.encodeInt64(12, QStringLiteral("saveCount"));
    archiver.encodeBool(true, QStringLiteral("drawsTrimMarks"));
    // 7.5 has an exact binary form, so passing through a float does not disturb the exact
    // comparison after opening.
    archiver.encodeFloat(7.5f, QStringLiteral("trimMarkHorizontalLength"));
    // The rectangle is stored as text, origin first and then size, and is expected back as
    // QRectF(1, 2, 3, 4).
    archiver.encodeObject(QVariantList { QStringLiteral("{{1, 2}, {3, 4}}") },
        QStringLiteral("outlineGenerationInterestingRects"));
    return archiver.archivedData().bytes;
}

TEST_F(DocumentGeometry, PackagesOpenWithTheirPageRecords)
{
    const QString package = path(QStringLiteral("Book.pdfd"));
    ASSERT_TRUE(QDir().mkpath(package));
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << QStringLiteral("Page %1").arg(i + 1);
    ASSERT_TRUE(
        plat::testing::writeFile(package + QStringLiteral("/master.pdf"), plat::testing::makePdf(texts)));
    // Rows 0, 2 and 4 get records, rows 1 and 3 none, so one package shows both cases side by
    // side.
    ASSERT_TRUE(plat::testing::writeFile(package + QStringLiteral("/data.varnel"),
        stateArchive({ { 0, { QStringLiteral("Cover"), QStringLiteral("C") } },
            { 2, { QStringLiteral("Body"), QStringLiteral("$currentPageNumber of $totalPages") } },
            { 4, { QStringLiteral("Back"), QString() } } })));

    // Opened as the program opens files (command line, Open panel, drop):
    // the controller knows a *.pdfd folder as a package.
    std::unique_ptr<PDFVarnelDocument> doc;
    {
        plat::DocumentController controller;
        controller.registerDocumentType(
            { kPdf, QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
        controller.registerDocumentType(
            { kPackage, QStringLiteral("PDF Varnel Document"), { QStringLiteral("pdfd") }, true, false });
        controller.setDocumentFactory(
            [](const QString&) -> plat::Document* { return new PDFVarnelDocument; });
        EXPECT_EQ(controller.typeForUrl(QUrl::fromLocalFile(package)), kPackage);
        plat::Document* opened = controller.openDocument(QUrl::fromLocalFile(package), false);
        ASSERT_TRUE(opened);
        // The controller must let go of the document before the unique pointer takes it over,
        // since the controller is destroyed at the end of this block while the document is used
        // further on.
        controller.removeDocument(opened);
        // The cast gives null if the controller made some other kind of document; the assertion
        // after the block catches that.
        doc.reset(qobject_cast<PDFVarnelDocument*>(opened));
    }
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->fileType(), kPackage);
    auto pdf = doc->sourcePDFDocument();
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 5);
    EXPECT_EQ(pdf->varnelPageAtIndex(0)->sourceName(), QStringLiteral("Cover"));
    EXPECT_EQ(pdf->varnelPageAtIndex(0)->label(), QStringLiteral("C"));
    // The record holds a pattern that is filled in when the label is read: row 2 is the third of
    // five pages.
    EXPECT_EQ(pdf->varnelPageAtIndex(2)->label(), QStringLiteral("3 of 5"));
    EXPECT_EQ(pdf->varnelPageAtIndex(4)->sourceName(), QStringLiteral("Back"));
    // Pages without a record keep what the PDF gives them.
    const QString name = PDFVarnelDocument::sourceNameForPDF(*pdf, package);
    EXPECT_EQ(pdf->varnelPageAtIndex(1)->sourceName(), name);
    EXPECT_EQ(pdf->varnelPageAtIndex(3)->label(), QStringLiteral("4"));
    EXPECT_EQ(doc->saveCount(), 12u);
    EXPECT_TRUE(doc->printerMarkSettings().drawsTrimMarks);
    EXPECT_DOUBLE_EQ(doc->printerMarkSettings().trimMarkHorizontalLength, 7.5);
    EXPECT_EQ(doc->outlineGenerationSettings().interestingRects, QList<QRectF> { QRectF(1, 2, 3, 4) });
    // Applying the records is part of opening. It must neither leave steps to undo nor mark the
    // document as edited.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isDocumentEdited());
    // Saving into the package is refused; Save As to a PDF file works.
    plat::Error error;
    EXPECT_FALSE(doc->writeToUrl(QUrl::fromLocalFile(package), kPackage, &error));
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Failed to save document."));

    // A package whose archive is missing or damaged opens without it.
    ASSERT_TRUE(plat::testing::writeFile(package + QStringLiteral("/data.varnel"), "bplist00 damaged"));
    auto damaged = open(package, kPackage);
    ASSERT_TRUE(damaged->sourcePDFDocument());
    // The damaged archive begins like a binary property list, so it can only be rejected by what
    // follows the header. The page then has the name derived from the PDF and not "Cover" from the
    // earlier archive.
    EXPECT_EQ(damaged->sourcePDFDocument()->varnelPageAtIndex(0)->sourceName(), name);
    QFile::remove(package + QStringLiteral("/data.varnel"));
    auto bare = open(package, kPackage);
    EXPECT_EQ(bare->sourcePDFDocument()->pageCount(), 5);

    // An archive that is no regular file is not read: a link to an endless
    // device, a pipe no one writes (a watchdog ends a wait on it).
    const QByteArray archive = QFile::encodeName(package + QStringLiteral("/data.varnel"));
    ASSERT_EQ(::symlink("/dev/zero", archive.constData()), 0);
    auto endless = open(package, kPackage);
    ASSERT_TRUE(endless->sourcePDFDocument());
    EXPECT_EQ(endless->sourcePDFDocument()->varnelPageAtIndex(0)->sourceName(), name);
    // The link has to go first, because mkfifo fails when the name already exists.
    ASSERT_EQ(::unlink(archive.constData()), 0);
    ASSERT_EQ(::mkfifo(archive.constData(), 0600), 0);
    // Shared between the two threads: opened is set here once the document is open, waited by the
    // watchdog if that took too long.
    std::atomic<bool> opened { false }, waited { false };
    std::thread watchdog([&] {
        // 200 rounds of 50 ms give the opening about ten seconds, and the loop ends early as soon
        // as opened is set.
        for (int i = 0; i < 200 && !opened; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (opened)
            return;
        waited = true;
        // Opening a pipe for reading blocks until a writer turns up. Opened for writing without
        // blocking, it succeeds only if a reader is there; the close then gives that reader an end
        // of file. So a blocked opening ends in a failed check instead of hanging the test, and
        // with no reader the call just returns -1.
        const int writer = ::open(archive.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    auto piped = open(package, kPackage);
    opened = true;
    // The join comes before waited is read, so the watchdog's verdict is final. It is needed in
    // any case: destroying a thread that was not joined ends the program.
    watchdog.join();
    EXPECT_FALSE(waited) << "opening waited on the pipe";
    ASSERT_TRUE(piped->sourcePDFDocument());
    EXPECT_EQ(piped->sourcePDFDocument()->pageCount(), 5);
}

// A page whose package record has no label has none, wherever it moves: the
// file's label of its place (or of the place it moves to) is another page's.
TEST_F(DocumentGeometry, APackagePageRecordedWithoutALabelHasNone)
{
    const QString package = path(QStringLiteral("Roman.pdfd"));
    ASSERT_TRUE(QDir().mkpath(package));
    // The strings become the objects 1 to 6 in order, which the references rely on: 2 is the page
    // tree and 3 to 6 are its pages. The label entry numbers from the first page in lower case
    // Roman, so the file itself says i, ii, iii, iv.
    ASSERT_TRUE(plat::testing::writeFile(package + QStringLiteral("/master.pdf"),
        plat::testing::rawPdf({ "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>",
            "<< /Type /Pages /Count 4 /Kids [3 0 R 4 0 R 5 0 R 6 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>" })));
    ASSERT_TRUE(plat::testing::writeFile(package + QStringLiteral("/data.varnel"),
        stateArchive({ { 2, { QStringLiteral("Insert"), QString() } } })));
    auto doc = open(package, kPackage);
    auto pdf = doc->sourcePDFDocument();
    ASSERT_TRUE(pdf);
    const auto listed = [&] {
        QStringList labels;
        for (qint64 i = 0; i < pdf->pageCount(); ++i)
            labels << pdf->varnelPageAtIndex(i)->listedLabel();
        return labels;
    };
    // Row 2 is empty although the file would call it iii: a record with an empty label overrides
    // the file's label.
    EXPECT_EQ(listed(), (QStringList { "i", "ii", "", "iv" }));
    // The unlabelled page moves up to row 1, where the file's label is ii, and has to stay empty.
    // The last page moves as well and keeps iv, although its new place is iii in the file.
    doc->removeObjectFromPagesAtIndex(1);
    EXPECT_EQ(listed(), (QStringList { "i", "", "iv" }));
    const QString out = path(QStringLiteral("roman.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    auto reread = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reread);
    QStringList written;
    for (qint64 i = 0; i < reread->pageCount(); ++i)
        written << reread->labelForPageIndex(i);
    EXPECT_EQ(written, (QStringList { "i", "", "iv" }));
}

// ---- resizing, free rotation, deskew ------------------------------------------------------------

TEST_F(DocumentGeometry, ResizingToAPaperTurnsItToEachPageAndEmptiesTheHistory)
{
    // Portrait, landscape, square pages.
    const QString file = path(QStringLiteral("mixed.pdf"));
    {
        QPdfWriter w(file);
        // At 72 dots per inch one painter unit is one point, so the text position below is in
        // points.
        w.setResolution(72);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p;
        const QSizeF sizes[] = { QSizeF(612, 792), QSizeF(792, 612), QSizeF(500, 500) };
        for (int i = 0; i < 3; ++i) {
            // The size is set before the page it applies to is begun, by begin() for the first
            // page and newPage() for the others. The painter is declared after the writer and is
            // destroyed first, which finishes the file before the block ends and the document is
            // opened.
            w.setPageSize(QPageSize(sizes[i], QPageSize::Point));
            if (i == 0)
                p.begin(&w);
            else
                w.newPage();
            p.drawText(QPointF(72, 100), QStringLiteral("Page %1").arg(i + 1));
        }
    }
    for (bool scale : { false, true }) {
        SCOPED_TRACE(scale);
        auto doc = open(file);
        const QRectF oldMedia = doc->objectInPagesAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media);
        doc->undoManager()->registerUndo(doc.get(), [] {});
        bool done = false;
        plat::Error resetError;
        // The returned error only tells whether the resizing could be started. The work ends
        // later, and its result arrives in the callback, so the event loop has to be pumped until
        // done is set.
        const plat::Error error = doc->resizePagesToSheetSize(1006, scale, [&](const plat::Error& e) {
            done = true;
            resetError = e;
        });
        ASSERT_TRUE(error.isNull());
        ASSERT_TRUE(plat::EventPump::until([&] { return done; }, 60000));
        ASSERT_TRUE(resetError.isNull()) << resetError.toString().toStdString();
        auto pdf = doc->sourcePDFDocument();
        const QSizeF a4(595.27559049, 841.889763693);
        // A4 is 210 by 297 mm, or 595.28 by 841.89 points. The paper is turned for the page of 792
        // by 612, and for the square one too, so upright paper is used only where the page is
        // taller than it is wide.
        const QSizeF expected[] = { a4, a4.transposed(), a4.transposed() };
        for (int i = 0; i < 3; ++i) {
            const auto page = pdf->varnelPageAtIndex(i);
            const QSizeF media = page->boundsForBox(plat::PDFDisplayBox::Media).size();
            EXPECT_NEAR(media.width(), expected[i].width(), 0.01) << i;
            EXPECT_NEAR(media.height(), expected[i].height(), 0.01) << i;
            EXPECT_FALSE(page->sourceName().contains(QStringLiteral("(resized)")));
        }
        // Scaled, the trim box is the new page; else the former page area.
        const QRectF trim = pdf->varnelPageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Trim);
        // With scaling the trim box is as high as the new paper, 841.89; without it the trim box
        // keeps the 792 of the former page and so marks where the old content lies.
        EXPECT_NEAR(trim.height(), scale ? a4.height() : oldMedia.height(), 0.01);
        EXPECT_FALSE(doc->undoManager()->canUndo());
        EXPECT_TRUE(doc->isDocumentEdited());
    }

    // An unknown paper changes nothing.
    auto doc = open(file);
    const auto pdf = doc->sourcePDFDocument();
    const plat::Error refused = doc->resizePagesToSheetSize(4008, false);
    EXPECT_EQ(refused.localizedDescription, QStringLiteral("Failed to resize pages."));
    EXPECT_EQ(doc->sourcePDFDocument(), pdf);
    EXPECT_EQ(pdf->varnelPageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
}

TEST_F(DocumentGeometry, ResizingToTheCropBoxLeavesTheTrimBox)
{
    auto doc = openPages(1);
    auto page = doc->objectInPagesAtIndex(0);
    page->setBoundsForBox(QRectF(36, 36, 540, 720), plat::PDFDisplayBox::Crop);
    page->setBoundsForBox(QRectF(50, 50, 500, 600), plat::PDFDisplayBox::Trim);
    bool done = false;
    doc->resizeAllPagesToCropBox([&](const plat::Error&) { done = true; });
    ASSERT_TRUE(plat::EventPump::until([&] { return done; }, 60000));
    // Fetched again, since the resizing replaces the source document and the page variable above
    // belongs to the former one.
    const auto fresh = doc->objectInPagesAtIndex(0);
    // The media box takes over the crop box with its origin and is not moved to 0, 0, so the
    // coordinates of the content and of the trim box stay valid.
    EXPECT_EQ(fresh->boundsForBox(plat::PDFDisplayBox::Media), QRectF(36, 36, 540, 720));
    EXPECT_EQ(fresh->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(36, 36, 540, 720));
    EXPECT_EQ(fresh->boundsForBox(plat::PDFDisplayBox::Trim), QRectF(50, 50, 500, 600));
}

TEST_F(DocumentGeometry, FreeRotationAndDeskewOfAScanAreOneUndoGroup)
{
    VARNEL_REQUIRE_CORPUS();
    VRL_registerShapeClasses();
    auto doc = open(corpusFile(QStringLiteral("scan-linn-two-columns-jbig2.pdf")));
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    auto page = doc->objectInPagesAtIndex(0);
    const QList<std::shared_ptr<VRL_PDFPage>> pages { page };

    doc->rotatePagesToAngle(5, pages, true);
    // The first turn detaches the page content into a shape, and that shape carries the angle. The
    // plain pointer is used to the end of the test, which requires that undo, preview and deskew
    // all work on this one object.
    auto* contents = dynamic_cast<VRL_Shape*>(page->detachedContents().get());
    ASSERT_TRUE(contents);
    EXPECT_DOUBLE_EQ(contents->rotation(), 5);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Free rotate"));
    // The angle is absolute.
    doc->rotatePagesToAngle(5, pages, true);
    EXPECT_DOUBLE_EQ(contents->rotation(), 5);
    // Two undos for two calls: the second turn to 5 changed nothing visible but was registered all
    // the same.
    um->undo();
    um->undo();
    EXPECT_DOUBLE_EQ(contents->rotation(), 0);

    // The live preview registers nothing.
    const int steps = um->undoCount();
    doc->rotatePagesToAngle(3, pages, false);
    EXPECT_EQ(um->undoCount(), steps);
    EXPECT_DOUBLE_EQ(contents->rotation(), 3);
    // Puts the content upright again after the preview, so that the deskew starts from 0 and its
    // angle can be compared with the measured one.
    contents->setRotation(0);

    const double angle = page->autoDeskewAngleForBox(plat::PDFDisplayBox::Media);
    doc->autoDeskewPages(pages, plat::PDFDisplayBox::Media, true);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Deskew pages"));
    // Compares the angles modulo a full turn, since a negative angle may be stored as its positive
    // equivalent. With 358.5 stored and -1.5 measured the sum is 358.5 + 1.5 + 720 = 1080, whose
    // remainder is 0. Adding 720 keeps the dividend positive, because fmod takes over its sign.
    EXPECT_NEAR(std::fmod(contents->rotation() - angle + 720, 360), 0, 1e-9);
    um->undo();
    EXPECT_DOUBLE_EQ(contents->rotation(), 0);
    EXPECT_FALSE(doc->longWindedOperationInProgress());
}

// Queued turns take effect in the order asked for, however many previews
// come before the commit; the pages change and the step registers on the
// main thread; and past 10 pages the progress ribbon ends with its message.
TEST_F(DocumentGeometry, QueuedTurnsKeepTheirOrderAndChangeThePagesOnTheMainThread)
{
    VRL_registerShapeClasses();
    auto doc = openPages(11);
    plat::UndoManager* um = doc->undoManager();
    um->setGroupsByEvent(false);
    int groupsOffMain = 0;
    // The direct connection runs the lambda in whichever thread opens the group. A queued one
    // would move it to the receiver's thread, and the test for the main thread would then hold
    // even for a group opened on a worker.
    QObject::connect(
        um, &plat::UndoManager::didOpenGroup, um,
        [&] {
            if (!plat::Dispatch::isMainThread())
                ++groupsOffMain;
        },
        Qt::DirectConnection);
    QList<std::shared_ptr<VRL_PDFPage>> all;
    for (qint64 i = 0; i < doc->countOfPages(); ++i)
        all << doc->objectInPagesAtIndex(i);
    const auto master = all.first();

    for (int angle = 1; angle <= 30; ++angle)
        doc->queueRotatePagesToAngle(angle, { master }, false);
    // The last preview puts the first page back to 0 before the commit. The undo at the end
    // returns each page to its angle before the commit, so this is what lets the first page be
    // checked against 0 like the others.
    doc->queueRotatePagesToAngle(0, { master }, false);
    bool done = false;
    // Only this last turn reports back. As the queue keeps its order, the previews have been
    // worked off by the time done is set; one that came late would leave the first page at some
    // other angle than 12.5.
    doc->queueRotatePagesToAngle(12.5, all, true, [&] { done = true; });
    EXPECT_FALSE(done) << "the turns return before the pages turn";
    ASSERT_TRUE(plat::EventPump::until([&] { return done; }, 60000));

    for (const auto& page : all) {
        const auto* contents = dynamic_cast<const VRL_Shape*>(page->detachedContents().get());
        ASSERT_TRUE(contents);
        EXPECT_DOUBLE_EQ(contents->rotation(), 12.5);
    }
    EXPECT_EQ(groupsOffMain, 0);
    // The 31 previews register nothing, and the commit counts as one step although it turns eleven
    // pages.
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Free rotate"));
    EXPECT_EQ(doc->progress()->progressLabelEndMessage(), QStringLiteral("Finished rotating pages"));
    EXPECT_FALSE(doc->longWindedOperationInProgress());
    um->undo();
    for (const auto& page : all)
        EXPECT_DOUBLE_EQ(dynamic_cast<const VRL_Shape*>(page->detachedContents().get())->rotation(), 0);
}

// While a deskew measures its pages on a worker the main thread goes on: no
// undo group stays open meanwhile, so nothing the user does joins the step.
TEST_F(DocumentGeometry, ADeskewUnderWayLeavesNoUndoGroupOpen)
{
    VARNEL_REQUIRE_CORPUS();
    VRL_registerShapeClasses();
    auto doc = open(corpusFile(QStringLiteral("scan-linn-two-columns-jbig2.pdf")));
    plat::UndoManager* um = doc->undoManager();
    const auto page = doc->objectInPagesAtIndex(0);
    // The same page is named four times, so it is measured and turned repeatedly, and the result
    // must still be a single step.
    const QList<std::shared_ptr<VRL_PDFPage>> pages { page, page, page, page };
    bool done = false;
    int openWhileWaiting = 0;
    doc->queueAutoDeskewPages(pages, plat::PDFDisplayBox::Media, true, [&] { done = true; });
    ASSERT_TRUE(plat::EventPump::until(
        [&] {
            // The condition is evaluated again and again on the main thread while events are
            // handled. A grouping level above 0 seen here would mean that a group is open while
            // the user could already act.
            if (um->groupingLevel() > 0)
                ++openWhileWaiting;
            return done;
        },
        60000));
    EXPECT_EQ(openWhileWaiting, 0);
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Deskew pages"));
}

} // namespace
