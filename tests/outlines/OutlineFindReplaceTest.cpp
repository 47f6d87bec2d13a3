// Find and replace over the outline titles: the matching and replacing rules
// on a table of patterns, and the popover opened from the outline list's
// context menu finding, replacing (all at once in the background, as one
// undo step) and indenting the matching outlines.
#include "outlines/OutlineFindReplace.h"
#include "outlines/OutlineListModel.h"
#include "tests/outlines/OutlineWindow.h"

#include "document/DocumentProgress.h"
#include "platform/base/Beep.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace outlines_test;

namespace {

// Checks title replacement at two levels. The table test hands plain lists of titles straight to
// the matching code. The other tests open a tree in a document window, bring up the popover, fill
// its fields, run its actions and then compare the tree, the status text and, where it matters,
// the undo stack. Replace All reports its end through a callback, so its results are read after
// waiting on the event pump. The time limit for regular expressions is static, so the tests that
// lower it put it back when they leave.
struct ReplaceCase
{
    const char* name;
    // In order: the text to find, whether it is a regular expression, and whether case is ignored.
    VRL_OutlineFind::Query query;
    const char* replacement;
    QStringList titles;
    QStringList expected; // "=" for an unchanged title
};

// Runs one row through replaceAll. The result has an empty entry for a title left alone, which
// becomes "=", so a row also shows which titles were not touched.
QStringList applied(const ReplaceCase& c)
{
    std::vector<QString> titles(c.titles.begin(), c.titles.end());
    const auto result = VRL_OutlineFind::replaceAll(
        titles, VRL_OutlineFind::Matcher(c.query), QString::fromUtf8(c.replacement));
    QStringList out;
    for (const auto& t : result)
        out << (t ? *t : QStringLiteral("="));
    return out;
}

class OutlineFindReplace : public OutlineList
{
protected:
    // Goes through the menu's own action, so the entry's object name and its connection are tested
    // as well. The event is ended before the controller is fetched, to let the popover finish
    // opening.
    VRL_OutlineListFindReplaceController* openPopover()
    {
        std::unique_ptr<QMenu> menu(view->makeContextMenu());
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("findAndReplaceOutlines"))
                a->trigger();
        plat::EventPump::endEvent();
        return view->findReplaceController();
    }
    // Fills in the form without starting anything. The style is used as a menu index, so the enum
    // values must follow the order of the menu's entries.
    void set(VRL_OutlineListFindReplaceController* c, const QString& find, const QString& replacement,
        int style = VRL_OutlineListFindReplaceController::Literal)
    {
        c->findField()->setText(find);
        c->replaceField()->setText(replacement);
        c->findStyleMenu()->setCurrentIndex(style);
    }
    // Finds the button by object name. A wrong name fails the ASSERT, which leaves this helper but
    // not the calling test.
    void press(VRL_OutlineListFindReplaceController* c, const char* button)
    {
        auto* b = c->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Turns events until the callback sets done, then ends one more event, so that updates queued
    // by the replacement are in place when the caller looks at the rows or the status.
    void replaceAllAndWait(VRL_OutlineListFindReplaceController* c)
    {
        bool done = false;
        c->replaceAll([&] { done = true; });
        ASSERT_TRUE(plat::EventPump::until([&] { return done; }));
        plat::EventPump::endEvent();
    }
};

} // namespace

namespace {

// A pattern that backtracks without end on this title: its match runs out of
// time (the time limit is lowered while the tests run it).
const char* const kRunawayPattern = "(a+)+$";
// The "!" keeps $ from matching after the letters, so the engine goes on to try the ways of
// splitting 40 of them between the inner and the outer plus. That number doubles with each letter
// added.
const QString kRunawayTitle = QString(40, QLatin1Char('a')) + QLatin1Char('!');

// Lowers the limit for the life of the object and restores it in the destructor, so a failed
// ASSERT that leaves the test early cannot pass the short limit on to later tests.
struct ShortTimeLimit
{
    ShortTimeLimit() { TQRegularExpression::setTimeLimit(50); }
    ~ShortTimeLimit() { TQRegularExpression::setTimeLimit(saved); }
    // Member initialisers run before the constructor's body, so this holds the limit as it was
    // before the lowering.
    const std::int32_t saved = TQRegularExpression::timeLimit();
};

} // namespace

