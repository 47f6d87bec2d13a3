/*
 * Picks the inspector widget that fits a selected object and shows it in the canvas's popover.
 * showInspectorForObject hands over to open, which closes a popover already on screen and queues
 * itself again until that one is gone. Then makeInspector chooses the class by the annotation's
 * type. The popover's signals are wired to the inspector's hooks before it is shown, so none of
 * them is missed. The presenter keeps no state between openings: the object and the retry count
 * travel in the queued call.
 */
#include "inspectors/InspectorPresenter.h"

#include "canvas/VRL_PDFView.h"
#include "inspectors/AnnotationInspector.h"
#include "inspectors/ChoiceAnnotationInspector.h"
#include "inspectors/FormInspectors.h"
#include "inspectors/InspectorPopover.h"
#include "inspectors/LinkAnnotationInspector.h"
#include "inspectors/NotePopovers.h"
#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/Popover.h"

#include <QPointer>
#include <QTimer>

namespace {

// The object's page and bounds (page space).
std::shared_ptr<plat::PDFPage> pageOf(const PDFVarnelDocument::Selectable& object)
{
    // The annotation is asked first; boundsOf uses the same order, so page and bounds belong to
    // the same thing.
    if (object.annotation)
        return object.annotation->page();
    if (object.object)
        return object.object->page();
    return nullptr;
}

QRectF boundsOf(const PDFVarnelDocument::Selectable& object)
{
    if (object.annotation)
        return object.annotation->bounds();
    if (object.object)
        return object.object->bounds();
    return {};
}

} // namespace

VRL_InspectorPresenter::VRL_InspectorPresenter() = default;
VRL_InspectorPresenter::~VRL_InspectorPresenter() = default;

void VRL_InspectorPresenter::installShared()
{
    // A function static lives until the program ends, so the installed pointer stays valid while
    // it runs; a second call installs the same object again.
    static VRL_InspectorPresenter presenter;
    VRL_CanvasInspectors::install(&presenter);
}

VRL_InspectorPopover* VRL_InspectorPresenter::makeInspector(
    VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object)
{
    if (object.isNull())
        return nullptr;
    PDFVarnelDocument* document = canvas.varnelDocument();
    // The special kinds are tried first. What matches none of them, page objects without an
    // annotation included, falls through to the general inspector. The text mode test comes last,
    // so a link with a pop-up still gets the link inspector.
    if (const auto& a = object.annotation) {
        if (auto button = std::dynamic_pointer_cast<plat::PDFAnnotationButtonWidget>(a))
            return new VRL_ButtonAnnotationInspector(document, &canvas, button);
        if (auto field = std::dynamic_pointer_cast<plat::PDFAnnotationTextWidget>(a))
            return new VRL_FormFieldAnnotationInspector(document, &canvas, field);
        if (auto choice = std::dynamic_pointer_cast<plat::PDFAnnotationChoiceWidget>(a))
            return new VRL_ChoiceAnnotationInspector(document, &canvas, choice);
        if (auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a))
            return new VRL_LinkAnnotationInspector(document, &canvas, link);
        if (auto note = std::dynamic_pointer_cast<plat::PDFAnnotationText>(a))
            return new VRL_AnchoredTextAnnotationPopoverController(document, &canvas, note);
        // In text mode a click shows the text of an annotation's pop-up.
        if (canvas.viewMode() == VRLViewModeText && a->popup())
            return new VRL_PopupAnnotationPopoverController(document, &canvas, a);
    }
    return new VRL_AnnotationInspector(document, &canvas, object);
}

bool VRL_InspectorPresenter::showInspectorForObject(
    VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object, const QPointF* viewPoint)
{
    // The point is copied because a queued retry may run after the caller's point is gone.
    return open(canvas, object, viewPoint ? std::optional<QPointF>(*viewPoint) : std::nullopt, 0);
}

bool VRL_InspectorPresenter::open(VRL_PDFView& canvas, const PDFVarnelDocument::Selectable& object,
    std::optional<QPointF> viewPoint, int retries)
{
    if (object.isNull())
        return false;
    if (plat::Popover* shown = canvas.popover(); shown && shown->isShown()) {
        // The shown inspector commits as it closes; the new one opens on a
        // later turn, once the slot is free (a bounded number of tries).
        shown->close();
        // With a limit of 20, tries 0 to 19 queue another one and try 20 gives up.
        if (retries >= kMaxOpeningRetries)
            return false;
        // The queued call holds its own copy of the object and, with the canvas as context, is
        // dropped if the canvas is destroyed first. Returning true here means queued, not shown.
        QPointer<VRL_PDFView> guard(&canvas);
        QTimer::singleShot(0, &canvas, [this, guard, object, viewPoint, retries] {
            if (guard)
                open(*guard, object, viewPoint, retries + 1);
        });
        return true;
    }

    VRL_InspectorPopover* inspector = makeInspector(canvas, object);
    if (!inspector)
        return false;
    plat::Popover* popover = canvas.setupPopoverWithController(inspector);
    QPointer<VRL_InspectorPopover> guard(inspector);
    QObject::connect(popover, &plat::Popover::aboutToShow, inspector, [guard] {
        if (guard)
            guard->popoverWillShow();
    });
    QObject::connect(popover, &plat::Popover::aboutToClose, inspector, [guard] {
        if (guard)
            guard->popoverWillClose();
    });
    QObject::connect(popover, &plat::Popover::closed, inspector, [guard] {
        if (guard)
            guard->popoverDidClose();
    });
    QObject::connect(popover, &plat::Popover::didShow, inspector, [guard] {
        if (guard)
            if (QWidget* first = guard->initialFirstResponder())
                first->setFocus(Qt::PopupFocusReason);
    });

    QRectF anchor;
    if (viewPoint) {
        // A click at (100, 50) gives the square from (99, 49) to (101, 51), centred on the click.
        anchor = QRectF(*viewPoint - QPointF(1, 1), QSizeF(2, 2));
    } else if (const auto page = pageOf(object)) {
        anchor = canvas.convertRectFromPage(boundsOf(object), *page);
    }
    // Reached without a click point when the object has no page or its converted bounds lack width
    // or height.
    if (anchor.isEmpty())
        anchor = QRectF(canvas.viewport()->rect().center(), QSizeF(1, 1));
    popover->show(anchor.toAlignedRect(), canvas.viewport(), plat::Popover::Edge::MaxX);
    return true;
}
