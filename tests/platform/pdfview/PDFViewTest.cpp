// The page view, headless: layout in every display mode and rotation, zoom,
// navigation and history, mouse selection, the password field and rendering.
#include "platform/pdfview/PDFView.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/pdfview/PDFRenderScheduler.h"
#include "platform/testing/DocumentLockHolder.h"
#include "platform/testing/TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace plat;

namespace {

using plat::testing::makePdf;

std::shared_ptr<PDFDocument> makeDoc(int pages)
{
    QStringList texts;
    for (int i = 0; i < pages; ++i)
        texts << QStringLiteral("alpha beta gamma page%1").arg(i + 1);
    auto doc = PDFDocument::fromData(makePdf(texts));
    EXPECT_TRUE(doc);
    return doc;
}

struct ViewFixture : ::testing::Test
{
    void SetUp() override
    {
        view = std::make_unique<PDFView>();
        view->resize(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void open(int pages)
    {
        doc = makeDoc(pages);
        view->setDocument(doc);
    }
    std::shared_ptr<PDFPage> page(int i) { return doc->pageAtIndex(i); }
    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return view->pendingRenders() == 0; }, 20000);
    }
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
    {
        QWidget* vp = view->viewport();
        QMouseEvent ev(type, pos, vp->mapToGlobal(pos),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    }
    // Viewport point at the centre of a character of a page.
    QPointF charPoint(int pageIndex, qint64 ch)
    {
        return view->convertPointFromPage(
            page(pageIndex)->characterBoundsAtIndex(ch).center(), *page(pageIndex));
    }

    std::unique_ptr<PDFView> view;
    std::shared_ptr<PDFDocument> doc;
};

bool near(QPointF a, QPointF b, double tol = 0.01)
{
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol;
}

} // namespace

TEST_F(ViewFixture, WithoutDocumentShowsNothing)
{
    EXPECT_EQ(view->currentPage(), nullptr);
    EXPECT_EQ(view->pageForPoint(QPointF(10, 10), true), nullptr);
    EXPECT_FALSE(view->canZoomIn());
    EXPECT_FALSE(view->canGoBack());
    view->goToNextPage();
    view->selectAll();
    EXPECT_TRUE(view->currentSelection().isEmpty());
    EXPECT_FALSE(view->viewport()->grab().isNull());

    open(3);
    EXPECT_EQ(view->currentPage(), page(0));
    view->setDocument(nullptr);
    EXPECT_EQ(view->currentPage(), nullptr);
    EXPECT_TRUE(view->documentSize().isEmpty());
}

// Conversions in every display mode and rotation: round trips, the page box
// fills the page's rectangle, the displayed top edge is where the rotation puts it.
TEST_F(ViewFixture, ConversionsInEveryModeAndRotation)
{
    open(4);
    const PDFDisplayMode modes[] = { PDFDisplayMode::SinglePage, PDFDisplayMode::SinglePageContinuous,
        PDFDisplayMode::TwoUp, PDFDisplayMode::TwoUpContinuous };
    for (int rotation : { 0, 90, 180, 270 }) {
        for (int i = 0; i < 4; ++i)
            page(i)->setRotation(rotation);
        for (PDFDisplayMode mode : modes) {
            SCOPED_TRACE(QStringLiteral("rotation %1 mode %2").arg(rotation).arg(int(mode)).toStdString());
            view->setDisplayMode(mode);
            view->layoutDocumentView();
            view->goToPage(page(1));
            auto p = page(1);
            const QRectF inView = view->pageRectInView(*p);
            ASSERT_FALSE(inView.isEmpty());
            const QRectF bounds = p->boundsForBox(PDFDisplayBox::Crop);
            const QRectF mapped = view->convertRectFromPage(bounds, *p);
            EXPECT_NEAR(mapped.left(), inView.left(), 0.01);
            EXPECT_NEAR(mapped.top(), inView.top(), 0.01);
            EXPECT_NEAR(mapped.width(), inView.width(), 0.01);
            EXPECT_NEAR(mapped.height(), inView.height(), 0.01);
            const bool sideways = rotation % 180 != 0;
            EXPECT_NEAR(inView.width(), (sideways ? 792 : 612) * view->scaleFactor(), 0.01);

            const QPointF user(100, 700);
            const QPointF v = view->convertPointFromPage(user, *p);
            EXPECT_TRUE(near(view->convertPointToPage(v, *p), user));
            EXPECT_EQ(view->pageForPoint(v, false), p);
            EXPECT_TRUE(near(view->convertRectToPage(mapped, *p).topLeft(), bounds.topLeft(), 0.05));

            // The page's top edge in user space (y = max) is displayed at the
            // top, right, bottom or left as the rotation says (clockwise).
            const QPointF topMid
                = view->convertPointFromPage(QPointF(bounds.center().x(), bounds.bottom()), *p);
            const QPointF expected[] = { QPointF(inView.center().x(), inView.top()),
                QPointF(inView.right(), inView.center().y()), QPointF(inView.center().x(), inView.bottom()),
                QPointF(inView.left(), inView.center().y()) };
            EXPECT_TRUE(near(topMid, expected[rotation / 90], 0.05)) << topMid.x() << "," << topMid.y();
        }
    }
}

