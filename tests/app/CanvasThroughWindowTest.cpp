// The canvas as a user meets it: in the document window with the program's
// menu bar, driven through its menu items, shortcuts and context menu.
#include "app/AppDelegate.h"
#include "canvas/CanvasTypes.h"
#include "canvas/TileSettingsPopover.h"
#include "canvas/VRL_PDFView.h"
#include "commands/DocumentCanvasCommands.h"
#include "commands/DocumentCommands.h"
#include "commands/PageSurgeryCommands.h"
#include "commands/ViewCommands.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"
#include "shapes/ShapeArchiving.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

class CanvasThroughWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        VRL_registerShapeClasses();
        delegate = std::make_unique<VRL_AppDelegate>();
        VRL_AppServices::setupUserDefaults();
        delegate->setupObjectProperties();
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        window.close();
        plat::EventPump::endEvent();
        delegate.reset();
    }
    void open(int pages = 1)
    {
        QStringList texts;
        for (int i = 0; i < pages; ++i)
            texts << QStringLiteral("Page %1").arg(i + 1);
        openFile(plat::testing::makePdf(texts));
    }
    void openFile(const QByteArray& pdf)
    {
        const QString path = dir.filePath(QStringLiteral("in.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path, pdf));
        varnel::test::CanvasWindowSetup setup;
        // What the program installs into every document.
        setup.beforeWindow = [](PDFVarnelDocument& doc) {
            VRL_DocumentCommands::install(&doc);
            VRL_DocumentCanvasCommands::install(&doc);
            VRL_ViewCommands::installAll(&doc);
            VRL_PageSurgeryCommands::install(&doc);
        };
        window = varnel::test::openCanvasWindow(path, setup);
        ASSERT_TRUE(window);
        canvas = window.canvas;
        bar = window.window->windowMenuBar();
        ASSERT_TRUE(bar);
        ASSERT_NO_FATAL_FAILURE(activate());
        canvas->goToPage(page(0));
        canvas->setFocus(Qt::OtherFocusReason);
        plat::EventPump::endEvent();
    }
    std::shared_ptr<VRL_PDFPage> page(int i) const
    {
        return VRL_PDFPage::cast(canvas->document()->pageAtIndex(i));
    }
    plat::UndoManager& undo() { return *window.doc->undoManager(); }
    QPointF at(const QPointF& pagePoint, int i = 0) const
    {
        return canvas->pageSpace(*page(i)).toView(pagePoint);
    }

    // A menu-bar item chosen as the user does: the menu validates as it
    // opens, the item runs, the menu closes.
    void choose(const QStringList& path)
    {
        QMenu* menu = plat::MenuBuilder::findMenu(bar, path.mid(0, path.size() - 1));
        ASSERT_TRUE(menu) << path.join('/').toStdString();
        emit menu->aboutToShow();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == path.last())
                item = a;
        ASSERT_TRUE(item) << path.join('/').toStdString();
        ASSERT_TRUE(item->isEnabled()) << path.join('/').toStdString();
        item->trigger();
        emit menu->aboutToHide();
        plat::EventPump::endEvent();
    }
    // The document window made the active one. A window manager gives the
    // activation back to the window when one of its popups closes; the
    // offscreen platform leaves no window active, so the tests do it.
    void activate()
    {
        QWidget* top = window.window->window();
        if (QApplication::activeWindow() == top)
            return;
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    }
    // Keys go to whatever has the keyboard, through the window's shortcuts.
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (!QApplication::activePopupWidget())
            ASSERT_NO_FATAL_FAILURE(activate());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key(k), modifiers);
        plat::EventPump::endEvent();
    }
    // The left button at page points of a page.
    void mouse(QEvent::Type type, const QPointF& pagePoint, int i = 0)
    {
        const QPointF p = at(pagePoint, i);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
            : type == QEvent::MouseMove                                  ? m_held
                                                                         : Qt::LeftButton;
        m_held = held;
        QMouseEvent event(type, p, canvas->viewport()->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    void click(const QPointF& pagePoint)
    {
        mouse(QEvent::MouseButtonPress, pagePoint);
        mouse(QEvent::MouseButtonRelease, pagePoint);
        plat::EventPump::endEvent();
    }
    void drag(const QPointF& from, const QPointF& to)
    {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
        plat::EventPump::endEvent();
    }
    // The pointer over a page point, no button held.
    void hover(const QPointF& pagePoint)
    {
        m_held = Qt::NoButton;
        mouse(QEvent::MouseMove, pagePoint);
    }
    static bool sameCursor(const QCursor& a, const QCursor& b)
    {
        return a.shape() == b.shape()
            && (a.shape() != Qt::BitmapCursor || a.pixmap().cacheKey() == b.pixmap().cacheKey());
    }
    bool showsCursor(VRLCanvasCursor which) const
    {
        return sameCursor(canvas->viewport()->cursor(), VRL_PDFView::canvasCursor(which));
    }
    // Waits for the page turns queued so far on the document.
    void waitForPageTurns()
    {
        bool drained = false;
        window.doc->queueRotatePagesToAngle(0, {}, false, [&] { drained = true; });
        ASSERT_TRUE(plat::EventPump::until([&] { return drained; }, 20000));
    }
    double contentsRotation(int i) const
    {
        const auto* contents = dynamic_cast<const VRL_Shape*>(page(i)->detachedContents().get());
        return contents ? contents->rotation() : std::nan("");
    }

    // The context menu of a right-click at a page point; the item with the
    // title is chosen (and must be enabled).
    QMenu* contextMenu(const QPointF& pagePoint, int i = 0)
    {
        const QPoint p = at(pagePoint, i).toPoint();
        QTest::mouseClick(canvas->viewport(), Qt::RightButton, {}, p);
        if (!QApplication::activePopupWidget()) {
            // Platforms that open it on release or not from synthetic clicks.
            QContextMenuEvent event(QContextMenuEvent::Mouse, p, canvas->viewport()->mapToGlobal(p));
            QApplication::sendEvent(canvas->viewport(), &event);
        }
        plat::EventPump::until([] { return QApplication::activePopupWidget() != nullptr; });
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void chooseInContextMenu(const QPointF& pagePoint, const QString& title, int i = 0)
    {
        QMenu* menu = contextMenu(pagePoint, i);
        ASSERT_TRUE(menu);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == title)
                item = a;
        ASSERT_TRUE(item) << title.toStdString();
        ASSERT_TRUE(item->isEnabled()) << title.toStdString();
        menu->close();
        item->trigger();
        plat::EventPump::endEvent();
    }
    qsizetype shapesOn(int i) const { return page(i)->pageObjects().size(); }
    // A rectangle drawn with Tools > Static Annotations > Add Rectangle.
    void drawRectangle()
    {
        choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"),
            QStringLiteral("Add Rectangle") });
        drag({ 100, 500 }, { 250, 600 });
    }

    QTemporaryDir dir;
    std::unique_ptr<VRL_AppDelegate> delegate;
    varnel::test::CanvasWindow window;
    VRL_PDFView* canvas = nullptr;
    QMenuBar* bar = nullptr;
    Qt::MouseButtons m_held;
};

} // namespace

