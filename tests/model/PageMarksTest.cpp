/*
 * Checks the geometry of printer marks and page labels against numbers worked out by hand. The
 * drawing tests paint into a recording canvas, pick the recorded operations by kind and compare
 * shapes, pens and brushes in the order they were drawn, so a changed drawing order fails here
 * too. Coordinates have y pointing up: the top edge of a rectangle is its y plus its height. The
 * helpers that place bars and labels are also called directly, without painting.
 */
#include "model/PageMarks.h"
#include "model/PageLabelDrawing.h"
#include "model/PageText.h"

#include "platform/testing/RecordingPageCanvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

using plat::RecordedOperation;

// Gives the straight line from a path's first element to its last, in page coordinates. Elements
// in between are ignored, and the path must have at least one element.
QLineF segmentOf(const RecordedOperation& op)
{
    const QPainterPath p = op.transform.map(op.path);
    return QLineF(p.elementAt(0), p.elementAt(p.elementCount() - 1));
}

TEST(PrinterMarks, FinishingMarksContinueTheEdgesOutwards)
{
    plat::RecordingPageCanvas canvas;
    const QRectF r(100, 200, 300, 400);
    // Gap 5, lengths 15 across and 10 up. The top left corner is (100, 600), so the horizontal
    // mark ends at 100 - 5 = 95 and starts at 95 - 15 = 80, and the vertical one runs from 605 to
    // 615.
    VRL_PageMarks::drawFinishingMarksForBounds(canvas.painter(), r, 5, 15, 10, Qt::red, false, 0.25);
    auto ops = canvas.operations(RecordedOperation::Path);
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(segmentOf(ops[0]), QLineF(80, 600, 95, 600)); // top left, horizontal
    EXPECT_EQ(segmentOf(ops[1]), QLineF(100, 605, 100, 615)); // top left, vertical
    EXPECT_EQ(segmentOf(ops[7]), QLineF(400, 185, 400, 195)); // bottom right, vertical
    for (const auto& op : ops) {
        EXPECT_EQ(op.pen.color(), QColor(Qt::red));
        EXPECT_DOUBLE_EQ(op.pen.widthF(), 0.25);
    }
    // The line width is the painter's: nothing stays set afterwards.
    EXPECT_DOUBLE_EQ(canvas.painter().pen().widthF(), QPen().widthF());

    canvas.clear();
    VRL_PageMarks::drawFinishingMarksForBounds(canvas.painter(), r, 0, 15, 10, Qt::black, true, 1);
    ops = canvas.operations(RecordedOperation::Path);
    // With the flag set, four centre marks follow the eight corner marks. They lie on the edge
    // itself: 4 * 15 = 60 about x = 250, and 4 * 10 = 40 about y = 400.
    ASSERT_EQ(ops.size(), 12u);
    EXPECT_EQ(segmentOf(ops[0]), QLineF(85, 600, 100, 600)); // gap 0 starts at the corner
    EXPECT_EQ(segmentOf(ops[8]), QLineF(220, 600, 280, 600)); // top centre, four times as long
    EXPECT_EQ(segmentOf(ops[11]), QLineF(400, 380, 400, 420)); // right centre
}

TEST(PrinterMarks, RegistrationMarksHonourTheChosenPositions)
{
    VRL_PrinterMarkSettings s;
    s.trimMarkHorizontalInset = -4; // counts as 0
    const QRectF trim(0, 0, 200, 100);
    const auto points = VRL_PageMarks::registrationMarkPositions(trim, s);
    ASSERT_EQ(points.size(), 12);
    // Half of the 15 wide mark plus 5 gives 12.5; the inset of -4 must leave no trace in it.
    const double d = 15 / 2.0 + 5;
    EXPECT_EQ(points[0], QPointF(d, 100 + d));
    EXPECT_EQ(points[4], QPointF(200 + d, 50));
    EXPECT_EQ(points[10], QPointF(-d, 50));

    plat::RecordingPageCanvas canvas;
    // Bit i selects points[i], so these two bits stand for the top mark near the left corner and
    // the one halfway up the right edge.
    s.drawnRegistrationMarks = (1u << 0) | (1u << 4);
    VRL_PageMarks::drawRegistrationMarks(canvas.painter(), trim, s);
    const auto ellipses = canvas.operations(RecordedOperation::Ellipse);
    // Two marks: each a filled inner disc (a path) and a stroked outer circle.
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0].deviceBounds().center(), points[0]);
    EXPECT_EQ(ellipses[1].deviceBounds().center(), points[4]);
    EXPECT_TRUE(ellipses[0].antialiased);
}

