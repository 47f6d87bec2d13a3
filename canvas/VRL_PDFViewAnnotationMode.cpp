// Annotation mode: pressing and selecting objects, moving, resizing and
// rotating them. A press arms one drag (marquee or creation rectangle, page
// label, index label, line-annotation end, resize, rotation, or a move of the
// selection) and remembers what that drag may change; the drag changes the
// model with plain setters; the mouse-up makes the whole drag one named undo
// step (VRL_DragUndo), so a press without movement registers nothing.
#include "canvas/AnnotationModeState.h"
#include "canvas/CanvasInspectors.h"
#include "canvas/CanvasTextEditing.h"
#include "canvas/ObjectGeometry.h"
#include "canvas/VRL_PDFView.h"

#include "foundation/Geometry.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationLineGeometry.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"
#include "shapes/EditTextAnnotationTextBox.h"
#include "shapes/Line.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"
#include "shapes/TextBox.h"

#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <typeinfo>

using Selectable = VRL_PDFView::Selectable;

namespace {

// Gives null both for an annotation and for an empty Selectable, so callers can use the result as
// the test for "is this a shape".
std::shared_ptr<VRL_Shape> shapeOf(const Selectable& object)
{
    return std::dynamic_pointer_cast<VRL_Shape>(object.object);
}

// The annotation is asked first and the shape only without one. An empty Selectable yields a null
// rectangle instead of failing.
QRectF boundsOf(const Selectable& object)
{
    if (object.annotation)
        return object.annotation->bounds();
    return object.object ? object.object->bounds() : QRectF();
}

// Drags map the mouse through this page, the one the object lies on. It is null for an empty
// Selectable, and callers must test for that.
std::shared_ptr<plat::PDFPage> pageOf(const Selectable& object)
{
    if (object.annotation)
        return object.annotation->page();
    return object.object ? std::static_pointer_cast<plat::PDFPage>(object.object->page()) : nullptr;
}

// A shape answers for itself, an annotation through its VRL_AnnotationFamily. An annotation for
// which no family is found counts as unlocked, so it can be moved and resized.
bool isLockedObject(const Selectable& object)
{
    if (auto shape = shapeOf(object))
        return shape->isLocked();
    if (object.annotation) {
        if (const VRL_AnnotationFamily* family = VRL_annotationFamily(*object.annotation))
            return family->isLocked();
    }
    return false;
}

// A family is asked for the value only after it says that it answers the question at all;
// otherwise the annotation resizes freely.
bool keepsProportions(const Selectable& object)
{
    if (auto shape = shapeOf(object))
        return shape->constrainsProportions();
    if (object.annotation) {
        if (const VRL_AnnotationFamily* family = VRL_annotationFamily(*object.annotation))
            return family->answersConstrainsProportions() && family->constrainsProportions();
    }
    return false;
}

// Compares the dynamic type, so an object of a class derived from T does not match, unlike with a
// dynamic cast. Null gives false. Use it where only the class itself may get the special
// treatment, as with the end-point handling of VRL_Line.
template <class T> bool isExactly(const std::shared_ptr<VRL_Shape>& shape)
{
    return shape && typeid(*shape) == typeid(T);
}

// The four handles at the middle of a side, the ones from which a rotation may start. Corner
// handles give false and so go on resizing even with Command held.
bool isMiddleThumb(VRLThumb thumb)
{
    return thumb == VRLThumbMiddleLeft || thumb == VRLThumbTopMiddle || thumb == VRLThumbBottomMiddle
        || thumb == VRLThumbMiddleRight;
}

// Command alone (Control ignored) rotates from a middle handle.
bool commandAlone(Qt::KeyboardModifiers modifiers)
{
    // On macOS Qt reports Command as ControlModifier and the Control key as MetaModifier. Meta is
    // not tested here, which is why Control makes no difference, while Alt or Shift turns the
    // answer to false.
    return (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::ShiftModifier));
}

// Writes the bounds without an undo step, so it can run on each mouse move. The undoable write
// belongs to the functions tracked in setDragForManipulatedObject.
void setPlainBounds(const Selectable& object, const QRectF& bounds)
{
    if (object.annotation)
        object.annotation->setBounds(bounds);
    else if (auto shape = shapeOf(object))
        shape->setBounds(bounds);
}

// Used for the undo action names, which are looked up in the default strings table.
QString localized(const char* text)
{
    return plat::tr(plat::kDefaultStringsTable, text);
}

} // namespace

// ---- the press --------------------------------------------------------------------------------

void VRL_PDFView::annotationModeMouseDown(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // Qt sends the second press of a double click as MouseButtonDblClick, after a full press and
    // release of its own. The count is kept for the mouse-up, which treats the second release
    // differently.
    s.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    s.pressWentToFreehand = false;
    s.inspectorOpenedAtPress = false;
    // The mouse-up commits whatever is still tracked, so values left from an earlier press must go
    // before this one arms anything.
    s.drag.clear();
    s.draggingAnnotations = false;
    // A double click picks the object directly and skips setDragForManipulatedObject, so no values
    // are tracked for undo. Shapes are tried first, and annotations only when no shape took the
    // press. While sketching, the double click goes to the sketch below instead.
    if (s.clickCount == 2 && !s.creatingFreehandObject) {
        const auto page = mouseDownPage();
        const QPointF p = page ? pageSpace(*page).toPage(mouseDownPoint()) : QPointF();
        // A double click on empty page area leaves annotation mode.
        if (!mouseDownOnShape(event, page, p) && !mouseDownOnAnnotation(event, page, p))
            setViewMode(VRLViewModeText);
        return;
    }
    if (s.creatingFreehandObject) {
        // Remembered apart from creatingFreehandObject, so that the mouse-up of a double click
        // still knows where the press went if the sketch has ended by then, and opens no
        // inspector.
        s.pressWentToFreehand = true;
        freehandClickWithEvent(event);
        return;
    }
    annotationClickWithEvent(event);
}