// Edit > Cancel has Escape as its shortcut; the canvas still gets the key
// whenever it has something to cancel.
TEST_F(CanvasThroughWindow, EscapeReachesTheCanvasBeforeTheCancelItem)
{
    open();
    // An armed tool goes down, and the next drag makes nothing.
    choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Oval") });
    ASSERT_TRUE(canvas->isTrackingCrosshairCursor());
    key(Qt::Key_Escape);
    EXPECT_FALSE(canvas->isTrackingCrosshairCursor());
    drag({ 100, 500 }, { 250, 600 });
    EXPECT_EQ(shapesOn(0), 0);
    EXPECT_FALSE(undo().canUndo());
    // So it does with the keyboard in the page list, through the Cancel item.
    QWidget* list = window.window->pagesListView();
    ASSERT_TRUE(list);
    list->setFocus(Qt::MouseFocusReason);
    choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Oval") });
    ASSERT_TRUE(canvas->isTrackingCrosshairCursor());
    ASSERT_TRUE(list->hasFocus());
    key(Qt::Key_Escape);
    EXPECT_FALSE(canvas->isTrackingCrosshairCursor());
    canvas->setFocus(Qt::MouseFocusReason);

    // A destination being picked for a link is given up.
    canvas->setObtainingLinkDestination(VRLLinkDestinationCaptureInspector);
    key(Qt::Key_Escape);
    EXPECT_EQ(canvas->obtainingLinkDestination(), VRLLinkDestinationCaptureNone);

    // Free rotation ends as its panel says, and so does split mode.
    chooseInContextMenu({ 300, 400 }, QStringLiteral("Rotate Page Contents…"));
    ASSERT_EQ(canvas->viewMode(), VRLViewModeFreeRotation);
    key(Qt::Key_Escape);
    EXPECT_EQ(canvas->viewMode(), VRLViewModeText);
    chooseInContextMenu({ 300, 400 }, QStringLiteral("Split Pages Vertically…"));
    ASSERT_EQ(canvas->viewMode(), VRLViewModeSplitPages);
    key(Qt::Key_Escape);
    EXPECT_EQ(canvas->viewMode(), VRLViewModeText);

    // A poly-line gives back its last vertex first.
    choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Polyline") });
    for (const QPointF p : { QPointF(100, 450), QPointF(200, 500), QPointF(300, 450) })
        click(p);
    ASSERT_TRUE(canvas->polyLine());
    const qsizetype points = canvas->polyLine()->numberOfPoints();
    key(Qt::Key_Escape);
    ASSERT_TRUE(canvas->polyLine());
    EXPECT_EQ(canvas->polyLine()->numberOfPoints(), points - 1);
}

