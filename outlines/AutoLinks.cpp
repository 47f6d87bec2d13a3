/*
 * Turns text that a regular expression finds on a document's pages into link annotations, leading
 * either to the page whose label was captured or to an address built from a pattern. run checks
 * the request and takes a snapshot of pages and labels on the main thread, planAllLinks searches
 * and plans on a worker, and addLinks changes the document back on the main thread. RunState
 * carries the data between these steps, and its page indexes refer to the snapshot, not to the
 * document's present order. Annotations are added only after planning has ended, so an error or a
 * cancel leaves none behind.
 */
#include "outlines/AutoLinks.h"

#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/ContentsOutlines.h"
#include "outlines/OutlineStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PageTextScan.h"
#include "platform/pdf/TextPage.h"
#include "platform/pdfview/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <optional>

using VRL_OutlineStrings::localized;

namespace {

// The platform's reading of an integer: white space, a sign, digits; 0 else.
qint64 integerValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    // The cap of 2^40 keeps a long run of digits from overflowing: even 2^40 times 10 plus 9 fits
    // in 64 bits, so the next round can be computed before it is capped again.
    for (; i < text.size() && text.at(i).isDigit(); ++i)
        value = std::min<qint64>(value * 10 + text.at(i).digitValue(), qint64(1) << 40);
    return negative ? -value : value;
}

// The sheet's check and its default pattern spell out the same placeholder, so the three must
// change together.
const QString kMatch = QStringLiteral("<|$match|>");

} // namespace

