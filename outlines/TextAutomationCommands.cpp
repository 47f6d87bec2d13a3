/*
 * Registers six commands on a document, each opening a sheet, with one shared test for when they
 * are available. The object that holds the handlers is a child of the document and goes with it.
 * Each new sheet passes through replaceEditor before it is shown, so that the one before it can be
 * cleared away.
 */
#include "outlines/TextAutomationCommands.h"

#include "document/PDFVarnelDocument.h"
#include "outlines/AutoLinkSheet.h"
#include "outlines/OutlineGenerationSheet.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QPointer>

namespace {

class TextAutomationCommands : public QObject
{
public:
    explicit TextAutomationCommands(PDFVarnelDocument* document)
        : QObject(document)
        , m_document(document)
    {
        setObjectName(QStringLiteral("VRL_TextAutomationCommands"));
        // There must be a document with a PDF, neither being saved nor busy with a long operation.
        const auto idle = [this](plat::UserInterfaceItem&) {
            return m_document && m_document->sourcePDFDocument() && !m_document->isSaving()
                && !m_document->longWindedOperationInProgress();
        };
        const struct
        {
            const char* command;
            int job;
        } generation[] = {
            { "createOutlinesFromTOC", VRL_OutlineGenerationRequest::OutlinesFromContents },
            { "linkTOCEntries", VRL_OutlineGenerationRequest::LinkContentsLines },
            { "createOutlinesFromLinks", VRL_OutlineGenerationRequest::OutlinesFromLinks },
            { "linkIndexEntries", VRL_OutlineGenerationRequest::LinkIndexPages },
        };
        for (const auto& g : generation)
            plat::ResponderChain::registerHandler(
                document, QString::fromLatin1(g.command),
                [this, job = g.job](QObject*) {
                    auto* sheet = new VRL_OutlineGenerationSheet(m_document, job);
                    replaceEditor(sheet);
                    sheet->beginSheet();
                },
                idle);
        for (const bool toPattern : { false, true })
            plat::ResponderChain::registerHandler(
                document,
                toPattern ? QStringLiteral("linkCrossDocumentReferencesToAddresses")
                          : QStringLiteral("linkCrossDocumentReferences"),
                [this, toPattern](QObject*) {
                    auto* sheet = new VRL_AutoLinkSheet(m_document, toPattern);
                    replaceEditor(sheet);
                    sheet->beginSheet();
                },
                idle);
    }

private:
    void replaceEditor(QDialog* editor)
    {
        // A hidden earlier sheet is deleted once the event loop runs again; one still on screen is
        // only let go of here.
        if (m_editor && !m_editor->isVisible())
            m_editor->deleteLater();
        m_editor = editor;
    }

    QPointer<PDFVarnelDocument> m_document;
    QPointer<QDialog> m_editor;
};

} // namespace

void VRL_attachTextAutomationCommands(PDFVarnelDocument* document)
{
    // The object name set in the constructor is the mark: a direct child with it means the
    // commands are already registered.
    if (document
        && !document->findChild<QObject*>(
            QStringLiteral("VRL_TextAutomationCommands"), Qt::FindDirectChildrenOnly))
        new TextAutomationCommands(document);
}
