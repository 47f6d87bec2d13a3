// The cursor each tool mode shows for the area bits under the pointer.
#include "canvas/VRL_PDFView.h"

#include <gtest/gtest.h>

namespace {

// Checks the cursor shape the canvas puts on its viewport for a view mode, a split direction and
// the area under the pointer. The subclass makes the cursor method public, so the test calls it
// directly without mouse events. One canvas goes through the whole table, taking mode, split type
// and area in that order before each look; at the end crosshair tracking wins over the object area
// that gave an open hand before.
class CursorCanvas : public VRL_PDFView
{
public:
    using VRL_PDFView::setCursorForAreaOfInterest;
    using VRL_PDFView::VRL_PDFView;
};

TEST(CanvasCursors, ByModeAndArea)
{
    CursorCanvas canvas;
    struct Case
    {
        int mode;
        int splitType;
        int area;
        Qt::CursorShape expected;
    };
    // Areas are bit flags, so a corner is two edges joined with |: left with top gives the falling
    // diagonal, top with right the rising one. The split type matters in the split mode rows; the
    // others pass 0.
    const Case cases[] = {
        { VRLViewModeSplitPages, VRLPageSplitVertical, VRLCanvasAreaHandle, Qt::SizeHorCursor },
        { VRLViewModeSplitPages, VRLPageSplitHorizontal, VRLCanvasAreaHandle, Qt::SizeVerCursor },
        { VRLViewModeSplitPages, VRLPageSplitHorizontal, plat::PDFPageArea, Qt::ArrowCursor },
        { VRLViewModeCropAndShift, 0, VRLResizeAreaLeft, Qt::SizeHorCursor },
        { VRLViewModeCropAndShift, 0, VRLResizeAreaBottom, Qt::SizeVerCursor },
        { VRLViewModeCropAndShift, 0, VRLResizeAreaLeft | VRLResizeAreaTop, Qt::SizeFDiagCursor },
        { VRLViewModeCropAndShift, 0, VRLResizeAreaTop | VRLResizeAreaRight, Qt::SizeBDiagCursor },
        { VRLViewModeCropAndShift, 0, VRLResizeAreaInside, Qt::OpenHandCursor },
        { VRLViewModeCropAndShift, 0, VRLResizeAreaToolsPanel, Qt::PointingHandCursor },
        { VRLViewModeCropAndShift, 0, plat::PDFPageArea, Qt::ArrowCursor },
        { VRLViewModeAnnotation, 0, plat::PDFPageArea, Qt::ArrowCursor },
        { VRLViewModeAnnotation, 0, VRLCanvasAreaObject, Qt::OpenHandCursor },
        { VRLViewModeAnnotation, 0, plat::PDFAnnotationArea, Qt::OpenHandCursor },
    };
    for (const Case& c : cases) {
        canvas.setViewMode(c.mode, false);
        canvas.setPageSplitType(c.splitType);
        canvas.setCursorForAreaOfInterest(c.area);
        EXPECT_EQ(canvas.viewport()->cursor().shape(), c.expected) << c.mode << " " << c.area;
    }
    // An armed tool shows the crosshair over anything.
    canvas.setViewMode(VRLViewModeAnnotation, false);
    canvas.setTrackingCrosshairCursor(true);
    canvas.setCursorForAreaOfInterest(VRLCanvasAreaObject);
    EXPECT_EQ(canvas.viewport()->cursor().shape(), Qt::CrossCursor);
}

} // namespace
