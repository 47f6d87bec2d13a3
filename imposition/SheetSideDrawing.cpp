#include "imposition/SheetSideDrawing.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImposedWriter.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/SheetSideMarks.h"
#include "imposition/SheetSideText.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

#include <QPainterPath>

namespace SheetSideDrawing {

void draw(plat::PageCanvas& canvas, const VRL_SheetSide& side)
{
    const VRL_ImposedPDFDocument* document = side.document();
    if (!document || !document->impositionTemplate())
        return;
    const VRL_ImpositionTemplate& t = *document->impositionTemplate();
    const auto source = document->sourceDocument();
    const qint64 index = document->indexOfSheetSide(&side);
    const ImpositionOwnerSettings* owner = document->delegate();
    const QPointF shift = owner ? (index % 2 ? owner->backPrintOffset : owner->frontPrintOffset) : QPointF();
    const QTransform offset = QTransform::fromTranslate(shift.x(), shift.y());
    const auto box = plat::PDFDisplayBox(std::clamp<qint64>(t.requestedSourceDisplayBox(), 0, 4));

    QPainter& painter = canvas.painter();
    painter.save();
    const QRectF sheet = side.boundsForBox(document->displayBox());
    painter.setClipRect(QRectF(0, 0, sheet.width(), sheet.height()), Qt::IntersectClip);
    for (const auto& slot : side.sheetSlots()) {
        const bool commonBack = slot->page.kind == SlotPage::CommonBack;
        const auto from = commonBack ? document->commonBackDocument() : source;
        if ((slot->page.kind != SlotPage::Source && !commonBack) || !from || !from->document)
            continue;
        const auto page = from->document->pageAtIndex(commonBack ? 0 : slot->page.index);
        if (!page)
            continue;
        QPainterPath clip;
        clip.addRect(slot->bounds);
        canvas.drawPdfPage(*page, plat::PDFContentArea(box),
            ImposedWriter::pageTransformForSlot(*slot) * offset, offset.map(clip));
    }
    painter.setTransform(offset, true);
    SheetSideMarks::paint(painter, SheetSideMarks::marksForSheetSide(side));
    SheetSideText::paint(painter, SheetSideText::textsForSheetSide(side));
    painter.restore();
}

} // namespace SheetSideDrawing
