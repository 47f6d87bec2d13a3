// The document window's chrome, driven as a user drives it: the small bars
// under the side lists and the outline list with the handles that drag the
// dividers beside them, the gradient bar that turns lighter behind other
// windows, the lists' colours and their theme, the assistant canvas's page
// menu, the keyboard of a new window, a destination picked for a link, and
// web pages that no application opens.
#include "ProgramWindow.h"

#include "canvas/CanvasInspectors.h"
#include "document/DocumentProgress.h"
#include "document/WindowIcons.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "foundation/widgets/GradientBarView.h"
#include "inspectors/InspectorPresenter.h"
#include "inspectors/LinkAnnotationInspector.h"
#include "model/AnnotationClasses.h"
#include "platform/base/SystemSound.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/Workspace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using varnel::test::ProgramWindow;

class WindowChrome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Three.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf(
                { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") })));
    }
    // A left-button drag sent to the widget, from a to b in its coordinates
    // when it starts: the pointer moves on the screen while the widget may
    // move under it.
    static void dragIn(QWidget* w, QPointF a, QPointF b)
    {
        const QPointF from = w->mapToGlobal(a);
        const QPointF to = w->mapToGlobal(b);
        const auto send = [w](QEvent::Type type, QPointF global) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, w->mapFromGlobal(global), global, button, held, Qt::NoModifier);
            QApplication::sendEvent(w, &event);
        };
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
        plat::EventPump::endEvent();
    }
    // The grey of the widget's pixel at (x, half its height), drawn as shown.
    static int greyAt(QWidget* w, int x)
    {
        const QImage image = w->grab().toImage();
        return image.isNull() ? -1 : qGray(image.pixel(x * image.width() / w->width(), image.height() / 2));
    }
    static QMessageBox* shownMessageBox()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box;
        return nullptr;
    }

    QTemporaryDir dir;
    QString path;
    ProgramWindow w;
};

} // namespace

// Under the side lists and under the outline list sit small bars; the handle
// at the lists' bar's right end and the one at the outline bar's left end drag
// the dividers beside them, within the dividers' limits, and the window
// answers for those handles as extra places to drag its dividers from. The
// outline bar's button shows and hides the outline editor.
TEST_F(WindowChrome, TheListBarsHandlesDragTheDividersBesideThem)
{
    ASSERT_TRUE(w.open(path));
    DocumentWindowController* window = w.window();
    plat::SplitView* split = window->splitView();
    TQAnchoredButtonBar* lists = window->listsButtonBar();
    TQAnchoredButtonBar* outlines = window->bookmarksButtonBar();
    ASSERT_TRUE(lists && outlines);
    for (TQAnchoredButtonBar* bar : { lists, outlines }) {
        EXPECT_TRUE(bar->isSmallButtonBar());
        EXPECT_TRUE(bar->isResizable());
        EXPECT_EQ(bar->height(), 15);
        EXPECT_TRUE(bar->isVisible());
    }
    EXPECT_FALSE(lists->handleIsRightAligned());
    EXPECT_EQ(lists->dividerIndexNearestToHandle(), 0);
    // The lists' own controls sit in their bar.
    EXPECT_TRUE(lists->isAncestorOf(window->listStatusLabel()));

    const double before = split->positionOfDivider(0);
    const QPointF handle = lists->resizeHandleRect().center();
    const QPointF inSplit = lists->mapTo(split, handle.toPoint());
    EXPECT_TRUE(window->additionalEffectiveRectOfDividerAtIndex(split, 0).contains(inSplit));
    EXPECT_TRUE(window->additionalEffectiveRectOfDividerAtIndex(split, 2).isEmpty());
    dragIn(lists, handle, handle + QPointF(60, 0));
    EXPECT_NEAR(split->positionOfDivider(0), before + 60, 1);
    // A drag from elsewhere in the bar moves nothing.
    dragIn(lists, QPointF(20, 7), QPointF(120, 7));
    EXPECT_NEAR(split->positionOfDivider(0), before + 60, 1);

    // The outline list opens; its bar's handle sits at the bar's left end.
    ASSERT_TRUE(
        w.choose({ QStringLiteral("View"), QStringLiteral("Lists"), QStringLiteral("Show Outlines") }));
    plat::EventPump::until([&] { return window->isShowingBookmarksList(); });
    ASSERT_TRUE(window->isShowingBookmarksList());
    EXPECT_TRUE(outlines->handleIsRightAligned());
    EXPECT_EQ(outlines->dividerIndexNearestToHandle(), 1);
    const double outlineBefore = split->positionOfDivider(1);
    const QPointF left = outlines->resizeHandleRect().center();
    EXPECT_LT(left.x(), 15);
    EXPECT_TRUE(window->additionalEffectiveRectOfDividerAtIndex(split, 1).contains(
        outlines->mapTo(split, left.toPoint())));
    dragIn(outlines, left, left - QPointF(50, 0));
    EXPECT_NEAR(split->positionOfDivider(1), outlineBefore - 50, 1);

    // The editor under the outline list comes and goes, sliding, with the
    // bar's button, which points up to open it and down to put it away.
    QAbstractButton* toggle = window->toggleBookmarkEditorButton();
    ASSERT_TRUE(toggle && outlines->isAncestorOf(toggle));
    const auto shows = [toggle](const char* triangle) {
        return toggle->icon().pixmap(9, 9).toImage()
            == VRL_WindowIcons::icon(QString::fromLatin1(triangle), QString(), toggle->palette())
                   .pixmap(9, 9)
                   .toImage();
    };
    ASSERT_FALSE(window->isShowingBookmarksEditor());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(shows("disclosureTriangleUp"));
    window->setAnimationDuration(40);
    plat::SplitView* outlineSplit = window->bookmarksSplitView();
    for (const bool open : { true, false }) {
        QTest::mouseClick(toggle, Qt::LeftButton);
        const char* triangle = open ? "disclosureTriangleDown" : "disclosureTriangleUp";
        plat::EventPump::until([&] { return window->isShowingBookmarksEditor() == open && shows(triangle); });
        EXPECT_EQ(window->isShowingBookmarksEditor(), open);
        EXPECT_EQ(toggle->isChecked(), open);
        EXPECT_TRUE(shows(triangle)) << open;
    }
    // So it does when the editor is dragged open.
    outlineSplit->dragDivider(0, outlineSplit->height() - 200);
    plat::EventPump::endEvent();
    EXPECT_TRUE(window->isShowingBookmarksEditor());
    EXPECT_TRUE(toggle->isChecked());
}

