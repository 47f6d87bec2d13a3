// Straightening a scanned page, from the window's menu and from a script,
// and a script's refresh of the canvas after the pages changed behind it.
// The scan is a text page turned 3 degrees clockwise, as an image.
#include "model/Leptonica.h"
#include "model/VRL_PDFPage.h"
#include "scripting/ScriptEngine.h"
#include "shapes/Shape.h"

#include "model/VRL_PDFDocument.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/undo/UndoManager.h"
#include "tests/app/ProgramWindow.h"
#include "tests/scripting/BatchEnvironment.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The skew of the page as it is drawn (its detached contents turned), found
// by the same measure as the page's own skew angle.
double skewOf(const VRL_PDFPage& page)
{
    // Grayscale8 stores one byte for each pixel, which matches the 8-bit image created below; the
    // white ground stands in for paper.
    const QImage drawn = page.imageRepresentationForBox(plat::PDFDisplayBox::Media, 1.0, QColor(Qt::white))
                             .convertToFormat(QImage::Format_Grayscale8);
    const VRL_LeptonicaApi* lept = VRL_leptonica();
    if (drawn.isNull() || !lept) {
        ADD_FAILURE() << "no page image or no Leptonica";
        // The failure added above does not stop the caller, and NaN also fails every EXPECT_NEAR
        // it reaches.
        return NAN;
    }
    PIX* pix = lept->create(drawn.width(), drawn.height(), 8);
    l_uint32* data = lept->getData(pix);
    const l_int32 wpl = lept->getWpl(pix);
    // Leptonica packs pixels into 32-bit words whose byte order depends on the machine, so the
    // macro places each byte; copying whole rows would shuffle the pixels on little-endian
    // machines. Rows are padded to full words: 595 pixels take 149 words, or 596 bytes. The cast
    // keeps the row offset from being computed in int.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            SET_DATA_BYTE(data + qint64(y) * wpl, x, drawn.constScanLine(y)[x]);
    l_float32 angle = 0, confidence = 0;
    // Only the angle, in degrees, is wanted. The returned image is a reference of its own and must
    // be destroyed as well as the source.
    PIX* straight = lept->findSkewAndDeskew(pix, 0, &angle, &confidence);
    lept->destroy(&straight);
    lept->destroy(&pix);
    return angle;
}

// Zero means either unturned contents or no detached shape at all, so the check after Undo holds
// whichever of the two states comes back.
double contentsAngle(const VRL_PDFPage& page)
{
    const auto* contents = dynamic_cast<const VRL_Shape*>(page.detachedContents().get());
    return contents ? contents->rotation() : 0.0;
}

// Opens a private copy of the scan in a program window and gives the script engine that same
// document, so menu, script and checks all work on one page and one undo history.
class ScannedPageInTheWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("Scan.pdf"));
        ASSERT_TRUE(QFile::copy(varnel::test::testDataPath(QStringLiteral("scan/skewed-text.pdf")), file));
        ASSERT_TRUE(program.open(file));
        plat::DocumentController::shared()->registerDocumentType({ QStringLiteral("com.adobe.pdf"),
            QStringLiteral("PDF Document"), { QStringLiteral("pdf") }, false, true });
        // The list has one document, which scripts reach as item(1) because they count from 1.
        engine.setDocumentSource([this] { return QList<PDFVarnelDocument*> { program.doc() }; });
        page = program.doc()->objectInPagesAtIndex(0);
        ASSERT_TRUE(page);
        um = program.doc()->undoManager();
    }

    // Members are destroyed in reverse order, so the folder, declared first, goes only after the
    // window that has its file open.
    QTemporaryDir dir;
    varnel::test::ProgramWindow program;
    VRL_ScriptEngine engine;
    std::shared_ptr<VRL_PDFPage> page;
    plat::UndoManager* um = nullptr;
};

} // namespace

