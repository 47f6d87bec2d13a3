// The canvas's context menu per mode with its checks, the framing commands,
// and files dropped onto a page.
#include "tests/canvas/ObjectCommandsFixture.h"

#include "document/DocumentProgress.h"
#include "foundation/FileContent.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Pasteboard.h"
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/PDFPageShape.h"
#include "shapes/PolyLine.h"
#include "shapes/TextBox.h"
#include "tests/support/Corpus.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace objcmds;

namespace {

// Builds real context menus, runs the framing commands and brings files in by direct call, by drag
// events and by paste, then inspects the objects left on the page. Each test opens its own
// document through the shared fixture, and DropTest adds sample files and a PDF opener that it
// removes again. Where a test calls the canvas directly and then looks at undo, it ends the event
// first so that the undo group is closed. The Word test puts a script ahead of the real converter
// on PATH and uses two marker files to hold and release it.
QStringList titles(QMenu* menu)
{
    QStringList list;
    for (QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// Gives the first action whose text matches exactly, or null when there is none, so callers check
// the result before using it.
QAction* item(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

TEST_F(ObjectCommandsTest, ContextMenuItemsPerMode)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    const QPointF at = d.canvas->pageRectInView(*d.page(0)).center();

    // The test owns each menu it asks for, and the unique_ptr deletes it.
    std::unique_ptr<QMenu> text(d.canvas->menuForEvent(at));
    QStringList t = titles(text.get());
    // value(0) gives an empty string for an empty list, so a menu without items fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(t.value(0), QStringLiteral("Mark with Check Mark"));
    EXPECT_TRUE(t.contains(QStringLiteral("Tile Pages…")));
    EXPECT_FALSE(t.contains(QStringLiteral("Split This Page")));
    EXPECT_TRUE(t.contains(QStringLiteral("Zoom In"))); // the view's own items follow
    EXPECT_EQ(d.canvas->contextualClickPoint(), at);

    // With text selected, the keyword item and its separator come before everything else, so just
    // the first two entries are compared.
    d.canvas->setCurrentSelection(d.page(0)->selectionForRange(0, 3));
    std::unique_ptr<QMenu> selected(d.canvas->menuForEvent(at));
    EXPECT_EQ(
        titles(selected.get()).mid(0, 2), (QStringList { QStringLiteral("Add selection as keyword"), "-" }));

    // The test does not clear the text selection made above, yet the keyword item no longer leads
    // the menu once the canvas is in annotation mode.
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    std::unique_ptr<QMenu> annotating(d.canvas->menuForEvent(at));
    EXPECT_EQ(titles(annotating.get()).mid(0, 3),
        (QStringList {
            QStringLiteral("Reverse Annotation Sequence"), "-", QStringLiteral("Mark with Check Mark") }));

    auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(100, 200, 50, 10));
    d.page(0)->addAnnotation(link);
    d.canvas->selectObject({ link, nullptr }, false, true);
    std::unique_ptr<QMenu> withSelection(d.canvas->menuForEvent(at));
    QAction* frame = item(withSelection.get(), QStringLiteral("Frame selected annotations"));
    // Both the item and its submenu must exist before titles() walks the submenu; ASSERT leaves
    // the test rather than follow a null pointer.
    ASSERT_TRUE(frame && frame->menu());
    EXPECT_EQ(titles(frame->menu()),
        (QStringList { QStringLiteral("Underline"), QStringLiteral("Hook"), QStringLiteral("Box") }));

    // Tiles: no tiling item and no split items.
    d.canvas->setViewMode(VRLViewModeSplitPages, false);
    d.canvas->setPageSplitType(VRLPageSplitTiles);
    d.canvas->setPageToSplit(d.page(0));
    std::unique_ptr<QMenu> tiles(d.canvas->menuForEvent(at));
    t = titles(tiles.get());
    EXPECT_FALSE(t.contains(QStringLiteral("Tile Pages…")));
    EXPECT_FALSE(t.contains(QStringLiteral("Split This Page")));
    // Nothing but the split type changes between the last two menus, so the split items that now
    // appear come from it alone.
    d.canvas->setPageSplitType(VRLPageSplitHorizontal);
    std::unique_ptr<QMenu> split(d.canvas->menuForEvent(at));
    t = titles(split.get());
    EXPECT_TRUE(t.contains(QStringLiteral("Split This Page")));
    EXPECT_TRUE(t.contains(QStringLiteral("Split All Pages")));
}

TEST_F(ObjectCommandsTest, NothingRunsDuringALongOperation)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    // A selected square makes all five commands available to begin with, so the refusals further
    // down can be put down to the running operation.
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(100, 100, 40, 40));
    d.page(0)->addAnnotation(square);
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    d.canvas->selectObject({ square, nullptr }, false, true);
    const QStringList commands { QStringLiteral("copy"), QStringLiteral("delete"),
        QStringLiteral("alignLeft"), QStringLiteral("bringForward"),
        QStringLiteral("centerSelectionInVisibleArea") };
    for (const QString& c : commands)
        EXPECT_TRUE(d.enabled(c)) << c.toStdString();
    // From here until the matching end call, validation refuses the commands although the
    // selection has not changed.
    d.doc->progress()->beginLongWindedOperation();
    for (const QString& c : commands)
        EXPECT_FALSE(d.enabled(c)) << c.toStdString();
    d.doc->progress()->endLongWindedOperationWithoutRibbon();
    EXPECT_TRUE(d.enabled(QStringLiteral("copy")));
}

