// The stamp tool's stamp and the program's drawing of form buttons.
#include "AnnotationTestSupport.h"

#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationStamp.h"

#include <gtest/gtest.h>

using namespace annottest;
using Op = RecordingEngine::Op;

namespace {
// Lists the positions of a path's elements in order, so a test can compare exact points. A curve
// would put its control points in the list as well, and a closed subpath ends with its starting
// point again.
std::vector<QPointF> pointsOf(const QPainterPath& p)
{
    std::vector<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i)
        out.push_back(p.elementAt(i));
    return out;
}
} // namespace

// Draws the stamp three times: without an image, with one, and for a box value that doesn't exist.
// Each pass has a canvas of its own because ops() ends the canvas's painter, after which nothing
// more can be drawn on it.
TEST(Stamp, DrawsFrameOrImageAndName)
{
    Document doc;
    auto stamp = doc.add<VRL_AnnotationStamp>(QRectF(100, 100, 50, 20), QStringLiteral("Approved"));
    RecordingCanvas canvas;
    stamp->draw(canvas, plat::PDFDisplayBox::Crop);
    auto& ops = canvas.ops();
    // A wrong count has to stop the test here, since the lines below index into the list.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, Op::Stroke);
    EXPECT_EQ(ops[0].color, QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3));
    const auto pts = pointsOf(ops[0].path);
    // The frame, then one diagonal from the lower-left to the upper-right corner.
    EXPECT_EQ(ops[0].path.boundingRect(), QRectF(100, 100, 50, 20));
    EXPECT_EQ(pts[pts.size() - 2], QPointF(100, 100));
    EXPECT_EQ(pts.back(), QPointF(150, 120));
    EXPECT_EQ(ops[1].kind, Op::Text);
    EXPECT_EQ(ops[1].text, QStringLiteral("Approved"));

    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::green);
    stamp->setStampImage(image);
    RecordingCanvas again;
    stamp->draw(again, plat::PDFDisplayBox::Crop);
    ASSERT_FALSE(again.ops().empty());
    // The image takes the place of the frame: the first operation is now an image over the whole
    // bounds, and the name is still drawn last, on top of it.
    EXPECT_EQ(again.ops()[0].kind, Op::Image);
    EXPECT_EQ(again.ops()[0].rect, QRectF(100, 100, 50, 20));
    EXPECT_NEAR(again.ops()[0].opacity, 0.76, 1e-6);
    EXPECT_EQ(again.ops().back().kind, Op::Text);

    RecordingCanvas nothing;
    // The display boxes run from 0 to 4, so 7 names none of them; the stamp then draws nothing,
    // not even its name.
    stamp->draw(nothing, plat::PDFDisplayBox(7));
    EXPECT_TRUE(nothing.ops().empty());
}

TEST(Stamp, ImageAndNameAreUndoable)
{
    // Keeps both stamping settings off while the test runs; they live in the shared user defaults,
    // not in this document.
    Stamping off(false, false);
    Document doc;
    auto stamp = doc.add<VRL_AnnotationStamp>(QRectF(100, 100, 50, 20));
    stamp->setOriginalSize(QSizeF(100, 100));
    // Starts listening only after the stamp is on the page and has its original size, so the count
    // of one below belongs to the edit alone.
    Recorder rec;
    QImage image(80, 60, QImage::Format_ARGB32);
    image.fill(Qt::red);
    doc.edit([&] { stamp->undoableSetStampImage(image); });
    // The new image sets the size and leaves the origin: 50 x 20 at (100, 100) becomes 80 x 60 at
    // (100, 100), and the original size follows from 100 x 100 to 80 x 60.
    EXPECT_EQ(stamp->bounds(), QRectF(100, 100, 80, 60));
    EXPECT_EQ(stamp->originalSize(), QSizeF(80, 60));
    EXPECT_EQ(rec.count(QStringLiteral("PDFAnnotationChanged")), 1);
    EXPECT_TRUE(doc.pdf->dirty());
    doc.delegate.undo.undo();
    EXPECT_TRUE(stamp->stampImage().isNull());
    EXPECT_EQ(stamp->bounds(), QRectF(100, 100, 80, 60)) << "without a former image the size stays";
    doc.delegate.undo.redo();
    EXPECT_EQ(stamp->stampImage().size(), QSize(80, 60));

    doc.edit([&] { stamp->undoableSetName(QStringLiteral("Final")); });
    EXPECT_EQ(stamp->name(), QStringLiteral("Final"));
    doc.delegate.undo.undo();
    // The stamp was made without a name, so undoing the first naming goes back to the default one.
    EXPECT_EQ(stamp->name(), QStringLiteral("Draft"));
    doc.edit([&] { stamp->undoableSetStampTextFont(QFont(QStringLiteral("DejaVu Serif"), 20)); });
    EXPECT_EQ(stamp->font()->family(), QStringLiteral("DejaVu Serif"));
    doc.delegate.undo.undo();
    EXPECT_FALSE(stamp->font());

    doc.delegate.scale = 2;
    stamp->setBounds(QRectF(100, 100, 50, 20));
    stamp->setBorder(plat::PDFBorder(0, 3));
    rec.clear();
    stamp->propagateChangesWithRect();
    // The area to redraw is larger than the bounds. With this border and a canvas scale of 2 it
    // grows by 5.5 on each side: 100 - 5.5 = 94.5, 50 + 11 = 61 and 20 + 11 = 31.
    EXPECT_EQ(rec.last(QStringLiteral("VRL_ObjectNeedsRedisplaying"))->userInfo.value("rect").toRectF(),
        QRectF(94.5, 94.5, 61, 31));
}

