// The OCR controller of a document: the request the defaults make, its
// installation for each document, and a run of recognition over the chosen
// pages on worker threads, its end and its report. The correction mode and
// the finalisation of the results have files of their own.
#include "ocr/OcrController.h"
#include "ocr/OcrControllerSupport.h"

#include "canvas/VRL_PDFView.h"
#include "commands/DocumentTargets.h"
#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "model/OcrModel.h"
#include "model/PageDrawing.h"
#include "model/PageObject.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "ocr/OcrEngine.h"
#include "ocr/OcrExistingText.h"
#include "ocr/OcrRunReport.h"
#include "ocr/SetupOCRWindowController.h"
#include "ocr/TesseractWrapper.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFResult.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"

#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace VRL_OCRControllerSupport {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

std::atomic<int> g_wrapUpDelay { 1000 };

VRL_OCRController::SaveLocationChooser& saveLocationChooser()
{
    static VRL_OCRController::SaveLocationChooser chooser;
    return chooser;
}

void chooseWithPanel(QWidget* window, std::function<void(QString)> done)
{
    auto* panel = new plat::SavePanel(window);
    panel->setAllowedFileTypes({ QStringLiteral("public.rtf") });
    panel->beginSheet(window, [panel, done](int result) {
        const QString path = result == plat::Sheet::OK ? panel->filePath() : QString();
        panel->deleteLater();
        done(path);
    });
}

QString fill(QString format, std::initializer_list<qint64> numbers)
{
    for (const qint64 n : numbers) {
        const qsizetype i = format.indexOf(QRegularExpression(QStringLiteral("%[di]")));
        if (i < 0)
            break;
        format.replace(i, 2, QString::number(n));
    }
    return format;
}

void redraw(PDFVarnelDocument* document)
{
    if (!document)
        return;
    if (DocumentWindowController* window = VRL_DocumentTargets::windowControllerOf(*document))
        if (plat::PDFView* view = window->pdfView())
            view->viewport()->update();
}

DocumentWindowController* windowOf(PDFVarnelDocument* document)
{
    return document ? VRL_DocumentTargets::windowControllerOf(*document) : nullptr;
}

} // namespace VRL_OCRControllerSupport

using namespace VRL_OCRControllerSupport;

namespace {

std::atomic<int> g_maximumWorkers { 0 };

} // namespace

// ---- request ---------------------------------------------------------------------------------

VRL_OCRRequest VRL_OCRRequest::fromDefaults()
{
    plat::UserDefaults& d = plat::UserDefaults::standard();
    VRL_OCRRequest r;
    const QStringList languages = d.stringArrayFor(QStringLiteral("VRL_OCRActiveLanguages"));
    if (!languages.isEmpty())
        r.languages = languages;
    r.affectedPagesType = SelectedPages;
    r.filters = { { QStringLiteral("gamma"), d.doubleFor(QStringLiteral("VRL_OCRPrepGamma")) },
        { QStringLiteral("contrast"), d.doubleFor(QStringLiteral("VRL_OCRPrepContrast")) },
        { QStringLiteral("bgThreshold"), d.integerFor(QStringLiteral("VRL_OCRPrepBackgroundThreshold")) } };
    r.autoDeskew = d.boolFor(QStringLiteral("VRL_OCRAutoDeskewBeforeOCR"));
    QList<int> boxes;
    for (const auto& v : d.arrayFor(QStringLiteral("VRL_OCRDisplayBoxesToRecognize")))
        boxes << int(plat::UserDefaults::integerFromValue(v));
    if (!boxes.isEmpty())
        r.displayBoxes = boxes;
    r.allowCorrections = d.boolFor(QStringLiteral("VRL_OCRAllowCorrections"));
    r.targetOperation = int(d.integerFor(QStringLiteral("VRL_OCRTarget")));
    return r;
}

// ---- installation ----------------------------------------------------------------------------

QStringList VRL_OCRController::commandNames()
{
    return { QStringLiteral("showOCRSetup"), QStringLiteral("ocrSelectedPages"),
        QStringLiteral("finalizeOCR"), QStringLiteral("cancelOCR") };
}