TEST(OutlineFindRules, ReplacesOnATableOfPatterns)
{
    const ShortTimeLimit limit;
    using Q = VRL_OutlineFind::Query;
    // $[start,step] is a counter that moves on once per changed title. With $[10,-2] the titles x,
    // x, y, x give 10, 8, unchanged, 6: y uses up no value. In the last row "b" would match by
    // itself, but the title between runs out of time, so the whole batch stays as it was.
    const ReplaceCase cases[] = {
        { "literal with counter", Q { "Chapter", false, false }, "Part $[1,1]",
            { "Chapter A", "Intro", "Chapter B", "Chapter C" }, { "Part 1 A", "=", "Part 2 B", "Part 3 C" } },
        { "counter counting down", Q { "x", false, false }, "$[10,-2]", { "x", "x", "y", "x" },
            { "10", "8", "=", "6" } },
        { "every token gets one value", Q { "x", false, false }, "$[5,1]-$[5,1]", { "ax", "bx" },
            { "a5-5", "b6-6" } },
        { "ignore case", Q { "chapter", false, true }, "Ch.", { "CHAPTER 1", "chapter 2", "Chap" },
            { "Ch. 1", "Ch. 2", "=" } },
        { "case kept", Q { "chapter", false, false }, "Ch.", { "Chapter 1" }, { "=" } },
        { "groups", Q { "([0-9]+)\\.([0-9]+)", true, false }, "$2-$1", { "1.2 Intro", "None" },
            { "2-1 Intro", "=" } },
        { "literal dollar", Q { "a", false, false }, "$1", { "a" }, { "$1" } },
        { "regex with counter", Q { "^", true, false }, "$[1,1]. ", { "A", "B" }, { "1. A", "2. B" } },
        { "no change uses no value", Q { "A", false, false }, "A$[1,1]", { "B", "A", "xA" },
            { "=", "A1", "xA2" } },
        { "invalid pattern", Q { "(", true, false }, "x", { "(a", "b" }, { "=", "=" } },
        { "empty query", Q { "", false, false }, "x", { "a" }, { "=" } },
        // A result that depends on where a runaway pattern gave up is none.
        { "pattern out of time", Q { "(a+)+$|b", true, false }, "x", { "b", kRunawayTitle, "b" },
            { "=", "=", "=" } },
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(applied(c), c.expected) << c.name;
    EXPECT_FALSE(VRL_OutlineFind::Matcher(Q { "(", true, false }).errorString().isEmpty());
    // An empty text is contained in any title, so without this rule an empty field would match
    // them all.
    EXPECT_FALSE(VRL_OutlineFind::Matcher(Q { "", false, false }).matches("a"));
}

TEST_F(OutlineFindReplace, ReplaceAllIsOneUndoStep)
{
    open(3, "Chapter@0(Chapter@1) Intro Chapter@2");
    auto* c = openPopover();
    ASSERT_TRUE(c) << "the context menu opens the popover";
    // Nested outlines count too: three at the top level and one child.
    EXPECT_EQ(c->totalOutlines(), 4u);
    set(c, "Chapter", "Part $[1,1]");
    replaceAllAndWait(c);
    // The counter follows the tree depth first, so the child gets 2 before the next top-level
    // match gets 3.
    EXPECT_EQ(describe(doc.data()), "Part 1(Part 2) Intro Part 3");
    EXPECT_EQ(rows(), QStringList({ "Part 1", ".Part 2", "Intro", "Part 3" }));
    EXPECT_EQ(c->status(), "Replaced matches in 3 outlines.");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace in all outlines");
    EXPECT_FALSE(doc->longWindedOperationInProgress());
    // A single undo must bring back all three titles.
    doc->undoManager()->undo();
    EXPECT_EQ(describe(doc.data()), "Chapter(Chapter) Intro Chapter");
    doc->undoManager()->redo();
    EXPECT_EQ(describe(doc.data()), "Part 1(Part 2) Intro Part 3");
    plat::EventPump::endEvent();
    // The titles now read "Part", so a second run finds no "Chapter" and reports that instead of a
    // count.
    replaceAllAndWait(c);
    EXPECT_EQ(c->status(), "Nothing replaced.");
}

// A cancelled Replace All replaces nothing, and says it was cancelled.
TEST_F(OutlineFindReplace, CancelledReplaceAllKeepsNothingHalfDone)
{
    open(2, "a b c");
    auto* c = openPopover();
    set(c, "b", "B");
    // Cancel as soon as the operation starts.
    const auto cancel = QObject::connect(doc->progress(), &DocumentProgress::busyChanged, [this](bool busy) {
        // busyChanged also fires when the work ends. A request made then would come too late for
        // this run and could still be set at the check below.
        if (busy)
            doc->progress()->setUserCancelRequested(true);
    });
    replaceAllAndWait(c);
    QObject::disconnect(cancel);
    EXPECT_EQ(describe(doc.data()), "a b c");
    EXPECT_EQ(c->status(), "Cancelled");
    // An empty undo stack shows that no partial step was recorded.
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->progress()->userCancelRequested()) << "the request is cleared";
    EXPECT_FALSE(c->isReplacingAll());
}

