/*
 * Answers the text editors' geometry questions by forwarding to the canvas; the viewport serves as
 * their document view, and a rectangle without a page passes through unconverted.
 */
#include "canvas/CanvasTextEditing.h"

#include "canvas/VRL_PDFView.h"
#include "platform/pdf/PDFPage.h"

VRL_CanvasTextEditing::VRL_CanvasTextEditing(VRL_PDFView& canvas)
    : m_canvas(canvas)
{
}

QWidget* VRL_CanvasTextEditing::documentView() const
{
    return m_canvas.viewport();
}

QRectF VRL_CanvasTextEditing::convertRectFromPageToDocumentView(
    const QRectF& rect, const plat::PDFPage* page) const
{
    return page ? m_canvas.pageSpace(*page).rectToView(rect) : rect;
}

double VRL_CanvasTextEditing::scaleFactor() const
{
    return m_canvas.scaleFactor();
}
