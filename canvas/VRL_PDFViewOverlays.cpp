// The canvas's page overlays and what lies under its mouse: the state the
// overlays and the hit tests read, taken from the canvas and its document on
// every paint and every mouse movement.
#include "canvas/VRL_PDFView.h"

#include "canvas/AnnotationModeState.h"
#include "canvas/HitTesting.h"
#include "canvas/PageOverlays.h"
#include "model/OcrRendering.h"
#include "model/PageDrawing.h"
#include "model/PageLabelDrawing.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "shapes/Shape.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// The cast yields null for an empty entry or for an object that isn't a VRL_Shape, so callers test
// the result instead of asking for the kind first. The pointer returned shares ownership with the
// selection.
std::shared_ptr<VRL_Shape> shapeOf(const VRL_PDFView::Selectable& object)
{
    return std::dynamic_pointer_cast<VRL_Shape>(object.object);
}

} // namespace

int VRL_PDFView::ocrScope() const
{
    // Words until a scope is chosen.
    return m_ocrSelectionScope ? int(m_ocrSelectionScope) : VRL_OCRScopeWords;
}

// Collects the selection facts that hit testing needs into a value of its own. Drawing starts from
// the same snapshot through overlayState, so what is painted as selected and what the mouse finds
// agree.
VRL_HitContext VRL_PDFView::hitContext() const
{
    VRL_HitContext context;
    context.viewMode = VRLViewMode(m_viewMode);
    context.scaleFactor = scaleFactor();
    context.activeAnnotation = m_activePageObject.annotation;
    context.activeShape = shapeOf(m_activePageObject);
    // Every selected object adds its identity, but only shapes go into the second list: with two
    // shapes and one annotation selected, three identities are inserted and two shapes are listed.
    for (const Selectable& object : m_selectedObjects) {
        context.selected.insert(object.identity());
        if (auto shape = shapeOf(object))
            context.selectedShapes.push_back(std::move(shape));
    }
    return context;
}

VRL_OverlayState VRL_PDFView::overlayState() const
{
    VRL_OverlayState state;
    // Assigns only the base part of the state; the fields added by VRL_OverlayState are filled
    // below.
    static_cast<VRL_HitContext&>(state) = hitContext();
    // Without a document these fields keep the values a new state starts with.
    if (const PDFVarnelDocument* document = m_varnelDocument) {
        state.grid = document->gridSettings();
        const VRL_DocumentWorkingSettings& working = document->workingSettings();
        state.onScreenDisplayBoxes = working.onScreenDisplayBoxes;
        state.showAnnotationOrder = working.showAnnotationOrder;
        state.currentActionType = working.currentActionType;
        state.pageLabelMode = document->pageLabelMode();
        // Null when no text box is being edited, or when the edited object isn't a VRL_Shape.
        state.textBoxBeingEdited = dynamic_cast<const VRL_Shape*>(document->textBoxBeingEdited());
    }
    state.displayBox = displayBox();
    state.trackingCrosshairCursor = m_trackingCrosshairCursor;
    state.dragSelectingObjects = m_dragSelectingObjects;
    state.dragInProgress = m_dragInProgress;
    state.mouseDragInProgress = mouseDragInProgress();
    state.feedbackRect = m_feedbackRect;
    state.mouseDownPoint = m_mouseDownPoint;
    state.mouseDraggedPoint = mouseDraggedPoint();
    // The lock lasts only for this statement, so the state holds a plain pointer that owns nothing
    // and is null once the page is gone. Use the state at once and don't store it.
    state.mouseDownPage = m_mouseDownPage.lock().get();
    state.hoveredAnnotation = m_hoveredPageObject.annotation.get();
    const VRL_AnnotationModeState& annotationMode = *m_annotationMode;
    // Has to follow the general hover assignment above: while an index label is dragged, the
    // annotation tracked by the drag replaces the one under the mouse.
    if (annotationMode.draggingAnnotationIndexLabel) {
        state.draggingAnnotationIndexLabel = true;
        state.hoveredAnnotation = annotationMode.hoveredAnnotation.get();
    }
    state.editingFreeTextAnnotation = isEditingFreeTextAnnotation();
    state.polyLine = annotationMode.polyLine;
    state.freehandPath = annotationMode.freehandPath;
    state.ocrSelectionScope = ocrScope();
    return state;
}

// A page that isn't a VRL_PDFPage gets only the view-to-page transform, and label bounds are
// worked out only while page labels are switched on.
VRL_PageOverlayGeometry VRL_PDFView::overlayGeometry(const plat::PDFPage& page) const
{
    VRL_PageOverlayGeometry geometry;
    geometry.viewToPage = pageSpace(page).pageToView().inverted();
    const auto* vrl = dynamic_cast<const VRL_PDFPage*>(&page);
    if (!vrl)
        return geometry;
    geometry.contentTransform = VRL_PageDrawing::pageSpaceDrawingTransform(*vrl);
    if (m_varnelDocument && m_varnelDocument->pageLabelMode() != 0)
        geometry.pageLabelBounds = VRL_PageLabel::boundsForPageLabel(vrl->listedLabel(),
            m_varnelDocument->pageLabelSettings(), m_varnelDocument->pageListIndexOfPage(&page),
            page.boundsForBox(plat::PDFDisplayBox::Media), page.boundsForBox(displayBox()));
    return geometry;
}

