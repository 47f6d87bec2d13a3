/*
 * Turns a finished layout into a PDF in two steps. snapshot() flattens the sheet sides into
 * placements, boxes and mark content, and write() hands that to the platform's PDF writer and
 * turns its outcome into a status. ImposedWriteJob runs write() in the background on a snapshot
 * taken beforehand, so the worker reads no sheet side of the document. Transforms are multiplied
 * in the order they apply: page upright at the origin, then into its slot, then the print offset.
 */
#include "imposition/ImposedWriter.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/SheetSideMarks.h"
#include "imposition/SheetSideText.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"

#include <optional>

namespace ImposedWriter {

// Turns the page by its rotation and brings the turned box's lower left corner to the origin,
// which placementForSlot() relies on. With rotation 90 and a box of 200 x 300 at (0, 0), the point
// (0, 0) goes to (0, 200) and (200, 300) to (300, 0), so the result is 300 x 200. Any value other
// than 90, 180 or 270 only shifts.
QTransform uprightTransform(const ImpositionSourcePage& page, qint64 box)
{
    const QRectF r = page.boundsForBox(box);
    // QTransform(m11, m12, m21, m22, dx, dy): x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    switch (page.rotation) {
    case 90:
        return QTransform(0, -1, 1, 0, -r.y(), r.x() + r.width());
    case 180:
        return QTransform(-1, 0, 0, -1, r.x() + r.width(), r.y() + r.height());
    case 270:
        return QTransform(0, 1, -1, 0, r.y() + r.height(), -r.x());
    default:
        return QTransform::fromTranslate(-r.x(), -r.y());
    }
}

QTransform pageTransformForSlot(const VRL_SheetSideSlot& slot)
{
    const VRL_ImpositionTemplate* t = slot.impositionTemplate();
    const ImpositionSourcePage* page = slot.pageBoxes();
    if (!t || !page)
        return {};
    // QTransform applies the left factor first, so the page is upright before it is scaled and
    // moved. A slot without template or page boxes gets the identity.
    return uprightTransform(*page, t->requestedSourceDisplayBox()) * placementForSlot(slot);
}

QTransform placementForSlot(const VRL_SheetSideSlot& slot)
{
    const VRL_ImpositionTemplate* t = slot.impositionTemplate();
    if (!t || !slot.pageBoxes())
        return {};
    const qint64 box = t->requestedSourceDisplayBox();
    const QPointF scale = slot.contentScaleForBox(box);
    const QPointF offset = slot.drawingOffsetForBox(box);
    const QRectF b = slot.bounds;
    const QSizeF creep = slot.creep;
    QTransform place;
    // A flipped slot is turned by 180 degrees: it starts from the opposite corner and scales
    // negatively. For bounds of 200 x 300 at (100, 50), offset (10, 20) and no creep, the origin
    // lands on (290, 330) instead of (110, 70). The offset changes sign with the flip, but creep
    // does not, since it moves content in sheet directions.
    if (slot.flipped) {
        place.translate(
            b.x() + b.width() + creep.width() - offset.x(), b.y() + b.height() - creep.height() - offset.y());
        place.scale(-scale.x(), -scale.y());
    } else {
        place.translate(b.x() + creep.width() + offset.x(), b.y() - creep.height() + offset.y());
        place.scale(scale.x(), scale.y());
    }
    return place;
}