TEST(PrinterMarks, AFilledInnerCircleGetsAWhiteCrossOfItsDiameter)
{
    VRL_PrinterMarkSettings s;
    s.registrationMarkColor = Qt::blue;
    plat::RecordingPageCanvas canvas;
    VRL_PageMarks::drawRegistrationMarkCenteredOnPoint(canvas.painter(), QPointF(50, 50), s);
    const auto paths = canvas.operations(RecordedOperation::Path);
    // The white cross has to come last, or the disc would paint over it.
    ASSERT_EQ(paths.size(), 3u); // disc, crosshair, white cross
    EXPECT_EQ(paths[0].brush.color(), QColor(Qt::blue));
    EXPECT_EQ(paths[1].deviceBounds(), QRectF(42.5, 42.5, 15, 15));
    EXPECT_FALSE(paths[1].antialiased);
    EXPECT_EQ(paths[2].pen.color(), QColor(Qt::white));
    EXPECT_EQ(paths[2].deviceBounds(), QRectF(47.5, 47.5, 5, 5));
    EXPECT_FALSE(canvas.painter().testRenderHint(QPainter::Antialiasing));
}

TEST(PrinterMarks, BarsFillTheirRectangleAndLongListsAreClipped)
{
    QList<QColor> colours;
    // Hues run from 0 to 280 in steps of 20, so no two colours are equal and a wrong cell order
    // shows.
    for (int i = 0; i < 15; ++i)
        colours << QColor::fromHsv(i * 20, 255, 255);
    plat::RecordingPageCanvas canvas;
    VRL_PageMarks::drawColorBarInRect(canvas.painter(), QRectF(0, 0, 120, 10), colours);
    auto rects = canvas.operations(RecordedOperation::Rects);
    // Cells are 10 long: 120 holds 12 of the 15 colours, and the gray bar's 110 holds 11.
    ASSERT_EQ(rects.size(), 12u);
    EXPECT_EQ(rects.back().deviceBounds(), QRectF(110, 0, 10, 10));
    canvas.clear();
    VRL_PageMarks::drawGrayBarInRect(canvas.painter(), QRectF(0, 0, 10, 110), colours);
    rects = canvas.operations(RecordedOperation::Rects);
    ASSERT_EQ(rects.size(), 11u);
    EXPECT_EQ(rects.front().deviceBounds(), QRectF(0, 0, 10, 10)); // first colour at the bottom
    EXPECT_EQ(rects.front().brush.color(), colours[0]);

    VRL_PrinterMarkSettings s;
    s.drawsTrimMarks = true;
    s.trimMarkHorizontalInset = 2;
    s.drawsRegistrationMarks = true;
    const QRectF trim(36, 36, 540, 720);
    // Gives (63, 763.5). The bar is 10 thick, so its middle lies 12.5 above the trim edge, level
    // with the registration marks' centres. The gray bar's middle is likewise 12.5 to the left;
    // its top ends 25 below the trim's, without the horizontal inset.
    EXPECT_EQ(VRL_PageMarks::colorBarRect(trim, s), QRectF(36 + 5 + 2 + 15 + 5, 756 + 7.5, 120, 10));
    EXPECT_EQ(VRL_PageMarks::grayBarRect(trim, s), QRectF(36 - 10 - 7.5, 756 - (5 + 15 + 5) - 110, 10, 110));
}

