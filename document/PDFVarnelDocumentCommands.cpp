// The undoable command pairs: adding and removing annotations, markups and
// drawing objects, each registering the other, so that undo and redo run the
// same code with the same effects on the canvas; the bounds command; the
// document attributes. And the canvas state the commands read and change
// while no canvas has installed its hooks.
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"

#include <QHash>

#include <algorithm>

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentStrings::undoingOrRedoing;

// The canvas hooks exchange the view mode as a bare int, so this value must stay the one the
// installed canvas uses for its annotation mode.
constexpr int kAnnotationMode = 1;

} // namespace

// Called after the first registration of a command: the event's undo group
// opens with it, and a name set before would rename the previous step.
void PDFVarnelDocument::nameAction(const QString& name)
{
    // The guard keeps a step's name stable when its inverse runs: undoing "Add annotation" runs
    // undoableRemoveAnnotation, and its "Remove annotation" name is dropped here. Without an undo
    // manager the commands still take effect, but are neither registered nor named.
    plat::UndoManager* um = undoManager();
    if (um && !undoingOrRedoing(um))
        um->setActionName(name);
}

void PDFVarnelDocument::nameBoundsChange(const QRectF& old, const QRectF& bounds)
{
    // The wording follows the canvas's active object, not the object whose bounds change. For an
    // active annotation the top left corner decides: from (10, 10) sized 100 x 50 to (10, 10)
    // sized 120 x 50 reads as a resize, while any change of the corner reads as a move.
    if (canvasActiveObject().annotation)
        nameAction(old.topLeft() != bounds.topLeft() ? text("Move annotation") : text("Resize annotation"));
    else
        nameAction(text("Adjust bounds"));
}

void PDFVarnelDocument::forgetActiveObject(const Selectable& removed)
{
    // Compares identities, so removing an object that is not the active one leaves the active one
    // alone.
    if (canvasActiveObject().identity() != removed.identity())
        return;
    if (m_editing.clearActiveObject)
        m_editing.clearActiveObject();
    else
        m_activeObject = {};
}

void PDFVarnelDocument::forgetSelectedObject(const Selectable& removed)
{
    // The built-in list is edited only when neither hook is set. A canvas that supplies
    // selectObject keeps the selection itself, so m_selection is left untouched even if it gives
    // no deselectRemovedObject.
    if (m_editing.deselectRemovedObject)
        m_editing.deselectRemovedObject(removed);
    else if (!m_editing.selectObject)
        m_selection.removeIf([&](const Selectable& s) { return s.identity() == removed.identity(); });
}

// ---- canvas state -----------------------------------------------------------------------

void PDFVarnelDocument::setEditingHooks(EditingHooks hooks)
{
    // Replaces the whole set at once. Each accessor below tests its own hook and falls back to the
    // matching member when that hook is empty, so a partly filled set is served by both. The
    // built-in mode, active object and selection are not copied to the new hooks.
    m_editing = std::move(hooks);
}

int PDFVarnelDocument::canvasViewMode() const
{
    return m_editing.viewMode ? m_editing.viewMode() : m_viewMode;
}

void PDFVarnelDocument::setCanvasViewMode(int mode)
{
    if (m_editing.setViewMode)
        m_editing.setViewMode(mode);
    else
        m_viewMode = mode;
}

PDFVarnelDocument::Selectable PDFVarnelDocument::canvasActiveObject() const
{
    return m_editing.activeObject ? m_editing.activeObject() : m_activeObject;
}

QList<PDFVarnelDocument::Selectable> PDFVarnelDocument::canvasSelectedObjects() const
{
    return m_editing.selectedObjects ? m_editing.selectedObjects() : m_selection;
}

