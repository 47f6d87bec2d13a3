// The window state a document keeps from one opening of its file to the
// next: written when its window closes, applied and deleted when the file
// opens again.
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowStateCache.h"

#include "model/VRL_PDFDocument.h"

#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/ResponderChain.h"

#include <QColor>
#include <QVariant>

#include <QMainWindow>
#include <QPointer>
#include <algorithm>

QString PDFVarnelDocument::bookmarkFolderPath()
{
    return VRL_WindowStateCache::defaultFolder();
}

// Null when no window controller of this type exists. The window may not be loaded yet, which
// callers test for themselves.
DocumentWindowController* PDFVarnelDocument::documentWindow() const
{
    for (plat::WindowController* wc : windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc))
            return window;
    return nullptr;
}

std::optional<QString> PDFVarnelDocument::UUIDForSavedBookmark()
{
    if (!fileUrl().isLocalFile())
        return std::nullopt;
    VRL_WindowStateCache cache(bookmarkFolderPath());
    return cache.saveBookmark(fileUrl());
}

// Archives the document's own state first, then the page view's: through the canvas's function if
// one is set, else straight from a loaded window's view. With neither, only the document's part is
// kept. A file that is not local or has no identifier writes nothing.
void PDFVarnelDocument::cacheWindowRestorationDataWithUUID(const std::optional<QString>& uuid)
{
    if (!fileUrl().isLocalFile() || !uuid || uuid->isEmpty())
        return;
    plat::KeyedArchiver coder;
    encodeRestorableState(coder);
    if (m_canvas.encodeRestorableState) {
        m_canvas.encodeRestorableState(coder);
    } else if (DocumentWindowController* window = documentWindow();
               window && window->isWindowLoaded() && window->pdfView()) {
        DocumentWindowController::encodePageViewState(*window->pdfView(), coder);
    }
    const plat::PlistWriteResult data = coder.archivedData();
    // An archive that is invalid or failed to encode is dropped whole, so a partly encoded state
    // does not reach the cache.
    if (!coder.isValid() || !data.ok()) {
        plat::Log::warning(QStringLiteral("Could not write window restoration data to disk."));
        return;
    }
    VRL_WindowStateCache(bookmarkFolderPath()).writeState(*uuid, data.bytes);
}

void PDFVarnelDocument::documentDidUnlock(plat::PDFDocument& document)
{
    // Both sides are compared as base-class pointers. With no source PDF that pointer is null,
    // matches nothing, and the call returns.
    if (&document != static_cast<plat::PDFDocument*>(sourcePDFDocument().get()))
        return;
    QPointer<PDFVarnelDocument> self(this);
    plat::Dispatch::mainAsync([self] {
        if (!self)
            return;
        emit self->pdfDidUnlock();
        // What opening a readable file does with its pages happens now: its
        // rotated pages are shown upright.
        self->pagesBecameReadable();
    });
}

void PDFVarnelDocument::cacheWindowStateOnClose()
{
    if (!fileUrl().isLocalFile())
        return;
    cacheWindowRestorationDataWithUUID(UUIDForSavedBookmark());
}

// myRestoreStateWithCoder reads back by these key names, so a renamed key must change in both.
// "drawPagesMirrored" is written each time: the restore takes its absence to mean that no document
// state was archived. Without a loaded window an empty frame is stored.
void PDFVarnelDocument::encodeRestorableState(plat::KeyedArchiver& coder)
{
    DocumentWindowController* window = documentWindow();
    if (window && window->isWindowLoaded())
        window->encodeRestorableState(coder);
    else
        coder.encodeRect(QRectF(), QStringLiteral("windowFrame"));
    const VRL_GridSettings grid = gridSettings();
    coder.encodeBool(drawPagesMirrored(), QStringLiteral("drawPagesMirrored"));
    coder.encodeBool(grid.showGrid, QStringLiteral("showGrid"));
    coder.encodeBool(grid.snapToGrid, QStringLiteral("snapToGrid"));
    coder.encodeBool(grid.gridOnTop, QStringLiteral("gridOnTop"));
    coder.encodeSize(grid.size, QStringLiteral("gridSize"));
    coder.encodePoint(grid.offset, QStringLiteral("gridOffset"));
    coder.encodeInt64(qint64(grid.stepsHorizontal), QStringLiteral("gridStepsHorizontal"));
    coder.encodeInt64(qint64(grid.stepsVertical), QStringLiteral("gridStepsVertical"));
    coder.encodeObject(QVariant::fromValue(grid.stepColor), QStringLiteral("gridStepColor"));
    coder.encodeObject(QVariant::fromValue(grid.sizeColor), QStringLiteral("gridSizeColor"));
    coder.encodeBool(m_working.showMeasurements, QStringLiteral("showMeasurements"));
    coder.encodeBool(m_working.showAnnotationOrder, QStringLiteral("showAnnotationOrder"));
    coder.encodeInt64(qint64(m_working.onScreenDisplayBoxes), QStringLiteral("onScreenDisplayBoxes"));
    coder.encodeBool(measurementsWindowShown(), QStringLiteral("isShowingMeasurementsWindow"));
}

