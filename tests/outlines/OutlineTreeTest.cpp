// The document's outline tree operations on small trees, each with its undo
// and redo: insertion, removal with and without children, moves, copies aimed
// at this document's pages, the graft of an imported outline and outlines
// made from dropped texts.
#include "outlines/OutlineListModel.h"
#include "tests/outlines/OutlineSupport.h"

#include "platform/pdf/PDFAction.h"
#include "platform/testing/EventPump.h"

#include <functional>

using namespace outlines_test;

namespace {

// One edit and what it must leave behind. In the tree strings, parentheses hold an outline's
// children and spaces part siblings: "A(B C) D" is A with children B and C, followed by D. The
// tree before the edit is also what undo must give back, so it has to be spelled exactly as
// describe() writes it.
struct TreeCase
{
    const char* name;
    const char* tree;
    std::function<void(PDFVarnelDocument&)> edit;
    const char* after;
    // The undo action name after the edit. Singular and plural matter: moving A and B expects
    // "Move outlines", moving D alone "Move outline".
    const char* actionName;
};

// GoogleTest makes a new fixture object for each case, so no case sees the files of another.
class OutlineTree : public ::testing::TestWithParam<TreeCase>
{
protected:
    Files files;
};

// A detached outline with nothing but a label; it joins a tree when a test inserts it.
std::shared_ptr<plat::PDFOutline> outline(const QString& label)
{
    auto o = std::make_shared<plat::PDFOutline>();
    o->setLabel(label);
    return o;
}

// Looks the outlines up one by one and keeps the order of the labels, which is the order handed to
// the move.
std::vector<VRL_OutlinePtr> named(const PDFVarnelDocument& d, const QStringList& labels)
{
    std::vector<VRL_OutlinePtr> list;
    for (const QString& l : labels)
        list.push_back(find(&d, l));
    return list;
}

VRL_OutlinePtr rootOf(const PDFVarnelDocument& d)
{
    return d.sourcePDFDocument()->outlineRoot();
}

// For moves that must succeed, since a refusal fails the test here; an empty parent label stands
// for the root. The index k counts the parent's children before anything is lifted out.
void move(PDFVarnelDocument& d, const QStringList& labels, const QString& parent, qint64 k)
{
    // The model is destroyed when this function returns, before the test undoes the move, so undo
    // and redo have to work without it.
    VRL_OutlineListModel model(&d);
    EXPECT_TRUE(model.moveItems(named(d, labels), parent.isEmpty() ? rootOf(d) : find(&d, parent), k));
}

} // namespace

// Takes each case through edit, undo, redo and a second undo, comparing the whole tree at every
// stop. The checks are EXPECTs, so one wrong stop still lets the later ones report.
TEST_P(OutlineTree, EditsUndoesAndRedoes)
{
    const TreeCase& c = GetParam();
    auto document = files.withTree(3, QString::fromUtf8(c.tree));
    plat::UndoManager* um = document->undoManager();
    c.edit(*document);
    // The event is ended before the undo manager is asked for the action name or told to undo.
    plat::EventPump::endEvent();
    EXPECT_EQ(describe(document.get()), QString::fromUtf8(c.after));
    EXPECT_EQ(um->undoActionName(), QString::fromUtf8(c.actionName));
    EXPECT_TRUE(document->isDocumentEdited());
    um->undo();
    EXPECT_EQ(describe(document.get()), QString::fromUtf8(c.tree)) << "after undo";
    um->redo();
    EXPECT_EQ(describe(document.get()), QString::fromUtf8(c.after)) << "after redo";
    // Redo must itself leave a step that can be undone, and that step has to lead back to the same
    // starting tree.
    um->undo();
    EXPECT_EQ(describe(document.get()), QString::fromUtf8(c.tree)) << "after the second undo";
}