// Without a selectObject hook this works on m_selection and m_activeObject. A plain call on an
// unselected object adds it, after emptying the list if canRemoveAll is set; a call with shift
// toggles membership. The object added becomes the active one.
void PDFVarnelDocument::canvasSelectObject(const Selectable& object, bool shiftKeyDown, bool canRemoveAll)
{
    if (m_editing.selectObject) {
        m_editing.selectObject(object, shiftKeyDown, canRemoveAll);
        return;
    }
    // Popup annotations never enter the built-in selection; the call returns without changing
    // state or asking for a redraw.
    if (object.annotation && object.annotation->type() == QLatin1String("Popup"))
        return;
    const auto indexOf = [this](const Selectable& s) {
        for (qsizetype i = 0; i < m_selection.size(); ++i)
            if (m_selection.at(i).identity() == s.identity())
                return i;
        return qsizetype(-1);
    };
    // A null object means "select nothing". It acts only while a drawing object is active, and
    // empties the list only with canRemoveAll. This path returns before the redraw request at the
    // end, so callers that need one must ask for it.
    if (object.isNull()) {
        if (m_activeObject.object) {
            m_activeObject = {};
            if (canRemoveAll)
                m_selection.clear();
        }
        return;
    }
    qsizetype at = indexOf(object);
    // Only an object outside the selection clears it. With A and B selected, a plain call on B
    // keeps both and just makes B active, so a group survives a click on one of its members.
    if (!shiftKeyDown && at < 0 && canRemoveAll)
        m_selection.clear();
    at = indexOf(object);
    if (at < 0) {
        m_selection.append(object);
        m_activeObject = object;
    } else if (shiftKeyDown) {
        // After the removal the index points at the next object, which becomes active. From A, B,
        // C, toggling B (index 1) leaves A, C and activates C; toggling C (index 2) leaves A, B,
        // where 2 is past the end, so the last one, B, is activated. Toggling the sole member
        // leaves no active object.
        m_selection.removeAt(at);
        if (at < m_selection.size())
            m_activeObject = m_selection.at(at);
        else if (!m_selection.isEmpty())
            m_activeObject = m_selection.constLast();
        else
            m_activeObject = {};
    } else {
        m_activeObject = object;
    }
    setCanvasNeedsDisplay();
}

// ---- annotations --------------------------------------------------------------------------

namespace {

// The annotation's index among its page's annotations; -1 when it is on none.
qint64 indexOnItsPage(const std::shared_ptr<plat::PDFAnnotation>& annotation, const plat::PDFPage& page)
{
    // The search compares shared pointers, so it finds this very annotation and not one with equal
    // content. A result of -1 later makes placeAnnotation add on top.
    const auto list = page.annotations();
    const auto at = std::find(list.begin(), list.end(), annotation);
    return at == list.end() ? -1 : qint64(at - list.begin());
}

// Puts the annotation on the page: back at its old index as it was (an
// undone removal), else on top.
bool placeAnnotation(
    const std::shared_ptr<plat::PDFAnnotation>& annotation, plat::PDFPage& page, qint64 putBackAt)
{
    // Zero is a real index, the bottom of the list, so only negative values mean "no old place".
    // An annotation removed from index 2 comes back at 2 through putBackAnnotation.
    if (putBackAt >= 0)
        return page.putBackAnnotation(annotation, putBackAt);
    return page.addAnnotation(annotation);
}

// What the user is told when a page of a damaged file cannot hold an
// annotation (it has no dictionary of its own): nothing was added.
plat::Error annotationRefused()
{
    return plat::Error(QStringLiteral("PDF Varnel"), -1, text("The annotation could not be added."),
        text("The page is damaged: it cannot hold annotations."));
}

} // namespace

void PDFVarnelDocument::undoableAddAnnotation(const std::shared_ptr<plat::PDFAnnotation>& annotation,
    const std::shared_ptr<plat::PDFPage>& page, bool multiple, qint64 putBackAt)
{
    if (!annotation || !page)
        return;
    // Placing comes before registering, so a refusal leaves no undo step, no action name and no
    // change of mode or selection behind.
    if (!placeAnnotation(annotation, *page, putBackAt)) {
        presentError(annotationRefused());
        return;
    }
    // The closure holds a shared pointer, so the annotation outlives its time off the page for as
    // long as the undo step exists. The page is not captured, because the removal reads it from
    // the annotation.
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(
            this, [this, annotation, multiple] { undoableRemoveAnnotation(annotation, multiple); });
    nameAction(multiple ? text("Add annotations") : text("Add annotation"));
    // Notes keep the tool mode; every other kind switches to annotation mode.
    if (!std::dynamic_pointer_cast<plat::PDFAnnotationText>(annotation)
        && canvasViewMode() != kAnnotationMode)
        setCanvasViewMode(kAnnotationMode);
    // With both flags false the built-in selection is extended, not replaced, so adding several
    // annotations in a row leaves them all selected, the latest one active.
    canvasSelectObject({ annotation, nullptr }, false, false);
    if (m_trackAnnotationChanges && m_editing.annotationsChangedOnPage)
        m_editing.annotationsChangedOnPage(*page);
}

