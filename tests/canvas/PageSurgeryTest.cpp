// The page-changing tools of the canvas in a real document window, driven
// with mouse events: crop-and-shift drags over several pages with one undo,
// the split divider (also on turned pages) and the cut handed to the
// commands, the tile grid and its popover, free rotation as one step, the
// media-box and display-box popovers committing and putting back; and the
// tools' geometry as tables.
#include "canvas/CanvasCommands.h"
#include "canvas/CropAndShiftPopovers.h"
#include "canvas/PageSurgeryGeometry.h"
#include "canvas/TileSettingsPopover.h"
#include "canvas/VRL_PDFView.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/MetricsTextField.h"
#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"
#include "shapes/ShapeArchiving.h"

#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <optional>

namespace {

// Marks the direction in which a cut does not divide the page. A cut for one divider has a
// distance in one coordinate and this value in the other.
constexpr double kNoCut = VRL_NoCut;

// What the canvas hands to the split and tile commands.
class RecordingCommands : public VRL_CanvasCommands
{
public:
    struct Split
    {
        QList<std::shared_ptr<VRL_PDFPage>> pages;
        QPointF cut;
        QString name;
    };
    // Calls are added in order and stay for the whole test, so a later split is found at the next
    // index.
    QList<Split> splits;
    QList<QList<std::shared_ptr<VRL_PDFPage>>> tiled;
    // Holds the settings of the latest tile call, while the list above keeps the pages of each
    // call.
    VRL_TileSettings tiles;

