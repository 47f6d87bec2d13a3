/*
 * Checks small views by grabbing them into images and comparing pixels, and helpers for image
 * representations, view scaling, a table that hosts widgets in its rows, and pixel-exact lines.
 * The shadow tests compare edges with the middle of the same image and not with fixed colours. In
 * the table test the data source owns the row widgets, and the table merely hosts them between
 * reloads.
 */
#include "foundation/ImageAdditions.h"
#include "foundation/widgets/GradientBarView.h"
#include "foundation/widgets/PixelLines.h"
#include "foundation/widgets/SmallViews.h"
#include "foundation/widgets/SubviewTable.h"
#include "foundation/widgets/ViewExtensions.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <memory>

namespace {

int lightness(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).lightness();
}

// Counts the scale notices, to show that a scalable view is told of changes.
class ZoomView : public QWidget, public TQScalableView
{
public:
    int changes = 0;

protected:
    void unitScaleChanged() override { ++changes; }
};

// Data source that owns one widget per row. The table's cells only borrow them, so the widgets
// must outlive a reload. It has to be asked with a valid row, since at() throws otherwise.
class RowViews : public SubviewTableViewControllerDataSourceProtocol
{
public:
    std::vector<std::unique_ptr<QWidget>> views;
    bool selectable = true;
    explicit RowViews(int n)
    {
        for (int i = 0; i < n; ++i) {
            views.push_back(std::make_unique<QWidget>());
            views.back()->resize(100, 30);
            views.back()->setObjectName(QString::number(i));
        }
    }
    QWidget* tableViewViewForRow(QTableView*, int row) override { return views.at(size_t(row)).get(); }
    std::optional<int> numberOfRowsInTableView(QTableView*) override { return int(views.size()); }
    std::optional<QVariant> tableViewObjectValue(QTableView*, int column, int row) override
    {
        // The column comes first: column 0 of row 2 reads "0/2".
        return QStringLiteral("%1/%2").arg(column).arg(row);
    }
    std::optional<bool> tableViewShouldSelectRow(QTableView*, int row) override
    {
        // Clearing the switch blocks row 1 alone; the other rows stay selectable.
        return selectable || row != 1;
    }
};

} // namespace

TEST(SmallViews, ClickThroughLabelLetsClicksThrough)
{
    QWidget window;
    window.resize(200, 100);
    QPushButton button("Press", &window);
    button.setGeometry(10, 10, 120, 40);
    VRL_ClickThroughLabel label("over the button", &window);
    label.setGeometry(10, 10, 120, 40);
    // Raised so that the label really lies over the button and would catch the click if it took
    // mouse events.
    label.raise();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.childAt(50, 30), &button);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // Sent to the native window, not to the button, so that Qt itself has to find the widget under
    // the mouse.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(SmallViews, PaintedViews)
{
    TQWhiteView white;
    white.resize(20, 20);
    EXPECT_EQ(white.grab().toImage().pixelColor(10, 10), QColor(Qt::white));

    // Left and bottom edges in shadow, right edge clear.
    VRL_RightAndUpFacingInnerShadowView backdrop;
    // The white background gives the shadow an even surface, so differences in lightness come from
    // the shadow.
    backdrop.setAutoFillBackground(true);
    backdrop.setPalette(QPalette(Qt::white));
    backdrop.resize(100, 100);
    const QImage b = backdrop.grab().toImage();
    // An edge counts as shaded when it is more than 40 darker than the middle, and as clear when
    // it is less than 10 darker. The samples lie one pixel inside the outermost row or column.
    EXPECT_LT(lightness(b, 1, 60), lightness(b, 50, 60) - 40);
    EXPECT_LT(lightness(b, 50, 98), lightness(b, 50, 60) - 40);
    EXPECT_GT(lightness(b, 98, 60), lightness(b, 50, 60) - 10);

    // The table's shadow is along its top and right edges.
    VRL_InnerShadowTableView table;
    // Without a frame, the dark pixels at the edge can only be the shadow's.
    table.setFrameShape(QFrame::NoFrame);
    table.resize(120, 120);
    QPalette palette = table.palette();
    palette.setColor(QPalette::Base, Qt::white);
    table.setPalette(palette);
    const QImage t = table.grab().toImage();
    // Measured from the viewport, since that is where the table's content is drawn inside the
    // widget.
    const QRect v = table.viewport()->geometry();
    const int cx = v.center().x(), cy = v.center().y();
    EXPECT_LT(lightness(t, cx, v.top() + 1), lightness(t, cx, cy) - 40);
    EXPECT_LT(lightness(t, v.right() - 1, cy), lightness(t, cx, cy) - 40);
    EXPECT_GT(lightness(t, v.left() + 1, cy), lightness(t, cx, cy) - 10);

    EXPECT_TRUE(VRL_DarkBackgroundCell::expansionText("a<b").contains("#333333"));
    // The text becomes markup with a colour in it, so "<" must be escaped or it would be read as
    // the start of a tag.
    EXPECT_TRUE(VRL_DarkBackgroundCell::expansionText("a<b").contains("a&lt;b"));
}

