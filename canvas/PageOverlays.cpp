/*
 * Draws what an editor shows beneath and above a page's own contents: the grid, page box frames,
 * recognized text, drag feedback, the marquees and handles of annotations and drawing objects, and
 * previews of things being created. drawBeneathPage() and drawAbovePage() are the entry points;
 * they read a VRL_OverlayState and choose the drawing functions from the page's kind and the
 * current mode. These functions share the canvas's one painter, so they save and restore its state
 * through PainterState. Marquees are mostly hairlines, made as pixel fills where VRL_PixelRects
 * accepts them and stroked by the painter otherwise.
 */
#include "canvas/PageOverlays.h"

#include "canvas/BlendedStrokes.h"
#include "canvas/HandleStamps.h"
#include "canvas/PixelRects.h"
#include "foundation/BezierPath.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationLineGeometry.h"
#include "model/OcrModel.h"
#include "model/OcrRendering.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationBounds.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <optional>
#include <typeinfo>

namespace VRL_PageOverlays {

namespace {

// Keeps the painter's state for a scope.
class PainterState
{
public:
    explicit PainterState(QPainter& painter)
        : m_painter(painter)
    {
        m_painter.save();
    }
    ~PainterState() { m_painter.restore(); }
    // A copy would restore the painter a second time for a single save.
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    // Held by reference, so the painter must outlive this object.
    QPainter& m_painter;
};

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The thinnest line the device draws.
QPen hairline(const QColor& color, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen pen(color);
    pen.setWidthF(0);
    // A cosmetic pen ignores the painter's transform, so marquees stay equally thin at any zoom.
    pen.setCosmetic(true);
    pen.setJoinStyle(join);
    return pen;
}

void strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void strokeRect(QPainter& painter, const QRectF& rect, const QPen& pen)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

// The smallest rectangle with whole-number edges around the rectangle.
QRectF integral(const QRectF& r)
{
    // Normalizing first makes negative sizes positive, so that floor() gets the smaller edge and
    // ceil() the larger one: edges 1.2 and 3.5 become 1 and 4.
    const QRectF n = r.normalized();
    // A rectangle without area, such as one of zero width, becomes a null rectangle at the origin
    // and loses its position.
    if (n.isEmpty())
        return QRectF();
    const double left = std::floor(n.left()), top = std::floor(n.top());
    return QRectF(left, top, std::ceil(n.right()) - left, std::ceil(n.bottom()) - top);
}

// Handle sizes are divided by the scale, so zero, a negative number or NaN (which fails the
// comparison) counts as 1.
double usableScale(double scaleFactor)
{
    return scaleFactor > 0 ? scaleFactor : 1.0;
}

bool isPopup(const plat::PDFAnnotation& annotation)
{
    return dynamic_cast<const plat::PDFAnnotationPopup*>(&annotation) != nullptr;
}

const plat::PDFAnnotationLine* asLine(const plat::PDFAnnotation& annotation)
{
    return dynamic_cast<const plat::PDFAnnotationLine*>(&annotation);
}

bool isLink(const plat::PDFAnnotation& annotation)
{
    return dynamic_cast<const plat::PDFAnnotationLink*>(&annotation) != nullptr;
}

// What f answers for an object, found once for each class: f's answer
// depends on the object's class alone, and a page holds many objects of a
// few classes.
template <class Answer> class ByClass
{
public:
    template <class T, class F> Answer operator()(const T& object, F&& f)
    {
        // typeid looks up the object's dynamic class because T is polymorphic. Classes are
        // compared by the address of their type_info; if a class had two of them, f would merely
        // be asked once more.
        const std::type_info* type = &typeid(object);
        for (const auto& [known, answer] : m_known)
            if (known == type)
                return answer;
        const Answer answer = f(object);
        // The list is searched from its start, so it is kept to eight classes. Objects of further
        // classes get the right answer too, but f is called for each of them.
        if (m_known.size() < 8)
            m_known.emplace_back(type, answer);
        return answer;
    }

private:
    std::vector<std::pair<const std::type_info*, Answer>> m_known;
};

// True means that the page is a VRL_PDFPage with a non-null ocrPageInfo(); drawAbovePage() relies
// on both when it casts the page statically and dereferences the result.
bool hasRecognizedText(const plat::PDFPage& page)
{
    const auto* vrl = dynamic_cast<const VRL_PDFPage*>(&page);
    return vrl && vrl->ocrPageInfo() != nullptr;
}

// The two handle squares on a line annotation's ends.
void addLineHandles(std::vector<QRectF>& squares, const plat::PDFAnnotationLine& line, double scaleFactor)
{
    // Dividing by the scale keeps the handles from growing with the zoom: at scale 2 a square is
    // 3.5 units wide, which again shows as 7.
    const double diameter = 7.0 / usableScale(scaleFactor);
    for (const QPointF& centre : { line.startPointInPageSpace(), line.endPointInPageSpace() })
        squares.emplace_back(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
}

void addRectHandles(std::vector<QRectF>& squares, const QRectF& bounds, double scaleFactor)
{
    for (const QRectF& square : VRL_HitTesting::resizeThumbsForRect(bounds, scaleFactor))
        squares.push_back(square);
}

// Line annotations' handle circles (blue; faded and hollow during a drag).
void drawLineHandles(QPainter& painter, const std::vector<QRectF>& squares, const VRL_OverlayState& state)
{
    VRL_HandleStamps::drawCircles(painter, squares,
        hairline(state.dragInProgress ? withAlpha(Qt::blue, 0.25) : QColor(Qt::blue)),
        state.dragInProgress ? QBrush(Qt::NoBrush) : QBrush(handleFillColor()));
}

// Ovals in the eight handle squares of the bounds.
void drawRectHandles(
    QPainter& painter, const QRectF& bounds, const VRL_OverlayState& state, const QColor& stroke, bool filled)
{
    std::vector<QRectF> squares;
    addRectHandles(squares, bounds, state.scaleFactor);
    VRL_HandleStamps::drawCircles(
        painter, squares, hairline(stroke), filled ? QBrush(handleFillColor()) : QBrush(Qt::NoBrush));
}

// The part of the painter's user space that can show on its device (the
// device, its paint region and the clip), or a null rectangle when that is
// not known: what lies wholly outside need not be drawn.
QRectF visibleArea(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const QTransform toDevice = painter.deviceTransform();
    // Without an inverse the device area cannot be mapped back to user space, so the answer is
    // "not known" and callers draw everything.
    if (!device || !toDevice.isInvertible())
        return QRectF();
    // Device pixels; over-large for devices that report their size in them.
    const double ratio = std::max(1.0, device->devicePixelRatio());
    QRectF area(0, 0, device->width() * ratio, device->height() * ratio);
    // The system clip is in device pixels, as area is at this point, so the two are intersected
    // before the mapping back to user space.
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        area &= QRectF(engine->systemClip().boundingRect());
    // clipBoundingRect() is in the painter's logical coordinates and has to be mapped to the
    // device before it can be intersected with area.
    if (painter.hasClipping())
        area &= toDevice.mapRect(painter.clipBoundingRect());
    if (area.isEmpty())
        return QRectF(0, 0, 0, 0);
    // Under a rotation mapRect() gives the bounding rectangle of the turned area. That is larger
    // than what shows, so a few hidden objects may be drawn but no visible one is lost.
    return toDevice.inverted().mapRect(area);
}

// Whether the rectangle (user space), grown by the margin, reaches into the
// visible area (a null area shows everything).
bool reaches(const QRectF& visible, const QRectF& rect, double margin)
{
    // intersects() answers false for a rectangle without area, so a positive margin is also what
    // lets a frame of zero width or height count as visible.
    return visible.isNull()
        || visible.intersects(rect.normalized().adjusted(-margin, -margin, margin, margin));
}

std::shared_ptr<plat::PDFAnnotation> annotationOfPage(
    const plat::PDFPage& page, const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    // An active annotation that belongs to another page becomes null here, so that it is drawn on
    // its own page alone.
    return annotation && annotation->page().get() == &page ? annotation : nullptr;
}

// ---- drawing objects' marquees and handles

QColor marqueeColor(const VRL_Shape& shape, const VRL_OverlayState& state)
{
    return &shape == state.activeShape.get() ? withAlpha(Qt::red, 0.6) : QColor(Qt::red);
}

QPainterPath linePath(const VRL_Line& line)
{
    QPainterPath path;
    path.moveTo(line.startPoint());
    path.lineTo(line.endPoint());
    return path;
}

// The outline of an object that is not a line.
QPainterPath marqueePath(const VRL_Shape& shape)
{
    // This tests the exact class: a class derived from VRL_ObjectGroup would take rotatedPath().
    // For a group the marquee is its bounds, turned by the group's own rotation.
    if (typeid(shape) != typeid(VRL_ObjectGroup))
        return shape.rotatedPath();
    QPainterPath rect;
    rect.addRect(shape.bounds());
    return shape.rotateTransform(QTransform()).map(rect);
}

// An object inside a group and the text box being edited show no handles. During a mouse drag the
// handles disappear, unless it is the drag that selects objects, where they show what has been
// caught so far.
bool handlesShown(const VRL_Shape& shape, const VRL_OverlayState& state)
{
    return !shape.group() && &shape != state.textBoxBeingEdited && !state.selected.empty()
        && !(state.mouseDragInProgress && !state.dragSelectingObjects) && state.isSelected(&shape);
}

// The active object is told apart even when locked: light blue instead of blue, where other
// objects are gray or black. All four colours are opaque, which drawShapeOnPixels() needs in order
// to draw leftover frames last.
QColor handleColor(const VRL_Shape& shape, const VRL_OverlayState& state)
{
    const bool active = &shape == state.activeShape.get();
    if (shape.isLocked() && active)
        return QColor::fromRgbF(0.5f, 0.5f, 1.0f, 1.0f);
    if (shape.isLocked())
        return Qt::gray;
    return active ? QColor(Qt::blue) : QColor(Qt::black);
}

// The rectangle a closed path of four axis-parallel edges outlines.
std::optional<QRectF> axisAlignedRect(const QPainterPath& path)
{
    // Four edges make five elements: a move to the first corner and four lines, the last one back
    // to the start. A path with curves or a second subpath does not pass.
    if (path.elementCount() != 5 || !path.elementAt(0).isMoveTo())
        return std::nullopt;
    QPointF points[5];
    for (int i = 0; i < 5; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i > 0 && !e.isLineTo())
            return std::nullopt;
        points[i] = e;
    }
    // Coordinates are compared exactly. A turned rectangle whose corners are off by a rounding
    // error gives no answer, and the caller then strokes its path, which is slower but correct.
    if (points[4] != points[0])
        return std::nullopt;
    // The first edge may run along x or along y. The corners (0,0), (4,0), (4,3), (0,3) and (0,0)
    // pass this test; the same rectangle begun with (0,3) after (0,0) passes the next one.
    const bool acrossFirst = points[0].y() == points[1].y() && points[1].x() == points[2].x()
        && points[2].y() == points[3].y() && points[3].x() == points[0].x();
    const bool upFirst = points[0].x() == points[1].x() && points[1].y() == points[2].y()
        && points[2].x() == points[3].x() && points[3].y() == points[0].y();
    if (!acrossFirst && !upFirst)
        return std::nullopt;
    // Points 0 and 2 are opposite corners in either order, but the path may start at any corner,
    // so minimum and maximum sort out the edges.
    const QPointF a = points[0], c = points[2];
    return QRectF(QPointF(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
        QPointF(std::max(a.x(), c.x()), std::max(a.y(), c.y())));
}

// The marquee of a rectangle that is not turned and has square corners, as
// axisAlignedRect() reads it from the object's outline, without making the
// outline; none for other objects.
std::optional<QRectF> unturnedRectangleFrame(const VRL_Shape& shape)
{
    // The exact class is required because a derived class may have another outline. The radius
    // test is written as a negation so that a NaN radius, which fails every comparison, also rules
    // the object out.
    if (typeid(shape) != typeid(VRL_Rectangle) || shape.rotation() != 0
        || !(shape.horizontalCornerRadius() <= 0 && shape.verticalCornerRadius() <= 0))
        return std::nullopt;
    const QRectF b = shape.bounds();
    const double x0 = b.x(), y0 = b.y(), x1 = b.x() + b.width(), y1 = b.y() + b.height();
    // With an infinite or NaN edge there is no frame to fill or to test for visibility, so the
    // object takes the path through its outline.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return std::nullopt;
    // Bounds may have a negative size: x 10 with width -4 gives the edges 6 and 10.
    return QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
}

// One object's marquee and handles on screen, as drawMarqueeForShape() and
// drawHandlesForShape() draw them: rectangles become pixel fills, in the
// same order; the rest is drawn after what is pending.
// unturned is what unturnedRectangleFrame() answers for the object.
void drawShapeOnPixels(QPainter& painter, VRL_PixelRects& pixels, const VRL_Shape& shape,
    const VRL_OverlayState& state, bool handles, const std::optional<QRectF>& unturned)
{
    if (!shape.group()) {
        const QColor red = marqueeColor(shape, state);
        // Three ways, the cheapest first: a known frame as pixels, a line as a stroke, and
        // otherwise the outline. When unturned is set the object is exactly a VRL_Rectangle, so
        // the cast to a line is skipped; if addFrame() refuses its frame, the outline branch takes
        // over.
        if (unturned && pixels.addFrame(*unturned, red)) {
            // A rectangle's frame in pixels.
        } else if (const auto* line = unturned ? nullptr : dynamic_cast<const VRL_Line*>(&shape)) {
            // Fills of earlier objects may still be pending. Stroking before they are flushed
            // would put this line beneath marquees that belong below it.
            pixels.flush();
            strokePath(painter, linePath(*line), hairline(red));
        } else {
            const QPainterPath path = marqueePath(shape);
            // Outlines of other objects can be upright rectangles too, such as the bounds of an
            // unturned group, and these also go to pixels.
            const auto frame = axisAlignedRect(path);
            if (!frame || !pixels.addFrame(*frame, red)) {
                pixels.flush();
                strokePath(painter, path, hairline(red, Qt::RoundJoin));
            }
        }
    }
    if (!handles)
        return;
    const QList<QRectF> squares = shape.selectionThumbsForScaleFactor(usableScale(state.scaleFactor));
    const QColor fill = handleFillColor();
    // All squares are filled before any is outlined. The fill is translucent white and would
    // otherwise wash over the outline of an overlapping neighbour.
    for (const QRectF& square : squares)
        if (!pixels.addFill(square, fill)) {
            pixels.flush();
            painter.fillRect(square, fill);
        }
    // One opaque colour: the frames that cannot be filled may come last.
    const QColor stroke = handleColor(shape, state);
    // Refused outlines are gathered in one path, so that they need at most one flush and one
    // stroke.
    QPainterPath rest;
    for (const QRectF& square : squares)
        if (!pixels.addFrame(square, stroke))
            rest.addRect(square);
    if (!rest.isEmpty()) {
        pixels.flush();
        strokePath(painter, rest, hairline(stroke));
    }
}

} // namespace

QColor orangeColor()
{
    return QColor::fromRgbF(1, 0.5f, 0);
}

QColor handleFillColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.666f);
}