    // Answers success without touching the document, so the tests see how the tool ends after a
    // split while the pages stay as they were.
    bool splitPages(VRL_PDFView&, const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QPointF& cut,
        const QString& actionName) override
    {
        splits.append({ pages, cut, actionName });
        return true;
    }
    bool tilePages(
        VRL_PDFView&, const QList<std::shared_ptr<VRL_PDFPage>>& pages, const VRL_TileSettings& t) override
    {
        tiled.append(pages);
        tiles = t;
        return true;
    }
};

// Each test gets its own window showing a three-page letter document, with the split and tile
// commands replaced by the recorder. The helpers turn page points into viewport points and send
// real mouse events, so the tests pass through the same handlers as a user. Undo counts start from
// zero after the setup.
class PageSurgeryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Three.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf(
                { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") })));
        const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(path, QSize(1200, 900));
        doc = w.doc;
        wc = w.window;
        canvas = w.canvas;
        // Checked after the pointers are stored, because the teardown runs even when the setup
        // fails and closes whatever document was opened.
        ASSERT_TRUE(w);
        canvas->setDisplayMode(plat::PDFDisplayMode::SinglePageContinuous);
        plat::EventPump::endEvent();
        VRL_CanvasCommands::install(doc, &commands);
        // Opening and preparing the document must not count as steps, since many tests compare the
        // number of undo steps with 0 or 1.
        um()->removeAllActions();
    }
    // The tools image, the installed commands and the canvas factory are shared beyond this
    // fixture, so they are put back here. The commands are removed before the document closes,
    // because the recorder is a member of the fixture and dies with it.
    void TearDown() override
    {
        VRL_PDFView::setToolsImage(QImage());
        if (doc) {
            VRL_CanvasCommands::install(doc, nullptr);
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<VRL_PDFPage> page(int i) const
    {
        return VRL_PDFPage::cast(canvas->document()->pageAtIndex(i));
    }
    // The undo manager of the document. The popovers have their own for live edits, and several
    // tests check that those edits do not show up here.
    plat::UndoManager* um() const { return doc->undoManager(); }
    // The result depends on the current zoom, layout and rotation, so it has to be worked out
    // again after one of them changes.
    QPointF viewPoint(int i, const QPointF& pagePoint) const
    {
        return canvas->pageSpace(*page(i)).toView(pagePoint);
    }
    void send(QEvent::Type type, const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Follows Qt's convention: a move names no button but reports the left one as held, and a
        // release names the left button but reports none as held any more.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    // A press, steps of drag and a release, then the end of the event.
    void dragFrom(
        const QPointF& from, const QList<QPointF>& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The keys are also set for code that asks for the current modifiers instead of reading
        // the event, and they stay held until the event has ended. Without modifiers no override
        // is made, so one that a test holds itself, such as Caps Lock, stays in force.
        std::optional<plat::ModifierKeys::ScopedOverride> keys;
        if (modifiers != Qt::NoModifier)
            keys.emplace(plat::ModifierKeys::fromQt(modifiers));
        send(QEvent::MouseButtonPress, from, modifiers);
        for (const QPointF& p : to)
            send(QEvent::MouseMove, p, modifiers);
        // With no drag points the release falls on the pressed point, which makes the whole call a
        // plain click.
        send(QEvent::MouseButtonRelease, to.isEmpty() ? from : to.constLast(), modifiers);
        plat::EventPump::endEvent();
    }
    template <class T> T* shownPopover() const
    {
        plat::Popover* popover = canvas->popover();
        // Gives null when no popover is open and also when the open one shows other contents, so
        // callers check the result before they use it.
        return popover ? qobject_cast<T*>(popover->contentWidget()) : nullptr;
    }
    // Opens the crop-and-shift popover by clicking the page's tools button.
    void clickToolsButton(int i)
    {
        // The button is drawn from this image, so a blank one is supplied before the mode is
        // entered.
        VRL_PDFView::setToolsImage(QImage(16, 16, QImage::Format_ARGB32));
        canvas->setViewMode(VRLViewModeCropAndShift, false);
        const QPointF at = viewPoint(i, canvas->cropAndShiftToolsRectForPage(*page(i)).center());
        dragFrom(at, {});
        // The popover appears only after events have been processed. A failure here leaves this
        // helper but not the calling test, which is why the callers check the popover again.
        ASSERT_TRUE(
            plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    }

    QTemporaryDir dir;
    // Becomes null by itself if the document is deleted during a test, so the teardown can ask
    // whether there is still something to close.
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    VRL_PDFView* canvas = nullptr;
    RecordingCommands commands;
};

// ---- geometry tables -----------------------------------------------------------------------------

TEST(PageSurgeryGeometry, CutsAreMeasuredOnThePageShownUpright)
{
    const QRectF letter(0, 0, 612, 792);
    const QRectF shifted(10, 20, 612, 792);
    struct Case
    {
        int type;
        QPointF point;
        QRectF media;
        int rotation;
        QPointF cut;
    };
    // The cut is the distance from the left or lower edge of the page as it is shown. On the
    // letter page turned by 90 degrees, a page x of 200 lies 612 - 200 = 412 from the edge. At 270
    // degrees, a page y of 300 gives 792 - 300 = 492. With the shifted box, 210 first becomes 210
    // - 10 = 200.
    const Case cases[] = {
        { VRLPageSplitVertical, { 200, 300 }, letter, 0, { 200, kNoCut } },
        { VRLPageSplitHorizontal, { 200, 300 }, letter, 0, { kNoCut, 300 } },
        // A divider that looks horizontal on a quarter-turned page lies at a page x.
        { VRLPageSplitHorizontal, { 200, 300 }, letter, 90, { kNoCut, 412 } },
        { VRLPageSplitHorizontal, { 200, 300 }, letter, 270, { kNoCut, 200 } },
        // A vertical one is turned too.
        { VRLPageSplitVertical, { 200, 300 }, letter, 90, { 300, kNoCut } },
        { VRLPageSplitVertical, { 200, 300 }, letter, 270, { 492, kNoCut } },
        { VRLPageSplitVertical, { 200, 300 }, letter, 180, { 412, kNoCut } },
        { VRLPageSplitHorizontal, { 200, 300 }, letter, 180, { kNoCut, 492 } },
        // Measured from the media box's own corner.
        { VRLPageSplitVertical, { 210, 320 }, shifted, 0, { 200, kNoCut } },
        { VRLPageSplitHorizontal, { 210, 320 }, shifted, 90, { kNoCut, 412 } },
    };
    for (const Case& c : cases) {
        const auto cut = VRL_splitCutForPoint(c.type, c.point, c.media, c.rotation);
        // The result is optional and must be checked before it is read. The tile grid and the
        // absence of a split have no single divider and give no cut.
        ASSERT_TRUE(cut);
        EXPECT_EQ(*cut, c.cut) << c.type << " " << c.rotation;
    }
    EXPECT_FALSE(VRL_splitCutForPoint(VRLPageSplitTiles, { 1, 1 }, letter, 0));
    EXPECT_FALSE(VRL_splitCutForPoint(VRLPageSplitNone, { 1, 1 }, letter, 0));
    EXPECT_EQ(VRL_uprightSizeOfBox(letter, 270), QSizeF(792, 612));
}

TEST(PageSurgeryGeometry, TileSettingsStayInBounds)
{
    struct Case
    {
        qint64 across, down;
        double h, v;
        VRL_TileSettings expected;
    };
    // Counts are held between 1 and 100, and an overlap that is negative or not a number becomes
    // 0. The rows mix good and bad values to show that each value is corrected by itself: -5 and 3
    // give 0 and 3.
    const Case cases[] = {
        { 2, 2, 20, 10, { 2, 2, { 20, 10 } } },
        { 0, -3, 0, 0, { 1, 1, { 0, 0 } } },
        { 101, 1000, 0, 0, { 100, 100, { 0, 0 } } },
        { 100, 100, -5, 3, { 100, 100, { 0, 3 } } },
        { 3, 4, std::nan(""), -0.5, { 3, 4, { 0, 0 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_boundedTileSettings(c.across, c.down, c.h, c.v), c.expected)
            << c.across << "x" << c.down;
    const VRL_TileSettings most = VRL_boundedTileSettings(100, 100, 0, 0);
    // The limit for one direction keeps the product in bounds as well, so the greatest grid of 100
    // by 100 needs no further cut.
    EXPECT_LE(most.across * most.down, VRL_MaxTilesPerPage);
}

TEST(PageSurgeryGeometry, TileBandsLieOnTheInnerSeams)
{
    const QRectF page(100, 50, 600, 800);
    // 3 across, 2 down, no overlap: one-point lines at the thirds and the half.
    auto bands = VRL_tileBands(page, 1.0, { 3, 2, {} });
    ASSERT_EQ(bands.size(), 3);
    EXPECT_EQ(bands[0], QRectF(299.5, 50, 1, 800));
    EXPECT_EQ(bands[1], QRectF(499.5, 50, 1, 800));
    EXPECT_EQ(bands[2], QRectF(100, 449.5, 600, 1));
    // 2x2 with overlaps 20 (rows) and 10 (columns) at twice the size.
    bands = VRL_tileBands(page, 2.0, { 2, 2, { 20, 10 } });
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0], QRectF(390, 50, 20, 800));
    EXPECT_EQ(bands[1], QRectF(100, 430, 600, 40));
    EXPECT_TRUE(VRL_tileBands(page, 1.0, { 1, 1, {} }).isEmpty());
}

TEST(PageSurgeryGeometry, EdgeDragsResizeFromTheStartingBox)
{
    const QRectF start(0, 0, 612, 792);
    // The factor depends on the display mode and on the dragged edge: in mode 1 the right edge
    // counts double and the top edge does not.
    EXPECT_EQ(VRL_factorForPageResize(0, VRLResizeAreaTop), 2);
    EXPECT_EQ(VRL_factorForPageResize(1, VRLResizeAreaRight), 2);
    EXPECT_EQ(VRL_factorForPageResize(1, VRLResizeAreaTop), 1);
    EXPECT_EQ(VRL_factorForPageResize(3, VRLResizeAreaLeft | VRLResizeAreaBottom), 1);
    EXPECT_EQ(VRL_factorForPageResize(7, VRLResizeAreaLeft), 1);
    struct Case
    {
        int area;
        QPointF delta;
        double factor;
        QRectF expected;
    };
    // Each box is worked out from the box at the start of the drag. Dragging the left and lower
    // edges by (10, 20) moves the corner and takes the same amounts off the size: 612 - 10 = 602
    // and 792 - 20 = 772. Dragged 700 to the right, the left edge would leave a width of -88, so 1
    // is kept.
    const Case cases[] = {
        { VRLResizeAreaRight, { 10, 0 }, 2, { 0, 0, 632, 792 } },
        { VRLResizeAreaTop, { 0, 10 }, 1, { 0, 0, 612, 802 } },
        { VRLResizeAreaLeft | VRLResizeAreaBottom, { 10, 20 }, 1, { 10, 20, 602, 772 } },
        { VRLResizeAreaLeft, { 700, 0 }, 1, { 700, 0, 1, 792 } }, // never below 1
        { VRLResizeAreaBottom, { 0, -5 }, 1, { 0, -5, 612, 797 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_resizedBox(start, c.area, c.delta, c.factor, {}), c.expected) << c.area;
    // Snapping moves only the dragged edge onto the grid.
    const auto snap
        = [](const QPointF& p) { return QPointF(std::round(p.x() / 50) * 50, std::round(p.y() / 50) * 50); };
    EXPECT_EQ(VRL_resizedBox(start, VRLResizeAreaLeft, { 33, 0 }, 1, snap), QRectF(50, 0, 562, 792));
    EXPECT_EQ(VRL_resizedBox(start, VRLResizeAreaTop, { 0, 20 }, 1, snap), QRectF(0, 0, 612, 800));
}

TEST(PageSurgeryGeometry, InsetsGoBothWays)
{
    const QRectF media(10, 10, 600, 800);
    const QRectF crop(20, 30, 580, 760);
    const VRL_BoxInsets insets = VRL_insetsOfBox(crop, media);
    // The order is left, bottom, right, top. On the right, 610 - 600 = 10 is left between the
    // boxes, and at the top 810 - 790 = 20.
    EXPECT_EQ(insets, (VRL_BoxInsets { 10, 20, 10, 20 }));
    EXPECT_EQ(VRL_boxFromInsets(insets, media), crop);
    EXPECT_EQ(VRL_insetsOfBox(media, media), VRL_BoxInsets {});
    // A negative inset is allowed and reaches out of the media box: -5 on the left moves the edge
    // from 10 to 5 and widens the box to 605.
    EXPECT_EQ(VRL_boxFromInsets({ -5, 0, 0, 0 }, media), QRectF(5, 10, 605, 800));
}

TEST(PageSurgeryGeometry, AnglesRunClockwiseAroundTheCentre)
{
    EXPECT_DOUBLE_EQ(VRL_angleAroundCentre({ 0, 0 }, { 10, 0 }), 0);
    // The points are in page coordinates with y upwards, so (0, -10) lies below the centre, a
    // quarter turn clockwise from the right. Straight to the left gives 180, not -180.
    EXPECT_DOUBLE_EQ(VRL_angleAroundCentre({ 0, 0 }, { 0, -10 }), 90);
    EXPECT_DOUBLE_EQ(VRL_angleAroundCentre({ 0, 0 }, { 0, 10 }), -90);
    EXPECT_DOUBLE_EQ(VRL_angleAroundCentre({ 5, 5 }, { -5, 5 }), 180);
}

// ---- split pages -------------------------------------------------------------------------------

TEST_F(PageSurgeryTest, TheFirstPressPutsTheDividerAtTheCentreAndAGrabMovesIt)
{
    canvas->setPageSplitType(VRLPageSplitVertical);
    canvas->setViewMode(VRLViewModeSplitPages, false);
    canvas->setShowPageSplitHelpText(true);
    // The press at (100, 100) chooses the page but not the place. The divider starts in the
    // middle, 612 / 2 and 792 / 2, and the press does not count as a grab.
    dragFrom(viewPoint(1, { 100, 100 }), {});
    EXPECT_EQ(canvas->pageToSplit(), page(1));
    EXPECT_EQ(canvas->pageSplitPoint(), QPointF(306, 396));
    EXPECT_FALSE(canvas->pageSplitPointHit());

    // 4 screen points beside the divider grab it; 5 do not.
    const QPointF divider = viewPoint(1, { 306, 396 });
    dragFrom(divider + QPointF(5, 0), { divider + QPointF(50, 0) });
    EXPECT_FALSE(canvas->pageSplitPointHit());
    EXPECT_EQ(canvas->pageSplitPoint(), QPointF(306, 396));
    EXPECT_TRUE(canvas->showPageSplitHelpText());
    // The divider goes to the mouse and does not keep the 4 points between them: 306 + 54 = 360.
    // View y runs downwards, so 30 further down is 396 - 30 = 366 on the page. The same drag hides
    // the help text.
    dragFrom(divider + QPointF(4, 30), { divider + QPointF(54, 30) });
    EXPECT_TRUE(canvas->pageSplitPointHit());
    EXPECT_EQ(canvas->pageSplitPoint(), QPointF(360, 366));
    EXPECT_FALSE(canvas->showPageSplitHelpText());

    // At 200 % the grab is 2 page points wide; beyond the page the divider stays 1 point inside.
    canvas->setScaleFactor(2.0);
    plat::EventPump::endEvent();
    // Worked out again because the new zoom has moved the page. Four screen points are now two
    // page points, which is still a grab.
    const QPointF moved = viewPoint(1, { 360, 366 });
    dragFrom(moved + QPointF(4, 0), { moved + QPointF(2000, 0) });
    EXPECT_TRUE(canvas->pageSplitPointHit());
    EXPECT_EQ(canvas->pageSplitPoint().x(), 611);
}

TEST_F(PageSurgeryTest, AVerticalDividerOnATurnedPageIsGrabbedAndCutWhereItIsShown)
{
    page(0)->setRotation(90);
    // The turned page must be laid out before its points are converted, or the clicks below would
    // land where the unturned page was.
    canvas->layoutDocumentView();
    plat::EventPump::endEvent();
    canvas->setPageSplitType(VRLPageSplitVertical);
    canvas->setViewMode(VRLViewModeSplitPages, false);
    dragFrom(viewPoint(0, { 50, 50 }), {});
    ASSERT_EQ(canvas->pageToSplit(), page(0));
    // The divider is upright on screen: on this page it runs along a page y.
    const QPointF divider = viewPoint(0, canvas->pageSplitPoint());
    // The mouse ends 97 points left of the old divider. On this page a step to the right on screen
    // is a step up in page y, so the split point goes from 396 to 299.
    dragFrom(divider + QPointF(3, -40), { divider + QPointF(-97, -40) });
    ASSERT_TRUE(canvas->pageSplitPointHit());
    const QPointF split = canvas->pageSplitPoint();
    EXPECT_NEAR(split.y(), 396 - 97, 1e-6);

    ASSERT_TRUE(canvas->doSplitPages());
    ASSERT_EQ(commands.splits.size(), 1);
    const auto& done = commands.splits.constFirst();
    EXPECT_EQ(done.pages, QList<std::shared_ptr<VRL_PDFPage>> { page(0) });
    EXPECT_EQ(done.name, QStringLiteral("Split Page Vertically"));
    // The cut lies as far from the shown left edge as the divider on screen.
    const QRectF shown
        = canvas->pageSpace(*page(0)).rectToView(page(0)->boundsForBox(plat::PDFDisplayBox::Media));
    // At full size a view point equals a page point, so the distance on screen can be compared
    // directly with the cut. This ties the cut to what the user sees and not to the page's own
    // axes.
    EXPECT_NEAR(done.cut.x(), divider.x() - 97 - shown.left(), 1e-6);
    EXPECT_EQ(done.cut.y(), kNoCut);
    // A finished split lets go of its page, so the next one has to choose a page again.
    EXPECT_EQ(canvas->pageToSplit(), nullptr);
}

TEST_F(PageSurgeryTest, SplitsGoToTheScopesPagesWithTheirNames)
{
    // The hooks are read, changed in one place and set again, so the other hooks of the document
    // keep working.
    PDFVarnelDocument::EditingHooks hooks = doc->editingHooks();
    hooks.selectedPageRows = [] { return QList<qint64> { 0, 2 }; };
    doc->setEditingHooks(std::move(hooks));
    ASSERT_TRUE(canvas->splitPagesHorizontally(viewPoint(1, { 306, 396 })));
    EXPECT_EQ(canvas->viewMode(), VRLViewModeSplitPages);
    EXPECT_EQ(canvas->pageSplitType(), VRLPageSplitHorizontal);
    EXPECT_TRUE(canvas->showPageSplitHelpText());
    canvas->setPageSplitPoint(QPointF(306, 500));
    ASSERT_TRUE(canvas->doSplitSelectedPages());
    ASSERT_EQ(commands.splits.size(), 1);
    // The divider lies on page 1, but the pages come from the selection, so page 1 is not split
    // along with pages 0 and 2.
    EXPECT_EQ(commands.splits[0].pages, (QList<std::shared_ptr<VRL_PDFPage>> { page(0), page(2) }));
    EXPECT_EQ(commands.splits[0].cut, QPointF(kNoCut, 500));
    EXPECT_EQ(commands.splits[0].name, QStringLiteral("Split Pages Horizontally"));

    ASSERT_TRUE(canvas->splitPagesVertically(viewPoint(2, { 306, 396 })));
    canvas->setPageSplitPoint(QPointF(200, 300));
    ASSERT_TRUE(canvas->doSplitAllPages());
    EXPECT_EQ(commands.splits[1].pages.size(), 3);
    EXPECT_EQ(commands.splits[1].name, QStringLiteral("Split Pages Vertically"));
    // Nothing to split: no page, or beside the pages.
    EXPECT_FALSE(canvas->doSplitPages());
    EXPECT_FALSE(canvas->splitPagesVertically(QPointF(-100, -100)));
    EXPECT_EQ(commands.splits.size(), 2);
}

// ---- tiles ----------------------------------------------------------------------------------------

TEST_F(PageSurgeryTest, TheTilePopoverPreviewsKeepsItsSettingsAndEndsTheTool)
{
    EXPECT_EQ(canvas->numberOfHorizontalTiles(), 2u);
    EXPECT_EQ(canvas->numberOfVerticalTiles(), 2u);
    canvas->tilePages(viewPoint(0, { 306, 396 }));
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    auto* tiles = shownPopover<VRL_TileSettingsViewController>();
    ASSERT_TRUE(tiles);
    EXPECT_EQ(canvas->viewMode(), VRLViewModeSplitPages);
    EXPECT_EQ(canvas->pageSplitType(), VRLPageSplitTiles);
    EXPECT_EQ(tiles->horizontalTilesField()->value(), 2);
    // No overlap until one is typed (never a negative one).
    EXPECT_EQ(tiles->horizontalOverlapField()->value().toDouble(), 0.0);
    EXPECT_EQ(tiles->verticalOverlapField()->value().toDouble(), 0.0);
    // A changed field reaches the canvas at once, before a button is pressed, which is what makes
    // the preview possible.
    tiles->horizontalTilesField()->setValue(3);
    tiles->verticalTilesField()->setValue(4);
    EXPECT_EQ(canvas->numberOfHorizontalTiles(), 3u);
    EXPECT_EQ(canvas->numberOfVerticalTiles(), 4u);
    // The grid is drawn over the page: a red band at a third of its width.
    plat::EventPump::until([&] { return canvas->pendingRenders() == 0; });
    const QRectF r = canvas->pageRectInView(*page(0));
    const QImage shot = canvas->viewport()->grab().toImage();
    // Three tiles across put a seam at one third of the width, and 40 points below the top edge is
    // clear of the seams between the four rows. The picture is in device pixels, so the point is
    // multiplied by its ratio.
    const QColor band = shot.pixelColor(
        (QPointF(r.left() + r.width() / 3, r.top() + 40) * shot.devicePixelRatio()).toPoint());
    // The channels are compared with a margin instead of an exact colour, because the band may be
    // blended with the page below it.
    EXPECT_GT(band.red(), band.blue() + 60);

    // Cancel ends the tool without a call to the commands, but the previewed 3 by 4 grid stays in
    // the canvas, as the second opening shows.
    tiles->cancelButton()->click();
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewMode() == VRLViewModeText; }));
    EXPECT_EQ(canvas->pageSplitType(), VRLPageSplitNone);
    EXPECT_TRUE(commands.tiled.isEmpty());
    // The next opening starts from the last preview.
    canvas->tilePages(viewPoint(0, { 306, 396 }));
    ASSERT_TRUE(plat::EventPump::until([&] { return shownPopover<VRL_TileSettingsViewController>(); }));
    tiles = shownPopover<VRL_TileSettingsViewController>();
    EXPECT_EQ(tiles->horizontalTilesField()->value(), 3);
    EXPECT_EQ(tiles->verticalTilesField()->value(), 4);
    tiles->horizontalOverlapField()->setValue(20.0);
    tiles->tileButton()->click();
    ASSERT_EQ(commands.tiled.size(), 1);
    EXPECT_EQ(commands.tiled[0], QList<std::shared_ptr<VRL_PDFPage>> { page(0) });
    // The overlap typed into the horizontal field arrives as the width, and the one left alone
    // stays 0.
    EXPECT_EQ(commands.tiles, (VRL_TileSettings { 3, 4, { 20, 0 } }));
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewMode() == VRLViewModeText; }));
}

TEST_F(PageSurgeryTest, TilingSeveralPagesAsksFirstAndCancelDoesNothing)
{
    // The settings are bounded when they reach the canvas, not just in the popover: counts of 0
    // become 1 and negative overlaps become 0.
    canvas->setTileSettings(0, 0, QSizeF(-3, -3));
    EXPECT_EQ(canvas->numberOfHorizontalTiles(), 1u);
    EXPECT_EQ(canvas->tileOverlap(), QSizeF(0, 0));
    canvas->setTileSettings(2, 2, {});
    const auto all = canvas->pagesForScope(page(0), VRLApplicationScopeAllPages);
    canvas->tilePagesWithOverlap(QSizeF(20, 10), all);
    EXPECT_TRUE(commands.tiled.isEmpty());
    QMessageBox* box = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] {
        // The question may be a window of its own or a child of the document window, so both
        // places are searched until it is visible.
        for (QWidget* w : QApplication::topLevelWidgets() + wc->window()->findChildren<QWidget*>())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(box->text(), QStringLiteral("This action cannot be undone."));
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    plat::EventPump::endEvent();
    EXPECT_TRUE(commands.tiled.isEmpty());
    // One page starts at once.
    canvas->tilePagesWithOverlap(QSizeF(20, 10), { page(1) });
    ASSERT_EQ(commands.tiled.size(), 1);
    EXPECT_EQ(commands.tiles, (VRL_TileSettings { 2, 2, { 20, 10 } }));
}

// ---- crop and shift ------------------------------------------------------------------------------

TEST_F(PageSurgeryTest, ShiftDragResizesEveryPageAndOneUndoPutsThemBack)
{
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    // The last page gets a box of its own, so the test can tell a shared change of size from a
    // shared box.
    page(2)->setBoundsForBox(QRectF(20, 20, 500, 700), plat::PDFDisplayBox::Crop);
    um()->removeAllActions();
    const QRectF before[3] = { page(0)->boundsForBox(plat::PDFDisplayBox::Crop),
        page(1)->boundsForBox(plat::PDFDisplayBox::Crop), page(2)->boundsForBox(plat::PDFDisplayBox::Crop) };
    // The right strip of page 1, dragged 10 points left in continuous display: twice that.
    const QPointF strip = viewPoint(1, { 604, 396 });
    dragFrom(strip, { strip - QPointF(4, 0), strip - QPointF(10, 0) }, Qt::ShiftModifier);
    // The right edge moves by 10 * 2 = 20 on each page, taken from the page's own box, so the last
    // page goes from 500 to 480 wide and does not take the size of the pressed one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page(i)->boundsForBox(plat::PDFDisplayBox::Crop), before[i].adjusted(0, 0, -20, 0)) << i;
    // Two moves over three pages make one step, and the list of pages in the drag is empty again
    // once the mouse is released.
    EXPECT_EQ(um()->undoCount(), 1);
    EXPECT_EQ(um()->undoActionName(), QStringLiteral("Resize Crop Box"));
    EXPECT_TRUE(canvas->affectedPages().empty());
    um()->undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page(i)->boundsForBox(plat::PDFDisplayBox::Crop), before[i]) << i;
    um()->redo();
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Crop), before[2].adjusted(0, 0, -20, 0));
}

