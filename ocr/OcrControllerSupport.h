// Internal to the OCR controller's sources: the helpers they share and what
// a run keeps.
#pragma once

#include "ocr/OcrController.h"

#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

class DocumentWindowController;
class PDFVarnelDocument;
class QWidget;
class VRL_PDFDocument;
class VRL_PDFPage;

namespace VRL_OCRControllerSupport {

// The English text in the program's strings table.
QString text(const char* s);

// Runs fn, turning whatever it throws into a message: no exception may
// leave a worker of a run (it would end the program and every document
// open in it), nor a step a worker hands to the main thread.
template <class F> bool guarded(QString* why, F&& fn)
{
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
        *why = text("There is not enough memory.");
    } catch (const std::exception& e) {
        *why = QString::fromUtf8(e.what());
    } catch (...) {
        *why = text("An unexpected error occurred.");
    }
    plat::Log::warning(*why);
    return false;
}

// How long finished pages stay under their progress (setWrapUpDelay).
extern std::atomic<int> g_wrapUpDelay;

// The chooser of where an exported text is saved (setSaveLocationChooser),
// and the one used when none is set: a save panel.
VRL_OCRController::SaveLocationChooser& saveLocationChooser();
void chooseWithPanel(QWidget* window, std::function<void(QString)> done);

// The text with its "%d" and "%i" filled with the numbers in order.
QString fill(QString format, std::initializer_list<qint64> numbers);

// Redraws the document's page view.
void redraw(PDFVarnelDocument* document);

// The window controller that shows the document, or null.
DocumentWindowController* windowOf(PDFVarnelDocument* document);

} // namespace VRL_OCRControllerSupport

struct VRL_OCRController::Run
{
    VRL_OCRRequest request;
    std::shared_ptr<VRL_PDFDocument> pdf;
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    // Set when the document closes: nothing touches it any more.
    std::atomic<bool> stopped { false };
    // Set on the main thread when the user cancels (or the document
    // closes): the engines give up the pages in hand, whose results are
    // dropped, and no page is started.
    std::atomic<bool> cancel { false };
    // Set when an engine cannot start: no page is started.
    std::atomic<bool> failed { false };
    // Written by the workers under the lock.
    std::mutex lock;
    QString engineError;
    QStringList problems;
    // The pages whose every recognised word lay on text they already have.
    std::vector<const VRL_PDFPage*> onText;
    // The pages the run straightened (main thread only).
    std::vector<DeskewedPage> deskewed;
};
