// The canvas draws its overlays over the pages of a real document window and
// finds what lies under the mouse where it drew it.
#include "canvas/VRL_PDFView.h"

#include "canvas/PageOverlays.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "platform/testing/TestFiles.h"
#include "shapes/Shape.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

class CanvasOverlays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("One.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ QStringLiteral("One") })));
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().value(0));
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 900);
        doc->showWindows();
        canvas = dynamic_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewport()->height() > 300; }));
        canvas->setAutoScales(false);
        plat::EventPump::endEvent();
    }
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<VRL_PDFPage> page() const
    {
        return VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
    }
    void hover(const QPointF& at)
    {
        QMouseEvent event(QEvent::MouseMove, at, canvas->viewport()->mapToGlobal(at), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
    }

    QTemporaryDir dir;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    VRL_PDFView* canvas = nullptr;
};

} // namespace

TEST_F(CanvasOverlays, AHandleDrawnAtZoomTwoIsHitWhereItIsDrawn)
{
    auto shape = VRL_Rectangle::create(page(), QRectF(100, 500, 120, 80));
    page()->addShape(shape);
    canvas->setViewMode(VRLViewModeAnnotation, false);
    canvas->selectObject({ nullptr, shape }, false, true);
    canvas->setScaleFactor(2.0);
    canvas->goToRect(QRectF(80, 480, 200, 150), page());
    plat::EventPump::endEvent();

    // Draw the overlays as the canvas does, into a recording canvas with the
    // view's own page-to-view transform: the handles lie in view points.
    const QTransform toView = canvas->pageSpace(*page()).pageToView();
    plat::RecordingPageCanvas recording(canvas->viewport()->size(), false, toView);
    const VRL_OverlayState state = canvas->overlayState();
    EXPECT_DOUBLE_EQ(state.scaleFactor, 2.0);
    VRL_PageOverlays::drawAbovePage(recording, *page(), state, canvas->overlayGeometry(*page()));
    std::vector<QRectF> handles;
    for (const auto& op : recording.operations(plat::RecordedOperation::Rects))
        if (op.brush.style() != Qt::NoBrush)
            handles.push_back(op.deviceBounds());
    ASSERT_EQ(handles.size(), 8u);

    // Handle 7 (top right) is the third of the object's list: hover its
    // centre in the view and the canvas reports that handle of that object.
    const QRectF topRight = handles[2];
    EXPECT_NEAR(topRight.width(), 7, 1e-6);
    EXPECT_NEAR(topRight.center().x(), toView.map(QPointF(220, 580)).x(), 1e-6);
    EXPECT_NEAR(topRight.center().y(), toView.map(QPointF(220, 580)).y(), 1e-6);
    hover(topRight.center());
    EXPECT_EQ(canvas->thumbHovered(), VRLThumbTopRight);
    EXPECT_EQ(canvas->hoveredPageObject().object, shape);

    // Five view points outside the drawn square (2.5 page points) is no handle.
    hover(topRight.center() + QPointF(6, -6));
    EXPECT_EQ(canvas->thumbHovered(), VRLThumbNone);

    // And the screen shows the handle there: a blue outline (the active
    // object's) around the square.
    canvas->viewport()->repaint();
    const QImage shot = canvas->viewport()->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    int bluePixels = 0;
    const QRect around = topRight.adjusted(-1, -1, 1, 1).toAlignedRect();
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            const QColor c = shot.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
            bluePixels += c.blue() > 150 && c.red() < 120 && c.green() < 120;
        }
    EXPECT_GE(bluePixels, 10);
}

TEST_F(CanvasOverlays, CropStripsUnderTheMouse)
{
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    canvas->setScaleFactor(1.0);
    canvas->goToPage(canvas->document()->pageAtIndex(0));
    plat::EventPump::endEvent();
    const QRectF box = page()->boundsForBox(canvas->displayBox());
    const auto space = canvas->pageSpace(*page());
    // The bottom-left corner of the box (y up) answers two strips; the middle
    // of a side one.
    EXPECT_EQ(canvas->hitTestAreaAt(space.toView(box.topLeft() + QPointF(2, 2))) & 0xFC00,
        VRLResizeAreaLeft | VRLResizeAreaBottom);
    EXPECT_EQ(canvas->hitTestAreaAt(space.toView(QPointF(box.left() + 3, box.center().y()))) & 0xFC00,
        VRLResizeAreaLeft);
}