TEST_F(PageSurgeryTest, CapsLockGivesEveryPageThePressedPagesBox)
{
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    page(2)->setBoundsForBox(QRectF(20, 20, 500, 700), plat::PDFDisplayBox::Crop);
    um()->removeAllActions();
    plat::ModifierKeys::ScopedOverride caps(plat::ModifierKeys::CapsLock);
    const QPointF strip = viewPoint(0, { 306, 788 }); // top strip
    // In this display the top edge follows the mouse without a factor: 10 points down gives 792 -
    // 10 = 782. The last page receives this box whole, although its own was smaller and placed
    // elsewhere.
    dragFrom(strip, { strip + QPointF(0, 10) });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page(i)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 782)) << i;
    um()->undo();
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(20, 20, 500, 700));
}

TEST_F(PageSurgeryTest, ShiftingContentsMovesMediaAndCropBoxesAndUndoRestoresBoth)
{
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    canvas->setDisplayBox(plat::PDFDisplayBox::Media);
    PDFVarnelDocument::EditingHooks hooks = doc->editingHooks();
    hooks.selectedPageRows = [] { return QList<qint64> { 2 }; };
    doc->setEditingHooks(std::move(hooks));
    page(0)->setBoundsForBox(QRectF(30, 30, 500, 700), plat::PDFDisplayBox::Crop);
    um()->removeAllActions();
    // Option: the selected page 2 and the pressed page 0, which comes first.
    const QPointF inside = viewPoint(0, { 200, 300 });
    plat::ModifierKeys::ScopedOverride option(plat::ModifierKeys::Option);
    // The events are sent one by one here so that the pages taking part can be looked at while the
    // button is still down.
    send(QEvent::MouseButtonPress, inside, Qt::AltModifier);
    send(QEvent::MouseMove, inside + QPointF(15, -5), Qt::AltModifier);
    ASSERT_EQ(canvas->affectedPages().size(), 2u);
    EXPECT_EQ(canvas->affectedPages()[0], page(0));
    EXPECT_EQ(canvas->affectedPages()[1], page(2));
    // Each move counts from the pressed point and replaces the one before: the boxes end at -20
    // and not at -35, the sum of both moves.
    send(QEvent::MouseMove, inside + QPointF(20, -10), Qt::AltModifier);
    send(QEvent::MouseButtonRelease, inside + QPointF(20, -10), Qt::AltModifier);
    plat::EventPump::endEvent();
    // Dragging right and up moves the boxes left and down.
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(-20, -10, 612, 792));
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 20, 500, 700));
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(-20, -10, 612, 792));
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    EXPECT_EQ(um()->undoCount(), 1);
    EXPECT_EQ(um()->undoActionName(), QStringLiteral("Shift Page Contents"));
    um()->undo();
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(30, 30, 500, 700));
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    // The crop box of the second page was never set by the test, but it must return to its old
    // place together with the media box.
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));
    um()->redo();
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 20, 500, 700));
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(-20, -10, 612, 792));
}

