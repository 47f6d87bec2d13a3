/*
 * Checks list copying and insertion, polygon and intersection geometry, inner shadows, and the
 * expansion of dropped folders against results worked out beforehand. The list and path tests stay
 * in memory, and the shadow test paints into a small image and reads single pixels back. The
 * folder tests build trees of empty files in a temporary directory and compare the resulting
 * lists, mostly with their order. No data is shared between tests, so they can run in any order.
 */
#include "foundation/BezierPath.h"
#include "foundation/Collections.h"
#include "foundation/FileManager.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

namespace {

// A list element held by pointer whose copy() makes a separate object, so that a deep copy can be
// told from a copied list of the same pointers.
struct Item
{
    QString text;
    std::shared_ptr<Item> copy() const { return std::make_shared<Item>(*this); }
};

// Makes the missing parent folders and an empty file. The ASSERT leaves only this helper, so a
// caller carries on after a failure.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(Collections, DeepCopyAndInsertion)
{
    QList<std::shared_ptr<Item>> items
        = { std::make_shared<Item>(Item { "a" }), std::make_shared<Item>(Item { "b" }) };
    const auto copy = TQ_deepCopy(items);
    ASSERT_EQ(copy.size(), 2);
    EXPECT_NE(copy[0].get(), items[0].get());
    // Changing the original after the copy shows that the two no longer share an object.
    items[0]->text = "changed";
    EXPECT_EQ(copy[0]->text, "a");
    EXPECT_EQ(TQ_deepCopy(QStringList { "x", "y" }), (QStringList { "x", "y" }));

    QStringList list = { "a", "b" };
    TQ_insertObjectsFromArray(list, QStringList { "x", "y" }, 1);
    EXPECT_EQ(list, (QStringList { "a", "x", "y", "b" }));
    // The list has four items by now, so index 4 is its end, and inserting there appends.
    TQ_insertObjectsFromArray(list, QStringList { "z" }, 4);
    EXPECT_EQ(list.last(), "z");
}

TEST(Collections, DuplicatedNumbersAndKeys)
{
    // The cases fit one rule: the list is not empty, holds only numbers, and each value occurs an
    // even number of times. So 1, 2, 1, 2 passes without the pairs being neighbours, while 1, 1, 2
    // fails on the single 2. Numbers compare by value, which makes 1 and 1.0 a pair.
    struct Case
    {
        QVariantList list;
        bool result;
    } cases[] = {
        { {}, false },
        { { 3, 3 }, true },
        { { 3, 3, 3 }, false },
        { { 1, 2, 1, 2 }, true },
        { { 1, 1, 1, 1 }, true },
        { { 1, 1, 2 }, false },
        { { 1, 1, 1, 2, 2, 2 }, false },
        { { 1, 1.0 }, true },
        { { "a", "a" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQ_containsOnlyDuplicatedNumbers(c.list), c.result)
            << QVariant(c.list).toString().toStdString();
    EXPECT_TRUE(TQ_containsOnlyDuplicatedNumbers(QList<int> { 4, 2, 2, 4 }));

    const QVariantMap map = { { "Gamma", 1 }, { "size", 2 } };
    EXPECT_TRUE(TQ_hasKey(map, "Gamma"));
    EXPECT_FALSE(TQ_hasKey(map, "gamma"));
}

TEST(BezierPath, RegularPolygons)
{
    const QPainterPath square = TQ_bezierPathForRegularPolygonWithNumberOfSides(4);
    // The corners lie on the unit circle, starting at (1, 0) and going on by quarter turns towards
    // positive y. The comparison allows 1e-12 because sines and cosines of such angles are not
    // exactly zero.
    const QPointF expected[] = { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(square.elementAt(i).x, expected[i].x(), 1e-12);
        EXPECT_NEAR(square.elementAt(i).y, expected[i].y(), 1e-12);
    }
    const QPainterPath inRect = TQ_polygonInRect(QRectF(0, 0, 100, 50), 4);
    // The unit circle is stretched to the rectangle: its centre goes to (50, 25) and the half
    // width is 50, so the first corner (1, 0) lands on (100, 25).
    EXPECT_NEAR(inRect.elementAt(0).x, 100, 1e-9);
    EXPECT_NEAR(inRect.elementAt(0).y, 25, 1e-9);
    // One side or none cannot enclose anything; the path then has a single element.
    EXPECT_EQ(TQ_bezierPathForRegularPolygonWithNumberOfSides(1).elementCount(), 1);
    EXPECT_EQ(TQ_bezierPathForRegularPolygonWithNumberOfSides(0).elementCount(), 1);
}

TEST(BezierPath, IntersectsRect)
{
    const QRectF r(0, 0, 10, 10);
    QPainterPath across;
    across.moveTo(-10, 5);
    across.lineTo(10, 5);
    EXPECT_TRUE(TQ_intersectsRect(across, r));
    QPainterPath outside;
    outside.moveTo(-10, 20);
    outside.lineTo(20, 20);
    EXPECT_FALSE(TQ_intersectsRect(outside, r));
    QPainterPath single;
    single.moveTo(5, 5);
    // A lone point has no segment to cross the rectangle, so the answer is no even though the
    // point lies inside.
    EXPECT_FALSE(TQ_intersectsRect(single, r));
    // The closing segment counts.
    QPainterPath triangle;
    triangle.moveTo(-5, 5);
    triangle.lineTo(-5, 20);
    triangle.lineTo(20, 20);
    EXPECT_FALSE(TQ_intersectsRect(triangle, r));
    // Both sides drawn so far run outside. The closing line from (20, 20) to (-5, 5) rises 0.6 for
    // each step in x, so it is at y 8 where x is 0, inside the rectangle.
    triangle.closeSubpath();
    EXPECT_TRUE(TQ_intersectsRect(triangle, r));

    QPainterPath farCurve;
    farCurve.moveTo(100, 100);
    farCurve.cubicTo(120, 150, 150, 120, 200, 100);
    EXPECT_FALSE(TQ_intersectsRect(farCurve, r));
    QPainterPath throughCurve; // bulges down through the rectangle from far outside
    throughCurve.moveTo(-200, 40);
    // Halfway along, the curve is at x 0 and y (40 - 60 - 60 + 40) / 8 = -5, its lowest value.
    // That is inside a rectangle reaching from y -6 to -2 and well clear of one from -16 to -13.
    throughCurve.cubicTo(-100, -20, 100, -20, 200, 40);
    EXPECT_TRUE(TQ_intersectsRect(throughCurve, QRectF(-2, -6, 4, 4)));
    // Its control polygon meets the rectangle, the curve itself does not.
    EXPECT_FALSE(TQ_intersectsRect(throughCurve, QRectF(-2, -16, 4, 3)));
}

TEST(BezierPath, InnerShadowStaysInside)
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter ends with this block, so painting is finished before the pixels are read.
        QPainter p(&image);
        QPainterPath box;
        box.addRect(10, 10, 40, 40);
        fillWithInnerShadow(&p, box, TQShadow { QPointF(0, 0), 6, QColor(0, 0, 0, 166) });
    }
    EXPECT_EQ(image.pixelColor(5, 30), QColor(Qt::white)); // outside: untouched
    EXPECT_LT(image.pixelColor(11, 30).lightness(), 200); // at the edge: dark
    // The left edge of the box is at x 10, so x 11 is just inside it, while the centre is 20
    // pixels from each edge and out of reach of a blur of 6.
    EXPECT_GT(image.pixelColor(30, 30).lightness(), image.pixelColor(11, 30).lightness() + 50);
}

TEST(FileManager, ExpandsDroppedFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(root + "/drop/a.pdf");
    touch(root + "/drop/.hidden");
    touch(root + "/drop/.cache/x.pdf");
    touch(root + "/drop/sub/b.pdf");
    touch(root + "/drop/sub/.c.pdf"); // hidden below the top: kept
    // This one is a folder on disk but counts as a single document: it is listed itself, and the
    // file in it is not.
    touch(root + "/drop/doc.rtfd/TXT.rtf");
    // A link back to the folder must not make the expansion loop.
    ASSERT_TRUE(QFile::link(root + "/drop", root + "/drop/sub/loop"));
    touch(root + "/f1");
    touch(root + "/f2");

    const QStringList expanded = TQ_pathsToFilePaths({ root + "/drop" });
    EXPECT_EQ(expanded,
        (QStringList { root + "/drop/a.pdf", root + "/drop/doc.rtfd", root + "/drop/sub/.c.pdf",
            root + "/drop/sub/b.pdf" }));
    // Items dropped directly come back in reverse order, and a path that does not exist is passed
    // on, so callers must still check for it.
    EXPECT_EQ(TQPathsToFilePaths({ root + "/f1", root + "/f2", root + "/missing" }),
        (QStringList { root + "/missing", root + "/f2", root + "/f1" }));
    EXPECT_EQ(TQ_pathsToFilePaths({ root + "/drop/doc.rtfd" }), QStringList { root + "/drop/doc.rtfd" });
}

TEST(FileManager, ExpandsDroppedFoldersWithinLimits)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(root + "/drop/a.pdf");
    touch(root + "/drop/b.pdf");
    touch(root + "/drop/c.pdf");
    touch(root + "/drop/one/d.pdf");
    touch(root + "/drop/one/two/e.pdf");
    // One level below the dropped folder, no deeper.
    EXPECT_EQ(TQ_pathsToFilePaths({ root + "/drop" }, TQPathExpansionLimits { 1, 100 }),
        (QStringList {
            root + "/drop/a.pdf", root + "/drop/b.pdf", root + "/drop/c.pdf", root + "/drop/one/d.pdf" }));
    // Depth 0 takes only what lies directly in the dropped folder: a, b and c.
    EXPECT_EQ(TQ_pathsToFilePaths({ root + "/drop" }, TQPathExpansionLimits { 0, 100 }).size(), 3);
    // The count stops the walk, over every dropped item.
    EXPECT_EQ(TQ_pathsToFilePaths({ root + "/drop" }, TQPathExpansionLimits { 16, 2 }),
        (QStringList { root + "/drop/a.pdf", root + "/drop/b.pdf" }));
    // The folder alone already yields three files, so the file dropped beside it finds the count
    // used up.
    EXPECT_EQ(
        TQ_pathsToFilePaths({ root + "/drop", root + "/drop/a.pdf" }, TQPathExpansionLimits { 16, 3 }).size(),
        3);
}

TEST(FileManager, FileTypes)
{
    // Nothing exists at these paths: the answer comes from the extension alone, in either case,
    // and a name without one is no image.
    EXPECT_TRUE(TQ_isImageFile("/x/scan.TIFF"));
    EXPECT_TRUE(TQ_isImageFile("photo.jpg"));
    EXPECT_TRUE(TQ_isImageFile("logo.svg"));
    EXPECT_FALSE(TQ_isImageFile("paper.pdf"));
    EXPECT_FALSE(TQ_isImageFile("noextension"));
    EXPECT_TRUE(TQ_fileIsValidForTypes("/x/a.pdf", { "'PDF '", "pdf" }));
    EXPECT_FALSE(TQ_fileIsValidForTypes("/x/a.pdf", { "'PDF '" }));
}
