// The canvas's arrange commands: alignment, distribution and centring of the
// selected objects, scrolling the selection into view, and the stacking
// order (bring forward, send backward, to front, to back).
#include "canvas/ObjectAlignment.h"
#include "canvas/ObjectStacking.h"
#include "canvas/VRL_PDFView.h"
#include "model/AnnotationExtensions.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Line.h"

#include <QGuiApplication>

namespace {

QString text(const char* english)
{
    return plat::tr(plat::kDefaultStringsTable, english);
}

// An annotation takes precedence; without one, the object pointer is dereferenced unchecked, so a
// Selectable passed here must hold one of the two. The flag is set only for lines, which callers
// treat as a pair of points rather than a box.
VRL_ArrangedObject arrangedObject(const VRL_PDFView::Selectable& s)
{
    if (s.annotation)
        return { s.annotation->bounds(), false };
    return { s.object->bounds(), dynamic_cast<const VRL_Line*>(s.object.get()) != nullptr };
}

// The stacking moves run again as their own undo actions, so this is also reached while an undo or
// redo is in progress. The name is then left alone and is set only by the user's direct command.
void nameStep(plat::UndoManager* um, const QString& name)
{
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(name);
}

} // namespace

// ---- alignment, distribution, centring ------------------------------------------------------------

void VRL_PDFView::arrangeSelection(
    const std::function<QList<QRectF>(const QList<VRL_ArrangedObject>&)>& arrange, const QString& undoName)
{
    if (!m_varnelDocument || m_selectedObjects.isEmpty())
        return;
    // Works on a copy, so the pairing of objects with results by index holds even if the member
    // list changes while bounds are being set.
    const QList<Selectable> objects = m_selectedObjects;
    QList<VRL_ArrangedObject> geometry;
    for (const Selectable& s : objects)
        geometry.append(arrangedObject(s));
    // The arrange function sees all the geometry at once, before anything moves. Each result is
    // therefore based on the original positions and not on neighbours that have already been
    // shifted.
    const QList<QRectF> bounds = arrange(geometry);
    plat::UndoManager* um = m_varnelDocument->undoManager();
    // Each object records its own bounds change; the group makes one undo restore the whole
    // selection. It must be closed on every path below, which is why the early return comes before
    // it.
    if (um)
        um->beginUndoGrouping();
    // Results are matched to objects by position. If the arrange function returns fewer rectangles
    // than objects, the remaining objects keep their bounds.
    for (qsizetype i = 0; i < objects.size() && i < bounds.size(); ++i) {
        if (objects[i].annotation)
            m_varnelDocument->undoableSetBoundsOfAnnotation(bounds[i], objects[i].annotation);
        else
            m_varnelDocument->undoableSetBoundsOfObject(bounds[i], objects[i].object);
    }
    nameStep(um, undoName);
    if (um)
        um->endUndoGrouping();
    setNeedsDisplay(true);
}

void VRL_PDFView::alignLeftEdges(QObject*)
{
    arrangeSelection(VRL_ObjectAlignment::alignLeftEdges, text("Align left edges"));
}

void VRL_PDFView::alignRightEdges(QObject*)
{
    arrangeSelection(VRL_ObjectAlignment::alignRightEdges, text("Align right edges"));
}

void VRL_PDFView::alignTopEdges(QObject*)
{
    arrangeSelection(VRL_ObjectAlignment::alignTopEdges, text("Align top edges"));
}

void VRL_PDFView::alignBottomEdges(QObject*)
{
    arrangeSelection(VRL_ObjectAlignment::alignBottomEdges, text("Align bottom edges"));
}

void VRL_PDFView::alignVerticalCenters(QObject*)
{
    arrangeSelection(VRL_ObjectAlignment::alignVerticalCenters, text("Align vertical centers"));
}

void VRL_PDFView::alignHorizontalCenters(QObject*)
{
    arrangeSelection(VRL_ObjectAlignment::alignHorizontalCenters, text("Align horizontal centers"));
}

void VRL_PDFView::distributeHorizontalCenters(QObject*)
{
    // With two objects there is none in between to space out, so a selection of fewer than three
    // is left untouched and adds no undo step.
    if (m_selectedObjects.size() >= 3)
        arrangeSelection(
            VRL_ObjectAlignment::distributeHorizontalCenters, text("Distribute centers horizontally"));
}

void VRL_PDFView::distributeVerticalCenters(QObject*)
{
    if (m_selectedObjects.size() >= 3)
        arrangeSelection(
            VRL_ObjectAlignment::distributeVerticalCenters, text("Distribute centers vertically"));
}

void VRL_PDFView::distributeHorizontalFreeSpace(QObject*)
{
    if (m_selectedObjects.size() >= 3)
        arrangeSelection(VRL_ObjectAlignment::distributeHorizontalFreeSpace, text("Distribute horizontally"));
}

