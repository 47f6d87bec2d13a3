// Outline items: reading order, levels, collection by page, bulk edits and
// undoable destinations.
#include "AnnotationTestSupport.h"

#include "model/OutlineExtensions.h"

#include <gtest/gtest.h>

using namespace annottest;
using plat::PDFOutline;

namespace {
// X and Y are created but left out of the tree, as items for the tests to insert.
struct Tree
{
    // root -> A (A1, A2), B
    explicit Tree(Document& doc)
    {
        root = std::make_shared<PDFOutline>();
        for (auto* item : { &A, &A1, &A2, &B, &X, &Y })
            *item = std::make_shared<PDFOutline>();
        A->setLabel(QStringLiteral("A"));
        root->insertChild(A, 0);
        root->insertChild(B, 1);
        A->insertChild(A1, 0);
        A->insertChild(A2, 1);
        // Hangs the tree on the document. That is how an item's edit reaches the document's undo
        // manager, and an item outside such a tree registers nothing.
        doc.pdf->setOutlineRoot(root);
    }
    VRL_OutlinePtr root, A, A1, A2, B, X, Y;
};
} // namespace

TEST(Outlines, ReadingOrderAndLevels)
{
    Document doc(3);
    Tree t(doc);
    // Reading order visits a parent before its children: root, A, A1, A2, B. Top-level items are
    // at level 0, so the root is at -1.
    struct Step
    {
        VRL_OutlinePtr from, next, previous;
        qint64 level;
    };
    for (const Step& s :
        { Step { t.A, t.A1, t.root, 0 }, Step { t.A1, t.A2, t.A, 1 }, Step { t.A2, t.B, t.A1, 1 },
            Step { t.B, nullptr, t.A2, 0 }, Step { t.root, t.A, nullptr, -1 } }) {
        EXPECT_EQ(nextOutline(*s.from), s.next) << s.from->label().toStdString();
        EXPECT_EQ(previousOutline(*s.from), s.previous);
        EXPECT_EQ(outlineLevel(*s.from), s.level);
    }
    // Follows the last child down as far as it goes. An item without children is its own last
    // descendant.
    EXPECT_EQ(lastDescendant(*t.root), t.B);
    EXPECT_EQ(lastDescendant(*t.A), t.A2);
    EXPECT_EQ(lastDescendant(*t.A1), t.A1);
    // The index is zero-based among the siblings. The root has no parent to count in and gives no
    // value.
    EXPECT_EQ(outlineScriptingIndex(*t.A2), 1);
    EXPECT_FALSE(outlineScriptingIndex(*t.root));
    EXPECT_EQ(nextOutline(PDFOutline()), nullptr);
}

TEST(Outlines, CollectInsertRemove)
{
    Document doc(3);
    Tree t(doc);
    t.A->setDestination(plat::PDFDestination(doc.page(2)));
    t.A2->setDestination(plat::PDFDestination(doc.page(2)));
    t.B->setDestination(plat::PDFDestination(doc.page(1)));
    std::vector<VRL_OutlinePtr> found;
    // Finds items at any depth in reading order, so A comes before its child A2. B points to
    // another page and stays out.
    collectOutlinesDestinedToPage(*t.root, doc.page(2).get(), found);
    EXPECT_EQ(found, (std::vector<VRL_OutlinePtr> { t.A, t.A2 }));
    EXPECT_EQ(indexOfDestinationPage(*t.B), 1);

    // Index 1 puts the new items between A1 and A2, in the order they are given.
    insertChildren(*t.A, { t.X, t.Y }, 1);
    EXPECT_EQ(outlineChildren(*t.A), (std::vector<VRL_OutlinePtr> { t.A1, t.X, t.Y, t.A2 }));
    removeChildren(*t.root, { t.X, t.A2 }); // not the root's children: removed all the same
    EXPECT_EQ(outlineChildren(*t.A), (std::vector<VRL_OutlinePtr> { t.A1, t.Y }));
}

TEST(Outlines, UndoableDestinationAndAction)
{
    Document doc(3);
    Tree t(doc);
    const plat::PDFDestination first(doc.page(0), QPointF(10, 20));
    const plat::PDFDestination third(doc.page(2), QPointF(30, 40));
    t.A1->setDestination(first);
    // Clears what the setup may have left, so the dirty flag checked below comes from the edit
    // alone.
    doc.pdf->setDirty(false);
    doc.edit([&] { undoableSetDestination(*t.A1, third); });
    EXPECT_EQ(t.A1->destination(), third);
    EXPECT_TRUE(doc.pdf->dirty());
    doc.delegate.undo.undo();
    EXPECT_EQ(t.A1->destination(), first);
    doc.delegate.undo.redo();
    EXPECT_EQ(t.A1->destination(), third);

    // Replacing the destination by an action and undoing brings the destination back.
    doc.edit([&] {
        undoableSetAction(
            *t.A1, std::make_shared<plat::PDFActionURL>(QUrl(QStringLiteral("https://example.org"))));
    });
    ASSERT_TRUE(t.A1->action());
    doc.delegate.undo.undo();
    EXPECT_FALSE(t.A1->action());
    // An item has either an action or a destination, so undoing the action has to restore the
    // destination it displaced.
    EXPECT_EQ(t.A1->destination(), third);

    // A tree of no document: the change is made, nothing registered.
    PDFOutline loose;
    undoableSetDestination(loose, first);
    EXPECT_EQ(loose.destination(), first);
}