TEST_F(PageSurgeryTest, AClickInsideAPageChangesNothing)
{
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    dragFrom(viewPoint(0, { 200, 300 }), {});
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    EXPECT_EQ(um()->undoCount(), 0);
    EXPECT_EQ(canvas->popover(), nullptr);
}

// ---- the popovers ---------------------------------------------------------------------------------

TEST_F(PageSurgeryTest, TheMediaBoxPopoverCommitsOneStepAndDismissalPutsEverythingBack)
{
    canvas->setDisplayBox(plat::PDFDisplayBox::Media);
    clickToolsButton(1);
    auto* media = shownPopover<VRL_CropAndShiftSettingsViewControllerMediaBox>();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->fieldsRect(), QRectF(0, 0, 612, 792));
    EXPECT_EQ(media->actionButton()->text(), QStringLiteral("Crop"));
    media->setFields(QRectF(10, 20, 306, 792));
    media->changeMediaBoxScaling(true);
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(10, 20, 306, 792));
    // The typed size is compared with the size at opening: 306 of 612 across and 792 of 792
    // upwards.
    EXPECT_EQ(media->scalingText(), QStringLiteral("50.0%  :  100.0%"));
    EXPECT_EQ(media->anamorphicIndexText(), QStringLiteral("1.000"));
    EXPECT_EQ(um()->undoCount(), 0); // live edits stay in the popover
    // This is the popover's own undo manager. It takes back the scaling switch while the document
    // still has no step, and the switch is then set again so that dismissal has something to put
    // back.
    media->undoManager()->undo();
    EXPECT_FALSE(page(1)->scalesToCurrentMediaBox());
    media->changeMediaBoxScaling(true);
    // A click elsewhere dismisses it: the box and the switch come back.
    canvas->closePopover();
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    EXPECT_FALSE(page(1)->scalesToCurrentMediaBox());
    plat::EventPump::endEvent();
    EXPECT_EQ(um()->undoCount(), 0);

    clickToolsButton(1);
    media = shownPopover<VRL_CropAndShiftSettingsViewControllerMediaBox>();
    ASSERT_TRUE(media);
    media->setFields(QRectF(10, 20, 306, 792));
    media->changeMediaBoxScaling(true);
    media->actionButton()->click();
    plat::EventPump::endEvent();
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(10, 20, 306, 792));
    EXPECT_TRUE(page(1)->scalesToCurrentMediaBox());
    // The box and the scaling switch are committed together, so a single undo has to restore both.
    EXPECT_EQ(um()->undoCount(), 1);
    EXPECT_EQ(um()->undoActionName(), QStringLiteral("Crop Media Box"));
    um()->undo();
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    EXPECT_FALSE(page(1)->scalesToCurrentMediaBox());
}