// Decides what a single press starts, in a fixed order: an armed creation tool, the page label, a
// shape, an annotation, and last the empty page, which starts a marquee. The first match wins, so
// a label lying over an object is dragged rather than the object.
void VRL_PDFView::annotationClickWithEvent(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // A creation tool is armed: the drag draws its rectangle.
    if (m_trackingCrosshairCursor) {
        // The creation rectangle shares this flag with the marquee. selectAnnotationsWithEvent
        // tells them apart by m_trackingCrosshairCursor and leaves the selection alone while a
        // tool is armed.
        m_dragSelectingObjects = true;
        return;
    }
    const auto page = mouseDownPage();
    const QPointF p = page ? pageSpace(*page).toPage(mouseDownPoint()) : QPointF();

    if (page && m_varnelDocument && m_varnelDocument->pageLabelMode() != 0) {
        // The label is widened by 2 units at each side to be easier to grab: one spanning x 10 to
        // 60 answers from 8 to 62. A null rectangle becomes 4 wide but stays 0 high, so isEmpty()
        // still rejects it.
        const QRectF label = overlayGeometry(*page).pageLabelBounds.adjusted(-2, 0, 2, 0);
        if (!label.isEmpty() && label.contains(p)) {
            startPageLabelDrag();
            setNeedsDisplay(true);
            return;
        }
    }
    s.draggingPageLabel = false;

    const auto vrl = std::dynamic_pointer_cast<VRL_PDFPage>(page);
    VRLThumb thumb = VRLThumbNone;
    std::shared_ptr<VRL_Shape> shape;
    std::shared_ptr<plat::PDFAnnotation> annotation;
    if (page) {
        // This first test only finds out whether something lies under the press. mouseDownOnShape
        // or mouseDownOnAnnotation then tests again and does the selecting. A shape hides any
        // annotation at the same point, since annotations are tested only without a shape.
        shape = VRL_HitTesting::hitTestShapesOnPage(vrl.get(), p, hitContext(), &thumb);
        if (!shape)
            annotation = VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), p, hitContext(), &thumb);
    }
    // A press on nothing first closes a running text edit, then drops the selection and starts a
    // marquee. The marquee lists are emptied so that hits of an earlier drag do not join the new
    // selection.
    if (!shape && !annotation) {
        if (s.freeTextAnnotationTextBox)
            endEditingFreetextAnnotation();
        drainSelectedObjects();
        s.marqueeShapes.clear();
        s.marqueeAnnotations.clear();
        m_dragSelectingObjects = true;
        setNeedsDisplay(true);
        return;
    }
    const bool picked = shape ? mouseDownOnShape(event, page, p) : mouseDownOnAnnotation(event, page, p);
    if (picked && !m_activePageObject.isNull()) {
        // Identity is compared, not value. An active object missing from the selection is added to
        // it, replacing the others unless Shift is held. Pressing an object that is already
        // selected keeps the whole selection, so several objects can be dragged together.
        const bool selected = std::any_of(m_selectedObjects.begin(), m_selectedObjects.end(),
            [this](const Selectable& o) { return o.identity() == m_activePageObject.identity(); });
        if (!selected) {
            if (!(event->modifiers() & Qt::ShiftModifier))
                m_selectedObjects.clear();
            m_selectedObjects.append(m_activePageObject);
        }
        // Must come after the selection is settled: it stores the old bounds by position in
        // m_selectedObjects, and the drag reads them by the same index.
        setDragForManipulatedObject(m_activePageObject, m_thumbHit);
    }
    setNeedsDisplay(true);
}

// Picks the shape under p, makes it the active object and decides whether the coming drag resizes
// or rotates. With neither flag set, the drag becomes a move. Returns false if no shape was hit or
// none is active afterwards, which lets the double click go on to the annotations.
bool VRL_PDFView::mouseDownOnShape(
    QMouseEvent* event, const std::shared_ptr<plat::PDFPage>& page, const QPointF& p)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const auto vrl = std::dynamic_pointer_cast<VRL_PDFPage>(page);
    VRLThumb thumb = VRLThumbNone;
    const auto hit = page ? VRL_HitTesting::hitTestShapesOnPage(vrl.get(), p, hitContext(), &thumb) : nullptr;
    m_thumbHit = thumb;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    selectObject(Selectable { nullptr, hit }, shift, !shift);
    // Read back from m_activePageObject instead of taken from the hit, because selectObject
    // decides which object is active. The steps below work on that one.
    const auto active = shapeOf(m_activePageObject);
    if (!hit || !active)
        return false;
    // Lines are hit-tested again after the selection has changed, with a fresh context, and the
    // code counts only if the active line is the one found. The other shapes get their handle from
    // thumbForPointOnShape.
    if (isExactly<VRL_Line>(active)) {
        // A line answers its own hit code: 11 start, 12 end, 5 on the line.
        VRLThumb code = VRLThumbNone;
        const auto again = VRL_HitTesting::hitTestShapesOnPage(vrl.get(), p, hitContext(), &code);
        m_thumbHit = again == active ? code : VRLThumbNone;
    } else {
        m_thumbHit = VRL_HitTesting::thumbForPointOnShape(p, *active, scaleFactor());
    }
    const bool selected = std::any_of(m_selectedObjects.begin(), m_selectedObjects.end(),
        [&](const Selectable& o) { return o.identity() == active.get(); });
    // Handles work only on a selected object and only for a single click. For a line, code 11 or
    // 12 resizes and code 5 leaves m_resizing false, so the drag moves the line. For other shapes,
    // Command on a middle handle rotates and any other handle resizes.
    if (s.clickCount == 1 && m_thumbHit != VRLThumbNone && selected) {
        if (isExactly<VRL_Line>(active))
            m_resizing = m_thumbHit != VRLLineHitOnLine;
        else if (commandAlone(event->modifiers()) && isMiddleThumb(m_thumbHit))
            m_rotating = true;
        else
            m_resizing = true;
    }
    if (s.clickCount != 1 && isExactly<VRL_TextBox>(active) && m_viewMode == VRLViewModeAnnotation)
        showTextBoxAnnotationInspectorWithEvent(event);
    return true;
}

