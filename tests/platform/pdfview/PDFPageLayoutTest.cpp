// The page layout as pure values: page rectangles in every display mode, the
// shown part, fitting and zoom steps, the viewport origin, conversions between
// the viewport and a page, bands of rows and page-wise steps; and the
// navigation history.
#include "platform/pdfview/PDFPageLayout.h"
#include "platform/pdfview/PDFNavigationHistory.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

// Three pages: tall, wide, tall.
const std::vector<QSizeF> kSizes = { QSizeF(100, 200), QSizeF(150, 100), QSizeF(100, 200) };

void expectRect(const QRectF& got, const QRectF& want)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
    EXPECT_NEAR(got.width(), want.width(), 1e-9);
    EXPECT_NEAR(got.height(), want.height(), 1e-9);
}

} // namespace

TEST(PDFPageLayout, PageRectsInEveryMode)
{
    struct Case
    {
        const char* what;
        PDFDisplayMode mode;
        bool breaks, book;
        QRectF rects[3];
        int rows;
        QSizeF docSize; // shown row 0
    };
    const Case cases[] = {
        // One column, centred on the widest page; 6 pt around each page.
        { "single continuous", PDFDisplayMode::SinglePageContinuous, true, false,
            { { 31, 6, 100, 200 }, { 6, 218, 150, 100 }, { 31, 330, 100, 200 } }, 3, { 162, 536 } },
        { "single continuous without breaks", PDFDisplayMode::SinglePageContinuous, false, false,
            { { 25, 0, 100, 200 }, { 0, 200, 150, 100 }, { 25, 300, 100, 200 } }, 3, { 150, 500 } },
        // The non-continuous modes lay out the same and show one row.
        { "single page", PDFDisplayMode::SinglePage, true, false,
            { { 31, 6, 100, 200 }, { 6, 218, 150, 100 }, { 31, 330, 100, 200 } }, 3, { 162, 212 } },
        // Pairs against the spine, centred in the row's height.
        { "two-up continuous", PDFDisplayMode::TwoUpContinuous, true, false,
            { { 6, 6, 100, 200 }, { 118, 56, 150, 100 }, { 6, 218, 100, 200 } }, 2, { 274, 424 } },
        // Book: the first page alone on the right.
        { "two-up book", PDFDisplayMode::TwoUp, true, true,
            { { 168, 6, 100, 200 }, { 6, 268, 150, 100 }, { 168, 218, 100, 200 } }, 2, { 274, 212 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFPageLayout layout;
        layout.layOut(kSizes, c.mode, c.breaks, c.book);
        ASSERT_EQ(layout.pageCount(), 3u);
        EXPECT_EQ(layout.rowCount(), c.rows);
        for (size_t i = 0; i < 3; ++i)
            expectRect(layout.pageRect(i), c.rects[i]);
        EXPECT_EQ(layout.documentSize(), c.docSize);
        EXPECT_EQ(layout.documentTop(), 0.0);
        EXPECT_TRUE(layout.pageRect(3).isNull());
    }

    // Another shown row: only its pages show; the shown part starts at its top.
    PDFPageLayout single;
    single.layOut(kSizes, PDFDisplayMode::SinglePage, true, false, 1);
    EXPECT_EQ(single.documentSize(), QSizeF(162, 112));
    EXPECT_EQ(single.documentTop(), 212.0);
    EXPECT_FALSE(single.isShown(0));
    EXPECT_TRUE(single.isShown(1));
    EXPECT_TRUE(single.pageRectInView(0, QPointF(0, 0), 1.0).isNull());
    single.setShownRow(9); // clamped to the last row
    EXPECT_EQ(single.shownRow(), 2);
    EXPECT_EQ(single.documentTop(), 324.0);

    PDFPageLayout empty;
    empty.layOut({}, PDFDisplayMode::TwoUpContinuous, true, true);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_TRUE(empty.documentSize().isEmpty());
    EXPECT_EQ(empty.pagesInBand(0, 1000), (std::pair<size_t, size_t>(0, 0)));
    EXPECT_EQ(empty.pageAtPoint(QPointF(0, 0), QPointF(0, 0), 1.0, true), -1);
}

TEST(PDFPageLayout, FitZoomAndOrigin)
{
    PDFPageLayout continuous, single;
    continuous.layOut(kSizes, PDFDisplayMode::SinglePageContinuous, true, false);
    single.layOut(kSizes, PDFDisplayMode::SinglePage, true, false, 1);
    // The width fits; a single page also fits the height of its row.
    EXPECT_DOUBLE_EQ(continuous.scaleToFit(QSizeF(324, 100)), 2.0);
    EXPECT_DOUBLE_EQ(single.scaleToFit(QSizeF(324, 56)), 0.5);
    EXPECT_DOUBLE_EQ(single.scaleToFit(QSizeF(81, 1000)), 0.5);
    EXPECT_EQ(PDFPageLayout().scaleToFit(QSizeF(100, 100)), 0.0);

    struct Zoom
    {
        double scale, limit, in, out;
    };
    for (const Zoom& z : { Zoom { 1.0, 20.0, 1.4142135623730951, 1 / 1.4142135623730951 },
             Zoom { 15.0, 20.0, 20.0, 15 / 1.4142135623730951 },
             Zoom { 0.12, 0.1, 0.12 * 1.4142135623730951, 0.1 } }) {
        EXPECT_DOUBLE_EQ(PDFPageLayout::zoomedIn(z.scale, z.limit > 1 ? z.limit : 20.0), z.in);
        EXPECT_DOUBLE_EQ(PDFPageLayout::zoomedOut(z.scale, z.limit < 1 ? z.limit : 0.1), z.out);
    }

    // Narrower than the viewport: centred; taller: scrolled.
    EXPECT_EQ(continuous.origin(QSizeF(400, 300), 1.0, QPoint(30, 50)), QPointF(119, -50));
    // Wider at this scale: scrolled both ways.
    EXPECT_EQ(continuous.origin(QSizeF(300, 300), 2.0, QPoint(30, 50)), QPointF(-30, -50));
    // A shown row below the first: its top is at the viewport's centre line.
    EXPECT_EQ(single.origin(QSizeF(400, 300), 1.0, QPoint(0, 0)), QPointF(119, 94 - 212));
}

TEST(PDFPageLayout, ViewAndPageConversions)
{
    PDFPageLayout layout;
    layout.layOut(kSizes, PDFDisplayMode::SinglePageContinuous, true, false);
    const QPointF origin(10, -100);
    const double scale = 2.0;
    const QRectF r1 = layout.pageRectInView(1, origin, scale);
    expectRect(r1, QRectF(10 + 12, -100 + 436, 300, 200));

    // An upright page (user space y up), and one whose axes are swapped.
    struct Case
    {
        const char* what;
        QTransform display; // user space -> display points
        QPointF user, view;
    };
    const Case cases[] = {
        { "upright: top-left corner", QTransform(1, 0, 0, -1, 0, 100), QPointF(0, 100), r1.topLeft() },
        { "upright: bottom-right corner", QTransform(1, 0, 0, -1, 0, 100), QPointF(150, 0),
            r1.bottomRight() },
        { "upright: a point inside", QTransform(1, 0, 0, -1, 0, 100), QPointF(30, 60),
            r1.topLeft() + QPointF(60, 80) },
        // User (x, y) -> display (y, x).
        { "swapped: user origin at the top-left", QTransform(0, 1, 1, 0, 0, 0), QPointF(0, 0), r1.topLeft() },
        { "swapped: a point inside", QTransform(0, 1, 1, 0, 0, 0), QPointF(20, 50),
            r1.topLeft() + QPointF(100, 40) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QTransform t = PDFPageLayout::pageToView(c.display, r1, scale);
        const QPointF v = t.map(c.user);
        EXPECT_NEAR(v.x(), c.view.x(), 1e-9);
        EXPECT_NEAR(v.y(), c.view.y(), 1e-9);
        const QPointF back = t.inverted().map(v);
        EXPECT_NEAR(back.x(), c.user.x(), 1e-9);
        EXPECT_NEAR(back.y(), c.user.y(), 1e-9);
    }

    // Hits: on a page, between pages (nearest or none), past the last page.
    const QRectF r0 = layout.pageRectInView(0, origin, scale);
    EXPECT_EQ(layout.pageAtPoint(r1.center(), origin, scale, false), 1);
    EXPECT_EQ(layout.pageAtPoint(QPointF(r1.center().x(), r0.bottom() + 2), origin, scale, false), -1);
    EXPECT_EQ(layout.pageAtPoint(QPointF(r1.center().x(), r0.bottom() + 2), origin, scale, true), 0);
    EXPECT_EQ(layout.pageAtPoint(QPointF(r1.center().x(), r1.top() - 2), origin, scale, true), 1);
    EXPECT_EQ(layout.pageAtPoint(QPointF(0, 5000), origin, scale, true), 2);
    // A page not shown is never hit.
    PDFPageLayout single;
    single.layOut(kSizes, PDFDisplayMode::SinglePage, true, false, 2);
    const QRectF hidden
        = QRectF(origin + layout.pageRect(0).topLeft() * scale, layout.pageRect(0).size() * scale);
    EXPECT_NE(single.pageAtPoint(hidden.center(), origin, scale, true), 0);
}

TEST(PDFPageLayout, BandsAndPageSteps)
{
    PDFPageLayout layout;
    layout.layOut(kSizes, PDFDisplayMode::SinglePageContinuous, true, false);
    using Range = std::pair<size_t, size_t>;
    // Rows start at 0, 212 and 324 points.
    EXPECT_EQ(layout.pagesInBand(0, 100), Range(0, 1));
    EXPECT_EQ(layout.pagesInBand(210, 220), Range(0, 2));
    EXPECT_EQ(layout.pagesInBand(212, 400), Range(1, 3));
    EXPECT_EQ(layout.pagesInBand(400, 5000), Range(2, 3));
    layout.layOut(kSizes, PDFDisplayMode::TwoUp, true, false, 1);
    EXPECT_EQ(layout.pagesInBand(0, 5000), Range(2, 3)); // the shown row only

    struct Step
    {
        const char* what;
        PDFDisplayMode mode;
        bool book;
        size_t from;
        long next, previous;
    };
    const Step steps[] = {
        { "single: first", PDFDisplayMode::SinglePage, false, 0, 1, -1 },
        { "single: last", PDFDisplayMode::SinglePageContinuous, false, 2, -1, 1 },
        { "two-up: left page", PDFDisplayMode::TwoUp, false, 0, 2, -1 },
        { "two-up: right page of the first row", PDFDisplayMode::TwoUp, false, 1, 2, -1 },
        { "two-up: last row", PDFDisplayMode::TwoUpContinuous, false, 2, -1, 0 },
        { "book: first page alone", PDFDisplayMode::TwoUp, true, 0, 1, -1 },
        // From a right page the previous row is the first page's, not the
        // left page of the same row.
        { "book: right page", PDFDisplayMode::TwoUp, true, 2, -1, 0 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        layout.layOut(kSizes, s.mode, true, s.book);
        EXPECT_EQ(layout.nextPage(s.from), s.next);
        EXPECT_EQ(layout.previousPage(s.from), s.previous);
    }
    EXPECT_EQ(layout.nextPage(7), -1);
}

TEST(PDFNavigationHistory, BackForwardAndLimit)
{
    auto at = [](double x) { return PDFDestination(nullptr, QPointF(x, 0)); };
    auto x = [](const std::optional<PDFDestination>& d) { return d ? d->point().x() : -1.0; };
    PDFNavigationHistory history(3);
    EXPECT_FALSE(history.goBack(at(0)));
    EXPECT_FALSE(history.goForward(at(0)));

    // 1 -> 2 -> 3 -> 4, then back twice: 3, 2; forward: 3.
    history.record(at(1));
    history.record(at(2));
    history.record(at(3));
    EXPECT_EQ(x(history.goBack(at(4))), 3.0);
    EXPECT_EQ(x(history.goBack(at(3))), 2.0);
    EXPECT_EQ(history.forwardCount(), 2u);
    EXPECT_EQ(x(history.goForward(at(2))), 3.0);
    EXPECT_EQ(x(history.goForward(at(3))), 4.0);
    EXPECT_FALSE(history.canGoForward());

    // A new step forgets the forward list; the back list keeps the latest three.
    EXPECT_EQ(x(history.goBack(at(4))), 3.0);
    history.record(at(3));
    EXPECT_FALSE(history.canGoForward());
    history.record(at(5));
    EXPECT_EQ(history.backCount(), 3u);
    EXPECT_EQ(x(history.goBack(at(6))), 5.0);
    EXPECT_EQ(x(history.goBack(at(5))), 3.0);
    EXPECT_EQ(x(history.goBack(at(3))), 2.0);
    EXPECT_FALSE(history.canGoBack());
    history.clear();
    EXPECT_FALSE(history.canGoForward());
}