TEST_F(PageSurgeryTest, TheMediaBoxPopoverRefusesABoxWithoutAreaAndScopesByKeys)
{
    canvas->setDisplayBox(plat::PDFDisplayBox::Media);
    clickToolsButton(0);
    auto* media = shownPopover<VRL_CropAndShiftSettingsViewControllerMediaBox>();
    ASSERT_TRUE(media);
    // Typed width 0: the size at opening comes back and the page is untouched.
    media->setFields(QRectF(0, 0, 0, 792));
    EXPECT_EQ(media->fieldsRect(), QRectF(0, 0, 612, 792));
    // A width a PDF file cannot hold as it is (written, it made the page
    // object unreadable) is refused as the field's text, and changes nothing.
    auto* width = media->findChild<TQMetricsTextField*>(QStringLiteral("width"));
    ASSERT_TRUE(width);
    for (const char* typed : { "1e30", "3e9", "-1e8" }) {
        width->setText(QString::fromLatin1(typed));
        EXPECT_FALSE(width->commit()) << typed;
        EXPECT_EQ(media->fieldsRect(), QRectF(0, 0, 612, 792)) << typed;
        EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792)) << typed;
    }
    media->adjustMediaBoxOfCurrentPageTo(QRectF(0, 0, 100, -1));
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792));
    // Option alone chooses the selected pages and Option with Shift all pages. Shift alone chooses
    // nothing special, so the button returns to its plain name.
    media->flagsChanged(Qt::AltModifier);
    EXPECT_EQ(media->actionButton()->text(), QStringLiteral("Crop Selected"));
    media->flagsChanged(Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(media->actionButton()->text(), QStringLiteral("Crop All"));
    media->flagsChanged(Qt::ShiftModifier);
    EXPECT_EQ(media->actionButton()->text(), QStringLiteral("Crop"));

    // Option and Shift held at the click: all pages take the box, as one step.
    media->setFields(QRectF(0, 0, 500, 700));
    {
        // The keys are read at the click and not taken from the button's name, which says just
        // Crop at this moment. The block ends the override before the results are checked.
        plat::ModifierKeys::ScopedOverride keys(plat::ModifierKeys::Option | plat::ModifierKeys::Shift);
        media->actionButton()->click();
    }
    plat::EventPump::endEvent();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page(i)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 500, 700)) << i;
    EXPECT_EQ(um()->undoCount(), 1);
    EXPECT_EQ(um()->undoActionName(), QStringLiteral("Crop Media Box of all pages"));
    um()->undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page(i)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792)) << i;
}