TEST(SmallViews, GradientBarFollowsTheActiveWindow)
{
    EXPECT_EQ(VRL_GradientbarView::bottomColor(true), QColor::fromRgbF(0.74f, 0.74f, 0.74f));
    EXPECT_EQ(VRL_GradientbarView::topColor(false), QColor::fromRgbF(0.96f, 0.96f, 0.96f));
    QWidget window;
    auto* bar = new VRL_GradientbarView(&window);
    bar->setGeometry(0, 0, 200, 24);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(bar->isActiveBar());
    const QImage active = bar->grab().toImage();
    QWidget other;
    other.show();
    // Activating a second window is what makes the first one inactive; the bar is then grabbed
    // again without being changed by the test.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(bar->isActiveBar());
    const QImage inactive = bar->grab().toImage();
    // Row 20 of 24 is near the bottom, where the inactive bar must be lighter than the active one.
    EXPECT_GT(lightness(inactive, 100, 20), lightness(active, 100, 20));
    EXPECT_EQ(active.pixelColor(0, 10), QColor(Qt::black)); // outline
}

TEST(ImageAdditions, RemovesSuperfluousRepresentations)
{
    QImage small(100, 100, QImage::Format_RGB32), large(200, 200, QImage::Format_RGB32);
    QList<QImage> reps = { small, large };
    // The list is edited in place: the representation that matches the size stays, the other goes.
    removeSuperfluousRepresentations(QSizeF(100, 100), reps);
    ASSERT_EQ(reps.size(), 1);
    EXPECT_EQ(reps[0].size(), QSize(100, 100));

    QList<QImage> single = { large };
    // The last representation is kept even if its size does not match, so the image is never left
    // without one.
    removeSuperfluousRepresentations(QSizeF(100, 100), single);
    EXPECT_EQ(single.size(), 1);

    // A 200-pixel image at 144 dpi is 100 points: it has the image's size.
    QImage retina(200, 200, QImage::Format_RGB32);
    // The cast cuts 5669.29 down to 5669, so the size works out slightly above 100 points. The
    // match must therefore allow for rounding.
    retina.setDotsPerMeterX(int(144 / 0.0254));
    retina.setDotsPerMeterY(int(144 / 0.0254));
    QList<QImage> mixed = { large, retina };
    removeSuperfluousRepresentations(QSizeF(100, 100), mixed);
    ASSERT_EQ(mixed.size(), 1);
    // Both images are 200 pixels wide, so the density is what tells which one was kept.
    EXPECT_EQ(mixed[0].dotsPerMeterX(), retina.dotsPerMeterX());

    // None of the image's size: the image keeps one.
    QList<QImage> none = { large, QImage(300, 300, QImage::Format_RGB32) };
    removeSuperfluousRepresentations(QSizeF(100, 100), none);
    ASSERT_EQ(none.size(), 1);
    // The survivor of 200 and 300 is the 200-pixel one, which is both first in the list and nearer
    // to the size.
    EXPECT_EQ(none[0].size(), QSize(200, 200));
}

