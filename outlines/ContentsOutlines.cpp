/*
 * Turns the printed contents lines of chosen pages, or the link annotations on them, into a tree
 * of outlines, or lays links over those lines. run() copies pages, labels and page heights into a
 * RunState on the main thread, a worker fills its records or links, and a main-thread callback
 * inserts them, so a cancelled or failed run adds nothing to the document. Text passes through
 * gatherTextLines, gatherLines and entriesFromLines before buildTree or computeLinks; links pass
 * through gatherLinks and are parsed one line per link. Records name their parent by the index of
 * an earlier record, an order that insertOutlines relies on.
 */
#include "outlines/ContentsOutlines.h"

#include "document/DocumentProgress.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/RegularExpressions.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/OutlineStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <map>
#include <numeric>

using VRL_OutlineStrings::localized;

namespace {

// Stands for "no entry seen yet" in buildTree, so that the first entry is not taken for an outdent
// from a huge margin.
constexpr double kMaxMargin = VRL_UnspecifiedCoordinate;

QRectF shiftedForPage(QRectF rect, qint64 pageIndex, double offset)
{
    // Page indexes start at 0, so index 1 is the second page and the first to be shifted.
    if (pageIndex % 2 == 1)
        rect.translate(offset, 0);
    return rect;
}

// The vertical middle of b lies strictly inside a's height.
bool onSameLine(const QRectF& a, const QRectF& b)
{
    // The test is not symmetric: a is the line gathered so far and b the candidate. With a from y
    // 100 to 112, a piece centred at 106 joins, while one centred at exactly 112 does not.
    const double middle = b.center().y();
    return middle > a.top() && middle < a.bottom();
}

} // namespace

// job and keepLinePiecesApart are not among the stored settings, so they keep their defaults here
// and the caller sets them for the run. Empty stored terms are replaced by the default ones.
VRL_OutlineGenerationRequest VRL_OutlineGenerationRequest::ofDocument(const PDFVarnelDocument& document)
{
    const auto s = document.outlineGenerationSettings();
    VRL_OutlineGenerationRequest r;
    r.startIndex = qint64(s.startIndex);
    r.endIndex = qint64(s.endIndex);
    r.sourceRects = s.interestingRects;
    r.evenPageOffset = s.evenPagesOffset;
    r.indentationStyle = s.indentationStyle;
    r.pageIndexLocation = s.pageIndexLocation;
    r.guessTargetPoints = s.guessTargetPoints;
    r.linkHeightInset = s.linkHeightInset;
    r.specialTerms
        = s.specialTerms.isEmpty() ? VRL_defaultSpecialTerms() : VRL_specialTermsFromVariant(s.specialTerms);
    return r;
}

void VRL_OutlineGenerationRequest::storeIn(PDFVarnelDocument& document) const
{
    // Starts from the current settings, so whatever is not assigned below keeps its stored value.
    auto s = document.outlineGenerationSettings();
    s.specialTerms = VRL_specialTermsToVariant(specialTerms);
    s.interestingRects = sourceRects;
    // The stored indexes are unsigned: without the clamp a start of -1 would turn into a huge
    // number.
    s.startIndex = quint64(std::max<qint64>(0, startIndex));
    s.endIndex = quint64(std::max<qint64>(0, endIndex));
    s.indentationStyle = indentationStyle;
    s.pageIndexLocation = pageIndexLocation;
    s.evenPagesOffset = evenPageOffset;
    // Making outlines from links uses neither of these two values, so such a run leaves what the
    // document stored for the other jobs.
    if (job != OutlinesFromLinks) {
        s.guessTargetPoints = guessTargetPoints;
        s.linkHeightInset = linkHeightInset;
    }
    document.setOutlineGenerationSettings(s);
}

// Defined here so that the header needs only its name and not QElapsedTimer.
struct VRL_StepClock
{
    QElapsedTimer timer;
};

VRL_StepReporter::VRL_StepReporter(std::function<void(const QString&)> sink)
    : m_sink(std::move(sink))
    , m_clock(std::make_shared<VRL_StepClock>())
{
    m_clock->timer.start();
}

// Counts that come too fast are held in m_pending, where a newer one replaces an older. With one
// step reporting at 0, 40, 70 and 120 ms, the first and fourth are shown at once, and the third
// would appear only if finish() came before the fourth.
void VRL_StepReporter::report(const char* format, qint64 count, qint64 total)
{
    if (!m_sink)
        return;
    // Compares the address, not the text, so a step must pass the same literal for its whole
    // length. A different address starts a new step even when the words are equal.
    const bool newStep = format != m_format;
    if (newStep) {
        // Must come before m_format and m_localized change: it shows the last count of the step
        // that is ending.
        finish();
        m_format = format;
        m_localized = localized(format);
    }
    const QString text = total < 0 ? m_localized.arg(count) : m_localized.arg(count).arg(total);
    const qint64 now = m_clock->timer.elapsed();
    // A new step is shown whatever the time since the last text, so that a short step is not
    // skipped entirely.
    if (newStep || now - m_lastShown >= 100) {
        m_sink(text);
        m_lastShown = now;
        // The text just shown is newer than the one held back; keeping that would make finish()
        // count backwards.
        m_pending.clear();
    } else {
        m_pending = text;
    }
}