TEST_F(PageSurgeryTest, TheInsetPopoverSetsEachPagesBoxFromItsOwnMediaBox)
{
    page(2)->setBoundsForBox(QRectF(0, 0, 400, 600), plat::PDFDisplayBox::Media);
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    um()->removeAllActions();
    clickToolsButton(0);
    auto* insets = shownPopover<VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox>();
    ASSERT_TRUE(insets);
    EXPECT_EQ(insets->insets(), VRL_BoxInsets {});
    EXPECT_EQ(insets->actionButton()->text(), QStringLiteral("Inset"));
    // The insets are left, bottom, right, top, and the box changes at once: 612 - 10 - 30 = 572
    // wide and 792 - 20 - 40 = 732 high.
    insets->setInsets({ 10, 20, 30, 40 });
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 20, 572, 732));
    // A box turned inside out is refused, live.
    insets->setInsets({ 400, 20, 300, 40 });
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 20, 572, 732));
    EXPECT_EQ(insets->insets(), (VRL_BoxInsets { 10, 20, 30, 40 }));
    insets->mirrorCheckBox()->setChecked(true);
    {
        plat::ModifierKeys::ScopedOverride keys(plat::ModifierKeys::Option | plat::ModifierKeys::Shift);
        insets->actionButton()->click();
    }
    plat::EventPump::endEvent();
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 20, 572, 732));
    // The other side: left and right exchanged.
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(30, 20, 572, 732));
    // Its own, smaller media box.
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(10, 20, 360, 540));
    EXPECT_EQ(um()->undoCount(), 1);
    EXPECT_EQ(um()->undoActionName(), QStringLiteral("Change Crop Box of all pages"));
    um()->undo();
    EXPECT_EQ(page(1)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 612, 792));
    EXPECT_EQ(page(2)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(0, 0, 400, 600));

    // Remove, then Cancel: the box comes back as it was.
    page(0)->setBoundsForBox(QRectF(50, 50, 300, 300), plat::PDFDisplayBox::Crop);
    clickToolsButton(0);
    insets = shownPopover<VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox>();
    ASSERT_TRUE(insets);
    insets->clearSubBox();
    EXPECT_EQ(insets->insets(), VRL_BoxInsets {});
    insets->cancelButton()->click();
    plat::EventPump::endEvent();
    EXPECT_EQ(page(0)->boundsForBox(plat::PDFDisplayBox::Crop), QRectF(50, 50, 300, 300));
}

