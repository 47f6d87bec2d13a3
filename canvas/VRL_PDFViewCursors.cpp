// The cursor for what lies under the pointer, by tool mode: the split line,
// the crop-and-shift edges and panel, the handles and bodies of objects (with
// the rotation cursors while Ctrl is held over a drawing object's side
// handle), recognised text and the free-rotation panel.
#include "canvas/AnnotationModeState.h"
#include "canvas/HitTesting.h"
#include "canvas/VRL_PDFView.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFPage.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"

#include <QGuiApplication>

// Sets the viewport cursor from the area bits, taking the view mode first and then testing the
// bits from the most specific to the most general. Several bits can be set at once, so the order
// of the tests decides which one wins. Besides the bits it reads shared view state, such as the
// mouse button, the hovered object and its handle, and the page rotation. Some paths set nothing
// and leave the present cursor in place.
void VRL_PDFView::applyCursorForAreaOfInterest(int area)
{
    const auto set = [this](const QCursor& cursor) { viewport()->setCursor(cursor); };
    switch (m_viewMode) {
    case VRLViewModeSplitPages:
        // A vertical split line moves sideways, hence the horizontal resize cursor for it.
        if (area & VRLCanvasAreaHandle)
            set(canvasCursor(m_pageSplitType == VRLPageSplitVertical ? VRLCanvasCursor::ResizeHorizontally
                                                                     : VRLCanvasCursor::ResizeVertically));
        else
            set(Qt::ArrowCursor);
        return;
    case VRLViewModeCropAndShift: {
        const auto page = currentMousePage();
        // A quarter turn puts the page's left and right edges at the top and bottom of the view.
        // Rotation 90 or 270 leaves 90 over 180 and counts as turned; 0 and 180 leave nothing, and
        // the axes stay as they are.
        const bool turned = page && (page->rotation() % 180 != 0);
        // Takes the cursor for an upright page and the one for a turned page, in that order. While
        // the button is down the closed hand replaces both.
        const auto resize = [&](VRLCanvasCursor upright, VRLCanvasCursor sideways) {
            set(m_mouseIsDown ? QCursor(Qt::ClosedHandCursor) : canvasCursor(turned ? sideways : upright));
        };
        // Drops the inside and panel bits, so that the corner tests below can compare for
        // equality.
        const int edges
            = area & (VRLResizeAreaLeft | VRLResizeAreaTop | VRLResizeAreaRight | VRLResizeAreaBottom);
        // Two adjoining edges make a corner, and opposite corners lie on the same diagonal, so
        // they share a cursor. This has to come before the single-edge tests, which a corner would
        // also pass.
        if (edges == (VRLResizeAreaLeft | VRLResizeAreaTop)
            || edges == (VRLResizeAreaRight | VRLResizeAreaBottom))
            resize(VRLCanvasCursor::ResizeDownhill, VRLCanvasCursor::ResizeUphill);
        else if (edges == (VRLResizeAreaLeft | VRLResizeAreaBottom)
            || edges == (VRLResizeAreaTop | VRLResizeAreaRight))
            resize(VRLCanvasCursor::ResizeUphill, VRLCanvasCursor::ResizeDownhill);
        else if (edges & (VRLResizeAreaLeft | VRLResizeAreaRight))
            resize(VRLCanvasCursor::ResizeHorizontally, VRLCanvasCursor::ResizeVertically);
        else if (edges & (VRLResizeAreaTop | VRLResizeAreaBottom))
            resize(VRLCanvasCursor::ResizeVertically, VRLCanvasCursor::ResizeHorizontally);
        else if (area & VRLResizeAreaInside)
            set(m_mouseIsDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        else if (area & VRLResizeAreaToolsPanel)
            set(Qt::PointingHandCursor);
        else
            set(Qt::ArrowCursor);
        return;
    }
    case VRLViewModeAnnotation: {
        // Comes before all the area tests, so the pencil stays even over existing objects and
        // handles. endFreehandCreation clears the flag before it asks for a new cursor.
        if (m_annotationMode->creatingFreehandObject) {
            set(canvasCursor(VRLCanvasCursor::Pencil));
            return;
        }
        if (m_trackingCrosshairCursor) {
            set(Qt::CrossCursor);
            return;
        }
        // Tested before the object bits, so a handle wins over the body it belongs to.
        if (area & VRLCanvasAreaHandle) {
            const int thumb = m_thumbHovered;
            // Ctrl over a side handle of a drawing object offers rotation.
            const bool rotating = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
                && dynamic_cast<VRL_Shape*>(m_hoveredPageObject.object.get());
            // A poly-line gets the all-directions cursor whatever its handle number is, even one
            // equal to a side handle's code. It is tested first, so it never shows a rotation
            // cursor either.
            if (dynamic_cast<VRL_PolyLine*>(m_hoveredPageObject.object.get()) || thumb == VRLThumbTopLeft
                || thumb == VRLThumbBottomLeft || thumb == VRLThumbTopRight || thumb == VRLThumbBottomRight)
                set(canvasCursor(VRLCanvasCursor::ResizeAllDirections));
            else if (thumb == VRLThumbTopMiddle || thumb == VRLThumbBottomMiddle)
                set(canvasCursor(!rotating           ? VRLCanvasCursor::ResizeVertically
                        : thumb == VRLThumbTopMiddle ? VRLCanvasCursor::RotateDownFacing
                                                     : VRLCanvasCursor::RotateUpFacing));
            else if (thumb == VRLThumbMiddleLeft || thumb == VRLThumbMiddleRight)
                set(canvasCursor(!rotating            ? VRLCanvasCursor::ResizeHorizontally
                        : thumb == VRLThumbMiddleLeft ? VRLCanvasCursor::RotateRightFacing
                                                      : VRLCanvasCursor::RotateLeftFacing));
            else if (thumb >= VRLThumbCalloutEnd || thumb < 0)
                set(canvasCursor(VRLCanvasCursor::ResizeAllDirections));
            // A handle number that matches none of the branches above leaves the cursor unchanged.
            return;
        }
        if (area & (int(VRLCanvasAreaObject) | int(plat::PDFAnnotationArea))) {
            // The index label acts as a button only while the annotation order is shown; otherwise
            // its area gets the open hand like the rest of the object.
            const bool label = (area & VRLCanvasAreaIndexLabel) && m_varnelDocument
                && m_varnelDocument->workingSettings().showAnnotationOrder;
            set(label ? Qt::PointingHandCursor : Qt::OpenHandCursor);
            return;
        }
        set(Qt::ArrowCursor);
        return;
    }
    case VRLViewModeFreeRotation:
        // Without an active window the cursor is left alone.
        if (!window() || !window()->isActiveWindow())
            return;
        set((area & VRLCanvasAreaHandle) ? QCursor(Qt::PointingHandCursor)
                                         : canvasCursor(VRLCanvasCursor::RotateDownFacing));
        return;
    case VRLViewModeText: {
        const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(currentMousePage());
        // Only a page with recognised text takes this path; other pages go on to the link test and
        // the base class below.
        if (page && page->ocrPageInfo()) {
            if (!(area & VRLCanvasAreaObject)) {
                set(Qt::ArrowCursor);
                return;
            }
            // The area bits tell only that an element was hit, not which edge, so the pointer's
            // present position is hit-tested again in page space.
            const QPointF point = pageSpace(*page).toPage(viewport()->mapFromGlobal(QCursor::pos()));
            switch (VRL_HitTesting::hitTestOCRElementOnPage(page.get(), point, ocrScope())) {
            // As with the page corners, opposite corners share one diagonal cursor. Page rotation
            // is not taken into account here.
            case VRLOCRElementEdgeTopLeft:
            case VRLOCRElementEdgeBottomRight:
                set(canvasCursor(VRLCanvasCursor::ResizeDownhill));
                break;
            case VRLOCRElementEdgeTop:
            case VRLOCRElementEdgeBottom:
                set(canvasCursor(VRLCanvasCursor::ResizeVertically));
                break;
            case VRLOCRElementEdgeTopRight:
            case VRLOCRElementEdgeBottomLeft:
                set(canvasCursor(VRLCanvasCursor::ResizeUphill));
                break;
            case VRLOCRElementEdgeLeft:
            case VRLOCRElementEdgeRight:
                set(canvasCursor(VRLCanvasCursor::ResizeHorizontally));
                break;
            // Any result that is not an edge or a corner is shown as the element's body.
            default:
                set(m_mouseIsDown ? Qt::ClosedHandCursor : Qt::PointingHandCursor);
                break;
            }
            return;
        }
        // When link annotations are ignored, a link is treated as plain text and gets the I-beam;
        // everything else is left to the base class.
        if (m_ignoreLinkAnnotations && (area & plat::PDFLinkArea))
            set(Qt::IBeamCursor);
        else
            plat::PDFView::setCursorForAreaOfInterest(area);
        return;
    }
    // The remaining view modes keep whatever cursor is set.
    default:
        return;
    }
}