namespace VRL_AutoLinks {

const QString& pageListSeparators()
{
    // The space is a separator as well, so "1 - 3" falls into "1", "-" and "3" and gives pages 1
    // and 3 without 2.
    static const QString separators = QStringLiteral(", ;:'./\\|");
    return separators;
}

QList<qint64> pageNumbers(const QString& pageRanges, qint64 pageCount)
{
    // Page numbers count from 1 and keep the order and the repeats of the list. In a document of
    // 10 pages "3-5, 8" gives 3, 4, 5 and 8; the empty piece between the comma and the space reads
    // as 0 to 0 and adds nothing.
    QList<qint64> numbers;
    QString piece;
    const auto expand = [&] {
        // A piece without a hyphen is a range of one page. "-4" has an empty first part, read as 0
        // and raised to 1, so it gives 1 to 4. "7-" ends at 0 and "5-3" runs backwards, so both
        // give nothing.
        const QStringList parts = piece.split(QLatin1Char('-'));
        const qint64 first = integerValue(parts.value(0));
        const qint64 last = parts.size() > 1 ? integerValue(parts.value(1)) : first;
        // Only numbers that name a page are expanded.
        for (qint64 n = std::max<qint64>(first, 1); n <= std::min(last, pageCount); ++n)
            numbers << n;
        piece.clear();
    };
    for (const QChar c : pageRanges) {
        if (pageListSeparators().contains(c))
            expand();
        else
            piece += c;
    }
    // The last piece has no separator after it and is expanded here.
    expand();
    return numbers;
}

QString problemWith(const VRL_AutoLinkRequest& request)
{
    // Only the formula is checked here; the sheet adds its own checks of the pattern and the page
    // list. A list that names no page therefore does not stop run, which then ends with 0 ranges
    // linked.
    if (request.formula.isEmpty())
        return localized("Enter a formula.");
    const TQRegularExpression expression(request.formula);
    if (!expression.isValid())
        return localized("The formula is not a valid regular expression. %1")
            .arg(expression.errorDescription());
    if (expression.captureCount() == 0)
        return localized("The formula needs a group in parentheses that captures the text to link.");
    return {};
}

QUrl urlForMatch(const QString& pattern, const QString& matched)
{
    QString text = pattern;
    // Percent-encoding keeps characters of the match from acting as address syntax: "A&B 2" goes
    // in as "A%26B%202". A text that strict parsing refuses is taken as a local file path below.
    text.replace(kMatch, QString::fromLatin1(QUrl::toPercentEncoding(matched)));
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        return url;
    return QUrl::fromLocalFile(text);
}

std::vector<VRL_AutoLinkMatch> matchesOnPage(const QString& text, const TQRegularExpression& expression,
    const VRL_AutoLinkRequest& request, const QHash<QString, qint64>& labels)
{
    // Each match gives one entry per captured group that is to be linked. For the formula "see
    // (\w+)" and the text "see 12", the group is "12" at 4 with length 2. With linkWholeMatch the
    // linked range becomes 0 with length 6, while matched stays "12" and is still what the label
    // lookup or the address uses.
    std::vector<VRL_AutoLinkMatch> out;
    const int groups = expression.captureCount();
    expression.forEachMatch(text, TQMakeRange(0, text.size()), 0, [&](const TQRegularExpression::Match& m) {
        QList<TQRange> ranges;
        QString location;
        const auto textOf = [&](int group) {
            // A group that took no part in the match has no range and reads as empty text, which
            // planLinks treats as no location.
            const TQRange r = m.ranges.value(group);
            return r.found() ? text.mid(qsizetype(r.location), qsizetype(r.length)) : QString();
        };
        if (groups == 1) {
            ranges << m.ranges.value(1);
        } else if (groups == 2) {
            if (request.captureOrder == VRL_AutoLinkRequest::LocationFirst) {
                ranges << m.ranges.value(2);
                location = textOf(1);
            } else if (request.captureOrder == VRL_AutoLinkRequest::LocationLast) {
                ranges << m.ranges.value(1);
                location = textOf(2);
            } else {
                ranges << m.ranges.value(1);
            }
        } else {
            // Three or more groups are linked one by one, without a location.
            for (int g = 1; g <= groups; ++g)
                ranges << m.ranges.value(g);
        }
        for (const TQRange& r : ranges) {
            if (!r.found())
                continue;
            VRL_AutoLinkMatch match;
            match.matched = text.mid(qsizetype(r.location), qsizetype(r.length));
            if (!request.urlMode()) {
                // Labels are compared as exact text, so "IV" does not find the label "iv". A
                // capture that is no label is dropped, which keeps a broad formula from linking
                // ordinary words.
                match.targetPage = labels.value(match.matched, -1);
                if (match.targetPage < 0)
                    continue;
                match.locationText = location;
            }
            const TQRange linked = request.linkWholeMatch ? m.range() : r;
            match.location = linked.location;
            match.length = linked.length;
            out.push_back(std::move(match));
        }
        return true;
    });
    return out;
}

void planLinks(qint64 pageIndex, const VRL_AutoLinkMatch& match, const std::vector<QRectF>& lines,
    const VRL_AutoLinkRequest& request, const PageAccess& targets, QHash<qint64, QString>& targetTexts,
    int& rangeCount, std::vector<VRL_PlannedLink>& links)
{
    // One link is planned for each line rectangle, all with the same range number, so a match
    // broken over two lines becomes two annotations but counts once.
    VRL_PlannedLink link;
    link.page = pageIndex;
    if (request.urlMode()) {
        link.url = urlForMatch(request.linkPattern, match.matched);
    } else {
        const qint64 target = match.targetPage;
        link.targetPage = target;
        // The point stays unspecified when there is no location text or the target page does not
        // contain it; the link then still leads to the page.
        link.point = QPointF(VRL_UnspecifiedCoordinate, VRL_UnspecifiedCoordinate);
        if (!match.locationText.isEmpty()) {
            // The cache belongs to the caller and lasts over many matches, so a page that is the
            // target of a hundred links has its text read once.
            auto cached = targetTexts.find(target);
            if (cached == targetTexts.end())
                cached = targetTexts.insert(target, targets.textOf(target));
            const qsizetype at = cached->indexOf(match.locationText);
            if (at >= 0) {
                QRectF b;
                for (const QRectF& line : targets.lineBoundsOf(target, at, match.locationText.size()))
                    b = b.isNull() ? line : b.united(line);
                // The point lies 4 to the left of the united rectangle and 4 past its bottom(),
                // which for QRectF is y plus height: x 72, y 700 and height 12 give (68, 716).
                // Without any rectangle the same offsets from zero give (-4, 4).
                link.point = b.isNull() ? QPointF(-4, 4) : QPointF(b.left() - 4, b.bottom() + 4);
            }
        }
    }
    link.range = rangeCount++;
    for (const QRectF& line : lines) {
        link.bounds = line;
        links.push_back(link);
    }
}

std::vector<VRL_PlannedLink> linksOnPage(qint64 pageIndex, const QString& text,
    const TQRegularExpression& expression, const VRL_AutoLinkRequest& request,
    const QHash<QString, qint64>& labels, const PageAccess& access, int& rangeCount)
{
    // Matches and plans a single page in the calling thread. rangeCount belongs to the caller:
    // passing the same variable for page after page keeps the range numbers distinct.
    std::vector<VRL_PlannedLink> links;
    QHash<qint64, QString> targetTexts;
    for (const VRL_AutoLinkMatch& m : matchesOnPage(text, expression, request, labels))
        planLinks(pageIndex, m, access.lineBoundsOf(pageIndex, m.location, m.length), request, access,
            targetTexts, rangeCount, links);
    return links;
}

namespace {

// Passed from the main thread to the worker and back without a lock, because the steps follow one
// another: the main thread fills it before the job starts, the worker adds links, ranges and
// cancelled, and the main thread reads them afterwards. The shared pointers keep the pages alive
// even if they leave the document meanwhile.
struct RunState
{
    QPointer<PDFVarnelDocument> document;
    VRL_AutoLinkRequest request;
    std::shared_ptr<VRL_PDFDocument> pdf;
    std::vector<std::shared_ptr<VRL_PDFPage>> pages;
    QHash<QString, qint64> labels;
    std::vector<VRL_PlannedLink> links;
    int ranges = 0;
    bool cancelled = false;
};

// Main thread: the request's values stay with the document for the next
// opening of the sheet.
void storeSettings(PDFVarnelDocument& document, const VRL_AutoLinkRequest& request)
{
    // Starting from the present settings keeps whatever the request does not cover. A request for
    // web addresses has no capture order, so 0 is stored.
    auto settings = document.autoLinkSettings();
    settings.formula = request.formula;
    settings.linkWholeMatch = request.linkWholeMatch;
    settings.captureOrder = request.urlMode() ? 0 : request.captureOrder;
    settings.pattern = request.linkPattern;
    settings.pageRanges = request.pageRanges;
    document.setAutoLinkSettings(settings);
}

// Main thread: the pages and the page of each label as the run starts.
void snapshotPages(RunState& state, const PDFVarnelDocument& document)
{
    state.pdf = document.sourcePDFDocument();
    if (state.pdf)
        for (qint64 i = 0; i < state.pdf->pageCount(); ++i)
            state.pages.push_back(state.pdf->varnelPageAtIndex(i));
    const auto dictionary = document.pageLabelsDictionary();
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // Each label is stored with its page's index in the snapshot. A label whose page is not
        // among them is left out and so can never become a target.
        const auto found = std::find(state.pages.begin(), state.pages.end(), it.value());
        if (found != state.pages.end())
            state.labels.insert(it.key(), qint64(found - state.pages.begin()));
    }
}

// Worker: reads the listed pages (several at once where the PDF layer can)
// and finds their matches on the reading threads; the links are planned
// here, page after page in the order of the list.
void planAllLinks(RunState& state, DocumentProgress* progress)
{
    const TQRegularExpression expression(state.request.formula);
    // numbers, scanned and found share one index: for the list "3,7", index 1 stands for page 7,
    // which is pages[6]. The snapshot's size bounds the numbers, so n - 1 is a valid index into
    // pages.
    const QList<qint64> numbers = pageNumbers(state.request.pageRanges, qint64(state.pages.size()));
    PageAccess targets;
    targets.textOf = [&](qint64 page) { return state.pages[size_t(page)]->string(); };
    targets.lineBoundsOf = [&](qint64 page, qint64 location, qint64 length) {
        return state.pages[size_t(page)]->textPage()->lineBoundsOfRange(location, length);
    };
    std::vector<std::shared_ptr<plat::PDFPage>> scanned;
    scanned.reserve(size_t(numbers.size()));
    for (const qint64 n : numbers)
        scanned.push_back(state.pages[size_t(n - 1)]);
    struct Found
    {
        std::vector<VRL_AutoLinkMatch> matches;
        std::vector<std::vector<QRectF>> lines;
    };
    // Sized before the scan, so that each call writes to its own element and the vector never
    // moves under a reading thread.
    std::vector<Found> found(scanned.size());
    std::atomic<bool> cancel { false };
    QHash<qint64, QString> targetTexts;
    int reported = 0;
    // May run for several pages at once, so it only reads the shared state and writes nothing but
    // found[i]. lines is filled in step with matches, one entry for each match.
    const auto examine = [&](size_t i, const plat::PDFPageTextScan& page) {
        Found& f = found[i];
        f.matches = matchesOnPage(page.string(), expression, state.request, state.labels);
        for (const VRL_AutoLinkMatch& m : f.matches)
            f.lines.push_back(page.lineBoundsOfRange(m.location, m.length));
    };
    const auto examined = [&](size_t i) {
        // Two flags are needed: cancel is the one the scan watches, and state.cancelled tells the
        // main thread to drop the links planned so far.
        if (progress->userCancelRequested() || progress->isClosing()) {
            state.cancelled = true;
            cancel = true;
            return;
        }
        // Moving the entry out lets its memory go at the end of this call, so a long document does
        // not hold the matches of all its pages at once.
        Found f = std::move(found[i]);
        for (size_t k = 0; k < f.matches.size(); ++k)
            planLinks(numbers.at(qsizetype(i)) - 1, f.matches[k], f.lines[k], state.request, targets,
                targetTexts, state.ranges, state.links);
        // The ribbon changes only when the count passes a multiple of 5 since it was last shown:
        // going from 4 to 6 compares 1 with 0 and shows 6, while going on to 9 compares 1 with 1
        // and shows nothing.
        if (state.ranges / 5 != reported / 5) {
            reported = state.ranges;
            progress->setProgressText(QStringLiteral("%1: %2")
                                          .arg(localized("Linking cross-document references"))
                                          .arg(state.ranges));
        }
    };
    // The lambdas refer to local variables of this function, so the scan must be finished with
    // them when it returns.
    if (state.pdf)
        plat::scanPageTexts(*state.pdf, scanned, cancel, examine, examined);
}

// Main thread: adds the planned links whose pages are still there, in one
// undo step; the number of ranges linked, and the first target (label mode).
int addLinks(
    const RunState& state, PDFVarnelDocument& document, std::optional<plat::PDFDestination>& firstDestination)
{
    plat::UndoManager* um = document.undoManager();
    bool open = false;
    QSet<int> ranges;
    for (const VRL_PlannedLink& l : state.links) {
        const auto& page = state.pages[size_t(l.page)];
        // Pages can leave the document while the worker runs, so the link's page, and below its
        // target, are looked up at the moment of adding.
        if (document.pageListIndexOfPage(page.get()) < 0)
            continue;
        auto link = std::make_shared<plat::PDFAnnotationLink>(l.bounds);
        if (l.targetPage >= 0) {
            const auto& target = state.pages[size_t(l.targetPage)];
            if (document.pageListIndexOfPage(target.get()) < 0)
                continue;
            link->setDestination(plat::PDFDestination(target, l.point));
            if (!firstDestination)
                firstDestination = link->destination();
        } else {
            link->setURL(l.url);
        }
        // The group is opened by the first link that is really added, so a run that adds none
        // leaves no empty undo step. Whatever opens it here must be matched by endUndoGrouping
        // after the loop.
        if (!open) {
            um->beginUndoGrouping();
            open = true;
        }
        document.undoableNoFeedbackAddAnnotation(link, page, true);
        ranges.insert(l.range);
    }
    if (open) {
        um->setActionName(localized("Add annotations"));
        um->endUndoGrouping();
    }
    // Counts ranges, not annotations: one range on two lines and one on a single line make three
    // annotations and the result 2.
    return int(ranges.size());
}

// Main thread: the canvas shows the first target linked to.
void showDestination(PDFVarnelDocument& document, const plat::PDFDestination& destination)
{
    // Windows without a loaded view are passed over. The qualified call runs PDFView's own
    // goToDestination even where the view's class overrides it.
    for (plat::WindowController* wc : document.windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc);
            window && window->isWindowLoaded() && window->pdfView())
            window->pdfView()->plat::PDFView::goToDestination(destination);
}

} // namespace