// The counterpart of mouseDownOnShape for annotations, with two more things to grab: the index
// label and the ends of a line annotation. It also closes a running free text edit when the press
// goes elsewhere.
bool VRL_PDFView::mouseDownOnAnnotation(
    QMouseEvent* event, const std::shared_ptr<plat::PDFPage>& page, const QPointF& p)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // Must be copied before selectObject replaces the active object, since the lambda below asks
    // what was active until this press.
    const Selectable before = m_activePageObject;
    VRLThumb thumb = VRLThumbNone;
    const auto hit
        = page ? VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), p, hitContext(), &thumb) : nullptr;
    m_thumbHit = thumb;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto endEditingOfFormerFreeText = [&] {
        if (s.freeTextAnnotationTextBox
            && std::dynamic_pointer_cast<plat::PDFAnnotationFreeText>(before.annotation))
            endEditingFreetextAnnotation();
    };
    if (!hit) {
        // Nothing under the press: no annotation stays the one acted on.
        selectObject(Selectable {}, shift, !shift);
        // Cleared explicitly, so that a drag or the mouse-up cannot act on the annotation of an
        // earlier press.
        m_activePageObject = {};
        endEditingOfFormerFreeText();
        return false;
    }
    selectObject(Selectable { hit, nullptr }, shift, !shift);
    if (m_activePageObject.isNull() || m_dragSelectingObjects) {
        endEditingOfFormerFreeText();
        return false;
    }
    const auto active = m_activePageObject.annotation;
    // Replaces the handle from the hit test by one measured against the bounds of the annotation
    // that is active now.
    m_thumbHit = VRL_HitTesting::thumbForPointInRect(p, boundsOf(m_activePageObject), scaleFactor());
    // Index labels can be grabbed only while the annotation order is shown. The closed hand tells
    // the user that the label, not the annotation, is being dragged.
    if (active && m_varnelDocument && m_varnelDocument->workingSettings().showAnnotationOrder) {
        s.draggingAnnotationIndexLabel = indexLabelBounds(*active).contains(p);
        if (s.draggingAnnotationIndexLabel)
            viewport()->setCursor(Qt::ClosedHandCursor);
    } else if (!active) {
        s.draggingAnnotationIndexLabel = false;
        s.hoveredAnnotation = nullptr;
    }
    if (m_viewMode == VRLViewModeAnnotation) {
        // The label goes before line ends and handles, hence the early return. The hovered
        // annotation starts as the active one itself, and the mouse-up swaps only different ones,
        // so letting go at once changes no order.
        if (s.draggingAnnotationIndexLabel) {
            s.hoveredAnnotation = active;
            return true;
        }
        if (const auto line = std::dynamic_pointer_cast<plat::PDFAnnotationLine>(hit)) {
            // The start is tested first and wins where both handles overlap, as on a very short
            // line, so at most one end is dragged. If neither is hit, oldPoint holds the end
            // point.
            m_resizingLineStart = VRL_HitTesting::lineStartThumbForLine(*line).contains(p);
            m_resizingLineEnd
                = !m_resizingLineStart && VRL_HitTesting::lineEndThumbForLine(*line).contains(p);
            s.oldPoint = m_resizingLineStart ? line->startPointInPageSpace() : line->endPointInPageSpace();
        }
        // A dragged line end rules out a resize of the bounding box; otherwise any handle under
        // the press starts one.
        if (!m_resizingLineStart && !m_resizingLineEnd)
            m_resizing = m_thumbHit != VRLThumbNone;
        if (s.clickCount == 2 && std::dynamic_pointer_cast<plat::PDFAnnotationFreeText>(active))
            showFreeTextAnnotationInspectorWithEvent(event);
    }
    return true;
}

