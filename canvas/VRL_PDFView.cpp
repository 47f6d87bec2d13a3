// The canvas's state, tool modes, notifications, navigation, zoom limits and
// grid. Mouse handling is in VRL_PDFViewMouse.cpp, the tool panels and the
// flash in VRL_PDFViewPanels.cpp.
#include "canvas/VRL_PDFView.h"

#include "canvas/AnnotationModeState.h"
#include "canvas/CanvasTextEditing.h"
#include "canvas/ObjectCommandsState.h"
#include "canvas/PageSurgeryState.h"
#include "canvas/TextModeState.h"

#include "document/DocumentWindow.h"
#include "foundation/MetricsFormatter.h"
#include "model/AnnotationExtensions.h"
#include "model/OcrModel.h"
#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/undo/UndoManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace {

// Observed from any sender; its user info carries the changed "object" and a "rect" in page space,
// which redisplayObject() takes.
const QString kObjectNeedsRedisplaying = QStringLiteral("VRL_ObjectNeedsRedisplaying");

// Gives the document's first window controller of this kind, or null without a document or such a
// window, so callers test the result.
DocumentWindowController* windowControllerOf(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    for (plat::WindowController* wc : document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc))
            return window;
    return nullptr;
}

// The area a redraw request covers in the view: widened to whole pixels and
// grown by the scale factor on every side.
QRectF integralRectGrownByMargin(const QRectF& rect, double margin)
{
    const QRectF r = rect.normalized();
    const QRectF whole(QPointF(std::floor(r.left()), std::floor(r.top())),
        QPointF(std::ceil(r.right()), std::ceil(r.bottom())));
    // A rectangle from (10.2, 5.5) to (20.1, 8) first becomes (10, 5) to (21, 8); with a margin of
    // 2 the result spans (8, 3) to (23, 10).
    return whole.adjusted(-margin, -margin, margin, margin);
}

// Null when the object is not a recognised element or its owner page is gone; the caller then
// falls back to another page.
std::shared_ptr<plat::PDFPage> pageOfOCRElement(plat::KVObject* object)
{
    auto* element = dynamic_cast<VRL_OCRPageElement*>(object);
    if (!element)
        return nullptr;
    const auto ocrPage = element->ownerPage();
    return ocrPage ? ocrPage->page() : nullptr;
}

} // namespace

VRL_PDFView::VRL_PDFView(PDFVarnelDocument* document, QWidget* parent)
    : plat::PDFView(parent)
    , m_textMode(std::make_unique<VRL_TextModeState>())
    , m_annotationMode(std::make_unique<VRL_AnnotationModeState>())
    , m_pageSurgery(std::make_unique<VRL_PageSurgeryState>())
    , m_objectCommands(std::make_unique<VRL_ObjectCommandsState>())
{
    setObjectName(QStringLiteral("pdfView"));
    // The view is its own delegate: willChangeScaleFactor() and openPDFForRemoteGoToAction() below
    // are its answers to the page view.
    setDelegate(this);
    setMinScaleFactor(VRL_MinScaleFactor);
    setMaxScaleFactor(VRL_MaxScaleFactor);
    // Without this, Qt delivers mouse moves only while a button is held.
    viewport()->setMouseTracking(true);
    installRotationGestures();
    observeNotifications();
    registerObjectCommands();
    setVarnelDocument(document);
}

VRL_PDFView::~VRL_PDFView()
{
    stopScrollTimer();
    // The observers registered under this object capture a plain pointer to it, so they must be
    // gone before it is.
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject*>(this));
    // A document being destroyed takes its windows down after its own
    // members: there is nothing left to hand back then, and it is asked only
    // as the kit's document.
    if (m_owningDocument && !m_owningDocument->isBeingDestroyed()) {
        m_varnelDocument->setCanvasHooks({});
        // The hooks are read, the canvas's own entries emptied and the set written back, so
        // entries that others put there survive.
        PDFVarnelDocument::EditingHooks hooks = m_varnelDocument->editingHooks();
        hooks.viewMode = {};
        hooks.setViewMode = {};
        hooks.activeObject = {};
        hooks.clearActiveObject = {};
        hooks.selectedObjects = {};
        hooks.selectObject = {};
        hooks.deselectRemovedObject = {};
        hooks.annotationsChangedOnPage = {};
        hooks.goToPage = {};
        m_varnelDocument->setEditingHooks(std::move(hooks));
    }
    // The base class is destroyed after this part, and must not call back into a delegate that no
    // longer exists.
    setDelegate(nullptr);
}