// Inverts the transform on each call; a loop over many rectangles should invert it once and use
// the other overload.
QRectF snappedToDevice(const QRectF& rect, const QTransform& toDevice)
{
    return snappedToDevice(rect, toDevice, toDevice.inverted());
}

QRectF snappedToDevice(const QRectF& rect, const QTransform& toDevice, const QTransform& fromDevice)
{
    const QRectF device = integral(toDevice.mapRect(integral(rect)));
    return integral(fromDevice.mapRect(device));
}

// ---------------------------------------------------------------------------
// Entry points

void drawBeneathPage(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state)
{
    // gridOnTop is tested here and, the other way round, in drawAbovePage(), so one of the two
    // draws the grid but not both. An external render target gets no grid from either.
    if (state.grid.showGrid && !state.grid.gridOnTop && !canvas.renderTargetIsExternal())
        drawGrid(canvas, page, state.grid, state.displayBox, state.scaleFactor);
}

void drawAbovePage(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state,
    const VRL_PageOverlayGeometry& geometry)
{
    // The box frames and a grid on top come before the tests of the view mode, so they show in
    // every mode.
    if (state.onScreenDisplayBoxes != 0)
        drawOnscreenDisplayBoxes(canvas, page, state.onScreenDisplayBoxes);
    if (state.grid.showGrid && state.grid.gridOnTop && !canvas.renderTargetIsExternal())
        drawGrid(canvas, page, state.grid, state.displayBox, state.scaleFactor);

    const bool recognized = hasRecognizedText(page);
    if (state.viewMode != VRLViewModeAnnotation && !state.trackingCrosshairCursor
        && !state.dragSelectingObjects && !recognized)
        return;
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    if (recognized) {
        const auto& vrl = static_cast<const VRL_PDFPage&>(page);
        const auto ocr = vrl.ocrPageInfo();
        const QPointF origin = VRL_HitTesting::recognizedTextOrigin(page, *ocr);
        // The yellow highlights are laid down before the recognized text and the bounding boxes,
        // which therefore stay readable on top of them. Lines, words and symbols are tested
        // separately, as a word can be selected without its line.
        for (const auto& line : ocr->lines()) {
            if (line->isSelected())
                drawSelectionForOCRObject(canvas, *line, origin);
            for (const auto& word : line->words()) {
                if (word->isSelected())
                    drawSelectionForOCRObject(canvas, *word, origin);
                for (const auto& symbol : word->symbols())
                    if (symbol->isSelected())
                        drawSelectionForOCRObject(canvas, *symbol, origin);
            }
        }
        {
            // The text in the displayed box's space, moved to where the tree lies.
            PainterState text(painter);
            // The translation adds boxOrigin and the call below passes origin - boxOrigin, so the
            // text still ends up at origin, in line with the highlights and boxes.
            const QPointF boxOrigin = page.boundsForBox(state.displayBox).topLeft();
            painter.translate(boxOrigin);
            VRL_RecognizedText::renderRecognizedText(painter, *ocr, origin - boxOrigin,
                withAlpha(Qt::red, 0.7), vrl.finalizingOCR(), vrl.hideOriginalPage());
        }
        renderOCRBoundingBoxes(canvas, *ocr, origin, state.ocrSelectionScope);
        // Feedback goes on top of the boxes. The return then leaves a page with recognized text
        // without annotation and object marquees, creation previews and label marquee.
        drawDraggingFeedback(canvas, page, state, geometry);
        return;
    }
    // From here on everything belongs to annotation mode, and it is hidden while a free text
    // annotation is being edited. Later calls draw over earlier ones, so object marquees lie above
    // annotation marquees and the previews above both.
    if (state.viewMode != VRLViewModeAnnotation || state.editingFreeTextAnnotation)
        return;
    drawDraggingFeedback(canvas, page, state, geometry);
    drawAnnotationMarquees(canvas, page, state, geometry);
    // Drawing objects are read from a VRL_PDFPage; another kind of page gets annotation marquees
    // alone.
    if (const auto* vrl = dynamic_cast<const VRL_PDFPage*>(&page))
        drawShapeMarquees(canvas, *vrl, state, geometry);
    if (state.polyLine)
        drawPolyLine(canvas, page, state);
    // The path itself does not know its page, so the page where the mouse went down decides.
    // drawPolyLine() makes the matching test for its object.
    if (!state.freehandPath.isEmpty() && state.mouseDownPage == &page)
        drawFreehandPath(canvas, state);
    if (state.pageLabelMode != 0)
        drawLabelMarquee(canvas, geometry.pageLabelBounds);
}

