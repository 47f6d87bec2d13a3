// Free-rotation mode: turning a page's contents with the mouse.
#include "canvas/PageSurgeryState.h"
#include "canvas/VRL_PDFView.h"

#include <QMouseEvent>

void VRL_PDFView::freeRotationModeMouseDown(QMouseEvent*) { }

void VRL_PDFView::freeRotationModeMouseDragged(QMouseEvent*) { }

void VRL_PDFView::freeRotationModeMouseUp(QMouseEvent*) { }