// The status bar and the progress ribbon are gradient bars: darker while
// their window is the active one, lighter as soon as another window is.
TEST_F(WindowChrome, TheGradientBarIsLighterWhileTheWindowIsNotInFront)
{
    ASSERT_TRUE(w.open(path));
    DocumentWindowController* window = w.window();
    if (!window->isStatusBarShown())
        ASSERT_TRUE(w.choose({ QStringLiteral("View"), QStringLiteral("Show Status Bar") }));
    VRL_GradientbarView* bar = window->gradientBarview();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar, window->statusBar());
    // The progress ribbon, as a long operation shows it.
    DocumentProgress* progressing = w.doc()->progress();
    progressing->showProgressRibbonAnimated(false);
    auto* progress = w.widget()->findChild<VRL_ProgressView*>();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(qobject_cast<VRL_GradientbarView*>(progress));
    plat::EventPump::until([&] { return progress->isVisible() && progress->height() > 10; });

    // Each change of the window's state redraws the bars on the screen.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);
    progress->installEventFilter(&counter);
    const auto redrawnBoth = [&](int before) {
        plat::EventPump::until([&] { return counter.paints >= before + 2; }, 2000);
        return counter.paints >= before + 2;
    };

    // Middle of the gradient from 0.74 to 0.92, and from 0.86 to 0.96.
    const int active = qRound(0.83 * 255);
    const int inactive = qRound(0.91 * 255);
    EXPECT_NEAR(greyAt(bar, 4), active, 8);
    EXPECT_NEAR(greyAt(progress, 4), active, 8);
    QWidget other;
    other.resize(200, 100);
    other.show();
    int before = counter.paints;
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(redrawnBoth(before));
    EXPECT_NEAR(greyAt(bar, 4), inactive, 8);
    EXPECT_NEAR(greyAt(progress, 4), inactive, 8);
    other.hide();
    before = counter.paints;
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    EXPECT_TRUE(redrawnBoth(before));
    EXPECT_NEAR(greyAt(bar, 4), active, 8);
    progressing->hideTopRibbonAnimated(false);
}

