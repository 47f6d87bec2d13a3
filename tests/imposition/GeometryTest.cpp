// Slot geometry, content scaling and alignment, sheet-side boxes and creep.
#include "ImpositionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imptest;

namespace {

// Lays out documents made of page boxes alone and compares slot bounds, flips, content scales,
// side boxes and creep with numbers worked out by hand. The fixture shares one template with its
// document, so a test changes the template and the document sees it. Sizes, margins and creep can
// be asked for straight away, but slots need a layout, which bounds() runs on each call. The
// origin is the sheet's lower left corner, with y going up.
struct Imposed
{
    std::shared_ptr<VRL_ImpositionTemplate> t = std::make_shared<VRL_ImpositionTemplate>();
    VRL_ImposedPDFDocument d;

    explicit Imposed(qint64 pageCount = 4, QSizeF pageSize = QSizeF(200, 300))
    {
        d.setSourceDocument(pages(pageCount, pageSize));
        d.setImpositionTemplate(t);
    }
    std::vector<QRectF> bounds(size_t side = 0)
    {
        EXPECT_TRUE(d.layoutImposition().ok());
        std::vector<QRectF> r;
        for (const auto& slot : d.sheetSideAtIndex(side)->sheetSlots())
            r.push_back(slot->bounds);
        return r;
    }
    // Reads the last layout and runs none itself, so call bounds() first after a template change.
    std::vector<bool> flips(size_t side)
    {
        std::vector<bool> r;
        for (const auto& slot : d.sheetSideAtIndex(side)->sheetSlots())
            r.push_back(slot->flipped);
        return r;
    }
};

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

} // namespace

TEST(SlotGeometry, GridGuttersAndSlotSizes)
{
    Imposed a;
    a.t->setRowsColumns(2, 2);
    a.t->setSheetSize(QSizeF(600, 400));
    EXPECT_EQ(a.bounds(),
        std::vector<QRectF>(
            { { 0, 200, 300, 200 }, { 300, 200, 300, 200 }, { 0, 0, 300, 200 }, { 300, 0, 300, 200 } }));

    Imposed g(5);
    g.t->setRowsColumns(1, 5);
    g.t->setSheetSize(QSizeF(520, 100));
    g.t->setColumnGroupingBy(2);
    g.t->setHorizontalInterGroupGutter(10);
    // Groups of 2, 2 and 1 columns have two gutters of 10 between them. That leaves (520 - 20) / 5
    // = 100 for each column, so the third slot starts at 210 and the fifth at 420.
    EXPECT_EQ(g.d.effectiveGutterSize(), QSizeF(20, 0));
    std::vector<double> xs;
    for (const QRectF& r : g.bounds())
        xs.push_back(r.x());
    EXPECT_EQ(xs, std::vector<double>({ 0, 100, 210, 310, 420 }));

    // Slot size modes 2 and 4 with a page smaller than its share.
    Imposed m(1, QSizeF(100, 50));
    m.t->setSheetSize(QSizeF(400, 400));
    m.t->setSlotSizeMode(4);
    EXPECT_EQ(m.d.slotSizeForSheetIndex(0), QSizeF(100, 50));
    m.t->setSlotSizeMode(2);
    // Mode 2 grows the page but keeps its shape: the smaller of 400 / 100 and 400 / 50 is 4, which
    // gives 400 x 200.
    EXPECT_EQ(m.d.slotSizeForSheetIndex(0), QSizeF(400, 200));
    m.t->setSlotSizeMode(1);
    m.t->setFixedSlotSize(QSizeF(30, 40));
    EXPECT_EQ(m.d.slotSizeForSheetIndex(0), QSizeF(30, 40));
}

TEST(SlotGeometry, FlipsAndGroupEdges)
{
    Imposed a(6);
    a.t->setRowsColumns(3, 1);
    a.t->setFlipsEvenRows(true);
    a.bounds();
    EXPECT_EQ(a.flips(0), std::vector<bool>({ false, true, false }));
    EXPECT_EQ(a.flips(1), std::vector<bool>({ false, true, false }));
    a.t->setReversesRowFlippingOnBackSide(true);
    a.bounds();
    EXPECT_EQ(a.flips(0), std::vector<bool>({ false, true, false }));
    EXPECT_EQ(a.flips(1), std::vector<bool>({ true, false, true }));

    Imposed e(6);
    e.t->setRowsColumns(1, 3);
    e.bounds();
    const auto& row = e.d.sheetSideAtIndex(0)->sheetSlots();
    EXPECT_TRUE(row[2]->isLastInRow());
    EXPECT_TRUE(row[0]->firstInColumnGroup && !row[0]->lastInColumnGroup);
    EXPECT_TRUE(row[2]->lastInColumnGroup);
    EXPECT_TRUE(row[1]->isFirstInColumn() && row[1]->isLastInColumn());
}

