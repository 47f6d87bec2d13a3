// Every picture of a page follows the page, and drawing one never asks for
// another: a page resized with its content scaled shows all of it in its
// new box (on screen and in the file, its annotations too) and keeps its
// source name; a polygon drawn on a page leaves the canvas idle; a turned
// page's thumbnail turns; a watermark that cannot draw says so as it is set
// and costs nothing to save.
#include "ProgramWindow.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "model/Watermark.h"
#include "pagetools/WatermarksController.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/AlternateItems.h"
#include "platform/ui/FormattedLineEdit.h"
#include "shapes/ShapeKinds.h"
#include "tests/support/AppearanceReaders.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using varnel::test::drag;
using varnel::test::ProgramWindow;

// Runs the event loop for that long.
void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    plat::EventPump::until([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// Chooses the menu bar's item found by its English title (the shown
// titles are dressed: "  Thumbnails", "DIN A5"): true when it was there and
// enabled.
bool chooseItem(ProgramWindow& w, const QStringList& path)
{
    QMenu* menu = plat::MenuBuilder::findMenu(w.window()->windowMenuBar(), path.mid(0, path.size() - 1));
    if (!menu)
        return false;
    emit menu->aboutToShow();
    // An item shown while Alt is held ("A5 (Scaling)"): the menu shows it
    // as it does when Alt goes down.
    if (path.constLast().endsWith(QStringLiteral(" (Scaling)")))
        plat::AlternateItems::forMenu(menu)->showAlternates(true);
    QAction* item = plat::MenuBuilder::findItem(menu, path.constLast());
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class PagesFollowTheirChanges : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // A copy of the corpus file in the test's folder (the corpus is never
    // written to); empty when the corpus lacks it.
    QString corpusCopy(const QString& name) const
    {
        const auto entry = varnel::test::corpusEntry(name);
        if (!entry)
            return {};
        const QString copy = dir.filePath(name);
        QFile::remove(copy);
        return QFile::copy(entry->path, copy) ? copy : QString();
    }
    // Chooses Tools ▸ Resize Pages ▸ series ▸ paper, accepts the resize sheet
    // when it shows, and waits for the document to be read back.
    static bool resize(ProgramWindow& w, const QString& series, const QString& paper)
    {
        if (!chooseItem(w, { QStringLiteral("Tools"), QStringLiteral("Resize Pages"), series, paper })) {
            ADD_FAILURE() << "no " << paper.toStdString() << " in Tools > Resize Pages > "
                          << series.toStdString();
            return false;
        }
        varnel::test::acceptShownDialog(1000);
        plat::EventPump::endEvent();
        return w.doc()->waitForBackgroundWork(120000)
            && plat::EventPump::until([&] { return !w.doc()->isBusy(); }, 120000);
    }
    QString save(ProgramWindow& w, const QString& name) const
    {
        const QString path = dir.filePath(name);
        plat::Error error;
        if (!w.doc()->writeToUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error)) {
            ADD_FAILURE() << error.toString().toStdString();
            return {};
        }
        return path;
    }
    QTemporaryDir dir;
};

// A4 to A5 with the content scaled: the page's whole text shows in MuPDF's
// and poppler's reading of the saved file (lines keep their first letters),
// and a name the user gave the page's source stays as it was typed, resize
// after resize.
TEST_F(PagesFollowTheirChanges, AScaledResizeShowsTheWholePageAndKeepsSourceNames)
{
    VARNEL_REQUIRE_CORPUS();
    const QString path = corpusCopy(QStringLiteral("latex-minimal-document.pdf"));
    if (path.isEmpty())
        GTEST_SKIP() << "the corpus has no latex-minimal-document.pdf";
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    const auto before = VRL_PDFPage::cast(w.canvas()->document()->pageAtIndex(0));
    ASSERT_TRUE(before);
    before->setSourceName(QStringLiteral("Custom"));
    const QString original = varnel::test::mutoolPageText(path);
    ASSERT_TRUE(original.contains(QStringLiteral("Loremipsum"))) << original.toStdString();

    ASSERT_TRUE(resize(w, QStringLiteral("A Series"), QStringLiteral("A5 (Scaling)")));
    auto page = VRL_PDFPage::cast(w.canvas()->document()->pageAtIndex(0));
    ASSERT_TRUE(page);
    const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
    EXPECT_NEAR(media.width(), 419.53, 0.1);
    EXPECT_NEAR(media.height(), 595.28, 0.1);
    EXPECT_EQ(page->sourceName(), QStringLiteral("Custom"));

    const QString saved = save(w, QStringLiteral("A5.pdf"));
    ASSERT_FALSE(saved.isEmpty());
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    // Each reader finds the text it found on the A4 page: none of it lies
    // off the A5 page.
    for (const QString& text :
        { varnel::test::mutoolPageText(saved), varnel::test::popplerPageText(saved) }) {
        EXPECT_TRUE(text.contains(QStringLiteral("Loremipsumdolorsitamet"))) << text.toStdString();
        EXPECT_GE(text.size(), original.size() - 2) << text.toStdString();
    }

    // A second resize keeps the name too.
    ASSERT_TRUE(resize(w, QStringLiteral("A Series"), QStringLiteral("A4 (Scaling)")));
    page = VRL_PDFPage::cast(w.canvas()->document()->pageAtIndex(0));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->sourceName(), QStringLiteral("Custom"));
}

