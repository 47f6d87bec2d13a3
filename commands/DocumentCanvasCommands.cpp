/*
 * Answers the canvas's requests to create things by passing them to the code that builds them,
 * adding the document they belong to. The canvas reaches this object through the
 * VRL_CanvasCommands interface, while menus and toolbar reach the mark-up and form mark commands
 * through the responder chain. Most methods forward to VRL_Creators and return false if the
 * document is gone. State that lasts between gestures, such as whether lines end in arrows, lives
 * in the VRL_CreationTools child.
 */
#include "commands/DocumentCanvasCommands.h"

#include "commands/CreationTools.h"
#include "commands/Creators.h"
#include "commands/DocumentTargets.h"
#include "commands/PermissionGate.h"
#include "commands/StyleCommands.h"

#include "canvas/VRL_PDFView.h"
#include "commands/TextMarkup.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"

VRL_DocumentCanvasCommands::VRL_DocumentCanvasCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    // The key install() searches by, so it has to match the string used there.
    setObjectName(QStringLiteral("VRL_DocumentCanvasCommands"));
    // Created before the object is announced as the canvas commands in the next step, because
    // methods such as turnOffCurrentActionForSegment use it without a null test.
    m_creationTools = new VRL_CreationTools(document, this);
    VRL_CanvasCommands::install(document, this);
    // The position in this list is the type number handed on, so the order is part of the meaning:
    // "addUnderlineMarkup" at index 1 calls annotationMarkupSelectedForType(1).
    static const char* const markupCommands[]
        = { "addHighlightMarkup", "addUnderlineMarkup", "addStrikeThroughMarkup" };
    // The loop variable is captured by value; a reference would dangle once the constructor
    // returns.
    for (int type = 0; type < 3; ++type)
        plat::ResponderChain::registerHandler(document, QString::fromLatin1(markupCommands[type]),
            [this, type](QObject*) { annotationMarkupSelectedForType(type); });
    // The context menu's form marks, placed where the menu was opened.
    static const char* const formMarkCommands[] = { "checkWithCheck", "checkWithCrossMark" };
    // The sender is taken as the canvas if it is one. From any other sender the cast gives null,
    // and addFormMark looks for the document's own canvas.
    for (int kind = 0; kind < 2; ++kind)
        plat::ResponderChain::registerHandler(document, QString::fromLatin1(formMarkCommands[kind]),
            [this, kind](QObject* sender) { addFormMark(kind, qobject_cast<VRL_PDFView*>(sender)); });
}

// A canvas passed in takes precedence; otherwise the first window of the document that has one
// supplies it. With neither, nothing is added.
void VRL_DocumentCanvasCommands::addFormMark(int kind, VRL_PDFView* canvas)
{
    if (!m_document)
        return;
    for (plat::WindowController* wc : m_document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && !canvas)
            canvas = qobject_cast<VRL_PDFView*>(window->pdfView());
    if (!canvas)
        return;
    // A sketch or poly-line under way is finished first.
    if (canvas->creatingFreehandObject())
        canvas->endFreehandCreation();
    // The mark goes to the point the canvas remembers from its context menu, not to the current
    // pointer position, which has moved to the menu item by now.
    VRL_StyleCommands::addFormMark(*m_document, *canvas, kind, canvas->contextualClickPoint());
}

// True means the request was taken over, not that anything was copied yet. False is returned only
// when the document is gone.
bool VRL_DocumentCanvasCommands::askToUnlockForCopy(VRL_PDFView& canvas, std::function<void()> rerun)
{
    if (!m_document)
        return false;
    // If the gate lets the command pass at once, rerun is called here. Otherwise the gate has been
    // given rerun and this method leaves the call to it, so the copy is not started twice.
    if (VRL_PermissionGate::passOrAsk(
            m_document->windowForSheet(), canvas.document(), VRL_PermissionGate::Command::Copy, rerun))
        rerun(); // copying is allowed by now
    return true;
}

// Returns the object already installed if there is one, so the command handlers are registered
// once per document. A null document gives null.
VRL_DocumentCanvasCommands* VRL_DocumentCanvasCommands::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_DocumentCanvasCommands*>(
            QStringLiteral("VRL_DocumentCanvasCommands"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_DocumentCanvasCommands(document);
}

void VRL_DocumentCanvasCommands::installForEveryDocument()
{
    // install() tolerates repeated calls, so a document that is visited again keeps its first
    // object.
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { install(d); });
}

// ---- text mark-up

bool VRL_DocumentCanvasCommands::markupSelectionWithType(VRL_PDFView& canvas, int type)
{
    // The order of the operands matters: the document is dereferenced only after the test on the
    // left has passed. The add methods below use the same pattern.
    return m_document && VRL_markupSelectionWithType(*m_document, canvas, type);
}