TEST_F(ViewFixture, LayoutOfDisplayModesBreaksAndBook)
{
    open(5);
    // Continuous single pages stack; page breaks put a gap between them.
    view->setDisplayMode(PDFDisplayMode::SinglePageContinuous);
    view->goToPage(page(0));
    QRectF a = view->pageRectInView(*page(0)), b = view->pageRectInView(*page(1));
    EXPECT_GT(b.top(), a.bottom() + 1);
    EXPECT_NEAR(a.left(), b.left(), 0.01);
    view->setDisplaysPageBreaks(false);
    a = view->pageRectInView(*page(0));
    b = view->pageRectInView(*page(1));
    EXPECT_NEAR(b.top(), a.bottom(), 0.01);
    view->setDisplaysPageBreaks(true);

    // Two-up: pairs side by side; in book mode the first page stands alone on the right.
    view->setDisplayMode(PDFDisplayMode::TwoUpContinuous);
    view->goToPage(page(0));
    a = view->pageRectInView(*page(0));
    b = view->pageRectInView(*page(1));
    EXPECT_NEAR(a.top(), b.top(), 0.01);
    EXPECT_LT(a.right(), b.left());
    EXPECT_GT(view->pageRectInView(*page(2)).top(), a.bottom());
    view->setDisplaysAsBook(true);
    view->goToPage(page(0));
    a = view->pageRectInView(*page(0));
    b = view->pageRectInView(*page(1));
    const QRectF c = view->pageRectInView(*page(2));
    EXPECT_GT(a.left(), b.right());
    EXPECT_GT(b.top(), a.bottom());
    EXPECT_NEAR(b.top(), c.top(), 0.01);
    EXPECT_NEAR(c.left(), a.left(), 0.01);
    view->setDisplaysAsBook(false);

    // Non-continuous modes show only the current row.
    view->setDisplayMode(PDFDisplayMode::SinglePage);
    view->goToPage(page(2));
    EXPECT_FALSE(view->pageRectInView(*page(2)).isEmpty());
    EXPECT_TRUE(view->pageRectInView(*page(1)).isEmpty());
    EXPECT_TRUE(view->pageRectInView(*page(3)).isEmpty());
    ASSERT_EQ(view->visiblePages().size(), 1u);
    view->setDisplayMode(PDFDisplayMode::TwoUp);
    view->goToPage(page(2));
    EXPECT_EQ(view->visiblePages().size(), 2u);

    // The display box and the layout are restorable state.
    view->setDisplayBox(PDFDisplayBox::Media);
    const QVariantMap state = view->restorableState();
    PDFView other;
    other.resize(800, 600);
    other.setDocument(doc);
    other.restoreState(state);
    EXPECT_EQ(other.displayMode(), PDFDisplayMode::TwoUp);
    EXPECT_EQ(other.displayBox(), PDFDisplayBox::Media);
    EXPECT_TRUE(other.displaysPageBreaks());
    other.restoreState({ { PDFViewStateKey::DisplayMode, 17 } }); // out of range: ignored
    EXPECT_EQ(other.displayMode(), PDFDisplayMode::TwoUp);
}

