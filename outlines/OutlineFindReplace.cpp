/*
 * Searches and rewrites the titles of a document's outlines, and moves matching outlines in or out
 * by a level. The matching half works on plain strings: a Matcher built from a query tests or
 * rewrites one title, and VRL_OutlineFind::replaceAll runs it over a list of titles without
 * touching an outline. The popover half builds its Matcher anew from the fields when a command
 * runs and reports through one status label. Replace All copies the titles on the main thread,
 * computes the new ones on a worker and sets them back on the main thread. m_timedOut tells a
 * command that a pattern gave up and that its message must stay; m_showProgress marks a Replace
 * All under way.
 */
#include "outlines/OutlineFindReplace.h"

#include "document/DocumentProgress.h"
#include "model/VRL_PDFDocument.h"
#include "outlines/OutlineListModel.h"
#include "outlines/OutlineStrings.h"
#include "outlines/OutlineView.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>
#include <unordered_set>

using VRL_OutlineStrings::localized;

namespace {

// "%i" and "%@" of the strings tables, filled in order.
QString fill(QString format, const QStringList& values)
{
    // Each value takes the first placeholder still left, whatever its type: "Processing Outline:
    // %i of %i" with 3 and 120 becomes "Processing Outline: 3 of 120". Values beyond the last
    // placeholder are dropped.
    for (const QString& v : values) {
        const qsizetype i = format.indexOf(QRegularExpression(QStringLiteral("%(i|@|ld)")));
        if (i < 0)
            break;
        // "%ld" is one character longer than "%i" and "%@", so its length has to be looked up
        // before cutting it out.
        const qsizetype length = format.mid(i, 3) == QLatin1String("%ld") ? 3 : 2;
        format.replace(i, length, v);
    }
    return format;
}

// The counter mark in a replacement text is a start and a step, as in $[10,-2]. The start takes
// digits only, the step may also have a minus sign. The pattern is built once and shared by
// counterIn and withCounterValue, so both agree on what a token is.
const QRegularExpression& counterToken()
{
    static const QRegularExpression token(QStringLiteral("\\$\\[[0-9]+,[\\-0-9]+\\]"));
    return token;
}

} // namespace

// ---- matching ---------------------------------------------------------------------------------------

