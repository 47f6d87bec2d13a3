// The canvas's keyboard: Escape cancels the armed tool, finishes or takes
// back the sketch or poly-line being drawn, or leaves the split and
// free-rotation modes; Delete deletes the selection, the arrows nudge the
// selected objects or recognised text (or move the split point), Return
// splits or finishes a sketch, and the modifier keys refresh the cursor.
#include "canvas/CanvasCommands.h"
#include "canvas/ObjectAlignment.h"
#include "canvas/ObjectCommandsState.h"
#include "canvas/ObjectNudge.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Line.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>

bool VRL_PDFView::escapeHasSomethingToCancel() const
{
    // While the document works on a long operation, Escape is its Cancel.
    if (m_varnelDocument && m_varnelDocument->longWindedOperationInProgress())
        return false;
    return m_trackingCrosshairCursor || m_obtainingLinkDestination != VRLLinkDestinationCaptureNone
        || creatingFreehandObject() || m_viewMode == VRLViewModeSplitPages
        || m_viewMode == VRLViewModeFreeRotation;
}

bool VRL_PDFView::event(QEvent* event)
{
    // The window's Cancel item has Escape as its shortcut; the canvas takes
    // the key first whenever it has a tool, a capture or a mode to leave.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)
            && escapeHasSomethingToCancel()) {
            event->accept();
            return true;
        }
    }
    return plat::PDFView::event(event);
}

void VRL_PDFView::escapeCurrentOperation()
{
    if (m_trackingCrosshairCursor || m_obtainingLinkDestination != VRLLinkDestinationCaptureNone) {
        cancelArmedTool();
    } else if (!freehandCreationKey(Qt::Key_Escape)
        && (m_viewMode == VRLViewModeSplitPages || m_viewMode == VRLViewModeFreeRotation)) {
        setViewMode(VRLViewModeText, true);
        setNeedsDisplay(true);
    }
}

void VRL_PDFView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    // The commands below read the modifiers of this event.
    m_objectCommands->keyModifiers = modifiers;
    const auto done = qScopeGuard([this] { m_objectCommands->keyModifiers.reset(); });
    if (key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Control || key == Qt::Key_Meta) {
        if (rect().contains(mapFromGlobal(QCursor::pos())))
            forceCursorUpdate();
        return;
    }
    // Ctrl goes to the shortcuts and the view's own key bindings.
    if (modifiers & Qt::ControlModifier) {
        plat::PDFView::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Escape:
        escapeCurrentOperation();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelection(this);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_viewMode == VRLViewModeSplitPages) {
            moveSplitPoint(key);
            return;
        }
        // With nothing to nudge the arrows scroll the page view.
        if (m_selectedObjects.isEmpty() && !nudgedRecognizedTextPage())
            break;
        if (key == Qt::Key_Up)
            moveUp(this);
        else if (key == Qt::Key_Down)
            moveDown(this);
        else if (key == Qt::Key_Left)
            moveLeft(this);
        else
            moveRight(this);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_viewMode == VRLViewModeSplitPages) {
            // This page, the selected pages (Alt or Shift), or all pages (both).
            const int scope
                = ((modifiers & Qt::AltModifier) ? 1 : 0) + ((modifiers & Qt::ShiftModifier) ? 1 : 0);
            static const char* const commands[]
                = { "doSplitPages", "doSplitSelectedPages", "doSplitAllPages" };
            plat::ResponderChain::perform(this, QString::fromLatin1(commands[scope]), this);
            return;
        }
        if (freehandCreationKey(key))
            return;
        break;
    default:
        break;
    }
    plat::PDFView::keyPressEvent(event);
}

void VRL_PDFView::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Control || key == Qt::Key_Meta) {
        if (rect().contains(mapFromGlobal(QCursor::pos())))
            forceCursorUpdate();
        return;
    }
    plat::PDFView::keyReleaseEvent(event);
}