// Takes the snapshots the drag computes from and registers the values it may change. Each track()
// call gets three functions: one that reads the value, one that writes it without undo and one
// that writes it with undo. Anything a new kind of drag changes has to be tracked here as well, or
// undo will not bring it back.
void VRL_PDFView::setDragForManipulatedObject(const Selectable& object, VRLThumb thumb)
{
    Q_UNUSED(thumb);
    VRL_AnnotationModeState& s = *m_annotationMode;
    // Both lists are rebuilt with one entry per selected object, in selection order. moveSelection
    // and resizeObject depend on these matching indexes. Annotations get an empty rotation to keep
    // the lists aligned.
    m_selectedObjectsOldBounds.clear();
    s.selectedObjectsOldRotations.clear();
    for (const Selectable& o : m_selectedObjects) {
        m_selectedObjectsOldBounds.append(boundsOf(o));
        const auto shape = shapeOf(o);
        s.selectedObjectsOldRotations.push_back(
            shape ? std::optional<double>(shape->rotation()) : std::nullopt);
    }

    // What the armed drag may change, for the one undo step of its mouse-up.
    s.drag.clear();
    PDFVarnelDocument* document = m_varnelDocument;
    const auto activeShape = shapeOf(object);
    // Only the active shape turns, even in a larger selection, so its angle is all there is to
    // track. The lambdas hold shared pointers, which keep the shape alive as long as the drag
    // does.
    if (m_rotating && activeShape) {
        s.drag.track<double>([activeShape] { return activeShape->rotation(); },
            [activeShape](const double& r) { activeShape->setRotation(r); },
            [activeShape](const double& r) { activeShape->undoableSetRotation(r); });
        return;
    }
    // Just the dragged end is tracked, since dragLineAnnotationEnd leaves the other one where it
    // is. If the active object is no line annotation, nothing is tracked.
    if (m_resizingLineStart || m_resizingLineEnd) {
        const auto line = std::dynamic_pointer_cast<plat::PDFAnnotationLine>(object.annotation);
        if (!line)
            return;
        if (m_resizingLineStart)
            s.drag.track<QPointF>([line] { return line->startPointInPageSpace(); },
                [line](const QPointF& q) { setStartPointInPageSpace(*line, q); },
                [line](const QPointF& q) { undoableSetStartPointInPageSpace(*line, q); });
        else
            s.drag.track<QPointF>([line] { return line->endPointInPageSpace(); },
                [line](const QPointF& q) { setEndPointInPageSpace(*line, q); },
                [line](const QPointF& q) { undoableSetEndPointInPageSpace(*line, q); });
        return;
    }
    // A negative handle stands for a vertex of a poly-line. All its points are tracked, not just
    // the dragged one, because finalizeResize at the mouse-up works on the vertices too.
    if (m_resizing && activeShape) {
        if (const auto polyLine = std::dynamic_pointer_cast<VRL_PolyLine>(activeShape);
            polyLine && m_thumbHit < 0) {
            s.drag.track<QList<QPointF>>([polyLine] { return polyLine->points(); },
                [polyLine](const QList<QPointF>& points) {
                    // Writes just the points that differ and stops at the shorter of both lists.
                    // With four points of which the third differs, this makes a single call, for
                    // index 2.
                    for (qsizetype i = 0; i < points.size() && i < polyLine->numberOfPoints(); ++i)
                        if (polyLine->pointAtIndex(i) != points.at(i))
                            polyLine->movePointAtIndex(i, points.at(i));
                },
                [polyLine](const QList<QPointF>& points) {
                    // The same comparison with the undoable setter, so an unmoved vertex adds no
                    // action to the undo step.
                    for (qsizetype i = 0; i < points.size() && i < polyLine->numberOfPoints(); ++i)
                        if (polyLine->pointAtIndex(i) != points.at(i))
                            polyLine->undoableMovePointAtIndex(i, points.at(i));
                });
            return;
        }
        // resizeObject switches a text box to a fixed size, so undo has to restore that flag along
        // with the bounds. There is no return here: the bounds are tracked by the loop below.
        if (const auto textBox = std::dynamic_pointer_cast<VRL_TextBox>(activeShape);
            textBox && isExactly<VRL_TextBox>(activeShape))
            s.drag.track<bool>([textBox] { return textBox->fixedSize(); },
                [textBox](const bool& on) { textBox->setFixedSize(on); },
                [textBox](const bool& on) { textBox->undoableSetFixedSize(on); });
    }
    // A move or a resize: the bounds of every selected object.
    for (const Selectable& o : m_selectedObjects) {
        if (const auto annotation = o.annotation) {
            // Locked objects are tracked too, but as the drag skips them their bounds stay equal
            // to the start. With a document the undoable change goes through it; without one it is
            // set on the annotation directly.
            s.drag.track<QRectF>([annotation] { return annotation->bounds(); },
                [annotation](const QRectF& r) { annotation->setBounds(r); },
                [annotation, document](const QRectF& r) {
                    if (document)
                        document->undoableSetBoundsOfAnnotation(r, annotation);
                    else
                        undoableSetBounds(*annotation, r);
                });
        } else if (const auto shape = shapeOf(o)) {
            s.drag.track<QRectF>([shape] { return shape->bounds(); },
                [shape](const QRectF& r) { shape->setBounds(r); },
                [shape](const QRectF& r) { shape->undoableSetBounds(r); });
        }
    }
}

// ---- the page label -------------------------------------------------------------------------

void VRL_PDFView::startPageLabelDrag()
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    PDFVarnelDocument* document = m_varnelDocument;
    s.draggingPageLabel = true;
    // Each mouse move works out the margins afresh from these start values and the whole distance
    // since the press, so no error builds up during the drag.
    s.pageLabelMarginAtMouseDown
        = QPointF(document->pageLabelHorizontalMargin(), document->pageLabelVerticalMargin());
    s.drag.clear();
    // The lambdas hold a QPointer, which turns null when the document is deleted. The readers then
    // give 0 and the writers do nothing.
    QPointer<PDFVarnelDocument> doc(document);
    s.drag.track<double>([doc] { return doc ? doc->pageLabelHorizontalMargin() : 0.0; },
        [doc](const double& v) {
            if (doc)
                doc->setPageLabelHorizontalMargin(v);
        },
        [doc](const double& v) {
            if (doc)
                doc->undoableSetPageLabelHorizontalMargin(v);
        });
    s.drag.track<double>([doc] { return doc ? doc->pageLabelVerticalMargin() : 0.0; },
        [doc](const double& v) {
            if (doc)
                doc->setPageLabelVerticalMargin(v);
        },
        [doc](const double& v) {
            if (doc)
                doc->undoableSetPageLabelVerticalMargin(v);
        });
}

// Moves the label by changing the document's margins, with the plain setters. As the margins
// belong to the document, dragging the label of one page affects the others that use them.
void VRL_PDFView::dragPageLabelWithEvent(QMouseEvent*)
{
    const VRL_AnnotationModeState& s = *m_annotationMode;
    PDFVarnelDocument* document = m_varnelDocument;
    const auto page = mouseDownPage();
    if (!document || !page)
        return;
    const VRL_PageSpace space = pageSpace(*page);
    // Both points are mapped through the page the press was on, so the distance is in page units
    // and does not depend on the zoom.
    const QPointF d = space.toPage(mouseDraggedPoint()) - space.toPage(mouseDownPoint());
    const double mh = s.pageLabelMarginAtMouseDown.x(), mv = s.pageLabelMarginAtMouseDown.y();
    const qint64 mode = document->pageLabelMode();
    // The modes count the vertical margin in opposite directions. From a start of 20, a drag of 5
    // in y gives 15 in mode 1 and 25 in mode 2. Other modes leave it unchanged.
    if (mode == 1)
        document->setPageLabelVerticalMargin(mv - d.y());
    else if (mode == 2)
        document->setPageLabelVerticalMargin(mv + d.y());
    const auto vrl = std::dynamic_pointer_cast<VRL_PDFPage>(page);
    // Odd and even pages have their own justification, chosen by the user index of the page. A
    // page that is no VRL_PDFPage counts as even.
    const bool odd = vrl && vrl->userIndexInDocument() % 2 == 1;
    const quint64 justification
        = odd ? document->pageLabelOddPagesJustification() : document->pageLabelEvenPagesJustification();
    // From a horizontal margin of 30, a drag of 4 in x gives 34 with justification 0 and 26 with
    // justification 1. With any other value, a sideways drag has no effect.
    if (justification == 0)
        document->setPageLabelHorizontalMargin(mh + d.x());
    else if (justification == 1)
        document->setPageLabelHorizontalMargin(mh - d.x());
    setNeedsDisplay(true);
}