namespace VRL_OutlineFind {

// Compiles the pattern once for the many titles it will meet. A literal query leaves m_pattern
// unset, and that is how matches and replaced tell the two styles apart. An empty regular
// expression is not compiled and gives no error text; isValid turns it down instead.
Matcher::Matcher(const Query& query)
    : m_query(query)
{
    if (query.regex && !query.text.isEmpty()) {
        TQRegularExpression pattern(query.text, query.ignoreCase ? TQRegexCaseInsensitive : 0u);
        if (pattern.isValid())
            m_pattern = pattern;
        else
            m_error = pattern.errorDescription();
    }
}

// Empty text is invalid in both styles, so an empty find field matches nothing rather than
// everything. It is not reported as an error, because errorString stays empty.
bool Matcher::isValid() const
{
    return !m_query.text.isEmpty() && (!m_query.regex || m_pattern);
}

// An empty title never matches, even with a pattern that accepts empty text. timedOut may be null;
// otherwise it is cleared first, so that an early return does not leave the caller an old value.
bool Matcher::matches(const QString& title, bool* timedOut) const
{
    if (timedOut)
        *timedOut = false;
    if (!isValid() || title.isEmpty())
        return false;
    if (m_pattern)
        return m_pattern->firstMatch(title, TQMakeRange(0, title.size()), 0, timedOut).has_value();
    return title.contains(m_query.text, m_query.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Rewrites every match within the title. Callers see that nothing changed by comparing the result
// with the title, so each path without a result hands the title back as it came.
QString Matcher::replaced(const QString& title, const QString& replacement, bool* timedOut) const
{
    if (timedOut)
        *timedOut = false;
    if (!isValid() || title.isEmpty())
        return title;
    // The pattern may give no value at all; the title then stays as it is, and timedOut tells
    // whether time was the cause.
    if (m_pattern)
        return m_pattern->replaceAll(title, replacement, timedOut).value_or(title);
    QString result = title;
    return result.replace(
        m_query.text, replacement, m_query.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Reads the first token only; without one the returned Counter is left at its defaults.
Counter counterIn(const QString& replacement)
{
    const QRegularExpressionMatch m = counterToken().match(replacement);
    if (!m.hasMatch())
        return {};
    // Drops the leading "$[" and the closing "]": "$[10,-2]" has 8 characters, so 5 are taken from
    // position 2, giving "10,-2", which means start 10 and step -2.
    const QString inside = m.captured(0).mid(2, m.capturedLength(0) - 3);
    const QStringList parts = inside.split(QLatin1Char(','));
    Counter c;
    c.on = true;
    c.value = parts.value(0).toLongLong();
    // The token's pattern lets minus signs stand anywhere in the step. One that is no number, such
    // as "1-2", converts to 0, and the counter then stays at its start value.
    c.step = parts.value(1).toLongLong();
    return c;
}

// Puts the same value in place of every token in the text, also of a later one with another start
// or step, since only the first token sets the counter.
QString withCounterValue(const QString& replacement, qint64 value)
{
    QString result = replacement;
    return result.replace(counterToken(), QString::number(value));
}

// The result runs parallel to titles: entry i holds the new title i, or nothing where the title
// stays. keepGoing is asked before each title; when it says no, the entries made so far are
// returned and the caller has to decide whether to use them.
std::vector<std::optional<QString>> replaceAll(const std::vector<QString>& titles, const Matcher& matcher,
    const QString& replacement, const std::function<bool(size_t)>& keepGoing, std::optional<size_t>* timedOut)
{
    std::vector<std::optional<QString>> result(titles.size());
    if (timedOut)
        timedOut->reset();
    Counter counter = counterIn(replacement);
    for (size_t i = 0; i < titles.size(); ++i) {
        if (keepGoing && !keepGoing(i))
            break;
        bool outOfTime = false;
        const bool matched = matcher.matches(titles[i], &outOfTime);
        // The number goes in before the title is rewritten, so the matcher gets a finished
        // replacement text and not the token.
        const QString r = counter.on ? withCounterValue(replacement, counter.value) : replacement;
        // The rewriting can run out of time even when the test did not, so it reports into the
        // same flag, which is checked once for both.
        const QString title = matched && !outOfTime ? matcher.replaced(titles[i], r, &outOfTime) : titles[i];
        if (outOfTime) {
            // A result that depends on where the pattern gave up is none.
            if (timedOut)
                *timedOut = i;
            return std::vector<std::optional<QString>>(titles.size());
        }
        // A match whose replacement gives the same title counts as no change and uses up no
        // number.
        if (!matched || title == titles[i])
            continue;
        result[i] = title;
        // The counter moves on only after a real change, so the numbers have no gaps: with $[10,5]
        // and titles of which the first and third change, they get 10 and 15.
        counter.value += counter.step;
    }
    return result;
}

// Lists the outlines below root, each parent before its children, and leaves root itself out: A
// with children B and C, followed by D, gives A, B, C, D. It keeps its own stack of a parent and
// the next child index instead of recursing, so deep nesting does not use up the call stack.
std::vector<VRL_OutlinePtr> outlinesInOrder(const plat::PDFOutline& root)
{
    std::vector<VRL_OutlinePtr> order;
    std::vector<std::pair<const plat::PDFOutline*, qint64>> stack { { &root, 0 } };
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next >= parent->numberOfChildren()) {
            stack.pop_back();
            continue;
        }
        // next has to be advanced before the emplace_back below: growing the stack can move its
        // entries, after which parent and next no longer refer to anything. Neither is used past
        // that point in the round.
        const VRL_OutlinePtr child = parent->childAtIndex(next++);
        order.push_back(child);
        if (child->numberOfChildren() > 0)
            stack.emplace_back(child.get(), 0);
    }
    return order;
}

} // namespace VRL_OutlineFind

// ---- the popover ------------------------------------------------------------------------------------

VRL_OutlineListFindReplaceController::VRL_OutlineListFindReplaceController(
    VRL_PDFOutlineView* list, QWidget* parent)
    : QWidget(parent)
    , m_list(list)
    , m_document(list ? list->document() : nullptr)
{
    setObjectName(QStringLiteral("OutlineListFindReplace"));
    // The controls have to exist before setStatus, which writes to the label made here.
    buildInterface();
    setStatus(QStringLiteral("--"));
    initUpdateFrequency();
}

void VRL_OutlineListFindReplaceController::buildInterface()
{
    auto* grid = new QGridLayout(this);
    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("findField"));
    m_replace = new QLineEdit;
    m_replace->setObjectName(QStringLiteral("replaceField"));
    m_style = new QComboBox;
    // The order of the items matters: query compares the chosen index with RegularExpression.
    m_style->addItems({ localized("Literal"), localized("Regular Expression") });
    m_ignoreCase = new QCheckBox(localized("Ignore Case"));
    m_indentAction = new QComboBox;
    // The index of an item is used as the action in applyIndentationAction, both for its cases and
    // for its tables of words. A change of order here has to be made there too.
    m_indentAction->addItems({ localized("Indent Following Siblings until next match"), localized("Indent"),
        localized("Outdent") });
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("resultStatusTextField"));
    // The popover keeps its size while the status grows: the text wraps
    // within the room the other controls give it, on at most three lines.
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_status->setFixedHeight(3 * m_status->fontMetrics().lineSpacing());
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto button = [this](const char* title, const char* name, auto slot) {
        // "&" is shown as it is, not as a shortcut mark.
        auto* b = new QPushButton(localized(title).replace(QLatin1Char('&'), QLatin1String("&&")));
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Return, typed in a field, from pressing one of these buttons when the popover sits
        // in a dialog.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    grid->addWidget(new QLabel(localized("Find:")), 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 3);
    grid->addWidget(m_style, 1, 1);
    grid->addWidget(m_ignoreCase, 1, 2);
    auto* moves = new QHBoxLayout;
    moves->addWidget(button("Previous", "previousButton", [this] { findPrevious(); }));
    moves->addWidget(button("Next", "nextButton", [this] { findNext(); }));
    grid->addLayout(moves, 1, 3);
    grid->addWidget(new QLabel(localized("Replace:")), 2, 0);
    grid->addWidget(m_replace, 2, 1, 1, 3);
    auto* replacing = new QHBoxLayout;
    replacing->addWidget(button("Replace", "replaceButton", [this] { replace(); }));
    replacing->addWidget(button("Replace & Find", "replaceAndFindButton", [this] { replaceAndFind(); }));
    // Kept as a member because the button is disabled while a Replace All runs.
    m_replaceAllButton = button("Replace All", "replaceAllButton", [this] { replaceAll(); });
    replacing->addWidget(m_replaceAllButton);
    grid->addLayout(replacing, 3, 1, 1, 3);
    grid->addWidget(m_indentAction, 4, 1, 1, 2);
    grid->addWidget(button("Apply", "applyButton", [this] { applyIndentationAction(); }), 4, 3);
    grid->addWidget(new QLabel(localized("Result:")), 5, 0);
    grid->addWidget(m_status, 5, 1, 1, 2);
    grid->addWidget(button("Done", "doneButton", [this] { emit dismissRequested(); }), 5, 3);
}

void VRL_OutlineListFindReplaceController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape stops a Replace All under way, as in the window; else it
        // closes the popover.
        if (!m_showProgress)
            emit dismissRequested();
        else
            stopReplaceAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Counts the outlines to choose how often progress is shown: for each title up to 50 of them, for
// every third one above that. A missing or locked document counts as 0. replaceAll sets both
// values again from the outlines it is about to handle.
void VRL_OutlineListFindReplaceController::initUpdateFrequency()
{
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    const auto root = pdf && !pdf->isLocked() ? pdf->outlineRoot() : nullptr;
    m_totalOutlines = root ? VRL_OutlineFind::outlinesInOrder(*root).size() : 0;
    m_updateFrequency = m_totalOutlines <= 50 ? 1 : 3;
}

QString VRL_OutlineListFindReplaceController::status() const
{
    return m_status->text();
}

void VRL_OutlineListFindReplaceController::setStatus(const QString& status)
{
    m_status->setText(status);
}

VRL_OutlineFind::Query VRL_OutlineListFindReplaceController::query(const QString& t) const
{
    return { t, m_style->currentIndex() == RegularExpression, m_ignoreCase->isChecked() };
}

// The gate each command passes first. It returns nothing only for a pattern that does not compile,
// after saying so; an empty find text still returns a matcher, one that matches no title.
std::optional<VRL_OutlineFind::Matcher> VRL_OutlineListFindReplaceController::matcherOrReport(
    const QString& t)
{
    VRL_OutlineFind::Matcher matcher(query(t));
    if (!matcher.errorString().isEmpty()) {
        // An invalid pattern finds and changes nothing.
        setStatus(localized("The regular expression is not valid. ") + matcher.errorString());
        plat::Beep::play();
        return std::nullopt;
    }
    return matcher;
}

// Where a command begins: the first of the selected outlines, or the first child of the shown root
// when nothing is selected. The result is null without a list or with an empty outline, so callers
// have to check it.
VRL_OutlinePtr VRL_OutlineListFindReplaceController::selectedOrFirst() const
{
    if (!m_list)
        return nullptr;
    const std::vector<VRL_OutlinePtr> selected = m_list->selectedOutlines();
    if (!selected.empty())
        return selected.front();
    const VRL_OutlinePtr root = m_list->outlineModel()->shownRoot();
    return root && root->numberOfChildren() > 0 ? root->childAtIndex(0) : nullptr;
}

// ---- find -------------------------------------------------------------------------------------------

bool VRL_OutlineListFindReplaceController::find(const QString& q, bool backwards)
{
    m_foundOutline = false;
    const auto matcher = matcherOrReport(q);
    if (!matcher || !m_list)
        return false;
    // With a selection the search starts beside it, so that repeated searches move on instead of
    // finding the selected outline again. Without one, the first outline is itself a candidate.
    const std::vector<VRL_OutlinePtr> selected = m_list->selectedOutlines();
    VRL_OutlinePtr o;
    if (selected.empty())
        o = selectedOrFirst();
    else
        o = backwards ? previousOutline(*selected.front()) : nextOutline(*selected.front());
    // The root is never tested.
    bool timedOut = false;
    // The time-out is tested last, before o moves on, so after the loop o is still the outline
    // whose title took too long. The walk also ends at null or at an outline without a parent,
    // which is the root.
    while (o && o->parent() && !matcher->matches(o->label(), &timedOut) && !timedOut)
        o = backwards ? previousOutline(*o) : nextOutline(*o);
    if (timedOut) {
        // The search stops at the title the pattern ran out of time on.
        reportTimeOut(o->label());
        return false;
    }
    if (!o || !o->parent())
        return false;
    m_list->selectOutlines({ o }, !m_showProgress);
    m_foundOutline = true;
    return true;
}

void VRL_OutlineListFindReplaceController::findNext()
{
    findAndReport(false);
}

void VRL_OutlineListFindReplaceController::findPrevious()
{
    findAndReport(true);
}

// Besides writing the message, this sets m_timedOut, by which the calling command knows not to
// write its own result over it. Commands that read the flag clear it before they start.
void VRL_OutlineListFindReplaceController::reportTimeOut(const QString& title, bool nothingReplaced)
{
    m_timedOut = true;
    QString shown = title.simplified();
    // Longer titles are cut to 59 characters and an ellipsis, 60 in all.
    if (shown.size() > 60)
        shown = shown.left(59) + QChar(0x2026);
    QString status = fill(
        localized("The regular expression took too long on the outline \u201c%@\u201d and was stopped."),
        { shown });
    if (nothingReplaced)
        status += QLatin1Char(' ') + localized("Nothing was replaced.");
    setStatus(status);
    plat::Beep::play();
}

void VRL_OutlineListFindReplaceController::findAndReport(bool backwards)
{
    // Cleared here because find only ever sets it; a flag left from an earlier search would
    // suppress the result of this one.
    m_timedOut = false;
    const bool found = find(m_find->text(), backwards);
    // An invalid pattern has told what is wrong with it, a pattern that ran
    // out of time where it stopped.
    if (m_timedOut || !VRL_OutlineFind::Matcher(query(m_find->text())).errorString().isEmpty())
        return;
    if (backwards)
        setStatus(found ? localized("Previous match found.") : localized("No previous match found."));
    else
        setStatus(found ? localized("Next match found.") : localized("No next match found."));
    if (!found)
        plat::Beep::play();
}

// ---- replace ----------------------------------------------------------------------------------------

bool VRL_OutlineListFindReplaceController::replaceStep()
{
    // Changes one outline, the selected or the first one, and returns true only if its title
    // became different. On the other paths the document stays untouched; a bad pattern, a time-out
    // and an unchanged title each leave their own status.
    const auto matcher = matcherOrReport(m_find->text());
    const VRL_OutlinePtr o = selectedOrFirst();
    if (!matcher || !o || !m_document)
        return false;
    // A single replacement writes a counter token as it was typed.
    bool timedOut = false;
    const QString title = matcher->replaced(o->label(), m_replace->text(), &timedOut);
    if (timedOut) {
        reportTimeOut(o->label(), true);
        return false;
    }
    if (title == o->label()) {
        setStatus(localized("Nothing replaced."));
        plat::Beep::play();
        return false;
    }
    VRL_OutlineEdits::setLabel(m_document, o, title);
    ++m_numberReplaced;
    // The undo name is given after the change, so that it goes with the step setLabel has just
    // recorded.
    if (plat::UndoManager* um = m_document->undoManager())
        um->setActionName(localized("Replace in outline"));
    setStatus(localized("One or more matches replaced."));
    return true;
}

void VRL_OutlineListFindReplaceController::replace()
{
    m_timedOut = false;
    replaceStep();
}

void VRL_OutlineListFindReplaceController::replaceAndFind()
{
    // Checked before anything else, because the combined status at the end would otherwise cover
    // the message about a bad pattern.
    if (!matcherOrReport(m_find->text()))
        return;
    m_numberReplaced = 0;
    m_timedOut = false;
    const bool replaced = replaceStep();
    // A pattern that ran out of time has said so, and looks no further.
    if (m_timedOut)
        return;
    const bool found = find(m_find->text(), false);
    if (m_timedOut)
        return;
    // Replaces the status replaceStep has just written with one that covers both halves.
    if (replaced)
        setStatus(found ? localized("Match replaced and next match found.")
                        : localized("Match replaced but no next match found."));
    else
        setStatus(found ? localized("Nothing replaced but next match found.")
                        : localized("Nothing replaced and no next match found."));
}

// Returns at once while a worker does the matching. done is called in either case: directly when
// the command is refused, otherwise on the main thread after the outcome has been handled, even if
// the popover is gone by then.
void VRL_OutlineListFindReplaceController::replaceAll(std::function<void()> done)
{
    const auto matcher = matcherOrReport(m_find->text());
    const VRL_OutlinePtr root = m_list ? m_list->outlineModel()->shownRoot() : nullptr;
    // Only one run at a time, and none while another long operation holds the document's progress
    // display.
    if (!matcher || !root || !m_document || m_showProgress || m_document->longWindedOperationInProgress()) {
        if (done)
            done();
        return;
    }
    // The titles are taken here; the worker sees only this copy, and the
    // new titles are set here again as one step.
    auto outlines = std::make_shared<std::vector<VRL_OutlinePtr>>(VRL_OutlineFind::outlinesInOrder(*root));
    auto titles = std::make_shared<std::vector<QString>>();
    titles->reserve(outlines->size());
    for (const VRL_OutlinePtr& o : *outlines)
        titles->push_back(o->label());
    m_totalOutlines = outlines->size();
    m_updateFrequency = m_totalOutlines <= 50 ? 1 : 3;
    m_showProgress = true;
    m_progressUpdates = 0;
    // The selection is emptied for the run and its change notifications are held back; the closing
    // block on the main thread turns them on again.
    m_list->setIgnoreSelectionChangeNotification(true);
    m_list->selectOutlines({});
    m_replaceAllButton->setEnabled(false);
    DocumentProgress* progress = m_document->progress();
    progress->beginLongWindedOperation();
    // The maximum is at least 1, so an outline without entries does not give the ribbon an empty
    // range.
    progress->showProgressRibbonWithMinValue(0, std::max<double>(1, double(outlines->size())), false);

    // The popover can be closed during the run. The worker passes this pointer along, and the
    // blocks on the main thread test it before they use the popover.
    QPointer<VRL_OutlineListFindReplaceController> self(this);
    const QString replacement = m_replace->text();
    const quint64 total = m_totalOutlines;
    const quint64 frequency = m_updateFrequency;
    const QString processing = localized("Processing Outline: %i of %i");
    plat::Dispatch::global([=, matcher = *matcher]() mutable {
        auto timedOut = std::make_shared<std::optional<size_t>>();
        auto newTitles = std::make_shared<std::vector<std::optional<QString>>>(VRL_OutlineFind::replaceAll(
            *titles, matcher, replacement,
            [&](size_t i) {
                // Asked before each title, so a cancel takes effect between two titles and not
                // within one match.
                if (progress->userCancelRequested())
                    return false;
                // The last title is always shown, also when it is no multiple of the frequency:
                // 100 titles report at 3, 6 and so on to 99, then at 100, which makes 34 updates.
                if ((i + 1) % frequency == 0 || i + 1 == total) {
                    const QString line = fill(processing, { QString::number(i + 1), QString::number(total) });
                    progress->setProgressValue(double(i + 1));
                    progress->setProgressText(line);
                    plat::Dispatch::mainAsync([self, line] {
                        if (self) {
                            self->setStatus(line);
                            ++self->m_progressUpdates;
                        }
                    });
                }
                return true;
            },
            timedOut.get()));
        plat::Dispatch::mainAsync([self, outlines, titles, newTitles, timedOut, progress, done] {
            if (self && self->m_document) {
                // A cancelled Replace All replaces nothing: the titles stay
                // as they were, and the ribbon and the popover say so.
                const bool cancelled = progress->userCancelRequested();
                std::vector<std::pair<VRL_OutlinePtr, QString>> changes;
                // The index ties each new title to its outline, as outlines, titles and newTitles
                // have the same length and order. After a time-out all entries are empty, so no
                // change is collected.
                for (size_t i = 0; i < newTitles->size() && !cancelled; ++i)
                    if ((*newTitles)[i])
                        changes.emplace_back((*outlines)[i], *(*newTitles)[i]);
                self->m_numberReplaced = changes.size();
                if (!changes.empty()) {
                    VRL_OutlineEdits::setLabels(self->m_document, changes);
                    if (plat::UndoManager* um = self->m_document->undoManager())
                        um->setActionName(localized("Replace in all outlines"));
                }
                // Cancelling comes first in this chain, so it is what gets reported even if a
                // title also ran out of time.
                if (cancelled) {
                    progress->setProgressText(localized("Cancelled"));
                    self->setStatus(localized("Cancelled"));
                } else if (*timedOut) {
                    self->reportTimeOut(titles->at(**timedOut), true);
                } else if (changes.size() == 1) {
                    self->setStatus(localized("Replaced matches in 1 outline."));
                } else if (!changes.empty()) {
                    self->setStatus(fill(
                        localized("Replaced matches in %i outlines."), { QString::number(changes.size()) }));
                } else {
                    self->setStatus(localized("Nothing replaced."));
                    plat::Beep::play();
                }
                // Undoes the state set up before the worker started: the progress operation, the
                // running mark, the button and the held notifications. Each outcome above passes
                // through here, or the popover would refuse the next Replace All.
                progress->endLongWindedOperation(true);
                self->m_showProgress = false;
                self->m_replaceAllButton->setEnabled(true);
                if (self->m_list)
                    self->m_list->setIgnoreSelectionChangeNotification(false);
            }
            if (done)
                done();
        });
    });
}

// Only raises the flag. The worker sees it before its next title, and the closing block then
// reports the cancel and restores the controls.
void VRL_OutlineListFindReplaceController::stopReplaceAll()
{
    if (m_showProgress && m_document && m_document->progress()->isCancellable())
        m_document->progress()->setUserCancelRequested(true);
}

// ---- batch indentation ------------------------------------------------------------------------------

void VRL_OutlineListFindReplaceController::applyIndentationAction()
{
    const auto matcher = matcherOrReport(m_find->text());
    if (!matcher || !m_document)
        return;
    // A pattern that runs out of time on a title moves nothing: which
    // outlines would move is not known.
    for (VRL_OutlinePtr m = selectedOrFirst(); m && m->parent(); m = nextOutline(*m)) {
        bool timedOut = false;
        matcher->matches(m->label(), &timedOut);
        if (timedOut) {
            reportTimeOut(m->label());
            return;
        }
    }
    const int action = m_indentAction->currentIndex();
    qint64 n = 0;
    std::unordered_set<const plat::PDFOutline*> outdented;
    // The child count is read after the removal, so the index is right even if o was already a
    // child of that parent. The outline always becomes the last child.
    const auto move = [&](const VRL_OutlinePtr& o, const VRL_OutlinePtr& parent) {
        m_document->removeOutline(o, true, true);
        m_document->insertOutline(o, parent, parent->numberOfChildren());
        ++n;
    };
    for (VRL_OutlinePtr m = selectedOrFirst(); m && m->parent(); m = nextOutline(*m)) {
        if (!matcher->matches(m->label()))
            continue;
        const VRL_OutlinePtr parent = m->parent();
        switch (action) {
        case IndentFollowingSiblings: {
            // The siblings are collected before any is moved, since each move shifts the indices
            // being counted. With A, b, c, D in a row and A and D matching, b and c go under A,
            // and D ends the run.
            std::vector<VRL_OutlinePtr> taken;
            for (qint64 i = m->index() + 1; i < parent->numberOfChildren(); ++i) {
                const VRL_OutlinePtr s = parent->childAtIndex(i);
                if (matcher->matches(s->label()))
                    break;
                taken.push_back(s);
            }
            for (const VRL_OutlinePtr& s : taken)
                move(s, m);
            break;
        }
        case Indent:
            // An outline goes under the sibling before it, so a first child has nowhere to go and
            // stays. With A, B and C all matching in a row, B goes under A; when C is reached A is
            // its neighbour, so C goes under A too, not under B.
            if (m->index() > 0)
                move(m, parent->childAtIndex(m->index() - 1));
            break;
        case Outdent: {
            // Each matching outline moves up one level once, also when the
            // walk meets it again at its new place.
            std::vector<VRL_OutlinePtr> row { m };
            // The later siblings are taken along now, because once m has moved, the walk continues
            // from its new place and would pass them by.
            for (qint64 i = m->index() + 1; i < parent->numberOfChildren(); ++i)
                row.push_back(parent->childAtIndex(i));
            for (const VRL_OutlinePtr& s : row) {
                const VRL_OutlinePtr p = s->parent();
                const VRL_OutlinePtr grandparent = p ? p->parent() : nullptr;
                // Outlines directly below the root have no grandparent and stay. If P holds a, b
                // and c, of which a and c match, and Q follows P at the top level, the result is P
                // with b, then Q, a, c.
                if (!grandparent || outdented.count(s.get()) || !matcher->matches(s->label()))
                    continue;
                outdented.insert(s.get());
                move(s, grandparent);
            }
            break;
        }
        default:
            break;
        }
    }
    // Also the way out for an index without a case above, so the tables below are only read for an
    // action that moved something.
    if (n == 0) {
        setStatus(localized("Action had no effect."));
        return;
    }
    // The rows follow the order of the action menu, the columns are singular and plural: three
    // moves by Indent give "3 indentations performed."
    static const char* const nouns[3][2] = { { "sibling indentation", "sibling indentations" },
        { "indentation", "indentations" }, { "outdentation", "outdentations" } };
    static const char* const names[3] = { "Batch outline action: Indent Following Siblings",
        "Batch outline action: Indent", "Batch outline action: Outdent" };
    setStatus(fill(
        localized("%i %@ performed."), { QString::number(n), localized(nouns[action][n == 1 ? 0 : 1]) }));
    if (plat::UndoManager* um = m_document->undoManager())
        um->setActionName(localized(names[action]));
}