// ---- free rotation ----------------------------------------------------------------------------------

TEST_F(PageSurgeryTest, AFreeRotationDragIsOneFreeRotateStep)
{
    canvas->setViewMode(VRLViewModeFreeRotation, false);
    VRL_registerShapeClasses();
    // The page is still whole here, so it is the drag itself that detaches the contents.
    ASSERT_FALSE(page(0)->detachedContents());
    // From right of the centre round to below it: a quarter turn clockwise.
    const QPointF right = viewPoint(0, { 506, 396 });
    // Both points lie 200 points from the centre (306, 396). The first is an eighth of a turn on,
    // about 141 to the right and 141 down, and the second is straight below.
    dragFrom(right, { viewPoint(0, { 447, 255 }), viewPoint(0, { 306, 196 }) });
    const auto* contents = dynamic_cast<const VRL_Shape*>(page(0)->detachedContents().get());
    ASSERT_TRUE(contents);
    EXPECT_NEAR(contents->rotation(), 90, 0.01);
    EXPECT_EQ(um()->undoCount(), 1);
    EXPECT_EQ(um()->undoActionName(), QStringLiteral("Free rotate"));
    um()->undo();
    // The same contents object is read after undo and redo: undo turns it back and leaves it
    // detached.
    EXPECT_NEAR(contents->rotation(), 0, 0.01);
    um()->redo();
    EXPECT_NEAR(contents->rotation(), 90, 0.01);
    // A click without a drag turns nothing.
    dragFrom(right, {});
    EXPECT_EQ(um()->undoCount(), 1);
}