TEST(Stamp, BoxTransformFollowsThePageRotation)
{
    Document doc;
    doc.page()->setBoundsForBox(QRectF(0, 0, 600, 800), plat::PDFDisplayBox::Media);
    doc.page()->setRotation(180);
    auto stamp = doc.add<VRL_AnnotationStamp>(QRectF(10, 10, 50, 20));
    const QTransform t = stamp->transformForBox(plat::PDFDisplayBox::Media);
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(600, 800));
    EXPECT_EQ(t.map(QPointF(600, 800)), QPointF(0, 0));
    doc.page()->setRotation(90);
    // A quarter turn makes the 600 x 800 page 800 wide and 600 high, which takes its origin corner
    // to (0, 600).
    EXPECT_EQ(stamp->transformForBox(plat::PDFDisplayBox::Media).map(QPointF(0, 0)), QPointF(0, 600));
    // A stamp that is on no page has no rotation or box to follow, so its transform is the
    // identity.
    auto loose = std::make_shared<VRL_AnnotationStamp>(QRectF(0, 0, 5, 5));
    EXPECT_TRUE(loose->transformForBox(plat::PDFDisplayBox::Media).isIdentity());
}

TEST(ButtonWidget, DrawsByTypeAndState)
{
    Document doc;
    auto check
        = doc.add<VRL_PDFAnnotationButtonWidget>(QRectF(0, 0, 20, 20), int(plat::PDFWidgetCheckBoxControl));
    check->setState(1);
    // A ticked check box has appearances of its own, in the field's style:
    // the screen shows them as files do.
    ASSERT_TRUE(check->hasAppearanceStream());
    {
        RecordingCanvas screen;
        check->draw(screen, plat::PDFDisplayBox::Crop);
        // With an appearance stream the widget is handed to the canvas as a whole, so the list of
        // annotations drawn by the layer is checked here, not the recorded operations.
        EXPECT_EQ(screen.annotationsDrawnByLayer.size(), 1u);
    }
    // The platform's look of a check box.
    {
        RecordingCanvas canvas;
        // Calling the drawing function directly goes past the appearance stream that draw() used
        // above.
        VRL_drawButtonWidget(*check, canvas.painter());
        auto& ops = canvas.ops();
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0].kind, Op::Stroke);
        // In the 20 x 20 widget the box is a square of 16, centred across (2 + 16 + 2) and resting
        // on y = 0.
        EXPECT_EQ(ops[0].path.boundingRect(), QRectF(2, 0, 16, 16));
        EXPECT_EQ(ops[1].kind, Op::Stroke);
        EXPECT_EQ(ops[1].width, 4);
        EXPECT_EQ(ops[1].cap, Qt::RoundCap);
        // The tick is one open line of three points. Its last point, at y = 18, reaches 2 beyond
        // the box, which ends at 16.
        EXPECT_EQ(pointsOf(ops[1].path), (std::vector<QPointF> { { 6, 12 }, { 10, 4 }, { 15, 18 } }));
    }
    auto radio = doc.add<VRL_PDFAnnotationButtonWidget>(
        QRectF(0, 0, 20, 20), int(plat::PDFWidgetRadioButtonControl));
    radio->setState(1);
    radio->setHighlighted(true);
    {
        RecordingCanvas canvas;
        VRL_drawButtonWidget(*radio, canvas.painter());
        auto& ops = canvas.ops();
        ASSERT_EQ(ops.size(), 4u);
        EXPECT_EQ(ops[0].color, QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
        EXPECT_EQ(ops[1].color, QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3));
        EXPECT_EQ(ops[2].kind, Op::Stroke);
        EXPECT_EQ(ops[3].kind, Op::Fill);
        EXPECT_EQ(ops[3].color, QColor(Qt::black));
        // The black dot comes last and so lies over the rest; its 14 x 14 extent leaves 3 free on
        // each side of the widget.
        EXPECT_EQ(ops[3].path.boundingRect(), QRectF(3, 3, 14, 14));
    }
    auto push
        = doc.add<VRL_PDFAnnotationButtonWidget>(QRectF(0, 0, 80, 20), int(plat::PDFWidgetPushButtonControl));
    push->setCaption(QStringLiteral("Send"));
    push->setState(0);
    {
        RecordingCanvas canvas;
        VRL_drawButtonWidget(*push, canvas.painter());
        auto& ops = canvas.ops();
        ASSERT_EQ(ops.size(), 3u);
        EXPECT_EQ(ops[0].kind, Op::Fill);
        EXPECT_EQ(ops[0].color, QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
        // The face is inset by 1 on each side, so 80 x 20 gives 78 x 18. The caption follows after
        // fill and outline, which would otherwise cover it.
        EXPECT_EQ(ops[0].path.boundingRect(), QRectF(1, 1, 78, 18));
        EXPECT_EQ(ops[1].kind, Op::Stroke);
        EXPECT_EQ(ops[2].kind, Op::Text);
        EXPECT_EQ(ops[2].text, QStringLiteral("Send"));
    }
    // Files keep the widget's own appearance.
    RecordingCanvas file;
    // Must be set before drawing, as the canvas reports it through renderTargetIsExternal().
    file.external = true;
    check->draw(file, plat::PDFDisplayBox::Crop);
    EXPECT_EQ(file.annotationsDrawnByLayer.size(), 1u);
}