// ---- document --------------------------------------------------------------------------------

void VRL_PDFView::setVarnelDocument(PDFVarnelDocument* document)
{
    // The previous document's page count observer and undo connections are dropped before the
    // pointer changes, so its later changes no longer reach this view.
    auto& nc = plat::NotificationCenter::defaultCenter();
    if (m_varnelDocument)
        nc.removeObserver(static_cast<const QObject*>(this), VRL_DocumentNumberOfPagesChangedNotification,
            m_varnelDocument.data());
    if (m_varnelDocument && m_varnelDocument->undoManager())
        disconnect(m_varnelDocument->undoManager(), nullptr, this, nullptr);
    m_varnelDocument = document;
    m_owningDocument = document;
    if (!document)
        return;
    // What an undo or redo takes back or puts again (objects, detached
    // contents, settings drawn with the pages) is drawn again.
    if (plat::UndoManager* um = document->undoManager()) {
        // Objects off the pages are deselected before the redraw, so the selection is not drawn
        // for something the undo has just taken away. Redo needs the same.
        connect(um, &plat::UndoManager::didUndo, this, [this] {
            deselectObjectsOffThePages();
            setNeedsDisplay(true);
        });
        connect(um, &plat::UndoManager::didRedo, this, [this] {
            deselectObjectsOffThePages();
            setNeedsDisplay(true);
        });
    }
    // Posted on any thread while pages are inserted; the layout happens here.
    nc.observeOnMain(static_cast<const QObject*>(this), VRL_DocumentNumberOfPagesChangedNotification,
        document, [this](const plat::Notification&) { numberOfPagesChanged(); });
    // The document's own record of the mode and selection comes along.
    m_viewMode = document->canvasViewMode();
    // The mode is assigned directly here, without setViewMode() and its effects on the window, so
    // the rule that links work only in text mode has to be applied by hand.
    m_ignoreLinkAnnotations = m_viewMode != VRLViewModeText;
    m_selectedObjects = document->canvasSelectedObjects();
    m_activePageObject = document->canvasActiveObject();
    // Done last: once installed, the hooks answer with the view's mode and selection, which must
    // have been copied from the document by then.
    installEditingHooks();
}