// "Rotate Page Contents…" in the context menu detaches the page under the
// click and enters free-rotation mode; off the pages it only enters the mode.
TEST_F(PageSurgeryTest, TheContextMenuEntersFreeRotation)
{
    VRL_registerShapeClasses();
    // The click beside the pages comes first, since page 1 must still be undetached when that
    // round checks it.
    for (const bool onPage : { false, true }) {
        const QPointF at = onPage ? viewPoint(1, { 300, 400 }) : QPointF(2, 2);
        // The caller owns the menu that is returned, so it is freed at the end of each round.
        std::unique_ptr<QMenu> menu(canvas->menuForEvent(at));
        ASSERT_TRUE(menu);
        auto* item = menu->findChild<QAction*>(QStringLiteral("freeRotatePages"));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(canvas->viewMode(), VRLViewModeFreeRotation);
        EXPECT_EQ(page(1)->detachedContents() != nullptr, onPage);
        canvas->setViewMode(VRLViewModeText, false);
    }
    EXPECT_FALSE(page(0)->detachedContents());
}

// A drag that ends where it began leaves no step, whichever tool made it.
TEST_F(PageSurgeryTest, ADragBackToWhereItBeganRegistersNothing)
{
    VRL_registerShapeClasses();
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    struct Case
    {
        int mode;
        QPointF from;
        QPointF via;
    };
    const Case cases[] = {
        { VRLViewModeCropAndShift, viewPoint(1, { 604, 396 }), viewPoint(1, { 590, 396 }) }, // an edge
        { VRLViewModeCropAndShift, viewPoint(0, { 200, 300 }), viewPoint(0, { 230, 280 }) }, // the contents
        { VRLViewModeFreeRotation, viewPoint(0, { 506, 396 }), viewPoint(0, { 447, 255 }) },
    };
    for (const Case& c : cases) {
        canvas->setViewMode(c.mode, false);
        // The drag goes away and comes back before the release, so the boxes and the angle do
        // change on the way. What counts for a step is the difference between the start and the
        // end.
        dragFrom(c.from, { c.via, c.from });
        EXPECT_EQ(um()->undoCount(), 0) << c.mode;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(page(i)->boundsForBox(plat::PDFDisplayBox::Media), QRectF(0, 0, 612, 792)) << i;
    }
    const auto* contents = dynamic_cast<const VRL_Shape*>(page(0)->detachedContents().get());
    // The contents were detached by the drag and stay so, yet no undo step was counted above:
    // detaching by itself registers none.
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->rotation(), 0);
}

} // namespace