// An annotation that is on no page makes this a no-op, so a second removal registers no step. The
// page is read up front because both the inverse and the change notification need it after the
// annotation has left.
void PDFVarnelDocument::undoableRemoveAnnotation(
    const std::shared_ptr<plat::PDFAnnotation>& annotation, bool multiple)
{
    const std::shared_ptr<plat::PDFPage> page = annotation ? annotation->page() : nullptr;
    if (!page)
        return;
    forgetActiveObject({ annotation, nullptr });
    if (VRL_PageObject* box = textBoxBeingEdited())
        endEditingTextBox(*box);
    // The index must be taken while the annotation is still on the page. After the removal the
    // search would give -1, and undo would put the annotation on top instead of in its old place.
    const qint64 at = indexOnItsPage(annotation, *page);
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, annotation, page, multiple, at] {
            undoableAddAnnotation(annotation, page, multiple, at);
        });
    nameAction(multiple ? text("Remove annotations") : text("Remove annotation"));
    page->removeAnnotation(annotation);
    forgetSelectedObject({ annotation, nullptr });
    if (canvasViewMode() == kAnnotationMode)
        setCanvasNeedsDisplay();
    else
        setCanvasViewMode(kAnnotationMode);
    if (m_trackAnnotationChanges && m_editing.annotationsChangedOnPage)
        m_editing.annotationsChangedOnPage(*page);
}

// The quiet variant of the add command: it changes neither view mode nor selection and sends no
// change notification. Its inverse is the quiet removal, so undo and redo stay within this pair.
void PDFVarnelDocument::undoableNoFeedbackAddAnnotation(
    const std::shared_ptr<plat::PDFAnnotation>& annotation, const std::shared_ptr<plat::PDFPage>& page,
    bool multiple, qint64 putBackAt)
{
    if (!annotation || !page)
        return;
    if (!placeAnnotation(annotation, *page, putBackAt)) {
        presentError(annotationRefused());
        return;
    }
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(
            this, [this, annotation, multiple] { undoableNoFeedbackRemoveAnnotation(annotation, multiple); });
    nameAction(multiple ? text("Add annotations") : text("Add annotation"));
}

void PDFVarnelDocument::undoableNoFeedbackRemoveAnnotation(
    const std::shared_ptr<plat::PDFAnnotation>& annotation, bool multiple)
{
    const std::shared_ptr<plat::PDFPage> page = annotation ? annotation->page() : nullptr;
    if (!page)
        return;
    // Taken before the removal, as in undoableRemoveAnnotation, so that undo restores the stacking
    // order.
    const qint64 at = indexOnItsPage(annotation, *page);
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, annotation, page, multiple, at] {
            undoableNoFeedbackAddAnnotation(annotation, page, multiple, at);
        });
    nameAction(multiple ? text("Remove annotations") : text("Remove annotation"));
    page->removeAnnotation(annotation);
    // Even the quiet removal drops the annotation from the active object and the selection;
    // otherwise the canvas state would go on referring to something no longer on the page.
    forgetActiveObject({ annotation, nullptr });
    forgetSelectedObject({ annotation, nullptr });
}

void PDFVarnelDocument::undoableAddMarkup(
    const std::shared_ptr<plat::PDFAnnotation>& annotation, const std::shared_ptr<plat::PDFPage>& page)
{
    if (!annotation || !page)
        return;
    // As with annotations, a refused markup is reported and registers nothing.
    if (!page->addAnnotation(annotation)) {
        presentError(annotationRefused());
        return;
    }
    // The markup pair hands the page on in both directions and does not set an action name, so
    // naming the step is left to the caller.
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, annotation, page] { undoableRemoveMarkup(annotation, page); });
    canvasSelectObject({ annotation, nullptr }, false, false);
    // Selecting may return without a redraw, as it does for a popup in the built-in selection, so
    // the redraw is requested here as well.
    setCanvasNeedsDisplay();
}

void PDFVarnelDocument::undoableRemoveMarkup(
    const std::shared_ptr<plat::PDFAnnotation>& annotation, const std::shared_ptr<plat::PDFPage>& page)
{
    if (!annotation || !page)
        return;
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, annotation, page] { undoableAddMarkup(annotation, page); });
    page->removeAnnotation(annotation);
    forgetSelectedObject({ annotation, nullptr });
    setCanvasNeedsDisplay();
}

// ---- drawing objects --------------------------------------------------------------------------

QString PDFVarnelDocument::kindNameForObject(const VRL_PageObject& object)
{
    // The exact class decides: a kind derived from another has a name of its
    // own or none.
    static const QHash<QString, const char*> names = {
        { QStringLiteral("VRL_TextBox"), "Text Box" },
        { QStringLiteral("VRL_Oval"), "Oval" },
        { QStringLiteral("VRL_Rectangle"), "Rectangle" },
        { QStringLiteral("VRL_Line"), "Line" },
        { QStringLiteral("VRL_Polygon"), "Polygon" },
        { QStringLiteral("VRL_FreehandSketch"), "Sketch" },
        { QStringLiteral("VRL_PolyLine"), "Polyline" },
        { QStringLiteral("VRL_ImageShape"), "Image" },
        { QStringLiteral("VRL_ObjectGroup"), "Group" },
        { QStringLiteral("VRL_PDFPageShape"), "Embedded Page" },
    };
    // The first entry of the class chain is looked up. An empty chain yields an empty string,
    // which is not in the table, and so gives "Object". The table holds the untranslated words;
    // text() is applied at each call, not when the static table is built.
    const QString cls = object.archivedClassChain().value(0);
    const auto it = names.constFind(cls);
    return it != names.constEnd() ? text(*it) : text("Object");
}

