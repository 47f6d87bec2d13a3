// The document's busy state, as its windows and background work see it.
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"

bool PDFVarnelDocument::longWindedOperationInProgress() const
{
    return m_progress && m_progress->longWindedOperationInProgress();
}

bool PDFVarnelDocument::userCancelRequested() const
{
    return m_progress && m_progress->userCancelRequested();
}