namespace {

QByteArray shifted(const QByteArray& content, QPointF shift)
{
    if (content.isEmpty() || shift.isNull())
        return content;
    // The q and Q pair keeps the shift from reaching content that follows. Fixed notation is
    // needed because PDF numbers allow no exponent.
    return "q 1 0 0 1 " + QByteArray::number(shift.x(), 'f', 4) + ' ' + QByteArray::number(shift.y(), 'f', 4)
        + " cm\n" + content + "Q\n";
}

// The page of a layer document at the slot's source index, placed as the slot places its own page.
std::optional<plat::ImposedPlacement> layerPlacement(const std::shared_ptr<const ImpositionSource>& layer,
    int number, const VRL_SheetSideSlot& slot, plat::PDFDisplayBox box, const QTransform& shift)
{
    // A blank or common back slot gets no layer page, nor does a slot past the end of a shorter
    // layer document.
    if (!layer || slot.page.kind != SlotPage::Source || slot.page.index < 0
        || slot.page.index >= layer->pageCount())
        return std::nullopt;
    plat::ImposedPlacement p;
    p.document = number;
    p.sourcePage = int(slot.page.index);
    p.box = box;
    // The layer page is made upright by its own box and rotation but takes the scale and offset of
    // the slot's page, so a layer page of another size is not refitted.
    p.transform = uprightTransform(layer->pages[size_t(slot.page.index)], qint64(box))
        * placementForSlot(slot) * shift;
    p.clip = shift.mapRect(slot.bounds);
    return p;
}

} // namespace

ImpositionResult<ImposedWriteSnapshot> snapshot(const VRL_ImposedPDFDocument& document)
{
    ImposedWriteSnapshot s;
    // Sheets left by a layout that failed are not what the template asks for.
    if (!document.layoutStatus().ok())
        return ImpositionResult<ImposedWriteSnapshot>::failure(
            plat::tr("Imposition", "The imposed sheets cannot be written: %1")
                .arg(document.layoutStatus().error));
    const auto source = document.sourceDocument();
    if (!source || !source->document || document.sheetSides().empty())
        return ImpositionResult<ImposedWriteSnapshot>::failure(
            plat::tr("Imposition", "There are no imposed sheets to write."));
    // Placements name their document by its number in this list, so a layer that is not set keeps
    // its empty entry and the others do not move up.
    s.documents.resize(4);
    s.documents[ImposedWriteSnapshot::Source] = source->document;
    for (const auto& [number, layer] :
        { std::pair(ImposedWriteSnapshot::CommonBack, document.commonBackDocument()),
            std::pair(ImposedWriteSnapshot::Underlay, document.underlayDocument()),
            std::pair(ImposedWriteSnapshot::Overlay, document.overlayDocument()) })
        if (layer)
            s.documents[size_t(number)] = layer->document;
    const VRL_ImpositionTemplate& t = *document.impositionTemplate();
    const auto box = plat::PDFDisplayBox(std::clamp<qint64>(t.requestedSourceDisplayBox(), 0, 4));
    const ImpositionOwnerSettings* owner = document.delegate();
    s.sides.reserve(document.sheetSides().size());
    // One set of fonts serves the slug lines of every side. It travels with the snapshot because
    // write() must pass on the same fonts the content was made with.
    s.textFonts = std::make_shared<plat::UnicodeTextFonts>();
    for (size_t i = 0; i < document.sheetSides().size(); ++i) {
        const VRL_SheetSide& side = *document.sheetSides()[i];
        plat::ImposedSheetSide out;
        out.mediaBox = side.boundsForBox(0);
        // Box 0 is the media box set above, so boxes 1 to 4 go to entries 0 to 3.
        for (int b = 1; b <= 4; ++b)
            out.boxes[size_t(b - 1)] = side.explicitBox(b);
        // Sides alternate front and back from index 0, so odd indexes take the back offset. It
        // moves pages, clips and marks together, while the side's boxes stay in place.
        const QPointF shift = owner ? (i % 2 ? owner->backPrintOffset : owner->frontPrintOffset) : QPointF();
        const QTransform move = QTransform::fromTranslate(shift.x(), shift.y());
        // Slot by slot: underlay, page, overlay, then the slot's frame, marks
        // and slug line; the sheet side's own marks last.
        for (const auto& slot : side.sheetSlots()) {
            if (auto under = layerPlacement(
                    document.underlayDocument(), ImposedWriteSnapshot::Underlay, *slot, box, move))
                out.placements.push_back(*under);
            const bool commonBack = slot->page.kind == SlotPage::CommonBack;
            plat::ImposedPlacement p;
            // A slot with neither a source page nor the common back gets document -1, yet its
            // placement is still added to carry the slot's marks.
            p.document = slot->page.kind == SlotPage::Source ? ImposedWriteSnapshot::Source
                : commonBack                                 ? ImposedWriteSnapshot::CommonBack
                                                             : -1;
            p.sourcePage = commonBack ? 0 : int(slot->page.index);
            p.box = box;
            p.transform = pageTransformForSlot(*slot) * move;
            p.clip = slot->bounds.translated(shift);
            out.placements.push_back(p);
            if (auto over
                = layerPlacement(document.overlayDocument(), ImposedWriteSnapshot::Overlay, *slot, box, move))
                out.placements.push_back(*over);
            // The page-sequence numbers are an editing aid of the preview:
            // never printed.
            std::vector<SheetSideTextRun> slug;
            SheetSideText::slugLineForSlot(slug, side, *slot);
            out.overContentShowsText = out.overContentShowsText || !slug.empty();
            // The marks go on the last placement so far, the overlay if there is one and else the
            // page, and so are drawn over both. The list cannot be empty here, as the page's
            // placement is added for every slot.
            out.placements.back().after
                = shifted(SheetSideMarks::pdfContent(SheetSideMarks::marksForSlot(side, *slot))
                        + SheetSideText::pdfContent(slug, s.textFonts.get()),
                    shift);
        }
        out.overContent
            = shifted(SheetSideMarks::pdfContent(SheetSideMarks::marksOfSheetSideItself(side)), shift);
        s.sides.push_back(std::move(out));
    }
    return { std::move(s), {} };
}