TEST(SlotGeometry, SheetSizesMarginsAndBoxes)
{
    Imposed a;
    a.t->setSheetSize(QSizeF(0, 0));
    EXPECT_EQ(a.d.sheetSizeForOrientation(0), QSizeF(595, 842));
    EXPECT_EQ(a.d.sheetSizeForOrientation(1), QSizeF(842, 595));
    a.d.setDelegate(ImpositionOwnerSettings { .sheetSize = QSizeF(612, 792) });
    EXPECT_EQ(a.d.sheetSizeForOrientation(1), QSizeF(792, 612));

    a.t->setSheetSize(QSizeF(600, 800));
    a.t->setSheetMarginsOddPages(QRectF(1, 2, 3, 4));
    EXPECT_EQ(a.d.sheetMarginsForOrientation(0, 0), QRectF(1, 2, 3, 4));
    // The rectangle holds four insets: left, bottom, right, top. Turning the sheet moves each on
    // by one place, so the top 4 becomes the left and the left 1 becomes the bottom.
    EXPECT_EQ(a.d.sheetMarginsForOrientation(1, 0), QRectF(4, 1, 2, 3));

    a.t->setSheetMarginsOddPages(QRectF());
    a.t->setCropBoxType(2);
    a.t->setCropBoxBounds(QRectF(10, 20, 30, 40));
    a.t->setBleedBoxType(2); // zero insets leave the box unset
    a.bounds();
    // The crop bounds are insets too: 600 - 10 - 30 = 560 and 800 - 20 - 40 = 740.
    EXPECT_EQ(a.d.sheetSideAtIndex(0)->boundsForBox(1), QRectF(10, 20, 560, 740));
    EXPECT_FALSE(a.d.sheetSideAtIndex(0)->explicitBox(2).has_value());
}