namespace {
struct ClampDelegate : PDFViewDelegate
{
    double willChangeScaleFactor(PDFView&, double s) override { return std::clamp(s, 0.25, 4.0); }
};
} // namespace

TEST_F(ViewFixture, ZoomWithDelegateClampAndNotification)
{
    open(3);
    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        this, PDFViewNotification::ScaleChanged, view.get(), [&](const Notification&) { ++posted; });
    ClampDelegate clamp;
    view->setDelegate(&clamp);
    const double w1 = view->pageRectInView(*page(0)).width();
    view->setScaleFactor(2.0);
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 2.0);
    EXPECT_NEAR(view->pageRectInView(*page(0)).width(), 2 * w1, 0.01);
    EXPECT_EQ(posted, 1);
    view->setScaleFactor(50);
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 4.0);
    view->setScaleFactor(0.01);
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 0.25);
    view->setScaleFactor(0.25); // no change, no notification
    EXPECT_EQ(posted, 3);
    view->setDelegate(nullptr);
    view->setScaleFactor(20);
    EXPECT_FALSE(view->canZoomIn());
    view->zoomIn();
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 20);
    view->zoomOut();
    EXPECT_LT(view->scaleFactor(), 20);
    EXPECT_TRUE(view->canZoomIn());

    // Auto-scale fits the page width to the view, also after a resize.
    view->setAutoScales(true);
    EXPECT_TRUE(view->autoScales());
    EXPECT_NEAR(view->documentSize().width(), view->viewport()->width(), 1.0);
    view->resize(500, 600);
    QApplication::processEvents();
    EXPECT_NEAR(view->documentSize().width(), view->viewport()->width(), 1.0);
    view->setScaleFactor(1.0);
    EXPECT_FALSE(view->autoScales());
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ViewFixture, NavigationAndHistory)
{
    open(8);
    int changes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        this, PDFViewNotification::PageChanged, view.get(), [&](const Notification&) { ++changes; });
    view->goToPage(page(3));
    EXPECT_EQ(view->currentPage(), page(3));
    EXPECT_EQ(changes, 1);
    EXPECT_GE(view->pageRectInView(*page(3)).top(), 0.0);
    EXPECT_LT(view->pageRectInView(*page(3)).top(), 20.0);
    view->goToNextPage();
    EXPECT_EQ(view->currentPage(), page(4));
    view->goToPreviousPage();
    view->goToPreviousPage();
    EXPECT_EQ(view->currentPage(), page(2));
    view->goToLastPage();
    EXPECT_EQ(view->currentPage(), page(7));
    EXPECT_FALSE(view->canGoToNextPage());
    EXPECT_FALSE(view->canGoToLastPage());

    // History: back and forward retrace the steps; a new step drops forward.
    view->goBack();
    EXPECT_EQ(view->currentPage(), page(2));
    view->goBack();
    EXPECT_EQ(view->currentPage(), page(3));
    EXPECT_TRUE(view->canGoForward());
    view->goForward();
    EXPECT_EQ(view->currentPage(), page(2));
    view->goToPage(page(6));
    EXPECT_FALSE(view->canGoForward());
    while (view->canGoBack())
        view->goBack();
    EXPECT_EQ(view->currentPage(), page(0));
    view->goToFirstPage();

    // Destinations: a point lands at the view's top-left corner.
    view->setScaleFactor(2);
    PDFDestination d { page(5), QPointF(100, 500), PDFUnspecified };
    view->goToDestination(d);
    EXPECT_EQ(view->currentPage(), page(5));
    EXPECT_TRUE(near(view->convertPointFromPage(QPointF(100, 500), *page(5)), QPointF(0, 0), 1.0));
    const PDFDestination here = view->currentDestination();
    EXPECT_EQ(here.page(), page(5));
    EXPECT_TRUE(near(here.point(), QPointF(100, 500), 1.0));

    // A rectangle is scrolled into view.
    const QRectF r(400, 100, 50, 20);
    view->goToRect(r, page(6));
    const QRectF inView = view->convertRectFromPage(r, *page(6));
    EXPECT_TRUE(QRectF(view->viewport()->rect()).contains(inView));

    // Two-up steps a row at a time; single-page mode shows the page gone to.
    view->setScaleFactor(0.5);
    view->setDisplayMode(PDFDisplayMode::TwoUp);
    view->goToPage(page(0));
    view->goToNextPage();
    EXPECT_EQ(view->currentPage(), page(2));
    view->setDisplayMode(PDFDisplayMode::SinglePage);
    view->goToPage(page(5));
    EXPECT_EQ(view->visiblePages().front(), page(5));

    // Scrolling by the user makes the most visible page current.
    view->setDisplayMode(PDFDisplayMode::SinglePageContinuous);
    view->setScaleFactor(1.0);
    view->goToPage(page(0));
    view->verticalScrollBar()->setValue(
        int(view->pageRectInView(*page(4)).top() - view->pageRectInView(*page(0)).top()));
    EXPECT_EQ(view->currentPage(), page(4));
    NotificationCenter::defaultCenter().removeObserver(token);
}