// With nothing under way, Escape goes to the Cancel item, which hands it to
// the canvas; the canvas has nothing to end and the key is spent there.
TEST_F(CanvasThroughWindow, EscapeWithNothingToCancelIsHarmless)
{
    open();
    drawRectangle();
    ASSERT_EQ(shapesOn(0), 1);
    const int mode = canvas->viewMode();
    canvas->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_Escape);
    QWidget* list = window.window->pagesListView();
    ASSERT_TRUE(list);
    list->setFocus(Qt::MouseFocusReason);
    key(Qt::Key_Escape);
    EXPECT_EQ(shapesOn(0), 1);
    EXPECT_EQ(canvas->viewMode(), mode);
}

// Objects that leave their page by undo, redo or delete leave the selection,
// so later commands do not act on them.
TEST_F(CanvasThroughWindow, UndoneObjectsLeaveTheSelection)
{
    open(2);
    drawRectangle();
    ASSERT_EQ(shapesOn(0), 1);
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(shapesOn(0), 2);
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(shapesOn(0), 1);
    EXPECT_TRUE(canvas->selectedObjects().isEmpty());
    EXPECT_TRUE(canvas->activePageObject().isNull());

    // Neither an arrow key nor Delete records a step for the copy undone.
    const int steps = undo().undoCount();
    key(Qt::Key_Right);
    key(Qt::Key_Delete);
    EXPECT_EQ(undo().undoCount(), steps);
    EXPECT_NE(undo().undoActionName(), QStringLiteral("Remove Rectangle"));
    // The next undo takes the rectangle away; the copy never comes back.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shapesOn(0), 0);
    EXPECT_TRUE(canvas->selectedObjects().isEmpty());

    // Redone and then removed with its page, an object leaves as well.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(shapesOn(0), 1);
    click({ 137, 560 });
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    window.doc->removeObjectFromPagesAtIndex(0);
    plat::EventPump::endEvent();
    EXPECT_TRUE(canvas->selectedObjects().isEmpty());
}