// An invalid pattern reports in words what is wrong and where, leaves every
// title as it was, and the popover keeps its size while the status grows.
TEST_F(OutlineFindReplace, InvalidPatternChangesNothing)
{
    open(2, "a b");
    auto* c = openPopover();
    plat::EventPump::endEvent();
    // Measured once the popover has opened and before the long status text arrives.
    const QSize before = c->window()->size();
    set(c, "ab[c", "", VRL_OutlineListFindReplaceController::RegularExpression);
    press(c, "replaceAllButton");
    plat::EventPump::endEvent();
    // Selects a row first, so the single replacement has a title to work on. All three buttons
    // meet the same bad pattern, and the status is read after the last.
    click("b");
    press(c, "replaceButton");
    press(c, "nextButton");
    plat::EventPump::endEvent();
    EXPECT_EQ(describe(doc.data()), "a b");
    const std::string status = c->status().toStdString();
    EXPECT_EQ(c->status(),
        QStringLiteral(
            "The regular expression is not valid. A \u201c[\u201d is not closed by a \u201c]\u201d, "
            "at the end of the expression."))
        << status;
    EXPECT_EQ(c->window()->size(), before) << "the popover does not move while its status grows";
    auto* label = c->findChild<QLabel*>(QStringLiteral("resultStatusTextField"));
    ASSERT_TRUE(label);
    // The height the wrapped text needs at the label's width must fit the height it has, or its
    // last lines would be cut off.
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the whole status shows";
    EXPECT_FALSE(c->isReplacingAll());
}

TEST_F(OutlineFindReplace, FindsAndReplacesOneAtATime)
{
    open(3, "Intro Chapter(Chapter) End");
    auto* c = openPopover();
    set(c, "Chapter", "Part $[1,1]");
    // With no selection the replacement falls on the first row, Intro.
    view->selectOutlines({});
    press(c, "replaceButton");
    EXPECT_EQ(c->status(), "Nothing replaced.") << "the first row, which does not match";
    press(c, "nextButton");
    // Both matches have the same label. find searches depth first and returns the outer one, which
    // is the one expected here.
    EXPECT_EQ(view->selectedOutlines(), std::vector<VRL_OutlinePtr>({ find(doc.data(), "Chapter") }));
    EXPECT_EQ(c->status(), "Next match found.");
    // The doubled ampersand is Qt's way to show one "&" on a button instead of marking a shortcut
    // key.
    EXPECT_EQ(c->findChild<QPushButton*>("replaceAndFindButton")->text(), "Replace && Find");
    press(c, "replaceAndFindButton");
    EXPECT_EQ(c->status(), "Match replaced and next match found.");
    EXPECT_EQ(describe(doc.data()), "Intro Part $[1,1](Chapter) End")
        << "a single replacement keeps the token";
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace in outline");
    // The step before moved on to the inner Chapter, the last match, and the search does not wrap
    // round to the start.
    press(c, "nextButton");
    EXPECT_EQ(c->status(), "No next match found.");
    view->selectOutlines({ find(doc.data(), "Intro") });
    press(c, "previousButton");
    EXPECT_EQ(c->status(), "No previous match found.");
}

