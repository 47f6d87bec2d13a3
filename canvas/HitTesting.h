// What lies under the mouse on a page: which drawing object or annotation,
// which of its handles, which objects a selection marquee touches, which edge
// of a recognised element, and which edge strip or tools panel of a page in
// the page-geometry modes.
//
// Every test takes page points (the page's user space, y up) and reads the
// canvas's selection through VRL_HitContext; none changes anything. The order
// in which candidates are tried decides which one wins where several lie
// under the point:
// - drawing objects: the active object, then the selected objects from the
//   last selected to the first (a handle wins at once, bodies keep the one
//   selected first), then the page's objects from the topmost down;
// - annotations: the active annotation, then the page's annotations from the
//   topmost down, where a selected one wins at once and otherwise the
//   bottom-most one under the point is the answer.
//
// Sizes given in screen points (handles 7 points square) are divided by the
// canvas's scale factor so that they keep their size at every zoom; the
// crop strips (16 points) and the line-annotation handle squares (7 points)
// are page points.
#pragma once

#include "canvas/CanvasTypes.h"

#include <QPointF>
#include <QRectF>
#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

namespace plat {
class PDFAnnotation;
class PDFAnnotationLine;
class PDFPage;
} // namespace plat

class VRL_OCRPage;
class VRL_OCRPageElement;
class VRL_PDFPage;
class VRL_Shape;

// The canvas state the tests read.
struct VRL_HitContext
{
    VRLViewMode viewMode = VRLViewModeAnnotation;
    // View pixels per page point.
    double scaleFactor = 1;
    // The object the user acts on (at most one of the two).
    std::shared_ptr<plat::PDFAnnotation> activeAnnotation;
    std::shared_ptr<VRL_Shape> activeShape;
    // The selected drawing objects in the order they were selected.
    std::vector<std::shared_ptr<VRL_Shape>> selectedShapes;
    // Every selected object, annotations and drawing objects alike.
    std::unordered_set<const void*> selected;

    bool isSelected(const void* object) const { return object && selected.count(object) > 0; }
};

namespace VRL_HitTesting {

// The eight handle squares of a rectangle (7 / scaleFactor wide, centred on
// the corners and edge middles), handles 1, 2, 3, 4, 6, 7, 8, 9 in that order.
std::array<QRectF, 8> resizeThumbsForRect(const QRectF& rect, double scaleFactor);
// The handle numbers of resizeThumbsForRect's squares, in the same order.
inline constexpr std::array<VRLThumb, 8> kRectThumbNumbers { 1, 2, 3, 4, 6, 7, 8, 9 };

// The handle of the rectangle under the point (the lowest number where
// squares overlap), or 0.
VRLThumb thumbForPointInRect(const QPointF& point, const QRectF& rect, double scaleFactor);

// The handle of a drawing object under the point: 10 and 11 for a callout's
// end and knee, -(n+1) for vertex n of a poly-line; 0 for none and for an
// object inside a group.
VRLThumb thumbForPointOnShape(const QPointF& point, const VRL_Shape& shape, double scaleFactor);

// The 7-point squares centred on a line annotation's start and end point.
QRectF lineStartThumbForLine(const plat::PDFAnnotationLine& line);
QRectF lineEndThumbForLine(const plat::PDFAnnotationLine& line);

// Crop-and-shift areas: box is the page's displayed box, tools the page's
// tools panel (an empty rectangle for none). Edge bits (16-point strips) and
// the tools bit combine; inside answers only when none is set; 0 outside.
int resizeAreaForPoint(const QPointF& point, const QRectF& box, const QRectF& tools);
// Free rotation: the tools bit when the point lies in the tools panel, else 0.
int freeRotateAreaForPoint(const QPointF& point, const QRectF& tools);

// The edge code of a box (one-point edges inside it; 512 elsewhere, also
// outside the box).
VRLOCRElementEdge hitTestOCRBounds(const QRectF& bounds, const QPointF& point);
// The same for an element (the zero box for none). Element bounds lie in the
// recognised tree's own space.
VRLOCRElementEdge hitTestOCRElement(const VRL_OCRPageElement* element, const QPointF& point);
// The element of the page's recognised text at the page point, within the
// scope (4 lines, 2 words, 1 symbols), or null.
std::shared_ptr<VRL_OCRPageElement> recognizedElementAtPoint(
    const VRL_PDFPage* page, const QPointF& point, int scope);
// The edge code of that element at the point (both in the tree's space); on
// no element the code of the zero box.
VRLOCRElementEdge hitTestOCRElementOnPage(const VRL_PDFPage* page, const QPointF& point, int scope);
// Where the page's recognised tree puts its origin in page space (the origin
// of the box it was recognised in).
QPointF recognizedTextOrigin(const plat::PDFPage& page, const VRL_OCRPage& ocr);

// The drawing object under the point (see the order above), or null. When
// thumb is given it receives the handle hit (or a line's hit code), else 0.
std::shared_ptr<VRL_Shape> hitTestShapesOnPage(
    const VRL_PDFPage* page, const QPointF& point, const VRL_HitContext& context, VRLThumb* thumb = nullptr);
// Makes `into` follow a marquee: touched objects not yet in it are appended,
// the ones no longer touched are removed.
void hitTestShapesOnPage(
    const VRL_PDFPage* page, const QRectF& rect, std::vector<std::shared_ptr<VRL_Shape>>& into);

// The topmost note annotation whose hit area holds the point, or null. A
// zero width (else a zero height) of the bounds counts as the border's width.
std::shared_ptr<plat::PDFAnnotation> hitTestNoteAnnotationsOnPage(
    const plat::PDFPage* page, const QPointF& point);
// The annotation under the point (see the order above), or null. In text
// mode a note under the point is the answer and thumb is left alone.
std::shared_ptr<plat::PDFAnnotation> hitTestAnnotationsOnPage(const plat::PDFPage* page, const QPointF& point,
    const VRL_HitContext& context, VRLThumb* thumb = nullptr);
// Makes `into` follow a marquee (a rectangle of zero width or height touches
// nothing).
void hitTestAnnotationsOnPage(
    const plat::PDFPage* page, const QRectF& rect, std::vector<std::shared_ptr<plat::PDFAnnotation>>& into);

} // namespace VRL_HitTesting