TEST(SlotGeometry, ContentScaleOffsetAndAlignment)
{
    // Alignment shares out the room left after scaling. A 200 x 100 page fitted at 0.5 is 100 x
    // 50, so centring moves it up by (100 - 50) / 2 = 25. An unscaled 120 x 140 page overflows and
    // gets negative offsets, (100 - 120) / 2 = -10 and (100 - 140) / 2 = -20.
    struct Case
    {
        const char* what;
        QSizeF page;
        qint64 fit;
        qint64 alignment;
        QPointF scaling;
        QPointF scale;
        // Measured from the slot's lower left corner. A page without size is centred as a point,
        // at (50, 50).
        QPointF offset;
    };
    // Slots are 100 x 100.
    const Case cases[] = {
        { "fit, wide page centred", { 200, 100 }, 1, 5, { 1, 1 }, { 0.5, 0.5 }, { 0, 25 } },
        { "stretch fills", { 200, 100 }, 2, 9, { 1, 1 }, { 0.5, 1 }, { 0, 0 } },
        { "unscaled overflow", { 120, 140 }, 0, 5, { 1, 1 }, { 1, 1 }, { -10, -20 } },
        { "scaling of 0 is 1", { 50, 50 }, 5, 3, { 0, 0 }, { 1, 1 }, { 0, 0 } },
        { "alignment 10 is top right", { 50, 50 }, 0, 10, { 1, 1 }, { 1, 1 }, { 50, 50 } },
        { "alignment 0 is top right", { 50, 50 }, 0, 0, { 1, 1 }, { 1, 1 }, { 50, 50 } },
        { "top left", { 50, 50 }, 0, 1, { 1, 1 }, { 1, 1 }, { 0, 50 } },
        { "fit width", { 50, 20 }, 3, 5, { 1, 1 }, { 2, 2 }, { 0, 30 } },
        { "same size with alignment 9", { 100, 100 }, 1, 9, { 1, 1 }, { 1, 1 }, { 0, 0 } },
        { "a page without size", { 0, 0 }, 1, 5, { 1, 1 }, { 1, 1 }, { 50, 50 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Imposed a(1, c.page);
        a.t->setRowsColumns(1, 1);
        a.t->setSheetSize(QSizeF(100, 100));
        a.t->setContentFit(c.fit);
        a.t->setAlignmentWithinSlot(c.alignment);
        a.t->setContentScaling(c.scaling);
        a.bounds();
        const VRL_SheetSideSlot& slot = *a.d.sheetSideAtIndex(0)->slotAtIndex(0);
        EXPECT_EQ(slot.contentScaleForBox(0), c.scale);
        EXPECT_EQ(slot.drawingOffsetForBox(0), c.offset);
        EXPECT_TRUE(finite(slot.contentBoundsForBox(0)));
    }
}

TEST(SlotGeometry, ZeroSizePagesAndSheetsGiveNoInfiniteValues)
{
    // Slot size mode 2 keeps the page's shape, and a 0 x 0 page has none: a ratio taken from it
    // would be 0 / 0 and spread NaN through the bounds.
    Imposed a(2, QSizeF(0, 0));
    a.t->setRowsColumns(1, 2);
    a.t->setSlotSizeMode(2);
    a.t->setBleedBoxType(1);
    a.d.setDelegate(ImpositionOwnerSettings { .bleedMarkHorizontalInset = 3, .bleedMarkVerticalInset = 3 });
    for (const QRectF& r : a.bounds())
        EXPECT_TRUE(finite(r));
    EXPECT_TRUE(finite(a.d.sheetSideAtIndex(0)->boundsForBox(2)));
}

TEST(Creep, TwoUpBookletsAndGrids)
{
    Imposed a(8);
    a.t->setRowsColumns(1, 2);
    a.t->setSheetThickness(0.1);
    // Creep is sheet index x thickness x pi / 2, here 3 x 0.1 x 1.5708 = 0.4712. The left column
    // gets it as a plus, the right column as a minus.
    EXPECT_NEAR(a.d.creepForSheetIndexInSignature(3, 0, 0, false).width(), 0.4712389, 1e-7);
    EXPECT_NEAR(a.d.creepForSheetIndexInSignature(3, 0, 1, false).width(), -0.4712389, 1e-7);
    EXPECT_EQ(a.d.creepForSheetIndexInSignature(0, 0, 1, true), QSizeF(0, 0));

    Imposed g(8);
    g.t->setRowsColumns(2, 2);
    g.t->setSheetThickness(1);
    // These entries, one for each slot in row order, replace the sheet index: sheet 5 gets 1 x pi
    // / 2, not 5 times that. The fourth slot has no entry and so no creep.
    g.t->slotCreepIndexesFrontSide() = { { 1, 0 }, { 1, 0 }, { 1, 0 } }; // shorter than the grid
    const double halfPi = M_PI / 2;
    const std::tuple<quint64, quint64, QSizeF> cases[]
        = { { 0, 0, { halfPi, 0 } }, { 0, 1, { -halfPi, 0 } }, { 1, 0, { halfPi, 0 } }, { 1, 1, { 0, 0 } } };
    for (const auto& [r, c, creep] : cases) {
        const QSizeF got = g.d.creepForSheetIndexInSignature(5, r, c, false);
        EXPECT_NEAR(got.width(), creep.width(), 1e-12) << r << c;
        EXPECT_EQ(got.height(), 0) << r << c;
    }
    // Laid out, slots take their creep from their sheet's index.
    Imposed b(8);
    b.t->setRowsColumns(1, 2);
    b.t->pageSequenceFrontSide() = { 4, 1 };
    b.t->pageSequenceBackSide() = { 2, 3 };
    b.t->setSheetThickness(2);
    b.bounds();
    EXPECT_EQ(b.d.sheetSideAtIndex(0)->slotAtIndex(0)->creep, QSizeF(0, 0));
    // Sides 2 and 3 are the front and back of sheet 1, so the creep is 1 x 2 x pi / 2 = pi.
    EXPECT_NEAR(b.d.sheetSideAtIndex(2)->slotAtIndex(0)->creep.width(), M_PI, 1e-12);
    EXPECT_NEAR(b.d.sheetSideAtIndex(3)->slotAtIndex(1)->creep.width(), -M_PI, 1e-12);
}