void VRL_PDFView::installEditingHooks()
{
    // The hooks can outlive the view. Each one tests this guarded pointer and, with the view gone,
    // does nothing or answers with a neutral value such as mode 0 or an empty selection.
    QPointer<VRL_PDFView> self(this);
    // Starts from the document's present hooks, so that entries not set below keep their value.
    PDFVarnelDocument::EditingHooks hooks = m_varnelDocument->editingHooks();
    hooks.viewMode = [self] { return self ? self->viewMode() : 0; };
    hooks.setViewMode = [self](int mode) {
        if (self)
            self->setViewMode(mode);
    };
    hooks.activeObject = [self] { return self ? self->activePageObject() : Selectable(); };
    // Drops just the active object; the list of selected objects stays and no redraw is asked for.
    hooks.clearActiveObject = [self] {
        if (self)
            self->m_activePageObject = {};
    };
    hooks.selectedObjects = [self] { return self ? self->selectedObjects() : QList<Selectable>(); };
    hooks.selectObject = [self](const Selectable& object, bool shift, bool canRemoveAll) {
        if (self)
            self->selectObject(object, shift, canRemoveAll);
    };
    hooks.deselectRemovedObject = [self](const Selectable& object) {
        if (self)
            self->deselectRemovedObject(object);
    };
    hooks.annotationsChangedOnPage = [self](plat::PDFPage& page) {
        if (self)
            self->annotationsChangedOnPage(page.shared_from_this());
    };
    hooks.goToPage = [self](qint64 index) {
        if (!self || !self->document())
            return;
        // An index for which the document gives no page leaves the view where it is.
        if (auto page = self->document()->pageAtIndex(index))
            self->goToPage(page);
    };
    m_varnelDocument->setEditingHooks(std::move(hooks));

    // What the drawing code asks of the canvas; it may ask from a worker.
    PDFVarnelDocument::CanvasHooks canvas;
    // Display box and scale are kept in shared atomics, so a worker can read them without touching
    // the widget. The hooks hold a share and stay valid after the view is gone; the scaleChanged
    // signal and the display box notification keep the values current.
    auto box = std::make_shared<std::atomic<int>>(int(displayBox()));
    auto scale = std::make_shared<std::atomic<double>>(scaleFactor());
    connect(this, &plat::PDFView::scaleChanged, this, [this, scale] {
        scale->store(scaleFactor());
        followEditedText();
    });
    connect(this, &plat::PDFView::layoutChanged, this, [this] { followEditedText(); });
    plat::NotificationCenter::defaultCenter().addObserver(static_cast<const QObject*>(this),
        plat::PDFViewNotification::DisplayBoxChanged, static_cast<const plat::PDFView*>(this),
        [this, box](const plat::Notification&) { box->store(int(displayBox())); });
    canvas.displayBox = [box] { return plat::PDFDisplayBox(box->load()); };
    canvas.scaleFactor = [scale] { return scale->load(); };
    canvas.layoutDocumentView = [self] {
        const auto layout = [self] {
            if (self)
                self->layoutDocumentView();
        };
        // On the main thread the layout is finished when the hook returns; a call from a worker is
        // queued and returns before it is done.
        if (plat::Dispatch::isMainThread())
            layout();
        else
            plat::Dispatch::mainAsync(layout);
    };
    canvas.setNeedsDisplay = [self] {
        // Queued even when called on the main thread, unlike the layout and the flash, so the
        // redraw is requested after the caller's current work.
        plat::Dispatch::mainAsync([self] {
            if (self)
                self->setNeedsDisplay(true);
        });
    };
    canvas.flashRect = [self](const QRectF& rect, const std::shared_ptr<plat::PDFPage>& page) {
        // Rectangle and page are captured by value: the queued call may run after the caller's are
        // gone, and the shared pointer keeps the page alive until then.
        const auto flash = [self, rect, page] {
            if (self)
                self->flashRect(rect, page);
        };
        if (plat::Dispatch::isMainThread())
            flash();
        else
            plat::Dispatch::mainAsync(flash);
    };
    // The canvas's part of the window state a file's window keeps when it
    // closes: the page view's part and the tool mode (free rotation comes
    // back as text mode).
    canvas.encodeRestorableState = [self](plat::KeyedArchiver& coder) {
        if (!self)
            return;
        DocumentWindowController::encodePageViewState(*self, coder);
        const int mode
            = self->m_viewMode == VRLViewModeFreeRotation ? int(VRLViewModeText) : self->m_viewMode;
        coder.encodeInt64(mode, QStringLiteral("viewMode"));
    };
    canvas.restoreState = [self](plat::KeyedUnarchiver& coder) {
        if (!self)
            return;
        DocumentWindowController::restorePageViewState(*self, coder);
        if (coder.containsValueForKey(QStringLiteral("viewMode"))) {
            const qint64 mode = coder.decodeInt64(QStringLiteral("viewMode"));
            // Stored state can hold any number, so one outside the range of modes is ignored, and
            // so is free rotation, which the encoder above writes as text mode. A missing key also
            // leaves the mode as it is.
            if (mode >= VRLViewModeText && mode <= VRLViewModeSplitPages && mode != VRLViewModeFreeRotation)
                self->setViewMode(int(mode), false);
        }
    };
    m_varnelDocument->setCanvasHooks(std::move(canvas));
}

bool VRL_PDFView::isLocked() const
{
    const auto pdf = document();
    // Without a document the view counts as not locked.
    return pdf && pdf->isLocked();
}

// ---- tool mode -----------------------------------------------------------------------------

void VRL_PDFView::setViewMode(int mode, bool animated)
{
    // Set before anything else, so that code reached by the calls below sees the new mode when it
    // asks for it.
    m_viewMode = mode;
    DocumentWindowController* window = windowControllerOf(m_varnelDocument);
    if (mode != VRLViewModeText) {
        m_ignoreLinkAnnotations = true;
        if (!currentSelection().isEmpty())
            clearSelection();
        // A text mark-up tool (highlight, underline, strikethrough) is
        // disarmed; any other tool stays armed.
        if (m_varnelDocument) {
            // A reference: writing -1 through it changes the document's working settings
            // themselves.
            int& tool = m_varnelDocument->workingSettings().currentActionType;
            if (tool >= 0 && tool <= 2)
                tool = -1;
        }
        if (mode == VRLViewModeAnnotation && window)
            window->showPreviewCanvasRibbonAnimated(animated);
    } else {
        m_ignoreLinkAnnotations = false;
    }
    // Holds for text mode as well as the other tools, so leaving annotation mode by any route ends
    // the crosshair, hides the ribbon and finishes text being edited.
    if (mode != VRLViewModeAnnotation) {
        m_trackingCrosshairCursor = false;
        if (window)
            window->hidePreviewCanvasRibbonAnimated(animated);
        commitEditing();
    }
    // The cursor is worked out after the link and crosshair flags have their final values. The
    // window then hears of the mode before the signal's receivers do.
    forceCursorUpdate();
    if (window)
        window->viewModeChanged(mode);
    emit viewModeChanged(mode);
    setNeedsDisplay(true);
}