// The line annotation of a page scaled into A5 is moved and scaled with the
// content in the saved file: it lies inside the new page, as large as the
// content around it became.
TEST_F(PagesFollowTheirChanges, AScaledResizeMovesTheAnnotationsWithTheContent)
{
    VARNEL_REQUIRE_CORPUS();
    const QString path = corpusCopy(QStringLiteral("annotation-line.pdf"));
    if (path.isEmpty())
        GTEST_SKIP() << "the corpus has no annotation-line.pdf";
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    const auto first = w.canvas()->document()->pageAtIndex(0);
    const QRectF oldMedia = first->boundsForBox(plat::PDFDisplayBox::Media);
    QRectF oldLine;
    for (const auto& a : first->annotations())
        if (a->type() == QStringLiteral("Line"))
            oldLine = a->bounds();
    ASSERT_FALSE(oldLine.isEmpty()) << "the file has a line annotation";

    ASSERT_TRUE(resize(w, QStringLiteral("A Series"), QStringLiteral("A5 (Scaling)")));
    const QString saved = save(w, QStringLiteral("A5.pdf"));
    ASSERT_FALSE(saved.isEmpty());
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto back = plat::PDFDocument::fromFile(saved);
    ASSERT_TRUE(back);
    const auto page = back->pageAtIndex(0);
    const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
    const double scale = std::min(media.width() / oldMedia.width(), media.height() / oldMedia.height());
    ASSERT_LT(scale, 0.9);
    QRectF line;
    for (const auto& a : page->annotations())
        if (a->type() == QStringLiteral("Line"))
            line = a->bounds();
    ASSERT_FALSE(line.isEmpty());
    EXPECT_TRUE(media.adjusted(-1, -1, 1, 1).contains(line))
        << "line at " << line.x() << "," << line.y() << " " << line.width() << "x" << line.height();
    EXPECT_NEAR(line.width(), oldLine.width() * scale, 1.0);
    EXPECT_NEAR(line.height(), oldLine.height() * scale, 1.0);
    // Where the content went: the old page's corner to the new one's, scaled
    // about the centre.
    const QPointF expected = media.center() + (oldLine.center() - oldMedia.center()) * scale;
    EXPECT_NEAR(line.center().x(), expected.x(), 1.5);
    EXPECT_NEAR(line.center().y(), expected.y(), 1.5);
}

