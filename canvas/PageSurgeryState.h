// The canvas's state for changing pages: crop-and-shift drags, the split divider and free rotation.
#pragma once

#include "canvas/DragUndo.h"
#include "canvas/PageSurgeryGeometry.h"

#include <QPointF>
#include <QRectF>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace plat {
class PDFPage;
} // namespace plat
class VRL_PageObject;

struct VRL_PageSurgeryState
{
    // ---- crop and shift
    // What the press hit (VRLResizeArea bits).
    int mouseDownResizeArea = 0;
    // The five boxes (media, crop, bleed, trim, art) of every affected page
    // as they were at the first drag event; every step of the drag starts
    // from them.
    std::vector<std::pair<std::shared_ptr<plat::PDFPage>, std::array<QRectF, 5>>> originalBoxes;
    // The boxes the drag writes on every affected page, tracked from its
    // first step: mouse-up turns their changes into one step.
    VRL_DragUndo boxDrag;

    // ---- split pages and tiles
    // The last press on the page to split was on the divider.
    bool pageSplitPointHit = false;
    bool showPageSplitHelpText = false;
    VRL_TileSettings tiles;

    // ---- free rotation
    // The pointer's angle around the page's centre less the contents'
    // rotation at the press (degrees).
    double startAngle = 0;
    // The contents a drag turns, and their rotation tracked from the first
    // drag event: mouse-up turns it into one step.
    std::shared_ptr<VRL_PageObject> rotatedContents;
    VRL_DragUndo rotationDrag;
};
