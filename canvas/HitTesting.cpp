/*
 * Finds the object, handle or edge under a point of a page, and keeps a list in step with a
 * marquee rectangle. The point searches try the active object first, and a selected object wins
 * over unselected ones. Lines answer through their own hit code, of which only a positive value is
 * a hit, while other objects are tested by their handles and their body or bounds. Selection,
 * active object and zoom arrive in the hit context, so nothing is remembered between calls.
 * Handles are looked up only when the caller passes a place for the thumb.
 */
#include "canvas/HitTesting.h"

#include "model/AnnotationLineGeometry.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationBounds.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFPage.h"
#include "shapes/Line.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"

#include <algorithm>

namespace VRL_HitTesting {

namespace {

// A square of the side centred on the point.
QRectF squareAround(const QPointF& centre, double side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

// The platform's point-in-rectangle test taken literally: a rectangle of
// negative width or height holds no point (the edges of a box narrower than
// two points).
bool inRectAsGiven(const QPointF& p, const QRectF& r)
{
    // The left and bottom edges belong to the rectangle, the right and top ones do not, so
    // neighbouring strips never share a point. With width -1 the x test asks for x <= p and p < x
    // - 1, which no point meets.
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

// How far beyond its bounds a rectangle's handles reach at most (screen
// points; half a handle's side).
constexpr double kHandleReach = 7;

// The scale is used as a divisor for handle sizes, so zero and negative values are replaced by 1.
double usableScale(double scaleFactor)
{
    return scaleFactor > 0 ? scaleFactor : 1.0;
}

// The platform's rectangle intersection: rectangles without area never meet.
bool rectsIntersect(const QRectF& a, const QRectF& b)
{
    // Normalizing lets a marquee be dragged in any direction. The comparisons below are strict: a
    // rectangle ending at x = 10 does not meet one starting at 10.
    const QRectF na = a.normalized(), nb = b.normalized();
    if (na.width() <= 0 || na.height() <= 0 || nb.width() <= 0 || nb.height() <= 0)
        return false;
    return na.left() < nb.right() && nb.left() < na.right() && na.top() < nb.bottom()
        && nb.top() < na.bottom();
}

// The bounds an annotation is hit in: a zero width (else a zero height) is
// replaced by the width of its border line.
QRectF annotationHitArea(const plat::PDFAnnotation& annotation, const QRectF& bounds)
{
    // The strip grows from the origin to one side and is not centred: a vertical line at x = 50
    // with a border of 2 is hit from 50 to 52. Without a border the width stays zero. If both
    // sides are zero, only the width is replaced.
    QRectF area = bounds;
    if (area.width() == 0 || area.height() == 0) {
        const auto border = annotation.border();
        const double width = border ? border->lineWidth() : 0.0;
        if (area.width() == 0)
            area.setWidth(width);
        else
            area.setHeight(width);
    }
    return area;
}

const plat::PDFAnnotationLine* asLineAnnotation(const plat::PDFAnnotation& annotation)
{
    return dynamic_cast<const plat::PDFAnnotationLine*>(&annotation);
}

bool isNote(const plat::PDFAnnotation& annotation)
{
    return dynamic_cast<const plat::PDFAnnotationText*>(&annotation) != nullptr;
}

// A line's own hit code at the point (lines are hit through it alone).
int lineHitCode(const plat::PDFAnnotationLine& line, const QPointF& point, double scaleFactor)
{
    // The leading :: calls the function outside this namespace.
    return int(::hitTestPoint(line, point, usableScale(scaleFactor)));
}

bool shapeContains(const VRL_Shape& shape, const QPointF& point)
{
    return shape.drawnPath().contains(point);
}

// Meant to be called again for each new marquee rectangle: an object enters the list once when
// touched and leaves it when the rectangle no longer reaches it. Objects that stay keep their
// order, and entries not passed in, such as those of other pages, are left alone.
template <class T>
void followMarquee(std::vector<std::shared_ptr<T>>& into, const std::shared_ptr<T>& object, bool touched)
{
    const auto it = std::find(into.begin(), into.end(), object);
    if (touched && it == into.end())
        into.push_back(object);
    else if (!touched && it != into.end())
        into.erase(it);
}

} // namespace

// The order is part of the contract, since thumbForPointInRect() uses the index to look up the
// thumb number: left side from top to bottom, then top and bottom middle, then right side from top
// to bottom. Dividing by the zoom keeps the squares 7 points wide on screen; at zoom 2 they are
// 3.5 page points wide.
std::array<QRectF, 8> resizeThumbsForRect(const QRectF& r, double scaleFactor)
{
    const double side = 7.0 / usableScale(scaleFactor);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    return {
        squareAround({ x, y + h }, side),
        squareAround({ x, y + h / 2 }, side),
        squareAround({ x, y }, side),
        squareAround({ x + w / 2, y + h }, side),
        squareAround({ x + w / 2, y }, side),
        squareAround({ x + w, y + h }, side),
        squareAround({ x + w, y + h / 2 }, side),
        squareAround({ x + w, y }, side),
    };
}

VRLThumb thumbForPointInRect(const QPointF& point, const QRectF& rect, double scaleFactor)
{
    const auto squares = resizeThumbsForRect(rect, scaleFactor);
    // On a small rectangle the squares overlap, and the earlier one in the order wins.
    for (size_t i = 0; i < squares.size(); ++i)
        if (VRL_pointInRect(point, squares[i]))
            return kRectThumbNumbers[i];
    return 0;
}

// Answers 0 for no handle, a positive number for a handle of an ordinary shape and a negative one
// for a point of a polyline. Callers treat the signs differently, so a test for "not zero" is not
// the same as one for "greater than zero".
VRLThumb thumbForPointOnShape(const QPointF& point, const VRL_Shape& shape, double scaleFactor)
{
    if (shape.group())
        return 0;
    // The handle list: four corners (bottom left, bottom right, top right, top
    // left), four edge middles (top, right, bottom, left), callout end and knee.
    static constexpr VRLThumb kByPosition[] = { 3, 9, 7, 1, 4, 8, 6, 2, 10, 11 };
    const QList<QRectF> thumbs = shape.selectionThumbsForScaleFactor(usableScale(scaleFactor));
    const bool polyLine = dynamic_cast<const VRL_PolyLine*>(&shape) != nullptr;
    for (qsizetype i = 0; i < thumbs.size(); ++i) {
        if (!VRL_pointInRect(point, thumbs[i]))
            continue;
        // Polyline points are numbered from -1 down, so that index 0 stays distinct from "no
        // handle": the third point, index 2, gives -3.
        if (polyLine)
            return VRLThumb(-(i + 1));
        return i < qsizetype(std::size(kByPosition)) ? kByPosition[i] : 0;
    }
    return 0;
}

// Unlike the rectangle handles, this square takes no zoom: it is 7 units wide in page space.
QRectF lineStartThumbForLine(const plat::PDFAnnotationLine& line)
{
    return squareAround(line.startPointInPageSpace(), 7);
}

QRectF lineEndThumbForLine(const plat::PDFAnnotationLine& line)
{
    return squareAround(line.endPointInPageSpace(), 7);
}

int resizeAreaForPoint(const QPointF& point, const QRectF& box, const QRectF& tools)
{
    static constexpr double kStrip = 16;
    // The flags add up, so a corner is two edges at once: in a box of 100 by 100 at the origin,
    // the point (5, 95) lies in the left strip and in the top strip, which starts at 84. In a box
    // narrower than 32 the left and right strips overlap and both can be set.
    int area = 0;
    if (!tools.isEmpty() && VRL_pointInRect(point, tools))
        area |= VRLResizeAreaToolsPanel;
    if (VRL_pointInRect(point, QRectF(box.x(), box.y(), kStrip, box.height())))
        area |= VRLResizeAreaLeft;
    if (VRL_pointInRect(point, QRectF(box.x() + box.width() - kStrip, box.y(), kStrip, box.height())))
        area |= VRLResizeAreaRight;
    if (VRL_pointInRect(point, QRectF(box.x(), box.y(), box.width(), kStrip)))
        area |= VRLResizeAreaBottom;
    if (VRL_pointInRect(point, QRectF(box.x(), box.y() + box.height() - kStrip, box.width(), kStrip)))
        area |= VRLResizeAreaTop;
    // Inside is given only when nothing else matched, so a point on the tools panel in the middle
    // of the box reports the panel alone.
    if (area == 0 && VRL_pointInRect(point, box))
        area = VRLResizeAreaInside;
    return area;
}

int freeRotateAreaForPoint(const QPointF& point, const QRectF& tools)
{
    return !tools.isEmpty() && VRL_pointInRect(point, tools) ? VRLResizeAreaToolsPanel : 0;
}

VRLOCRElementEdge hitTestOCRBounds(const QRectF& b, const QPointF& p)
{
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    // One-unit strips along the edges, shortened by a unit at each end to leave room for the
    // corner squares. In a box 10 by 10 at the origin, (5, 9.5) is the top edge and (0.5, 9.5) the
    // top left corner. In a box one unit wide the top and bottom strips get width -1 and hold
    // nothing, and the left corners are found before the right ones.
    const struct
    {
        QRectF rect;
        VRLOCRElementEdge edge;
    } parts[] = {
        { QRectF(x + 1, y + h - 1, w - 2, 1), VRLOCRElementEdgeTop },
        { QRectF(x + 1, y, w - 2, 1), VRLOCRElementEdgeBottom },
        { QRectF(x, y + 1, 1, h - 2), VRLOCRElementEdgeLeft },
        { QRectF(x + w - 1, y + 1, 1, h - 2), VRLOCRElementEdgeRight },
        { QRectF(x, y + h - 1, 1, 1), VRLOCRElementEdgeTopLeft },
        { QRectF(x, y, 1, 1), VRLOCRElementEdgeBottomLeft },
        { QRectF(x + w - 1, y + h - 1, 1, 1), VRLOCRElementEdgeTopRight },
        { QRectF(x + w - 1, y, 1, 1), VRLOCRElementEdgeBottomRight },
    };
    for (const auto& part : parts)
        if (inRectAsGiven(p, part.rect))
            return part.edge;
    // Also the answer for a point outside the box, so it does not prove that the point is in it.
    return VRLOCRElementEdgeInside;
}

VRLOCRElementEdge hitTestOCRElement(const VRL_OCRPageElement* element, const QPointF& point)
{
    return hitTestOCRBounds(element ? element->bounds() : QRectF(), point);
}

QPointF recognizedTextOrigin(const plat::PDFPage& page, const VRL_OCRPage& ocr)
{
    // The stored number is clamped before the cast, so that an out-of-range value still names a
    // box. The topLeft() of a QRectF is its x and y, which in page space, with y growing upwards,
    // is the lower left corner.
    const int box = std::clamp(ocr.recognizedBox(), 0, 4);
    return page.boundsForBox(plat::PDFDisplayBox(box)).topLeft();
}

std::shared_ptr<VRL_OCRPageElement> recognizedElementAtPoint(
    const VRL_PDFPage* page, const QPointF& point, int scope)
{
    if (!page)
        return nullptr;
    const auto ocr = page->ocrPageInfo();
    if (!ocr)
        return nullptr;
    // The recognized elements are measured from the origin of the recognized box: with that origin
    // at (10, 20), the page point (110, 220) is looked up as (100, 200).
    return VRL_RecognizedText::recognizedElementAtPoint(
        ocr.get(), point - recognizedTextOrigin(*page, *ocr), scope);
}

VRLOCRElementEdge hitTestOCRElementOnPage(const VRL_PDFPage* page, const QPointF& point, int scope)
{
    QPointF treePoint = point;
    if (page)
        if (const auto ocr = page->ocrPageInfo())
            treePoint = point - recognizedTextOrigin(*page, *ocr);
    // The lookup gets the page point, because it subtracts the origin itself; the edge test
    // compares with the element's bounds and needs the point already converted.
    const auto element = recognizedElementAtPoint(page, point, scope);
    return hitTestOCRElement(element.get(), treePoint);
}

std::shared_ptr<VRL_Shape> hitTestShapesOnPage(
    const VRL_PDFPage* page, const QPointF& point, const VRL_HitContext& context, VRLThumb* thumb)
{
    // Cleared before any return, so that a miss or a null page leaves no old value behind.
    if (thumb)
        *thumb = 0;
    if (!page)
        return nullptr;
    const double scale = usableScale(context.scaleFactor);

    // Objects of other pages and grouped objects are never hit.
    auto eligible = [page](const std::shared_ptr<VRL_Shape>& shape) {
        // The active and selected shapes come from the context and may belong to another page, so
        // the page is checked here.
        return shape && !shape->group() && shape->page().get() == page;
    };
    auto answer = [thumb](const std::shared_ptr<VRL_Shape>& shape, VRLThumb value) {
        if (thumb)
            *thumb = value;
        return shape;
    };

    std::shared_ptr<VRL_Shape> candidate;
    VRLThumb candidateThumb = 0;

    // 1. The active object.
    if (const auto& active = context.activeShape; eligible(active)) {
        if (const auto* line = dynamic_cast<const VRL_Line*>(active.get())) {
            const int code = int(line->hitTestPoint(point, scale));
            if (code > 0)
                return answer(active, code);
        } else {
            VRLThumb t = 0;
            if (thumb && context.isSelected(active.get()))
                t = thumbForPointOnShape(point, *active, scale);
            if (t > 0)
                return answer(active, t);
            // The body, or a point of a polyline, only makes the active shape a candidate, since a
            // handle of a selected shape or a selected line may still win below.
            if (t < 0 || shapeContains(*active, point)) {
                candidate = active;
                candidateThumb = t;
            }
        }
    }

    // 2. The selected objects, last selected first; bodies keep the one
    // selected first.
    for (auto it = context.selectedShapes.rbegin(); it != context.selectedShapes.rend(); ++it) {
        const auto& shape = *it;
        if (!eligible(shape))
            continue;
        if (const auto* line = dynamic_cast<const VRL_Line*>(shape.get())) {
            const int code = int(line->hitTestPoint(point, scale));
            if (code > 0)
                return answer(shape, code);
            continue;
        }
        const VRLThumb t = thumb ? thumbForPointOnShape(point, *shape, scale) : 0;
        if (t > 0)
            return answer(shape, t);
        if (shapeContains(*shape, point)) {
            // Overwrites the earlier candidate, the active shape included. Going backwards through
            // the selection, the last one written is the one selected first.
            candidate = shape;
            candidateThumb = t;
        }
    }
    if (candidate)
        return answer(candidate, candidateThumb);

    // 3. The page's objects from the topmost down.
    const auto objects = page->pageObjects();
    // Here the first hit ends the search, so the topmost shape wins.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const auto shape = std::dynamic_pointer_cast<VRL_Shape>(*it);
        if (!shape || shape->group())
            continue;
        if (const auto* line = dynamic_cast<const VRL_Line*>(shape.get())) {
            const int code = int(line->hitTestPoint(point, scale));
            if (code > 0)
                return answer(shape, code);
            continue;
        }
        if (thumb && context.isSelected(shape.get())) {
            const VRLThumb t = thumbForPointOnShape(point, *shape, scale);
            if (t > 0)
                return answer(shape, t);
        }
        if (shapeContains(*shape, point))
            return answer(shape, 0);
    }
    return nullptr;
}

void hitTestShapesOnPage(
    const VRL_PDFPage* page, const QRectF& rect, std::vector<std::shared_ptr<VRL_Shape>>& into)
{
    if (!page)
        return;
    for (const auto& object : page->pageObjects()) {
        const auto shape = std::dynamic_pointer_cast<VRL_Shape>(object);
        if (!shape)
            continue;
        bool touched;
        // The end point is tested separately, against the normalized rectangle. Grouped shapes are
        // not skipped here, unlike in the point search.
        if (const auto* line = dynamic_cast<const VRL_Line*>(shape.get()))
            touched = line->intersectsRect(rect) || VRL_pointInRect(line->endPoint(), rect.normalized());
        else
            touched = shape->hasPointInRect(rect);
        followMarquee(into, shape, touched);
    }
}

std::shared_ptr<plat::PDFAnnotation> hitTestNoteAnnotationsOnPage(
    const plat::PDFPage* page, const QPointF& point)
{
    if (!page)
        return nullptr;
    const auto annotations = page->annotations();
    for (auto it = annotations.crbegin(); it != annotations.crend(); ++it)
        if (*it && isNote(**it) && VRL_pointInRect(point, annotationHitArea(**it, (*it)->bounds())))
            return *it;
    return nullptr;
}

std::shared_ptr<plat::PDFAnnotation> hitTestAnnotationsOnPage(
    const plat::PDFPage* page, const QPointF& point, const VRL_HitContext& context, VRLThumb* thumb)
{
    if (!page)
        return nullptr;
    // In text mode a note under the point comes before even the active annotation. Without one the
    // ordinary search goes on.
    if (context.viewMode == VRLViewModeText)
        if (auto note = hitTestNoteAnnotationsOnPage(page, point))
            return note;
    if (thumb)
        *thumb = 0;
    const double scale = usableScale(context.scaleFactor);
    const auto annotations = page->annotations();

    auto answer = [thumb](const std::shared_ptr<plat::PDFAnnotation>& annotation, VRLThumb value) {
        if (thumb)
            *thumb = value;
        return annotation;
    };

    // 1. The active annotation, selected or not.
    if (const auto& active = context.activeAnnotation; active && active->page().get() == page) {
        const VRLThumb t = thumb ? thumbForPointInRect(point, active->bounds(), scale) : 0;
        if (VRL_pointInRect(point, active->bounds()) || t > 0) {
            const auto* line = asLineAnnotation(*active);
            // For a line the bounds are only a first test. If its own code is no hit, the search
            // goes on with the other annotations.
            if (!line || lineHitCode(*line, point, scale) > 0)
                return answer(active, t);
        }
    }

    // 2. From the topmost down: a selected one wins at once, otherwise the
    // bottom-most one under the point.
    // Their bounds read at once.
    const std::vector<QRectF> allBounds = plat::boundsOfAnnotations(annotations);
    std::shared_ptr<plat::PDFAnnotation> candidate;
    // Counting down with i-- > 0 visits index 0 as well and avoids an unsigned index going below
    // zero. The same index serves the annotations and their bounds.
    for (size_t i = annotations.size(); i-- > 0;) {
        const auto& annotation = annotations[i];
        if (!annotation)
            continue;
        const QRectF& bounds = allBounds[i];
        // Most lie elsewhere: only handles (at most 7 points wide at the
        // zoom) and a zero width or height reach beyond the bounds.
        if (!(bounds.width() == 0 || bounds.height() == 0)
            && !bounds.normalized()
                    .adjusted(-kHandleReach / scale, -kHandleReach / scale, kHandleReach / scale,
                        kHandleReach / scale)
                    .contains(point))
            continue;
        const bool selected = context.isSelected(annotation.get());
        const VRLThumb t = thumb && selected ? thumbForPointInRect(point, bounds, scale) : 0;
        if (!VRL_pointInRect(point, annotationHitArea(*annotation, bounds)) && t <= 0)
            continue;
        if (const auto* line = asLineAnnotation(*annotation); line && lineHitCode(*line, point, scale) <= 0)
            continue;
        if (selected)
            return answer(annotation, t);
        // No return here, so lower annotations replace higher ones. With A below B below C, all
        // unselected, A is the answer; if B is selected, B is returned before A is reached.
        candidate = annotation;
    }
    return answer(candidate, 0);
}

void hitTestAnnotationsOnPage(
    const plat::PDFPage* page, const QRectF& rect, std::vector<std::shared_ptr<plat::PDFAnnotation>>& into)
{
    if (!page)
        return;
    // Only the bounds count, for lines too. Annotations without area are never touched, and a
    // marquee without area takes all of this page's annotations out of the list.
    for (const auto& annotation : page->annotations())
        if (annotation)
            followMarquee(into, annotation, rectsIntersect(annotation->bounds(), rect));
}

} // namespace VRL_HitTesting