VRL_OCRController::VRL_OCRController(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    setObjectName(QStringLiteral("VRL_OCRController"));
    const auto canStart = [this](plat::UserInterfaceItem&) {
        const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
        return pdf && pdf->pageCount() > 0 && !m_running && !m_finalizing && !m_ocrModeActive
            && !m_document->longWindedOperationInProgress();
    };
    // The set-up sheet collects the run's choices: the menu's page scope
    // comes from the settings, the page list's is its selected pages.
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("showOCRSetup"),
        [this](QObject*) {
            VRL_SetupOCRWindowController::showFor(
                this, int(plat::UserDefaults::standard().integerFor(QStringLiteral("VRL_OCRAffectedPages"))));
        },
        canStart);
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("ocrSelectedPages"),
        [this](QObject*) { VRL_SetupOCRWindowController::showFor(this, VRL_OCRRequest::SelectedPages); },
        canStart);
    const auto inCorrection
        = [this](plat::UserInterfaceItem&) { return m_ocrModeActive && !m_running && !m_finalizing; };
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("finalizeOCR"), [this](QObject*) { finalizeOCR(); }, inCorrection);
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("cancelOCR"), [this](QObject*) { cancelOCR(); }, inCorrection);
}

VRL_OCRController::~VRL_OCRController()
{
    // The workers give up the page in hand and leave the document alone.
    if (m_run) {
        m_run->stopped = true;
        m_run->cancel = true;
    }
}

VRL_OCRController* VRL_OCRController::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = of(document))
        return existing;
    return new VRL_OCRController(document);
}

