/*
 * Exercises the outline tree of a PDF document by building or loading one, editing it in memory,
 * writing it out and judging the result. The first two tests load the written file again and walk
 * its items with two recursive helpers. The later two compare text listings of where items and
 * links lead, taken from the source file before the edits and from the written file afterwards.
 * Those listings are the yardstick: an edit may change just the lines the test itself rewrites in
 * its expected list.
 */
#include "platform/pdf/PDFOutline.h"
#include "PdfTestUtil.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/QpdfObjects.h"
#include "tests/support/Corpus.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

using namespace plat;

namespace {
// The item starts detached, with a label but no parent or document; it gains both once it is
// inserted below a root that a document holds.
std::shared_ptr<PDFOutline> item(const QString& label)
{
    auto o = std::make_shared<PDFOutline>();
    o->setLabel(label);
    return o;
}
// Counts levels below the given item, so a childless item gives 0 and a root whose children are
// all leaves gives 1.
int depthOf(const PDFOutline& o)
{
    int d = 0;
    for (qint64 i = 0; i < o.numberOfChildren(); ++i)
        d = std::max(d, 1 + depthOf(*o.childAtIndex(i)));
    return d;
}
// Leaves the given item itself out of the count: a root with two children, one of which has two of
// its own, gives 4. There is no guard against cycles here, so the walk ends only if the tree
// handed in is finite.
int countItems(const PDFOutline& o)
{
    int n = 0;
    for (qint64 i = 0; i < o.numberOfChildren(); ++i)
        n += 1 + countItems(*o.childAtIndex(i));
    return n;
}
} // namespace

