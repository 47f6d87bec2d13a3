// Crop-and-shift mode: dragging page boxes and shifting page contents.
#include "canvas/PageSurgeryState.h"
#include "canvas/VRL_PDFView.h"

#include <QMouseEvent>

void VRL_PDFView::cropAndShiftModeMouseDown(QMouseEvent*) { }

void VRL_PDFView::cropAndShiftModeMouseDragged(QMouseEvent*) { }

void VRL_PDFView::cropAndShiftModeMouseUp(QMouseEvent*) { }