void VRL_PDFView::distributeVerticalFreeSpace(QObject*)
{
    if (m_selectedObjects.size() >= 3)
        arrangeSelection(VRL_ObjectAlignment::distributeVerticalFreeSpace, text("Distribute vertically"));
}

void VRL_PDFView::centerAnnotationsOnPage(QObject*)
{
    if (!m_varnelDocument || m_selectedObjects.isEmpty())
        return;
    // Holding Alt limits the centring to the horizontal direction. The key state is read when the
    // command runs, so menu and shortcut calls behave alike.
    const bool acrossOnly = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    for (const Selectable& s : QList<Selectable>(m_selectedObjects)) {
        if (s.annotation) {
            if (acrossOnly)
                undoableCenterOnPageHorizontally(*s.annotation);
            else
                undoableCenterOnPage(*s.annotation);
            continue;
        }
        auto* shape = dynamic_cast<VRL_Shape*>(s.object.get());
        const auto page = shape ? shape->page() : nullptr;
        // An object that is not a shape, or a shape that is on no page, has nothing to be centred
        // on and is skipped.
        if (!page)
            continue;
        if (!dynamic_cast<VRL_Line*>(shape)) {
            if (acrossOnly)
                shape->undoableCenterOnPageHorizontally();
            else
                shape->undoableCenterOnPage();
            continue;
        }
        // A line keeps its two points: its span is centred.
        const VRL_ArrangedObject line { shape->bounds(), true };
        const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
        // Shifts by the distance between the two centres, so a media box that does not start at
        // zero also works. With a box from 0 to 600 and a line centred at 100, dx is 300 - 100 =
        // 200.
        const double dx = media.center().x() - line.horizontalCenter();
        const double dy = acrossOnly ? 0.0 : media.center().y() - line.verticalCenter();
        m_varnelDocument->undoableSetBoundsOfObject(line.shifted(dx, dy), s.object);
    }
    nameStep(
        um, m_selectedObjects.size() == 1 ? text("Center object on page") : text("Center objects on page"));
    if (um)
        um->endUndoGrouping();
    setNeedsDisplay(true);
}

// In text mode this jumps to the selected text, using only the first page the selection touches.
// In annotation mode it jumps to the active object, not to the whole selection. In other modes it
// does nothing.
void VRL_PDFView::centerSelectionInVisibleArea(QObject*)
{
    if (m_viewMode == VRLViewModeText) {
        const plat::PDFSelection& selection = currentSelection();
        const auto pages = selection.pages();
        if (selection.isEmpty() || pages.empty())
            return;
        // The margin of 12 on each side keeps the target off the edge of the view: a rectangle at
        // (100, 200) sized 50 x 20 becomes (88, 188) sized 74 x 44.
        goToRect(selection.boundsForPage(pages.front().get()).adjusted(-12, -12, 12, 12), pages.front());
    } else if (m_viewMode == VRLViewModeAnnotation && !m_activePageObject.isNull()) {
        const Selectable& s = m_activePageObject;
        const std::shared_ptr<plat::PDFPage> page
            = s.annotation ? s.annotation->page() : std::shared_ptr<plat::PDFPage>(s.object->page());
        // Leaving here, before the flag below is touched, keeps the flag as it was when there is
        // no page to go to.
        if (!page)
            return;
        m_ignoreLinkAnnotations = false;
        // Normalizing must come before the margin is added. A width of -50 would otherwise become
        // -26, so the margin would shrink the rectangle instead of growing it.
        goToRect(arrangedObject(s).bounds.normalized().adjusted(-12, -12, 12, 12), page);
        m_ignoreLinkAnnotations = true;
    }
}

// ---- stacking order ----------------------------------------------------------------------------