// ---- dragging ---------------------------------------------------------------------------------

void VRL_PDFView::annotationModeMouseDragged(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    m_dragInProgress = true;
    // While sketching, the drag either extends a started stroke or does nothing. The return keeps
    // it from moving the selection in both cases, also while a poly-line is being drawn.
    if (s.creatingFreehandObject) {
        if (s.freehandObjectStarted && !s.polyLine)
            extendFreehandStroke();
        return;
    }
    if (m_varnelDocument && m_varnelDocument->workingSettings().currentActionType != -1)
        refreshFeedbackRect();
    // The marquee or creation rectangle comes first, then the page label. What remains acts on the
    // active object and is sorted out in dragAnnotationsWithEvent.
    if (m_dragSelectingObjects)
        selectAnnotationsWithEvent(event);
    else if (s.draggingPageLabel)
        dragPageLabelWithEvent(event);
    else
        dragAnnotationsWithEvent(event);
}

// Computes the rectangle between the press and the mouse in the space of the pressed page, clipped
// to the display box. It becomes null without a page, so a rectangle from an earlier move does not
// linger.
void VRL_PDFView::refreshFeedbackRect()
{
    const auto page = mouseDownPage();
    if (!page) {
        m_feedbackRect = QRectF();
        return;
    }
    const VRL_PageSpace space = pageSpace(*page);
    const QPointF a = space.toPage(mouseDownPoint());
    const QPointF b = space.toPage(mouseDraggedPoint());
    const QRectF box = page->boundsForBox(displayBox());
    QRectF rect = rectFromPoints(a, b);
    // A rectangle of no width or height spans nothing; one outside the box neither.
    if (rect.width() <= 0 || rect.height() <= 0 || !rect.intersects(box)) {
        m_feedbackRect = QRectF();
        return;
    }
    // Clipping comes before the grid. The far corner is found from the aligned origin plus the
    // clipped size: if (12, 13) aligns to (10, 10) and the size is 27 by 18, the point then
    // aligned is (37, 28), not the former corner (39, 31).
    rect = rect.intersected(box);
    if (m_varnelDocument && m_varnelDocument->snapToGrid()) {
        const QPointF origin = alignLocationToGrid(rect.topLeft());
        const QPointF far = alignLocationToGrid(origin + QPointF(rect.width(), rect.height()));
        rect = QRectF(origin, QSizeF(far.x() - origin.x(), far.y() - origin.y()));
    }
    m_feedbackRect = rect;
}

// Runs for both uses of m_dragSelectingObjects. With a creation tool armed it only updates the
// rectangle; as a marquee it also replaces the selection.
void VRL_PDFView::selectAnnotationsWithEvent(QMouseEvent*)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    refreshFeedbackRect();
    if (m_dragSelectingObjects && !m_trackingCrosshairCursor && m_viewMode == VRLViewModeAnnotation) {
        // The rectangle lies in the space of the page the drag began on, so it
        // selects on that page wherever the mouse is now.
        if (const auto page = mouseDownPage()) {
            const auto vrl = std::dynamic_pointer_cast<VRL_PDFPage>(page);
            VRL_HitTesting::hitTestShapesOnPage(vrl.get(), m_feedbackRect, s.marqueeShapes);
            VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), m_feedbackRect, s.marqueeAnnotations);
        }
        // The selection is rebuilt on each move from both lists, shapes before annotations. The
        // last entry becomes active, so an annotation is preferred if one was caught, and an empty
        // marquee leaves nothing active.
        m_selectedObjects.clear();
        for (const auto& shape : s.marqueeShapes)
            m_selectedObjects.append(Selectable { nullptr, shape });
        for (const auto& annotation : s.marqueeAnnotations)
            m_selectedObjects.append(Selectable { annotation, nullptr });
        m_activePageObject = m_selectedObjects.isEmpty() ? Selectable {} : m_selectedObjects.constLast();
    }
    setNeedsDisplay(true);
}

