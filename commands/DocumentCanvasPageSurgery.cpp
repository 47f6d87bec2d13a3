// The canvas's split and tile tools hand their pages to the document's page
// surgery commands.
#include "commands/DocumentCanvasCommands.h"
#include "commands/PageSurgeryCommands.h"
#include "model/VRL_PDFPage.h"

namespace {

QList<std::shared_ptr<VRL_PDFPage>> programPages(const QList<std::shared_ptr<plat::PDFPage>>& pages)
{
    QList<std::shared_ptr<VRL_PDFPage>> list;
    for (const auto& page : pages)
        if (auto p = VRL_PDFPage::cast(page))
            list.append(p);
    return list;
}

} // namespace

bool VRL_DocumentCanvasCommands::splitPages(VRL_PDFView&, const QList<std::shared_ptr<plat::PDFPage>>& pages,
    const QPointF& point, const QString& actionName)
{
    VRL_PageSurgeryCommands* commands = VRL_PageSurgeryCommands::install(m_document);
    return commands && commands->splitPages(programPages(pages), point, actionName);
}

bool VRL_DocumentCanvasCommands::tilePages(VRL_PDFView&, const QList<std::shared_ptr<plat::PDFPage>>& pages,
    const QSizeF& overlap, quint64 across, quint64 down)
{
    VRL_PageSurgeryCommands* commands = VRL_PageSurgeryCommands::install(m_document);
    const QList<std::shared_ptr<VRL_PDFPage>> list = programPages(pages);
    if (!commands || list.isEmpty() || commands->isRunning())
        return false;
    commands->tilePagesAfterConfirmation(list, overlap, across, down);
    return true;
}
