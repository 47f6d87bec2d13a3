// Text mode on pages without recognised text: clicks counted as single,
// double and triple; with links active the page view selects text and
// follows links while the canvas opens notes and pop-ups; with links
// deactivated the canvas selects words, lines and rubber bands itself and
// drags the selected text out as RTF. A release with a mark-up tool armed
// marks the selection up, at once or after the double-click interval.
#include "canvas/CanvasCommands.h"
#include "canvas/CanvasInspectors.h"
#include "canvas/TextModeState.h"
#include "canvas/VRL_PDFView.h"

#include "model/VRL_PDFPage.h"
#include "platform/base/Paths.h"
#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFPage.h"
#include "platform/text/Rtf.h"
#include "platform/ui/LazyMimeData.h"
#include "shapes/Shape.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTimer>

namespace {

const QString kRtfType = QStringLiteral("text/rtf");

// Types 0 to 2 are the mark-up tools. The -1 that textModeMouseUp uses for a missing document
// falls outside the range and so counts as no tool.
bool isMarkupTool(int type)
{
    return type >= 0 && type <= 2;
}

// The one mark-up wait of the program: the canvas that started it and the
// main-thread timer that ends it.
struct MarkupWait
{
    // Both pointers are guarded: a canvas or timer that has been destroyed reads as null, so a
    // wait never reaches a dead object.
    QPointer<VRL_PDFView> canvas;
    QPointer<QTimer> timer;
    bool pending() const { return timer && timer->isActive(); }
};

// The local static is created on first use and shared by all canvases, so a wait started in one of
// them is seen by the others.
MarkupWait& markupWait()
{
    static MarkupWait wait;
    return wait;
}

} // namespace

int VRL_PDFView::textModeClickCount() const
{
    return m_textMode->clickCount;
}

QRectF VRL_PDFView::selectedRect() const
{
    return m_textMode->selectedRect;
}

bool VRL_PDFView::mouseDownInCurrentSelection() const
{
    return m_textMode->mouseDownInCurrentSelection;
}

bool VRL_PDFView::markupWaitPending()
{
    return markupWait().pending();
}

// Counts the click first, then looks for a taker in a fixed order: recognised text, a
// double-clicked object, the canvas's own selecting when links are deactivated, notes and pop-ups,
// and last the page view. Each taker returns, so the page view sees only presses that nobody else
// wanted.
void VRL_PDFView::textModeMouseDown(QMouseEvent* event)
{
    VRL_TextModeState& state = *m_textMode;
    const QPointF at = event->position();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // A press continues the count if it comes within the double-click interval and close to the
    // last one, with the horizontal and vertical distances added. A shift of 3 and 2 gives 5 and
    // continues; 3 and 3 gives 6 and starts again at 1.
    const bool follows = state.lastPress.isValid() && state.lastPress.elapsed() <= interval
        && (at - state.lastPressPoint).manhattanLength() < 6;
    // The system's double-click event sets the count to 2 outright. A third press that arrives as
    // an ordinary one is then counted up to 3 by the rule above.
    if (event->type() == QEvent::MouseButtonDblClick)
        state.clickCount = 2;
    else
        state.clickCount = follows ? state.clickCount + 1 : 1;
    // The clock restarts only after the test above; restarting it earlier would make every press
    // look like a follower.
    state.lastPress.start();
    state.lastPressPoint = at;
    state.mouseDownInCurrentSelection = false;

    const auto page = mouseDownPage();
    const bool doubleClick = state.clickCount == 2;
    if (page) {
        if (const auto vrl = VRL_PDFPage::cast(page); vrl && vrl->ocrPageInfo()) {
            recognizedTextMouseDown(event);
            return;
        }
        const QPointF pagePoint = pageSpace(*page).toPage(m_mouseDownPoint);
        // A double click on a drawing object or an annotation edits it in annotation mode.
        if (doubleClick) {
            // Works on a copy of the context, so the hit test follows annotation mode while the
            // canvas is still in text mode. The mode really changes only if something is hit.
            VRL_HitContext context = hitContext();
            context.viewMode = VRLViewModeAnnotation;
            Selectable hit;
            // Drawing objects are tried before annotations, so a shape lying over an annotation
            // wins.
            if (auto shape
                = VRL_HitTesting::hitTestShapesOnPage(VRL_PDFPage::cast(page).get(), pagePoint, context))
                hit.object = shape;
            else if (auto annotation
                = VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), pagePoint, context))
                hit.annotation = annotation;
            if (!hit.isNull()) {
                selectObject(hit, event->modifiers().testFlag(Qt::ShiftModifier), true);
                setViewMode(VRLViewModeAnnotation);
                return;
            }
        }
        const auto annotation = VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), pagePoint, hitContext());
        if (m_ignoreLinkAnnotations) {
            state.mouseDownInCurrentSelection = false;
            // The selection is tested line by line, so a press in a gap between its lines does not
            // count as inside. The result decides whether the next drag carries the text away or
            // draws a new band.
            for (const auto& line : currentSelection().selectionsByLine())
                if (line.boundsForPage(page.get()).contains(pagePoint))
                    state.mouseDownInCurrentSelection = true;
            // A count above three changes nothing.
            switch (state.clickCount) {
            case 3:
                textModeTripleClickWithEvent(event);
                break;
            case 2:
                textModeDoubleClickWithEvent(event);
                break;
            case 1:
                textModeSingleClickWithEvent(event);
                break;
            default:
                break;
            }
            return;
        }
        // Links active: a note opens on release; a pop-up opens now.
        if (annotation && dynamic_cast<plat::PDFAnnotationText*>(annotation.get())
            && (areaOfInterestForMouse(*event) & plat::PDFAnnotationArea))
            return;
        if (annotation && annotation->popup()) {
            if (auto* inspectors = VRL_CanvasInspectors::shared())
                inspectors->showInspectorForObject(*this, { annotation, nullptr }, &at);
            return;
        }
    } else if (m_ignoreLinkAnnotations) {
        // With links deactivated, a press beside the pages ends here and does not reach the page
        // view.
        return;
    }
    // The page view has separate handlers for the two events, so each press goes to the one that
    // matches it.
    if (event->type() == QEvent::MouseButtonDblClick)
        plat::PDFView::mouseDoubleClickEvent(event);
    else
        plat::PDFView::mousePressEvent(event);
}