// A negative index adds the object through addShape; zero or more inserts it at that place in the
// drawing order, which is how an undone removal restores it. A single oval gives the action name
// "Add Oval", while multiple gives the common "Add objects".
void PDFVarnelDocument::undoableAddShape(const std::shared_ptr<VRL_PageObject>& object,
    const std::shared_ptr<VRL_PDFPage>& page, bool multiple, qint64 index)
{
    if (!object || !page)
        return;
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, object, multiple] { undoableRemoveShape(object, multiple); });
    nameAction(multiple ? text("Add objects") : text("Add %1").arg(kindNameForObject(*object)));
    if (index < 0)
        page->addShape(object);
    else
        page->insertShape(object, index);
    if (canvasViewMode() != kAnnotationMode)
        setCanvasViewMode(kAnnotationMode);
    // Unlike the annotation command this passes canRemoveAll, so in the built-in selection a newly
    // added object replaces whatever was selected.
    canvasSelectObject({ nullptr, object }, false, true);
}

void PDFVarnelDocument::undoableRemoveShape(const std::shared_ptr<VRL_PageObject>& object, bool multiple)
{
    // The page comes from the object itself; an object on no page is ignored and leaves no undo
    // step.
    const std::shared_ptr<VRL_PDFPage> page = object ? object->page() : nullptr;
    if (!page)
        return;
    forgetActiveObject({ nullptr, object });
    // Undo puts the object back at its place in the drawing order.
    const qint64 index = page->indexOfShape(object.get());
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(
            this, [this, object, page, multiple, index] { undoableAddShape(object, page, multiple, index); });
    nameAction(multiple ? text("Remove objects") : text("Remove %1").arg(kindNameForObject(*object)));
    page->removeShape(object);
    forgetSelectedObject({ nullptr, object });
    if (canvasViewMode() != kAnnotationMode)
        setCanvasViewMode(kAnnotationMode);
    canvasSelectObject({}, false, true);
    // Needed in its own right: the built-in canvasSelectObject returns early for the null object
    // passed above and requests no redraw.
    setCanvasNeedsDisplay();
}

// ---- bounds and attributes ------------------------------------------------------------------------

void PDFVarnelDocument::undoableSetBoundsOfAnnotation(
    const QRectF& bounds, const std::shared_ptr<plat::PDFAnnotation>& annotation)
{
    if (!annotation)
        return;
    const QRectF old = annotation->bounds();
    // QRectF compares with a small tolerance, so bounds that differ only by rounding count as
    // unchanged and create no undo step.
    if (old == bounds)
        return;
    nameBoundsChange(old, bounds);
    // The inverse is this same command with the old bounds. When it runs it registers the bounds
    // it replaces, which gives redo without a second function.
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, old, annotation] { undoableSetBoundsOfAnnotation(old, annotation); });
    annotation->setBounds(bounds);
    setCanvasNeedsDisplay();
}

void PDFVarnelDocument::undoableSetBoundsOfObject(
    const QRectF& bounds, const std::shared_ptr<VRL_PageObject>& object)
{
    // The cast on a null pointer gives null, so this one test covers both a missing object and a
    // page object that is not a VRL_Shape.
    auto* shape = dynamic_cast<VRL_Shape*>(object.get());
    if (!shape)
        return;
    const QRectF old = shape->bounds();
    if (old == bounds)
        return;
    nameBoundsChange(old, bounds);
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, old, object] { undoableSetBoundsOfObject(old, object); });
    shape->setBounds(bounds);
    // The shape already has its new bounds here, so the area it used to cover can only come from
    // the copy taken before the change.
    shape->propagateChangesWithRect(old);
    shape->propagateChangesWithRect(QRectF());
}

void PDFVarnelDocument::undoableSetDocumentAttributes(const QVariantMap& attributes)
{
    const auto pdf = sourcePDFDocument();
    if (!pdf)
        return;
    // The old map is copied before the new one is set, and the whole map goes into the undo step,
    // not just the changed keys. There is no comparison, so setting identical attributes still
    // registers a step.
    const QVariantMap old = pdf->documentAttributes();
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, old] { undoableSetDocumentAttributes(old); });
    pdf->setDocumentAttributes(attributes);
}