// A destination that fits part of its page into the window sets the scale
// that fits it and shows that part from its top-left corner.
TEST_F(ViewFixture, FittingDestinationsFitTheirPartIntoTheView)
{
    open(3);
    using K = PDFDestination::Kind;
    const QRectF port(QPointF(0, 0), QSizeF(view->viewport()->size()));
    const QRectF box = page(1)->boundsForBox(view->displayBox());
    const struct
    {
        K kind;
        QRectF part; // page space: the part that fits
        bool width, height; // the sides that fill the view
    } cases[] = {
        { K::Fit, box, true, true },
        { K::FitH, QRectF(box.left(), box.top(), box.width(), 300), true, false },
        { K::FitV, QRectF(200, box.top(), box.right() - 200, box.height()), false, true },
        { K::FitR, QRectF(100, 200, 300, 200), true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        view->setScaleFactor(3);
        view->goToPage(page(0));
        view->goToDestination(PDFDestination::fitting(
            page(1), c.kind, c.part.left(), c.part.bottom(), c.part.right(), c.part.top()));
        EXPECT_EQ(view->currentPage(), page(1));
        const QRectF shown = view->convertRectFromPage(c.part, *page(1));
        // Each side fits, at least one fills the view but for the margin.
        EXPECT_LE(shown.width(), port.width() + 1);
        if (c.height) {
            EXPECT_LE(shown.height(), port.height() + 1);
        }
        const bool fillsWidth = shown.width() > port.width() * 0.9;
        const bool fillsHeight = shown.height() > port.height() * 0.9;
        EXPECT_TRUE((c.width && fillsWidth) || (c.height && fillsHeight))
            << shown.width() << "x" << shown.height();
        EXPECT_LT(view->scaleFactor(), 3.0);
        // Its top (or the page's) is at the top of the view, in sight.
        EXPECT_GE(shown.top(), -1.0);
        EXPECT_LT(shown.top(), 30.0);
    }
    // A point and zoom destination keeps the scale it does not set.
    view->setScaleFactor(1.5);
    view->goToDestination(PDFDestination(page(2), QPointF(50, 600)));
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 1.5);
}