// Clearing the held text makes a second call harmless, which report() and the callers at the end
// of a run count on.
void VRL_StepReporter::finish()
{
    if (m_sink && !m_pending.isEmpty())
        m_sink(m_pending);
    m_pending.clear();
}

// Intersects the half-open range with each piece. With pieces {0, 100, 5} and {6, 200, 4}, asking
// for 5 characters from 3 gives {3, 103, 2} and {6, 200, 2}; the joining space at offset 5 belongs
// to no piece and drops out. lineOffset in the result still counts from the start of the line, not
// from the start of the range.
std::vector<VRL_GatheredLine::Piece> VRL_GatheredLine::pageRanges(qint64 from, qint64 length) const
{
    std::vector<Piece> out;
    const qint64 to = from + length;
    for (const Piece& p : pieces) {
        const qint64 a = std::max(from, p.lineOffset), b = std::min(to, p.lineOffset + p.length);
        if (a < b)
            out.push_back({ a, p.location + (a - p.lineOffset), b - a });
    }
    return out;
}

namespace VRL_ContentsOutlines {

std::vector<VRL_GatheredLine> gatherTextLines(const VRL_PageList& pages,
    const VRL_OutlineGenerationRequest& request, bool joinAfterComma, const std::function<bool()>& cancel,
    const std::function<void(int)>& progress)
{
    std::vector<VRL_GatheredLine> out;
    int count = 0;
    // Both ends are clamped to the page list. An empty list gives an end of -1, so the loop does
    // not run.
    const qint64 end = std::min<qint64>(request.endIndex, qint64(pages.size()) - 1);
    for (qint64 i = std::max<qint64>(0, request.startIndex); i <= end; ++i) {
        if (cancel && cancel())
            return {};
        const VRL_PDFPage* page = pages[size_t(i)].get();
        if (!page)
            continue;
        // The ranges of a selection are offsets into this whole text, so it is read once per page
        // and cut up below.
        const QString pageText = page->string();
        for (const QRectF& source : request.sourceRects) {
            const std::vector<plat::PDFSelection> parts
                = page->selectionForRect(shiftedForPage(source, i, request.evenPageOffset))
                      .selectionsByLine();
            // k has no step here: it jumps to the first part that was not joined to the current
            // line.
            for (size_t k = 0; k < parts.size();) {
                if (progress)
                    progress(++count);
                VRL_GatheredLine line;
                line.pageIndex = i;
                // Appends one selection to the line. The space goes in before the offsets are
                // taken, so it lies outside the pieces; several ranges of the same selection
                // follow each other without a space.
                const auto add = [&](const plat::PDFSelection& part) {
                    if (!line.text.isEmpty())
                        line.text += QLatin1Char(' ');
                    for (const auto& r : part.ranges()) {
                        line.pieces.push_back({ line.text.size(), r.location, r.length });
                        line.text += pageText.mid(qsizetype(r.location), qsizetype(r.length));
                    }
                };
                add(parts[k]);
                line.bounds = parts[k].boundsForPage(page);
                size_t next = k + 1;
                for (; next < parts.size(); ++next) {
                    const QRectF b = parts[next].boundsForPage(page);
                    // Looks at the text joined so far, so a run of lines that each end in a comma
                    // is taken up whole.
                    const bool comma = joinAfterComma && line.text.trimmed().endsWith(QLatin1Char(','));
                    // A trailing comma outweighs both the keep-apart request and the position
                    // test, since the next part then usually lies on another visual line.
                    if (!comma && (request.keepLinePiecesApart || !onSameLine(line.bounds, b)))
                        break;
                    add(parts[next]);
                    // The next part is tested against the grown bounds. After a comma join they
                    // span two visual lines, so further pieces of the second line are joined as
                    // well.
                    line.bounds = line.bounds.united(b);
                }
                k = next;
                if (!line.text.trimmed().isEmpty())
                    out.push_back(std::move(line));
            }
        }
    }
    return out;
}

// Uses gatherTextLines without joining after commas; lines broken in the middle of an entry are
// put together later by entriesFromLines. The length is measured on the trimmed text, but the text
// is passed on untrimmed.
std::vector<VRL_ContentsItem> gatherLines(const VRL_PageList& pages,
    const VRL_OutlineGenerationRequest& request, const std::function<bool()>& cancel,
    const std::function<void(int)>& progress)
{
    std::vector<VRL_ContentsItem> items;
    for (VRL_GatheredLine& line : gatherTextLines(pages, request, false, cancel, progress))
        if (line.text.trimmed().size() >= 4)
            items.push_back({ std::move(line.text), line.bounds, line.pageIndex });
    return items;
}

std::vector<TQOutlineGenerationLine> entriesFromLines(const VRL_ContentsLineParser& parser,
    const std::vector<VRL_ContentsItem>& items, bool ownPageIsEntry, const std::function<void(int)>& progress)
{
    // The parser sees the whole list at once, and its result is read by item index: lines[k] must
    // belong to items[k].
    const std::vector<TQOutlineGenerationLine> lines = parser.parseAll(items, progress);
    std::vector<TQOutlineGenerationLine> entries;
    std::optional<TQOutlineGenerationLine> pending;
    for (size_t k = 0; k < items.size(); ++k) {
        // A short item is passed over without being added to a waiting line, so it does not break
        // up an entry that goes on after it.
        if (items[k].text.size() < 4)
            continue;
        TQOutlineGenerationLine line = lines[k];
        // The waiting line takes the new one at its end and the sum is judged again. If "The long
        // way" has no target and "home 12" has one, the two give a single entry; if the second has
        // none either, the sum goes on waiting.
        if (pending) {
            pending->appendLine(line);
            line = *pending;
            pending.reset();
        }
        // Tested on the joined line, so the term that counts is the one the line holds after
        // appendLine.
        const bool ownPage = ownPageIsEntry && line.specialTerm >= 0
            && parser.terms().at(line.specialTerm).linkLineToPageItAppearsOn;
        if (line.targetPage >= 0 || ownPage)
            entries.push_back(line);
        else
            pending = line;
    }
    // A line still waiting for a target when the items run out is not among the entries.
    return entries;
}

// Measuring from the rectangle's own left edge makes columns comparable: an entry at x 90 in a
// rectangle from 72 and one at x 318 in a rectangle from 300 both have a margin of 18. The first
// rectangle in list order decides when several overlap.
double leftMargin(const QRectF& bounds, const QList<QRectF>& rects)
{
    for (const QRectF& r : rects)
        if (r.intersects(bounds))
            return bounds.left() - r.left();
    return 0;
}

std::optional<QPointF> pointOfLabelOnPage(const VRL_PDFPage& page, QString label)
{
    // One closing exclamation mark is not searched for; a label of just that mark becomes empty
    // and finds nothing.
    if (label.endsWith(QLatin1Char('!')))
        label.chop(1);
    if (label.isEmpty())
        return std::nullopt;
    const QString text = page.string();
    qint64 location = text.indexOf(label, 0, Qt::CaseSensitive);
    // length has to follow whichever search succeeds, because the later ones can match fewer or
    // more characters than the label has.
    qint64 length = label.size();
    if (location < 0)
        location = text.indexOf(label, 0, Qt::CaseInsensitive);
    if (location < 0) {
        // Spaces are taken out of the label alone, not out of the page's text: "Part One" can find
        // "PartOne" here, but not the reverse.
        QString joined = label;
        joined.remove(QLatin1Char(' '));
        location = joined.isEmpty() ? -1 : text.indexOf(joined, 0, Qt::CaseSensitive);
        length = joined.size();
    }
    if (location < 0) {
        // The label is text, not a pattern: only its spaces stand for any
        // run of white space.
        QString pattern = stringByEscapingRegexOperators(label);
        pattern.replace(QLatin1Char(' '), QStringLiteral("\\s+"));
        const TQRange r = rangeOfRegularExpressionWithPattern(text, pattern);
        if (r.found()) {
            location = r.location;
            length = r.length;
        }
    }
    if (location < 0 || length <= 0)
        return std::nullopt;
    // The match is turned into a selection because only that knows where the characters stand on
    // the page.
    const plat::PDFSelection selection = page.selectionForRange(location, length);
    const QRectF b = selection.boundsForPage(&page);
    if (b.isNull())
        return std::nullopt;
    // Page space grows upwards, so bottom() of a QRectF, its larger y, is the upper edge. Text at
    // x 72 from y 700 to 712 gives the point (68, 716).
    return QPointF(b.left() - 4, b.bottom() + 4);
}

// Makes one record per entry, in the same order. Each round first finds the entry's level or
// depth, then its target, then its parent by comparing with the entry before. Numbering and flat
// style work with level, the visual style with depth.
std::vector<VRL_OutlineRecord> buildTree(const std::vector<TQOutlineGenerationLine>& entries,
    const std::vector<double>& margins, const VRL_OutlineGenerationRequest& request,
    const QStringList& labels, const std::vector<double>& mediaHeights, const PointFinder& findPoint,
    const std::function<void(int)>& progress)
{
    // Empty labels are left out, so an entry without a target label cannot match a page that has
    // no label.
    QHash<QString, qint64> labelPages;
    for (qint64 i = 0; i < labels.size(); ++i)
        if (!labels.at(i).isEmpty())
            labelPages.insert(labels.at(i), i);

    std::vector<VRL_OutlineRecord> records;
    // Holds the margins at which deeper levels began. In the visual style depth equals its size,
    // so each push and pop must change both together.
    std::vector<double> marginStack;
    std::map<unsigned, int> levels; // numbering level -> parent record (-1 the root)
    double previousMargin = kMaxMargin;
    unsigned depth = 0, previousDepth = 0, previousLevel = 0;
    int parent = -1;
    // Set when the entry before had an outdenting term: the next entry then goes one level deeper
    // whatever its margin, which makes it a child of that entry.
    bool carriedOutdent = false;
    const int style = request.indentationStyle;

    for (size_t e = 0; e < entries.size(); ++e) {
        if (progress)
            progress(int(e + 1));
        const TQOutlineGenerationLine& entry = entries[e];
        const TQOutlineGenerationSpecialTerm* term
            = entry.specialTerm >= 0 && entry.specialTerm < request.specialTerms.size()
            ? &request.specialTerms.at(entry.specialTerm)
            : nullptr;
        const bool outdent = term && term->outdent;
        // Starting from the previous level leaves it at 0 throughout in flat style, so that the
        // parent stays the root.
        unsigned level = previousLevel;
        if (style == VRL_IndentNumbering) {
            level = entry.textNumberingLevel();
        } else if (style == VRL_IndentFlat) {
            depth = 0;
        } else {
            const double m = e < margins.size() ? margins[e] : 0;
            // Margins within 4 points count as equal, which absorbs small shifts between lines.
            // Margins 0, 18, 20, 0 give depths 0, 1, 1, 0: 20 is not more than 18 + 4, and the
            // last 0 pops the 18.
            if (m > previousMargin + 4 || carriedOutdent) {
                marginStack.push_back(m);
                ++depth;
            } else if ((m < previousMargin - 4 && previousMargin != kMaxMargin) || outdent) {
                if (outdent) {
                    // An outdenting term climbs one level only. At the top there is nothing to
                    // pop, and lowering the unsigned depth would wrap it round.
                    if (!marginStack.empty()) {
                        marginStack.pop_back();
                        --depth;
                    }
                } else {
                    // A margin can fall through several levels at once: with 18 and 36 on the
                    // stack, 18 pops one level and 0 pops both. The level whose margin equals the
                    // new one stays.
                    while (!marginStack.empty() && marginStack.back() > m) {
                        marginStack.pop_back();
                        --depth;
                    }
                }
            }
            previousMargin = m;
        }
        // Happens at the first entry, when parent is still -1, so level 0 stands for the root from
        // then on.
        if (levels.empty())
            levels[0] = parent;

        VRL_OutlineRecord record;
        record.label = entry.outlineLabelText;
        qint64 page = labelPages.value(entry.targetPageLabel, -1);
        // The label is tried as it stands first, because a page label may itself hold dots. Only
        // then are leader dots cut from both ends, so that "..12" finds page "12".
        if (page < 0 && !entry.targetPageLabel.isEmpty()) {
            static const QString dots = QStringLiteral(".\u00B7\u0387");
            QString trimmed = entry.targetPageLabel;
            while (!trimmed.isEmpty() && dots.contains(trimmed.front()))
                trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && dots.contains(trimmed.back()))
                trimmed.chop(1);
            if (trimmed != entry.targetPageLabel)
                page = labelPages.value(trimmed, -1);
        }
        if (page >= 0) {
            record.pageIndex = page;
            std::optional<QPointF> point;
            if (request.guessTargetPoints && findPoint)
                point = findPoint(page, entry.outlineLabelText);
            // Without a found point the target is the top of the page: its full media height as y,
            // and no particular x.
            record.point = point.value_or(QPointF(VRL_UnspecifiedCoordinate,
                size_t(page) < mediaHeights.size() ? mediaHeights[size_t(page)] : 0));
        } else if (!labels.isEmpty()) {
            // An entry whose label matches no page points to the top of the first page. Without
            // any labels the record keeps -1 and gets no destination.
            record.pageIndex = 0;
            record.point = QPointF(VRL_UnspecifiedCoordinate, mediaHeights.empty() ? 0 : mediaHeights[0]);
        }

        // The -2 fails the tests for previous >= 0 below, so the first entry goes under the root
        // even when its own level is deeper.
        const int previous = records.empty() ? -2 : int(records.size()) - 1;
        // Levels 0, 1, 1, 2, 1 give the parents -1, 0, 0, 2, 0: going deeper makes the previous
        // record the parent and notes it for that level, an equal level keeps the parent, and
        // going back looks the parent up.
        if (style == VRL_IndentNumbering || style == VRL_IndentFlat) {
            if (level < previousLevel) {
                // A level without a recorded parent goes to the top level.
                const auto found = levels.find(level);
                parent = found != levels.end() ? found->second : -1;
            } else if (level > previousLevel && previous >= 0) {
                parent = previous;
                levels[level] = previous;
            }
        } else {
            if (depth > previousDepth && previous >= 0) {
                parent = previous;
            } else if (depth < previousDepth) {
                // Climbs one parent for each level lost and stops at the root. Going deeper needs
                // no such loop, as depth grows by at most one per entry.
                for (unsigned k = previousDepth - depth; k > 0 && parent >= 0; --k)
                    parent = records[size_t(parent)].parent;
            }
        }
        record.parent = parent;
        records.push_back(record);
        carriedOutdent = outdent;
        previousLevel = level;
        previousDepth = depth;
    }
    return records;
}

