// Hairline frames and handle fills drawn as pixel fills on screen light the
// same pixels as the painter's strokes and fills, and the overlays drawn
// that way look exactly as the same overlays drawn step by step.
#include "canvas/PixelRects.h"

#include "CanvasTestSupport.h"
#include "canvas/HandleStamps.h"
#include "canvas/PageOverlays.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "shapes/Line.h"
#include "shapes/ShapeKinds.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

using Op = plat::RecordedOperation;

namespace {

// The size is in device pixels while painters on the image work in units divided by the ratio: 300
// pixels at ratio 2 cover 150 units. The fill is opaque and differs in each channel, so a
// translucent or multiplied colour laid on it leaves its own trace.
QImage blank(QSize pixels, double ratio, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(pixels, format);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(40, 90, 160));
    return image;
}

// Page contents of every colour and some translucency under the overlays.
QImage busy(QSize pixels, QImage::Format format)
{
    QImage image = blank(pixels, 1, format);
    QPainter painter(&image);
    // The fixed seed keeps the picture the same from run to run, so a failure can be repeated.
    // Alpha runs from 1 to 255, because the upper end of bounded() is exclusive.
    QRandomGenerator random(11);
    for (int i = 0; i < 400; ++i)
        painter.fillRect(QRect(random.bounded(pixels.width()), random.bounded(pixels.height()),
                             random.bounded(1, 90), random.bounded(1, 90)),
            QColor(random.bounded(256), random.bounded(256), random.bounded(256), random.bounded(1, 256)));
    return image;
}

// A cosmetic pen of width 0 stays one device pixel wide whatever the transform, which is the line
// that addFrame() has to reproduce at each zoom.
QPen hairline(const QColor& color)
{
    QPen pen(color);
    pen.setWidthF(0);
    pen.setCosmetic(true);
    return pen;
}

// Where two images differ, for the failure message.
QString firstDifference(const QImage& a, const QImage& b)
{
    // Rows are searched from the top and the first mismatch ends the search, with both colours in
    // hexadecimal. The size is taken from the first image, so the two must be equally large. Equal
    // images give an empty string.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1, %2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

// The recorded steps drawn on the image as the painter draws them.
void replay(const std::vector<Op>& ops, QImage& image)
{
    QPainter painter(&image);
    // Each step carries its whole painter state, so everything is set anew and nothing leaks from
    // one step to the next.
    for (const Op& op : ops) {
        // Drops the clip of the previous step; without this an unclipped step would be cut by it.
        painter.setClipping(false);
        if (op.clipped) {
            // The recorded clip is in the coordinates of the image, so it has to be set under the
            // identity transform. The step's own transform, set afterwards, no longer moves it.
            painter.resetTransform();
            painter.setClipPath(op.clip);
        }
        painter.setWorldTransform(op.transform);
        painter.setPen(op.pen);
        painter.setBrush(op.brush);
        painter.setOpacity(op.opacity);
        painter.setRenderHint(QPainter::Antialiasing, op.antialiased);
        switch (op.kind) {
        case Op::Rects:
            // A step without a pen is a plain fill; one with a pen goes through drawRect(), which
            // draws outline and brush together. Either way the path is taken as one rectangle, its
            // bounding box.
            if (op.pen.style() == Qt::NoPen)
                painter.fillRect(op.path.boundingRect(), op.brush);
            else
                painter.drawRect(op.path.boundingRect());
            break;
        case Op::Path:
            painter.drawPath(op.path);
            break;
        case Op::Ellipse:
            // Handle circles, stamped one by one as the overlays stamp them at once.
            VRL_HandleStamps::drawCircles(painter, { op.area }, op.pen, op.brush);
            break;
        default:
            // FAIL() leaves the function it stands in and needs a void return type. The calling
            // test is marked as failed but runs on to its image comparison.
            FAIL() << "unexpected step " << op.kind;
        }
    }
}

} // namespace