// Removing the single leaf B with both flags true still expects the plural "Remove outlines", so
// that name is no plain count of what went away.
INSTANTIATE_TEST_SUITE_P(Cases, OutlineTree,
    ::testing::Values(TreeCase { "RemoveWithChildren", "A(B C) D",
                          [](PDFVarnelDocument& d) { d.removeOutline(find(&d, "A"), true, false); }, "D",
                          "Remove outlines" },
        // The children take the outline's place; undo puts them back under it.
        TreeCase { "RemoveWithoutChildren", "A(B C) D",
            [](PDFVarnelDocument& d) { d.removeOutline(find(&d, "A"), false, false); }, "B C D",
            "Remove outline" },
        TreeCase { "RemoveNestedWithoutChildren", "A(B(C(E) F)) D",
            [](PDFVarnelDocument& d) { d.removeOutline(find(&d, "B"), false, false); }, "A(C(E) F) D",
            "Remove outline" },
        TreeCase { "RemoveLeafOfSeveral", "A B",
            [](PDFVarnelDocument& d) { d.removeOutline(find(&d, "B"), true, true); }, "A",
            "Remove outlines" },
        TreeCase { "InsertLeaf", "A(B C) D",
            [](PDFVarnelDocument& d) { d.insertOutline(outline("X"), find(&d, "A"), 1); }, "A(B X C) D",
            "Insert outline" },
        TreeCase { "InsertWithChildren", "A",
            [](PDFVarnelDocument& d) {
                auto x = outline("X");
                // Y is attached while X is still detached, so one insertion brings in the whole
                // subtree and the plural action name is expected.
                x->insertChild(outline("Y"), 0);
                d.insertOutline(x, rootOf(d), 0);
            },
            "X(Y) A", "Insert outlines" },
        TreeCase { "InsertBeyondTheEndAppends", "A",
            [](PDFVarnelDocument& d) { d.insertOutline(outline("X"), rootOf(d), 99); }, "A X",
            "Insert outline" },
        // Moves count the drop index among the children as they were.
        TreeCase { "MoveFirstTwoToTheEnd", "A B C D",
            [](PDFVarnelDocument& d) {
                // Index 4 is the end of A B C D. With A and B lifted out only C and D remain, so
                // the pair lands at position 2 of those: C D A B.
                move(d, { "A", "B" }, {}, 4);
            },
            "C D A B", "Move outlines" },
        TreeCase { "MoveLastToTheTop", "A B C D", [](PDFVarnelDocument& d) { move(d, { "D" }, {}, 0); },
            "D A B C", "Move outline" },
        TreeCase { "MoveAroundOneThatStays", "A B C D",
            [](PDFVarnelDocument& d) {
                // Index 2 is the gap between B and C. A leaves from before the gap and C from
                // after it, so both end up between B and D, in their old order.
                move(d, { "A", "C" }, {}, 2);
            },
            "B A C D", "Move outlines" },
        TreeCase { "MoveUnderAnother", "A(B) C D", [](PDFVarnelDocument& d) { move(d, { "C" }, "A", 1); },
            "A(B C) D", "Move outline" },
        TreeCase { "MoveOutOfItsParent", "A(B C) D", [](PDFVarnelDocument& d) { move(d, { "B" }, {}, 2); },
            "A(C) D B", "Move outline" },
        TreeCase { "Rename", "A(B)",
            [](PDFVarnelDocument& d) {
                VRL_OutlineListModel model(&d);
                model.setLabel(find(&d, "B"), "Z");
            },
            "A(Z)", "Edit outline label" }),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a grandchild as target (A under C), the outline itself (B under B), and the document's
// own insertion, which has to refuse without a return value to tell of it.
TEST(OutlineMoves, RefuseToPutAnOutlineUnderItself)
{
    Files files;
    auto d = files.withTree(2, "A(B(C)) D");
    VRL_OutlineListModel model(d.get());
    EXPECT_FALSE(model.moveItems({ find(d.get(), "A") }, find(d.get(), "C"), 0));
    EXPECT_FALSE(model.moveItems({ find(d.get(), "B") }, find(d.get(), "B"), 0));
    d->insertOutline(find(d.get(), "A"), find(d.get(), "B"), 0);
    EXPECT_EQ(describe(d.get()), "A(B(C)) D");
    // A refused move or insertion must not leave an empty undo step behind.
    EXPECT_FALSE(d->undoManager()->canUndo());
}

TEST(OutlineCopies, AimAtThisDocumentsPagesOrAreRefused)
{
    Files files;
    auto d = files.withTree(3, "A@2");
    // It has as many pages as the first document, so the refusal at the end cannot come from a
    // page index out of range.
    auto other = files.withTree(3, "");
    const auto source = find(d.get(), "A");
    source->setDestination(plat::PDFDestination(d->objectInPagesAtIndex(2), QPointF(30, 40), 2.0));

    // Same document: the page of the same index at the same point.
    const auto copy = d->cloneOfOutline(*source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->label(), "A");
    // The copy belongs to no tree; placing it is left to the caller.
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->destination().page(), d->objectInPagesAtIndex(2));
    EXPECT_EQ(copy->destination().point(), QPointF(30, 40));

    // A go-to action is made again on this document's page.
    source->setAction(std::make_shared<plat::PDFActionGoTo>(
        plat::PDFDestination(d->objectInPagesAtIndex(1), QPointF(5, 6))));
    // The cast gives null when the action is absent or of another kind, hence the ASSERT before it
    // is used.
    const auto goTo = std::dynamic_pointer_cast<plat::PDFActionGoTo>(d->cloneOfOutline(*source)->action());
    ASSERT_TRUE(goTo);
    EXPECT_EQ(goTo->destination().page(), d->objectInPagesAtIndex(1));

    // Other actions are kept as they are.
    source->setAction(std::make_shared<plat::PDFActionURL>(QUrl("https://example.org/a")));
    const auto url = std::dynamic_pointer_cast<plat::PDFActionURL>(d->cloneOfOutline(*source)->action());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->url(), QUrl("https://example.org/a"));

    // No target: no target.
    source->setAction(nullptr);
    // Source began with a destination; once an action has been set and cleared again, the copy is
    // expected to have neither.
    const auto bare = d->cloneOfOutline(*source);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->destination().isValid());
    EXPECT_FALSE(bare->action());

    // A page that is not in the document refuses the copy: never a
    // destination without a page.
    source->setDestination(plat::PDFDestination(d->objectInPagesAtIndex(0)));
    EXPECT_EQ(other->cloneOfOutline(*source), nullptr);
}