void VRL_PDFView::cancelArmedTool()
{
    m_trackingCrosshairCursor = false;
    m_obtainingLinkDestination = VRLLinkDestinationCaptureNone;
    setCursorForAreaOfInterest(plat::PDFPageArea);
    commitEditing();
    int segment = -1;
    for (plat::WindowController* wc :
        m_varnelDocument ? m_varnelDocument->windowControllers() : QList<plat::WindowController*>())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc))
            if (plat::SegmentedControl* ribbon = window->dynamicAnnotationsRibbonSegmentedControl())
                segment = ribbon->selectedSegment();
    if (VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(m_varnelDocument))
        commands->turnOffCurrentActionForSegment(segment);
}

void VRL_PDFView::moveSplitPoint(int key)
{
    if (!m_pageToSplit || scaleFactor() <= 0)
        return;
    const double pixel = 1.0 / scaleFactor();
    QPointF point = m_pageSplitPoint;
    if (key == Qt::Key_Up)
        point.ry() += pixel;
    else if (key == Qt::Key_Down)
        point.ry() -= pixel;
    else if (key == Qt::Key_Left)
        point.rx() -= pixel;
    else
        point.rx() += pixel;
    m_pageSplitPoint = constrainPointToCurrentDisplayBox(point, *m_pageToSplit, QSizeF(1, 1), true);
    setNeedsDisplay(true);
}

// ---- nudging ---------------------------------------------------------------------------------

void VRL_PDFView::moveUp(QObject*)
{
    nudgeWithName(0, 1 / scaleFactor(), "Nudge up");
}

void VRL_PDFView::moveDown(QObject*)
{
    nudgeWithName(0, -1 / scaleFactor(), "Nudge down");
}

void VRL_PDFView::moveLeft(QObject*)
{
    nudgeWithName(-1 / scaleFactor(), 0, "Nudge left");
}

void VRL_PDFView::moveRight(QObject*)
{
    nudgeWithName(1 / scaleFactor(), 0, "Nudge right");
}

void VRL_PDFView::nudgeWithName(double dx, double dy, const char* undoName)
{
    if (!m_varnelDocument)
        return;
    // Recognised text moves without an undo step.
    if (nudgedRecognizedTextPage()) {
        nudgeBy(dx, dy);
        return;
    }
    if (m_selectedObjects.isEmpty())
        return;
    plat::UndoManager* um = m_varnelDocument->undoManager();
    if (um)
        um->beginUndoGrouping();
    nudgeBy(dx, dy);
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(plat::tr(plat::kDefaultStringsTable, undoName));
    if (um)
        um->endUndoGrouping();
}

std::shared_ptr<VRL_PDFPage> VRL_PDFView::nudgedRecognizedTextPage() const
{
    return recognizedTextPage(mouseDownPage() ? mouseDownPage() : currentPage());
}

void VRL_PDFView::nudgeBy(double dx, double dy)
{
    const bool recognizedText = bool(nudgedRecognizedTextPage());
    if (!m_varnelDocument || (m_selectedObjects.isEmpty() && !recognizedText))
        return;
    const bool shift
        = m_objectCommands->keyModifiers.value_or(QGuiApplication::keyboardModifiers()) & Qt::ShiftModifier;
    std::shared_ptr<plat::PDFPage> page = mouseDownPage();
    if (!page)
        page = currentPage();
    const QPointF v = VRL_nudgeVector(dx, dy, shift, page ? page->rotation() : 0);
    // While recognised text is corrected, its selected elements move (with
    // no undo step of their own) and the objects stay.
    if (recognizedText) {
        nudgeSelectedOCRObjects(v.x(), v.y());
        return;
    }
    for (const Selectable& s : QList<Selectable>(m_selectedObjects)) {
        if (s.annotation) {
            m_varnelDocument->undoableSetBoundsOfAnnotation(
                s.annotation->bounds().translated(v.x(), v.y()), s.annotation);
            continue;
        }
        const VRL_ArrangedObject geometry { s.object->bounds(),
            dynamic_cast<VRL_Line*>(s.object.get()) != nullptr };
        m_varnelDocument->undoableSetBoundsOfObject(geometry.shifted(v.x(), v.y()), s.object);
    }
    setNeedsDisplay(true);
}