// The page list, the find results and the outline list are blue-grey and the
// thumbnails teal; the dark theme of the preferences darkens them at once in
// the open window, with light text.
TEST_F(WindowChrome, TheListsTakeTheColoursOfTheChosenTheme)
{
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    const QString key = QStringLiteral("ListBackgroundColorTheme");
    defaults.setInteger(key, 1);
    ASSERT_TRUE(w.open(path));
    DocumentWindowController* window = w.window();
    const auto ground = [](QAbstractScrollArea* list) {
        const QImage image = list->viewport()->grab().toImage();
        return image.pixelColor(image.width() / 3, image.height() - 3);
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    const QColor blueGrey = QColor::fromRgbF(0.8f, 0.826f, 0.861f);
    const QColor teal = QColor::fromRgbF(0.588f, 0.711f, 0.72f);
    EXPECT_TRUE(near(ground(window->pagesListView()), blueGrey))
        << ground(window->pagesListView()).name().toStdString();
    window->showThumbnails();
    plat::EventPump::endEvent();
    EXPECT_TRUE(near(ground(window->thumbnailView()), teal))
        << ground(window->thumbnailView()).name().toStdString();
    EXPECT_EQ(window->searchTableView()->palette().color(QPalette::Base), blueGrey);
    EXPECT_EQ(window->bookmarksView()->palette().color(QPalette::Base), blueGrey);

    defaults.setInteger(key, 0);
    plat::EventPump::endEvent();
    const auto dark = DocumentWindowController::listColorsForTheme(0);
    EXPECT_TRUE(near(ground(window->thumbnailView()), dark.thumbnails));
    window->showPageList();
    plat::EventPump::endEvent();
    EXPECT_TRUE(near(ground(window->pagesListView()), dark.list));
    EXPECT_EQ(window->pagesListView()->palette().color(QPalette::Text), dark.text);
    EXPECT_GT(dark.text.lightness(), dark.list.lightness());
    defaults.setInteger(key, 1);
    plat::EventPump::endEvent();
    EXPECT_TRUE(near(ground(window->pagesListView()), blueGrey));
}

// The assistant canvas's context menu starts with "Go to Page:", one item per
// page, and a separator; choosing a page shows it there.
TEST_F(WindowChrome, TheAssistantCanvasMenuGoesToAnyPage)
{
    ASSERT_TRUE(w.open(path));
    DocumentWindowController* window = w.window();
    ASSERT_TRUE(
        w.choose({ QStringLiteral("View"), QStringLiteral("Split"), QStringLiteral("Split Vertical") }));
    plat::PDFView* assistant = window->assistantPreviewCanvas();
    ASSERT_TRUE(assistant);
    plat::EventPump::until([&] { return assistant->isVisible() && assistant->width() > 100; });
    ASSERT_TRUE(assistant->document());
    EXPECT_EQ(assistant->document()->indexForPage(assistant->currentPage().get()), 0);

    const QPoint at = assistant->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, assistant->viewport()->mapToGlobal(at));
    QApplication::sendEvent(assistant->viewport(), &event);
    plat::EventPump::until([] { return QApplication::activePopupWidget() != nullptr; });
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    const QList<QAction*> items = menu->actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Go to Page:"));
    EXPECT_TRUE(items.at(1)->isSeparator());
    QMenu* pages = items.at(0)->menu();
    ASSERT_TRUE(pages);
    QStringList titles;
    for (QAction* a : pages->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    menu->close();
    pages->actions().at(2)->trigger();
    plat::EventPump::endEvent();
    EXPECT_EQ(assistant->document()->indexForPage(assistant->currentPage().get()), 2);
    // The editing canvas stays where it was.
    EXPECT_EQ(w.canvas()->document()->indexForPage(w.canvas()->currentPage().get()), 0);
}

// A new window has the keyboard in its pages: Edit > Select All and Paste
// act there before any click.
TEST_F(WindowChrome, ANewWindowHasTheKeyboardInItsPages)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted words"));
    ASSERT_TRUE(w.open(path));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus == w.canvas() || w.canvas()->isAncestorOf(focus)) << focus->metaObject()->className();
    QAction* selectAll = w.menuItem({ QStringLiteral("Edit"), QStringLiteral("Select All") });
    ASSERT_TRUE(selectAll);
    EXPECT_TRUE(selectAll->isEnabled());
    QAction* paste = w.menuItem({ QStringLiteral("Edit"), QStringLiteral("Paste") });
    ASSERT_TRUE(paste);
    EXPECT_TRUE(paste->isEnabled());
    QGuiApplication::clipboard()->clear();
}