TEST_F(ObjectCommandsTest, FramingLinksAndTextFields)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto link = std::make_shared<plat::PDFAnnotationLink>(QRectF(100, 200, 50, 10));
    d.page(0)->addAnnotation(link);
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(300, 300, 40, 40));
    d.page(0)->addAnnotation(square);
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    // Each command starts from a fresh selection of the link and the square, so nothing depends on
    // what the command before it left selected.
    const auto selectBoth = [&] {
        d.canvas->drainSelectedObjects();
        d.canvas->selectObject({ link, nullptr }, false, true);
        d.canvas->selectObject({ square, nullptr }, true, false);
    };
    selectBoth();
    d.canvas->frameSelectedAnnotationsBox(nullptr);
    plat::EventPump::endEvent();
    ASSERT_EQ(d.page(0)->pageObjects().size(), 1u); // for the link only
    auto* box = dynamic_cast<VRL_Rectangle*>(d.page(0)->pageObjects()[0].get());
    ASSERT_TRUE(box);
    // The box is the link's rectangle grown by 2 points on each side: 100 - 2 = 98, 200 - 2 = 198,
    // 50 + 4 = 54 and 10 + 4 = 14.
    EXPECT_EQ(box->bounds(), QRectF(98, 198, 54, 14));
    EXPECT_EQ(box->strokeColor(), QColor(Qt::blue));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Add objects"));

    selectBoth();
    d.canvas->underlineSelectedAnnotations(nullptr);
    plat::EventPump::endEvent();
    auto* under = dynamic_cast<VRL_Line*>(d.page(0)->pageObjects()[1].get());
    ASSERT_TRUE(under);
    // The line lies 1 point below the link's lower edge, 200 - 1 = 199, and spans the link's own
    // width, from 100 to 100 + 50 = 150.
    EXPECT_EQ(under->startPoint(), QPointF(100, 199));
    EXPECT_EQ(under->endPoint(), QPointF(150, 199));

    selectBoth();
    d.canvas->frameSelectedAnnotationsBottomRight(nullptr);
    plat::EventPump::endEvent();
    auto* hook = dynamic_cast<VRL_PolyLine*>(d.page(0)->pageObjects()[2].get());
    ASSERT_TRUE(hook);
    // The hook starts like the underline, runs 2 points past the right edge to 150 + 2 = 152, then
    // rises to 208, 2 points short of the link's top at 210.
    EXPECT_EQ(hook->points(), (QList<QPointF> { QPointF(100, 199), QPointF(152, 199), QPointF(152, 208) }));
    // Each command's event was ended separately, so one undo takes back the hook and leaves the
    // box and the underline.
    d.undo().undo();
    EXPECT_EQ(d.page(0)->pageObjects().size(), 2u);
}

