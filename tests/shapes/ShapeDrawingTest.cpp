// Drawing of the drawing objects onto a canvas: strokes, fills, opacity,
// blend modes, callouts, pictures, embedded pages, groups and text.
#include "shapes/ImageShape.h"
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PDFPageShape.h"
#include "shapes/ShapeKinds.h"
#include "shapes/ShapeSupport.h"
#include "shapes/TextBox.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Paints onto an image of a 200 x 200 point page at one pixel per point
// (y up in page space) and records the pages it is asked to draw.
class RecordingCanvas : public plat::PageCanvas
{
public:
    // The transform mirrors the y axis: page point (x, y) lands on device point (x, 200 - y), so
    // tests can give positions in page space with y pointing up.
    RecordingCanvas()
        : image(200, 200, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setWorldTransform(QTransform(1, 0, 0, -1, 0, 200));
    }
    ~RecordingCanvas() override { p.end(); }
    QPainter& painter() override { return p; }
    // Nothing is painted here, so tests check the recorded transform instead of pixels. The clip
    // path is dropped, and the page is kept as a bare pointer, which does not keep the page alive.
    void drawPdfPage(const plat::PDFPage& page, plat::PDFContentArea area, const QTransform& t,
        const QPainterPath&) override
    {
        pages.push_back({ &page, area.box, t });
    }
    void drawAnnotationFlat(const plat::PDFAnnotation&, const QTransform&) override { }
    void drawAnnotation(const plat::PDFAnnotation&) override { }
    bool renderTargetIsExternal() const override { return false; }
    // The colour at a page point.
    QColor at(double x, double y)
    {
        // The painter is ended before the image is read and begun again afterwards. Beginning
        // resets the painter's state, so the flipped transform has to be set again, and a
        // composition mode, pen or brush set on p before this call is lost. Tests that compare
        // painter state must do so before they sample a colour.
        p.end();
        const QColor c = image.pixelColor(int(x), int(199 - y));
        p.begin(&image);
        p.setWorldTransform(QTransform(1, 0, 0, -1, 0, 200));
        return c;
    }

    struct DrawnPage
    {
        const plat::PDFPage* page;
        plat::PDFDisplayBox box;
        QTransform transform;
    };
    std::vector<DrawnPage> pages;
    // Declared before the painter so that it is destroyed after it; a painter must not outlive the
    // image it paints on.
    QImage image;
    QPainter p;
};

} // namespace

TEST(ShapeDrawing, DashPatterns)
{
    const auto presets = VRL_Shape::dashPatterns();
    ASSERT_EQ(presets.size(), 6);
    EXPECT_EQ(presets[5], (QList<qint64> { 5, 2, 2, 2 }));
    EXPECT_EQ(VRL_Shape::dashPatterns(), presets);

    auto s = VRL_Rectangle::create(nullptr, QRectF(0, 0, 10, 10));
    s->setDashPattern({ 5, 2 });
    s->setStrokePatternPhase(1);
    // Linked patterns are multiplied by the line width, so { 5, 2 } at width 3 becomes { 15, 6 }.
    // Width 0 would shrink the dashes to nothing, so there the pattern is taken as it is, just as
    // it is without the link.
    struct Case
    {
        bool link;
        double width;
        QList<double> lengths;
    } cases[] = {
        { true, 3, { 15, 6 } },
        { true, 0, { 5, 2 } },
        { false, 3, { 5, 2 } },
    };
    for (const Case& c : cases) {
        s->setLinkStrokePatternToLineWidth(c.link);
        s->setLineWidth(c.width);
        EXPECT_EQ(s->dashLengths(), c.lengths);
        // Qt counts a pen's dash offset in pen widths, so the phase of 1 point appears as 1/3 at
        // width 3. Multiplying by the width brings it back to points; width 0 counts as 1.
        EXPECT_NEAR(
            s->strokePen(Qt::black).dashOffset() * (c.width > 0 ? c.width : 1), 1, 1e-9); // phase unscaled
    }
}

