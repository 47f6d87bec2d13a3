// Printer's marks and bars: which strokes each slot gets, dashes, where
// registration marks and bars go, painting onto a canvas and into a file.
#include "ImpositionTestSupport.h"
#include "imposition/ImposedWriter.h"
#include "imposition/SheetSideMarks.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "platform/testing/TestFiles.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace imptest;

namespace {

// Makes the strokes, circles and tint cells around slots, compares their number, place and look,
// then paints them and writes them into a real PDF. The fixture's slot() lays the document out
// again and collects the marks of one slot on the first side, while registration marks and bars
// are made for a whole side. Pages are stretched to fill their slots, so marks that follow the
// content stand at the slot's edges.
struct Marked
{
    std::shared_ptr<VRL_ImpositionTemplate> t = std::make_shared<VRL_ImpositionTemplate>();
    VRL_ImposedPDFDocument d;

    Marked(quint16 rows, quint16 columns, QSizeF sheet)
    {
        t->setRowsColumns(rows, columns);
        t->setSheetSize(sheet);
        t->setContentFit(2);
        d.setSourceDocument(pages(qint64(rows) * columns * 2));
        d.setImpositionTemplate(t);
    }
    std::vector<MarkShape> slot(size_t index, bool trim)
    {
        EXPECT_TRUE(d.layoutImposition().ok());
        std::vector<MarkShape> out;
        SheetSideMarks::slotMarks(out, *d.sheetSideAtIndex(0)->slotAtIndex(index), trim);
        return out;
    }
};

std::vector<QLineF> lines(const std::vector<MarkShape>& marks)
{
    std::vector<QLineF> l;
    for (const MarkShape& m : marks)
        l.push_back(m.line);
    return l;
}

} // namespace

TEST(Marks, SlotMarksStayOutOfTouchingSlots)
{
    // 2 x 2 slots of 300 x 200 on a 600 x 400 sheet; marks 10 long, no gaps.
    Marked m(2, 2, QSizeF(600, 400));
    // A full set is eight strokes, two at each corner. The right and lower sides of slot 0 touch
    // other slots, so only the strokes to its left and above it remain. Slot 3 is the opposite
    // corner.
    EXPECT_EQ(lines(m.slot(0, false)),
        std::vector<QLineF>(
            { { -10, 400, 0, 400 }, { -10, 200, 0, 200 }, { 0, 400, 0, 410 }, { 300, 400, 300, 410 } }));
    EXPECT_EQ(lines(m.slot(3, false)),
        std::vector<QLineF>(
            { { 600, 200, 610, 200 }, { 600, 0, 610, 0 }, { 300, -10, 300, 0 }, { 600, -10, 600, 0 } }));
    m.t->setForcesInnerBleedMarks(true);
    EXPECT_EQ(m.slot(0, false).size(), 8u);
    m.t->setForcesInnerBleedMarks(false);
    m.t->setDrawsCenterBleedMarks(true);
    // Eight again, but made up differently: the four outer strokes plus the four centre ones.
    EXPECT_EQ(m.slot(0, false).size(), 8u); // four centre strokes whatever the sides

    // Column groups of 1: room for marks when the gutter holds 2 gaps and a vertical length.
    struct Case
    {
        double gutter, gap, horizontalLength;
        size_t middleStrokes;
    };
    // The room needed is 2 x 3 + 10 = 16. With a gutter of 15 the middle slot keeps only the four
    // strokes above and below it. 16 is just enough, and the horizontal length of 30 makes no
    // difference.
    for (const Case& c : { Case { 20, 3, 10, 8 }, Case { 15, 3, 10, 4 }, Case { 16, 3, 30, 8 } }) {
        Marked g(1, 3, QSizeF(900, 200));
        g.t->setColumnGroupingBy(1);
        g.t->setHorizontalInterGroupGutter(c.gutter);
        g.t->setBleedMarkHorizontalGap(c.gap);
        g.t->setBleedMarkHorizontalLength(c.horizontalLength);
        EXPECT_EQ(g.slot(1, false).size(), c.middleStrokes) << c.gutter << " " << c.horizontalLength;
    }
}

TEST(Marks, TrimMarksBetweenSlotsAreDashed)
{
    Marked m(3, 3, QSizeF(900, 900));
    m.t->setForcesInnerTrimMarks(true);
    auto middle = m.slot(4, true);
    // The size comes first because all_of is true for an empty list too.
    ASSERT_EQ(middle.size(), 8u);
    EXPECT_TRUE(std::all_of(middle.begin(), middle.end(), [](const MarkShape& s) { return s.dashed; }));
    // The corner slot: its outer lines solid, the four strokes on its inner lines dashed.
    const auto corner = m.slot(0, true);
    EXPECT_EQ(std::count_if(corner.begin(), corner.end(), [](const MarkShape& s) { return s.dashed; }), 4);
    m.t->setForcesSolidTrimMarks(true);
    middle = m.slot(4, true);
    EXPECT_TRUE(std::none_of(middle.begin(), middle.end(), [](const MarkShape& s) { return s.dashed; }));
}

