// Writing an imposed document: the sheet sides are taken as a snapshot on
// the main thread (the pages each slot shows, where and how they are drawn,
// the sheet-side boxes) and written from it on a worker, so the imposed
// document may be laid out again meanwhile. Each source page is one Form
// XObject in the file, however many slots show it.
#pragma once

#include "imposition/ImpositionResult.h"
#include "platform/base/CancelFlag.h"
#include "platform/pdf/ImposedPdfWriter.h"
#include "platform/pdf/UnicodeTextFonts.h"

#include <QString>
#include <QTransform>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class VRL_ImposedPDFDocument;
class VRL_SheetSideSlot;
struct ImpositionSourcePage;

struct ImposedWriteSnapshot
{
    // The documents the placements draw from, by their number.
    enum Document { Source, CommonBack, Underlay, Overlay };
    std::vector<std::shared_ptr<plat::PDFDocument>> documents; // the common back's first page fills its slots
    std::vector<plat::ImposedSheetSide> sides;
    // The fonts the sides' text outside WinAnsi is shown in.
    std::shared_ptr<plat::UnicodeTextFonts> textFonts;
};

namespace ImposedWriter {

// Maps the page's user space so that the box, turned upright by the page's
// rotation, has its lower-left corner at the origin.
QTransform uprightTransform(const ImpositionSourcePage& page, qint64 box);
// The page's user space to the sheet side's: upright, scaled, aligned,
// turned when the slot is flipped and shifted by creep.
QTransform pageTransformForSlot(const VRL_SheetSideSlot& slot);
// The same without the first step: from the upright box of the slot's page
// (lower-left corner at the origin) to the sheet side. Underlay and overlay
// pages are placed by it.
QTransform placementForSlot(const VRL_SheetSideSlot& slot);
// The document's sheet sides as they are now (main thread).
ImpositionResult<ImposedWriteSnapshot> snapshot(const VRL_ImposedPDFDocument& document);
// Writes a snapshot (any thread). progress gets each sheet side's index
// before it is written and cancels the write by answering false.
ImpositionStatus write(
    const ImposedWriteSnapshot& snapshot, const QString& path, const std::function<bool(int)>& progress = {});

} // namespace ImposedWriter

// A write in the background: progress and the end are told on the main thread.
class ImposedWriteJob
{
public:
    struct Callbacks
    {
        std::function<void(int side, int count)> progress;
        std::function<void(const ImpositionStatus&)> finished;
    };
    static std::shared_ptr<ImposedWriteJob> start(
        ImposedWriteSnapshot snapshot, const QString& path, Callbacks callbacks);

    void cancel() { m_cancel.cancel(); }
    bool isCancelled() const { return m_cancel.isCancelled(); }
    // Blocks until the worker is done (its callbacks may still be queued).
    void waitUntilDone();

private:
    plat::CancelFlag m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
};