// Routes a drag by the flags the press has set: index label, resize, rotation, line end, and a
// move if none is set. Points are mapped through the page of the active object; without an object
// or page the drag does nothing.
void VRL_PDFView::dragAnnotationsWithEvent(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const Selectable active = m_activePageObject;
    const auto page = pageOf(active);
    if (active.isNull() || !page)
        return;
    const VRL_PageSpace space = pageSpace(*page);
    QPointF d = space.toPage(mouseDraggedPoint());
    const QPointF a = space.toPage(mouseDownPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool snap = m_varnelDocument && m_varnelDocument->snapToGrid();

    if (s.draggingAnnotationIndexLabel) {
        // Only the annotation under the mouse is noted here; the order changes at the mouse-up.
        // The search stays on the page of the press and uses a plain context that carries just the
        // scale factor.
        s.hoveredAnnotation = nullptr;
        if (const auto pressPage = mouseDownPage()) {
            const QPointF q = pageSpace(*pressPage).toPage(mouseDraggedPoint());
            VRL_HitContext context;
            context.scaleFactor = scaleFactor();
            s.hoveredAnnotation = VRL_HitTesting::hitTestAnnotationsOnPage(pressPage.get(), q, context);
        }
    } else if (m_resizing) {
        // A resize aligns the mouse position itself to the grid, while a move aligns the origin of
        // the active object in moveSelection.
        if (snap)
            d = alignLocationToGrid(d);
        resizeObject(active, m_thumbHit, d, a, shift);
    } else if (m_rotating) {
        if (const auto shape = shapeOf(active))
            rotateObject(*shape, m_thumbHit, d, shift);
    } else if (m_resizingLineStart || m_resizingLineEnd) {
        dragLineAnnotationEnd(d, shift, snap);
    } else {
        moveSelection(*page, d, d - a, snap);
    }
    setNeedsDisplay(true);
}

// Places each selected object at its bounds from the press plus the whole distance since then.
// Starting from the old bounds each time keeps grid alignment and rounding from adding up over
// many mouse moves.
void VRL_PDFView::moveSelection(const plat::PDFPage& page, const QPointF& d, QPointF delta, bool snap)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // Set here and not at the press, so only a real movement makes the mouse-up take the branch
    // that names the step a move.
    s.draggingAnnotations = true;
    const qsizetype count = std::min(m_selectedObjects.size(), m_selectedObjectsOldBounds.size());
    // Off the page the selection waits where it started.
    if (!page.boundsForBox(displayBox()).contains(d)) {
        for (qsizetype i = 0; i < count; ++i)
            setPlainBounds(m_selectedObjects.at(i), m_selectedObjectsOldBounds.at(i));
        return;
    }
    // Only the active object lands on the grid; the rest follow by the same distance, which keeps
    // their spacing. If its origin is (12, 13), the drag (10, 4), and (22, 17) aligns to (20, 20),
    // everything moves by (8, 7).
    if (snap) {
        qsizetype activeIndex = 0;
        for (qsizetype i = 0; i < count; ++i)
            if (m_selectedObjects.at(i).identity() == m_activePageObject.identity())
                activeIndex = i;
        if (count > 0) {
            const QPointF origin = m_selectedObjectsOldBounds.at(activeIndex).topLeft();
            delta = alignLocationToGrid(origin + delta) - origin;
        }
    }
    for (qsizetype i = 0; i < count; ++i) {
        const Selectable& object = m_selectedObjects.at(i);
        if (isLockedObject(object))
            continue;
        const QRectF old = m_selectedObjectsOldBounds.at(i);
        QPointF origin = old.topLeft() + delta;
        // Annotations are put on whole coordinates, so 10.4 becomes 10; shapes keep their
        // fractions. In a mixed selection the distance between the two kinds can therefore shift
        // by up to half a unit per axis.
        if (object.annotation)
            origin = QPointF(std::round(origin.x()), std::round(origin.y()));
        // For example, a line with origin (10, 10) and size (50, 40), moved by (5, 5), gets origin
        // (15, 15) and size (55, 45). Keeping the old size would leave the end point behind.
        QSizeF size = boundsOf(object).size();
        // A line keeps its end point in the size: both ends move.
        if (isExactly<VRL_Line>(shapeOf(object)))
            size = QSizeF(old.width() + delta.x(), old.height() + delta.y());
        setPlainBounds(object, QRectF(origin, size));
    }
}

// Applies a handle drag to one object. Here d is the mouse and a the press, both in page space. A
// poly-line vertex and a line with Shift held set points directly; all else goes through
// resizedRect and the bounds.
void VRL_PDFView::resizeObject(const Selectable& object, VRLThumb thumb, QPointF d, QPointF a, bool shift)
{
    if (isLockedObject(object))
        return;
    // The position in the selection leads to the size stored at the press. An object that is not
    // selected has no such entry, so it is logged and left as it is.
    const qsizetype index = [&] {
        for (qsizetype i = 0; i < m_selectedObjects.size(); ++i)
            if (m_selectedObjects.at(i).identity() == object.identity())
                return i;
        return qsizetype(-1);
    }();
    if (index < 0) {
        plat::Log::warning(QStringLiteral("%1 not in selected objects in resizeObject (Number of selected "
                                          "objects: %2)")
                               .arg(quintptr(object.identity()), 0, 16)
                               .arg(m_selectedObjects.size()));
        return;
    }
    // A PDF appearance stream is a finished drawing that is shown in place of the annotation's own
    // properties. It is dropped so that the annotation is drawn anew for the changed bounds.
    if (object.annotation && object.annotation->hasAppearanceStream())
        object.annotation->removeAllAppearanceStreams();
    const auto shape = shapeOf(object);
    const bool isLine = isExactly<VRL_Line>(shape);
    // Kept in page space for poly-line vertices and line ends, which are set as points on the page
    // and not in the unturned frame.
    const QPointF untransformed = d;
    if (shape && !isLine) {
        // Handles work in the object's unturned frame.
        const QTransform t = VRL_ObjectGeometry::transformForShape(*shape);
        // Both points are mapped, so their difference is turned as well. With a shape rotated by
        // 90 degrees, a drag of 10 along x on the page becomes one of 10 along y in its frame and
        // changes the height.
        a = t.map(a);
        d = t.map(d);
        if (isExactly<VRL_TextBox>(shape))
            std::static_pointer_cast<VRL_TextBox>(shape)->setFixedSize(true);
    }
    // A vertex drag sets one point and returns before any bounds are computed. An index beyond the
    // last point is ignored. The mouse-up completes this mode with finalizeResize.
    if (const auto polyLine = std::dynamic_pointer_cast<VRL_PolyLine>(shape); polyLine && thumb < 0) {
        const qsizetype vertex = VRLVertexForThumb(thumb);
        if (vertex < polyLine->numberOfPoints()) {
            polyLine->setResize(true);
            polyLine->movePointAtIndex(vertex, untransformed);
        }
        return;
    }
    const QRectF before = boundsOf(object);
    VRL_ObjectGeometry::ResizeInput in;
    in.thumb = thumb;
    in.startBounds = m_oldBounds;
    in.currentBounds = before;
    // The size from the press is taken from the snapshot at the object's index; m_oldBounds stands
    // in if the list is shorter.
    in.startSize = index < m_selectedObjectsOldBounds.size() ? m_selectedObjectsOldBounds.at(index).size()
                                                             : m_oldBounds.size();
    // The distance since the press, not since the last mouse move, which is why the start bounds
    // are passed along with the current ones.
    in.delta = d - a;
    in.keepProportions = keepsProportions(object);
    const QRectF rect = VRL_ObjectGeometry::resizedRect(in);
    if (shape && !isLine)
        shape->setResize(true);
    // With Shift the line's direction is constrained, with the other end as the fixed point. This
    // needs real end points, so the computed rectangle is not used. Code 11 moves the start, any
    // other code the end.
    if (shift && isLine) {
        auto line = std::static_pointer_cast<VRL_Line>(shape);
        const QPointF start = line->startPoint(), end = line->endPoint();
        if (thumb == VRLLineHitStartHandle)
            line->setStartPoint(VRL_ObjectGeometry::constrainLineEnd(untransformed, end, true));
        else
            line->setEndPoint(VRL_ObjectGeometry::constrainLineEnd(start, untransformed, false));
    } else {
        setPlainBounds(object, rect);
    }
}

