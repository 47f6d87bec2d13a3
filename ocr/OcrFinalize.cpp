// The end of an OCR run's results: finalising them into the pages (as
// recognised text over the page or as pages made anew for the target),
// exporting the recognised text as RTF, and cancelling a run.
#include "ocr/OcrController.h"
#include "ocr/OcrControllerSupport.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "model/OcrModel.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/pdf/PageUpright.h"
#include "platform/text/Rtf.h"
#include "platform/undo/ChangeCounter.h"
#include "platform/undo/UndoManager.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

using namespace VRL_OCRControllerSupport;

QList<std::shared_ptr<VRL_PDFPage>> VRL_OCRController::pagesWithResults() const
{
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    if (!m_document)
        return pages;
    for (qint64 i = 0; i < m_document->countOfPages(); ++i)
        if (auto page = m_document->objectInPagesAtIndex(i); page && page->ocrPageInfo())
            pages << page;
    return pages;
}

void VRL_OCRController::finalizeOCR()
{
    if (!m_document || m_running || m_finalizing)
        return;
    hideSplitViewForOCRMode();
    switch (m_ocrTarget) {
    case VRL_OCRRequest::Searchable:
    case VRL_OCRRequest::TextOnly:
        redoDocumentPagesForOCRTarget(m_ocrTarget);
        break;
    case VRL_OCRRequest::RichText:
        // The pages stay as they are: once the text is written, the
        // corrections' steps go with the results and the rest of the
        // history stays (see exportOCRTextToRTF).
        exportOCRTextToRTF();
        return;
    default:
        putAwayOCRRibbonTab();
        m_ocrModeActive = false;
        noteCorrectionTargets();
        dropCorrectionSteps();
        emit finalized();
        break;
    }
}

void VRL_OCRController::startFinalizeProgress(qsizetype count)
{
    DocumentProgress* progress = m_document->progress();
    progress->beginLongWindedOperation();
    if (count == 1) {
        progress->setupAndShowProgressRibbonWithInitialText(text("Finalize Page"));
    } else {
        progress->setProgressText(fill(text("Finalizing %d pages"), { count }));
        progress->showProgressRibbonWithMinValue(0, double(std::max<qsizetype>(count, 1)), true);
    }
}

void VRL_OCRController::endFinalize()
{
    m_finalizing = false;
    m_ocrModeActive = false;
    m_run.reset();
    DocumentProgress* progress = m_document->progress();
    progress->endLongWindedOperation(true);
    progress->setUserCancelRequested(false);
    // The corrections go with the results they corrected; the rest of the
    // history stays, the new pages' step on top.
    dropCorrectionSteps();
    redraw(m_document);
    emit finalized();
}