// Called from menu and toolbar, which name no canvas, so the first one among the document's
// windows is used. It may stay null and is handed on as a pointer for that reason.
void VRL_DocumentCanvasCommands::annotationMarkupSelectedForType(int type)
{
    if (!m_document)
        return;
    VRL_PDFView* canvas = nullptr;
    for (plat::WindowController* wc : m_document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && !canvas)
            canvas = qobject_cast<VRL_PDFView*>(window->pdfView());
    VRL_annotationMarkupSelectedForType(*m_document, canvas, type);
}

// ---- creation tools, drawing objects, annotations, form fields and links

void VRL_DocumentCanvasCommands::turnOffCurrentActionForSegment(int segment)
{
    m_creationTools->turnOffCurrentActionForSegment(segment);
}

bool VRL_DocumentCanvasCommands::addRectangleShape(VRL_PDFView& canvas)
{
    // Rectangle, oval and polygon share one creator and are told apart by the action type alone.
    return m_document && VRL_Creators::addBoxShape(*m_document, canvas, VRLActionTypeRectangleShape);
}

bool VRL_DocumentCanvasCommands::addOvalShape(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addBoxShape(*m_document, canvas, VRLActionTypeOvalShape);
}

bool VRL_DocumentCanvasCommands::addPolygonShape(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addBoxShape(*m_document, canvas, VRLActionTypePolygonShape);
}

bool VRL_DocumentCanvasCommands::addLineShape(VRL_PDFView& canvas)
{
    // The arrow setting is read at the moment the line is added, so a change of the tool affects
    // the next line and not those already drawn.
    return m_document && VRL_Creators::addLineShape(*m_document, canvas, m_creationTools->linesEndInArrows());
}

bool VRL_DocumentCanvasCommands::addTextShape(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addTextShape(*m_document, canvas);
}

bool VRL_DocumentCanvasCommands::addFreehandShapeWithPath(VRL_PDFView& canvas, const QPainterPath& path)
{
    return m_document && VRL_Creators::addFreehandShapeWithPath(*m_document, canvas, path);
}

bool VRL_DocumentCanvasCommands::addPolyLine(
    VRL_PDFView& canvas, const std::shared_ptr<VRL_PolyLine>& polyLine)
{
    return m_document && VRL_Creators::addPolyLine(*m_document, canvas, polyLine);
}

bool VRL_DocumentCanvasCommands::addSquareAnnotation(VRL_PDFView& canvas)
{
    // The flag selects the shape: true makes the square, and addCircleAnnotation passes false.
    return m_document && VRL_Creators::addShapeAnnotation(*m_document, canvas, true);
}

bool VRL_DocumentCanvasCommands::addCircleAnnotation(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addShapeAnnotation(*m_document, canvas, false);
}

bool VRL_DocumentCanvasCommands::addLineAnnotation(VRL_PDFView& canvas)
{
    return m_document
        && VRL_Creators::addLineAnnotation(
            *m_document, canvas, plat::PDFLineStyleNone, plat::PDFLineStyleNone);
}

bool VRL_DocumentCanvasCommands::addLineAnnotationWithEndArrow(VRL_PDFView& canvas)
{
    // The two styles stand for the start and the end of the line, in that order, so the arrow head
    // appears at the end alone.
    return m_document
        && VRL_Creators::addLineAnnotation(
            *m_document, canvas, plat::PDFLineStyleNone, plat::PDFLineStyleClosedArrow);
}

bool VRL_DocumentCanvasCommands::addFreeTextAnnotation(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addFreeTextAnnotation(*m_document, canvas);
}

bool VRL_DocumentCanvasCommands::addTextAnnotationOfType(VRL_PDFView& canvas, int iconType)
{
    return m_document && VRL_Creators::addTextAnnotationOfType(*m_document, canvas, iconType);
}

bool VRL_DocumentCanvasCommands::addStampAnnotation(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addStampAnnotation(*m_document, canvas);
}

bool VRL_DocumentCanvasCommands::addChoiceAnnotation(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addChoiceAnnotation(*m_document, canvas);
}

bool VRL_DocumentCanvasCommands::addButtonAnnotation(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addButtonAnnotation(*m_document, canvas);
}

bool VRL_DocumentCanvasCommands::addFormField(VRL_PDFView& canvas)
{
    // The last argument chooses between a single-line field (false) and a multi-line one (true).
    return m_document && VRL_Creators::addFormField(*m_document, canvas, false);
}

bool VRL_DocumentCanvasCommands::addMultilineFormField(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addFormField(*m_document, canvas, true);
}

bool VRL_DocumentCanvasCommands::addInternalPDFLink(VRL_PDFView& canvas)
{
    // Goes to the creation tools object rather than to the stateless creators, unlike the other
    // two kinds of link.
    return m_document && m_creationTools->addInternalPDFLinkFromGesture(canvas);
}

bool VRL_DocumentCanvasCommands::addExternalPDFLink(VRL_PDFView& canvas)
{
    return m_document && VRL_Creators::addExternalPDFLink(*m_document, canvas);
}

bool VRL_DocumentCanvasCommands::addURLLink(VRL_PDFView& canvas, const QUrl& url)
{
    return m_document && VRL_Creators::addURLLink(*m_document, canvas, url);
}