// The angle follows from the centre, the mouse position and the handle that was grabbed, so it is
// absolute and nothing accumulates between moves. Shift snaps it to steps of 15 degrees.
void VRL_PDFView::rotateObject(VRL_Shape& shape, VRLThumb thumb, const QPointF& d, bool shift)
{
    double angle = VRL_ObjectGeometry::angleForThumb(thumb, shape.bounds().center(), d);
    if (shift)
        angle = VRL_ObjectGeometry::snapTo15Degrees(angle);
    shape.setRotation(angle);
}

void VRL_PDFView::dragLineAnnotationEnd(QPointF d, bool shift, bool snap)
{
    const auto line = std::dynamic_pointer_cast<plat::PDFAnnotationLine>(m_activePageObject.annotation);
    if (!line)
        return;
    // As in resizeObject, the finished drawing has to go, or the annotation would still be shown
    // with its former ends.
    if (line->hasAppearanceStream())
        line->removeAllAppearanceStreams();
    const bool start = m_resizingLineStart;
    // The grid takes precedence: with snapping on, Shift has no effect here. Otherwise Shift
    // constrains the dragged end relative to the one that stays.
    if (snap)
        d = alignLocationToGrid(d);
    else if (shift)
        d = start ? VRL_ObjectGeometry::constrainLineEnd(d, line->endPointInPageSpace(), true)
                  : VRL_ObjectGeometry::constrainLineEnd(line->startPointInPageSpace(), d, false);
    if (start)
        setStartPointInPageSpace(*line, d);
    else
        setEndPointInPageSpace(*line, d);
}

// ---- the mouse-up -----------------------------------------------------------------------------

void VRL_PDFView::annotationModeMouseUp(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // Null without a document, so it is tested before direct use and handed to commit() as it is.
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    const bool selection = !m_selectedObjects.isEmpty();
    // The first matching branch finishes the gesture and names its undo step, so the order
    // matters: a double click is handled before any move or resize, and a move before a resize.
    if (s.draggingPageLabel) {
        s.drag.commit(um, localized("Drag Page Label"));
        s.draggingPageLabel = false;
    } else if (s.clickCount == 2) {
        // The second release of a double click opens the object's inspector
        // (unless its press already did, or the press went to a sketch).
        if (!s.inspectorOpenedAtPress && !s.pressWentToFreehand && !m_activePageObject.isNull()) {
            if (VRL_CanvasInspectors* inspectors = VRL_CanvasInspectors::shared()) {
                const QPointF at = event->position();
                inspectors->showInspectorForObject(*this, m_activePageObject, &at);
            }
        }
    } else if (s.draggingAnnotationIndexLabel) {
        const auto active = m_activePageObject.annotation;
        // The swap happens only on release over a different annotation. It does not pass through
        // the tracked drag, so the step is named on the undo manager directly, except while an
        // undo or redo is running.
        if (s.hoveredAnnotation && active && s.hoveredAnnotation != active) {
            if (const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(active->page())) {
                page->swapAnnotation(active, s.hoveredAnnotation);
                if (um && !um->isUndoing() && !um->isRedoing())
                    um->setActionName(localized("Change Annotation Order"));
            }
        }
        s.hoveredAnnotation = nullptr;
        s.draggingAnnotationIndexLabel = false;
    } else if (s.draggingAnnotations && selection) {
        s.drag.commit(um, localized(m_selectedObjects.size() == 1 ? "Move annotation" : "Move annotations"));
        s.draggingAnnotations = false;
    } else if (m_resizing && selection) {
        // The same test as at the press, where it decided to track the points instead of the
        // bounds. The two must agree, as the name of the step depends on it.
        const auto polyLine = std::dynamic_pointer_cast<VRL_PolyLine>(shapeOf(m_activePageObject));
        const bool vertex = polyLine && m_thumbHit < 0;
        if (vertex) {
            // The vertex drag turned the poly-line's rotation into its
            // vertices; turning it back is part of the drag, not a step.
            plat::UndoManager* own = polyLine->undoManager();
            if (own)
                own->disableUndoRegistration();
            // Must run before the commit, so that the recorded points are the final ones.
            // Registration is off only for this call and is switched on again right after it.
            polyLine->finalizeResize();
            if (own)
                own->enableUndoRegistration();
        }
        s.drag.commit(um, localized(vertex ? "Move control point" : "Resize annotation"));
    } else if (m_rotating && selection) {
        s.drag.commit(um, localized("Rotate annotation"));
    } else if (m_trackingCrosshairCursor) {
        crosshairCursorTrackingModeMouseUp(event);
    } else if (s.creatingFreehandObject && !s.stickyFreehandCreation) {
        // With sticky creation the release is not passed on as the end of the sketch.
        freehandMouseUp(event);
    } else if (m_resizingLineStart || m_resizingLineEnd) {
        s.drag.commit(um, localized(m_resizingLineStart ? "Drag line start" : "Drag line end"));
    }
    // A drag that was not finished above leaves its values as they are, unrecorded only when unchanged.
    if (!s.drag.isEmpty())
        s.drag.commit(um, localized("Move annotation"));
    s.draggingAnnotations = false;
    // The lists give up their references here; the selection holds its own and stays as the
    // marquee left it.
    s.marqueeShapes.clear();
    s.marqueeAnnotations.clear();
    setNeedsDisplay(true);
}

