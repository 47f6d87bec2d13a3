/*
 * Reads the sheet sides through a document locked only for the length of each call, so a returned
 * side stays owned by the document.
 */
#include "imposition/ImposedSheetsArray.h"

#include "imposition/ImposedDocument.h"

bool VRL_ImposedSheetsArray::presents(const std::shared_ptr<VRL_ImposedPDFDocument>& document) const
{
    // A document that is gone or was never set locks to null and so matches a null argument.
    return m_document.lock() == document;
}

qint64 VRL_ImposedSheetsArray::count() const
{
    const auto document = m_document.lock();
    return document ? qint64(document->pageCount()) : 0;
}

VRL_SheetSide* VRL_ImposedSheetsArray::objectAtIndex(qint64 index) const
{
    const auto document = m_document.lock();
    if (!document || index < 0 || quint64(index) >= document->pageCount())
        return nullptr;
    return document->sheetSideAtIndex(quint64(index));
}