ImpositionStatus write(
    const ImposedWriteSnapshot& snapshot, const QString& path, const std::function<bool(int)>& progress)
{
    const plat::PDFResult<void> r
        = plat::writeImposedPdf(path, snapshot.documents, snapshot.sides, progress, snapshot.textFonts.get());
    if (r.ok())
        return {};
    // A cancelled write also ends in a failed status, only with its own message, so callers need
    // no separate case for it.
    if (r.failure().code == plat::PDFError::Aborted)
        return { plat::tr("Imposition", "The imposed PDF was not written: the write was cancelled.") };
    return { plat::tr("Imposition", "The imposed PDF could not be written: %1").arg(r.failure().message) };
}

} // namespace ImposedWriter

std::shared_ptr<ImposedWriteJob> ImposedWriteJob::start(
    ImposedWriteSnapshot snapshot, const QString& path, Callbacks callbacks)
{
    auto job = std::make_shared<ImposedWriteJob>();
    // The worker holds the job and owns the snapshot, so both last until the write ends even if
    // the caller drops the returned pointer.
    plat::Dispatch::global([job, snapshot = std::move(snapshot), path, callbacks]() {
        const int count = int(snapshot.sides.size());
        const ImpositionStatus status = ImposedWriter::write(snapshot, path, [&](int side) {
            // Cancelling takes effect only when the writer next reports a side.
            if (job->isCancelled())
                return false;
            if (callbacks.progress)
                plat::Dispatch::mainAsync(
                    [progress = callbacks.progress, side, count] { progress(side, count); });
            return true;
        });
        if (callbacks.finished)
            plat::Dispatch::mainAsync([finished = callbacks.finished, status] { finished(status); });
        {
            // The flag changes under the mutex so that a waiter cannot miss it between its test
            // and its sleep. The finished callback is queued before this, so a waiter knows it was
            // posted, not that it has run.
            std::lock_guard lock(job->m_mutex);
            job->m_done = true;
        }
        job->m_doneChanged.notify_all();
    });
    return job;
}

void ImposedWriteJob::waitUntilDone()
{
    std::unique_lock lock(m_mutex);
    // The condition covers spurious wake-ups and returns at once when the job is already done.
    m_doneChanged.wait(lock, [this] { return m_done; });
}
