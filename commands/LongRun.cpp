/*
 * Ties a long operation's ribbon, busy state and, for imports, undo group to the lifetime of one
 * object. What the worker reports along the way, by polling cancelled() or through watchFailures,
 * is only remembered; the destructor turns it into one ending. An exception comes first, then
 * failures, then a cancel, then the end message.
 */
#include "commands/LongRun.h"

#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/undo/UndoManager.h"

#include <algorithm>
#include <exception>

void VRL_LongRun::onMain(const std::function<void()>& fn)
{
    if (plat::Dispatch::isMainThread())
        fn();
    else
        plat::Dispatch::mainSync(fn);
}

VRL_LongRun::VRL_LongRun(PDFVarnelDocument& document, Kind kind, const QString& text,
    const QString& endMessage, std::optional<double> maximum)
    : m_document(document)
    , m_kind(kind)
    , m_exceptionsAtStart(std::uncaught_exceptions())
{
    onMain([&] {
        DocumentProgress* p = m_document.progress();
        p->beginLongWindedOperation();
        p->setProgressLabelEndMessage(endMessage);
        if (maximum) {
            p->setProgressLabelStartMessage(text);
            p->setProgressText(text);
            // A run with nothing to count passes 0 and still gets a bar from 0 to 1, not one of
            // zero length.
            p->showProgressRibbonWithMinValue(0, std::max(*maximum, 1.0), m_kind == Kind::Import);
        } else {
            p->setupAndShowProgressRibbonWithInitialText(text);
        }
        if (plat::UndoManager* um = m_document.undoManager(); um && m_kind == Kind::Import)
            um->beginUndoGrouping();
    });
}

VRL_LongRun::~VRL_LongRun()
{
    // Comparing counts, not testing for any exception, keeps a run made during another's unwinding
    // correct: 1 at the start and 1 at the end is a normal finish. It is read here because the
    // count belongs to the current thread, and the lambda may run on another.
    const bool thrown = std::uncaught_exceptions() > m_exceptionsAtStart;
    onMain([&] {
        if (plat::UndoManager* um = m_document.undoManager(); um && m_kind == Kind::Import) {
            if (!um->isUndoing() && !um->isRedoing() && !m_actionName.isEmpty())
                um->setActionName(m_actionName);
            um->endUndoGrouping();
        }
        DocumentProgress* p = m_document.progress();
        if (thrown) {
            // Why is told by whoever catches it.
            p->endLongWindedOperationWithError(plat::tr(plat::kDefaultStringsTable, "Stopped by an error"));
            // Leaves only the lambda; the undo group is already closed above.
            return;
        }
        if (m_failures && !m_failures->isEmpty()) {
            // Three failures show the first line followed by "(and 2 more)".
            p->endLongWindedOperationWithError(m_failures->size() == 1
                    ? m_failures->first()
                    : plat::tr(plat::kDefaultStringsTable, "%1 (and %2 more)")
                          .arg(m_failures->first())
                          .arg(m_failures->size() - 1));
            return;
        }
        if (m_sawCancel)
            p->setProgressText(plat::tr(plat::kDefaultStringsTable, "Cancelled"));
        else if (!p->progressLabelEndMessage().isEmpty())
            p->setProgressText(p->progressLabelEndMessage());
        p->endLongWindedOperation(true);
    });
}

bool VRL_LongRun::cancelled() const
{
    // The answer sticks once seen. A cancel that comes after the last poll goes unnoticed, and the
    // run ends with its usual message.
    if (m_document.userCancelRequested())
        m_sawCancel = true;
    return m_sawCancel;
}

void VRL_LongRun::step(const QString& text)
{
    DocumentProgress* p = m_document.progress();
    p->incrementProgressBy(1);
    if (!text.isEmpty())
        p->setProgressText(text);
}
