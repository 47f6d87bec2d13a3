// The imposed document of an open imposition sheet, as the document's.
#include "document/PDFVarnelDocument.h"

void PDFVarnelDocument::setImposedPDFDocument(std::shared_ptr<VRL_ImposedPDFDocument> document)
{
    if (document == m_imposedPDFDocument)
        return;
    m_imposedPDFDocument = std::move(document);
    emit imposedPDFDocumentChanged();
    emit imposedSheetsChanged();
}

void PDFVarnelDocument::imposedPDFDocumentDidLayout()
{
    if (m_imposedPDFDocument)
        emit imposedSheetsChanged();
}