TEST(PixelRects, FramesAndFillsLightThePixelsOfStrokesAndFills)
{
    // Random rectangles on whole, half and any coordinates, some narrow, some
    // reaching off the image; zooms, mirrored or not, pixel ratios, opaque
    // and translucent colours, with and without a clip.
    QRandomGenerator random(7);
    // Takes a value below the range and in about a third of the cases each rounds it to a whole,
    // rounds it to a half, or leaves it. For example 12.3 becomes 12, 12.5 (24.6 rounds to 25,
    // halved) or stays 12.3. Whole and half values are where the rounding of pixel edges is
    // decided.
    auto coordinate = [&random](double range) {
        const double v = random.bounded(range);
        switch (random.bounded(3)) {
        case 0:
            return std::round(v);
        case 1:
            return std::round(v * 2) / 2;
        default:
            return v;
        }
    };
    const QColor colors[]
        = { QColor(Qt::red), QColor::fromRgbF(1, 0, 0, 0.6f), VRL_PageOverlays::handleFillColor() };
    // Both count the fast attempts, 4800 in all: 2 ratios, 4 scales, 2 directions, 150 rectangles,
    // frame and fill. The check at the end therefore asks for more than 3200 that were really
    // filled.
    int filled = 0, fallbacks = 0;
    for (double ratio : { 1.0, 2.0 }) {
        for (double scale : { 0.5, 1.0, 1.5, 4.0 }) {
            for (bool mirrored : { false, true }) {
                SCOPED_TRACE(QStringLiteral("ratio %1 scale %2 mirrored %3")
                                 .arg(ratio)
                                 .arg(scale)
                                 .arg(mirrored)
                                 .toStdString());
                // The mirrored transform turns y upwards: at scale 4, y = 10 lands at 60 - 40 =
                // 20. In the other one the shift is applied before the scale, so at scale 4 the
                // point 10, 10 lands at 32, 36.
                const QTransform toView = mirrored ? QTransform(scale, 0, 0, -scale, 3, 60)
                                                   : QTransform::fromScale(scale, scale).translate(-2, -1);
                for (int i = 0; i < 150; ++i) {
                    // Positions begin at -5, so some rectangles start outside the image. The size
                    // is divided by the scale to stay below 30 units in the view at every zoom.
                    const QRectF rect(coordinate(40) - 5, coordinate(40) - 5, coordinate(30 / scale),
                        coordinate(30 / scale));
                    // Colours repeat every three rectangles and clips every four, so all twelve
                    // pairings come round.
                    const QColor color = colors[i % 3];
                    const bool clipped = i % 4 == 0;
                    // Draws one rectangle on a fresh image, either as pixel fills or with the
                    // painter. When the pixel way declines, control falls through to the painter,
                    // as a caller would do it. A declined call must therefore leave the image
                    // untouched, or the translucent colours would be laid down twice and show in
                    // the comparison.
                    auto draw = [&](bool pixels, bool frame) {
                        QImage image = blank(QSize(int(150 * ratio), int(150 * ratio)), ratio);
                        QPainter painter(&image);
                        // Set before the world transform, so the clip is in view units and does
                        // not zoom with the rectangle. Its left edge at 10.5 cuts through a pixel
                        // at ratio 1 and falls between pixels, at 21, at ratio 2.
                        if (clipped)
                            painter.setClipRect(QRectF(10.5, 7, 30, 20));
                        painter.setWorldTransform(toView, true);
                        const QPen pen = hairline(color);
                        if (pixels) {
                            VRL_PixelRects rects(painter);
                            EXPECT_TRUE(rects.active());
                            const bool added
                                = frame ? rects.addFrame(rect, color) : rects.addFill(rect, color);
                            (added ? filled : fallbacks) += 1;
                            if (added)
                                return image;
                        }
                        if (frame) {
                            painter.setPen(pen);
                            painter.setBrush(Qt::NoBrush);
                            painter.drawRect(rect);
                        } else {
                            painter.fillRect(rect, color);
                        }
                        return image;
                    };
                    for (bool frame : { true, false }) {
                        const QImage fast = draw(true, frame), drawn = draw(false, frame);
                        EXPECT_EQ(fast, drawn) << (frame ? "frame " : "fill ") << rect.x() << " " << rect.y()
                                               << " " << rect.width() << " " << rect.height() << ": "
                                               << firstDifference(fast, drawn).toStdString();
                    }
                }
            }
        }
    }
    // Most were filled; narrow ones and those off the image were not.
    EXPECT_GT(filled, 2 * fallbacks);
    // At least one rectangle must have been declined, otherwise the fall back to the painter would
    // have gone untested.
    EXPECT_GT(fallbacks, 0);
}

