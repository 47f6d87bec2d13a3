// The canvas's shared value types: tool modes, link-destination capture,
// page split kinds, handle numbers, line hit codes, the area bits of the
// page-geometry modes and the edges of a recognised element's box.
#pragma once

#include <QtGlobal>

// The canvas's tool mode.
enum VRLViewMode : qint32 {
    VRLViewModeText = 0, // text selection and mark-up, recognised-text editing; links are live
    VRLViewModeAnnotation = 1, // annotations and drawing objects are selected, made and changed
    VRLViewModeCropAndShift = 2, // page box edges are dragged and page contents shifted
    VRLViewModeSplitPages = 3, // a split divider or a tile grid lies over one page
    VRLViewModeFreeRotation = 4, // the contents of a page are rotated freely
};

// Who waits for the next click on a page to receive it as a destination.
enum VRLLinkDestinationCapture : qint32 {
    VRLLinkDestinationCaptureNone = 0,
    VRLLinkDestinationCaptureOutline = 1, // the outline editor
    VRLLinkDestinationCaptureInspector = 2, // the link inspector in the canvas's popover
};

// The kind of split shown in split-pages mode.
enum VRLPageSplitType : qint32 {
    VRLPageSplitNone = 0,
    VRLPageSplitHorizontal = 1,
    VRLPageSplitVertical = 2,
    VRLPageSplitTiles = 3,
};

// The pages a page-geometry popover, a split or a tiling acts on.
enum VRLApplicationScope : qint32 {
    VRLApplicationScopePage = 0, // the clicked page (the page carrying the tool)
    VRLApplicationScopeSelectedPages = 1, // the document's selected pages (Option)
    VRLApplicationScopeAllPages = 2, // every page (Option and Shift)
};

// A selection handle of a bounding box in page space (y upwards); never 5.
// Vertex n of a poly-line is -(n + 1) (VRLThumbForVertex).
using VRLThumb = int;
inline constexpr VRLThumb VRLThumbNone = 0;
inline constexpr VRLThumb VRLThumbTopLeft = 1;
inline constexpr VRLThumb VRLThumbMiddleLeft = 2;
inline constexpr VRLThumb VRLThumbBottomLeft = 3;
inline constexpr VRLThumb VRLThumbTopMiddle = 4;
inline constexpr VRLThumb VRLThumbBottomMiddle = 6;
inline constexpr VRLThumb VRLThumbTopRight = 7;
inline constexpr VRLThumb VRLThumbMiddleRight = 8;
inline constexpr VRLThumb VRLThumbBottomRight = 9;
inline constexpr VRLThumb VRLThumbCalloutEnd = 10;
inline constexpr VRLThumb VRLThumbCalloutKnee = 11;
constexpr VRLThumb VRLThumbForVertex(int n)
{
    return -(n + 1);
}
constexpr int VRLVertexForThumb(VRLThumb thumb)
{
    return -thumb - 1;
}

// What a press hits of a line annotation or line drawing object.
enum VRLLineHitCode : qint32 {
    VRLLineHitMiss = 0,
    VRLLineHitOnLine = 5,
    VRLLineHitStartHandle = 11,
    VRLLineHitEndHandle = 12,
};

// What lies under a page point in crop-and-shift and free-rotation modes
// (bits; the edge strips are 16 screen points wide along the display box).
enum VRLResizeArea : qint32 {
    VRLResizeAreaNone = 0,
    VRLResizeAreaToolsPanel = 0x400,
    VRLResizeAreaLeft = 0x800,
    VRLResizeAreaTop = 0x1000,
    VRLResizeAreaRight = 0x2000,
    VRLResizeAreaBottom = 0x4000,
    VRLResizeAreaInside = 0x8000,
};

// The part of a recognised element's box under a point.
enum VRLOCRElementEdge : qint32 {
    VRLOCRElementEdgeNone = 0,
    VRLOCRElementEdgeTopLeft = 1,
    VRLOCRElementEdgeTop = 2,
    VRLOCRElementEdgeTopRight = 4,
    VRLOCRElementEdgeRight = 8,
    VRLOCRElementEdgeBottomRight = 16,
    VRLOCRElementEdgeBottom = 32,
    VRLOCRElementEdgeBottomLeft = 64,
    VRLOCRElementEdgeLeft = 128,
    VRLOCRElementEdgeInside = 512,
};

// The canvas's own area-of-interest bits, added to the page view's.
enum VRLCanvasArea : qint32 {
    VRLCanvasAreaObject = 0x200, // over an object (text mode: over a recognised element)
    VRLCanvasAreaHandle = 0x400, // over a handle or a split divider
    VRLCanvasAreaIndexLabel = 0x10000, // over an annotation's index label
};

// The canvas's own cursors (VRL_PDFView::canvasCursor()).
enum class VRLCanvasCursor {
    ResizeUphill, // bottom left to top right
    ResizeDownhill,
    ResizeHorizontally,
    ResizeVertically,
    ResizeAllDirections,
    Target, // a click will be taken as a destination
    RotateUpFacing,
    RotateDownFacing,
    RotateLeftFacing,
    RotateRightFacing,
    Pencil,
};