namespace {

// One graft position. The number after @ is the index of the page an outline aims at, counted with
// the imported pages already in place.
struct GraftCase
{
    const char* name;
    const char* tree; // the document's outline, pages 0 .. 7
    qint64 index; // where two imported pages went in (pages index, index+1)
    // True when no page follows the imported ones; the graft is then told of no following page.
    bool appended;
    const char* after;
};

class OutlineGraft : public ::testing::TestWithParam<GraftCase>
{
};

} // namespace

// The imported outline is "I(J) K", I and J aimed at the first imported page,
// K at the second; the document had 6 pages before.
TEST_P(OutlineGraft, PutsTheImportedOutlineInPlaceWithItsChildren)
{
    const GraftCase& c = GetParam();
    Files files;
    // Eight pages are the six of before plus the two imported, so nothing is shifted during the
    // test.
    auto d = files.withTree(8, QString::fromUtf8(c.tree));
    // Pages index and index + 1 play the imported pages; their outline is in
    // a tree of its own.
    const auto imported = std::make_shared<plat::PDFOutline>();
    // Both %1 marks take the first number: index 5 builds "I@5(J@5) K@6".
    build(imported, QStringLiteral("I@%1(J@%1) K@%2").arg(c.index).arg(c.index + 1), d.get());
    // The page that stood at the insertion index now comes two further on, 5 becoming 7. When
    // appended, index 6 would give 8, past the last page 7, so null is passed.
    const auto page = c.appended ? nullptr : d->objectInPagesAtIndex(c.index + 2);
    d->insertRootOutline(imported, rootOf(*d), c.index, page);
    plat::EventPump::endEvent();
    EXPECT_EQ(describe(d.get(), true), QString::fromUtf8(c.after));
    EXPECT_EQ(imported->numberOfChildren(), 2) << "the imported tree is copied, not taken";
    d->undoManager()->undo();
    const auto plain = files.withTree(8, QString::fromUtf8(c.tree));
    EXPECT_EQ(describe(d.get(), true), describe(plain.get(), true)) << "undo removes the graft";
    d->undoManager()->redo();
    EXPECT_EQ(describe(d.get(), true), QString::fromUtf8(c.after)) << "redo";
}