// ---------------------------------------------------------------------------
// Grid and box frames

void drawGrid(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_GridSettings& grid,
    plat::PDFDisplayBox box, double scaleFactor)
{
    // At least one step, since the count is a divisor below, both for the step's length and in
    // fmod().
    const qulonglong stepsH = std::max<qulonglong>(grid.stepsHorizontal, 1);
    const qulonglong stepsV = std::max<qulonglong>(grid.stepsVertical, 1);
    // A size of 72 in 8 steps gives 9. A size that is zero, negative or not finite gives 1, so
    // that the divisions by the step further down stay valid.
    auto minorStep = [](double size, qulonglong steps) {
        const double step = size / double(steps);
        return std::isfinite(step) && step > 0 ? step : 1.0;
    };
    const double stepX = minorStep(grid.size.width(), stepsH);
    const double stepY = minorStep(grid.size.height(), stepsV);

    const QRectF media = page.boundsForBox(plat::PDFDisplayBox::Media);
    // The grid's origin. Lines run from here towards the right and bottom edges of the media box,
    // so a positive offset leaves a strip without lines before it.
    const QPointF start = media.topLeft() + grid.offset;
    const double endX = media.right(), endY = media.bottom();

    QPainter& painter = canvas.painter();
    const QRectF clip = page.boundsForBox(box);
    const QTransform toDevice = painter.deviceTransform();
    // Only the lines that can show are made: those inside the box and the
    // painter's clip, and, of lines closer than half a device pixel (a grid
    // of tiny steps or far zoomed out), none; a grid offset far off the page
    // or of a thousand steps in a hair's width then costs no more than one
    // that fits the screen.
    QRectF visible = clip & media;
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect();
    // Measures a page-space vector on the device. Taking the length of the mapped vector makes it
    // work under rotation too, where one matrix entry would not do.
    auto deviceLength = [&](double dx, double dy) {
        return QLineF(toDevice.map(QPointF(0, 0)), toDevice.map(QPointF(dx, dy))).length();
    };
    constexpr double kDensest = 0.5;
    // One direction's lines: low and high bound the part that can show, while end is the edge of
    // the page. Lines are numbered from start, and every line whose number is a multiple of steps
    // is a major one.
    struct Axis
    {
        double start, step, end, low, high;
        qulonglong steps;
        bool minorShows, majorShows;
    };
    // Minor and major lines disappear separately. With a step of 9, 8 steps and a scale of 0.05,
    // minor lines are 0.45 pixels apart and left out, while major ones are 3.6 apart and stay.
    const Axis axisX { start.x(), stepX, endX, visible.left(), visible.right(), stepsH,
        deviceLength(stepX, 0) >= kDensest, deviceLength(stepX * double(stepsH), 0) >= kDensest };
    const Axis axisY { start.y(), stepY, endY, visible.top(), visible.bottom(), stepsV,
        deviceLength(0, stepY) >= kDensest, deviceLength(0, stepY * double(stepsV)) >= kDensest };

    // Lines whose counter is (major) or is not (minor) a multiple of the
    // steps: the vertical ones, then the horizontal ones. The counter starts
    // at the grid's origin and runs while the line is before the page's end.
    enum Lines { Vertical = 1, Horizontal = 2 };
    auto eachLine = [](const Axis& axis, bool major, auto&& line) {
        if (!(major ? axis.majorShows : axis.minorShows))
            return;
        // With start 0, step 10, a visible range of 25 to 60 and the page's end at 60, first is 3
        // and last is the smaller of 6 and 5, giving lines at 30, 40 and 50. The second term of
        // last is what keeps a line off the page's end.
        const double first = std::max(0.0, std::ceil((axis.low - axis.start) / axis.step));
        const double last = std::min(std::floor((axis.high - axis.start) / axis.step),
            std::ceil((axis.end - axis.start) / axis.step) - 1);
        // Written as a negation so that a NaN bound ends here as well, as does an empty range. An
        // infinite last would make the loop endless.
        if (!(first <= last) || !std::isfinite(last))
            return;
        const double stride = major ? double(axis.steps) : 1.0;
        // Major lines start at the first multiple of the steps that is not before first: with
        // first 3 and 4 steps, at 4.
        double counter = major ? std::ceil(first / stride) * stride : first;
        for (; counter <= last; counter += stride) {
            // Multiples belong to the major pass. Drawing them here too would blend two
            // translucent colours on one line.
            if (!major && std::fmod(counter, double(axis.steps)) == 0)
                continue;
            // The position is computed from the counter and not by adding steps up, so rounding
            // errors do not grow across the page.
            line(axis.start + counter * axis.step);
        }
    };
    // The path holds vertical lines, horizontal lines or both, as the flags say. The masks need
    // the two directions apart; the plain strokes below take them together.
    auto linesPath = [&](bool major, int lines) {
        QPainterPath path;
        if (lines & Vertical)
            eachLine(axisX, major, [&](double x) {
                path.moveTo(x, start.y());
                path.lineTo(x, endY);
            });
        if (lines & Horizontal)
            eachLine(axisY, major, [&](double y) {
                path.moveTo(start.x(), y);
                path.lineTo(endX, y);
            });
        return path;
    };

    PainterState saved(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen minor, major;
    // One unit of the view at any zoom. Both pens share this width, which is why major is copied
    // before the colours are set.
    minor.setWidthF(1.0 / usableScale(scaleFactor));
    major = minor;
    minor.setColor(grid.stepColor);
    major.setColor(grid.sizeColor);
    // Blended onto the page (the grid below the contents) through masks: the
    // painter blends each line on its own (twice where two cross), so each
    // mask holds lines that cannot meet, two device pixels apart or more.
    if (toDevice.type() <= QTransform::TxScale && std::abs(toDevice.m11()) * stepX >= 2
        && std::abs(toDevice.m22()) * stepY >= 2
        && VRL_BlendedStrokes::stroke(painter,
            { { linesPath(false, Vertical), minor }, { linesPath(false, Horizontal), minor },
                { linesPath(true, Vertical), major }, { linesPath(true, Horizontal), major } },
            clip))
        return;
    // Reached when the transform is more than a scale, the lines are too close, or stroke()
    // returned false. The masks were given clip as an argument, whereas here the painter has to be
    // clipped, on top of any clip it already has.
    painter.setClipRect(clip, Qt::IntersectClip);
    strokePath(painter, linesPath(false, Vertical | Horizontal), minor);
    // Major lines come second so that they cover minor ones where the two cross.
    strokePath(painter, linesPath(true, Vertical | Horizontal), major);
}

void drawOnscreenDisplayBoxes(plat::PageCanvas& canvas, const plat::PDFPage& page, quint64 bits)
{
    using plat::PDFDisplayBox;
    const QRectF media = page.boundsForBox(PDFDisplayBox::Media);
    const QRectF crop = page.boundsForBox(PDFDisplayBox::Crop);
    const struct
    {
        PDFDisplayBox box;
        QColor color;
    } frames[] = {
        { PDFDisplayBox::Crop, QColor(Qt::red) },
        { PDFDisplayBox::Bleed, QColor(Qt::blue) },
        { PDFDisplayBox::Trim, QColor(Qt::green) },
        { PDFDisplayBox::Art, orangeColor() },
    };
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const auto& frame : frames) {
        const int code = int(frame.box);
        // A box with enumerator value n is switched by bit n - 1, so value 3 is tested with 4.
        if (!(bits & (quint64(1) << (code - 1))))
            continue;
        const QRectF bounds = page.boundsForBox(frame.box);
        // In PDF an unset crop box defaults to the media box, and the bleed, trim and art boxes
        // default to the crop box. A box equal to its default gets no frame, even when its bit is
        // set.
        if (bounds == (frame.box == PDFDisplayBox::Crop ? media : crop))
            continue;
        strokeRect(painter, bounds, hairline(frame.color));
    }
}