TEST(PageLabel, PlacementFollowsJustificationMarginsAndTheShownBox)
{
    VRL_PageLabelSettings s;
    s.mode = 2;
    s.oddPagesJustification = 0;
    s.evenPagesJustification = 1;
    s.horizontalMargin = 20;
    s.verticalMargin = 10;
    // Size 0 falls back to 12 points.
    s.fontSize = 0;
    const QRectF media(0, 0, 612, 792);
    const QRectF crop(36, 36, 540, 720);
    const QSizeF size = VRL_PageLabel::textSize(QStringLiteral("iv"), s);
    ASSERT_GT(size.width(), 0);
    EXPECT_DOUBLE_EQ(VRL_PageLabel::font(s).pointSizeF(), 12.0);
    // First listed page: odd-page justification (left), from the crop box.
    EXPECT_EQ(VRL_PageLabel::boundsForPageLabel("iv", s, 0, media, crop),
        QRectF(56, 46, size.width(), size.height()));
    // Second: right.
    EXPECT_EQ(VRL_PageLabel::boundsForPageLabel("iv", s, 1, media, crop),
        QRectF(36 + 540 - size.width() - 20, 46, size.width(), size.height()));
    // Not listed: even-page justification; at the top.
    s.mode = 1;
    // Centred text ignores the horizontal margin of 20; the vertical margin still counts, now
    // measured down from the top edge at 756.
    s.evenPagesJustification = 2;
    EXPECT_EQ(VRL_PageLabel::boundsForPageLabel("iv", s, -1, media, crop),
        QRectF(36 + (540 - size.width()) / 2, 36 + 720 - 10 - size.height(), size.width(), size.height()));
    EXPECT_EQ(VRL_PageLabel::boundsForPageLabel("", s, 0, media, crop), QRectF());
    s.fontName = QStringLiteral("No Such Font");
    EXPECT_EQ(
        VRL_PageLabel::font(s).family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST(PageLabel, DrawsTextOnABackdropOnePointLarger)
{
    VRL_PageLabelSettings s;
    s.mode = 2;
    s.opacity = 1;
    const QRectF media(0, 0, 612, 792);
    plat::RecordingPageCanvas canvas;
    VRL_PageLabel::drawPageLabel(canvas.painter(), QStringLiteral("7"), s, 0, media, media);
    const QRectF r = VRL_PageLabel::boundsForPageLabel("7", s, 0, media, media);
    const auto rects = canvas.operations(RecordedOperation::Rects);
    const auto texts = canvas.operations(RecordedOperation::Text);
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(rects[0].deviceBounds(), r.adjusted(-1, -1, 1, 1));
    EXPECT_EQ(rects[0].brush.color(), QColor(Qt::white));
    EXPECT_EQ(texts[0].text, QStringLiteral("7"));
    const QFontMetricsF metrics = VRL_pointMetrics(VRL_PageLabel::font(s));
    // The recorded origin is the baseline, which sits one descent above the label's bottom edge.
    EXPECT_NEAR(texts[0].transform.map(texts[0].origin).y(), r.y() + metrics.descent(), 1e-6);

    // Transparent backdrop: text only. Mode "No": nothing.
    canvas.clear();
    // Opacity belongs to the backdrop alone; the text is still drawn at 0.
    s.opacity = 0;
    VRL_PageLabel::drawPageLabel(canvas.painter(), QStringLiteral("7"), s, 0, media, media);
    EXPECT_TRUE(canvas.operations(RecordedOperation::Rects).empty());
    EXPECT_EQ(canvas.operations(RecordedOperation::Text).size(), 1u);
    canvas.clear();
    s.mode = 0;
    VRL_PageLabel::drawPageLabel(canvas.painter(), QStringLiteral("7"), s, 0, media, media);
    EXPECT_TRUE(canvas.operations().empty());
}

} // namespace