// Runs each indentation action on outlines whose title contains "H" and compares the tree, the
// count in the status and the undo.
TEST_F(OutlineFindReplace, BatchIndentation)
{
    struct Case
    {
        // Set as the index of the action menu, so the constants must follow the menu's order.
        int action;
        const char* tree;
        const char* expected;
        const char* status;
    };
    using C = VRL_OutlineListFindReplaceController;
    // A match with nowhere to go is not counted. In "P(H1 x) H2" H1 is a first child and stays,
    // while H2 goes under P, which makes 1. In "H1 H2 H3" H2 goes under H1, and H3 then finds H1
    // before it and joins H2 there, which makes 2. Outdenting moves a match up one level, placed
    // after its old parent, and H1 and H2 keep their order.
    const Case cases[] = {
        { C::IndentFollowingSiblings, "H1 a b H2 c", "H1(a b) H2(c)", "3 sibling indentations performed." },
        { C::Indent, "P(H1 x) H2", "P(H1 x H2)", "1 indentation performed." },
        { C::Indent, "H1 H2 H3", "H1(H2 H3)", "2 indentations performed." },
        { C::Outdent, "H1 P(x H2)", "H1 P(x) H2", "1 outdentation performed." },
        { C::Outdent, "G(P(H1 H2 x))", "G(P(x) H1 H2)", "2 outdentations performed." },
        { C::Outdent, "H1 H2", "H1 H2", "Action had no effect." },
    };
    for (const Case& c : cases) {
        // There is no document on the first pass. Later passes close the one before and let its
        // events finish before opening the next.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        open(2, QString::fromUtf8(c.tree));
        auto* f = openPopover();
        set(f, "H", "");
        f->indentActionMenu()->setCurrentIndex(c.action);
        view->selectOutlines({});
        press(f, "applyButton");
        EXPECT_EQ(describe(doc.data()), c.expected) << c.tree;
        EXPECT_EQ(f->status(), c.status) << c.tree;
        // A row whose tree stays the same has no step to undo. For the others one undo takes back
        // the whole batch.
        if (QLatin1String(c.expected) != QLatin1String(c.tree)) {
            EXPECT_TRUE(doc->undoManager()->undoActionName().startsWith("Batch outline action: ")) << c.tree;
            doc->undoManager()->undo();
            EXPECT_EQ(describe(doc.data()), c.tree) << c.tree;
        }
    }
}

// Pins the step at which progress is reported, on both sides of 50 outlines: 50 report at each
// title, while 51 report at every third, which gives 51 / 3 = 17 updates.
TEST_F(OutlineFindReplace, ProgressLineFrequency)
{
    for (int n : { 50, 51 }) {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        QStringList labels;
        for (int i = 0; i < n; ++i)
            labels << QStringLiteral("t%1").arg(i);
        open(1, labels.join(' '));
        auto* c = openPopover();
        EXPECT_EQ(c->updateFrequency(), n == 50 ? 1u : 3u);
        set(c, "t", "u");
        replaceAllAndWait(c);
        EXPECT_EQ(c->progressUpdates(), n == 50 ? 50 : 17);
        EXPECT_EQ(c->status(), QStringLiteral("Replaced matches in %1 outlines.").arg(n));
    }
}

// A pattern that runs out of time on a title stops the find, the
// replacements and the batch indentation there, changes nothing, and the
// status says so instead of "no match".
TEST_F(OutlineFindReplace, APatternThatRunsOutOfTimeStopsAndSaysSo)
{
    const ShortTimeLimit limit;
    // The runaway title stands between two plain matches, so going past it or keeping an earlier
    // replacement would show.
    open(2, QStringLiteral("b ") + kRunawayTitle + QStringLiteral(" b"));
    auto* c = openPopover();
    set(c, QStringLiteral("%1|b").arg(QLatin1String(kRunawayPattern)), "x",
        VRL_OutlineListFindReplaceController::RegularExpression);
    const QString stopped = QStringLiteral(
        "The regular expression took too long on the outline \u201c%1\u201d and was stopped.")
                                .arg(kRunawayTitle);
    const QString before = describe(doc.data());
    // Starts on the first "b". The next match would be the last "b", but the title between stops
    // the search and the selection stays.
    view->selectOutlines({ find(doc.data(), "b") });
    press(c, "nextButton");
    EXPECT_EQ(c->status(), stopped);
    EXPECT_EQ(view->selectedOutlines(), std::vector<VRL_OutlinePtr>({ find(doc.data(), "b") }))
        << "the search stops at the title, past none";
    view->selectOutlines({ find(doc.data(), kRunawayTitle) });
    press(c, "replaceButton");
    EXPECT_EQ(c->status(), stopped + QStringLiteral(" Nothing was replaced."));
    press(c, "replaceAndFindButton");
    EXPECT_EQ(c->status(), stopped + QStringLiteral(" Nothing was replaced."));
    // The first "b" matches before the runaway title is reached, yet it must keep its label too.
    replaceAllAndWait(c);
    EXPECT_EQ(c->status(), stopped + QStringLiteral(" Nothing was replaced."));
    EXPECT_FALSE(c->isReplacingAll());
    view->selectOutlines({});
    c->indentActionMenu()->setCurrentIndex(VRL_OutlineListFindReplaceController::Indent);
    press(c, "applyButton");
    EXPECT_EQ(c->status(), stopped);
    EXPECT_EQ(describe(doc.data()), before);
    // Stopped attempts must not even mark the document as edited.
    EXPECT_FALSE(doc->isDocumentEdited());
}