class DropTest : public ObjectCommandsTest
{
protected:
    void SetUp() override
    {
        ObjectCommandsTest::SetUp();
        // As the program installs it: dropped PDFs open as its documents.
        TQSetPDFDocumentOpener([](const QString& path) -> std::any {
            // The PDF mark is looked for in the first 1024 bytes, so a picture or text file is
            // turned away before any parsing. An empty std::any is the answer for a file that
            // cannot be opened, lacks the mark or fails to load.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !file.read(1024).contains("%PDF-"))
                return {};
            // The variable has the base pointer type because std::any remembers the exact type put
            // into it: a reader asking for a shared_ptr to plat::PDFDocument would not find a
            // shared_ptr to the derived class.
            std::shared_ptr<plat::PDFDocument> document = VRL_PDFDocument::fromFile(path);
            if (!document)
                return {};
            return document;
        });
        // The three usable files lie together in drop/ so that a test can pass the whole folder;
        // junk.bin stays outside it and does not come along.
        QDir(m_dir.path()).mkpath(QStringLiteral("drop"));
        ASSERT_TRUE(plat::testing::writeFile(path(QStringLiteral("drop/three.pdf")),
            plat::testing::makePdf(
                { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }, QSizeF(200, 100))));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(path(QStringLiteral("drop/picture.png"))));
        ASSERT_TRUE(plat::testing::writeFile(path(QStringLiteral("drop/words.txt")), "Dropped words"));
        ASSERT_TRUE(plat::testing::writeFile(path(QStringLiteral("junk.bin")), QByteArray(64, '\0')));
    }
    void TearDown() override
    {
        // The opener is set through a free function and is not held by the fixture, so it has to
        // be removed here or later tests in the same process could still meet it.
        TQSetPDFDocumentOpener({});
        ObjectCommandsTest::TearDown();
    }
};

TEST_F(DropTest, APDFAnImageAndATextFileWithOneUndo)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    const QPointF at(200, 300);
    ASSERT_TRUE(
        d.canvas->addFiles({ path(QStringLiteral("drop/three.pdf")), path(QStringLiteral("drop/picture.png")),
                               path(QStringLiteral("drop/words.txt")) },
            d.page(0), at));
    // Closing the undo group here puts all three objects into the one step that is undone at the
    // end.
    plat::EventPump::endEvent();
    const auto objects = d.page(0)->pageObjects();
    ASSERT_EQ(objects.size(), 3u);
    // The typed null pointer passed in serves just to choose T and is not read. Looking objects up
    // by type keeps the test independent of their order on the page, and a missing type gives null
    // for the ASSERT to catch.
    const auto find = [&]<class T>(T*) -> T* {
        for (const auto& o : objects)
            if (auto* found = dynamic_cast<T*>(o.get()))
                return found;
        return nullptr;
    };
    auto* shown = find((VRL_PDFPageShape*)nullptr);
    ASSERT_TRUE(shown);
    // Half of 200 by 100 taken off the point (200, 300) gives the origin (100, 250).
    EXPECT_EQ(shown->bounds(), QRectF(100, 250, 200, 100)); // its first page, centred at the point
    auto* image = find((VRL_ImageShape*)nullptr);
    ASSERT_TRUE(image);
    // The expected size comes from loading the picture through VRL_Image again, so the test does
    // not assume that 40 by 30 pixels make 40 by 30 points.
    const QSizeF size = VRL_Image::fromImage(QImage(path(QStringLiteral("drop/picture.png")))).size;
    EXPECT_EQ(image->bounds(), QRectF(at - QPointF(size.width(), size.height()) / 2, size));
    auto* words = find((VRL_TextBox*)nullptr);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->plainText(), QStringLiteral("Dropped words"));
    // Unlike the page and the picture, the text box ignores the drop point: its centre is at (30 +
    // 276, 40 + 356) = (306, 396), not (200, 300).
    EXPECT_EQ(words->bounds(), QRectF(30, 40, 552, 712)); // the page less its margins
    // The test did not choose this mode itself; adding the files switched the canvas to it.
    EXPECT_EQ(d.canvas->viewMode(), VRLViewModeAnnotation);
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Add objects"));
    d.undo().undo();
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
}

