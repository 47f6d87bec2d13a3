// Mouse events of the canvas: the bookkeeping of the press, drag and current
// points and pages, the dispatch to the tool mode's handlers, the hand-over of
// a click to a waiting destination editor, auto-scroll while dragging and
// the cursor refresh. A locked PDF gets the page view's own handling only.
#include "canvas/VRL_PDFView.h"

#include "platform/base/Paths.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Popover.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>

#include <utility>

// Records the press first, then hands it to the handler of the current mode, since the handlers
// read the stored point and page instead of working them out again. While an editor waits for a
// link destination, no mode handler runs and the press is reported as that destination.
void VRL_PDFView::mousePressEvent(QMouseEvent* event)
{
    if (isLocked()) {
        plat::PDFView::mousePressEvent(event);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // Only the left button presses: the right one opens the context menu
    // over the selection as it is, and neither touches the tools.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPointF location = event->position();
    m_mouseIsDown = true;
    m_mouseDownPoint = location;
    m_previousMousePoint = location;
    m_currentMousePoint = location;
    // Between pages there is no page: the handlers see none.
    m_mouseDownPage = pageForPoint(location, false);
    m_pressPickedDestination = false;

    if (m_obtainingLinkDestination == VRLLinkDestinationCaptureNone) {
        switch (m_viewMode) {
        case VRLViewModeText:
            textModeMouseDown(event);
            break;
        case VRLViewModeAnnotation:
            annotationModeMouseDown(event);
            break;
        case VRLViewModeCropAndShift:
            cropAndShiftModeMouseDown(event);
            break;
        case VRLViewModeSplitPages:
            splitPagesModeMouseDown(event);
            break;
        case VRLViewModeFreeRotation:
            freeRotationModeMouseDown(event);
            break;
        default:
            break;
        }
        setCursorForAreaOfInterest(areaOfInterestForMouse(*event));
        return;
    }
    // The click is the destination a waiting editor asked for. Its release
    // is not a click of the tool mode (which would end the popover the
    // editor sits in): the editor stays open until the user closes it.
    const int capture = m_obtainingLinkDestination;
    // The capture is copied and cleared before the signal goes out, so that a receiver may arm a
    // new one without having it wiped here. A click between pages is reported with a null page and
    // a point of (0, 0).
    const auto page = mouseDownPage();
    const QPointF pagePoint = page ? pageSpace(*page).toPage(location) : QPointF();
    m_obtainingLinkDestination = VRLLinkDestinationCaptureNone;
    m_pressPickedDestination = true;
    event->accept();
    if (m_popover)
        m_popover->setBehavior(plat::Popover::Behavior::Semitransient);
    emit linkDestinationCaptured(capture, pagePoint, page);
}

// A move with the left button down is a drag and goes to the mode's handler, not to the page view.
// Other moves update the current point and page and then reach the page view. After a press that
// picked a destination, moves are ignored until the release.
void VRL_PDFView::mouseMoveEvent(QMouseEvent* event)
{
    if (isLocked()) {
        plat::PDFView::mouseMoveEvent(event);
        return;
    }
    const QPointF location = event->position();
    if (m_pressPickedDestination)
        return;
    // Both tests are needed: the flag shows that the canvas saw the press, and the event shows
    // that the button is still held.
    if (m_mouseIsDown && (event->buttons() & Qt::LeftButton)) {
        m_mouseDraggedPoint = location;
        m_dragButtons = event->buttons();
        m_currentMousePage = pageForPoint(location, false);
        // Crop-and-shift scrolls by itself while resizing.
        if (m_viewMode != VRLViewModeCropAndShift)
            startAutoScrollTimer();
        switch (m_viewMode) {
        case VRLViewModeText:
            textModeMouseDragged(event);
            break;
        case VRLViewModeAnnotation:
            annotationModeMouseDragged(event);
            break;
        case VRLViewModeCropAndShift:
            cropAndShiftModeMouseDragged(event);
            break;
        case VRLViewModeSplitPages:
            splitPagesModeMouseDragged(event);
            break;
        case VRLViewModeFreeRotation:
            freeRotationModeMouseDragged(event);
            break;
        default:
            break;
        }
        return;
    }
    if (!viewport()->rect().contains(location.toPoint()))
        return;
    m_previousMousePoint = m_currentMousePoint;
    m_currentMousePoint = location;
    m_currentMousePage = pageForPoint(location, true);
    if (m_viewMode == VRLViewModeAnnotation)
        followMouseWithPolyLine(location);
    plat::PDFView::mouseMoveEvent(event);
}

// Mirrors the press: the mode's handler runs first, while the press point and drag state are still
// there to read, and the state is reset afterwards. Resetting earlier would, for example, leave
// the free-rotation handler without the point it tests against its tools panel.
void VRL_PDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (isLocked()) {
        plat::PDFView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    stopScrollTimer();
    // Reads and clears the flag in one step, so it covers just this release. The mode saw neither
    // the press nor the drag, so it gets no mouse-up either.
    if (std::exchange(m_pressPickedDestination, false)) {
        m_mouseIsDown = false;
        m_mouseDownPoint = QPointF();
        return;
    }
    switch (m_viewMode) {
    case VRLViewModeText:
        textModeMouseUp(event);
        break;
    case VRLViewModeAnnotation:
        annotationModeMouseUp(event);
        break;
    case VRLViewModeCropAndShift:
        cropAndShiftModeMouseUp(event);
        break;
    case VRLViewModeSplitPages:
        splitPagesModeMouseUp(event);
        break;
    case VRLViewModeFreeRotation:
        freeRotationModeMouseUp(event);
        break;
    default:
        break;
    }
    m_mouseIsDown = false;
    m_mouseDownPoint = QPointF();
    m_dragInProgress = false;
    m_dragSelectingObjects = false;
    m_mouseDraggedPoint.reset();
    m_dragButtons = Qt::NoButton;
    m_resizePageDragInProgress = false;
    m_areaBeingDragged = 0;
    m_selectedObjectsOldBounds.clear();
    m_resizingLineStart = false;
    m_resizingLineEnd = false;
    m_resizing = false;
    m_rotating = false;
    if (!m_feedbackRect.isNull()) {
        m_feedbackRect = QRectF();
        setNeedsDisplay(true);
    }
    // The boxes are cleared while the list still holds its pages; emptying the list comes second.
    if (!m_affectedPages.empty()) {
        clearOriginalDisplayBoxesOfAffectedPages();
        m_affectedPages.clear();
    }
    setCursorForAreaOfInterest(areaOfInterestForMouse(*event));
}

void VRL_PDFView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Every mode sees a press (text mode counts it as the second click).
    if (isLocked())
        plat::PDFView::mouseDoubleClickEvent(event);
    else
        mousePressEvent(event);
}