void VRL_PDFView::drawPage(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    // The base class draws first because the multiply step below needs the page's pixels to be
    // there already.
    plat::PDFView::drawPage(page, painter);
    if (!page)
        return;
    // The grid below the contents is multiplied onto the drawn page: it shows
    // on the paper and vanishes under dark contents, as if drawn beneath them,
    // while the page image stays the cached one.
    painter.save();
    plat::ScreenPageCanvas canvas(painter, painter.worldTransform());
    {
        // Multiplying keeps a grid value of 0.5 at 0.5 over white paper (1.0) and turns it to 0
        // over black. The inner block ends this mode before the painter is restored.
        plat::BlendModeScope multiply(canvas, QPainter::CompositionMode_Multiply);
        VRL_PageOverlays::drawBeneathPage(canvas, *page, overlayState());
    }
    painter.restore();
}

void VRL_PDFView::drawPageOverlays(const std::shared_ptr<plat::PDFPage>& page, plat::PageCanvas& canvas)
{
    if (page)
        VRL_PageOverlays::drawAbovePage(canvas, *page, overlayState(), overlayGeometry(*page));
}

// Returns area flags, or 0 for no hit, and as a side effect records the hovered object and handle.
// Both are cleared first, so an early return never leaves a stale hover for the next paint.
int VRL_PDFView::hitTestAreaAt(const QPointF& viewPoint)
{
    m_hoveredPageObject = {};
    m_thumbHovered = VRLThumbNone;
    // Between pages nothing is hit.
    const auto page = pageForPoint(viewPoint, false);
    if (!page)
        return 0;
    // From here on all distances and rectangles are in page space.
    const QPointF point = pageSpace(*page).toPage(viewPoint);
    switch (m_viewMode) {
    case VRLViewModeAnnotation: {
        const VRL_HitContext context = hitContext();
        VRLThumb thumb = VRLThumbNone;
        const auto vrl = std::dynamic_pointer_cast<VRL_PDFPage>(page);
        // A locked drawing object is looked through, to what lies below it.
        auto shape = VRL_HitTesting::hitTestShapesOnPage(vrl.get(), point, context, &thumb);
        // The handle is reset together with the shape; otherwise a handle found on the locked
        // shape could be reported for the annotation below it.
        if (const auto* drawn = dynamic_cast<const VRL_Shape*>(shape.get()); drawn && drawn->isLocked()) {
            shape = nullptr;
            thumb = VRLThumbNone;
        }
        // Shapes win over annotations: the annotation test runs only when no unlocked shape was
        // hit.
        if (shape)
            m_hoveredPageObject = { nullptr, shape };
        else if (auto annotation
            = VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), point, context, &thumb))
            m_hoveredPageObject = { annotation, nullptr };
        if (m_hoveredPageObject.isNull())
            return 0;
        m_thumbHovered = thumb;
        // A line's own code 5 means "on the line", not a handle.
        const bool onHandle = thumb != VRLThumbNone && thumb != VRLLineHitOnLine;
        // A handle hit carries both flags, so a test for the object flag alone still succeeds on a
        // handle.
        return VRLCanvasAreaObject | (onHandle ? VRLCanvasAreaHandle : 0);
    }
    case VRLViewModeCropAndShift:
        return VRL_HitTesting::resizeAreaForPoint(
            point, page->boundsForBox(displayBox()), cropAndShiftToolsRectForPage(*page));
    case VRLViewModeFreeRotation:
        return VRL_HitTesting::freeRotateAreaForPoint(point, freeRotateToolsRectForPage(*page));
    case VRLViewModeSplitPages: {
        // The divider of the page being split, within 4 screen points; on a
        // page turned by a quarter the line runs the other way in page space.
        if (page != m_pageToSplit || scaleFactor() <= 0
            || (m_pageSplitType != VRLPageSplitHorizontal && m_pageSplitType != VRLPageSplitVertical))
            return 0;
        // True when the divider has a constant x in page space. A vertical split at rotation 0
        // gives true == true and compares x; at 90 it gives true == false and compares y. A
        // horizontal split at 90 gives false == false and compares x.
        const bool vertical = (m_pageSplitType == VRLPageSplitVertical) == (page->rotation() % 180 == 0);
        // Screen points become page units: at scale 2 the tolerance is 2, at scale 0.5 it is 8.
        // The guard above keeps the scale from being zero here.
        const double tolerance = 4 / scaleFactor();
        const double distance = vertical ? std::abs(point.x() - m_pageSplitPoint.x())
                                         : std::abs(point.y() - m_pageSplitPoint.y());
        return distance <= tolerance ? VRLCanvasAreaHandle : 0;
    }
    case VRLViewModeText: {
        const auto vrl = std::dynamic_pointer_cast<VRL_PDFPage>(page);
        // The scope chosen for selecting decides which kind of element counts as hit. No hovered
        // object is recorded in this mode.
        return VRL_HitTesting::recognizedElementAtPoint(vrl.get(), point, ocrScope()) ? VRLCanvasAreaObject
                                                                                      : 0;
    }
    default:
        return 0;
    }
}