// A PDF whose page its file shows turned, dropped or pasted, lies as the file
// shows it: the object turned by the page's rotation about its centre (as an
// overlaid page lies), so its turned bounds have the size the file shows.
TEST_F(DropTest, ATurnedPageDroppedOrPastedLiesAsItsFileShowsIt)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    // A paste has no drop point, so the pasted object is expected at the centre of this box.
    const QRectF pageBox = d.page(0)->boundsForBox(plat::PDFDisplayBox::Media);
    for (const int turn : { 90, 180, 270 }) {
        SCOPED_TRACE(turn);
        // Just /Rotate changes from turn to turn while the MediaBox stays 200 by 100, so a
        // difference in how the object lies comes from the rotation.
        const QByteArray turned = plat::testing::rawPdf(
            { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate " + QByteArray::number(turn)
                    + " >>" });
        const QString file = path(QStringLiteral("turned.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(file, turned));
        // A quarter turn swaps the sides: 90 and 270 leave 90 after % 180 and give 100 by 200,
        // while 180 leaves 0 and keeps 200 by 100.
        const QSizeF shownSize = turn % 180 == 0 ? QSizeF(200, 100) : QSizeF(100, 200);
        // The drop and the paste share these checks. The undo at the end empties the page again,
        // which the next call needs for its count of one object.
        const auto check = [&](const QPointF& centre) {
            const auto objects = d.page(0)->pageObjects();
            ASSERT_EQ(objects.size(), 1u);
            auto* shown = dynamic_cast<VRL_PDFPageShape*>(objects[0].get());
            ASSERT_TRUE(shown);
            // Adding 360 before fmod makes equal turns compare equal: -90 becomes 270, and 270
            // becomes 630 and then 270 again.
            EXPECT_EQ(std::fmod(shown->rotation() + 360, 360), turn);
            EXPECT_EQ(shown->bounds().size(), QSizeF(200, 100));
            EXPECT_EQ(shown->bounds().center(), centre);
            // Sizes are rounded to whole points because turning a rectangle with sines and cosines
            // can leave tiny fractions.
            EXPECT_EQ(shown->rotatedBounds().size().toSize(), shownSize.toSize());
            d.undo().undo();
            EXPECT_TRUE(d.page(0)->pageObjects().empty());
        };
        ASSERT_TRUE(d.canvas->addFiles({ file }, d.page(0), QPointF(200, 300)));
        plat::EventPump::endEvent();
        check(QPointF(200, 300));
        // Clearing first leaves the PDF bytes as the one thing to paste, with no file path behind
        // them.
        plat::Pasteboard::general().clearContents();
        plat::Pasteboard::general().setData(plat::PasteboardType::PDF, turned);
        ASSERT_TRUE(d.run(QStringLiteral("paste")));
        plat::EventPump::endEvent();
        check(pageBox.center());
    }
}

TEST_F(DropTest, FoldersRotatedPagesAndFilesThatAddNothing)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    // A file that cannot be read adds nothing, and the drop says so.
    EXPECT_FALSE(d.canvas->addFiles({ path(QStringLiteral("junk.bin")) }, d.page(0), QPointF(100, 100)));
    EXPECT_TRUE(d.page(0)->pageObjects().empty());

    // A real drop onto the page, and one with nothing usable.
    const QPointF onPage = d.canvas->pageRectInView(*d.page(0)).center();
    auto* mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(path(QStringLiteral("drop/picture.png"))) });
    QDropEvent drop(onPage, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The drop goes where the drag was accepted.
    QDragEnterEvent enter(onPage.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport, where Qt's scroll areas receive drags, so they reach the
    // canvas as a user's drag would.
    QApplication::sendEvent(d.canvas->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(d.canvas->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(d.page(0)->pageObjects().size(), 1u);
    // A drop event keeps a pointer to the mime data and not a copy, so the same object can serve
    // again with another file, and it must outlive the last event that uses it.
    mime->setUrls({ QUrl::fromLocalFile(path(QStringLiteral("junk.bin"))) });
    QDropEvent junk(onPage, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.canvas->viewport(), &junk);
    EXPECT_FALSE(junk.isAccepted());
    EXPECT_EQ(d.page(0)->pageObjects().size(), 1u);

    // A folder gives each of its files; on a turned page they turn back.
    d.page(0)->setRotation(90);
    ASSERT_TRUE(d.canvas->addFiles({ path(QStringLiteral("drop")) }, d.page(0), QPointF(300, 300)));
    plat::EventPump::endEvent();
    const auto objects = d.page(0)->pageObjects();
    // The picture dropped above and the three files in the folder make 4.
    ASSERT_EQ(objects.size(), 4u);
    // Object 0 was dropped before the page was turned, so the loop starts at 1 and relies on new
    // objects coming after older ones. The others carry -90 to cancel the page's 90. Casting to a
    // reference throws if an object is not a shape.
    for (qsizetype i = 1; i < objects.size(); ++i)
        EXPECT_EQ(dynamic_cast<VRL_Shape&>(*objects[i]).rotation(), -90);
    delete mime;
}

// A Word 97 document goes through its converter, which may take up to a
// minute: dropped on a page, it is read while the window goes on (the
// document shows its progress and takes no other long work), and its text
// box comes at the end as one undo step. Cancel stops the converter at once
// and adds nothing. (The converter here waits for a file before it starts.)
TEST_F(DropTest, AWordDocumentIsReadWithoutHoldingTheWindow)
{
    // The real converter has to be found before PATH changes; afterwards the same search would
    // find the script, which would then exec itself over and over.
    const QString realConverter = QStandardPaths::findExecutable(QStringLiteral("wvWare"));
    ASSERT_FALSE(realConverter.isEmpty()) << "run scripts/install-deps.sh (wv)";
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    const QString go = path(QStringLiteral("go")), started = path(QStringLiteral("started"));
    const QString converter = path(QStringLiteral("bin/wvWare"));
    // The script creates the "started" file to show that it runs, then polls for the "go" file, at
    // most 600 times 0.05 seconds, about 30 seconds. Then exec replaces the shell with the real
    // converter and passes the arguments on; the process id stays the same, so stopping that
    // process stops the converter too.
    ASSERT_TRUE(plat::testing::writeFile(converter,
        QStringLiteral("#!/bin/sh\ntouch '%1'\nn=0\nwhile [ ! -e '%2' ] && [ $n -lt 600 ]; do sleep 0.05; "
                       "n=$((n+1)); done\nexec '%3' \"$@\"\n")
            .arg(started, go, realConverter)
            .toUtf8()));
    // A newly written file need not be executable, and without this bit the script could not be
    // started as a program.
    QFile::setPermissions(converter, QFile::permissions(converter) | QFileDevice::ExeOwner);
    // PATH belongs to the whole process, so the old value is kept for the last line of the test.
    // The script's folder goes in front because the first match in PATH is the one used.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(path(QStringLiteral("bin"))) + ':' + oldPath);
    const QString doc = varnel::test::testDataPath(QStringLiteral("word/Report.doc"));

    OpenDocument& d = open({ QStringLiteral("One") });
    DocumentProgress* progress = d.doc->progress();
    // Waits in slices of 20 ms for up to 20 seconds. qWait keeps handling events, which a plain
    // sleep would hold up, and the final call to done() still counts a condition that came true in
    // the last slice.
    const auto waitUntil = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 20000)
            QTest::qWait(20);
        return done();
    };
    // sendEvent returns after the handlers have run and the mime data ends with this lambda, so
    // the canvas must have taken the file's path out of it by then, although the reading goes on
    // afterwards.
    const auto drop = [&] {
        const QPointF onPage = d.canvas->pageRectInView(*d.page(0)).center();
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(doc) });
        QDragEnterEvent enter(onPage.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.canvas->viewport(), &enter);
        QDropEvent event(onPage, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.canvas->viewport(), &event);
        return event.isAccepted();
    };

    // Cancelled while the converter runs: nothing is added, at once.
    ASSERT_TRUE(drop());
    EXPECT_TRUE(progress->longWindedOperationInProgress());
    // Waiting for the marker puts the cancel in the middle of a running conversion, not before the
    // process has started.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started); }));
    QElapsedTimer cancelled;
    cancelled.start();
    progress->setUserCancelRequested(true);
    EXPECT_TRUE(waitUntil([&] { return !progress->longWindedOperationInProgress(); }));
    // The "go" file does not exist yet, so a script left alone would hold on for about 30 seconds;
    // ending within 5 shows that nobody waited for it.
    EXPECT_LT(cancelled.elapsed(), 5000);
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
    // A cancelled read must not leave an empty undo step behind either.
    EXPECT_FALSE(d.undo().canUndo());

    // Read to its end: the window's events go on meanwhile; a second drop
    // waits its turn (refused with a beep).
    QFile::remove(started);
    ASSERT_TRUE(drop());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(started); }));
    bool ran = false;
    // A zero timer fires when the event loop next gets control, so the flag shows that events are
    // handled while the converter is held.
    QTimer::singleShot(0, [&] { ran = true; });
    QTest::qWait(100);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(progress->longWindedOperationInProgress());
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
    EXPECT_FALSE(drop());
    // This file releases the script, which now hands over to the real converter.
    ASSERT_TRUE(plat::testing::writeFile(go, "go"));
    ASSERT_TRUE(waitUntil([&] { return !d.page(0)->pageObjects().empty(); }));
    EXPECT_FALSE(progress->longWindedOperationInProgress());
    plat::EventPump::endEvent();
    const auto objects = d.page(0)->pageObjects();
    // A single object also shows that the drop refused in the meantime added nothing of its own.
    ASSERT_EQ(objects.size(), 1u);
    auto* box = dynamic_cast<VRL_TextBox*>(objects[0].get());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->plainText().contains(QStringLiteral("Quarterly Report")))
        << box->plainText().toStdString();
    d.undo().undo();
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
    qputenv("PATH", oldPath);
}

} // namespace