TEST(PixelRects, InactiveWhereStrokesDiffer)
{
    QImage image = blank(QSize(50, 50), 1);
    QPainter painter(&image);
    // Each check builds a new object, so it judges the painter's state as it is at that moment.
    EXPECT_TRUE(VRL_PixelRects(painter).active());
    painter.setRenderHint(QPainter::Antialiasing, true);
    EXPECT_FALSE(VRL_PixelRects(painter).active());
    // Smoothing goes off again so that the rotation alone accounts for the next refusal.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.rotate(30);
    VRL_PixelRects turned(painter);
    EXPECT_FALSE(turned.active());
    // Callers may skip asking active(): the add calls on an inactive object return false, which
    // tells them to draw with the painter.
    EXPECT_FALSE(turned.addFrame(QRectF(10, 10, 20, 20), Qt::red));
    EXPECT_FALSE(turned.addFill(QRectF(10, 10, 20, 20), Qt::red));
    // A recording painter is refused too, so overlays drawn on it arrive as ordinary steps. The
    // step-by-step comparison in the next test depends on that.
    plat::RecordingPageCanvas recording;
    EXPECT_FALSE(VRL_PixelRects(recording.painter()).active());
}

// Drawing objects and annotations of every kind, overlapping, some selected,
// one active, at several zooms: the overlays drawn on an image look exactly
// as the same steps drawn one by one.
TEST(PixelRects, OverlaysLookAsDrawnStepByStep)
{
    canvastest::Document doc;
    QRandomGenerator random(3);
    // The position is drawn from what the size leaves free, so the rectangle stays inside 612 by
    // 792: with a width of 60, x stays below 552.
    auto someRect = [&random] {
        const double w = 1 + random.bounded(60.0), h = 1 + random.bounded(60.0);
        return QRectF(random.bounded(612.0 - w), random.bounded(792.0 - h), w, h);
    };
    std::vector<std::shared_ptr<VRL_Shape>> shapes;
    std::vector<std::shared_ptr<plat::PDFAnnotation>> annotations;
    for (int i = 0; i < 120; ++i) {
        const QRectF r = someRect();
        std::shared_ptr<VRL_Shape> shape;
        // Of the 120 shapes 20 are ovals, 20 lines and 80 rectangles.
        switch (i % 6) {
        case 0:
            shape = VRL_Oval::create(doc.page, r);
            break;
        case 1:
            shape = VRL_Line::create(doc.page, r.topLeft(), r.bottomRight());
            break;
        default:
            shape = VRL_Rectangle::create(doc.page, r);
            break;
        }
        // The divisors 10, 13, 17 and 11 have no common factor, so the variations spread over
        // different shapes and sometimes meet, as at 70, which gets a corner radius and a lock.
        // Each also falls on shapes selected below, for instance 3, 18, 24 and 15.
        if (i % 10 == 3)
            shape->setRotation(30);
        if (i % 13 == 5)
            shape->setHorizontalCornerRadius(4);
        // The same area described from its opposite corner with negative width and height, so the
        // overlays have to cope with bounds that are not normalised.
        if (i % 17 == 7)
            shape->setBounds(QRectF(r.right(), r.bottom(), -r.width(), -r.height()));
        if (i % 11 == 4)
            shape->setLocked(true);
        shapes.push_back(doc.place(shape));
        annotations.push_back(doc.annotate<plat::PDFAnnotationSquare>(someRect()));
    }
    // Added last so that back() finds it when the selection is made.
    annotations.push_back(doc.annotate<plat::PDFAnnotationLine>(QRectF(30, 40, 170, 220)));
    for (const auto& [scale, format] : { std::pair(0.5, QImage::Format_ARGB32_Premultiplied),
             std::pair(1.0, QImage::Format_RGB32), std::pair(1.5, QImage::Format_ARGB32_Premultiplied),
             std::pair(4.0, QImage::Format_ARGB32_Premultiplied) }) {
        SCOPED_TRACE(scale);
        VRL_OverlayState state;
        state.viewMode = VRLViewModeAnnotation;
        state.scaleFactor = scale;
        // Every third shape is selected, which by the kinds above gives ovals and rectangles. The
        // active shape, number 6, is an oval and among them.
        for (size_t i = 0; i < shapes.size(); i += 3)
            state.selected.insert(shapes[i].get());
        for (size_t i = 1; i < annotations.size(); i += 4)
            state.selected.insert(annotations[i].get());
        // The steps of four from 1 end at 117 and miss the line at 120, so it is selected by name.
        state.selected.insert(annotations.back().get());
        state.activeShape = shapes[6];
        // The shift comes first, so page point 20, 30 lies at the image's corner at every zoom. At
        // scale 4 the 1000 pixels show 250 units of the page, and shapes run off the edges.
        const QTransform toView = QTransform::fromScale(scale, scale).translate(-20, -30);

        const QImage contents = busy(QSize(1000, 1000), format);
        QImage fast = contents;
        {
            // The block ends the painter before the image is compared. The canvas gets the same
            // transform that is set on the painter, and the recording below gets it as well.
            QPainter painter(&fast);
            painter.setWorldTransform(toView);
            plat::ScreenPageCanvas canvas(painter, toView);
            VRL_PageOverlays::drawAnnotationMarquees(canvas, *doc.page, state, {});
            VRL_PageOverlays::drawShapeMarquees(canvas, *doc.page, state, {});
        }
        plat::RecordingPageCanvas recording(QSize(1000, 1000), false, toView);
        // Annotations go before shapes in both runs, because translucent overlays that overlap
        // look different in another order.
        VRL_PageOverlays::drawAnnotationMarquees(recording, *doc.page, state, {});
        VRL_PageOverlays::drawShapeMarquees(recording, *doc.page, state, {});
        // If nothing were drawn, both images would still equal the contents and the comparison
        // would pass, so enough steps and handles are demanded first.
        ASSERT_GT(recording.operations().size(), 100u);
        ASSERT_GT(recording.operations(Op::Ellipse).size(), 20u);
        QImage drawn = contents;
        replay(recording.operations(), drawn);
        EXPECT_EQ(fast, drawn) << firstDifference(fast, drawn).toStdString();
    }
}