// With index 5, no outline aims at the following page 7, so the nearest earlier one, B on page 3,
// takes the graft ahead of its child C. With index 4, C and E aim at the following page 6, and the
// graft goes before C under their parent B. Appended outlines go to the end of the root, not under
// A.
INSTANTIATE_TEST_SUITE_P(Cases, OutlineGraft,
    ::testing::Values(GraftCase { "AtTheStart", "A@2 B@4", 0, false, "I@0(J@0) K@1 A@2 B@4" },
        // Pages 5 and 6 imported; the page that stood at 5 is now at 7.
        GraftCase { "UnderTheOutlineOfAnEarlierPage", "A@0 B@3(C@3)", 5, false, "A@0 B@3(I@5(J@5) K@6 C@3)" },
        GraftCase { "BeforeTheOutlinesOfThePageThatWasThere", "A@0 B(C@6 E@6)", 4, false,
            "A@0 B(I@4(J@4) K@5 C@6 E@6)" },
        GraftCase { "FirstWhenNoEarlierPageHasOutlines", "A@7", 3, false, "I@3(J@3) K@4 A@7" },
        GraftCase { "LastWhenAppended", "A@0", 6, true, "A@0 I@6(J@6) K@7" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutlineFromText, TakesItsPageFromTheFirstOrLastWord)
{
    Files files;
    auto d = files.withTree(4, "");
    // Without a root, making an outline from text has to create one, which the last check looks
    // for.
    d->sourcePDFDocument()->setOutlineRoot(nullptr);
    // Page labels: the pages are numbered from 1.
    ASSERT_EQ(d->objectInPagesAtIndex(2)->label(), "3");
    struct Case
    {
        QString text;
        QString label;
        // An index from 0, so the page labelled "3" is 2 here.
        qint64 page;
    };
    // A trailing page label is cut from the text along with the spaces around it, while a leading
    // one stays in the label. "Chapter 9" names no page among four, so the text is kept whole and
    // the page is index 0, as for text without a number.
    const Case cases[] = {
        { "  Chapter one   3\n", "Chapter one", 2 },
        { "2 Methods and results", "2 Methods and results", 1 },
        { "No number here", "No number here", 0 },
        { "Chapter 9", "Chapter 9", 0 },
    };
    for (const Case& c : cases) {
        const auto o = d->outlineForString(c.text);
        EXPECT_EQ(o->label(), c.label) << c.text.toStdString();
        EXPECT_EQ(d->sourcePDFDocument()->indexForPage(o->destination().page().get()), c.page)
            << c.text.toStdString();
        EXPECT_TRUE(plat::PDFDestination::isUnspecified(o->destination().point().x()));
        // Even though a root now exists, the new outline is not put under it.
        EXPECT_EQ(o->parent(), nullptr);
    }
    EXPECT_TRUE(d->sourcePDFDocument()->outlineRoot()) << "the PDF got a root";
}