// ---- double click: inspectors and in-place editing --------------------------------------

namespace {

// The in-place editor opened beside an inspector takes the press of the
// double click that opened both: that press is no click elsewhere, which
// would close the inspector at once and hand the keyboard back to the canvas.
template <class Start> void keepingPopoverOpen(plat::Popover* popover, Start&& start)
{
    if (!popover || !popover->isShown()) {
        start();
        return;
    }
    // Starting the editor may destroy the popover, so a guarded pointer is used to restore the
    // behaviour only if it still exists.
    const QPointer<plat::Popover> guard(popover);
    const plat::Popover::Behavior behavior = popover->behavior();
    // Has to be set before the editor starts, because ApplicationDefined keeps the popover from
    // closing by itself on the press or the change of focus.
    popover->setBehavior(plat::Popover::Behavior::ApplicationDefined);
    start();
    if (guard)
        guard->setBehavior(behavior);
}

} // namespace

void VRL_PDFView::showFreeTextAnnotationInspectorWithEvent(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // The inspector opens before the editor, so that m_popover can be held open while editing
    // starts. The flag tells the mouse-up of this double click not to open it a second time.
    // Without shared inspectors the text is still edited in place.
    if (VRL_CanvasInspectors* inspectors = VRL_CanvasInspectors::shared()) {
        inspectors->showInspectorForObject(*this, m_activePageObject, nullptr);
        s.inspectorOpenedAtPress = true;
    }
    keepingPopoverOpen(m_popover, [&] { editFreetextAnnotationWithEvent(event); });
}

void VRL_PDFView::showTextBoxAnnotationInspectorWithEvent(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // The active object may be something else or nothing at all; then neither the inspector nor
    // the editor is opened.
    const auto textBox = std::dynamic_pointer_cast<VRL_TextBox>(shapeOf(m_activePageObject));
    if (!textBox)
        return;
    if (VRL_CanvasInspectors* inspectors = VRL_CanvasInspectors::shared()) {
        inspectors->showInspectorForObject(*this, m_activePageObject, nullptr);
        s.inspectorOpenedAtPress = true;
    }
    keepingPopoverOpen(m_popover, [&] { textBox->startEditingWithEvent(event, &textEditing()); });
}

VRL_CanvasTextEditing& VRL_PDFView::textEditing()
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // Created on first use and then kept, so each text edit in this view shares one editing
    // object, owned by the annotation mode state.
    if (!s.textEditing)
        s.textEditing = std::make_unique<VRL_CanvasTextEditing>(*this);
    return *s.textEditing;
}

void VRL_PDFView::followEditedText()
{
    // The editor lies over the box at the scale and place the view shows it.
    if (VRL_TextBox* box
        = m_annotationMode->textEditing ? m_annotationMode->textEditing->textBoxBeingEdited() : nullptr;
        box && box->isEditing())
        box->repositionEditor();
}

// Edits a free text annotation through a temporary text box that stands in for it. The box is kept
// in the state until endEditingFreetextAnnotation or the next edit replaces it.
void VRL_PDFView::editFreetextAnnotationWithEvent(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const auto annotation
        = std::dynamic_pointer_cast<plat::PDFAnnotationFreeText>(m_activePageObject.annotation);
    if (!annotation)
        return;
    // There is room for one box only, so a running edit is ended properly before its pointer is
    // overwritten.
    if (s.freeTextAnnotationTextBox)
        endEditingFreetextAnnotation();
    // The page of the press is preferred; the annotation's own page serves when there was no press
    // on a VRL_PDFPage.
    auto page = std::dynamic_pointer_cast<VRL_PDFPage>(mouseDownPage());
    if (!page)
        page = std::dynamic_pointer_cast<VRL_PDFPage>(annotation->page());
    s.freeTextAnnotationTextBox = VRL_EditTextAnnotationTextBox::createForAnnotation(page, annotation);
    if (s.freeTextAnnotationTextBox)
        s.freeTextAnnotationTextBox->startEditingWithEvent(event, &textEditing());
    setNeedsDisplay(true);
}

void VRL_PDFView::endEditingFreetextAnnotation()
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // The member is emptied before the edit ends, so code that runs during endEditingInView
    // already sees no box, and a nested call finds nothing to end a second time.
    const auto box = std::move(s.freeTextAnnotationTextBox);
    s.freeTextAnnotationTextBox = nullptr;
    if (box)
        box->endEditingInView(&textEditing());
    setNeedsDisplay(true);
}

bool VRL_PDFView::isEditingFreeTextAnnotation() const
{
    // A box whose editing ended by itself (Escape, the keyboard going
    // elsewhere) edits nothing any more.
    const auto& box = m_annotationMode->freeTextAnnotationTextBox;
    return box && box->isEditing();
}

// ---- the press state as tests and the other modes read it ---------------------------------

bool VRL_PDFView::isResizingObject() const
{
    return m_resizing;
}

bool VRL_PDFView::isRotatingObject() const
{
    return m_rotating;
}

bool VRL_PDFView::isDragSelectingObjects() const
{
    return m_dragSelectingObjects;
}

// Both are defined in this file, where CanvasTextEditing.h is included, so the editing class is a
// complete type when the state deletes its textEditing object.
VRL_AnnotationModeState::VRL_AnnotationModeState() = default;
VRL_AnnotationModeState::~VRL_AnnotationModeState() = default;