void run(PDFVarnelDocument& document, const VRL_AutoLinkRequest& request,
    std::function<void(int, const QString&)> done)
{
    // Stored before the check, so that a refused formula is kept as well.
    storeSettings(document, request);
    const QString problem = problemWith(request);
    // A refusal reaches done before run returns and without a ribbon; later outcomes reach it from
    // the main-thread block at the end of the job.
    if (!problem.isEmpty()) {
        if (done)
            done(-1, problem);
        return;
    }
    auto state = std::make_shared<RunState>();
    state->document = &document;
    state->request = request;
    snapshotPages(*state, document);
    DocumentProgress* progress = document.progress();
    progress->beginLongWindedOperation(false);
    progress->setupAndShowProgressRibbonWithInitialText(
        localized("Preparing to link cross-document references"));
    // Tested in the main-thread block below, which may run when the progress object no longer
    // exists.
    const QPointer<DocumentProgress> guard(progress);
    plat::Dispatch::longJob([state, progress, guard, done = std::move(done)] {
        // The document stays open while it is busy, so its progress outlives the run.
        // A page that cannot be read (its text beyond the memory limit)
        // ends the run without a change: the ribbon says why.
        QString error;
        // Planning writes only to state, so an error halfway leaves the document as it was.
        plat::Dispatch::guard(
            "Linking cross-document references", [&] { planAllLinks(*state, progress); }, &error);
        plat::Dispatch::mainAsync([state, guard, done, error] {
            int linked = 0;
            // A cancel given after the last page was read still counts: the
            // user asked for no links.
            const bool cancelled = state->cancelled || (guard && guard->userCancelRequested());
            // An error comes before a cancel: the links planned until then are dropped, and done
            // gets -1 with the text. The ribbon's operation begun above is ended on this path too.
            if (!error.isEmpty()) {
                if (guard)
                    guard->endLongWindedOperationWithError(error);
                if (done)
                    done(-1, error);
                return;
            }
            if (state->document && !cancelled) {
                std::optional<plat::PDFDestination> first;
                linked = addLinks(*state, *state->document, first);
                if (first)
                    showDestination(*state->document, *first);
            }
            if (guard) {
                guard->setProgressText(cancelled ? localized("Cancelled")
                        : linked                 ? QStringLiteral("%1 %2").arg(linked).arg(
                                              localized("Cross-Document References Linked"))
                                 : localized("No cross-document references were linked"));
                guard->endLongWindedOperation(true);
            }
            // A cancelled run reports -1 with an empty text, while 0 means that nothing was
            // linked.
            if (done)
                done(cancelled ? -1 : linked, QString());
        });
    });
}

} // namespace VRL_AutoLinks