void VRL_PDFView::setTrackingCrosshairCursor(bool on)
{
    // The cursor is refreshed at once rather than at the next mouse move.
    m_trackingCrosshairCursor = on;
    forceCursorUpdate();
}

void VRL_PDFView::setPageSplitType(int type)
{
    m_pageSplitType = type;
    setNeedsDisplay(true);
}

void VRL_PDFView::setPageToSplit(const std::shared_ptr<plat::PDFPage>& page)
{
    m_pageToSplit = page;
    setNeedsDisplay(true);
}

bool VRL_PDFView::commitEditing()
{
    // Text can be under edit in three places: a free text annotation, a text box in the canvas's
    // own editor, and the box the document records as edited. They are ended in turn, and the
    // result is true in every case.
    if (isEditingFreeTextAnnotation())
        endEditingFreetextAnnotation();
    if (m_annotationMode->textEditing) {
        if (VRL_TextBox* box = m_annotationMode->textEditing->textBoxBeingEdited())
            box->endEditingInView(m_annotationMode->textEditing.get());
    }
    if (!m_varnelDocument)
        return true;
    // Asked after the canvas's editor has finished, so this ends whatever box the document still
    // counts as being edited.
    if (VRL_PageObject* box = m_varnelDocument->textBoxBeingEdited())
        m_varnelDocument->endEditingTextBox(*box);
    return true;
}

// ---- objects -------------------------------------------------------------------------------

void VRL_PDFView::selectObject(const Selectable& object, bool shiftKeyDown, bool canRemoveAll)
{
    // Popup annotations never enter the selection.
    if (object.annotation && object.annotation->type() == QLatin1String("Popup"))
        return;
    // Entries are compared by identity, so two Selectable values that wrap the same object match.
    const auto indexOf = [this](const Selectable& s) {
        for (qsizetype i = 0; i < m_selectedObjects.size(); ++i)
            if (m_selectedObjects.at(i).identity() == s.identity())
                return i;
        return qsizetype(-1);
    };
    // Handled before the bounds are read further down, which needs either an annotation or an
    // object to be there.
    if (object.isNull()) {
        if (m_activePageObject.object) {
            m_activePageObject = {};
            if (canRemoveAll)
                m_selectedObjects.clear();
        }
        setNeedsDisplay(true);
        return;
    }
    qsizetype at = indexOf(object);
    // A plain click on something new replaces the selection, while one on a selected object keeps
    // it. With A and B selected, choosing B just makes B active; choosing C leaves C alone
    // selected.
    if (!shiftKeyDown && at < 0 && canRemoveAll)
        m_selectedObjects.clear();
    m_oldBounds = object.annotation ? object.annotation->bounds() : object.object->bounds();
    at = indexOf(object);
    if (at < 0) {
        m_selectedObjects.append(object);
        m_activePageObject = object;
    } else if (shiftKeyDown) {
        // The object that moves into the gap becomes active, or the last one if there is none.
        // From A, B, C, removing B (index 1) activates C; removing C (index 2, now equal to the
        // size) activates B.
        m_selectedObjects.removeAt(at);
        if (at < m_selectedObjects.size())
            m_activePageObject = m_selectedObjects.at(at);
        else if (!m_selectedObjects.isEmpty())
            m_activePageObject = m_selectedObjects.constLast();
        else
            m_activePageObject = {};
    } else {
        m_activePageObject = object;
    }
    setNeedsDisplay(true);
}

void VRL_PDFView::deselectRemovedObject(const Selectable& object)
{
    // Copied first because the argument may be a reference to m_activePageObject itself, which is
    // emptied below; the identity must not be read from it after that.
    const void* identity = object.identity();
    if (!identity)
        return;
    const qsizetype before = m_selectedObjects.size();
    m_selectedObjects.removeIf([identity](const Selectable& s) { return s.identity() == identity; });
    const bool wasActive = m_activePageObject.identity() == identity;
    if (wasActive)
        m_activePageObject = {};
    // Redraws only when the object was active or in the list, so calls for unselected objects cost
    // no repaint.
    if (wasActive || m_selectedObjects.size() != before)
        setNeedsDisplay(true);
}

