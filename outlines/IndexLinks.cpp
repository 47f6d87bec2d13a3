#include "outlines/IndexLinks.h"

#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/OutlineStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"

#include <QPointer>

using VRL_OutlineStrings::localized;

namespace {

struct PlannedLink
{
    qint64 page = -1;
    QRectF bounds;
    qint64 target = -1;
    QPointF point;
};

// One run of the job: what it reads (taken on the main thread when it
// starts) and the links it plans on the worker.
struct IndexRun
{
    QPointer<PDFVarnelDocument> document;
    VRL_OutlineGenerationRequest request;
    bool linkWholeMatch = false;
    QString skip;
    VRL_PageList pages;
    QHash<QString, qint64> labels;
    std::vector<double> heights;
    std::vector<PlannedLink> links;
    bool cancelled = false;
};

// Main thread: the pages, their labels and heights as the run starts.
void snapshotPages(IndexRun& run, const PDFVarnelDocument& document)
{
    const auto pdf = document.sourcePDFDocument();
    if (!pdf)
        return;
    for (qint64 i = 0; i < pdf->pageCount(); ++i) {
        auto page = pdf->varnelPageAtIndex(i);
        run.heights.push_back(page ? page->boundsForBox(plat::PDFDisplayBox::Media).height() : 0);
        const QString label = page ? page->label() : QString();
        if (!label.isEmpty())
            run.labels.insert(label, i);
        run.pages.push_back(std::move(page));
    }
}

// Worker: where a link to the target page points. With guessing, 4 points
// left of and above the entry text on that page (or its first word), else
// the top of the page.
QPointF targetPoint(const IndexRun& run, qint64 target, const QString& entry)
{
    const QPointF top(VRL_UnspecifiedCoordinate, run.heights[size_t(target)]);
    if (!run.request.guessTargetPoints || entry.isEmpty())
        return top;
    const VRL_PDFPage* page = run.pages[size_t(target)].get();
    VRL_TextRange r = page->rangeOfString(entry, {}, false, false);
    if (!r.found()) {
        qsizetype cut = 0;
        while (cut < entry.size() && !VRL_IndexLinks::isSeparator(entry.at(cut)))
            ++cut;
        if (cut < entry.size())
            r = page->rangeOfString(entry.left(cut), {}, false, false);
    }
    return r.found() ? page->basePointForRange(r, 4) : top;
}

// Worker: the links of one index line, one per text line of each record's
// characters, where they stand on the page.
void planLinksOfLine(IndexRun& run, const VRL_GatheredLine& line)
{
    const auto records = VRL_IndexLinks::recordsForLine(line.text, run.labels, run.linkWholeMatch, run.skip);
    if (records.empty())
        return;
    const QString& entry = records.back().entryText;
    const VRL_PDFPage* page = run.pages[size_t(line.pageIndex)].get();
    for (const VRL_IndexRecord& record : records) {
        plat::PDFSelection selection;
        for (const auto& piece : line.pageRanges(record.location, record.length))
            selection.addSelection(page->selectionForRange(piece.location, piece.length));
        if (selection.isEmpty())
            continue;
        const QPointF point = targetPoint(run, record.targetPage, entry);
        for (const auto& part : selection.selectionsByLine()) {
            const QRectF b = part.boundsForPage(page);
            // An inset never takes more than the line's height (less a point).
            const double inset = std::min(run.request.linkHeightInset, (b.height() - 1) / 2);
            run.links.push_back(
                { line.pageIndex, b.adjusted(0, inset, 0, -inset), record.targetPage, point });
        }
    }
}

// Worker: reads the index lines and plans their links, telling each step
// with its count.
void planLinks(IndexRun& run, DocumentProgress* progress)
{
    const auto cancelled = [progress] { return progress->userCancelRequested() || progress->isClosing(); };
    VRL_StepReporter steps([progress](const QString& text) { progress->setProgressText(text); });
    const auto lines = VRL_ContentsOutlines::gatherTextLines(
        run.pages, run.request, true, cancelled, [&](int n) { steps.report("Preparing: %1", n); });
    run.cancelled = cancelled();
    const qint64 total = qint64(lines.size());
    for (qint64 n = 1; n <= total && !run.cancelled; ++n) {
        steps.report("Linking entry %1 of %2", n, total);
        planLinksOfLine(run, lines[size_t(n - 1)]);
        run.cancelled = cancelled();
    }
    steps.finish();
}

// Main thread: adds the planned links in one undo step; the number added.
int addLinks(IndexRun& run, PDFVarnelDocument& document)
{
    plat::UndoManager* um = document.undoManager();
    int made = 0;
    for (const PlannedLink& l : run.links) {
        const auto& page = run.pages[size_t(l.page)];
        const auto& target = run.pages[size_t(l.target)];
        if (document.pageListIndexOfPage(page.get()) < 0 || document.pageListIndexOfPage(target.get()) < 0)
            continue;
        if (made == 0)
            um->beginUndoGrouping();
        auto link = std::make_shared<plat::PDFAnnotationLink>(l.bounds);
        link->setDestination(plat::PDFDestination(target, l.point));
        document.undoableNoFeedbackAddAnnotation(link, page, true);
        ++made;
    }
    if (made > 0) {
        um->setActionName(localized("Link Index Entries To Target Pages"));
        um->endUndoGrouping();
    }
    return made;
}

} // namespace

namespace VRL_IndexLinks {

void run(PDFVarnelDocument& document, const VRL_OutlineGenerationRequest& request, bool linkWholeMatch,
    const QString& skip, std::function<void(int)> done)
{
    request.storeIn(document);
    auto settings = document.autoLinkSettings();
    settings.linkWholeMatch = linkWholeMatch;
    settings.indexSkipExpression = skip;
    document.setAutoLinkSettings(settings);
    if (!problemWithSkipExpression(skip).isEmpty()) {
        if (done)
            done(-1);
        return;
    }
    auto state = std::make_shared<IndexRun>();
    state->document = &document;
    state->request = request;
    state->linkWholeMatch = linkWholeMatch;
    state->skip = skip;
    snapshotPages(*state, document);
    DocumentProgress* progress = document.progress();
    // The run reads on a worker and changes the document only at its end:
    // the window stays usable meanwhile.
    progress->beginLongWindedOperation(false);
    progress->setupAndShowProgressRibbonWithInitialText(localized("Linking Index Entries"));
    const QPointer<DocumentProgress> guard(progress);
    plat::Dispatch::longJob([state, progress, guard, done] {
        // The document stays open while it is busy, so its progress outlives the run.
        // A page that cannot be read (its text beyond the memory limit)
        // ends the run without a change: the ribbon says why.
        QString error;
        plat::Dispatch::guard(
            "Linking index entries", [&] { planLinks(*state, progress); }, &error);
        plat::Dispatch::mainAsync([state, guard, done, error] {
            const bool failed = !error.isEmpty();
            const bool cancelled = state->cancelled || (guard && guard->userCancelRequested());
            const int made
                = state->document && !cancelled && !failed ? addLinks(*state, *state->document) : 0;
            if (guard && failed) {
                guard->endLongWindedOperationWithError(error);
            } else if (guard) {
                guard->setProgressText(
                    cancelled ? localized("Cancelled") : localized("Linked %1 entries").arg(made));
                guard->endLongWindedOperation(true);
            }
            if (done)
                done(cancelled || failed ? -1 : made);
        });
    });
}

} // namespace VRL_IndexLinks