namespace {

// The grid multiplied onto page contents (stripes of colour) at the page's
// place in the view (its top-left corner, y up), drawn through the canvas
// and as its lines stroked in that blend mode under the page's clip; the
// message names the first pixel that differs.
struct GridDrawn
{
    // The untouched contents are kept so that a test can tell a correct grid from one that was not
    // drawn at all.
    QImage fast, drawn, contents;
};

GridDrawn drawGridBothWays(const plat::PDFPage& page, const VRL_GridSettings& grid, double scale,
    double ratio, QPointF corner, QSize size = QSize(500, 420))
{
    QImage contents = blank(size * ratio, ratio);
    {
        QPainter painter(&contents);
        // Stripes three units wide every seven leave gaps of background, and the lowest 20 units
        // stay plain, so the multiplied grid crosses many different colours.
        for (int x = 0; x < size.width(); x += 7)
            painter.fillRect(QRect(x, 0, 3, size.height() - 20), QColor(40 + x % 200, 250 - x % 180, 120));
    }
    // Page y = 792 maps to the corner's y and page y = 0 to 792 * scale below it. At scale 1 with
    // the corner at 12, the page reaches from 12 to 804 in the view.
    const QTransform toView = QTransform(scale, 0, 0, -scale, corner.x(), corner.y() + 792 * scale);
    const QRectF inView(corner, QSizeF(612 * scale, 792 * scale));
    // Both painters start from this one state. The clip is in view units and so must be set before
    // the world transform.
    auto prepared = [&](QPainter& painter) {
        painter.setClipRect(inView);
        painter.setWorldTransform(toView);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    };
    GridDrawn out { contents, contents, contents };
    {
        QPainter painter(&out.fast);
        prepared(painter);
        plat::ScreenPageCanvas canvas(painter, toView);
        VRL_PageOverlays::drawGrid(canvas, page, grid, plat::PDFDisplayBox::Crop, scale);
    }
    plat::RecordingPageCanvas recording(QSize(1000, 1000), false, toView);
    VRL_PageOverlays::drawGrid(recording, page, grid, plat::PDFDisplayBox::Crop, scale);
    QPainter painter(&out.drawn);
    prepared(painter);
    // The clip recorded with the steps is not replayed here, so the page's box is set by hand. The
    // world transform is already in place, so the box is given in page coordinates, and
    // intersecting keeps the clip to the view.
    painter.setClipRect(page.boundsForBox(plat::PDFDisplayBox::Crop), Qt::IntersectClip);
    for (const Op& op : recording.operations(Op::Path)) {
        painter.setPen(op.pen);
        painter.drawPath(op.path);
    }
    return out;
}

// The offsets are not whole numbers, and the two line colours differ, so a line in the wrong place
// or the wrong colour changes pixels.
VRL_GridSettings someGrid()
{
    VRL_GridSettings grid;
    grid.showGrid = true;
    grid.size = QSizeF(72, 72);
    grid.stepsHorizontal = 4;
    grid.stepsVertical = 3;
    grid.offset = QPointF(5.3, 2.7);
    grid.stepColor = QColor(200, 200, 255);
    grid.sizeColor = QColor(0, 0, 255);
    return grid;
}

} // namespace