// Reading back relies on the order the edits leave behind, so the moves in the middle must end
// with the tree as it was first built: a, holding a1 and a2, then b.
TEST(PDFOutline, TreeEditsAndWritingRoundTrip)
{
    QTemporaryDir dir;
    auto doc = PDFDocument::fromData(
        pdftest::makePdf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    ASSERT_TRUE(doc);
    // A document without an outline reports null rather than an empty root, which is also the
    // state the end of this test returns to.
    EXPECT_EQ(doc->outlineRoot(), nullptr);
    auto root = std::make_shared<PDFOutline>();
    doc->setOutlineRoot(root);
    auto a = item(QStringLiteral("Älpha")), a1 = item(QStringLiteral("A1")), a2 = item(QStringLiteral("A2")),
         b = item(QStringLiteral("B"));
    root->insertChild(a, 0);
    root->insertChild(b, 5); // beyond the end appends
    a->insertChild(a2, 0);
    // Inserting at 0 pushes a2 along, so the children end up as a1, a2 although a2 went in first.
    a->insertChild(a1, 0);
    a->setIsOpen(true);
    a->setDestination(PDFDestination(doc->pageAtIndex(2), QPointF(10, 500), PDFUnspecified));
    a1->setAction(std::make_shared<PDFActionURL>(QUrl(QStringLiteral("https://example.org"))));
    a2->setAction(std::make_shared<PDFActionNamed>(PDFActionNamed::NextPage));
    // Here the target sits inside an action and leaves both coordinates open, while a was given
    // its destination directly. Both are read back below through destination().
    b->setAction(std::make_shared<PDFActionGoTo>(
        PDFDestination(doc->pageAtIndex(1), QPointF(PDFUnspecified, PDFUnspecified))));
    EXPECT_EQ(a1->index(), 0);
    EXPECT_EQ(a2->parent(), a);
    EXPECT_EQ(b->document(), doc.get());
    // No item may become its own descendant.
    a1->insertChild(a, 0);
    // The refused insertion must also leave the tree untouched, so a is still below root and not
    // detached.
    EXPECT_EQ(a->parent(), root);
    // Moving within the same parent.
    root->insertChild(b, 0);
    EXPECT_EQ(root->childAtIndex(0), b);
    // The list is b, a at this point. Position 2 is its end, and since b leaves its old place the
    // list becomes a, b, with b at index 1.
    root->insertChild(b, 2);
    EXPECT_EQ(root->childAtIndex(1), b);

    const QString path = dir.filePath(QStringLiteral("outline.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    auto back = PDFDocument::fromFile(path);
    ASSERT_TRUE(back);
    auto r = back->outlineRoot();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->numberOfChildren(), 2);
    auto ra = r->childAtIndex(0);
    EXPECT_EQ(ra->label(), QStringLiteral("Älpha"));
    EXPECT_TRUE(ra->isOpen());
    // Pages are compared as objects, so the destination must hand out the same page object as the
    // reread document's own pageAtIndex.
    EXPECT_EQ(ra->destination().page(), back->pageAtIndex(2));
    EXPECT_EQ(ra->destination().point(), QPointF(10, 500));
    ASSERT_EQ(ra->numberOfChildren(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<PDFActionURL>(ra->childAtIndex(0)->action())->url(),
        QUrl(QStringLiteral("https://example.org")));
    EXPECT_EQ(std::dynamic_pointer_cast<PDFActionNamed>(ra->childAtIndex(1)->action())->name(),
        PDFActionNamed::NextPage);
    EXPECT_EQ(r->childAtIndex(1)->destination().page(), back->pageAtIndex(1));
    // An open coordinate has to come back as the unspecified marker, not as 0, which would be a
    // real position on the page.
    EXPECT_EQ(r->childAtIndex(1)->destination().point().x(), PDFUnspecified);

    // Removing everything removes the outline from the file.
    ra->removeFromParent();
    // With the first item gone, the former second one has moved up to index 0.
    r->childAtIndex(0)->removeFromParent();
    EXPECT_EQ(r->numberOfChildren(), 0);
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(back->writeToFile(empty));
    // The root object was still set when the file was written, but without children it leaves no
    // outline behind, so the reader gets null.
    EXPECT_EQ(PDFDocument::fromFile(empty)->outlineRoot(), nullptr);
}

TEST(PDFOutline, CorpusOutlinesIncludingHostileOnesReadBounded)
{
    VARNEL_REQUIRE_CORPUS();
    auto nested = PDFDocument::fromFile(
        varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"))->path);
    ASSERT_TRUE(nested);
    auto root = nested->outlineRoot();
    ASSERT_TRUE(root);
    ASSERT_GT(root->numberOfChildren(), 0);
    EXPECT_TRUE(root->childAtIndex(0)->destination().isValid());
    // Three levels of items lie below the root, which is not counted as a level.
    EXPECT_EQ(depthOf(*root), 3);

    auto va = PDFDocument::fromFile(
        varnel::test::corpusEntry(QStringLiteral("govdocs-316267-va-coding-handbook-104-pages.pdf"))->path);
    ASSERT_TRUE(va);
    ASSERT_TRUE(va->outlineRoot());
    EXPECT_EQ(countItems(*va->outlineRoot()), 152);

    // Started before loading, so the ten seconds cover opening the file, building the outline and
    // walking it.
    const auto start = std::chrono::steady_clock::now();
    auto loop
        = PDFDocument::fromFile(varnel::test::corpusEntry(QStringLiteral("hostile-outlines-loop.pdf"))->path);
    ASSERT_TRUE(loop);
    auto lr = loop->outlineRoot();
    // Either answer is accepted for this file, no outline at all or a finite one. The same
    // distinction decides below what the rewritten file must contain.
    if (lr) {
        EXPECT_LT(countItems(*lr), 100000);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Written back, the loop is gone and the file is sound.
    QTemporaryDir dir;
    ASSERT_TRUE(loop->writeToFile(dir.filePath(QStringLiteral("loop.pdf"))));
    auto again = PDFDocument::fromFile(dir.filePath(QStringLiteral("loop.pdf")));
    ASSERT_TRUE(again);
    if (lr) {
        ASSERT_TRUE(again->outlineRoot());
        EXPECT_EQ(countItems(*again->outlineRoot()), countItems(*lr));
    }
}

namespace {

// Where the outline and the links of a file lead; a zoom of 0 reads as
// null, which means the same.
QStringList targets(const QString& path)
{
    // Only /XYZ lines are touched, because a final 0 in another kind, such as /FitH 0, is a
    // coordinate. The space before the 0 keeps a zoom like 100 from matching: "/XYZ 10 700 0"
    // becomes "/XYZ 10 700 null".
    QStringList lines = plat::testing::qpdfDestinations(path);
    for (QString& line : lines)
        if (line.contains(QLatin1String(" /XYZ ")) && line.endsWith(QLatin1String(" 0")))
            line = line.chopped(1) + QStringLiteral("null");
    return lines;
}

} // namespace

// A destination keeps the view its file asks for, from reading to writing:
// an outline whose items were only renamed, and links set again, are written
// with their kinds and coordinates (null where the file had null).
TEST(PDFOutline, DestinationsKeepTheirKindWhenWritten)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("kinds.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(fixture, plat::testing::destinationKindsPdf()));
    struct Case
    {
        QString path;
        bool relink; // the links set again as the program sets them
    };
    // The generated fixture is tested even without a corpus; corpus files join it when the
    // directory is set and the entry is found.
    std::vector<Case> cases { { fixture, true } };
    if (!varnel::test::corpusDir().isEmpty())
        for (const char* name :
            { "hybrid-xref.pdf", "govdocs-455746-usgs-methods-86-pages.pdf", "latex-mistitled-outlines.pdf" })
            if (const auto entry = varnel::test::corpusEntry(QString::fromLatin1(name)))
                cases.push_back({ entry->path, false });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QStringList before = targets(c.path);
        ASSERT_FALSE(before.isEmpty());
        auto doc = PDFDocument::fromFile(c.path);
        ASSERT_TRUE(doc);
        const auto root = doc->outlineRoot();
        ASSERT_TRUE(root && root->numberOfChildren() > 0);
        const auto renamed = root->childAtIndex(0);
        // Kept before the rename, since the expected listing is made by swapping this text for the
        // new label.
        const QString oldLabel = renamed->label();
        renamed->setLabel(QStringLiteral("Renamed"));
        // Each link is given the destination it already reports, so a kind or coordinate lost
        // between getter and setter would show up in the written listing.
        if (c.relink)
            for (qint64 i = 0; i < doc->pageCount(); ++i)
                for (const auto& a : doc->pageAtIndex(i)->annotations())
                    if (auto link = std::dynamic_pointer_cast<PDFAnnotationLink>(a))
                        link->setDestination(link->destination());
        const QString out = dir.filePath(QStringLiteral("written.pdf"));
        ASSERT_TRUE(doc->writeToFile(out));
        // Clean, or as the original (whose page content qpdf finds faults in).
        const auto check = plat::testing::qpdfCheck(out);
        EXPECT_TRUE(check.passed() || check.exitCode == plat::testing::qpdfCheck(c.path).exitCode)
            << check.report.toStdString();
        QStringList expected = before;
        // The first line has to belong to the renamed item, or the replacement below would alter
        // the wrong text. Only the label before the colon changes; the target after it must stay
        // the same.
        ASSERT_TRUE(expected.first().startsWith(oldLabel + QStringLiteral(": ")));
        expected.first().replace(0, oldLabel.size(), QStringLiteral("Renamed"));
        EXPECT_EQ(targets(out), expected);
    }
    // What the program reads of them.
    auto doc = PDFDocument::fromFile(fixture);
    ASSERT_TRUE(doc);
    const auto fitR = doc->outlineRoot()->childAtIndex(4)->destination();
    EXPECT_EQ(fitR.kind(), PDFDestination::Kind::FitR);
    EXPECT_EQ(fitR.page(), doc->pageAtIndex(2));
    // The corners are left 10, top 400 and right 300, bottom 20. As PDF's y axis points up, both
    // rectangles have a height of -380, which is fine for comparing them.
    EXPECT_EQ(QRectF(QPointF(fitR.left(), fitR.top()), QPointF(fitR.right(), fitR.bottom())),
        QRectF(QPointF(10, 400), QPointF(300, 20)));
    const auto fitH = doc->outlineRoot()->childAtIndex(2)->destination();
    EXPECT_EQ(fitH.kind(), PDFDestination::Kind::FitH);
    // A /FitH whose top is null keeps its kind, and the missing value reads as unspecified.
    EXPECT_TRUE(PDFDestination::isUnspecified(fitH.top()));
}

// Items that lead into another file keep the view they ask for there, and
// its coordinates, through reading, editing and writing: another page or
// another file keeps the view, a point set asks for that point; a place the
// other file names is kept as it is.
TEST(PDFOutline, DestinationsInOtherFilesKeepTheirKindThroughEdits)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "qpdf is not installed";
    QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("kinds.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(fixture, plat::testing::destinationKindsPdf()));
    const QStringList before = targets(fixture);
    // The listing counts pages from 1, so "file 4" is the page index 3 checked below. The numbers
    // after /FitR are left, bottom, right, top.
    ASSERT_TRUE(before.contains(QStringLiteral("Item 14: file 4 /FitR 10 20 300 400")))
        << before.join('\n').toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("Item 17: file chapter-2")));

    auto doc = PDFDocument::fromFile(fixture);
    ASSERT_TRUE(doc);
    const auto root = doc->outlineRoot();
    ASSERT_EQ(root->numberOfChildren(), 18);
    // Gives null when the item's action is of another type.
    const auto remoteOf = [&](int i) {
        return std::dynamic_pointer_cast<PDFActionRemoteGoTo>(root->childAtIndex(i)->action());
    };
    const auto fitR = remoteOf(14);
    ASSERT_TRUE(fitR);
    EXPECT_EQ(fitR->pageIndex(), 3);
    EXPECT_EQ(fitR->view().kind(), PDFDestination::Kind::FitR);
    EXPECT_EQ(QRectF(QPointF(fitR->view().left(), fitR->view().top()),
                  QPointF(fitR->view().right(), fitR->view().bottom())),
        QRectF(QPointF(10, 400), QPointF(300, 20)));
    EXPECT_EQ(fitR->url(), QUrl::fromLocalFile(QStringLiteral("other.pdf")));

    // Another page and another file, the point shown set back as it was.
    auto moved = std::make_shared<PDFActionRemoteGoTo>(*remoteOf(12));
    moved->setPageIndex(4);
    moved->setURL(QUrl::fromLocalFile(QStringLiteral("/tmp/second.pdf")));
    // Setting the point it already reports must not turn the view into a plain point: the item is
    // still expected as /FitH 700.
    moved->setPoint(moved->point());
    root->childAtIndex(12)->setAction(moved);
    // A point set: that point, at the zoom the view leaves to the reader.
    auto pointed = std::make_shared<PDFActionRemoteGoTo>(*remoteOf(13));
    pointed->setPoint(QPointF(100, 200));
    root->childAtIndex(13)->setAction(pointed);
    // A copy is the same view.
    root->childAtIndex(15)->setAction(remoteOf(15)->copy());

    const QString out = dir.filePath(QStringLiteral("written.pdf"));
    ASSERT_TRUE(doc->writeToFile(out));
    EXPECT_TRUE(plat::testing::qpdfCheck(out).passed());
    QStringList expected = before;
    // Page index 4 is listed as 5, while the view and its 700 stay.
    expected.replaceInStrings(
        QStringLiteral("Item 12: file 1 /FitH 700"), QStringLiteral("Item 12: file 5 /FitH 700"));
    // A new point replaces /FitV with /XYZ 100 200 and a null zoom, and the page stays 3.
    expected.replaceInStrings(
        QStringLiteral("Item 13: file 3 /FitV null"), QStringLiteral("Item 13: file 3 /XYZ 100 200 null"));
    // Comparing whole lists also proves that untouched items, the copied action of item 15 and the
    // named place of item 17 came through unchanged.
    EXPECT_EQ(targets(out), expected);
}