TEST(Marks, RegistrationMarksAndBars)
{
    Marked m(1, 1, QSizeF(612, 842));
    m.t->setSheetMarginsOddPages(QRectF(36, 36, 36, 36));
    m.t->setBasesMarksOnSlotBounds(true);
    m.t->setDrawsRegistrationMarks(true);
    m.t->setRegistrationMarkPageGap(5);
    m.t->setRegistrationMarkTrimMarkGap(4);
    m.t->setFillsRegistrationMarksInnerCircle(true);
    ASSERT_TRUE(m.d.layoutImposition().ok());
    const VRL_SheetSide& side = *m.d.sheetSideAtIndex(0);
    std::vector<MarkShape> none;
    SheetSideMarks::registrationMarks(none, side);
    EXPECT_TRUE(none.empty());

    m.t->setDrawnRegistrationMarks(2048);
    std::vector<MarkShape> one;
    // The template is read when the marks are made, so the same side now gives a mark without a
    // new layout.
    SheetSideMarks::registrationMarks(one, side);
    ASSERT_EQ(one.size(), 6u); // two circles, crosshair, white cross
    // The mark is 15 wide. It stands 5 left of the slot's edge at 36, so its centre is at 36 - 5 -
    // 7.5 = 23.5, and 4 below the slot's top at 842 - 36 = 806, so at 806 - 4 - 7.5 = 794.5.
    EXPECT_EQ(one[0].rect.center(), QPointF(23.5, 794.5));
    EXPECT_TRUE(one[0].fill);
    EXPECT_EQ(one[4].color, QColor(Qt::white));
    EXPECT_EQ(one[4].line.length(), m.t->registrationMarkInnerCircleDiameter());

    // No mark is chosen any more, but marks stay switched on, so the bars still leave 15 + 4 = 19
    // free at the corner.
    m.t->setDrawnRegistrationMarks(0);
    m.t->setDrawsColorBar(true);
    m.t->setDrawsGrayBar(true);
    m.t->setTintBarSquareSize(10);
    m.t->setTintBarPageGap(2);
    std::vector<MarkShape> bars;
    SheetSideMarks::bars(bars, side);
    ASSERT_EQ(bars.size(), 23u);
    EXPECT_EQ(bars[0].rect, QRectF(36 + 15 + 4, 808, 10, 10)); // after the registration-mark room
    EXPECT_EQ(bars[1].color, QColor::fromRgbF(1, 0, 0));
    // Twelve colour cells come before the eleven grey ones. The grey bar is at x = 36 - 2 - 10 =
    // 24, and its 110 of height ends 19 below the slot's top at 806.
    EXPECT_EQ(bars[12].rect, QRectF(24, 806 - 19 - 110, 10, 10)); // the grey bar, from the bottom up
    m.t->setTintBarSquareSize(0);
    bars.clear();
    SheetSideMarks::bars(bars, side);
    EXPECT_TRUE(std::all_of(bars.begin(), bars.end(), [](const MarkShape& s) { return s.rect.isEmpty(); }));
}

TEST(Marks, PaintedOnACanvasAndWrittenIntoTheFile)
{
    Marked m(1, 2, QSizeF(600, 400));
    m.t->setDrawsTrimMarks(true);
    m.t->setDrawsColorBar(true);
    m.t->setTintBarSquareSize(20);
    m.t->setTintBarPageGap(5);
    m.t->setBasesMarksOnSlotBounds(true);
    m.t->setSheetMarginsOddPages(QRectF(40, 40, 40, 60));
    m.t->setSheetMarginsEvenPages(QRectF(40, 40, 40, 60));
    ASSERT_TRUE(m.d.layoutImposition().ok());
    const auto marks = SheetSideMarks::marksForSheetSide(*m.d.sheetSideAtIndex(0));
    plat::RecordingPageCanvas canvas;
    SheetSideMarks::paint(canvas.painter(), marks);
    const auto& ops = canvas.operations();
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                  [](const auto& o) { return o.kind == plat::RecordedOperation::Lines; }),
        std::count_if(
            marks.begin(), marks.end(), [](const MarkShape& s) { return s.kind == MarkShape::Line; }));
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                  [](const auto& o) { return o.kind == plat::RecordedOperation::Rects; }),
        12);

    QTemporaryDir dir;
    const QString src = dir.filePath("src.pdf"), out = dir.filePath("marked.pdf");
    ASSERT_TRUE(plat::testing::writeFile(src, plat::testing::makePdf({ "1", "2", "3", "4" })));
    // The pages so far were boxes without content. Writing needs a real PDF behind them, and a new
    // source needs a new layout.
    m.d.setSourceDocument(ImpositionSource::fromDocument(plat::PDFDocument::fromFile(src)));
    ASSERT_TRUE(m.d.layoutImposition().ok());
    const auto snapshot = ImposedWriter::snapshot(m.d);
    ASSERT_TRUE(snapshot.ok());
    ASSERT_TRUE(ImposedWriter::write(*snapshot.value, out).ok());
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
    QProcess p;
    // At 72 dots per inch one pixel is one point, so sheet coordinates serve as pixel positions.
    // mutool replaces %d with the page number.
    p.start("mutool", { "draw", "-q", "-r", "72", "-o", dir.filePath("sheet%d.png"), out, "1" });
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage image(dir.filePath("sheet1.png"));
    ASSERT_FALSE(image.isNull());
    // The second cell of the colour bar (red), 5 points above the first slot (y down in the image).
    const QColor red = image.pixelColor(40 + 20 + 10, 400 - (340 + 5 + 10));
    EXPECT_GT(red.red(), 200);
    // White paper would pass the check on red, so the low green is what tells the cell from it.
    EXPECT_LT(red.green(), 60);
}