// Get Destination, then a click on a page: the link takes the picked place
// and the inspector stays open for more changes until the user closes it;
// the whole opening is one step to undo.
TEST_F(WindowChrome, ThePickOfALinksDestinationKeepsTheInspectorOpen)
{
    VRL_registerAnnotationClasses();
    VRL_InspectorPresenter::installShared();
    ASSERT_TRUE(w.open(path));
    VRL_PDFView* canvas = w.canvas();
    // Links are edited in annotation mode.
    w.window()->setAnnotateMode();
    ASSERT_EQ(canvas->viewMode(), VRLViewModeAnnotation);
    const auto pdf = canvas->document();
    auto link = std::make_shared<VRL_PDFAnnotationLink>(QRectF(100, 600, 80, 20));
    pdf->pageAtIndex(0)->addAnnotation(link);
    link->setDestination(plat::PDFDestination(pdf->pageAtIndex(1), QPointF(50, 700)));
    plat::EventPump::endEvent();
    w.doc()->undoManager()->removeAllActions();

    PDFVarnelDocument::Selectable selected;
    selected.annotation = link;
    ASSERT_TRUE(VRL_CanvasInspectors::shared());
    ASSERT_TRUE(VRL_CanvasInspectors::shared()->showInspectorForObject(*canvas, selected, nullptr));
    plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); });
    plat::Popover* popover = canvas->popover();
    ASSERT_TRUE(popover && popover->isShown());
    auto* inspector = qobject_cast<VRL_LinkAnnotationInspector*>(popover->contentWidget());
    ASSERT_TRUE(inspector);

    const plat::SystemSound::Handler sounds = plat::SystemSound::setHandler([](const QString&) {});
    QTest::mouseClick(inspector->getDestinationButton(), Qt::LeftButton);
    plat::EventPump::endEvent();
    ASSERT_EQ(canvas->obtainingLinkDestination(), int(VRLLinkDestinationCaptureInspector));
    const QPoint at = canvas->pageRectInView(*pdf->pageAtIndex(0)).center().toPoint();
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    plat::EventPump::endEvent();
    plat::SystemSound::setHandler(sounds);
    ASSERT_TRUE(link->destination().page());
    EXPECT_EQ(link->destination().page()->index(), 0);
    EXPECT_EQ(inspector->pageField()->text(), QStringLiteral("1"));
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(canvas->popover(), popover);

    // Closed by the user: one step.
    popover->close();
    plat::EventPump::until([&] { return !popover->isShown(); });
    ASSERT_EQ(w.doc()->undoManager()->undoCount(), 1);
    w.doc()->undoManager()->undo();
    ASSERT_TRUE(link->destination().page());
    EXPECT_EQ(link->destination().page()->index(), 1);
}

// Help and the web pages go through the desktop's opener: what it answers
// decides. An address it opens shows nothing more; one it cannot open (no
// browser) says so, with the address to copy.
TEST_F(WindowChrome, HelpSaysWhenTheDesktopCannotOpenThePage)
{
    plat::Workspace::shared()->setService(nullptr); // the real desktop
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString record = dir.filePath(QStringLiteral("opened.txt"));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", (bin + QLatin1Char(':')).toLocal8Bit() + oldPath);
    ASSERT_TRUE(w.open(path));
    for (const int status : { 0, 3 }) {
        SCOPED_TRACE(status);
        QFile::remove(record);
        const QString opener = bin + QStringLiteral("/xdg-open");
        QFile::remove(opener);
        ASSERT_TRUE(plat::testing::writeFile(opener,
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                .arg(record)
                .arg(status)
                .toUtf8()));
        QFile::setPermissions(
            opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(w.choose({ QStringLiteral("Help"), QStringLiteral("PDF Varnel Help") }));
        plat::EventPump::until(
            [&] { return QFile::exists(record) && (status == 0 || shownMessageBox()); }, 5000);
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString asked = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(asked.startsWith(QStringLiteral("https://"))) << asked.toStdString();
        QCoreApplication::processEvents();
        QMessageBox* box = shownMessageBox();
        if (status == 0) {
            EXPECT_FALSE(box);
        } else {
            ASSERT_TRUE(box);
            EXPECT_EQ(box->informativeText(), asked);
        }
        if (box) {
            box->done(0);
            QCoreApplication::processEvents();
        }
    }
    qputenv("PATH", oldPath);
}

// The annotation ribbon's property control is drawn without bezel or
// dividers, its segments with a menu marked by a triangle; the side lists'
// tab control stays centred over the lists as they widen.
TEST_F(WindowChrome, TheWindowsSegmentedControlsTakeTheirLook)
{
    ASSERT_TRUE(w.open(path));
    DocumentWindowController* window = w.window();
    EXPECT_EQ(
        window->annotationPropertiesSegmentedControl()->style(), plat::SegmentedControl::Style::DivisionLess);
    plat::SegmentedControl* tabs = window->activeListSegmentedControl();
    const auto centred = [tabs] {
        const QWidget* pane = tabs->parentWidget();
        return std::abs(tabs->geometry().center().x() - pane->rect().center().x()) <= 1;
    };
    EXPECT_TRUE(centred());
    window->splitView()->dragDivider(0, window->splitView()->positionOfDivider(0) + 80);
    plat::EventPump::endEvent();
    EXPECT_TRUE(centred());
}