TEST_F(ViewFixture, SelectionByMouseCopyAndSelectAll)
{
    open(3);
    view->setScaleFactor(1.5);
    view->goToPage(page(1));
    auto p = page(1);
    const QString text = p->string();
    ASSERT_TRUE(text.startsWith(QStringLiteral("alpha beta")));
    // Drag from the first character to the end of "beta".
    const QPointF from = charPoint(1, 0), to = charPoint(1, 9);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(view->currentSelection().string().trimmed(), QStringLiteral("alpha beta"));
    ASSERT_TRUE(view->copy());
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("alpha beta"));

    // A click clears it; a double click selects a word, a third click the line.
    mouse(QEvent::MouseButtonPress, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_TRUE(view->currentSelection().isEmpty());
    const QPointF gamma = charPoint(1, 13);
    mouse(QEvent::MouseButtonDblClick, gamma, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, gamma, Qt::NoButton);
    EXPECT_EQ(view->currentSelection().string().trimmed(), QStringLiteral("gamma"));
    mouse(QEvent::MouseButtonPress, gamma, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, gamma, Qt::NoButton);
    EXPECT_EQ(view->currentSelection().string().trimmed(), QStringLiteral("alpha beta gamma page2"));

    // A drag across pages takes the rest of the first and the start of the last.
    view->setScaleFactor(0.4);
    view->goToPage(page(0));
    mouse(QEvent::MouseButtonPress, charPoint(0, 17), Qt::LeftButton);
    mouse(QEvent::MouseMove, charPoint(2, 4), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, charPoint(2, 4), Qt::NoButton);
    const QString across = view->currentSelection().string();
    EXPECT_TRUE(across.contains(QStringLiteral("page1"))) << across.toStdString();
    EXPECT_TRUE(across.contains(QStringLiteral("page2"))) << across.toStdString();
    EXPECT_TRUE(across.contains(QStringLiteral("alpha"))) << across.toStdString();
    EXPECT_FALSE(across.contains(QStringLiteral("page3"))) << across.toStdString();

    view->selectAll();
    const QString all = view->currentSelection().string();
    EXPECT_TRUE(all.contains(QStringLiteral("page1")) && all.contains(QStringLiteral("page3")));
    view->clearSelection();
    EXPECT_FALSE(view->copy());
}

TEST_F(ViewFixture, LockedDocumentAsksForPassword)
{
    auto plain = makeDoc(2);
    PDFWriteOptions options;
    options.userPassword = QStringLiteral("secret");
    auto locked = PDFDocument::fromData(plain->dataRepresentation(options).value());
    ASSERT_TRUE(locked && locked->isLocked());
    view->setDocument(locked);
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(view->currentPage(), nullptr);
    field->setText(QStringLiteral("wrong"));
    emit field->returnPressed();
    EXPECT_TRUE(locked->isLocked());
    EXPECT_TRUE(field->text().isEmpty());
    field->setText(QStringLiteral("secret"));
    emit field->returnPressed();
    EXPECT_FALSE(locked->isLocked());
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(view->currentPage(), locked->pageAtIndex(0));
}

namespace {
// Counts the drawing hooks' calls and marks each page.
class HookView : public PDFView
{
public:
    int pre = 0, post = 0;

protected:
    void drawPage(const std::shared_ptr<PDFPage>& page, QPainter& painter) override
    {
        ++pre;
        PDFView::drawPage(page, painter);
    }
    void drawPagePost(const std::shared_ptr<PDFPage>&, QPainter& painter) override
    {
        ++post;
        painter.fillRect(QRectF(0, 0, 20, 20), Qt::red); // bottom-left corner in page space
    }
};

double meanDifference(const QImage& a, const QImage& b, double* bad)
{
    double sum = 0;
    qint64 badCount = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
            sum += d;
            badCount += d > 90;
        }
    *bad = double(badCount) / (double(a.width()) * a.height());
    return sum / (double(a.width()) * a.height());
}
} // namespace