TEST(ShapeDrawing, FillStrokeAndOpacity)
{
    RecordingCanvas canvas;
    auto s = VRL_Rectangle::create(nullptr, QRectF(20, 20, 60, 60));
    s->setDrawsFill(true);
    s->setFillColor(Qt::red);
    s->setLineWidth(4);
    s->setOpacity(0.5);
    s->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    // Opacity thins fill and outline separately. The outline covers x from 18 to 22 and the fill
    // starts at 20, so at x = 20 both lie on top of each other: alpha is 0.5 + 0.5 * 0.5 = 0.75,
    // and red is 0.25 / 0.75, about 0.33.
    EXPECT_NEAR(canvas.at(50, 50).alphaF(), 0.5, 0.02);
    EXPECT_GT(canvas.at(50, 50).redF(), 0.9);
    // The half-transparent black outline lies over the fill.
    EXPECT_LT(canvas.at(20, 50).redF(), 0.5);
    EXPECT_GT(canvas.at(20, 50).alphaF(), 0.7);

    RecordingCanvas c2;
    // The fill colour's own alpha multiplies with the shape's opacity, which is still 0.5 from
    // above: 128/255 * 0.5 is about 0.25.
    s->setFillColor(QColor(255, 0, 0, 128));
    s->setStrokeStyle(0);
    s->drawWithBox(c2, plat::PDFDisplayBox::Media);
    EXPECT_NEAR(c2.at(50, 50).alphaF(), 0.25, 0.02);
    EXPECT_GT(c2.at(21, 50).redF(), 0.9); // no outline with stroke style 0

    // With neither fill nor outline nothing may reach the canvas, even on the edge at x = 20.
    RecordingCanvas c3;
    s->setDrawsFill(false);
    s->drawWithBox(c3, plat::PDFDisplayBox::Media);
    EXPECT_EQ(c3.at(50, 50).alpha(), 0);
    EXPECT_EQ(c3.at(20, 50).alpha(), 0);
}

TEST(ShapeDrawing, BlendModeOnlyForTheFill)
{
    RecordingCanvas canvas;
    // Multiply needs something to work on. White is 1 in each channel, so blue times white gives
    // blue again.
    canvas.p.fillRect(QRectF(0, 0, 200, 200), Qt::white);
    auto s = VRL_Rectangle::create(nullptr, QRectF(20, 20, 60, 60));
    s->setDrawsFill(true);
    s->setFillColor(QColor(0, 0, 255));
    s->setFillBlendMode(1); // multiply
    const auto before = canvas.p.compositionMode();
    s->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    // Compared before the first colour is sampled, because at() restarts the painter and would
    // reset the mode by itself.
    EXPECT_EQ(canvas.p.compositionMode(), before);
    EXPECT_EQ(canvas.at(50, 50), QColor(0, 0, 255));
}

TEST(ShapeDrawing, CalloutWithKnee)
{
    RecordingCanvas canvas;
    auto s = VRL_Rectangle::create(nullptr, QRectF(50, 100, 100, 50));
    s->setStrokeColor(QColor(0, 128, 0));
    s->setLineWidth(2);
    s->setHasCallout(true);
    s->setHasCalloutKnee(true);
    // The callout leaves the middle of the bottom edge, runs down 40 points to the knee and then
    // right to the tip at x = 160. The first two checks sample the middle of each leg.
    s->setCalloutStart(QPointF(100, 100));
    s->setCalloutKnee(QPointF(100, 60));
    s->setCalloutEnd(QPointF(160, 60));
    s->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    EXPECT_EQ(canvas.at(100, 80).green(), 128); // start to knee
    EXPECT_EQ(canvas.at(130, 60).green(), 128); // knee to end
    // The end decoration (curved arrow head, 8 points at scale 1) is filled
    // in the stroke colour: just inside the tip, beside the body.
    EXPECT_EQ(canvas.at(156, 61).green(), 128);
}

