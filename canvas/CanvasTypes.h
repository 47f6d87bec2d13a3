// Values the canvas's mouse handling, hit tests and overlays share.
#pragma once

#include "model/AnnotationLineGeometry.h"

// The number of a selection handle of a bounding box in page space (y up):
// 1 top left, 2 middle left, 3 bottom left, 4 top middle, 6 bottom middle,
// 7 top right, 8 middle right, 9 bottom right (never 5), 10 a callout's end,
// 11 a callout's knee, -(n+1) vertex n of a poly-line, 0 none. Lines answer
// VRLLineHitCode values instead.
using VRLThumb = int;

// What lies under a point of a line (annotation or drawing object).
using VRLLineHitCode = VRL_LineHitCode;

// What lies under a page point in crop-and-shift and free-rotation modes;
// several bits may be set at once.
enum VRLResizeArea : int {
    VRLResizeAreaNone = 0,
    VRLResizeAreaTools = 0x400,
    VRLResizeAreaLeft = 0x800,
    VRLResizeAreaTop = 0x1000,
    VRLResizeAreaRight = 0x2000,
    VRLResizeAreaBottom = 0x4000,
    VRLResizeAreaInside = 0x8000,
};

// The part of a recognised element's box under a point.
enum VRLOCRElementEdge : int {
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

// The canvas's tool modes.
enum VRLViewMode : int {
    VRLViewModeText = 0,
    VRLViewModeAnnotation = 1,
    VRLViewModeCropAndShift = 2,
    VRLViewModeSplitPages = 3,
    VRLViewModeFreeRotation = 4,
};