// The page as shown matches the layer's own rendering; hooks draw in page space.
TEST(PDFViewRender, MatchesLayerRenderingAndRunsHooks)
{
    auto doc = makeDoc(20);
    HookView view;
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc);
    view.setScaleFactor(1.0);
    view.goToPage(doc->pageAtIndex(0));
    view.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingRenders() == 0 && view.cacheCost() > 0; }, 20000));
    EXPECT_GT(view.pre, 0);
    EXPECT_GT(view.post, 0);

    // Only the visible pages were rendered (two at most in a 600 pixel view).
    const qint64 pageBytes = 612ll * 792 * 4;
    EXPECT_LE(view.cacheCost(), 2 * pageBytes + pageBytes / 2);

    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto page = doc->pageAtIndex(0);
    const QRect r = view.pageRectInView(*page).toAlignedRect();
    const QImage own = ScreenPageCanvas::renderPage(*page, PDFDisplayBox::Crop, 1.0, false)
                           .value()
                           .convertToFormat(QImage::Format_RGB32);
    // The part above the hook's red mark (bottom-left corner).
    const int h = std::min(own.height() - 30, shot.height() - r.top());
    ASSERT_GT(h, 300);
    QImage ownPart = own.copy(0, 0, own.width(), h);
    QImage shotPart = shot.copy(r.left(), r.top(), own.width(), h);
    double bad = 0;
    const double mean = meanDifference(shotPart, ownPart, &bad);
    EXPECT_LT(mean, 4.0);
    EXPECT_LT(bad, 0.01);
    // The blue box of the page is where the layer puts it.
    EXPECT_GT(QColor(shot.pixel(r.left() + 350, r.top() + 325)).blue(), 200);
    EXPECT_LT(QColor(shot.pixel(r.left() + 350, r.top() + 325)).red(), 60);

    // The red mark of drawPagePost sits at the page's bottom-left corner.
    view.setScaleFactor(0.3);
    view.viewport()->repaint();
    const QRectF pr = view.pageRectInView(*page);
    const QImage small = view.viewport()->grab().toImage();
    const QColor mark(small.pixel(int(pr.left() + 2), int(pr.bottom() - 2)));
    EXPECT_GT(mark.red(), 200);
    EXPECT_LT(mark.green(), 60);

    // A bounded cache keeps memory bounded while scrolling through the document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingRenders() == 0; }, 20000));
    view.setCacheLimit(pageBytes);
    for (int i = 0; i < 20; i += 3) {
        view.goToPage(doc->pageAtIndex(i));
        view.viewport()->repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingRenders() == 0; }, 20000));
        EXPECT_LE(view.cacheCost(), pageBytes);
    }
}

// Scrolling keeps a few screenfuls of page images, not every page drawn so
// far: a small view at a large zoom holds little more than what it shows.
TEST(PDFViewRender, ScrollingKeepsImagesBoundedByTheView)
{
    auto doc = makeDoc(12);
    PDFView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc);
    view.setScaleFactor(2.0);
    const qint64 pageBytes = 1224ll * 1584 * 4;
    const double dpr = view.viewport()->devicePixelRatioF();
    const qint64 screenful = qint64(view.viewport()->width() * view.viewport()->height() * dpr * dpr * 4);
    const qint64 bound
        = std::max(PDFRenderScheduler::kMinimumCache, PDFRenderScheduler::kScreenfuls * screenful);
    for (int i = 0; i < doc->pageCount(); ++i) {
        view.goToPage(doc->pageAtIndex(i));
        view.viewport()->repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingRenders() == 0; }, 20000));
        // The pages in sight (two at most) always stay.
        EXPECT_LE(view.cacheCost(), bound + 2 * pageBytes) << "page " << i;
    }
    // The page shown is still drawn from the cache.
    EXPECT_GT(view.cacheCost(), 0);
}