VRL_OCRController* VRL_OCRController::of(const PDFVarnelDocument* document)
{
    return document ? document->findChild<VRL_OCRController*>(
               QStringLiteral("VRL_OCRController"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

void VRL_OCRController::installForEveryDocument()
{
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { install(d); });
}

std::shared_ptr<VRL_PDFDocument> VRL_OCRController::ocrWindowRequestsSourceDocument() const
{
    return m_document ? m_document->sourcePDFDocument() : nullptr;
}

int VRL_OCRController::maximumWorkers()
{
    if (const int set = g_maximumWorkers.load(); set > 0)
        return set;
    // A worker is one thread (the engine's own thread teams are off, see
    // VRL_EngineThreads) holding its engine and one page's pictures, about a
    // quarter of a gigabyte at the most: every core but one (kept for the
    // window), no more than one worker per half gigabyte of memory, at most 8.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const qint64 memory = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : (qint64(4) << 30);
    const int byMemory = int(std::min<qint64>(memory / (qint64(512) << 20), 8));
    return std::clamp(std::min(QThread::idealThreadCount() - 1, byMemory), 1, 8);
}

void VRL_OCRController::setMaximumWorkers(int workers)
{
    g_maximumWorkers = workers;
}

void VRL_OCRController::setSaveLocationChooser(SaveLocationChooser chooser)
{
    saveLocationChooser() = std::move(chooser);
}

void VRL_OCRController::setWrapUpDelay(int milliseconds)
{
    g_wrapUpDelay = milliseconds;
}

VRL_PDFView* VRL_OCRController::canvas() const
{
    DocumentWindowController* window = windowOf(m_document);
    return window ? dynamic_cast<VRL_PDFView*>(window->pdfView()) : nullptr;
}

// ---- the run ---------------------------------------------------------------------------------

QList<qint64> VRL_OCRController::rowsFor(int affectedPagesType) const
{
    QList<qint64> rows;
    if (!m_document)
        return rows;
    switch (affectedPagesType) {
    case VRL_OCRRequest::AllPages:
        for (qint64 i = 0; i < m_document->countOfPages(); ++i)
            rows << i;
        break;
    case VRL_OCRRequest::SelectedPages:
        rows = m_document->selectedPageIndexes();
        break;
    case VRL_OCRRequest::ShownPage:
        rows = { m_document->currentPageIndex() };
        break;
    default:
        break;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool VRL_OCRController::isScannedPage(const VRL_PDFPage& page)
{
    // Nine points spread over the page (a tenth in from its edges), each on
    // an image: a scan, whatever the images' number or text layer.
    const QRectF media = page.boundsForBox(plat::PDFDisplayBox::Media);
    if (media.isEmpty())
        return false;
    for (const double fx : { 0.1, 0.5, 0.9 })
        for (const double fy : { 0.1, 0.5, 0.9 })
            if (!page.isImageAtPoint(
                    QPointF(media.x() + fx * media.width(), media.y() + fy * media.height())))
                return false;
    return true;
}

double VRL_OCRController::recognitionScale(const VRL_PDFPage& page, unsigned factor)
{
    if (isScannedPage(page))
        return VRL_TesseractWrapper::kScaleFactor;
    return (300.0 + 150.0 * double(std::max(factor, 1u) - 1)) / 72.0;
}

bool VRL_OCRController::resolutionMattersFor(int affectedPagesType) const
{
    for (const qint64 row : rowsFor(affectedPagesType))
        if (const auto page = m_document ? m_document->objectInPagesAtIndex(row) : nullptr;
            page && !isScannedPage(*page))
            return true;
    return false;
}

bool VRL_OCRController::userDidRequestOCR(const VRL_OCRRequest& request)
{
    if (!m_document || !m_document->sourcePDFDocument() || m_running || m_finalizing
        || m_document->longWindedOperationInProgress())
        return false;
    PDFVarnelDocument& document = *m_document;
    if (document.canvasViewMode() != 0)
        document.setCanvasViewMode(0);
    m_ocrModeActive = true;
    m_lastError.clear();
    m_lastNotice.clear();
    m_targetDPIFactor = request.targetDPIFactor;
    if (m_targetDPIFactor == 0)
        m_targetDPIFactor = unsigned(std::max<qint64>(
            1, plat::UserDefaults::standard().integerFor(QStringLiteral("VRL_OCRTargetDPIFactor"))));
    m_ocrTarget = request.targetOperation;

    m_rows = rowsFor(request.affectedPagesType);

    auto run = std::make_shared<Run>();
    run->request = request;
    run->request.targetDPIFactor = m_targetDPIFactor;
    run->pdf = document.sourcePDFDocument();
    for (qint64 row : m_rows)
        if (auto page = document.objectInPagesAtIndex(row))
            run->pages << page;
    m_run = run;
    m_running = true;
    // Closing the window or quitting asks whether to stop the run (the
    // document answers "stopBusyWork" with a cancel).

    // The progress: one page turns the bar; more count two steps a page.
    DocumentProgress* progress = document.progress();
    progress->setUserCancelRequested(false);
    progress->beginLongWindedOperation();
    if (m_rows.size() == 1) {
        progress->setupAndShowProgressRibbonWithInitialText(text("OCR Page"));
    } else if (m_rows.size() < 2) {
        progress->setupAndShowProgressRibbonWithInitialText(fill(text("OCR %d pages"), { m_rows.size() }));
    } else {
        progress->setProgressText(fill(text("OCR %d pages"), { m_rows.size() }));
        progress->showProgressRibbonWithMinValue(0, 2.0 * double(m_rows.size()), true);
    }

    // The Cancel button, Edit ▸ Cancel and a closing window all raise the
    // document's cancel flag: the engines hear of it within a moment, also
    // in the middle of their pages.
    auto* watch = new QTimer(this);
    watch->setInterval(50);
    connect(watch, &QTimer::timeout, this, [this, watch, run] {
        if (!m_document || m_run != run) {
            watch->deleteLater();
            return;
        }
        if (m_document->progress()->userCancelRequested() || m_document->progress()->isClosing())
            run->cancel = true;
    });
    watch->start();

    QPointer<VRL_OCRController> self(this);
    plat::Dispatch::longJob([self, run] {
        // The job reaches the controller only on the main thread, through self.
        VRL_OCRController::runJob(self, run);
    });
    return true;
}

void VRL_OCRController::runJob(QPointer<VRL_OCRController> self, std::shared_ptr<Run> run)
{
    const qsizetype n = run->pages.size();
    std::atomic<qsizetype> next { 0 };
    std::atomic<int> counter { 0 };

    // Runs on the main thread and waits, unless the document has gone.
    const auto onMain = [self, run](const std::function<void(VRL_OCRController&)>& fn) {
        plat::Dispatch::mainSync([&] {
            if (self && self->m_document && !run->stopped)
                fn(*self);
        });
    };
    const auto problem = [run](qsizetype i, const QString& why) {
        std::lock_guard guard(run->lock);
        run->problems << fill(text("Page %d could not be recognised."), { run->pages[i]->index() + 1 })
                + (why.isEmpty() ? QString() : QStringLiteral(" ") + why);
    };

    // One page on the worker's engine: its preparation, its recognition and
    // its result, which reaches the page on the main thread. The engine is
    // made for the worker's first page and kept for the next.
    const auto recognise = [&, run](qsizetype i, std::unique_ptr<VRL_OCREngine>& engine) {
        const int number = ++counter;
        QString error;
        if (!engine)
            engine = VRL_OCREngines::factory()(run->request.languages, &error);
        if (!engine) {
            std::lock_guard guard(run->lock);
            if (run->engineError.isEmpty())
                run->engineError = error.isEmpty() ? text("Text recognition could not start.") : error;
            run->failed = true;
            return;
        }
        // Whether this page was cut short by a cancel: it then keeps nothing.
        bool stoppedHere = false;
        engine->setStopCheck([&stoppedHere, cancel = &run->cancel] {
            if (cancel->load())
                stoppedHere = true;
            return stoppedHere;
        });
        const std::shared_ptr<VRL_PDFPage> page = run->pages[i];
        QString why;
        double scale = VRL_TesseractWrapper::kScaleFactor;
        onMain([&](VRL_OCRController& c) {
            scale = recognitionScale(*page, run->request.targetDPIFactor);
            c.m_document->progress()->setProgressText(
                fill(text("OCR page %i of %i (Preparing Page)"), { number, n }));
            if (run->request.autoDeskew && !run->cancel)
                guarded(&why, [&] { c.deskewForRun(*run, page); });
        });
        std::shared_ptr<VRL_OCRPage> result;
        bool built = false;
        engine->setRenderScale(scale);
        if (!run->cancel && engine->setPage(page, 0, run->request.filters)) {
            built = true;
            onMain([&](VRL_OCRController& c) {
                DocumentProgress* progress = c.m_document->progress();
                progress->incrementProgressBy(1);
                progress->setProgressText(fill(text("OCR page %i of %i (Building Content)"), { number, n }));
            });
            // The areas of the boxes, in pixels of the media box as the page
            // shows it (turned by its rotation), from its lower-left corner.
            const double s = engine->scaleFactor();
            const QTransform shown
                = VRL_PageDrawing::displaySpaceTransform(
                      page->boundsForBox(plat::PDFDisplayBox::Media), ((page->rotation() % 360) + 360) % 360)
                * QTransform::fromScale(s, s);
            QList<QRectF> rects;
            for (const int box : run->request.displayBoxes)
                rects << shown.mapRect(page->boundsForBox(plat::PDFDisplayBox(std::clamp(box, 0, 4))));
            result = engine->extractLayoutInfoFromRects(rects);
            // Searchable pages keep their own text beside the words: what
            // is recognised on it again would be there twice.
            if (result && run->request.targetOperation == VRL_OCRRequest::Searchable
                && VRL_OCRExistingText::dropWordsOnPageText(*result, *page) > 0
                && !VRL_OCRExistingText::hasWords(*result)) {
                std::lock_guard guard(run->lock);
                run->onText.push_back(page.get());
            }
        } else if (!run->cancel) {
            why = engine->error();
            if (!why.isEmpty())
                plat::Log::warning(why);
        }
        engine->clearPage();
        if (stoppedHere)
            result.reset();
        else if (!result && !run->cancel && !why.isEmpty())
            problem(i, why);
        onMain([&](VRL_OCRController& c) {
            // A page finished counts, with a result or without.
            if (!stoppedHere)
                c.m_document->progress()->incrementProgressBy(built ? 1 : 2);
            if (!result)
                return;
            page->setOcrPageInfo(result);
            page->setRenderOCRText(false);
            redraw(c.m_document);
        });
    };

    // Each worker holds the run itself rather than reading it from this
    // frame (a copy of the pointer, kept for the worker's whole life).
    const auto work = [&, run] {
        std::unique_ptr<VRL_OCREngine> engine;
        for (;;) {
            // The cancel flag is read before each page, on the main thread
            // (where the document lives): the pages in hand are finished, the
            // next one is not started.
            bool cancel = true;
            plat::Dispatch::mainSync([&] {
                if (self && self->m_document && !run->stopped)
                    cancel = self->m_document->progress()->userCancelRequested();
            });
            if (cancel)
                run->cancel = true;
            if (run->cancel || run->failed)
                break;
            const qsizetype i = next++;
            if (i >= n)
                break;
            QString why;
            if (!guarded(&why, [&] { recognise(i, engine); })) {
                // Whatever went wrong stays with the page: it keeps no result
                // and the others go on.
                problem(i, why);
                if (engine)
                    guarded(&why, [&] { engine->clearPage(); });
            }
        }
        if (engine) {
            QString why;
            guarded(&why, [&] { engine->cleanup(); });
        }
    };

    // The job's own thread is one of the workers.
    const int workers = int(std::min<qsizetype>(maximumWorkers(), std::max<qsizetype>(n, 1)));
    std::vector<std::thread> others;
    for (int w = 1; w < workers; ++w)
        others.push_back(plat::Dispatch::thread("Recognising text", work));
    plat::Dispatch::guard("Recognising text", work);
    for (auto& other : others)
        other.join();
    onMain([&](VRL_OCRController& c) { c.endRun(run); });
}

void VRL_OCRController::deskewForRun(Run& run, const std::shared_ptr<VRL_PDFPage>& page)
{
    DeskewedPage deskew;
    deskew.page = page;
    deskew.before = page->detachedContents();
    if (const auto* shape = dynamic_cast<const VRL_Shape*>(deskew.before.get()))
        deskew.beforeAngle = shape->rotation();
    m_document->autoDeskewPages({ page }, plat::PDFDisplayBox::Media, false);
    deskew.after = page->detachedContents();
    if (const auto* shape = dynamic_cast<const VRL_Shape*>(deskew.after.get()))
        deskew.afterAngle = shape->rotation();
    if (deskew.after != deskew.before || deskew.afterAngle != deskew.beforeAngle)
        run.deskewed.push_back(std::move(deskew));
}

namespace {

void turnContents(
    const std::shared_ptr<VRL_PDFPage>& page, const std::shared_ptr<VRL_PageObject>& contents, double angle)
{
    page->setDetachedContents(contents);
    if (auto* shape = dynamic_cast<VRL_Shape*>(contents.get()))
        shape->setRotation(angle);
}

// Registers the step that puts the pages back as they were before the
// run straightened them, and whose redo straightens them again.
void registerDeskewStep(plat::UndoManager* um, PDFVarnelDocument* document, const void* target,
    std::vector<VRL_OCRController::DeskewedPage> pages, bool undo)
{
    QPointer<plat::UndoManager> manager(um);
    QPointer<PDFVarnelDocument> doc(document);
    um->registerUndo(target, [manager, doc, target, pages, undo] {
        for (auto it = pages.rbegin(); it != pages.rend(); ++it)
            turnContents(it->page, undo ? it->before : it->after, undo ? it->beforeAngle : it->afterAngle);
        if (doc)
            doc->setCanvasNeedsDisplay();
        if (manager)
            registerDeskewStep(manager, doc, target, pages, !undo);
    });
    if (!um->isUndoing() && !um->isRedoing())
        um->setActionName(text("Deskew pages"));
}

} // namespace

void VRL_OCRController::endRun(const std::shared_ptr<Run>& run)
{
    m_running = false;
    m_run.reset();
    DocumentProgress* progress = m_document->progress();
    const auto settleDeskews = [&] {
        // A page the run straightened and whose result is not kept is put
        // back as it was; the others stay straightened, as one step the user
        // can undo (which marks the document changed).
        std::vector<DeskewedPage> kept;
        for (auto it = run->deskewed.rbegin(); it != run->deskewed.rend(); ++it) {
            if (it->page->ocrPageInfo())
                kept.insert(kept.begin(), *it);
            else
                turnContents(it->page, it->before, it->beforeAngle);
        }
        if (!run->deskewed.empty())
            m_document->setCanvasNeedsDisplay();
        plat::UndoManager* um = m_document->undoManager();
        if (kept.empty())
            return;
        if (um) {
            um->beginUndoGrouping();
            registerDeskewStep(um, m_document, this, kept, true);
            um->endUndoGrouping();
        } else {
            m_document->updateChangeCount(plat::ChangeCounter::Change::Done);
        }
    };
    QStringList problems;
    {
        std::lock_guard guard(run->lock);
        problems = run->problems;
    }
    if (!run->engineError.isEmpty()) {
        // Nothing half done: the run leaves no results behind.
        for (const auto& page : run->pages)
            page->setOcrPageInfo(nullptr);
        settleDeskews();
        m_ocrModeActive = false;
        progress->setProgressText(run->engineError);
        progress->endLongWindedOperation(true);
        progress->setUserCancelRequested(false);
        reportError(run->engineError);
        emit runFinished();
        return;
    }
    const bool aborted = run->cancel || progress->userCancelRequested();
    std::vector<const VRL_PDFPage*> onTextPages;
    {
        std::lock_guard guard(run->lock);
        onTextPages = run->onText;
    }
    QStringList kept;
    QStringList dropped;
    QStringList alreadyText;
    QStringList nothingRecognised;
    for (const auto& page : run->pages) {
        const QString number = QString::number(page->index() + 1);
        const auto result = page->ocrPageInfo();
        if (result && VRL_OCRExistingText::hasWords(*result)) {
            kept << number;
        } else if (result) {
            // A page that gave no text keeps no result: it is neither
            // finalised into a page without text nor renamed.
            page->setOcrPageInfo(nullptr);
            const bool onText
                = std::find(onTextPages.begin(), onTextPages.end(), page.get()) != onTextPages.end();
            (onText ? alreadyText : nothingRecognised) << number;
        } else {
            dropped << number;
        }
    }
    settleDeskews();
    const QString noText = VRL_OCRRunReport::noTextNote(alreadyText, nothingRecognised);
    const QString cancelled = text("Text recognition was cancelled.");
    m_lastNotice = noText;
    if (aborted) {
        // Which pages the cancel left recognised, and which not.
        const QString what = !kept.isEmpty()
            ? text("Text recognition was cancelled. Pages recognised: %1. Pages not recognised: %2.")
                  .arg(kept.join(QStringLiteral(", ")),
                      dropped.isEmpty() ? text("none") : dropped.join(QStringLiteral(", ")))
            : noText.isEmpty()
            ? text("Text recognition was cancelled before a page was finished; the document is as it was.")
            : text("Text recognition was cancelled; the document is as it was.");
        m_lastNotice = noText.isEmpty() ? what : what + QLatin1Char(' ') + noText;
        plat::Log::info(m_lastNotice);
    }
    if (kept.isEmpty() && (aborted || problems.isEmpty())) {
        // Cancelled before any page gave text, or no page gave any: nothing
        // to correct or finalise, and the document is as it was.
        m_ocrModeActive = false;
        progress->setProgressText(aborted ? text("OCR aborted") : text("Finished OCR"));
        progress->endLongWindedOperation(true);
        progress->setUserCancelRequested(false);
        redraw(m_document);
        emit runFinished();
        if (!noText.isEmpty())
            reportNotice(aborted ? cancelled : VRL_OCRRunReport::noTextTitle(), m_lastNotice);
        emit finalized();
        return;
    }
    const qint64 scope = plat::UserDefaults::standard().integerFor(QStringLiteral("VRL_OCRSelectionScope"));
    if (VRL_PDFView* view = canvas())
        view->setOcrSelectionScope(scope > 0 ? scope : 2);
    if (run->request.allowCorrections)
        showOCRRibbonTab();
    if (!problems.isEmpty()) {
        // Pages that could not be recognised: the ribbon says so, not that
        // the run finished well (the alert below lists them all).
        progress->endLongWindedOperationWithError(problems.size() == 1
                ? problems.first()
                : text("%1 (and %2 more)").arg(problems.first()).arg(problems.size() - 1));
    } else {
        progress->setProgressText(aborted ? text("OCR aborted") : text("Finished OCR"));
        progress->endLongWindedOperation(true);
    }
    progress->setUserCancelRequested(false);
    emit runFinished();
    if (!problems.isEmpty())
        reportError(
            problems.join(QLatin1Char('\n')) + (noText.isEmpty() ? QString() : QLatin1Char('\n') + noText));
    else if (aborted)
        reportNotice(cancelled, m_lastNotice);
    else if (!noText.isEmpty())
        reportNotice(VRL_OCRRunReport::noTextTitle(), noText);
    if (run->request.allowCorrections) {
        followCorrections();
        setupSplitViewForOCRMode();
    } else {
        finalizeOCR();
    }
}

void VRL_OCRController::reportNotice(const QString& title, const QString& message)
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    if (!window)
        return;
    auto* alert = new plat::Alert(this);
    alert->setMessageText(title);
    alert->setInformativeText(message);
    alert->addButton(plat::Alert::localizedOK());
    alert->beginSheet(window, [alert](int) { alert->deleteLater(); });
}

void VRL_OCRController::reportError(const QString& message)
{
    m_lastError = message;
    plat::Log::warning(message);
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    if (!window)
        return;
    auto* alert = new plat::Alert(this);
    alert->setMessageText(text("Text recognition failed."));
    alert->setInformativeText(message);
    alert->addButton(plat::Alert::localizedOK());
    alert->beginSheet(window, [alert](int) { alert->deleteLater(); });
}
