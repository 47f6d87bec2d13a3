// Creating objects in annotation mode. A rectangle tool's mouse-up calls the
// document's creation command for the armed tool (the command reads the
// press page, the two ends and the feedback rectangle from the canvas); the
// freehand tool collects its strokes as a path and the poly-line tool its
// vertices click by click, and both hand the result to the document when
// the creation ends.
#include "canvas/AnnotationModeState.h"
#include "canvas/CanvasCommands.h"
#include "canvas/VRL_PDFView.h"

#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/PoofEffect.h"
#include "shapes/PolyLine.h"

#include <QMouseEvent>
#include <QUrl>

namespace {

// Tool codes of the document's armed creation tool.
enum CreationTool : int {
    LinkToPage = 3,
    LinkToOtherPDF = 4,
    WebLink = 5,
    FileLink = 6,
    MailLink = 7,
    Note = 8,
    TextField = 9,
    MultilineTextField = 10,
    LineAnnotation = 11,
    SquareAnnotation = 12,
    CircleAnnotation = 13,
    Stamp = 14,
    FreeText = 15,
    ChoiceWidget = 16,
    ButtonWidget = 17,
    TextBox = 18,
    Rectangle = 19,
    Oval = 20,
    RegularPolygon = 21,
    LineShape = 22,
    Freehand = 23,
    PolyLine = 24,
    LineAnnotationWithArrow = 26,
};

} // namespace

// The placeholder targets of new links; the user edits them in the inspector.
const QUrl& VRL_PDFView::placeholderWebLink()
{
    static const QUrl url(QStringLiteral("https://example.com"));
    return url;
}

const QUrl& VRL_PDFView::placeholderMailLink()
{
    static const QUrl url(QStringLiteral("mailto:name@example.com"));
    return url;
}

const QUrl& VRL_PDFView::placeholderFileLink()
{
    // Relative: it names a file beside the document.
    static const QUrl url(QStringLiteral("myfile.name"));
    return url;
}

int VRL_PDFView::currentActionType() const
{
    return m_varnelDocument ? m_varnelDocument->workingSettings().currentActionType : -1;
}

void VRL_PDFView::crosshairCursorTrackingModeMouseUp(QMouseEvent* event)
{
    m_currentMousePoint = event->position();
    VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(m_varnelDocument);
    if (!commands)
        return;
    switch (currentActionType()) {
    case LinkToPage:
        commands->addInternalPDFLink(*this);
        break;
    case LinkToOtherPDF:
        commands->addExternalPDFLink(*this);
        break;
    case WebLink:
        commands->addURLLink(*this, placeholderWebLink());
        break;
    case FileLink:
        commands->addURLLink(*this, placeholderFileLink());
        break;
    case MailLink:
        commands->addURLLink(*this, placeholderMailLink());
        break;
    case Note:
        commands->addTextAnnotationOfType(
            *this, int(m_varnelDocument->workingSettings().selectedNoteActionType));
        break;
    case TextField:
        commands->addFormField(*this);
        break;
    case MultilineTextField:
        commands->addMultilineFormField(*this);
        break;
    case LineAnnotation:
        commands->addLineAnnotation(*this);
        break;
    case SquareAnnotation:
        commands->addSquareAnnotation(*this);
        break;
    case CircleAnnotation:
        commands->addCircleAnnotation(*this);
        break;
    case Stamp:
        commands->addStampAnnotation(*this);
        break;
    case FreeText:
        commands->addFreeTextAnnotation(*this);
        break;
    case ChoiceWidget:
        commands->addChoiceAnnotation(*this);
        break;
    case ButtonWidget:
        commands->addButtonAnnotation(*this);
        break;
    case TextBox:
        commands->addTextShape(*this);
        break;
    case Rectangle:
        commands->addRectangleShape(*this);
        break;
    case Oval:
        commands->addOvalShape(*this);
        break;
    case RegularPolygon:
        commands->addPolygonShape(*this);
        break;
    case LineShape:
        commands->addLineShape(*this);
        break;
    case LineAnnotationWithArrow:
        commands->addLineAnnotationWithEndArrow(*this);
        break;
    default:
        // Mark-up tools, the freehand tools and the ribbon's fifth segment make nothing here.
        break;
    }
    // The command may have closed the document's tool already.
    if (m_varnelDocument && !m_varnelDocument->workingSettings().currentActionTypeSticky)
        commands->turnOffCurrentActionForSegment(-1);
}

// ---- freehand sketches and poly-lines ---------------------------------------------------

bool VRL_PDFView::creatingFreehandObject() const
{
    return m_annotationMode->creatingFreehandObject;
}

void VRL_PDFView::setCreatingFreehandObject(bool on)
{
    m_annotationMode->creatingFreehandObject = on;
}

bool VRL_PDFView::stickyFreehandCreation() const
{
    return m_annotationMode->stickyFreehandCreation;
}

void VRL_PDFView::setStickyFreehandCreation(bool on)
{
    // Undo registration stays on: the sketch gathered meanwhile is added as
    // one undo step when the creation ends, and other edits stay undoable.
    m_annotationMode->stickyFreehandCreation = on;
}

bool VRL_PDFView::freehandObjectStarted() const
{
    return m_annotationMode->freehandObjectStarted;
}

QPainterPath VRL_PDFView::freehandPath() const
{
    return m_annotationMode->freehandPath;
}