TEST(ViewExtensions, ScaleIsRoundedAndNotCompounded)
{
    ZoomView view;
    view.resize(200, 100);
    TQ_setScale(&view, QSizeF(1.5, 1.5));
    // The scale is absolute, so setting it twice gives 200 * 1.5 = 300 and not 450.
    TQ_setScale(&view, QSizeF(1.5, 1.5));
    EXPECT_EQ(view.unitScale(), QSizeF(1.5, 1.5));
    EXPECT_EQ(view.size(), QSize(300, 150));
    // Small deviations are rounded away: 2.004 becomes 2 and 0.996 becomes 1, while 1.5 above was
    // kept.
    TQ_setScale(&view, QSizeF(2.004, 0.996));
    EXPECT_EQ(view.unitScale(), QSizeF(2.0, 1.0));
    resetScaling(&view);
    EXPECT_EQ(view.unitScale(), QSizeF(1, 1));
    // Resetting brings back the size from before the first scaling.
    EXPECT_EQ(view.size(), QSize(200, 100));
    EXPECT_GT(view.changes, 0);
}

TEST(SubviewTable, HostsOneViewPerRowAndPassesQuestionsOn)
{
    QTableView table;
    table.resize(300, 300);
    auto* controller = TQSubviewTableViewController::controllerWithViewColumn(&table, 1, 2);
    EXPECT_EQ(table.model()->rowCount(), 0); // no delegate, no rows
    // A null delegate is refused, and the caller learns it from the return value.
    EXPECT_FALSE(controller->setDelegate(nullptr));
    RowViews rows(5);
    ASSERT_TRUE(controller->setDelegate(&rows));
    ASSERT_EQ(table.model()->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        // Column 1 was named as the view column, so each row must have a cell there with the
        // delegate's widget for that row inside.
        auto* cell = qobject_cast<SubviewTableViewCell*>(table.indexWidget(table.model()->index(row, 1)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->subview(), rows.views[size_t(row)].get());
    }
    EXPECT_EQ(table.model()->data(table.model()->index(2, 0)).toString(), "0/2");
    // The view column has no data of its own, since its content is the widget; it is not editable
    // either.
    EXPECT_FALSE(table.model()->data(table.model()->index(2, 1)).isValid());
    EXPECT_FALSE(table.model()->flags(table.model()->index(2, 1)) & Qt::ItemIsEditable);
    rows.selectable = false;
    EXPECT_FALSE(table.model()->flags(table.model()->index(1, 0)) & Qt::ItemIsSelectable);

    // Reloading takes the views out and puts them back; they stay the delegate's.
    QWidget* first = rows.views[0].get();
    controller->reloadTableView();
    // Deferred deletions run only when the event loop handles them. Forcing them here makes old
    // cells go away now, so the checks would notice if they took the delegate's widgets with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(table.model()->rowCount(), 5);
    auto* cell = qobject_cast<SubviewTableViewCell*>(table.indexWidget(table.model()->index(0, 1)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subview(), first);
    // The delegate destroys its fifth widget while the table still shows five rows. The reload
    // asks for the count again and gets 4.
    rows.views.pop_back();
    controller->reloadTableView();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table.model()->rowCount(), 4);
}

TEST(PixelLines, PlacedOnThePixelGrid)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter's block ends before the pixels are read, so that painting on the image is
        // finished.
        QPainter p(&image);
        const QRectF r(0, 0, 10, 10);
        TQDrawPixelLine(p, Qt::black, 0, 0, r, true, true); // top row
        // The third number picks the side to measure from: 1 puts an offset of 0 on the last row,
        // y = 9. The false at the end shortens the line, so the pixel at x = 0 stays white.
        TQDrawPixelLine(p, Qt::red, 0, 1, r, true, false); // bottom row, shortened
        TQDrawPixelLine(p, Qt::blue, 3, 0, r, false, false); // column 3
        TQDrawPixelLine(p, Qt::green, 0, 2, r, false, true); // right column
    }
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::black));
    // The row next to the black line must stay pure white: the line is one pixel thick and does
    // not blur into its neighbour.
    EXPECT_EQ(image.pixelColor(5, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 9), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 9), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(3, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(9, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(9, 1), QColor(Qt::white));
}