// The arrow replaces whatever tool or resize cursor was last set on the viewport.
void VRL_PDFView::leaveEvent(QEvent* event)
{
    viewport()->setCursor(Qt::ArrowCursor);
    plat::PDFView::leaveEvent(event);
}

// ---- areas and cursors ----------------------------------------------------------------------

namespace {

struct ImageCursor
{
    const char* name;
    const char* file;
    // Counted in the image's own size, not in the doubled pixels it is drawn with.
    QPoint hotSpot;
};

// Our cursor images, drawn at twice their size for sharp high-density screens.
void registerImageCursors()
{
    static const ImageCursor cursors[] = {
        { "targetCursor", "cursors/target.svg", QPoint(1, 1) },
        { "rotateCursorUpFacing", "cursors/rotate-up.svg", QPoint(8, 8) },
        { "rotateCursorDownFacing", "cursors/rotate-down.svg", QPoint(8, 8) },
        { "rotateCursorLeftFacing", "cursors/rotate-left.svg", QPoint(8, 8) },
        { "rotateCursorRightFacing", "cursors/rotate-right.svg", QPoint(8, 8) },
        { "PencilCursor", "cursors/pencil.svg", QPoint(4, 22) },
    };
    for (const ImageCursor& c : cursors) {
        QSvgRenderer svg(plat::Paths::resource(QString::fromLatin1(c.file)));
        // An image that cannot be loaded is skipped, and the other cursors are still registered.
        if (!svg.isValid())
            continue;
        // An image of 16 by 16 is drawn into 32 by 32 pixels; the pixel ratio of 2 set below makes
        // it count as 16 by 16 again. The fill is needed because a new pixmap's contents are
        // undefined.
        QPixmap pixmap(svg.defaultSize() * 2);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and handed on.
            QPainter painter(&pixmap);
            svg.render(&painter);
        }
        pixmap.setDevicePixelRatio(2);
        plat::Cursors::registerCursor(QString::fromLatin1(c.name), pixmap, c.hotSpot);
    }
}

} // namespace