// A single click has no effect on the press; textModeMouseUp clears the selection on release,
// unless a drag took place.
void VRL_PDFView::textModeSingleClickWithEvent(QMouseEvent*) { }

void VRL_PDFView::textModeDoubleClickWithEvent(QMouseEvent*)
{
    if (const auto page = mouseDownPage())
        setCurrentSelection(page->selectionForWordAtPoint(pageSpace(*page).toPage(m_mouseDownPoint)));
}

void VRL_PDFView::textModeTripleClickWithEvent(QMouseEvent*)
{
    if (const auto page = mouseDownPage())
        setCurrentSelection(page->selectionForLineAtPoint(pageSpace(*page).toPage(m_mouseDownPoint)));
}

// Follows the choice made at the press: recognised text and active links go to their own handlers.
// Otherwise a press inside the selection carries the text out and any other press draws the
// selecting band.
void VRL_PDFView::textModeMouseDragged(QMouseEvent* event)
{
    const auto page = mouseDownPage();
    if (page) {
        if (const auto vrl = VRL_PDFPage::cast(page); vrl && vrl->ocrPageInfo()) {
            recognizedTextMouseDragged(event);
            return;
        }
    }
    if (!m_ignoreLinkAnnotations) {
        plat::PDFView::mouseMoveEvent(event);
        return;
    }
    // While m_dragInProgress is set, no second drag session is started from further mouse moves.
    if (m_textMode->mouseDownInCurrentSelection && !m_dragInProgress)
        initDragSessionForCurrentTextSelectionWithEvent(event);
    else if (!m_mouseDownPoint.isNull())
        dragSelectTextWithEvent(event);
}

