/*
 * Paints one sheet side back to front, so whatever comes later covers what came before. draw()
 * works out a single print offset and gives it to the pages through their transform and clip, and
 * to the marks and texts through the painter, so all of them move by the same amount. Marks and
 * texts are worked out afresh on each call, and nothing is kept between calls.
 */
#include "imposition/SheetSideDrawing.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImposedWriter.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/SheetSideMarks.h"
#include "imposition/SheetSideText.h"
#include "model/PageDrawing.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

#include <QPainterPath>

namespace SheetSideDrawing {

namespace {

// A page as it draws itself everywhere (its content, annotations and what
// the program adds to it), through the transform, clipped.
void drawPage(plat::PageCanvas& canvas, const std::shared_ptr<const ImpositionSource>& from, qint64 index,
    plat::PDFDisplayBox box, const QTransform& transform, const QPainterPath& clip)
{
    // An index outside the source draws nothing, so asking for page 0 of an empty common back
    // document just leaves the slot blank.
    if (!from || !from->document || index < 0 || index >= from->pageCount())
        return;
    const auto page = from->document->pageAtIndex(int(index));
    if (!page)
        return;
    VRL_TransformedPageCanvas placed(canvas, transform, clip);
    page->draw(placed, box);
}

} // namespace

void draw(plat::PageCanvas& canvas, const VRL_SheetSide& side)
{
    const VRL_ImposedPDFDocument* document = side.document();
    if (!document || !document->impositionTemplate())
        return;
    const VRL_ImpositionTemplate& t = *document->impositionTemplate();
    const qint64 index = document->indexOfSheetSide(&side);
    const ImpositionOwnerSettings* owner = document->delegate();
    // Sides alternate, starting with a front: index 0 takes frontPrintOffset and index 1
    // backPrintOffset.
    const QPointF shift = owner ? (index % 2 ? owner->backPrintOffset : owner->frontPrintOffset) : QPointF();
    const QTransform offset = QTransform::fromTranslate(shift.x(), shift.y());
    const auto box = plat::PDFDisplayBox(std::clamp<qint64>(t.requestedSourceDisplayBox(), 0, 4));

    QPainter& painter = canvas.painter();
    painter.save();
    const QRectF sheet = side.boundsForBox(document->displayBox());
    // This clip is set without the offset, so it stays with the sheet and cuts off whatever the
    // offset pushes over the edge.
    painter.setClipRect(QRectF(0, 0, sheet.width(), sheet.height()), Qt::IntersectClip);
    auto paintShifted = [&](const std::vector<MarkShape>& marks, const std::vector<SheetSideTextRun>& texts) {
        if (marks.empty() && texts.empty())
            return;
        QPainter& p = canvas.painter();
        p.save();
        p.setTransform(offset, true);
        SheetSideText::paint(p, texts, &canvas);
        SheetSideMarks::paint(p, marks);
        p.restore();
    };
    // Slot by slot: underlay, page, overlay, the page number and frame, then
    // the slot's marks and slug line; the sheet side's own marks last.
    for (const auto& slot : side.sheetSlots()) {
        QPainterPath clip;
        clip.addRect(slot->bounds);
        // The clip has to move with the page; left at the slot's bounds it would cut a strip as
        // wide as the offset off the page.
        clip = offset.map(clip);
        // The left factor applies first: the page is placed in its slot, then the offset is added
        // in sheet units, untouched by the placement.
        const QTransform place = ImposedWriter::placementForSlot(*slot) * offset;
        const auto layer = [&](const std::shared_ptr<const ImpositionSource>& from) {
            // Layers are matched by page number: a one-page underlay shows only in slots that hold
            // source page 0.
            if (slot->page.kind == SlotPage::Source && from && slot->page.index < from->pageCount())
                drawPage(canvas, from, slot->page.index, box,
                    ImposedWriter::uprightTransform(from->pages[size_t(slot->page.index)], qint64(box))
                        * place,
                    clip);
        };
        layer(document->underlayDocument());
        if (slot->page.kind == SlotPage::Source)
            drawPage(canvas, document->sourceDocument(), slot->page.index, box,
                ImposedWriter::pageTransformForSlot(*slot) * offset, clip);
        else if (slot->page.kind == SlotPage::CommonBack)
            drawPage(canvas, document->commonBackDocument(), 0, box,
                ImposedWriter::pageTransformForSlot(*slot) * offset, clip);
        layer(document->overlayDocument());
        // Painted in three calls because paintShifted puts texts before marks, and the slug line
        // has to land on top of the slot's marks.
        std::vector<SheetSideTextRun> number, slug;
        SheetSideText::pageNumberForSlot(number, side, *slot);
        SheetSideText::slugLineForSlot(slug, side, *slot);
        paintShifted({}, number);
        paintShifted(SheetSideMarks::marksForSlot(side, *slot), {});
        paintShifted({}, slug);
    }
    paintShifted(SheetSideMarks::marksOfSheetSideItself(side), {});
    canvas.painter().restore();
}

} // namespace SheetSideDrawing