// Maps each kind to a registered name and looks that up; a kind without a case gives the arrow.
// The static initialiser registers our images once, on the first call and before the first lookup.
QCursor VRL_PDFView::canvasCursor(VRLCanvasCursor which)
{
    static const bool registered = (registerImageCursors(), true);
    Q_UNUSED(registered);
    const char* name = "arrow";
    switch (which) {
    case VRLCanvasCursor::ResizeUphill:
        name = "resizeUphill";
        break;
    case VRLCanvasCursor::ResizeDownhill:
        name = "resizeDownhill";
        break;
    case VRLCanvasCursor::ResizeHorizontally:
        name = "resizeLeftRight";
        break;
    case VRLCanvasCursor::ResizeVertically:
        name = "resizeUpDown";
        break;
    case VRLCanvasCursor::ResizeAllDirections:
        name = "resizeAllDirections";
        break;
    case VRLCanvasCursor::Target:
        name = "targetCursor";
        break;
    case VRLCanvasCursor::RotateUpFacing:
        name = "rotateCursorUpFacing";
        break;
    case VRLCanvasCursor::RotateDownFacing:
        name = "rotateCursorDownFacing";
        break;
    case VRLCanvasCursor::RotateLeftFacing:
        name = "rotateCursorLeftFacing";
        break;
    case VRLCanvasCursor::RotateRightFacing:
        name = "rotateCursorRightFacing";
        break;
    case VRLCanvasCursor::Pencil:
        name = "PencilCursor";
        break;
    }
    return plat::Cursors::named(QString::fromLatin1(name));
}

// Joins the page view's area bits with those of the canvas's own hit test, so callers test single
// bits with a mask. It also updates m_currentMousePage, so it is more than a query.
int VRL_PDFView::areaOfInterestForMouse(const QMouseEvent& event)
{
    m_currentMousePage = pageForPoint(event.position(), true);
    const int area = plat::PDFView::areaOfInterestForMouse(event);
    return area | hitTestAreaAt(event.position());
}

// A waiting destination editor takes precedence over the mode's cursors, but only over a page;
// elsewhere the usual choice applies.
void VRL_PDFView::setCursorForAreaOfInterest(int area)
{
    if (m_obtainingLinkDestination != VRLLinkDestinationCaptureNone && (area & plat::PDFPageArea)) {
        viewport()->setCursor(canvasCursor(VRLCanvasCursor::Target));
        return;
    }
    applyCursorForAreaOfInterest(area);
}

// Lets the cursor change while the mouse stands still, as when a modifier key goes down. The event
// is built only to carry the position and is never sent, so no move handler runs.
void VRL_PDFView::forceCursorUpdate()
{
    const QPointF local = viewport()->mapFromGlobal(QCursor::pos());
    QMouseEvent moved(
        QEvent::MouseMove, local, viewport()->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    setCursorForAreaOfInterest(areaOfInterestForMouse(moved));
}

// ---- auto-scroll ----------------------------------------------------------------------------

void VRL_PDFView::startAutoScrollTimer()
{
    // Drag events call this each time, so a running timer is kept; restarting it at every move
    // would put off its next tick.
    if (m_scrollTimer)
        return;
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setInterval(100);
    connect(m_scrollTimer, &QTimer::timeout, this, &VRL_PDFView::doStandardAutoScroll);
    m_scrollTimer->start();
}

// May be called with no timer running, as after a plain click. Setting the pointer to null lets
// the next drag start a new timer.
void VRL_PDFView::stopScrollTimer()
{
    if (!m_scrollTimer)
        return;
    m_scrollTimer->stop();
    delete m_scrollTimer;
    m_scrollTimer = nullptr;
}

// Runs ten times a second from the stored drag point, so scrolling goes on while the mouse is held
// still outside the view. In a view 800 wide, a point at x 830 scrolls 30 to the right at each
// tick, and a point at y -12 scrolls up by 12.
void VRL_PDFView::doStandardAutoScroll()
{
    if (!m_mouseIsDown || !m_mouseDraggedPoint || !(m_dragButtons & Qt::LeftButton))
        return;
    // Scrolls by as much as the drag location lies outside the view.
    const QPointF p = *m_mouseDraggedPoint;
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    const auto overshoot = [](double v, double low, double high) {
        if (v < low)
            return v - low;
        if (v > high)
            return v - high;
        return 0.0;
    };
    // Rounding drops an overshoot below half a pixel, and a point inside the view gives 0, so that
    // bar is left alone. Each bar keeps its value within its own range, which ends the scrolling
    // at the edges of the document.
    const int dx = qRound(overshoot(p.x(), area.left(), area.right()));
    const int dy = qRound(overshoot(p.y(), area.top(), area.bottom()));
    if (dx != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    if (dy != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}
