/*
 * Brackets an import between a constructor and a destructor: the first marks the document busy,
 * shows the ribbon and opens an undo group, the second names and closes that group and ends the
 * busy state. Model changes made between the two therefore undo together. Both go through onMain,
 * so the run can live on a worker, which has to poll cancelled() itself.
 */
#include "commands/ImportRun.h"

#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/undo/UndoManager.h"

#include <QFileInfo>

namespace VRL_DocumentImports {

void onMain(const std::function<void()>& fn)
{
    // A synchronous hop from the main thread to itself would wait forever, hence the direct call.
    if (plat::Dispatch::isMainThread())
        fn();
    else
        plat::Dispatch::mainSync(fn);
}

ImportRun::ImportRun(PDFVarnelDocument& document, const QString& text, const QString& endMessage,
    std::optional<double> maximum)
    : m_document(document)
{
    onMain([&] {
        DocumentProgress* p = m_document.progress();
        p->beginLongWindedOperation();
        p->setProgressLabelEndMessage(endMessage);
        if (maximum) {
            p->setProgressLabelStartMessage(text);
            p->setProgressText(text);
            p->showProgressRibbonWithMinValue(0, *maximum, true);
        } else {
            p->setupAndShowProgressRibbonWithInitialText(text);
        }
        if (plat::UndoManager* um = m_document.undoManager())
            um->beginUndoGrouping();
    });
}

ImportRun::~ImportRun()
{
    onMain([&] {
        if (plat::UndoManager* um = m_document.undoManager()) {
            // The name is set while the group is still open; an undo or redo in progress keeps its
            // own name.
            if (!um->isUndoing() && !um->isRedoing() && !m_actionName.isEmpty())
                um->setActionName(m_actionName);
            um->endUndoGrouping();
        }
        DocumentProgress* p = m_document.progress();
        p->setProgressText(p->progressLabelEndMessage());
        p->endLongWindedOperation(true);
    });
}

bool ImportRun::cancelled() const
{
    return m_document.userCancelRequested();
}

OpenedPDF openPDF(const QString& path)
{
    OpenedPDF opened;
    QString reason;
    try {
        opened.document = VRL_PDFDocument::fromFile(path, &reason);
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    if (!opened.document) {
        opened.failure = PDFVarnelDocument::openFailureReason(path, reason);
    } else if (opened.document->isLocked()) {
        // Dropping the document leaves callers a single test: a null document means failure says
        // why.
        opened.document.reset();
        opened.failure = plat::tr(plat::kDefaultStringsTable, "Locked PDF documents cannot be imported.")
            + QLatin1Char(' ') + QStringLiteral("(%1)").arg(QFileInfo(path).fileName());
    }
    return opened;
}

} // namespace VRL_DocumentImports