std::vector<size_t> readingOrder(const std::vector<QRectF>& bounds)
{
    std::vector<size_t> byLeft(bounds.size());
    std::iota(byLeft.begin(), byLeft.end(), size_t(0));
    // Sorting by the left edge first lets the columns be found in one pass.
    std::stable_sort(byLeft.begin(), byLeft.end(),
        [&](size_t a, size_t b) { return bounds[a].left() < bounds[b].left(); });
    // Columns: runs of links each overlapping the run so far horizontally.
    std::vector<int> column(bounds.size(), 0);
    int current = -1;
    double right = 0;
    for (size_t i : byLeft) {
        // Links from x 50 to 200, 60 to 180 and 300 to 400 give the columns 0, 0 and 1. A link
        // that starts exactly at the right edge still belongs to the column.
        if (current < 0 || bounds[i].left() > right) {
            ++current;
            right = bounds[i].right();
        } else {
            // Keeps the furthest edge: the shorter second link of a column must not narrow it and
            // split off the third.
            right = std::max(right, bounds[i].right());
        }
        column[i] = current;
    }
    std::vector<size_t> order(bounds.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // In page space the larger top() is higher on the page, hence the greater-than for a
    // top-to-bottom order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (column[a] != column[b])
            return column[a] < column[b];
        return bounds[a].top() > bounds[b].top(); // page space: y grows upwards
    });
    return order;
}

