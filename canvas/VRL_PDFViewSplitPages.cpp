// Split-pages mode: placing the divider (or the tile grid) on the page to split.
#include "canvas/PageSurgeryState.h"
#include "canvas/VRL_PDFView.h"

#include <QMouseEvent>
#include <QPainter>

void VRL_PDFView::splitPagesModeMouseDown(QMouseEvent*) { }

void VRL_PDFView::splitPagesModeMouseDragged(QMouseEvent*) { }

void VRL_PDFView::splitPagesModeMouseUp(QMouseEvent*) { }

void VRL_PDFView::drawHorizontalSplitForPage(const std::shared_ptr<plat::PDFPage>&, QPainter&) { }

void VRL_PDFView::drawVerticalSplitForPage(const std::shared_ptr<plat::PDFPage>&, QPainter&) { }

void VRL_PDFView::drawTileForPage(const std::shared_ptr<plat::PDFPage>&, QPainter&) { }
