// Annotation mode: pressing and selecting objects, moving, resizing and
// rotating them, and creating new ones.
#include "canvas/AnnotationModeState.h"
#include "canvas/VRL_PDFView.h"

#include <QMouseEvent>

void VRL_PDFView::annotationModeMouseDown(QMouseEvent*) { }

void VRL_PDFView::annotationModeMouseDragged(QMouseEvent*) { }

void VRL_PDFView::annotationModeMouseUp(QMouseEvent*) { }