TEST_F(ScannedPageInTheWindow, TheMenuAndAScriptStraightenTheShownPageAsOneUndoStep)
{
    // The sign is kept, because after each Undo the page must lean the same way again, not merely
    // by the same amount.
    const double skewed = skewOf(*page);
    ASSERT_NEAR(std::abs(skewed), 3.0, 0.5) << "the scan is measured as turned";
    // The page list picks at most the page shown: that page is the one.
    const auto picked = program.doc()->selectedPageIndexes();
    ASSERT_TRUE(picked.isEmpty() || picked == decltype(picked) { 0 });

    // Both ways run on the same page in turn, so the second one starts from what the first one's
    // Undo restored.
    struct Way
    {
        const char* name;
        std::function<void()> deskew;
    } ways[] = {
        { "menu",
            [&] {
                // A failed ASSERT leaves only this lambda, not the test; the wait after it then
                // runs into its time limit.
                ASSERT_TRUE(program.choose({ "Tools", "Rotate", "Deskew" }));
            } },
        { "script",
            [&] {
                const auto r = engine.run(QStringLiteral("app.documents.item(1).deskew()"));
                ASSERT_TRUE(r.ok) << r.errorNumber << " " << r.errorMessage.toStdString();
            } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const int steps = um->undoCount();
        way.deskew();
        // The deskew may go on after the command returns. Waiting for the new step and for the end
        // of the operation ensures that the count below would also show a surplus step.
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return um->undoCount() > steps && !program.doc()->longWindedOperationInProgress(); },
            60000));
        EXPECT_EQ(um->undoCount(), steps + 1);
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Deskew pages"));
        EXPECT_NEAR(skewOf(*page), 0.0, 0.5) << "turned by " << contentsAngle(*page);

        // Shortcuts are delivered to the active window, so it has to be active before the key is
        // sent.
        program.widget()->activateWindow();
        program.shortcut(QKeySequence::Undo);
        EXPECT_EQ(um->undoCount(), steps);
        EXPECT_DOUBLE_EQ(contentsAngle(*page), 0.0);
        // The drawn page and the page's own measure are checked separately, so a stale drawing or
        // a stale angle would each show up.
        EXPECT_NEAR(skewOf(*page), skewed, 0.2);
        EXPECT_NEAR(page->autoDeskewAngleForBox(plat::PDFDisplayBox::Media), skewed, 0.2);
    }
}

// A page resized behind the canvas's back (no notice of it reaches the
// view) keeps its former place until a script's refresh lays the view out
// again.
TEST_F(ScannedPageInTheWindow, RefreshLaysTheCanvasOutAfterAPageChangedBehindIt)
{
    VRL_PDFView* canvas = program.canvas();
    // With automatic scaling off and a factor of 1, a page's size in the view equals its size in
    // points, so the two can be compared directly.
    canvas->setAutoScales(false);
    canvas->setScaleFactor(1.0);
    plat::EventPump::endEvent();
    const QSizeF before = canvas->pageRectInView(*page).size();
    ASSERT_NEAR(before.width(), page->boundsForBox(plat::PDFDisplayBox::Media).width(), 1.0);

    page->setBoundsForBox(QRectF(0, 0, 300, 400), plat::PDFDisplayBox::Media);
    plat::EventPump::endEvent();
    // This is the precondition of the test: had the view already followed the change, the refresh
    // below would prove nothing.
    ASSERT_EQ(canvas->pageRectInView(*page).size(), before) << "the view was told of the change";

    const auto r = engine.run(QStringLiteral("app.documents.item(1).refresh()"));
    ASSERT_TRUE(r.ok) << r.errorNumber << " " << r.errorMessage.toStdString();
    // Ending the event lets any layout that was put off until then happen before the page is
    // measured.
    plat::EventPump::endEvent();
    const QSizeF after = canvas->pageRectInView(*page).size();
    EXPECT_NEAR(after.width(), 300, 1.0);
    EXPECT_NEAR(after.height(), 400, 1.0);
}

// A batch script that straightens the page and saves it writes the page
// straight: the deskew has ended when the command answers.
TEST(DeskewInABatchScript, TheSavedCopyHoldsTheStraightenedPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scan = dir.filePath(QStringLiteral("Scan.pdf"));
    ASSERT_TRUE(QFile::copy(varnel::test::testDataPath(QStringLiteral("scan/skewed-text.pdf")), scan));
    // QFile::copy carries the permissions over, so a read-only scan in the test data would give a
    // read-only copy.
    QFile::setPermissions(scan, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString straight = dir.filePath(QStringLiteral("Straight.pdf"));
    const QString script = dir.filePath(QStringLiteral("deskew.js"));
    // The save follows the deskew with no wait between them, so a command that answered too early
    // would write a page that still leans.
    ASSERT_TRUE(plat::testing::writeFile(script,
        QStringLiteral("var d = app.documents.item(1);\n"
                       "d.deskew();\n"
                       "d.save({File: '%1'});\n")
            .arg(straight)
            .toUtf8()));
    QProcess run;
    run.setProcessEnvironment(batchEnvironment(dir));
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), script, QStringLiteral("--no-window"), scan });
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    EXPECT_TRUE(plat::testing::qpdfCheck(straight).passed());
    const auto saved = VRL_PDFDocument::fromFile(straight);
    ASSERT_TRUE(saved && saved->pageCount() == 1);
    // The scan is measured again as a control: it must still lean by about 3 degrees, which shows
    // that the save left it alone and that the near-zero result for the copy comes from the
    // deskew.
    const auto original = VRL_PDFDocument::fromFile(scan);
    ASSERT_TRUE(original);
    EXPECT_NEAR(std::abs(skewOf(*original->varnelPageAtIndex(0))), 3.0, 0.5);
    EXPECT_NEAR(skewOf(*saved->varnelPageAtIndex(0)), 0.0, 0.5);
}