// A link must lie wholly inside a rectangle to be taken. The order is worked out per page, so
// columns of different pages are not mixed.
std::vector<std::shared_ptr<plat::PDFAnnotation>> gatherLinks(const VRL_PageList& pages,
    const VRL_OutlineGenerationRequest& request, const std::function<void(int)>& progress)
{
    std::vector<std::shared_ptr<plat::PDFAnnotation>> links;
    const qint64 end = std::min<qint64>(request.endIndex, qint64(pages.size()) - 1);
    for (qint64 i = std::max<qint64>(0, request.startIndex); i <= end; ++i) {
        const VRL_PDFPage* page = pages[size_t(i)].get();
        if (!page)
            continue;
        // onPage and bounds run in parallel, since readingOrder returns indexes into bounds.
        std::vector<std::shared_ptr<plat::PDFAnnotation>> onPage;
        std::vector<QRectF> bounds;
        const auto annotations = page->annotations();
        for (const QRectF& source : request.sourceRects)
            for (const auto& a : annotations)
                if (std::dynamic_pointer_cast<plat::PDFAnnotationLink>(a) && source.contains(a->bounds())) {
                    if (progress)
                        progress(int(links.size() + onPage.size() + 1));
                    onPage.push_back(a);
                    bounds.push_back(a->bounds());
                }
        for (size_t k : readingOrder(bounds))
            links.push_back(onPage[k]);
    }
    return links;
}

