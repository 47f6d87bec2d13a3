// The canvas's split and tile tools hand their pages to the document's page
// surgery commands (the canvas has asked before tiling several pages).
#include "canvas/PageSurgeryGeometry.h"
#include "commands/DocumentCanvasCommands.h"
#include "commands/PageSurgeryCommands.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"

bool VRL_DocumentCanvasCommands::splitPages(VRL_PDFView&, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
    const QPointF& cut, const QString& actionName)
{
    VRL_PageSurgeryCommands* commands = VRL_PageSurgeryCommands::install(m_document);
    return commands && commands->splitPages(pages, cut, actionName);
}

bool VRL_DocumentCanvasCommands::tilePages(
    VRL_PDFView&, const QList<std::shared_ptr<VRL_PDFPage>>& pages, const VRL_TileSettings& tiles)
{
    VRL_PageSurgeryCommands* commands = VRL_PageSurgeryCommands::install(m_document);
    if (!commands || pages.isEmpty() || commands->isRunning())
        return false;
    const plat::Error refused = commands->tilePages(pages, tiles.overlap, tiles.across, tiles.down);
    if (!refused.isNull()) {
        m_document->presentError(refused);
        return false;
    }
    return true;
}