TEST(ShapeDrawing, LineDecorationsAndFillUnderDashes)
{
    RecordingCanvas canvas;
    auto l = VRL_Line::create(nullptr, QPointF(20, 100), QPointF(180, 100));
    l->setLineWidth(2);
    l->setStrokeColor(Qt::black);
    l->setDashPattern({ 4, 4 });
    l->setDrawsFill(true);
    l->setFillColor(Qt::yellow);
    l->setStartShapeType(11); // square
    l->setStartShapeFillColor(Qt::blue);
    l->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    EXPECT_EQ(canvas.at(24, 100), QColor(Qt::blue)); // inside the square
    // Along the dashed body both black dashes and yellow gaps show.
    int black = 0, yellow = 0;
    // The range keeps clear of the square at the start and of the line's end. Pixels are counted
    // instead of sampled at fixed places, so the check does not depend on where a dash begins.
    for (int x = 40; x < 170; ++x) {
        const QColor c = canvas.at(x, 100);
        black += c == QColor(Qt::black);
        yellow += c == QColor(Qt::yellow);
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(yellow, 10);
}

TEST(ShapeDrawing, ImageIsUprightTurnedAndFaded)
{
    QImage img(2, 2, QImage::Format_ARGB32);
    img.setPixelColor(0, 0, Qt::red); // top row red
    img.setPixelColor(1, 0, Qt::red);
    img.setPixelColor(0, 1, Qt::blue);
    img.setPixelColor(1, 1, Qt::blue);
    // Image rows count from the top while page space has y up, so drawing the image without a flip
    // would put the blue row on top.
    auto shape = VRL_ImageShape::create(nullptr, QRectF(0, 0, 2, 2), VRL_Image::fromImage(img));
    // The 2 x 2 image is stretched to y from 40 to 90, so the colours meet at y = 65; the samples
    // at 80 and 50 lie well inside their halves.
    shape->setBounds(QRectF(40, 40, 100, 50));
    {
        RecordingCanvas canvas;
        shape->drawWithBox(canvas, plat::PDFDisplayBox::Media);
        EXPECT_EQ(canvas.at(90, 80), QColor(Qt::red)); // upper half
        EXPECT_EQ(canvas.at(90, 50), QColor(Qt::blue));
        EXPECT_EQ(canvas.at(30, 50).alpha(), 0);
    }
    {
        // Turned about the centre (90, 65), the 100 x 50 image covers x from 65 to 115 and y from
        // 15 to 115. The halves now meet at x = 90.
        shape->setRotation(90); // turned clockwise: the top now faces right
        RecordingCanvas canvas;
        shape->drawWithBox(canvas, plat::PDFDisplayBox::Media);
        EXPECT_EQ(canvas.at(105, 65), QColor(Qt::red));
        EXPECT_EQ(canvas.at(75, 65), QColor(Qt::blue));
    }
    {
        // The same shape serves all three blocks, so the turn has to be undone before the opacity
        // is checked with the upright positions.
        shape->setRotation(0);
        shape->setOpacity(0.5);
        RecordingCanvas canvas;
        shape->drawWithBox(canvas, plat::PDFDisplayBox::Media);
        EXPECT_NEAR(canvas.at(90, 80).alphaF(), 0.5, 0.02);
    }
}

TEST(ShapeDrawing, EmbeddedPageIsDrawnAsAPage)
{
    plat::PDFDocument source;
    source.insertPage(std::make_shared<plat::PDFPage>(), 0);
    auto page = source.pageAtIndex(0);
    page->setBoundsForBox(QRectF(100, 100, 300, 400), plat::PDFDisplayBox::Crop);
    auto ps = VRL_PDFPageShape::create(nullptr, QRectF(10, 20, 306, 396), *page);
    RecordingCanvas canvas;
    // The box passed in is Crop, yet Media is recorded: which part of the embedded page appears is
    // decided by the shape's own display box, not by the box of the page being drawn.
    ps->drawWithBox(canvas, plat::PDFDisplayBox::Crop);
    ASSERT_EQ(canvas.pages.size(), 1u);
    EXPECT_EQ(canvas.pages[0].box, plat::PDFDisplayBox::Media);
    // The media box fills the bounds: half size.
    EXPECT_EQ(canvas.pages[0].transform.map(QPointF(0, 0)), QPointF(10, 20));
    EXPECT_EQ(canvas.pages[0].transform.map(QPointF(612, 792)), QPointF(316, 416));

    // Display box 1 selects the crop box, which spans (100, 100) to (400, 500). Its corners must
    // land on the corners of the bounds, so x is scaled by 150/300 = 0.5 and y by 100/400 = 0.25.
    ps->setDisplayBox(1);
    ps->setBounds(QRectF(0, 0, 150, 100)); // another aspect ratio: stretched
    // Cleared before each further draw so that the size check and index 0 refer to that draw
    // alone.
    canvas.pages.clear();
    ps->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    ASSERT_EQ(canvas.pages.size(), 1u);
    EXPECT_EQ(canvas.pages[0].box, plat::PDFDisplayBox::Crop);
    EXPECT_EQ(canvas.pages[0].transform.map(QPointF(100, 100)), QPointF(0, 0));
    EXPECT_EQ(canvas.pages[0].transform.map(QPointF(400, 500)), QPointF(150, 100));

    // A group turned by 90 degrees hands the turn on to the page it draws.
    auto g = VRL_ObjectGroup::create(nullptr, QRectF());
    g->addObject(ps);
    g->setRotation(90);
    canvas.pages.clear();
    g->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    ASSERT_EQ(canvas.pages.size(), 1u);
    // The page shape fills (0, 0) to (150, 100), so the group turns about (75, 50). The crop
    // corner first lands on (0, 0), which is (-75, -50) from the centre; a clockwise quarter turn
    // makes that (-50, 75), giving (25, 125).
    const QPointF corner = canvas.pages[0].transform.map(QPointF(100, 100));
    EXPECT_NEAR(corner.x(), 25, 1e-9);
    EXPECT_NEAR(corner.y(), 125, 1e-9);

    // A page box without area is not drawn (no division by zero).
    page->setBoundsForBox(QRectF(), plat::PDFDisplayBox::Crop);
    auto flat = VRL_PDFPageShape::create(nullptr, QRectF(0, 0, 10, 10), *page);
    flat->setDisplayBox(3);
    flat->enclosingPDFDocument()->pageAtIndex(0)->setBoundsForBox(
        QRectF(5, 5, 0, 10), plat::PDFDisplayBox::Trim);
    canvas.pages.clear();
    flat->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    // Passes when no page was recorded, and otherwise demands a transform that has not collapsed
    // to zero width or height.
    for (const auto& d : canvas.pages)
        EXPECT_TRUE(d.transform.isInvertible());
}

TEST(ShapeDrawing, GroupTurnsItsMembers)
{
    auto g = VRL_ObjectGroup::create(nullptr, QRectF());
    auto r = VRL_Rectangle::create(nullptr, QRectF(50, 90, 100, 20));
    r->setDrawsFill(true);
    r->setFillColor(Qt::red);
    // Without an outline just the fill leaves pixels, so the samples show the bar's area alone.
    r->setStrokeStyle(0);
    g->addObject(r);
    g->setRotation(90);
    RecordingCanvas canvas;
    g->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    // The bar turns about its centre (100, 100) and then covers x from 90 to 110 and y from 50 to
    // 150. The point (100, 140) is newly covered, while (60, 100) was inside the bar before the
    // turn and must now be empty.
    EXPECT_EQ(canvas.at(100, 140), QColor(Qt::red)); // the bar stands upright
    EXPECT_EQ(canvas.at(60, 100).alpha(), 0);
    EXPECT_TRUE(canvas.p.worldTransform() == QTransform(1, 0, 0, -1, 0, 200)); // painter left as found
    // A group without members has null bounds and so no centre to turn about; drawing it must
    // leave the canvas untouched.
    auto empty = VRL_ObjectGroup::create(nullptr, QRectF());
    RecordingCanvas c2;
    empty->drawWithBox(c2, plat::PDFDisplayBox::Media);
    EXPECT_EQ(c2.at(100, 100).alpha(), 0);
}

TEST(ShapeDrawing, TextBoxDrawsFromTheTop)
{
    auto box = VRL_TextBox::create(
        nullptr, QRectF(20, 100, 160, 60), QStringLiteral("MMMM"), QFont(QStringLiteral("DejaVu Sans"), 20));
    RecordingCanvas canvas;
    box->drawWithBox(canvas, plat::PDFDisplayBox::Media);
    // The box spans y from 100 to 160. One line of text hung from the top has to mark the upper 25
    // rows and leave the lowest 15 clear; the rows between are not checked, so the exact line
    // height of the font does not matter. A painted background would count as ink too, so the zero
    // also requires a new text box to have none.
    int topInk = 0, bottomInk = 0;
    for (int x = 20; x < 180; ++x) {
        for (int y = 135; y < 160; ++y)
            topInk += canvas.at(x, y).alpha() > 0;
        for (int y = 100; y < 115; ++y)
            bottomInk += canvas.at(x, y).alpha() > 0;
    }
    EXPECT_GT(topInk, 20);
    EXPECT_EQ(bottomInk, 0);
}

TEST(ShapeDrawing, ChangeNoticesCarryTheRedrawArea)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(10, 10, 100, 50));
    s->setLineWidth(4);
    QRectF rect;
    int attributes = 0;
    auto& nc = plat::NotificationCenter::defaultCenter();
    int token = 0;
    // The observers are tied to this one shape and write into local variables by reference, so
    // they must be removed before the test returns; the default notification center lives on. The
    // line width is set before they are added, so its own notices are not counted.
    const auto t1 = nc.addObserver(&token, shapes::kObjectNeedsRedisplaying, s.get(),
        [&](const plat::Notification& n) { rect = n.userInfo.value("rect").toRectF(); });
    const auto t2 = nc.addObserver(
        &token, shapes::kObjectAttributesChanged, s.get(), [&](const plat::Notification&) { ++attributes; });
    // An empty rectangle makes the shape report its own area. Half of the line width 4 plus 7
    // gives a margin of 9 on each side: 10 - 9 = 1, 100 + 18 = 118 and 50 + 18 = 68.
    s->propagateChangesWithRect(QRectF());
    // Without a canvas the scale factor is 1: grown by 2 + 7.
    EXPECT_EQ(rect, QRectF(1, 1, 118, 68));
    EXPECT_EQ(attributes, 1);
    nc.removeObserver(t1);
    nc.removeObserver(t2);
}