namespace {

// What a run carries between threads. The main thread fills it before the worker starts and
// touches it again after the worker has finished, so it needs no lock.
struct RunState
{
    // Used on the main thread alone; it becomes null if the document is destroyed while the worker
    // reads.
    QPointer<PDFVarnelDocument> document;
    VRL_OutlineGenerationRequest request;
    // pages, labels and mediaHeights share one index. A page that could not be had still takes a
    // place, with a null label and height 0.
    VRL_PageList pages;
    QStringList labels;
    std::vector<double> mediaHeights;
    // Filled by the two outline jobs; the linking job fills links instead.
    std::vector<VRL_OutlineRecord> records;
    std::vector<VRL_ContentsLink> links;
    bool cancelled = false;
};

void showOutlineList(PDFVarnelDocument& document)
{
    // The list is toggled only where it is hidden, as toggling a visible one would close it.
    for (plat::WindowController* wc : document.windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && window->isWindowLoaded())
            if (!window->isShowingBookmarksList())
                window->toggleBookmarksListState();
}

// Worker: the entries of the contents lines inside the rectangles; none
// (and the run marked cancelled) when Cancel was pressed meanwhile.
std::vector<TQOutlineGenerationLine> gatherEntries(
    RunState& s, const std::function<bool()>& cancel, VRL_StepReporter& steps, bool ownPageIsEntry)
{
    const VRL_ContentsLineParser parser(
        s.request.specialTerms, s.request.pageIndexLocation, s.request.indentationStyle, s.labels);
    const auto items
        = gatherLines(s.pages, s.request, cancel, [&](int n) { steps.report("Extracting Entries (%1)", n); });
    // An empty list can mean that nothing was found or that the run was stopped, so cancel is
    // asked again to tell the two apart.
    s.cancelled = cancel();
    if (s.cancelled)
        return {};
    return entriesFromLines(
        parser, items, ownPageIsEntry, [&](int n) { steps.report("Processing Entries (%1)", n); });
}

// Worker: outlines from the contents lines.
void computeOutlines(RunState& s, const std::function<bool()>& cancel, VRL_StepReporter& steps)
{
    const auto entries = gatherEntries(s, cancel, steps, true);
    if (s.cancelled)
        return;
    // margins[i] belongs to entries[i]; buildTree pairs them by index.
    std::vector<double> margins;
    for (const auto& e : entries)
        margins.push_back(leftMargin(e.bounds, s.request.sourceRects));
    s.records = buildTree(
        entries, margins, s.request, s.labels, s.mediaHeights,
        [&](qint64 page, const QString& label) -> std::optional<QPointF> {
            // After Cancel the remaining entries skip the text search, so the tree is soon
            // finished and then thrown away.
            if (cancel() || size_t(page) >= s.pages.size())
                return std::nullopt;
            // The page is not null here: missing pages have empty labels, and buildTree does not
            // look those up.
            return pointOfLabelOnPage(*s.pages[size_t(page)], label);
        },
        [&](int n) { steps.report("Creating Outlines (%1)", n); });
    s.cancelled = cancel();
}

// Worker: outlines from the links inside the rectangles.
void computeOutlinesFromLinks(RunState& s, const std::function<bool()>& cancel, VRL_StepReporter& steps)
{
    const auto links
        = gatherLinks(s.pages, s.request, [&](int n) { steps.report("Collecting links (%1)", n); });
    std::vector<VRL_ContentsItem> items;
    std::vector<double> margins;
    int count = 0;
    for (const auto& link : links) {
        if (cancel()) {
            s.cancelled = true;
            return;
        }
        steps.report("Collecting link info (%1)", ++count);
        const auto page = std::static_pointer_cast<VRL_PDFPage>(link->page());
        // find gives the end for a page outside the list, which makes index equal to the page
        // count; below this becomes -1, as for a link without a page.
        const qint64 index
            = page ? qint64(std::find(s.pages.begin(), s.pages.end(), page) - s.pages.begin()) : -1;
        const QRectF b = link->bounds();
        QString text;
        // The area is widened by 2 points at the sides and 5 above and below, to catch text that
        // stands out of the link's rectangle.
        if (page)
            text = page->selectionForRect(b.adjusted(-2, -5, 2, 5)).string();
        // A link without text still gets an item, because links, items and margins must keep the
        // same indexes up to the records.
        items.push_back({ text, b, index < qint64(s.pages.size()) ? index : -1 });
        margins.push_back(leftMargin(b, s.request.sourceRects));
    }
    const VRL_ContentsLineParser parser(
        s.request.specialTerms, s.request.pageIndexLocation, s.request.indentationStyle, s.labels);
    std::vector<TQOutlineGenerationLine> lines
        = parser.parseAll(items, [&](int n) { steps.report("Processing link info (%1)", n); });
    // A link collected twice takes its line from its first place.
    for (size_t i = 0; i < links.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (links[j] == links[i]) {
                lines[i] = lines[j];
                break;
            }
    VRL_OutlineGenerationRequest flat = s.request;
    // The destinations come from the links themselves, so no label is searched for on the pages
    // and no point finder is passed.
    flat.guessTargetPoints = false;
    s.records = buildTree(lines, margins, flat, s.labels, s.mediaHeights, {},
        [&](int n) { steps.report("Creating Outlines (%1)", n); });
    // buildTree makes one record per line in order, so record i belongs to link i.
    for (size_t i = 0; i < s.records.size(); ++i) {
        s.records[i].link = links[i];
        s.records[i].pageIndex = -1; // the link's own destination is copied
    }
}

// Worker: links over the contents lines.
void computeLinks(RunState& s, const std::function<bool()>& cancel, VRL_StepReporter& steps)
{
    int count = 0;
    // A line that is an entry only for its own page has no other page to link to, so here it waits
    // for a target like the rest.
    for (const TQOutlineGenerationLine& entry : gatherEntries(s, cancel, steps, false)) {
        if (cancel()) {
            s.cancelled = true;
            return;
        }
        steps.report("Linking Entries (%1)", ++count);
        qint64 target = -1;
        // The first page with the label wins here, while buildTree takes the last. Null labels are
        // skipped, which also keeps missing pages from becoming targets. An entry label of ".12"
        // matches page "12".
        for (qint64 i = 0; i < s.labels.size() && target < 0; ++i)
            if (!s.labels.at(i).isNull()
                && (entry.targetPageLabel == s.labels.at(i)
                    || entry.targetPageLabel == QLatin1Char('.') + s.labels.at(i)))
                target = i;
        if (target < 0 || entry.sourcePage < 0)
            continue;
        VRL_ContentsLink link;
        link.sourcePage = entry.sourcePage;
        link.targetPage = target;
        std::optional<QPointF> point;
        if (s.request.guessTargetPoints)
            point = pointOfLabelOnPage(*s.pages[size_t(target)], entry.outlineLabelText);
        link.point = point.value_or(QPointF(VRL_UnspecifiedCoordinate, s.mediaHeights[size_t(target)]));
        // An inset never takes more than the line's height (less a point).
        const double inset = std::min(s.request.linkHeightInset, (entry.bounds.height() - 1) / 2);
        link.bounds = entry.bounds.adjusted(0, inset, 0, -inset);
        s.links.push_back(link);
    }
}

// Main thread: tells the lists once that the tree changed.
void outlinesChangedOnce(PDFVarnelDocument& document)
{
    if (const auto& reload = document.editingHooks().reloadPageLists)
        reload();
    emit document.outlinesChanged();
}

// Declared ahead because inserting and removing register each other as their undo.
void removeMadeOutlines(
    PDFVarnelDocument& document, const std::vector<std::shared_ptr<plat::PDFOutline>>& tops);

// Main thread: puts the top outlines of a run (their own outlines already
// under them) at the end of the root, undoably, and tells the lists once:
// a run of thousands of outlines is one change, not thousands.
void insertMadeOutlines(PDFVarnelDocument& document, const std::shared_ptr<plat::PDFOutline>& root,
    const std::vector<std::shared_ptr<plat::PDFOutline>>& tops)
{
    // The closure shares ownership of the outlines, so they and everything under them survive
    // while they are out of the tree. It does nothing once the document is gone.
    if (plat::UndoManager* um = document.undoManager())
        um->registerUndo(&document, [document = QPointer<PDFVarnelDocument>(&document), tops] {
            if (document)
                removeMadeOutlines(*document, tops);
        });
    for (const auto& outline : tops)
        root->insertChild(outline, root->numberOfChildren());
    outlinesChangedOnce(document);
}

void removeMadeOutlines(
    PDFVarnelDocument& document, const std::vector<std::shared_ptr<plat::PDFOutline>>& tops)
{
    // The root is read before the outlines leave it, as they no longer know it afterwards; the
    // redo needs it to put them back. When they are in no tree, nothing is registered.
    const auto root = tops.empty() ? nullptr : tops.front()->parent();
    if (!root)
        return;
    if (plat::UndoManager* um = document.undoManager())
        um->registerUndo(&document, [document = QPointer<PDFVarnelDocument>(&document), root, tops] {
            if (document)
                insertMadeOutlines(*document, root, tops);
        });
    for (const auto& outline : tops)
        outline->removeFromParent();
    outlinesChangedOnce(document);
}

// Main thread: the outlines go into the tree, one undo step.
int insertOutlines(RunState& s, PDFVarnelDocument& document)
{
    // Returns before the undo group opens, so a run without records leaves no empty step.
    if (s.records.empty() || !document.sourcePDFDocument())
        return 0;
    VRL_StepReporter steps([&document](const QString& text) { document.progress()->setProgressText(text); });
    plat::UndoManager* um = document.undoManager();
    // The group holds the making of a missing root as well as the insertion, so that one undo
    // takes back both.
    um->beginUndoGrouping();
    const auto root = document.makeOutlineRootIfNeeded();
    std::vector<std::shared_ptr<plat::PDFOutline>> made, tops;
    for (size_t i = 0; i < s.records.size(); ++i) {
        steps.report("Inserting Outlines (%1)", qint64(i + 1));
        const VRL_OutlineRecord& r = s.records[i];
        auto outline = std::make_shared<plat::PDFOutline>();
        outline->setLabel(r.label);
        if (r.link) {
            if (auto link = std::dynamic_pointer_cast<plat::PDFAnnotationLink>(r.link)) {
                const plat::PDFDestination d = link->destination();
                // A link may lead to a page that is not in the list, or have no valid target. Its
                // outline is made all the same, without a destination.
                if (d.isValid() && d.page() && document.pageListIndexOfPage(d.page().get()) >= 0)
                    outline->setDestination(d);
            }
        } else if (r.pageIndex >= 0 && size_t(r.pageIndex) < s.pages.size()) {
            const auto& page = s.pages[size_t(r.pageIndex)];
            // A page removed while the run read the others gets no destination.
            if (page && document.pageListIndexOfPage(page.get()) >= 0)
                outline->setDestination(plat::PDFDestination(page, r.point));
        }
        // Each record adds one outline, so made and records have the same indexes, which r.parent
        // relies on.
        made.push_back(outline);
        // An outline under one of the run goes there at once (that one is in
        // no tree yet); those under the root go in together below.
        if (r.parent >= 0 && size_t(r.parent) + 1 < made.size())
            made[size_t(r.parent)]->insertChild(outline, made[size_t(r.parent)]->numberOfChildren());
        else
            tops.push_back(outline);
    }
    steps.finish();
    insertMadeOutlines(document, root, tops);
    um->setActionName(s.request.job == VRL_OutlineGenerationRequest::OutlinesFromLinks
            ? localized("Create Outlines from Links")
            : localized("Create Outlines from Table of Contents"));
    um->endUndoGrouping();
    showOutlineList(document);
    return int(made.size());
}

// Main thread: the links go onto the contents pages, one undo step.
int insertLinks(RunState& s, PDFVarnelDocument& document)
{
    plat::UndoManager* um = document.undoManager();
    int added = 0;
    for (const VRL_ContentsLink& l : s.links) {
        const auto& source = s.pages[size_t(l.sourcePage)];
        const auto& target = s.pages[size_t(l.targetPage)];
        if (document.pageListIndexOfPage(source.get()) < 0 || document.pageListIndexOfPage(target.get()) < 0)
            continue;
        // The group opens at the first link that is really added, so that no empty undo step is
        // left when every link is skipped.
        if (added == 0)
            um->beginUndoGrouping();
        auto link = std::make_shared<plat::PDFAnnotationLink>(l.bounds);
        link->setDestination(plat::PDFDestination(target, l.point));
        document.undoableNoFeedbackAddAnnotation(link, source, true);
        ++added;
    }
    // Mirrors the opening above: a group exists exactly when something was added.
    if (added > 0) {
        um->setActionName(added < 2 ? localized("Link selection to corresponding page")
                                    : localized("Link selection to corresponding pages"));
        um->endUndoGrouping();
    }
    return added;
}

} // namespace

void run(
    PDFVarnelDocument& document, const VRL_OutlineGenerationRequest& request, std::function<void(int)> done)
{
    auto state = std::make_shared<RunState>();
    state->document = &document;
    state->request = request;
    const auto pdf = document.sourcePDFDocument();
    // Pages, labels and heights are collected before the worker starts. Without a PDF the lists
    // stay empty and the job makes nothing.
    if (pdf) {
        for (qint64 i = 0; i < pdf->pageCount(); ++i) {
            auto page = pdf->varnelPageAtIndex(i);
            state->pages.push_back(page);
            state->labels << (page ? page->label() : QString());
            state->mediaHeights.push_back(page ? page->boundsForBox(plat::PDFDisplayBox::Media).height() : 0);
        }
    }
    // Stored at the start, so the settings are kept for the next run even if this one is cancelled
    // or fails.
    request.storeIn(document);
    DocumentProgress* progress = document.progress();
    // The run reads on a worker and changes the document only at its end:
    // the window stays usable meanwhile.
    progress->beginLongWindedOperation(false);
    progress->setupAndShowProgressRibbonWithInitialText(
        request.job == VRL_OutlineGenerationRequest::LinkContentsLines ? localized("Linking Entries")
                                                                       : localized("Creating Outlines"));
    // For the closing step on the main thread, which may come after the progress object is gone.
    const QPointer<DocumentProgress> guard(progress);
    plat::Dispatch::longJob([state, progress, guard, done = std::move(done)] {
        // The document stays open while it is busy, so its progress outlives the run.
        const std::function<bool()> cancel
            = [progress] { return progress->userCancelRequested() || progress->isClosing(); };
        VRL_StepReporter steps([progress](const QString& text) { progress->setProgressText(text); });
        // A page that cannot be read (its text beyond the memory limit)
        // ends the run without a change: the ribbon says why.
        QString error;
        plat::Dispatch::guard(
            "Creating outlines",
            [&] {
                switch (state->request.job) {
                case VRL_OutlineGenerationRequest::OutlinesFromLinks:
                    computeOutlinesFromLinks(*state, cancel, steps);
                    break;
                case VRL_OutlineGenerationRequest::LinkContentsLines:
                    computeLinks(*state, cancel, steps);
                    break;
                default:
                    computeOutlines(*state, cancel, steps);
                    break;
                }
            },
            &error);
        // Sends the last held-back count before the closing step is queued, so that it does not
        // follow the final message.
        steps.finish();
        plat::Dispatch::mainAsync([state, guard, done, error] {
            int made = 0;
            PDFVarnelDocument* document = state->document;
            // Asks again because Cancel may have been pressed after the worker's last check, while
            // this step was waiting its turn.
            const bool cancelled = state->cancelled || (guard && guard->userCancelRequested());
            // An error goes before everything else: records collected up to then are not inserted,
            // and done gets 0.
            if (!error.isEmpty()) {
                if (guard)
                    guard->endLongWindedOperationWithError(error);
                if (done)
                    done(0);
                return;
            }
            if (document && !cancelled) {
                made = state->request.job == VRL_OutlineGenerationRequest::LinkContentsLines
                    ? insertLinks(*state, *document)
                    : insertOutlines(*state, *document);
            }
            if (guard) {
                if (cancelled)
                    guard->setProgressText(localized("Cancelled"));
                else if (state->request.job == VRL_OutlineGenerationRequest::LinkContentsLines)
                    guard->setProgressText(made ? localized("Finished (%1 Links created)").arg(made)
                                                : localized("No entry could be linked"));
                else
                    guard->setProgressText(made ? localized("Finished (%1 Outlines created)").arg(made)
                                                : localized("No outlines were created"));
                guard->endLongWindedOperation(true);
            }
            // Also called after a cancelled run or when the document is gone, with 0, so the
            // caller hears of the end in these cases too.
            if (done)
                done(made);
        });
    });
}

} // namespace VRL_ContentsOutlines