// A right-click opens the context menu over the selection as it is: it is no
// press of the tools.
TEST_F(CanvasThroughWindow, ARightClickOnlyOpensTheContextMenu)
{
    open();
    drawRectangle();
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    ASSERT_EQ(canvas->viewMode(), VRLViewModeAnnotation);
    QMenu* menu = contextMenu({ 450, 200 });
    ASSERT_TRUE(menu);
    EXPECT_EQ(canvas->selectedObjects().size(), 1);
    bool frames = false;
    for (QAction* a : menu->actions())
        frames = frames || a->text() == QStringLiteral("Frame selected annotations");
    EXPECT_TRUE(frames);
    menu->close();

    // With a tool armed a right-click makes nothing either.
    choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Oval") });
    menu = contextMenu({ 450, 200 });
    ASSERT_TRUE(menu);
    menu->close();
    EXPECT_EQ(shapesOn(0), 1);
}

// The page tools of the context menu run: split (with Return), tile, and
// the form marks.
TEST_F(CanvasThroughWindow, ContextMenuPageToolsWork)
{
    open(2);
    chooseInContextMenu({ 300, 400 }, QStringLiteral("Mark with Check Mark"));
    ASSERT_EQ(shapesOn(0), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Sketch"));
    chooseInContextMenu({ 200, 300 }, QStringLiteral("Mark with Cross"));
    EXPECT_EQ(shapesOn(0), 2);

    // One page in a grid of 2 by 2 tiles.
    chooseInContextMenu({ 300, 300 }, QStringLiteral("Tile Pages…"));
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    auto* tiles = qobject_cast<VRL_TileSettingsViewController*>(canvas->popover()->contentWidget());
    ASSERT_TRUE(tiles);
    tiles->tileButton()->click();
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->document()->pageCount() == 5; }, 20000));
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewMode() == VRLViewModeText; }));

    // The split tool, applied with Return.
    canvas->goToPage(page(0));
    plat::EventPump::endEvent();
    // A tile keeps its place in the page space of the page it came from.
    chooseInContextMenu(
        page(0)->boundsForBox(canvas->displayBox()).center(), QStringLiteral("Split Pages Horizontally…"));
    ASSERT_EQ(canvas->viewMode(), VRLViewModeSplitPages);
    EXPECT_EQ(canvas->pageToSplit(), canvas->document()->pageAtIndex(0));
    key(Qt::Key_Return);
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->document()->pageCount() == 6; }, 20000));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Split Page Horizontally"));
}

// Closing a menu with Escape gives the keyboard back: the canvas's shortcuts
// work at once.
TEST_F(CanvasThroughWindow, EscapeFromAMenuLeavesTheKeyboardWithTheCanvas)
{
    open();
    drawRectangle();
    ASSERT_EQ(shapesOn(0), 1);
    ASSERT_TRUE(canvas->hasFocus());
    QMenu* edit = plat::MenuBuilder::findMenu(bar, { QStringLiteral("Edit") });
    ASSERT_TRUE(edit);
    bar->setActiveAction(edit->menuAction());
    ASSERT_TRUE(plat::EventPump::until([&] { return edit->isVisible(); }));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(plat::EventPump::until([&] { return !edit->isVisible(); }));
    plat::EventPump::endEvent();
    ASSERT_NO_FATAL_FAILURE(activate());
    EXPECT_TRUE(plat::EventPump::until([&] { return canvas->hasFocus(); }));
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(shapesOn(0), 2);
}