// A polygon drawn with Tools ▸ Static Annotations ▸ Add Polygon shows, and
// the canvas and the thumbnails are idle afterwards: drawing the page never
// asks for another drawing. Undo and Redo leave them idle too.
TEST_F(PagesFollowTheirChanges, APolygonLeavesTheCanvasIdle)
{
    const QString path = dir.filePath(QStringLiteral("Page.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("Polygon page") })));
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(
        chooseItem(w, { QStringLiteral("View"), QStringLiteral("Lists"), QStringLiteral("Thumbnails") }));
    plat::PDFThumbnailView* thumbs = w.window()->thumbnailView();
    ASSERT_TRUE(thumbs);
    VRL_PDFView* canvas = w.canvas();
    canvas->setScaleFactor(1.0);
    const auto page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    canvas->goToPage(page);
    plat::EventPump::endEvent();

    ASSERT_TRUE(w.choose(
        { QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Polygon") }));
    const QPointF at = canvas->pageRectInView(*page).topLeft() + QPointF(150, 150);
    drag(canvas->viewport(), at, at + QPointF(120, 100));
    std::shared_ptr<VRL_Polygon> polygon;
    for (const auto& object : page->pageObjects())
        if (auto p = std::dynamic_pointer_cast<VRL_Polygon>(object))
            polygon = p;
    ASSERT_TRUE(polygon) << "the drag made a polygon";

    auto idle = [&](const char* when) {
        // What the change asked for is drawn first.
        plat::EventPump::until(
            [&] { return canvas->pendingRenders() == 0 && thumbs->pendingThumbnails() == 0; }, 10000);
        runEventsFor(300);
        PaintCounter canvasPaints(canvas->viewport());
        PaintCounter thumbnailPaints(thumbs->viewport());
        runEventsFor(1000);
        EXPECT_LE(canvasPaints.paints, 2) << when << ": the canvas keeps painting";
        EXPECT_LE(thumbnailPaints.paints, 2) << when << ": the thumbnails keep painting";
        EXPECT_EQ(canvas->pendingRenders(), 0) << when;
        EXPECT_EQ(thumbs->pendingThumbnails(), 0) << when;
    };
    idle("after the drag");
    // The polygon is on the page image the canvas shows.
    const QImage shot = canvas->viewport()->grab().toImage();
    const QRectF drawn = canvas->pageSpace(*page).rectToView(polygon->bounds());
    int ink = 0;
    for (int y = int(drawn.top()) + 3; y < int(drawn.bottom()) - 3; ++y)
        for (int x = int(drawn.left()) + 3; x < int(drawn.right()) - 3; ++x)
            if (shot.rect().contains(x, y) && QColor(shot.pixel(x, y)).lightness() < 200)
                ++ink;
    EXPECT_GT(ink, 20) << "the polygon shows on the canvas";

    w.shortcut(QKeySequence::Undo);
    plat::EventPump::endEvent();
    idle("after Undo");
    w.shortcut(QKeySequence::Redo);
    plat::EventPump::endEvent();
    idle("after Redo");
}

// A page turned with Ctrl+R after its thumbnail was clicked: its thumbnail
// turns too, and turns back with Undo.
TEST_F(PagesFollowTheirChanges, ATurnedPagesThumbnailTurns)
{
    VARNEL_REQUIRE_CORPUS();
    QString path = corpusCopy(QStringLiteral("geotopo-book-117-pages.pdf"));
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Book.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf(
                { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") })));
    }
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(
        chooseItem(w, { QStringLiteral("View"), QStringLiteral("Lists"), QStringLiteral("Thumbnails") }));
    plat::PDFThumbnailView* thumbs = w.window()->thumbnailView();
    ASSERT_TRUE(thumbs && thumbs->isVisible());
    const auto document = w.canvas()->document();
    const auto page = document->pageAtIndex(1);
    auto thumbnail = [&] {
        (void)thumbs->viewport()->grab();
        plat::EventPump::until([&] { return thumbs->pendingThumbnails() == 0; }, 20000);
        return thumbs->thumbnailForPage(page.get());
    };
    auto upright = [](const QImage& image) { return !image.isNull() && image.height() > image.width(); };
    auto turned = [](const QImage& image) { return !image.isNull() && image.width() > image.height(); };
    ASSERT_TRUE(plat::EventPump::until([&] { return upright(thumbnail()); }, 20000));

    QListWidgetItem* item = thumbs->item(1);
    ASSERT_TRUE(item);
    QTest::mouseClick(
        thumbs->viewport(), Qt::LeftButton, Qt::NoModifier, thumbs->visualItemRect(item).center());
    plat::EventPump::endEvent();
    ASSERT_EQ(thumbs->selectedPages().size(), 1u);
    ASSERT_EQ(thumbs->selectedPages().front(), page);
    w.shortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    plat::EventPump::endEvent();
    ASSERT_EQ(page->rotation(), 90) << "the page turned";
    EXPECT_TRUE(plat::EventPump::until([&] { return turned(thumbnail()); }, 20000))
        << "the turned page's thumbnail turns";

    w.shortcut(QKeySequence::Undo);
    plat::EventPump::endEvent();
    ASSERT_EQ(page->rotation(), 0);
    EXPECT_TRUE(plat::EventPump::until([&] { return upright(thumbnail()); }, 20000))
        << "Undo turns the thumbnail back";
}

// A text watermark tiled in tiles too small for a line of it: the
// Watermarks sheet says it draws nothing as the size is set, and saving the
// document costs no more than saving it without the watermark would.
TEST_F(PagesFollowTheirChanges, AWatermarkThatCannotDrawSaysSoAndCostsNothing)
{
    QStringList texts;
    for (int i = 1; i <= 40; ++i)
        texts << QStringLiteral("Page %1").arg(i);
    const QString path = dir.filePath(QStringLiteral("Pages.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf(texts)));
    ProgramWindow w;
    ASSERT_TRUE(w.open(path));
    ASSERT_TRUE(w.choose({ QStringLiteral("Tools"), QStringLiteral("Watermarks…") }));
    VRL_WatermarksController* sheet = varnel::test::shownWidget<VRL_WatermarksController>();
    ASSERT_TRUE(sheet);
    auto* add = sheet->findChild<QPushButton*>(QStringLiteral("nameButton"));
    auto* sizing = sheet->findChild<QComboBox*>(QStringLiteral("watermarkSizingModePopupButton"));
    auto* width = sheet->findChild<plat::FormattedLineEdit*>(QStringLiteral("watermarkWidthTextField"));
    auto* height = sheet->findChild<plat::FormattedLineEdit*>(QStringLiteral("watermarkHeightTextField"));
    auto* note = sheet->findChild<QLabel*>(QStringLiteral("watermarkDrawsNothingNote"));
    auto* ok = sheet->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_TRUE(add && sizing && width && height && ok);
    QTest::mouseClick(add, Qt::LeftButton);
    plat::EventPump::endEvent();
    ASSERT_TRUE(sheet->selectedWatermark());
    ASSERT_TRUE(note) << "the sheet has a place to say a watermark draws nothing";
    EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    sizing->setCurrentIndex(VRLWatermarkSizeTile);
    for (plat::FormattedLineEdit* field : { width, height }) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("6 pt"));
        // Tab: Return would choose the sheet's OK.
        QTest::keyClick(field, Qt::Key_Tab);
        plat::EventPump::endEvent();
    }
    const auto watermark = sheet->selectedWatermark();
    ASSERT_LT(watermark->width(), 10.0);
    ASSERT_LT(watermark->height(), 10.0);
    ASSERT_EQ(watermark->sizingMode(), VRLWatermarkSizeTile);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("draws nothing"))) << note->text().toStdString();
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(plat::EventPump::until([&] { return !sheet->isVisible(); }));
    ASSERT_EQ(w.doc()->watermarks().size(), 1);

    QElapsedTimer timer;
    timer.start();
    const QString saved = save(w, QStringLiteral("Saved.pdf"));
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_LT(timer.elapsed(), 4000) << "saving 40 pages with a watermark that draws nothing";
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    EXPECT_TRUE(varnel::test::popplerPageText(saved).contains(QStringLiteral("Page1")));
}

} // namespace