void VRL_OCRController::redoDocumentPagesForOCRTarget(int target)
{
    const QList<std::shared_ptr<VRL_PDFPage>> pages = pagesWithResults();
    m_finalizing = true;
    m_lastError.clear();
    startFinalizeProgress(pages.size());
    auto run = std::make_shared<Run>();
    run->pdf = m_document->sourcePDFDocument();
    m_run = run;
    QPointer<VRL_OCRController> self(this);
    plat::Dispatch::longJob([self, run, pages, target] {
        const qsizetype m = pages.size();
        QStringList problems;
        bool changed = false;
        std::vector<std::pair<std::shared_ptr<VRL_PDFPage>, std::shared_ptr<VRL_PDFPage>>> made;
        const auto onMain = [&](const std::function<void(VRL_OCRController&)>& fn) {
            plat::Dispatch::mainSync([&] {
                if (self && self->m_document && !run->stopped)
                    fn(*self);
            });
        };
        // The Cancel button, Edit ▸ Cancel and Escape stop the run before
        // its next page: no page is replaced, the results and the correction
        // pane stay for the user to finalise later.
        bool cancelled = false;
        // The copies share what the pages share (a scan's one image, its
        // fonts): the new pages bring one copy of each, not one per page.
        const plat::SharedUprightCopies sharedCopies;
        for (qsizetype i = 0; i < m && !run->stopped; ++i) {
            const std::shared_ptr<VRL_PDFPage>& page = pages[i];
            onMain(
                [&](VRL_OCRController& c) { cancelled = c.m_document->progress()->userCancelRequested(); });
            if (cancelled)
                break;
            onMain([&](VRL_OCRController& c) {
                // The bar already runs from 0 to m (startFinalizeProgress);
                // showing the ribbon again would leave it up after the end.
                DocumentProgress* progress = c.m_document->progress();
                progress->setProgressValue(double(i + 1));
                progress->setProgressText(fill(text("Finalizing page %i of %i"), { i + 1, m }));
            });
            const std::shared_ptr<VRL_OCRPage> result = page->ocrPageInfo();
            const QString pageName = QString::number(page->index() + 1);
            // A page of no words would gain nothing (text-only: it would be
            // blank): the page stays.
            if (!result || result->lines().empty()) {
                problems << fill(
                    text("Page %d: no text was recognised; the page was kept."), { page->index() + 1 });
                continue;
            }
            // The page keeps what it is made of (its images at their own
            // resolution and encoding, its text and drawings) and gets the
            // words as invisible text beneath it, or, text-only, in their
            // place. A deskew made by the run is drawn turned, from the same
            // content: no image is made anew.
            std::shared_ptr<VRL_PDFPage> finished;
            QString why;
            {
                const bool wasRendering = page->renderOCRText();
                const bool wasFinalizing = page->finalizingOCR();
                const bool wasHiding = page->hideOriginalPage();
                guarded(&why, [&] {
                    page->setRenderOCRText(true);
                    page->setFinalizingOCR(true);
                    page->setHideOriginalPage(target == VRL_OCRRequest::TextOnly);
                    // The copy takes what the page draws (the words) into its
                    // own content.
                    finished = VRL_PDFPage::cast(plat::uprightCopyOfPage(*page));
                });
                page->setRenderOCRText(wasRendering);
                page->setFinalizingOCR(wasFinalizing);
                page->setHideOriginalPage(wasHiding);
            }
            if (!finished) {
                problems << fill(text("Page %d could not be finalised; the page was kept."),
                                { page->index() + 1 })
                        + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QStringLiteral(")"));
                continue;
            }
            finished->setSourceName(text("OCR"));
            made.emplace_back(page, finished);
        }
        if (!cancelled)
            onMain(
                [&](VRL_OCRController& c) { cancelled = c.m_document->progress()->userCancelRequested(); });
        if (cancelled) {
            onMain([&](VRL_OCRController& c) {
                for (const auto& page : pages)
                    page->setFinalizingOCR(false);
                c.m_finalizing = false;
                c.m_run.reset();
                DocumentProgress* progress = c.m_document->progress();
                progress->setProgressText(text("Cancelled"));
                progress->endLongWindedOperation(true);
                progress->setUserCancelRequested(false);
                c.setupSplitViewForOCRMode();
                c.showOCRRibbonTab();
                redraw(c.m_document);
            });
            return;
        }
        onMain([&](VRL_OCRController& c) {
            PDFVarnelDocument& document = *c.m_document;
            const auto pdf = document.sourcePDFDocument();
            plat::UndoManager* um = document.undoManager();
            // The pages are replaced together, as one step the user can undo
            // (which marks the document changed).
            if (um && !made.empty())
                um->beginUndoGrouping();
            for (const auto& [page, finished] : made) {
                QString why;
                guarded(&why, [&, &page = page, &finished = finished] {
                    const qint64 k = pdf ? pdf->indexForPage(page.get()) : plat::PDFNotFound;
                    if (k == plat::PDFNotFound)
                        return;
                    // The page shown stays shown through its replacement.
                    const bool shown = document.currentPageIndex() == k;
                    document.moveObjectOutOfPagesAtIndex(k);
                    document.moveObjectIntoPagesAtIndex(finished, k);
                    if (pdf->indexForPage(finished.get()) == plat::PDFNotFound) {
                        // The new page could not come in: the old one goes back.
                        if (pdf->indexForPage(page.get()) == plat::PDFNotFound)
                            document.moveObjectIntoPagesAtIndex(page, k);
                        problems << fill(
                            text("Page %d could not be replaced; the page was kept."), { k + 1 });
                        return;
                    }
                    changed = true;
                    if (VRL_PDFView* view = shown ? c.canvas() : nullptr)
                        view->goToPage(finished);
                });
                if (!why.isEmpty())
                    problems << fill(text("Page %d could not be replaced; the page was kept."),
                                    { page->index() + 1 })
                            + QStringLiteral(" (") + why + QStringLiteral(")");
            }
            if (um && !made.empty()) {
                um->setActionName(
                    target == VRL_OCRRequest::TextOnly ? text("Text-Only Pages") : text("Searchable Pages"));
                um->endUndoGrouping();
            }
            // What could not be finalised loses its result with the mode.
            for (const auto& page : pages) {
                page->setOcrPageInfo(nullptr);
                page->setRenderOCRText(false);
                page->setFinalizingOCR(false);
            }
            if (changed && !um)
                c.m_document->updateChangeCount(plat::ChangeCounter::Change::Done);
            c.m_ocrModeActive = false;
            // The finished pages stay under their progress for a moment
            // before the ribbons go and the document is free again.
            QTimer::singleShot(g_wrapUpDelay.load(), &c, [&c, problems] {
                c.putAwayOCRRibbonTab();
                c.endFinalize();
                if (!problems.isEmpty())
                    c.reportError(problems.join(QLatin1Char('\n')));
            });
        });
    });
}