namespace {

// The current page's stack: drawing objects, then annotations, bottom first.
QList<VRL_PDFView::Selectable> stackOf(const std::shared_ptr<plat::PDFPage>& page)
{
    // The two kinds are stored in separate lists on the page, so an annotation's position in this
    // combined list is not its index on the page. Code that moves things has to filter by kind
    // first.
    QList<VRL_PDFView::Selectable> stack;
    if (const auto p = VRL_PDFPage::cast(page))
        for (const auto& object : p->pageObjects())
            stack.append({ nullptr, object });
    if (page)
        for (const auto& annotation : page->annotations())
            stack.append({ annotation, nullptr });
    return stack;
}

// Turns the selection into one flag per stack entry, lets the stacking helper pick positions, and
// maps those back to objects. For a stack A, B, C with B selected the flags are false, true,
// false. The batch follows the order of the helper's positions, not the order of selection, and
// selected objects missing from this page's stack drop out.
QList<VRL_PDFView::Selectable> candidates(
    const VRL_PDFView& canvas, const std::shared_ptr<plat::PDFPage>& page, bool forward)
{
    QList<VRL_PDFView::Selectable> batch;
    if (canvas.viewMode() != VRLViewModeAnnotation || canvas.selectedObjects().isEmpty())
        return batch;
    const QList<VRL_PDFView::Selectable> stack = stackOf(page);
    QList<bool> selected;
    for (const auto& s : stack) {
        bool on = false;
        // Entries are compared by identity, because the stack holds freshly built Selectables and
        // not the ones in the selection.
        for (const auto& t : canvas.selectedObjects())
            on = on || t.identity() == s.identity();
        selected.append(on);
    }
    const QList<qsizetype> positions = forward ? VRL_ObjectStacking::candidatesForward(selected)
                                               : VRL_ObjectStacking::candidatesBackward(selected);
    for (qsizetype i : positions)
        batch.append(stack[i]);
    return batch;
}

// The objects of the batch's kind, by identity, for the ordering helpers.
QList<const void*> identities(const QList<VRL_PDFView::Selectable>& objects, bool annotations)
{
    QList<const void*> ids;
    for (const auto& s : objects)
        if (bool(s.annotation) == annotations)
            ids.append(s.identity());
    return ids;
}

} // namespace

QList<VRL_PDFView::Selectable> VRL_PDFView::selectedObjectsThatCanMoveForward() const
{
    return candidates(*this, currentPage(), true);
}

QList<VRL_PDFView::Selectable> VRL_PDFView::selectedObjectsThatCanMoveBackward() const
{
    return candidates(*this, currentPage(), false);
}

void VRL_PDFView::doMoveObjectsForward(QObject*)
{
    // The batch is empty outside annotation mode, without a selection, or when the helper finds
    // nothing that can move up; the command then does nothing and leaves the undo history alone.
    const auto batch = selectedObjectsThatCanMoveForward();
    if (!batch.isEmpty())
        moveObjectsForward(batch);
}

void VRL_PDFView::doMoveObjectsBackward(QObject*)
{
    const auto batch = selectedObjectsThatCanMoveBackward();
    if (!batch.isEmpty())
        moveObjectsBackward(batch);
}

void VRL_PDFView::doMoveObjectsToFront(QObject*)
{
    const auto batch = selectedObjectsThatCanMoveToFront();
    if (!batch.isEmpty())
        moveObjectsToFront(batch);
}

void VRL_PDFView::doMoveObjectsToBack(QObject*)
{
    const auto batch = selectedObjectsThatCanMoveToBack();
    if (!batch.isEmpty())
        moveObjectsToBack(batch);
}

void VRL_PDFView::moveObjectsForward(const QList<Selectable>& batch)
{
    moveObjectsByOne(batch, true);
}

void VRL_PDFView::moveObjectsBackward(const QList<Selectable>& batch)
{
    moveObjectsByOne(batch, false);
}

// Moves the batch one step up or down within its own kind. The first entry decides whether
// annotations or drawing objects are moved, and entries of the other kind are ignored. The method
// also serves as its own undo action, called with the direction reversed.
void VRL_PDFView::moveObjectsByOne(const QList<Selectable>& batch, bool up)
{
    const auto page = currentPage();
    const auto varnelPage = VRL_PDFPage::cast(page);
    if (batch.isEmpty() || !varnelPage || !m_varnelDocument)
        return;
    plat::UndoManager* um = m_varnelDocument->undoManager();
    const bool several = batch.size() > 1;
    const bool annotations = bool(batch.first().annotation);
    // Holds only one kind, bottom first, so positions in it equal the page's own indexes for that
    // kind, which the move calls below expect.
    QList<Selectable> list;
    for (const Selectable& s : stackOf(page))
        if (bool(s.annotation) == annotations)
            list.append(s);
    QList<const void*> order;
    for (const Selectable& s : list)
        order.append(s.identity());
    // Only computes the wanted order and which objects change place; the page itself is changed in
    // the loop that follows.
    const auto move = VRL_ObjectStacking::moveByOne(order, identities(batch, annotations), up);
    // Each object goes to its new place in turn; the rest keep theirs.
    for (qsizetype target = 0; target < move.order.size(); ++target) {
        // Looks up where the object wanted at this position is now. Going from A, B, C to A, C, B,
        // position 0 already fits, position 1 finds C at 2 and moves it to 1, and position 2 then
        // finds B in place. Positions below the target are settled and are not disturbed by later
        // moves.
        qsizetype from = -1;
        for (qsizetype k = 0; k < list.size(); ++k)
            if (list[k].identity() == move.order[target])
                from = k;
        if (from == target || from < 0)
            continue;
        if (annotations)
            varnelPage->moveAnnotationFromIndex(from, target);
        else
            varnelPage->moveShapeFromIndex(from, target);
        // Repeats the page's move in the local list. Without this, the next lookup would give an
        // outdated index and move the wrong object.
        list.move(from, target);
    }
    // Undo gets only the objects that really moved. Reversing the whole batch would also shift
    // those that had stayed put.
    QList<Selectable> moved;
    for (const void* id : move.moved)
        for (const Selectable& s : batch)
            if (s.identity() == id)
                moved.append(s);
    if (um && !moved.isEmpty()) {
        // The undo action can outlive the view; the guarded pointer turns null when the view is
        // destroyed, and the action then does nothing.
        QPointer<VRL_PDFView> self(this);
        // Running this action calls the same method in the opposite direction, which registers an
        // action again; that one becomes the redo.
        um->registerUndo(this, [self, moved, up] {
            if (self)
                self->moveObjectsByOne(moved, !up);
        });
        nameStep(um,
            up ? (several ? text("Bring Objects Forward") : text("Bring Object Forward"))
               : (several ? text("Send Objects Backward") : text("Send Object Backward")));
    }
    if (annotations)
        annotationsChangedOnPage(page);
    setNeedsDisplay(true);
}