void VRL_PDFView::dragSelectTextWithEvent(QMouseEvent*)
{
    VRL_TextModeState& state = *m_textMode;
    const QPointF from = m_mouseDownPoint;
    const QPointF to = mouseDraggedPoint();
    const QRectF previous = state.selectedRect;
    // Built from the smaller corner and absolute lengths, so dragging up or to the left works too:
    // from (100, 80) to (60, 120) gives a band at (60, 80), 40 wide and 40 high.
    state.selectedRect = QRectF(QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
        QSizeF(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
    // The old band is included in the area, as a shrinking band would otherwise leave traces.
    setNeedsDisplayInRect(previous.isNull() ? state.selectedRect : previous.united(state.selectedRect));
    const auto page = mouseDownPage();
    if (!page)
        return;
    const VRL_PageSpace space = pageSpace(*page);
    const QPointF a = space.toPage(from), b = space.toPage(to);
    const plat::PDFSelection selection = page->selectionFromPointToPoint(a, b);
    // The page picks the text nearest to each point: a band that touches no
    // text selects nothing.
    const QRectF band = QRectF(a, b).normalized().adjusted(-1, -1, 1, 1);
    bool touches = false;
    // The margin of one unit on each side matters for a perfectly level drag: its band would have
    // no height, and QRectF reports no intersection for an empty rectangle.
    for (const auto& line : selection.selectionsByLine())
        touches = touches || line.boundsForPage(page.get()).intersects(band);
    if (!touches || selection.string().isEmpty())
        clearSelection();
    else
        setCurrentSelection(selection);
}

// The selection goes from HTML through a text document to RTF, so only formatting that
// QTextDocument understands is carried over. Without a selection the result is empty.
QByteArray VRL_PDFView::rtfOfCurrentSelection() const
{
    if (currentSelection().isEmpty())
        return {};
    QTextDocument text;
    text.setHtml(currentSelection().html());
    return plat::text::RtfWriter::write(text);
}

// Builds the RTF data and the drag image, then runs the drag as a copy, so the document's text
// stays where it is.
void VRL_PDFView::initDragSessionForCurrentTextSelectionWithEvent(QMouseEvent*)
{
    if (currentSelection().isEmpty())
        return;
    auto* data = new plat::LazyMimeData;
    // The text as it is now, written only when a receiver asks for it.
    const QByteArray rtf = rtfOfCurrentSelection();
    data->setProvider(kRtfType, [rtf] { return rtf; });
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(data);
    // The page-list image at twice its size, its centre on the mouse.
    QSvgRenderer svg(plat::Paths::resource(QStringLiteral("icons/page-list.svg")));
    // A missing or broken icon costs only the image; the drag itself still starts.
    if (svg.isValid()) {
        QPixmap image(svg.defaultSize() * 2);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block because it must have finished with the pixmap
            // before the drag receives it.
            QPainter painter(&image);
            svg.render(&painter);
        }
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    // Set before exec, which returns only when the drag has ended; events handled in the meantime
    // already see the flag.
    m_dragInProgress = true;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void VRL_PDFView::textModeMouseUp(QMouseEvent* event)
{
    // The release that ends a move or resize of recognised elements ends its undo step.
    if (m_textMode->draggingOCRObjects) {
        finishOCRObjectsDrag();
        return;
    }
    // Without a document the type is -1, and the release is handled as if no mark-up tool were
    // armed.
    const int tool = m_varnelDocument ? m_varnelDocument->workingSettings().currentActionType : -1;
    const auto page = mouseDownPage();
    // With links active and no mark-up tool, the page view always gets the release as well, after
    // any inspector has been opened. With a tool armed, the canvas handles the release itself even
    // when links are active.
    if (!m_ignoreLinkAnnotations && !isMarkupTool(tool)) {
        if (page && (areaOfInterestForMouse(*event) & plat::PDFAnnotationArea)) {
            const QPointF pagePoint = pageSpace(*page).toPage(m_mouseDownPoint);
            const auto annotation
                = VRL_HitTesting::hitTestAnnotationsOnPage(page.get(), pagePoint, hitContext());
            auto* inspectors = VRL_CanvasInspectors::shared();
            if (annotation && inspectors
                && (dynamic_cast<plat::PDFAnnotationText*>(annotation.get()) || annotation->popup())) {
                const QPointF at = event->position();
                inspectors->showInspectorForObject(*this, { annotation, nullptr }, &at);
            }
        }
        plat::PDFView::mouseReleaseEvent(event);
        return;
    }
    if (isMarkupTool(tool)) {
        trackMultiClickForMarkupSelection();
    } else if (!m_activePageObject.isNull() && m_activePageObject.annotation
        && m_activePageObject.annotation->popup()) {
        if (auto* inspectors = VRL_CanvasInspectors::shared()) {
            const QPointF at = event->position();
            inspectors->showInspectorForObject(*this, m_activePageObject, &at);
        }
    }
    // Comes after the mark-up step, which needs the selection. A plain click clears it, while a
    // double or triple click or a drag keeps what it selected.
    if (m_textMode->clickCount <= 1 && !mouseDragInProgress())
        clearSelection();
    if (!m_textMode->selectedRect.isNull()) {
        // The redraw is asked for while the band's rectangle is still known, then the rectangle is
        // reset.
        setNeedsDisplayInRect(m_textMode->selectedRect);
        m_textMode->selectedRect = QRectF();
    }
}

// With text selected and no wait running, the mark-up happens at once. After a click that selected
// nothing, a wait of one double-click interval begins: if a second click then selects a word, its
// release finds the wait pending and returns, and the timer marks up the word when it ends.
void VRL_PDFView::trackMultiClickForMarkupSelection()
{
    MarkupWait& wait = markupWait();
    // Captures nothing, so the timer's slot can keep a copy of it for later waits. The tool is
    // read when the mark-up happens, which may be after the click that started the wait.
    const auto markUp = [](VRL_PDFView& canvas) {
        PDFVarnelDocument* document = canvas.varnelDocument();
        if (!document)
            return;
        if (auto* commands = VRL_CanvasCommands::forDocument(document))
            commands->markupSelectionWithType(canvas, document->workingSettings().currentActionType);
        // The selection goes only after the command has used it.
        canvas.clearSelection();
    };
    if (!currentSelection().isEmpty() && !wait.pending()) {
        markUp(*this);
        return;
    }
    // A wait under way is only renewed: its canvas marks up when it ends.
    if (wait.pending())
        return;
    // The timer is made once and reused. Its slot finds the canvas through the shared wait, not
    // through a capture, so each wait can belong to a different canvas.
    if (!wait.timer) {
        // The timer lives as long as the program; it holds its canvas weakly.
        wait.timer = new QTimer(QCoreApplication::instance());
        wait.timer->setSingleShot(true);
        QObject::connect(wait.timer, &QTimer::timeout, [markUp] {
            MarkupWait& ended = markupWait();
            // The canvas is taken out of the wait before marking up, so the wait is already free
            // again while the command runs. A canvas closed in the meantime gives null, and
            // nothing is marked.
            const QPointer<VRL_PDFView> canvas = ended.canvas;
            ended.canvas = nullptr;
            if (canvas)
                markUp(*canvas);
        });
    }
    wait.canvas = this;
    wait.timer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}