// ---------------------------------------------------------------------------
// Recognised text

void drawSelectionForOCRObject(
    plat::PageCanvas& canvas, const VRL_OCRPageElement& element, const QPointF& origin)
{
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    painter.fillRect(element.bounds().translated(origin), withAlpha(Qt::yellow, 0.4));
}

// Each level has its own bit in scopeMask and can be shown without the others, so words are walked
// through even when symbols alone are wanted. The bounds are relative to the recognized page and
// are moved by origin first.
void renderOCRBoundingBoxes(
    plat::PageCanvas& canvas, const VRL_OCRPage& ocr, const QPointF& origin, int scopeMask)
{
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    const QPen lines = hairline(Qt::red), words = hairline(Qt::green),
               symbols = hairline(withAlpha(Qt::blue, 0.7));
    for (const auto& line : ocr.lines()) {
        if (scopeMask & VRL_OCRScopeLines)
            strokeRect(painter, line->bounds().translated(origin), lines);
        for (const auto& word : line->words()) {
            if (scopeMask & VRL_OCRScopeWords)
                strokeRect(painter, word->bounds().translated(origin), words);
            if (scopeMask & VRL_OCRScopeSymbols)
                for (const auto& symbol : word->symbols())
                    strokeRect(painter, symbol->bounds().translated(origin), symbols);
        }
    }
}