// A window opening on a document renders its first page at the scale it will
// show, while it is still being built and shown: a scale set before the
// window shows, or one that follows the window's size when it shows, starts
// that page's render at once, and the first paint finds the image ready.
TEST(PDFViewRender, FirstPageRendersAtTheScaleTheWindowOpensWith)
{
    const auto imageBytes = [](double scale) {
        return qint64(std::ceil(612 * scale - 0.01)) * qint64(std::ceil(792 * scale - 0.01)) * 4;
    };
    {
        auto doc = makeDoc(3);
        PDFView view;
        view.resize(700, 500);
        view.setDocument(doc);
        view.setScaleFactor(2.0);
        // Not shown: nothing paints, yet the page is rendered at 2.0.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view.pendingRenders() == 0 && view.cacheCost() > 0; }, 20000));
        EXPECT_EQ(view.cacheCost(), imageBytes(2.0));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        EXPECT_EQ(view.pendingRenders(), 0) << "the first paint had to ask for the page";
    }
    {
        auto doc = makeDoc(3);
        PDFView view;
        view.setAutoScales(true);
        view.setDocument(doc);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingRenders() == 0; }, 20000));
        // The window's own size arrives when it shows, and with it the scale.
        view.resize(1000, 700);
        view.show();
        EXPECT_EQ(view.pendingRenders(), 1) << "no render started when the window showed";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.pendingRenders() == 0; }, 20000));
        EXPECT_EQ(view.cacheCost(), imageBytes(view.scaleFactor()));
    }
}

// A large document shows at once: the first page's size stands in for pages not
// measured yet; the background measuring lays the view out again when a page
// differs, keeping the page in view.
TEST(PDFViewLarge, PagesAreMeasuredInTheBackground)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    QPainter p(&w);
    const int pages = 1100, odd = 1050;
    for (int i = 1; i < pages; ++i) {
        w.setPageSize(QPageSize(i == odd ? QSizeF(300, 400) : QSizeF(612, 792), QPageSize::Point));
        w.newPage();
    }
    p.end();
    auto doc = PDFDocument::fromData(bytes);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), pages);

    PDFView view;
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setScaleFactor(0.5);
    view.setDocument(doc);
    auto last = doc->pageAtIndex(pages - 1);
    auto small = doc->pageAtIndex(odd);
    EXPECT_NEAR(view.pageRectInView(*small).width(), 612 * 0.5, 0.01); // stand-in
    view.goToPage(last);
    EXPECT_EQ(view.currentPage(), last);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::abs(view.pageRectInView(*small).width() - 150) < 0.01; }, 20000));
    EXPECT_NEAR(view.pageRectInView(*small).height(), 200, 0.01);
    EXPECT_EQ(view.currentPage(), last);
    EXPECT_TRUE(view.pageRectInView(*last).intersects(QRectF(view.viewport()->rect())));
    // A point on the small page maps back to it.
    view.goToPage(small);
    EXPECT_EQ(view.pageForPoint(view.convertPointFromPage(QPointF(150, 200), *small), false), small);
}

// What painting asks of the pages (their boxes and annotation lists) is read
// when the document is set (the first pages at once, the others on a thread
// of the view), so a paint does not wait for the document lock that a
// render holds.
TEST(PDFViewLocks, PaintingDoesNotWaitForTheDocumentLock)
{
    const int pages = 70;
    QByteArray bytes;
    {
        auto made = makeDoc(pages);
        ASSERT_TRUE(made);
        made->pageAtIndex(pages - 1)->addAnnotation(
            std::make_shared<PDFAnnotationSquare>(QRectF(10, 10, 50, 50)));
        auto data = made->dataRepresentation();
        ASSERT_TRUE(data);
        bytes = data.value();
    }
    auto doc = PDFDocument::fromData(bytes);
    ASSERT_TRUE(doc);
    PDFView view;
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setDocument(doc);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(doc->pageAtIndex(i)->annotationsLoaded()) << i;
    const auto last = doc->pageAtIndex(pages - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return last->annotationsLoaded(); }, 20000));
    EXPECT_EQ(last->annotations().size(), 1u);

    for (const int shown : { 0, pages - 1 }) {
        view.goToPage(doc->pageAtIndex(shown));
        plat::testing::DocumentLockHolder holder(doc, 10000);
        view.viewport()->repaint();
        holder.release();
        EXPECT_FALSE(holder.releasedByLimit()) << "the paint of page " << shown << " waited for the lock";
    }
}
