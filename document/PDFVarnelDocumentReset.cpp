// The reset: the document's PDF written to a temporary file and read back as
// the document's PDF, after page-changing operations (normalising rotated
// pages, resizing pages, scanning).
#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PageUpright.h"
#include "platform/pdfview/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QFile>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

using VRL_DocumentStrings::text;

// Removes the files when it goes out of scope, however the reset ends.
class TemporaryFiles
{
public:
    TemporaryFiles() = default;
    ~TemporaryFiles()
    {
        // A path whose file was never created does no harm: QFile::remove just returns false for
        // it.
        for (const QString& path : m_paths)
            QFile::remove(path);
    }
    // A copy would hold the same paths and delete the files when it died, while the first holder
    // still counted on them.
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;
    // The path is noted before the file exists, so a write that breaks off halfway is cleaned up
    // too. Returning it lets the caller register and use it in one expression.
    QString add(const QString& path)
    {
        m_paths << path;
        return path;
    }

private:
    QStringList m_paths;
};

// A fresh UUID for each call keeps file names from colliding when two resets share the folder.
QString newName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Takes the PDF out of each loaded window, so that no view shows it while it is written and
// swapped. showPDFInWindows() gives the windows a PDF again, so each way out of the reset has to
// reach it.
void PDFVarnelDocument::detachCanvas()
{
    for (plat::WindowController* wc : windowControllers()) {
        auto* window = qobject_cast<DocumentWindowController*>(wc);
        if (window && window->isWindowLoaded() && window->pdfView()) {
            // Where it was, for when it gets the PDF back.
            window->keepPageViewPlace();
            window->pdfView()->setDocument(nullptr);
        }
    }
}

// Runs the reset and also shows a failure to the user. The message is queued, so a worker calling
// this does not wait for it; the QPointer covers a document closed before it appears. The error is
// returned as well, for the caller to stop on, not to present again.
plat::Error PDFVarnelDocument::resetSourceDocumentBySavingAndReadingBackIn(
    const QString& progressMessage, const QString& completionMessage, const QString& failureText)
{
    const plat::Error error = resetSourceDocument(progressMessage, completionMessage, failureText);
    if (!error.isNull()) {
        QPointer<PDFVarnelDocument> self(this);
        plat::Dispatch::mainAsync([self, error] {
            if (self)
                self->presentError(error);
        });
    }
    return error;
}

