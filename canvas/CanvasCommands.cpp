/*
 * Keeps a process-wide map from each document to the commands object that serves it, and supplies
 * default bodies for the command calls. Those defaults make nothing and report false, so a
 * subclass overrides just the ones it supports and callers need no special case for the rest. The
 * map holds plain pointers and owns neither side, so an entry goes when either its document or its
 * commands object is destroyed.
 */
#include "canvas/CanvasCommands.h"

#include "document/PDFVarnelDocument.h"

#include <QHash>
#include <QObject>

namespace {

QHash<const PDFVarnelDocument*, VRL_CanvasCommands*>& installed()
{
    static QHash<const PDFVarnelDocument*, VRL_CanvasCommands*> map;
    return map;
}

} // namespace

// One object may serve several documents, so the whole map is walked instead of stopping at the
// first match. erase() hands back the next valid iterator.
VRL_CanvasCommands::~VRL_CanvasCommands()
{
    for (auto it = installed().begin(); it != installed().end();)
        it = it.value() == this ? installed().erase(it) : std::next(it);
}

VRL_CanvasCommands* VRL_CanvasCommands::forDocument(const PDFVarnelDocument* document)
{
    // A null document finds nothing, because install() refuses a null key.
    return installed().value(document, nullptr);
}

void VRL_CanvasCommands::install(PDFVarnelDocument* document, VRL_CanvasCommands* commands)
{
    if (!document)
        return;
    if (!commands) {
        installed().remove(document);
        return;
    }
    // Connected only when the document has no entry, so swapping its commands adds no second
    // connection. By the time destroyed() fires the derived document is gone, so the pointer
    // serves purely as a key here.
    if (!installed().contains(document))
        QObject::connect(document, &QObject::destroyed, [document] { installed().remove(document); });
    // Replaces an earlier entry without deleting the object it pointed to.
    installed().insert(document, commands);
}

// The default drops the callback without running it.
bool VRL_CanvasCommands::askToUnlockForCopy(VRL_PDFView&, std::function<void()>)
{
    return false;
}
bool VRL_CanvasCommands::markupSelectionWithType(VRL_PDFView&, int)
{
    return false;
}
void VRL_CanvasCommands::turnOffCurrentActionForSegment(int) { }
bool VRL_CanvasCommands::addRectangleShape(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addOvalShape(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addPolygonShape(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addLineShape(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addTextShape(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addFreehandShapeWithPath(VRL_PDFView&, const QPainterPath&)
{
    return false;
}
bool VRL_CanvasCommands::addPolyLine(VRL_PDFView&, const std::shared_ptr<VRL_PolyLine>&)
{
    return false;
}
bool VRL_CanvasCommands::addSquareAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addCircleAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addLineAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addLineAnnotationWithEndArrow(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addFreeTextAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addTextAnnotationOfType(VRL_PDFView&, int)
{
    return false;
}
bool VRL_CanvasCommands::addStampAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addChoiceAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addButtonAnnotation(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addFormField(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addMultilineFormField(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addInternalPDFLink(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addExternalPDFLink(VRL_PDFView&)
{
    return false;
}
bool VRL_CanvasCommands::addURLLink(VRL_PDFView&, const QUrl&)
{
    return false;
}
bool VRL_CanvasCommands::splitPages(
    VRL_PDFView&, const QList<std::shared_ptr<VRL_PDFPage>>&, const QPointF&, const QString&)
{
    return false;
}
bool VRL_CanvasCommands::tilePages(
    VRL_PDFView&, const QList<std::shared_ptr<VRL_PDFPage>>&, const VRL_TileSettings&)
{
    return false;
}
