// What the canvas draws over (and under) each page: the grid, frames of the
// page boxes the user chose to see, the selection and boxes of recognised
// text, the feedback rectangle of a drag and the outline of an object being
// created, the marquees, handles and order labels of annotations and drawing
// objects, the previews of a poly-line or freehand sketch being built and the
// marquee of the page label.
//
// Everything is drawn into a PageCanvas whose painter maps the page's user
// space (points, y up) to the screen, on every paint, from the state handed
// in: no page image is drawn again, and each annotation's bounds are read
// once per paint. Annotations that cannot show on the device are left out,
// their marquees go in one call, and on screen handle circles are stamped
// (HandleStamps.h). Sizes given in
// screen points (handles 7 points square, circles of 7 points) are divided by
// the canvas's scale factor; outlines are hairlines (pen width 0). Nothing of
// this reaches a written file: the page draws its own content.
#pragma once

#include "canvas/CanvasTypes.h"
#include "canvas/HitTesting.h"
#include "model/DocumentSettings.h"
#include "platform/pdf/PDFTypes.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <memory>

namespace plat {
class PDFAnnotation;
class PDFPage;
class PageCanvas;
} // namespace plat

class VRL_OCRPage;
class VRL_OCRPageElement;
class VRL_PDFPage;
class VRL_PolyLine;
class VRL_Shape;

// The document's and the canvas's state the overlays read (the selection
// part is shared with the hit tests).
struct VRL_OverlayState : VRL_HitContext
{
    // ---- the document
    VRL_GridSettings grid;
    // Bits 1, 2, 4, 8: the crop, bleed, trim and art box are framed.
    quint64 onScreenDisplayBoxes = 0;
    bool showAnnotationOrder = false;
    qint64 pageLabelMode = 0;
    int currentActionType = -1;

    // ---- the canvas
    plat::PDFDisplayBox displayBox = plat::PDFDisplayBox::Crop;
    bool trackingCrosshairCursor = false;
    bool dragSelectingObjects = false;
    bool dragInProgress = false;
    bool mouseDragInProgress = false;
    // Page space of the page the drag started on.
    QRectF feedbackRect;
    // View points; the zero point stands for none.
    QPointF mouseDownPoint;
    QPointF mouseDraggedPoint;
    const plat::PDFPage* mouseDownPage = nullptr;
    const plat::PDFAnnotation* hoveredAnnotation = nullptr;
    bool draggingAnnotationIndexLabel = false;
    // The drawing object whose text is edited in place, and whether a
    // free-text annotation is.
    const VRL_Shape* textBoxBeingEdited = nullptr;
    bool editingFreeTextAnnotation = false;
    // The poly-line built click by click, and the freehand sketch being drawn
    // (page space of mouseDownPage) with its line width.
    std::shared_ptr<VRL_PolyLine> polyLine;
    QPainterPath freehandPath;
    double freehandLineWidth = 1;
    // Levels of recognised text that get boxes: 4 lines, 2 words, 1 symbols.
    int ocrSelectionScope = 2;
};

// How one page lies in the view, for the overlays of that page.
struct VRL_PageOverlayGeometry
{
    // View points to the page's user space.
    QTransform viewToPage;
    // Where the page draws its annotations and drawing objects, in its user
    // space (mirroring and content scaling; the identity for most pages).
    QTransform contentTransform;
    // The page label's rectangle (empty without a label).
    QRectF pageLabelBounds;
};

namespace VRL_PageOverlays {

// The platform's named colours.
QColor orangeColor();
QColor handleFillColor(); // white at 0.666

// ---- the two entry points around the page's own drawing
// The grid below the contents (screen only).
void drawBeneathPage(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state);
// The box frames, the grid on top and the overlays of the tool mode.
void drawAbovePage(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state,
    const VRL_PageOverlayGeometry& geometry);

// ---- the steps
// Minor lines (not on a major step) in the step colour, then major lines in
// the size colour, both 1 / scaleFactor wide, over the media box from its
// origin moved by the offset, clipped to the box, without antialiasing.
void drawGrid(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_GridSettings& grid,
    plat::PDFDisplayBox box, double scaleFactor);
// Hairline frames of the boxes whose bits are set: crop red (when it differs
// from the media box), bleed blue, trim green, art orange (when they differ
// from the crop box).
void drawOnscreenDisplayBoxes(plat::PageCanvas& canvas, const plat::PDFPage& page, quint64 bits);
// A selected element of recognised text, filled yellow at 0.4; origin is
// where the tree's space begins on the page.
void drawSelectionForOCRObject(
    plat::PageCanvas& canvas, const VRL_OCRPageElement& element, const QPointF& origin);
// Boxes of the levels in the mask: lines red (4), words green (2), symbols
// blue at 0.7 (1).
void renderOCRBoundingBoxes(
    plat::PageCanvas& canvas, const VRL_OCRPage& ocr, const QPointF& origin, int scopeMask);
// The feedback rectangle, or the outline of the object being created.
void drawDraggingFeedback(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state,
    const VRL_PageOverlayGeometry& geometry);
// Annotation marquees, handles and order labels.
void drawAnnotationMarquees(plat::PageCanvas& canvas, const plat::PDFPage& page,
    const VRL_OverlayState& state, const VRL_PageOverlayGeometry& geometry);
// Drawing-object marquees and handles, in drawing order.
void drawShapeMarquees(plat::PageCanvas& canvas, const VRL_PDFPage& page, const VRL_OverlayState& state,
    const VRL_PageOverlayGeometry& geometry);
// The two steps of one object; they leave the painter's pen and brush set.
void drawMarqueeForShape(plat::PageCanvas& canvas, const VRL_Shape& shape, const VRL_OverlayState& state);
void drawHandlesForShape(plat::PageCanvas& canvas, const VRL_Shape& shape, const VRL_OverlayState& state);
// Creation previews and the page label's marquee.
void drawPolyLine(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state);
void drawFreehandPath(plat::PageCanvas& canvas, const VRL_OverlayState& state);
void drawLabelMarquee(plat::PageCanvas& canvas, const QRectF& labelBounds);

// The rectangle snapped to the device's pixels through the transform (user
// space to device): integral, mapped, integral, mapped back, integral.
QRectF snappedToDevice(const QRectF& rect, const QTransform& toDevice);
// The same with the inverse of the transform already at hand.
QRectF snappedToDevice(const QRectF& rect, const QTransform& toDevice, const QTransform& fromDevice);

} // namespace VRL_PageOverlays