// Rotating the contents of a cropped page starts from the page as it shows:
// nothing moves until the user turns it, and each turn is one undo step. The
// settings popover refuses an angle that is no number.
TEST_F(CanvasThroughWindow, ContentsOfACroppedPageTurnFromWhereTheyShow)
{
    {
        auto pdf = plat::PDFDocument::fromData(plat::testing::makePdf({ QStringLiteral("Cropped") }));
        ASSERT_TRUE(pdf);
        pdf->pageAtIndex(0)->setBoundsForBox(QRectF(50, 300, 400, 450), plat::PDFDisplayBox::Crop);
        const auto data = pdf->dataRepresentation();
        ASSERT_TRUE(data);
        openFile(data.value());
    }
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    plat::EventPump::endEvent();
    const QImage before = page(0)->contentImageForBox(plat::PDFDisplayBox::Crop, 1.0, true);
    chooseInContextMenu({ 250, 525 }, QStringLiteral("Rotate Page Contents…"));
    ASSERT_EQ(canvas->viewMode(), VRLViewModeFreeRotation);
    ASSERT_TRUE(page(0)->detachedContents());
    const QImage entered = page(0)->contentImageForBox(plat::PDFDisplayBox::Crop, 1.0, true);
    ASSERT_EQ(entered.size(), before.size());
    qint64 differing = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QColor a = before.pixelColor(x, y), b = entered.pixelColor(x, y);
            differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                    + std::abs(a.blue() - b.blue())
                > 90;
        }
    EXPECT_LT(differing, before.width() * before.height() / 200) << "the contents moved on entering";
    EXPECT_FALSE(undo().canUndo());

    // A quarter turn clockwise about the box's centre (250, 525).
    drag({ 440, 525 }, { 250, 335 });
    EXPECT_NEAR(contentsRotation(0), 90, 1);
    EXPECT_EQ(undo().undoCount(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Free rotate"));
    undo().undo();
    EXPECT_NEAR(contentsRotation(0), 0, 1e-6);
    undo().redo();
    EXPECT_NEAR(contentsRotation(0), 90, 1);

    // The tools panel opens the settings; "abc" is refused with a beep and
    // the angle stays.
    click(canvas->freeRotateToolsRectForPage(*page(0)).center());
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    auto* field
        = canvas->popover()->contentWidget()->findChild<QLineEdit*>(QStringLiteral("degreesTextField"));
    ASSERT_TRUE(field);
    plat::FakeBeep beep;
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(beep.count(), 1);
    waitForPageTurns();
    EXPECT_NEAR(contentsRotation(0), 90, 1);
    QPushButton* rotate = nullptr;
    for (auto* button : canvas->popover()->contentWidget()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Rotate"))
            rotate = button;
    ASSERT_TRUE(rotate);
    rotate->click();
    waitForPageTurns();
    EXPECT_NEAR(contentsRotation(0), 90, 1);

    // Escape closes the settings, ahead of the window's Cancel item.
    ASSERT_TRUE(plat::EventPump::until([&] { return !canvas->popover() || !canvas->popover()->isShown(); }));
    chooseInContextMenu({ 250, 525 }, QStringLiteral("Rotate Page Contents…"));
    click(canvas->freeRotateToolsRectForPage(*page(0)).center());
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
    key(Qt::Key_Escape);
    EXPECT_TRUE(plat::EventPump::until([&] { return !canvas->popover() || !canvas->popover()->isShown(); }));
}

// The cursor tells what a press would do: the split divider's handle, the
// pencil while drawing a sketch, and nothing over a locked object.
TEST_F(CanvasThroughWindow, CursorsFollowTheToolAndWhatLiesBelow)
{
    open();
    chooseInContextMenu({ 300, 400 }, QStringLiteral("Split Pages Horizontally…"));
    ASSERT_EQ(canvas->viewMode(), VRLViewModeSplitPages);
    const QPointF divider = canvas->pageSplitPoint();
    hover(divider + QPointF(0, 2));
    EXPECT_TRUE(showsCursor(VRLCanvasCursor::ResizeVertically));
    hover(divider + QPointF(0, 40));
    EXPECT_EQ(canvas->viewport()->cursor().shape(), Qt::ArrowCursor);
    key(Qt::Key_Escape);

    drawRectangle();
    ASSERT_EQ(shapesOn(0), 1);
    hover({ 137, 560 });
    EXPECT_EQ(canvas->viewport()->cursor().shape(), Qt::OpenHandCursor);
    dynamic_cast<VRL_Shape&>(*page(0)->pageObjects().value(0)).setLocked(true);
    hover({ 138, 560 });
    EXPECT_EQ(canvas->viewport()->cursor().shape(), Qt::ArrowCursor);

    choose({ QStringLiteral("Tools"), QStringLiteral("Static Annotations"), QStringLiteral("Add Sketch") });
    hover({ 400, 300 });
    EXPECT_TRUE(showsCursor(VRLCanvasCursor::Pencil));
}