std::shared_ptr<VRL_PolyLine> VRL_PDFView::polyLine() const
{
    return m_annotationMode->polyLine;
}

std::shared_ptr<plat::PDFPage> VRL_PDFView::freehandPage() const
{
    return m_annotationMode->freehandPage.lock();
}

void VRL_PDFView::freehandClickWithEvent(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (currentActionType() == PolyLine) {
        // A double click closes the poly-line: its first release added the
        // loose end where the second one lies.
        if (doubleClick && s.polyLine) {
            if (s.polyLine->numberOfPoints() > 1)
                s.polyLine->removePointAtIndex(s.polyLine->indexOfLastPoint());
            s.polyLine->setClosesPath(true);
            endFreehandCreation();
        }
        setNeedsDisplay(true);
        return;
    }
    const auto page = mouseDownPage();
    if (!page)
        return;
    const bool keep = !s.freehandPath.isEmpty() && s.stickyFreehandCreation && s.freehandPage.lock() == page;
    if (!keep) {
        s.freehandPath = QPainterPath();
        s.freehandPage = page;
    }
    s.freehandPath.moveTo(pageSpace(*page).toPage(mouseDownPoint()));
    s.freehandObjectStarted = true;
    setNeedsDisplay(true);
}

void VRL_PDFView::extendFreehandStroke()
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const auto page = s.freehandPage.lock();
    if (!page)
        return;
    s.freehandPath.lineTo(pageSpace(*page).toPage(mouseDraggedPoint()));
    setNeedsDisplay(true);
}

void VRL_PDFView::freehandMouseUp(QMouseEvent* event)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    if (currentActionType() != PolyLine) {
        endFreehandCreation();
        return;
    }
    const auto page = s.polyLine ? s.freehandPage.lock() : mouseDownPage();
    if (!page)
        return;
    const QPointF q = pageSpace(*page).toPage(event->position());
    if (!s.polyLine) {
        s.polyLine = VRL_PolyLine::create(std::dynamic_pointer_cast<VRL_PDFPage>(page), q);
        s.freehandPage = page;
        // The second point is the loose end that follows the mouse.
        s.polyLine->addPoint(q);
        s.freehandObjectStarted = true;
    } else {
        // The loose end stops here and a new one starts.
        s.polyLine->movePointAtIndex(s.polyLine->indexOfLastPoint(), q);
        s.polyLine->addPoint(q);
    }
    setNeedsDisplay(true);
}

void VRL_PDFView::followMouseWithPolyLine(const QPointF& viewPoint)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const auto page = s.freehandPage.lock();
    if (!s.polyLine || !page || s.polyLine->numberOfPoints() < 2)
        return;
    s.polyLine->movePointAtIndex(s.polyLine->indexOfLastPoint(), pageSpace(*page).toPage(viewPoint));
    setNeedsDisplay(true);
}

bool VRL_PDFView::freehandCreationKey(int key)
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    const bool escape = key == Qt::Key_Escape;
    if (!s.creatingFreehandObject || (!escape && key != Qt::Key_Return && key != Qt::Key_Enter))
        return false;
    const int tool = currentActionType();
    const auto end = [this, tool] {
        endFreehandCreation();
        // Nothing made leaves the tool armed on the ribbon: it goes down too.
        VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(m_varnelDocument);
        if (commands && currentActionType() == tool)
            commands->turnOffCurrentActionForSegment(-1);
    };
    if (tool == Freehand) {
        end();
    } else if (tool == PolyLine && escape) {
        if (s.polyLine && s.polyLine->numberOfPoints() >= 2) {
            // The last placed vertex goes in a puff; the loose end stays
            // where it is.
            const qsizetype last = s.polyLine->indexOfLastPoint();
            const QPointF loose = s.polyLine->pointAtIndex(last);
            if (const auto page = s.freehandPage.lock())
                plat::PoofEffect::show(
                    viewport(), pageSpace(*page).toView(s.polyLine->pointAtIndex(last - 1)).toPoint());
            s.polyLine->removePointAtIndex(last);
            s.polyLine->movePointAtIndex(last - 1, loose);
            setNeedsDisplay(true);
        } else {
            end();
        }
    }
    return true;
}

void VRL_PDFView::endFreehandCreation()
{
    VRL_AnnotationModeState& s = *m_annotationMode;
    // The state is cleared before the object is handed on: the commands put
    // the tool down when they have made it, which ends the creation again.
    const bool started = s.freehandObjectStarted;
    const QPainterPath path = s.freehandPath;
    const std::shared_ptr<VRL_PolyLine> polyLine = s.polyLine;
    s.creatingFreehandObject = false;
    s.freehandObjectStarted = false;
    s.stickyFreehandCreation = false;
    s.freehandPath = QPainterPath();
    s.polyLine = nullptr;
    s.freehandPage.reset();
    if (started) {
        VRL_CanvasCommands* commands = VRL_CanvasCommands::forDocument(m_varnelDocument);
        const int tool = currentActionType();
        if (commands && tool == Freehand && !path.isEmpty())
            commands->addFreehandShapeWithPath(*this, path);
        else if (commands && tool == PolyLine && polyLine && polyLine->numberOfPoints() >= 2)
            commands->addPolyLine(*this, polyLine);
    }
    setCursorForAreaOfInterest(plat::PDFPageArea);
    setNeedsDisplay(true);
}