// Works in stages: busy state and names, write, read-back, hand-over. Until the hand-over the
// document still owns its old PDF, so a failure in an earlier stage just shows that one again. It
// can run on a worker, as steps touching windows or the model go through mainSync. A null error
// means success.
plat::Error PDFVarnelDocument::resetSourceDocument(
    const QString& progressMessage, const QString& completionMessage, const QString& failureText)
{
    // This reference keeps the old PDF alive to the end, even after the document has let go of it.
    const std::shared_ptr<VRL_PDFDocument> old = sourcePDFDocument();
    if (!old)
        return plat::Error(QStringLiteral("PDF Varnel"), -1, failureText, text("The document has no PDF."));

    // Busy, the canvas detached and the names kept, on the main thread.
    bool began = false;
    // Kept by page index, to be put on the new pages later. A missing page adds empty strings, so
    // the positions still match.
    QStringList names, labels;
    qint64 count = 0;
    plat::Dispatch::mainSync([&] {
        // A caller may already have begun an operation. Then began stays false, and finish() wraps
        // up the ribbon but leaves ending the operation to that caller.
        if (!m_progress->longWindedOperationInProgress()) {
            m_progress->beginLongWindedOperation();
            began = true;
            // Written and read back whole, or not at all: nothing to stop.
            m_progress->setCancellable(false);
        }
        detachCanvas();
        count = old->pageCount();
        for (qint64 i = 0; i < count; ++i) {
            const auto page = old->varnelPageAtIndex(i);
            names << (page ? page->privSourceName() : QString());
            labels << (page ? page->privateLabel() : QString());
        }
        m_progress->setProgressLabelStartMessage(progressMessage);
        m_progress->setProgressLabelEndMessage(completionMessage);
        m_progress->setProgressText(progressMessage);
        m_progress->showProgressRibbonWithMinValue(0, double(count), true);
    });
    // Every return after the busy state has begun must pass through here, or the document stays
    // busy. On failure it puts the old PDF back in the windows; on success the hand-over has
    // already shown the new one.
    auto finish = [&](bool ok) {
        plat::Dispatch::mainSync([&] {
            if (!ok)
                showPDFInWindows();
            m_progress->setProgressText(ok ? completionMessage : QString());
            if (began)
                m_progress->endLongWindedOperation(true);
            else
                m_progress->wrapUpProgressRibbon();
        });
    };
    auto failure = [&](const QString& description, const QString& reason) {
        finish(false);
        return plat::Error(QStringLiteral("PDF Varnel"), -1, description, reason);
    };

    TemporaryFiles temporary;
    const QString folder = plat::Paths::tempFolder(QStringLiteral("com.Ostrelle.PDFVarnel"));
    // The page state file: a probe that the folder takes files.
    {
        const QString statePath = folder.isEmpty()
            ? QString()
            : temporary.add(folder + QLatin1Char('/') + newName() + QStringLiteral("data.varnel"));
        QFile state(statePath);
        if (statePath.isEmpty() || !state.open(QIODevice::WriteOnly))
            return failure(
                failureText + QLatin1Char(' ') + text("(Could not write temporary page state data)"),
                text("The temporary folder cannot take files."));
    }
    const QString pdfPath = temporary.add(folder + QLatin1Char('/') + newName() + QStringLiteral(".pdf"));

    // The write: every page drawn into the copy, the progress following it.
    auto& center = plat::NotificationCenter::defaultCenter();
    // Page indexes start at 0 and the ribbon runs from 0 to count, hence the + 1: with 10 pages,
    // index 0 shows 1 and index 9 shows 10.
    const auto token
        = center.addObserver(static_cast<const void*>(nullptr), plat::PDFNotification::DidBeginPageWrite,
            static_cast<const plat::PDFDocument*>(old.get()), [this](const plat::Notification& n) {
                m_progress->setProgressValue(
                    double(n.userInfo.value(plat::PDFNotification::PageIndexKey).toLongLong() + 1));
            });
    QString layerReason;
    bool written = false;
    {
        // The copy is read back at once and removed: no protection on it
        // (the document keeps its own, see m_sourceWasEncrypted).
        const plat::PDFWriteOptions options;
        const plat::ReplacingPagesScope replacing;
        // Put back to what it was, not to false, as a caller may have set it already.
        const bool wasExternal = renderTargetIsExternal();
        setRenderTargetIsExternal(true);
        // An exception leaving here would skip restoring the flag, removing the observer and
        // ending the busy state, so it becomes an ordinary failure with its text as the reason.
        try {
            written = old->writeToFile(pdfPath, options, &layerReason);
        } catch (const std::exception& e) {
            written = false;
            layerReason = QString::fromUtf8(e.what());
        }
        setRenderTargetIsExternal(wasExternal);
    }
    center.removeObserver(token);
    if (!written)
        return failure(failureText,
            text("The document could not be written to a temporary file (%1).").arg(layerReason));

    // The read-back, kept in memory: the temporary file goes at the end.
    std::shared_ptr<VRL_PDFDocument> fresh;
    {
        QFile f(pdfPath);
        QString reason;
        if (f.open(QIODevice::ReadOnly)) {
            try {
                fresh = VRL_PDFDocument::fromData(f.readAll(), &reason);
            } catch (const std::exception& e) {
                fresh.reset();
                reason = QString::fromUtf8(e.what());
            }
        }
        // Names and labels go back by index, so a copy with a different number of pages is
        // refused.
        if (!fresh || fresh->pageCount() != count)
            return failure(failureText,
                text("The temporary copy of the document could not be read back (%1).").arg(reason));
    }

    // The hand-over, on the main thread.
    plat::Dispatch::mainSync([&] {
        old->cancelFindString();
        old->cancelFindAnnotationString();
        if (m_editing.clearActiveObject)
            m_editing.clearActiveObject();
        // The active object, selection and search results may refer to the old PDF's pages, so
        // they go before the swap.
        m_activeObject = {};
        m_selection.clear();
        clearAnnotationSearchResults();
        // The larger count survives repeated resets: 2 pages lost at first stay 2 when the next
        // reset finds 0 for the copy. This and the next line must read the old PDF before it is
        // replaced.
        m_pagesLostOnLoadOfFile = std::max(m_pagesLostOnLoadOfFile, old->pagesLostOnLoad());
        // Once true it stays true, because the unprotected copy can no longer tell.
        m_sourceWasEncrypted = m_sourceWasEncrypted || old->isEncrypted();
        setSourcePDFDocument(fresh);
        qint64 i = 0;
        for (const std::shared_ptr<VRL_PDFPage>& page : *fresh) {
            if (page) {
                page->finishSetup();
                if (i < names.size()) {
                    page->setPrivSourceName(names.at(i));
                    page->setPrivateLabel(labels.at(i));
                }
            }
            // Counted for a missing page too, or later pages would get their neighbour's name and
            // label.
            ++i;
        }
        // Undo steps hold pages and indexes of the old PDF; running one now would bring old pages
        // into the new one.
        if (undoManager())
            undoManager()->removeAllActions();
        updateChangeCount(plat::ChangeCounter::Change::Done);
        // The page count was checked to be equal, so no page-number notification is due.
        pagesDidChange(false);
        showPDFInWindows();
    });
    finish(true);
    return {};
}
