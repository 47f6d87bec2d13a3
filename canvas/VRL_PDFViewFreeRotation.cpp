// Free-rotation mode: turning a page's whole contents about the centre of
// the displayed box with the mouse. The contents are detached into one
// object on the page at the first drag; the drag turns it live and its
// mouse-up registers the turn as one "Free rotate" step. A click on the
// mode's tools panel opens the settings the program installs; they and
// other callers turn or deskew pages through the document's queue.
#include "canvas/PageSurgeryState.h"
#include "canvas/VRL_PDFView.h"

#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFPage.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"

#include <QMouseEvent>
#include <QtMath>
#include <cmath>
#include <utility>

namespace {

// Holds the one presenter shared by all canvases. It is created on first use and stays empty until
// the setter below fills it, so the mouse-up tests it before calling.
VRL_PDFView::FreeRotationSettingsPresenter& presenter()
{
    static VRL_PDFView::FreeRotationSettingsPresenter p;
    return p;
}

VRL_Shape* contentsOf(const plat::PDFPage& page)
{
    const auto* vrl = dynamic_cast<const VRL_PDFPage*>(&page);
    return vrl ? dynamic_cast<VRL_Shape*>(vrl->detachedContents().get()) : nullptr;
}

} // namespace

void VRL_PDFView::setFreeRotationSettingsPresenter(FreeRotationSettingsPresenter p)
{
    presenter() = std::move(p);
}

// The work is queued, so done may run after this returns. Without a document nothing turns, yet
// done is still posted to the main thread, and a caller waiting for it is not left hanging.
void VRL_PDFView::rotatePagesToAngle(double degrees, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
    bool undoable, std::function<void()> done)
{
    if (m_varnelDocument)
        m_varnelDocument->queueRotatePagesToAngle(degrees, pages, undoable, std::move(done));
    else if (done)
        plat::Dispatch::mainAsync(std::move(done));
}

void VRL_PDFView::autoDeskewPages(const QList<std::shared_ptr<VRL_PDFPage>>& pages, plat::PDFDisplayBox box,
    bool undoable, std::function<void()> done)
{
    if (m_varnelDocument)
        m_varnelDocument->queueAutoDeskewPages(pages, box, undoable, std::move(done));
    else if (done)
        plat::Dispatch::mainAsync(std::move(done));
}

double VRL_PDFView::angleBetweenCenterOfPage(const plat::PDFPage& page, const QPointF& pagePoint) const
{
    return VRL_angleAroundCentre(page.boundsForBox(displayBox()).center(), pagePoint);
}

// Switches to the mode even when the point is on no page; then nothing is detached. Contents that
// are already detached are kept, with the turn they have.
void VRL_PDFView::freeRotatePages(const QPointF& viewPoint)
{
    if (const auto page = VRL_PDFPage::cast(pageForPoint(viewPoint, false));
        page && !page->detachedContents()) {
        page->detachFromBaseForBox(displayBox());
        layoutDocumentView();
    }
    setViewMode(VRLViewModeFreeRotation);
}

// Stores the mouse angle less the present rotation, so that the contents do not jump when the drag
// starts. With contents at 10 and a press at 40 the start angle is 30; dragging to 55 gives 25, a
// turn of 15.
void VRL_PDFView::freeRotationModeMouseDown(QMouseEvent*)
{
    m_pageSurgery->rotatedContents.reset();
    m_pageSurgery->rotationDrag.clear();
    const auto page = mouseDownPage();
    if (!page)
        return;
    const VRL_Shape* contents = contentsOf(*page);
    m_pageSurgery->startAngle = angleBetweenCenterOfPage(*page, pageSpace(*page).toPage(m_mouseDownPoint))
        - (contents ? contents->rotation() : 0.0);
}

// The first drag event detaches the contents if needed and sets up the tracking; later ones only
// turn the shape. Tracking must begin before the first setRotation, as the getter has to see the
// rotation from before the drag.
void VRL_PDFView::freeRotationModeMouseDragged(QMouseEvent*)
{
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    if (!page)
        return;
    if (!m_pageSurgery->rotatedContents) {
        if (!page->detachedContents()) {
            page->detachFromBaseForBox(displayBox());
            layoutDocumentView();
        }
        auto contents = page->detachedContents();
        auto* shape = dynamic_cast<VRL_Shape*>(contents.get());
        if (!shape)
            return;
        // The tracking lambdas hold a bare pointer to the shape, so this shared pointer keeps it
        // alive for the length of the drag.
        m_pageSurgery->rotatedContents = contents;
        m_pageSurgery->rotationDrag.track<double>([shape] { return shape->rotation(); },
            [shape](const double& angle) { shape->setRotation(angle); },
            [shape](const double& angle) { shape->undoableSetRotation(angle); });
    }
    auto* shape = dynamic_cast<VRL_Shape*>(m_pageSurgery->rotatedContents.get());
    const double angle = angleBetweenCenterOfPage(*page, pageSpace(*page).toPage(mouseDraggedPoint()));
    shape->setRotation(double(float(angle - m_pageSurgery->startAngle)));
    setNeedsDisplay(true);
}

// A set rotatedContents tells a drag from a click. The exchange clears it for the next press,
// while the local pointer keeps the shape alive through the commit. A click opens the settings
// only if the press lay in the tools panel and a presenter is installed.
void VRL_PDFView::freeRotationModeMouseUp(QMouseEvent*)
{
    if (const auto turned = std::exchange(m_pageSurgery->rotatedContents, nullptr)) {
        plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
        if (m_pageSurgery->rotationDrag.commit(um, plat::tr(plat::kDefaultStringsTable, "Free rotate")))
            setNeedsDisplay(true);
        return;
    }
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    if (page && freeRotateToolsRectForPage(*page).contains(pageSpace(*page).toPage(m_mouseDownPoint))
        && presenter())
        presenter()(*this, page);
}