// A PNG pasted onto a page reaches the saved file lossless: written as a
// compressed bitmap with every pixel as it was, not as JPEG.
TEST_F(DropTest, APastedPngIsWrittenLossless)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    QImage picture(40, 30, QImage::Format_RGB32);
    // The red and green values stay within a byte without wrapping, at most 39 * 6 = 234 and 29 *
    // 8 = 232; the product used for blue can reach 1131, hence the remainder by 256.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256)); // sharp steps JPEG would blur
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    // With PNG bytes as the sole content, the paste has no other format to choose.
    plat::Pasteboard::general().clearContents();
    plat::Pasteboard::general().setData(plat::PasteboardType::PNG, png);
    ASSERT_TRUE(d.run(QStringLiteral("paste")));
    plat::EventPump::endEvent();
    ASSERT_EQ(d.page(0)->pageObjects().size(), 1u);
    const QString out = path(QStringLiteral("Pasted.pdf"));
    plat::Error error;
    ASSERT_TRUE(d.doc->writeToUrl(QUrl::fromLocalFile(out), QStringLiteral("com.adobe.pdf"), &error))
        << error.toString().toStdString();
    QProcess list;
    list.start(QStringLiteral("pdfimages"), { QStringLiteral("-list"), out });
    // waitForFinished also gives false when the program could not be started, so a machine without
    // it skips the test instead of failing. The skip leaves the test here, and the pixel
    // comparison below does not run either.
    if (!list.waitForFinished(30000) || list.exitCode() != 0)
        GTEST_SKIP() << "pdfimages did not run";
    const QString images = QString::fromUtf8(list.readAllStandardOutput());
    // The pattern reads one row of the list: type, width 40, height 30, colour space, components,
    // bits and encoding. The second "image" is the encoding of an ordinary bitmap; a JPEG would
    // show "jpeg" in that column.
    EXPECT_TRUE(images.contains(
        QRegularExpression(QStringLiteral("image\\s+40\\s+30\\s+\\w+\\s+\\d+\\s+\\d+\\s+image\\s"))))
        << images.toStdString();
    // The pixels themselves, as MuPDF extracts them.
    const QString dir = path(QStringLiteral("extracted"));
    // mutool extract writes into its working directory, so a folder of its own keeps other PNG
    // files out of the search.
    QDir().mkpath(dir);
    QProcess extract;
    extract.setWorkingDirectory(dir);
    extract.start(QStringLiteral("mutool"), { QStringLiteral("extract"), out });
    ASSERT_TRUE(extract.waitForFinished(30000));
    bool same = false;
    // The extractor picks the file names, so every PNG is tried and one match is enough.
    // Converting to RGB32 gives both images the same pixel layout before == compares them.
    for (const QString& name : QDir(dir).entryList({ QStringLiteral("*.png") }, QDir::Files)) {
        const QImage back(QDir(dir).filePath(name));
        same = same
            || (back.size() == picture.size() && back.convertToFormat(QImage::Format_RGB32) == picture);
    }
    EXPECT_TRUE(same) << "no extracted image equals the pasted one";
}