void VRL_PDFView::deselectObjectsOffThePages()
{
    const auto pdf = document();
    // An annotation is in place when its page is in the document. A page object must also still be
    // among its page's shapes, since its page pointer alone does not prove that. Without a
    // document nothing is in place, and the selection empties.
    const auto placed = [&pdf](const Selectable& s) {
        if (!pdf)
            return false;
        if (s.annotation) {
            const auto page = s.annotation->page();
            return page && pdf->indexForPage(page.get()) != plat::PDFNotFound;
        }
        const auto page = s.object ? s.object->page() : nullptr;
        return page && page->indexOfShape(s.object.get()) != plat::PDFNotFound
            && pdf->indexForPage(page.get()) != plat::PDFNotFound;
    };
    // Iterates over a copy, because deselectRemovedObject() takes entries out of the member list.
    const QList<Selectable> selection = m_selectedObjects;
    for (const Selectable& s : selection)
        if (!placed(s))
            deselectRemovedObject(s);
    // The active object is checked on its own, as it need not be in the list.
    if (!m_activePageObject.isNull() && !placed(m_activePageObject))
        deselectRemovedObject(m_activePageObject);
}

void VRL_PDFView::drainSelectedObjects()
{
    // Empties both unconditionally, without the tests selectObject() makes for a null object.
    m_selectedObjects.clear();
    m_activePageObject = {};
    setNeedsDisplay(true);
}

// ---- geometry ------------------------------------------------------------------------------

QPointF VRL_PDFView::alignPointToGridSteps(const QPointF& pagePoint) const
{
    // The grid settings belong to the document; without one the point comes back unsnapped.
    if (!m_varnelDocument)
        return pagePoint;
    return VRL_alignPointToGridSteps(pagePoint, VRL_SnapGrid::from(m_varnelDocument->gridSettings()));
}

QPointF VRL_PDFView::constrainPointToCurrentDisplayBox(
    const QPointF& point, const plat::PDFPage& page, const QSizeF& inset, bool pointIsPageBased) const
{
    // The box is in page space, so a point given in view coordinates is converted before it is
    // held inside; the result is in page space either way.
    const QPointF p = pointIsPageBased ? point : pageSpace(page).toPage(point);
    return VRL_constrainPointToBox(p, page.boundsForBox(displayBox()), inset);
}

int VRL_PDFView::onScreenDisplayBoxes() const
{
    return m_varnelDocument ? int(m_varnelDocument->workingSettings().onScreenDisplayBoxes) : 0;
}

// ---- zoom and navigation ---------------------------------------------------------------------

double VRL_PDFView::willChangeScaleFactor(plat::PDFView&, double scale)
{
    return VRL_clampScaleFactor(scale, scaleFactor());
}

void VRL_PDFView::goToDestination(const plat::PDFDestination& destination)
{
    // Outside text mode a link must not move the page under the tool in use. Code that has to move
    // regardless calls definitelyGoToDestination().
    if (m_ignoreLinkAnnotations)
        return;
    plat::PDFView::goToDestination(destination);
}

void VRL_PDFView::definitelyGoToDestination(const plat::PDFDestination& destination)
{
    if (!destination.isValid())
        return;
    // The zoom is applied before the move, so the destination is placed at the final scale. An
    // unspecified zoom, or 0, keeps the current scale.
    const double zoom = destination.zoom();
    if (!plat::PDFDestination::isUnspecified(zoom) && zoom > 0)
        setScaleFactor(zoom);
    // Named through the base class on purpose: the override above would refuse the move whenever
    // links are ignored.
    plat::PDFView::goToDestination(destination);
}