void VRL_PDFView::moveObjectsToFront(const QList<Selectable>& batch)
{
    moveObjectsToEnd(batch, true);
}

void VRL_PDFView::moveObjectsToBack(const QList<Selectable>& batch)
{
    moveObjectsToEnd(batch, false);
}

// Sends the batch to the top or bottom of its kind, again taking the kind from the first entry.
// Without a document the objects still move, but nothing is recorded for undo.
void VRL_PDFView::moveObjectsToEnd(const QList<Selectable>& batch, bool top)
{
    const auto page = currentPage();
    const auto varnelPage = VRL_PDFPage::cast(page);
    if (batch.isEmpty() || !varnelPage)
        return;
    const bool several = batch.size() > 1;
    const QString name = top ? (several ? text("Bring Objects To Front") : text("Bring Object To Front"))
                             : (several ? text("Send Objects To Back") : text("Send Object To Back"));
    const bool annotations = bool(batch.first().annotation);
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    if (um)
        um->beginUndoGrouping();
    // Each object goes to the very end, past those placed before it, so the first of the batch
    // finishes outermost. With A, B, C and the batch B, A going to the front, A moves first,
    // giving B, C, A, and then B, giving C, A, B.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        if (bool(it->annotation) != annotations)
            continue;
        if (annotations) {
            // Read again in each round, since the previous move has shifted the indexes.
            const auto list = page->annotations();
            const auto at = std::find(list.begin(), list.end(), it->annotation);
            if (at != list.end())
                moveAnnotationsOnPage(
                    page, qint64(at - list.begin()), top ? qint64(list.size()) - 1 : 0, name);
        } else {
            // Looked up afresh for the same reason; a negative result means the shape is not on
            // this page, and it is skipped.
            const qint64 at = varnelPage->indexOfShape(it->object.get());
            if (at >= 0)
                moveShapesOnPage(page, at, top ? qint64(varnelPage->pageObjects().size()) - 1 : 0, name);
        }
    }
    if (um)
        um->endUndoGrouping();
}

// Both indexes count drawing objects only, not positions in the combined stack with annotations.
void VRL_PDFView::moveShapesOnPage(
    const std::shared_ptr<plat::PDFPage>& page, qint64 from, qint64 to, const QString& undoName)
{
    moveOnPage(page, from, to, undoName, false);
}

void VRL_PDFView::moveAnnotationsOnPage(
    const std::shared_ptr<plat::PDFPage>& page, qint64 from, qint64 to, const QString& undoName)
{
    moveOnPage(page, from, to, undoName, true);
}

// Performs one move and records its inverse, which is the same move with the indexes swapped:
// taking A, B, C, D from 0 to 2 gives B, C, A, D, and 2 to 0 restores it. Equal indexes only cause
// a redraw and leave no undo step.
void VRL_PDFView::moveOnPage(const std::shared_ptr<plat::PDFPage>& page, qint64 from, qint64 to,
    const QString& undoName, bool annotations)
{
    const auto varnelPage = VRL_PDFPage::cast(page);
    if (varnelPage && from != to) {
        plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
        if (um) {
            QPointer<VRL_PDFView> self(this);
            // The page is captured along with the indexes, so undo acts on the page that was
            // changed even if another one is current by then. The captured pointer also keeps that
            // page alive.
            um->registerUndo(this, [self, page, from, to, undoName, annotations] {
                if (self)
                    self->moveOnPage(page, to, from, undoName, annotations);
            });
            nameStep(um, undoName);
        }
        if (annotations) {
            varnelPage->moveAnnotationFromIndex(from, to);
            annotationsChangedOnPage(page);
        } else {
            varnelPage->moveShapeFromIndex(from, to);
        }
    }
    setNeedsDisplay(true);
}