// The grid multiplied onto a page looks exactly as its lines stroked in
// that blend mode, at every zoom and pixel ratio, under the page's clip.
TEST(PixelRects, GridBlendedThroughMasksLooksAsStroked)
{
    canvastest::Document doc;
    const VRL_GridSettings grid = someGrid();
    for (double ratio : { 1.0, 2.0 }) {
        for (double scale : { 0.25, 0.5, 1.0, 1.5, 4.0 }) {
            SCOPED_TRACE(QStringLiteral("ratio %1 scale %2").arg(ratio).arg(scale).toStdString());
            // The corner at 10.5 lies in the middle of a pixel at ratio 1 and on a pixel edge at
            // ratio 2.
            const GridDrawn grids = drawGridBothWays(*doc.page, grid, scale, ratio, QPointF(10.5, 12));
            EXPECT_NE(grids.fast, grids.contents);
            EXPECT_EQ(grids.fast, grids.drawn) << firstDifference(grids.fast, grids.drawn).toStdString();
        }
    }
}

// The grid's lit pixels are kept between paints: the page scrolled by whole
// and by fractions of pixels, partly off the device on each side, zoomed
// and back, in other colours, it still looks exactly as stroked.
TEST(PixelRects, GridKeptBetweenPaintsLooksAsStrokedWhereverThePageLies)
{
    canvastest::Document doc;
    VRL_GridSettings grid = someGrid();
    // The order of the cases matters, since each paint may meet what an earlier one kept. At scale
    // 1 a corner at y = -541 puts the page's lower edge at 251, inside the view, and x = -301 puts
    // its right edge at 311. At scale 4 the page covers the whole view.
    struct Case
    {
        double scale;
        QPointF corner;
        QColor step;
    } cases[] = {
        { 1.0, { 10, 12 }, QColor(200, 200, 255) },
        { 1.0, { 10, -203 }, QColor(200, 200, 255) },
        { 1.0, { 10, -541 }, QColor(200, 200, 255) },
        { 1.0, { -301, -541 }, QColor(200, 200, 255) },
        { 1.0, { 10.25, -540.75 }, QColor(200, 200, 255) },
        { 1.0, { 10, 300 }, QColor(200, 200, 255) },
        { 1.5, { 3.5, -1000.5 }, QColor(200, 200, 255) },
        { 1.0, { 10, -203 }, QColor(255, 220, 160) },
        { 1.5, { 3.5, -780.5 }, QColor(200, 200, 255) },
        { 4.0, { -1000, -2000 }, QColor(200, 200, 255) },
        { 1.0, { 10, -202 }, QColor(200, 200, 255) },
    };
    // All cases run at ratio 1 and then again at ratio 2, so the second round starts with whatever
    // the first one left behind.
    for (double ratio : { 1.0, 2.0 })
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("ratio %1 scale %2 at %3, %4")
                             .arg(ratio)
                             .arg(c.scale)
                             .arg(c.corner.x())
                             .arg(c.corner.y())
                             .toStdString());
            // The step colour changes while the size colour stays, so pixels kept from a paint in
            // another colour must not bring that colour back.
            grid.stepColor = c.step;
            const GridDrawn grids = drawGridBothWays(*doc.page, grid, c.scale, ratio, c.corner);
            EXPECT_NE(grids.fast, grids.contents);
            EXPECT_EQ(grids.fast, grids.drawn) << firstDifference(grids.fast, grids.drawn).toStdString();
        }
}
