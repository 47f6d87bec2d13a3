// Trackpad rotation: a two-finger turn rotates the selected drawing objects
// (annotations do not turn), or in free-rotation mode the contents of the
// page under the fingers, detached from the page first. However many events
// a gesture delivers, it is one undo step.
#include "canvas/AnnotationModeState.h"
#include "canvas/VRL_PDFView.h"

#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFPage.h"
#include "shapes/Shape.h"

#include <QNativeGestureEvent>

namespace {

// Hands the viewport's native gestures to the canvas.
class RotationGestureFilter : public QObject
{
public:
    // The canvas is also the parent, so Qt deletes the filter with it and the reference needs no
    // other owner.
    explicit RotationGestureFilter(VRL_PDFView& canvas)
        : QObject(&canvas)
        , m_canvas(canvas)
    {
    }

    // Returning true stops the begin, rotate and end gestures here. Other native gestures, such as
    // a zoom, return false and go on to the viewport.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::NativeGesture)
            return false;
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_canvas.beginRotationGesture(gesture->position());
            return true;
        case Qt::RotateNativeGesture:
            m_canvas.rotateWithGesture(gesture->value());
            return true;
        case Qt::EndNativeGesture:
            m_canvas.endRotationGesture();
            return true;
        default:
            return false;
        }
    }

private:
    VRL_PDFView& m_canvas;
};

} // namespace

void VRL_PDFView::installRotationGestures()
{
    viewport()->installEventFilter(new RotationGestureFilter(*this));
}

// Only the place is noted. Tracking waits for the first rotate event, so a gesture that never
// turns leaves no undo step.
void VRL_PDFView::beginRotationGesture(const QPointF& viewPoint)
{
    m_currentMousePoint = viewPoint;
}

// Called for each event with the degrees turned since the last one, so each change adds to the
// current rotation. In free-rotation mode it turns the page's contents and returns; otherwise it
// turns the selected shapes.
void VRL_PDFView::rotateWithGesture(double degrees)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    if (m_viewMode == VRLViewModeFreeRotation) {
        const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(pageForPoint(m_currentMousePoint, true));
        if (!page)
            return;
        if (!page->detachedContents()) {
            page->detachFromBaseForBox(displayBox());
            layoutDocumentView();
        }
        const auto contents = std::dynamic_pointer_cast<VRL_Shape>(page->detachedContents());
        if (!contents)
            return;
        // Tracked once per gesture and before the first change, so that the getter still sees the
        // starting rotation. The lambdas hold shared pointers, which keep the contents alive until
        // the gesture is committed.
        if (!s.rotatingWithGesture) {
            s.rotatingWithGesture = true;
            s.gesture.track<double>([contents] { return contents->rotation(); },
                [contents](const double& r) { contents->setRotation(r); },
                [contents](const double& r) { contents->undoableSetRotation(r); });
            s.gestureActionName = plat::tr(plat::kDefaultStringsTable, "Free rotate");
        }
        contents->setRotation(contents->rotation() - degrees);
        setNeedsDisplay(true);
        return;
    }
    std::vector<std::shared_ptr<VRL_Shape>> shapes;
    // Selected annotations carry no shape, so the cast leaves them out; a selection of annotations
    // alone changes nothing.
    for (const Selectable& object : m_selectedObjects)
        if (auto shape = std::dynamic_pointer_cast<VRL_Shape>(object.object))
            shapes.push_back(std::move(shape));
    if (shapes.empty())
        return;
    if (!s.rotatingWithGesture) {
        s.rotatingWithGesture = true;
        for (const auto& shape : shapes)
            s.gesture.track<double>([shape] { return shape->rotation(); },
                [shape](const double& r) { shape->setRotation(r); },
                [shape](const double& r) { shape->undoableSetRotation(r); });
        s.gestureActionName = plat::tr(plat::kDefaultStringsTable, "Rotate annotation");
    }
    // The fingers turn counter-clockwise for positive degrees; rotations are clockwise.
    for (const auto& shape : shapes) {
        // Brings the result into 0 to 360: a shape at 10 turned by 15 gives -5, then 355; one at
        // 350 turned by -20 gives 370, then 10. Exactly 360 stays as it is.
        double r = shape->rotation() - degrees;
        while (r < 0)
            r += 360;
        while (r > 360)
            r -= 360;
        shape->setRotation(r);
    }
    setNeedsDisplay(true);
}

// Does nothing unless a rotate event has started the tracking. Without a document the commit gets
// a null undo manager.
void VRL_PDFView::endRotationGesture()
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    if (!s.rotatingWithGesture)
        return;
    s.rotatingWithGesture = false;
    s.gesture.commit(m_varnelDocument ? m_varnelDocument->undoManager() : nullptr, s.gestureActionName);
}

bool VRL_PDFView::isRotatingWithGesture() const
{
    return m_annotationMode->rotatingWithGesture;
}
