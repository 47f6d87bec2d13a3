// Text mode: the page view selects text and follows links.
#include "canvas/TextModeState.h"
#include "canvas/VRL_PDFView.h"

#include <QMouseEvent>

void VRL_PDFView::textModeMouseDown(QMouseEvent* event)
{
    plat::PDFView::mousePressEvent(event);
}

void VRL_PDFView::textModeMouseDragged(QMouseEvent* event)
{
    plat::PDFView::mouseMoveEvent(event);
}

void VRL_PDFView::textModeMouseUp(QMouseEvent* event)
{
    plat::PDFView::mouseReleaseEvent(event);
}

void VRL_PDFView::finishOCRObjectsDrag() { }