bool VRL_PDFView::openPDFForRemoteGoToAction(plat::PDFView&, const plat::PDFActionRemoteGoTo& action)
{
    const QUrl url = action.url();
    // Only a file on this computer whose name ends in ".pdf" opens here; the
    // page view hands anything else to the desktop, which asks the user
    // before opening what is not a web or mail address.
    if (!url.isLocalFile() || QFileInfo(url.path()).suffix() != QLatin1String("pdf"))
        return false;
    const qint64 pageIndex = action.pageIndex();
    // The view the link asks for there: its point, or the page, its width...
    const plat::PDFDestination view = action.view();
    plat::DocumentController::shared()->openDocument(
        url, true, [pageIndex, view](plat::Document* opened, bool, const plat::Error&) {
            // The cast also gives null when no document was opened. A negative page index means
            // the file is opened without going to a page.
            auto* varnel = qobject_cast<PDFVarnelDocument*>(opened);
            if (!varnel || pageIndex < 0)
                return;
            QPointer<PDFVarnelDocument> doc(varnel);
            // Queued so that the opening callback returns before the window is looked up. The
            // document may be closed in the meantime, hence the guarded pointer.
            plat::Dispatch::mainAsync([doc, pageIndex, view] {
                if (!doc)
                    return;
                DocumentWindowController* window = windowControllerOf(doc);
                plat::PDFView* canvas = window ? window->pdfView() : nullptr;
                const auto pdf = canvas ? canvas->document() : nullptr;
                // The index comes from the link and may not fit the file: with 10 pages, 9 is the
                // last one accepted and 10 is ignored.
                if (!pdf || pageIndex >= pdf->pageCount())
                    return;
                canvas->goToDestination(view.onPage(pdf->pageAtIndex(pageIndex)));
            });
        });
    // Reports the link as handled here, whatever becomes of the opening, whose outcome arrives in
    // the callback.
    return true;
}

// ---- notifications ---------------------------------------------------------------------------

void VRL_PDFView::observeNotifications()
{
    auto& nc = plat::NotificationCenter::defaultCenter();
    const QObject* me = this;
    nc.observeOnMain(me, kObjectNeedsRedisplaying, nullptr, [this](const plat::Notification& n) {
        redisplayObject(
            n.userInfo.value(QStringLiteral("object")), n.userInfo.value(QStringLiteral("rect")).toRectF());
    });
    nc.observeOnMain(
        me, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) { setNeedsDisplay(true); });
    // Pages dropped on the window's thumbnails.
    nc.observeOnMain(
        me, plat::PDFThumbnailViewNotification::DocumentEdited, nullptr, [this](const plat::Notification& n) {
            // Looked up when the notification arrives, since the observers are registered in the
            // constructor before the document is set. Comparing the sender keeps out edits made in
            // other windows' thumbnails.
            DocumentWindowController* window = windowControllerOf(m_varnelDocument);
            if (window && n.sender && n.sender == static_cast<const void*>(window->thumbnailView()))
                thumbnailViewDocumentEdited();
        });
}

// Finds the page of an annotation, page object or recognised element and renews its image and its
// area in the view. For anything else the page stays null, and nothing is redrawn.
void VRL_PDFView::redisplayObject(const QVariant& object, const QRectF& pageRect)
{
    std::shared_ptr<plat::PDFPage> page;
    QRectF rect = pageRect;
    if (auto annotation = VRL_annotationFromVariant(object)) {
        page = annotation->page();
    } else if (plat::KVObject* kv = plat::KVObject::fromVariant(object)) {
        if (auto* shape = dynamic_cast<VRL_PageObject*>(kv)) {
            page = shape->page();
        } else if (dynamic_cast<VRL_OCRPageElement*>(kv)) {
            // A recognised element redraws its page's whole box.
            page = pageOfOCRElement(kv);
            // An element without a reachable page is taken to be on the page currently shown.
            if (!page)
                page = currentPage();
            if (page)
                rect = page->boundsForBox(displayBox());
        }
    }
    if (page) {
        // The objects are drawn into the page images: the page gets a new
        // one (the old one stays shown until then).
        annotationsChangedOnPage(page);
        // The assistant view showing the same PDF is told as well, or it would keep showing the
        // old image of the page.
        if (plat::PDFView* assistant = assistantShowingSamePDF())
            assistant->annotationsChangedOnPage(page);
        // The rectangle is converted from page to view space, and the margin grows with the zoom:
        // 1 at 100 percent, 4 at 400.
        const QRectF viewRect = pageSpace(*page).rectToView(rect);
        setNeedsDisplayInRect(integralRectGrownByMargin(viewRect, scaleFactor()));
    }
    const plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    // An undo or redo can move or remove what lies under a resting pointer, and no mouse move
    // would come to correct the cursor.
    if (um && (um->isUndoing() || um->isRedoing()))
        forceCursorUpdate();
}

void VRL_PDFView::numberOfPagesChanged()
{
    // During a long operation the notification is passed over, so inserting many pages does not
    // cost a layout for each.
    if (m_varnelDocument && m_varnelDocument->longWindedOperationInProgress())
        return;
    // Counts the layouts made here; notifications skipped above are not included.
    ++m_pageCountLayouts;
    // Objects of pages that went leave the selection.
    deselectObjectsOffThePages();
    layoutDocumentView();
}