void VRL_OCRController::exportOCRTextToRTF()
{
    const QList<std::shared_ptr<VRL_PDFPage>> pages = pagesWithResults();
    m_finalizing = true;
    m_lastError.clear();
    // The text, each run in its recognised font.
    auto document = std::make_shared<QTextDocument>();
    QTextCursor cursor(document.get());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            cursor.insertText(QStringLiteral("\n\n"));
        const plat::AttributedString t = pages[i]->ocrPageInfo()->text();
        qsizetype covered = 0;
        for (const auto& run : t.runs) {
            if (run.location > covered)
                cursor.insertText(t.string.mid(covered, run.location - covered), QTextCharFormat());
            QTextCharFormat format;
            format.setFont(VRL_OCRText::font(run.attributes));
            cursor.insertText(t.string.mid(run.location, run.length), format);
            covered = run.location + run.length;
        }
        if (covered < t.string.size())
            cursor.insertText(t.string.mid(covered), QTextCharFormat());
    }
    QPointer<VRL_OCRController> self(this);
    const auto chooser = saveLocationChooser() ? saveLocationChooser() : SaveLocationChooser(chooseWithPanel);
    chooser(m_document->windowForSheet(), [self, pages, document](const QString& path) {
        if (!self)
            return;
        self->m_finalizing = false;
        // A cancelled panel or a failed write keeps the results: the
        // correction pane comes back, where the user may finalise again or
        // cancel.
        const auto backToCorrections = [&] {
            self->setupSplitViewForOCRMode();
            self->showOCRRibbonTab();
        };
        if (path.isEmpty()) {
            backToCorrections();
            return;
        }
        QString error;
        if (!plat::text::RtfWriter::writeFile(*document, path, &error)) {
            backToCorrections();
            self->reportError(text("The text could not be written to %1.").arg(path)
                + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
            return;
        }
        self->noteCorrectionTargets();
        for (const auto& page : pages)
            page->setOcrPageInfo(nullptr);
        self->putAwayOCRRibbonTab();
        self->m_ocrModeActive = false;
        self->dropCorrectionSteps();
        emit self->finalized();
    });
}

void VRL_OCRController::cancelOCR()
{
    if (!m_document || m_running || m_finalizing)
        return;
    hideSplitViewForOCRMode();
    noteCorrectionTargets();
    for (qint64 i = m_document->countOfPages(); i-- > 0;)
        if (auto page = m_document->objectInPagesAtIndex(i))
            page->setOcrPageInfo(nullptr);
    putAwayOCRRibbonTab();
    m_ocrModeActive = false;
    redraw(m_document);
    // The corrections go with the results they corrected: the document and
    // its undo history are as they were before the run.
    dropCorrectionSteps();
    emit finalized();
}