// ---------------------------------------------------------------------------
// Feedback

void drawDraggingFeedback(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state,
    const VRL_PageOverlayGeometry& geometry)
{
    Q_UNUSED(page);
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    const int type = state.currentActionType;
    // Two kinds of feedback: a black outline of what is being created, or a grey rectangle. Action
    // types 3 to 7, 14 and 15 get the grey one even while the crosshair is tracked.
    const bool outlined
        = state.trackingCrosshairCursor && !(type >= 3 && type <= 7) && type != 14 && type != 15;
    if (outlined) {
        const QRectF rect = state.feedbackRect;
        QPainterPath path;
        switch (type) {
        case 9:
        case 10:
        case 12:
        case 18:
        case 19:
            path.addRect(rect);
            break;
        case 11:
        case 22:
        case 26: {
            // The mouse points are in view coordinates, unlike feedbackRect, which is drawn as it
            // is, so they are mapped to the page first.
            const QPointF from = geometry.viewToPage.map(state.mouseDownPoint);
            // A null dragged point means that the mouse has not been dragged yet; the line then
            // starts and ends at the point of the click.
            const QPointF to
                = state.mouseDraggedPoint.isNull() ? from : geometry.viewToPage.map(state.mouseDraggedPoint);
            path.moveTo(from);
            path.lineTo(to);
            break;
        }
        case 13:
        case 20:
            path.addEllipse(rect);
            break;
        case 21:
            path = TQ_polygonInRect(rect, 3);
            break;
        // An action type that is neither listed here nor excluded above shows no feedback at all,
        // not even the grey rectangle.
        default:
            return;
        }
        strokePath(painter, path, hairline(Qt::black));
        return;
    }
    if (state.feedbackRect.isEmpty())
        return;
    const QColor grey = withAlpha(Qt::black, 0.1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(state.feedbackRect, grey);
    strokeRect(painter, state.feedbackRect, hairline(grey));
}

// ---------------------------------------------------------------------------
// Annotation marquees

void drawAnnotationMarquees(plat::PageCanvas& canvas, const plat::PDFPage& page,
    const VRL_OverlayState& state, const VRL_PageOverlayGeometry& geometry)
{
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    // Combined with the painter's present transform, not replacing it. From here on coordinates
    // are in the content's space, in which annotation bounds are given.
    painter.setTransform(geometry.contentTransform, true);
    // Has to be read after setTransform(), because snapping and the visible area depend on the
    // combined transform. The inverse is computed once for all frames.
    const QTransform toDevice = painter.deviceTransform();
    const QTransform fromDevice = toDevice.inverted();
    const QRectF visible = visibleArea(painter);
    const double scale = usableScale(state.scaleFactor);
    const auto active = annotationOfPage(page, state.activeAnnotation);
    // This local hides the function handlesShown(), which answers for drawing objects. It says
    // whether handles may show at all; the selection is tested per annotation below.
    const bool handlesShown
        = !state.selected.empty() && (!state.dragInProgress || state.dragSelectingObjects);
    // How far from its bounds an annotation draws: its handles, and its
    // order label (7-point text, page space, centred on the bounds).
    const double margin = 8.0 / scale + (state.showAnnotationOrder ? 40.0 : 0.0);

    // Marquees without antialiasing, handles with it (switched only when it
    // changes: every switch is a state change of the painter).
    bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    auto antialias = [&painter, &antialiased](bool on) {
        if (antialiased != on)
            painter.setRenderHint(QPainter::Antialiasing, on);
        antialiased = on;
    };

    // 1. Every annotation but pop-ups and the active one that can show, with
    // its bounds read once.
    struct Marked
    {
        const plat::PDFAnnotation* annotation;
        const plat::PDFAnnotationLine* line;
        QRectF bounds;
        // The position in the page's full list, not in marked, because the order labels are made
        // from it.
        qint64 index;
    };
    // marked keeps raw pointers to these annotations, so the list has to live until the function
    // ends.
    const auto annotations = page.annotations();
    // Parallel to annotations: entry i holds the bounds of annotation i, also for entries skipped
    // below.
    const std::vector<QRectF> allBounds = plat::boundsOfAnnotations(annotations);
    std::vector<Marked> marked;
    marked.reserve(annotations.size());
    // Pop-ups and lines by class (bit 1 and 2).
    ByClass<int> kind;
    auto kindOf = [](const plat::PDFAnnotation& a) { return (isPopup(a) ? 1 : 0) | (asLine(a) ? 2 : 0); };
    for (size_t i = 0; i < annotations.size(); ++i) {
        const auto& annotation = annotations[i];
        // The active annotation is left out because part 2 draws it later, over the others and in
        // its own colours.
        if (!annotation || annotation == active)
            continue;
        const int k = kind(*annotation, kindOf);
        if (k & 1)
            continue;
        const QRectF& bounds = allBounds[i];
        if (reaches(visible, bounds, margin))
            marked.push_back({ annotation.get(), k & 2 ? asLine(*annotation) : nullptr, bounds, qint64(i) });
    }
    // Their marquees (lines have none), snapped to device pixels, in one go.
    std::vector<QRectF> frames;
    frames.reserve(marked.size());
    for (const Marked& m : marked)
        if (!m.line)
            frames.push_back(snappedToDevice(m.bounds, toDevice, fromDevice));
    if (!frames.empty()) {
        antialias(false);
        // On screen as pixel fills; the frames of one opaque colour may go
        // in any order, so those that cannot be filled are stroked after.
        VRL_PixelRects pixels(painter);
        // If pixel fills are not available, frames stays complete and all of it is stroked below.
        if (pixels.active()) {
            std::vector<QRectF> rest;
            for (const QRectF& frame : frames)
                if (!pixels.addFrame(frame, Qt::magenta))
                    rest.push_back(frame);
            // Pending fills have to be on the page before the painter strokes the refused frames,
            // which are what frames holds after the swap.
            pixels.flush();
            frames.swap(rest);
        }
        if (!frames.empty()) {
            painter.setPen(hairline(Qt::magenta, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRects(frames.data(), int(frames.size()));
        }
    }
    // During a label drag the hovered annotation shows the active one's label, drawn in part 3, so
    // its own label is left out here.
    if (state.showAnnotationOrder)
        for (const Marked& m : marked)
            if (!m.line && m.annotation != state.hoveredAnnotation)
                drawIndexLabelString(painter, indexLabelForIndex(m.index), m.bounds.center());
    // The handles of the selected ones: circles in black on rectangles, in
    // blue on line ends.
    if (handlesShown) {
        // Kept in two lists because rectangles and line ends use different pens and fills, while
        // each list can be drawn in one go.
        std::vector<QRectF> squares, lineEnds;
        for (const Marked& m : marked) {
            if (!state.isSelected(m.annotation))
                continue;
            if (m.line)
                addLineHandles(lineEnds, *m.line, scale);
            else
                addRectHandles(squares, m.bounds, scale);
        }
        antialias(true);
        VRL_HandleStamps::drawCircles(painter, squares, hairline(Qt::black), QBrush(handleFillColor()));
        drawLineHandles(painter, lineEnds, state);
    }

    // Null also when the active annotation lies on another page. Parts 2 and 3 dereference it
    // without further tests.
    if (!active)
        return;
    // 2. The active annotation.
    antialias(true);
    const auto* activeLine = asLine(*active);
    if (!isPopup(*active) && !activeLine) {
        // A link keeps its full colour during a drag, while other annotations fade.
        const QColor magenta
            = state.dragInProgress && !isLink(*active) ? withAlpha(Qt::magenta, 0.3) : QColor(Qt::magenta);
        strokeRect(painter, integral(active->bounds()), hairline(magenta, Qt::RoundJoin));
        // While another annotation is hovered, the active one carries that one's label in orange.
        // During a label drag part 3 puts the active one's label on the hovered one, so the two
        // appear exchanged. If the active one itself is hovered, no case applies here and part 3
        // draws its label in green.
        if (state.showAnnotationOrder) {
            if (state.hoveredAnnotation && state.hoveredAnnotation != active.get())
                drawIndexLabelString(
                    *active, painter, indexLabelString(*state.hoveredAnnotation), orangeColor());
            else if (!state.hoveredAnnotation && state.draggingAnnotationIndexLabel)
                drawIndexLabelString(*active, painter, indexLabelString(*active), Qt::green);
            else if (!state.hoveredAnnotation)
                drawIndexLabel(*active, painter);
        }
    }
    // The active annotation's handles depend neither on the selection nor on handlesShown. A line
    // gets its two end circles and no frame, and a pop-up gets nothing.
    if (activeLine) {
        std::vector<QRectF> ends;
        addLineHandles(ends, *activeLine, scale);
        drawLineHandles(painter, ends, state);
    } else if (!isPopup(*active))
        drawRectHandles(painter, active->bounds(), state,
            state.dragInProgress ? withAlpha(Qt::blue, 0.25) : QColor(Qt::blue), !state.dragInProgress);

    // 3. The order label being dragged.
    if (state.draggingAnnotationIndexLabel) {
        const QPointF viewPoint
            = state.mouseDraggedPoint.isNull() ? state.mouseDownPoint : state.mouseDraggedPoint;
        // From view to page and then to the content's space, since the painter already applies
        // contentTransform and would otherwise apply it twice.
        const QPointF at = geometry.contentTransform.inverted().map(geometry.viewToPage.map(viewPoint));
        if (const plat::PDFAnnotation* hovered = state.hoveredAnnotation) {
            const VRL_IndexLabel label = indexLabelString(*active);
            if (hovered == active.get())
                drawIndexLabelString(*hovered, painter, label, withAlpha(Qt::green, 0.8));
            else
                drawIndexLabelString(*hovered, painter, label, orangeColor());
        }
        // Moved along y by 9 view units at any zoom, so that the label does not sit exactly at the
        // mouse position.
        drawIndexLabel(*active, painter, at + QPointF(0, 9.0 / usableScale(state.scaleFactor)));
    }
}

// ---------------------------------------------------------------------------
// Drawing-object marquees

void drawShapeMarquees(plat::PageCanvas& canvas, const VRL_PDFPage& page, const VRL_OverlayState& state,
    const VRL_PageOverlayGeometry& geometry)
{
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    painter.setTransform(geometry.contentTransform, true);
    const QRectF visible = visibleArea(painter);
    // How far from its frame an unturned rectangle draws: its handles.
    const double margin = 8.0 / usableScale(state.scaleFactor);
    // One batch for all objects. It is declared after saved and so is destroyed before the
    // painter's state is restored.
    VRL_PixelRects pixels(painter);
    ByClass<bool> isShape;
    auto castsToShape = [](const VRL_PageObject& o) { return dynamic_cast<const VRL_Shape*>(&o) != nullptr; };
    for (const auto& object : page.pageObjects()) {
        if (!object || !isShape(*object, castsToShape))
            continue;
        // The cast is valid because isShape() has just confirmed the class; objects that are not
        // shapes were skipped.
        const auto* shape = static_cast<const VRL_Shape*>(object.get());
        if (shape == state.textBoxBeingEdited)
            continue;
        // An unturned rectangle that cannot show on the device is skipped
        // (other objects may draw beyond their frames: callouts, lines).
        const auto frame = unturnedRectangleFrame(*shape);
        if (frame && !shape->hasCallout() && !reaches(visible, *frame, margin))
            continue;
        // Both branches must give the same picture: a change to a marquee or handle has to be made
        // in drawShapeOnPixels() as well as in the two functions called below.
        if (pixels.active()) {
            drawShapeOnPixels(painter, pixels, *shape, state, handlesShown(*shape, state), frame);
        } else {
            drawMarqueeForShape(canvas, *shape, state);
            drawHandlesForShape(canvas, *shape, state);
        }
    }
}

void drawMarqueeForShape(plat::PageCanvas& canvas, const VRL_Shape& shape, const VRL_OverlayState& state)
{
    // An object inside a group is represented by the marquee of the group.
    if (shape.group())
        return;
    QPainter& painter = canvas.painter();
    const QColor red = marqueeColor(shape, state);
    if (const auto* line = dynamic_cast<const VRL_Line*>(&shape)) {
        strokePath(painter, linePath(*line), hairline(red));
        return;
    }
    strokePath(painter, marqueePath(shape), hairline(red, Qt::RoundJoin));
}

void drawHandlesForShape(plat::PageCanvas& canvas, const VRL_Shape& shape, const VRL_OverlayState& state)
{
    if (!handlesShown(shape, state))
        return;
    QPainter& painter = canvas.painter();
    QPainterPath outlines;
    const QColor fill = handleFillColor();
    // Fills first, then all outlines as one path, so that no translucent fill covers a neighbour's
    // outline.
    for (const QRectF& square : shape.selectionThumbsForScaleFactor(usableScale(state.scaleFactor))) {
        painter.fillRect(square, fill);
        outlines.addRect(square);
    }
    strokePath(painter, outlines, hairline(handleColor(shape, state)));
}

// ---------------------------------------------------------------------------
// Creation previews and the label marquee

void drawPolyLine(plat::PageCanvas& canvas, const plat::PDFPage& page, const VRL_OverlayState& state)
{
    // The object being created belongs to one page, but this runs for each page drawn, so the
    // others are turned away here.
    if (!state.polyLine || state.polyLine->page().get() != &page)
        return;
    PainterState saved(canvas.painter());
    state.polyLine->drawWithBox(canvas, state.displayBox);
}

void drawFreehandPath(plat::PageCanvas& canvas, const VRL_OverlayState& state)
{
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    QPen pen(Qt::black);
    // Not a hairline: the preview has the stroke's own width in page units and grows with the
    // zoom.
    pen.setWidthF(state.freehandLineWidth);
    strokePath(painter, state.freehandPath, pen);
}

void drawLabelMarquee(plat::PageCanvas& canvas, const QRectF& labelBounds)
{
    if (labelBounds.isEmpty())
        return;
    QPainter& painter = canvas.painter();
    PainterState saved(painter);
    // Two units wider on the left and right, then rounded outwards: edges 10.5 and 20.2 become 8.5
    // and 22.2, and then 8 and 23.
    strokeRect(painter, integral(labelBounds.adjusted(-2, 0, 2, 0)), hairline(Qt::blue, Qt::RoundJoin));
}

} // namespace VRL_PageOverlays