bool PDFVarnelDocument::restoreCachedWindowRestorationState()
{
    // Tested before the cache is read, so an opening that skips the restore here leaves the entry
    // in place for the next one.
    if (plat::ModifierKeys::isKeyDown(plat::ModifierKeys::Shift | plat::ModifierKeys::Option))
        return false;
    VRL_WindowStateCache cache(bookmarkFolderPath());
    const std::optional<VRL_WindowStateCache::Entry> entry = cache.findEntry(fileUrl());
    if (!entry)
        return false;
    // Without its archive an entry is of no use: it goes.
    const std::optional<QByteArray> data = cache.readState(*entry);
    bool applied = false;
    if (data) {
        plat::KeyedUnarchiver coder(*data);
        if (coder.isValid()) {
            // The flag tells myRestoreStateWithCoder that this is the document's own restore, not
            // the system's. It has to be down again before a system restore arrives, or that one
            // would not be recorded.
            m_performingPrivateRestore = true;
            if (m_canvas.restoreState) {
                m_canvas.restoreState(coder);
            } else if (DocumentWindowController* window = documentWindow();
                       window && window->isWindowLoaded() && window->pdfView()) {
                DocumentWindowController::restorePageViewState(*window->pdfView(), coder);
            }
            myRestoreStateWithCoder(coder);
            m_performingPrivateRestore = false;
            applied = true;
        } else {
            plat::Log::warning(
                QStringLiteral("Window restoration data could not be read: %1").arg(coder.errorString()));
        }
    }
    // The entry goes whether or not its state could be applied, so a state is used once and an
    // unreadable one is not tried again. The result tells the two cases apart.
    cache.removeEntry(*entry);
    return applied;
}

void PDFVarnelDocument::myRestoreStateWithCoder(plat::KeyedUnarchiver& coder)
{
    const auto has = [&](const char* key) { return coder.containsValueForKey(QLatin1String(key)); };
    // A call outside the private restore marks the system restore as done, and nothing here clears
    // the mark. The frame below is therefore applied only by a private restore that no system
    // restore came before: in a system restore the flag is already true by then, and in a later
    // private one it still is.
    if (!m_performingPrivateRestore && !m_performedSystemRestore)
        m_performedSystemRestore = true;
    // A window that is not loaded counts as none from here on; the document's settings are
    // restored all the same.
    DocumentWindowController* window = documentWindow();
    if (window && !window->isWindowLoaded())
        window = nullptr;
    if (!m_performedSystemRestore && window)
        window->restoreWindowFrame(coder);
    if (!has("drawPagesMirrored"))
        return;

    // The grid values apply as read: a missing key reads as off or zero.
    const bool mirrored = coder.decodeBool(QStringLiteral("drawPagesMirrored"));
    if (mirrored != drawPagesMirrored())
        setDrawPagesMirrored(mirrored);
    VRL_GridSettings grid = gridSettings();
    grid.showGrid = coder.decodeBool(QStringLiteral("showGrid"));
    grid.snapToGrid = coder.decodeBool(QStringLiteral("snapToGrid"));
    grid.gridOnTop = coder.decodeBool(QStringLiteral("gridOnTop"));
    grid.size = coder.decodeSize(QStringLiteral("gridSize"));
    grid.offset = coder.decodePoint(QStringLiteral("gridOffset"));
    // Negative counts are raised to 0 before the conversion: -1 would turn into
    // 18446744073709551615 steps.
    grid.stepsHorizontal
        = quint64(std::max<qint64>(0, coder.decodeInt64(QStringLiteral("gridStepsHorizontal"))));
    grid.stepsVertical = quint64(std::max<qint64>(0, coder.decodeInt64(QStringLiteral("gridStepsVertical"))));
    setGridSettings(grid);
    // From here on a missing key keeps the present value, unlike the grid's keys.
    if (has("showMeasurements"))
        m_working.showMeasurements = coder.decodeBool(QStringLiteral("showMeasurements"));

    if (window)
        window->restoreListsAndPanes(coder);

    if (has("showAnnotationOrder"))
        m_working.showAnnotationOrder = coder.decodeBool(QStringLiteral("showAnnotationOrder"));
    // Only the four lowest bits are kept: a stored 0x13 becomes 0x3.
    if (has("onScreenDisplayBoxes"))
        m_working.onScreenDisplayBoxes
            = quint64(coder.decodeInt64(QStringLiteral("onScreenDisplayBoxes"))) & 0xF;

    if (window)
        window->restoreThumbnailsAndOutline(coder);
    setCanvasNeedsDisplay();

    // The measurements panel comes back once the window is set up. The
    // command turns the flag over as it shows the panel: the flag then says
    // again what the window shows.
    if (has("isShowingMeasurementsWindow")
        && coder.decodeBool(QStringLiteral("isShowingMeasurementsWindow"))) {
        // The state is asked for again when the block runs, since the document may have closed or
        // the panel opened by then. The command is a toggle, so it must not run when the panel is
        // already shown.
        QPointer<PDFVarnelDocument> self(this);
        plat::Dispatch::mainAsync([self] {
            if (!self || self->isBeingDestroyed() || self->measurementsWindowShown())
                return;
            DocumentWindowController* window = self->documentWindow();
            if (!window || !window->isWindowLoaded() || !window->pdfView())
                return;
            plat::ResponderChain::perform(self, QStringLiteral("toggleShowMeasurements"));
            // The pointer is tested once more because the command runs other code, which could end
            // the document.
            if (self && self->measurementsWindowShown())
                self->m_working.showMeasurements = true;
        });
    }
}

// Without a function set to answer, the panel counts as not shown.
bool PDFVarnelDocument::measurementsWindowShown() const
{
    return m_editing.measurementsWindowShown && m_editing.measurementsWindowShown();
}
