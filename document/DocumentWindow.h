// The window of an open document. From top to bottom: the program's menu
// bar, the toolbar (view mode, markup, sections, history, page, zoom, display
// box, print), the top ribbon that slides in with the progress of long
// operations, the panes, and the status bar. The panes sit in the main split
// view: the side lists (page list, thumbnails, find results), the canvas area
// (the annotation ribbon over the canvas split view, which holds the canvas
// and the assistant canvas) and the outline list with the outline editor below
// it. A veil over the content dims it while the document is busy.
//
// The controller is the delegate of the main and the outline split views
// (their limits are VRL_PaneRules), follows the window's resizes, zooms and
// full-screen changes, and answers the pane commands of the menus and the
// toolbar through the responder chain.
#pragma once

#include <functional>
#include <optional>

#include "document/DocumentPaneRules.h"
#include "document/DocumentProgress.h"
#include "document/SearchResults.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "foundation/widgets/SplitViews.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/OverlayWidget.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/ui/WindowController.h"

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenuBar>
#include <QPair>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

class PDFVarnelDocument;
class QAbstractItemModel;
class VRL_GradientbarView;
namespace plat {
class KeyedArchiver;
class KeyedUnarchiver;
class Spinner;
} // namespace plat
class QMainWindow;
class QMenu;

class DocumentWindowController : public plat::WindowController,
                                 public TQSplitViewDelegate,
                                 public plat::UserInterfaceValidations
{
    Q_OBJECT
public:
    explicit DocumentWindowController(PDFVarnelDocument* document, QObject* parent = nullptr);

    // Makes the program's menu bar for a document window; `busy` says when the
    // window's commands are refused. Installed by the application at start-up
    // (the shell sits above the document); without it windows have no menus.
    using MenuBarFactory = std::function<QMenuBar*(QWidget* window, std::function<bool()> busy)>;
    static void setMenuBarFactory(MenuBarFactory factory);
    // Makes the window's page area, the editing canvas, for the document.
    // Installed by the application at start-up (the canvas sits above the
    // document); without it the window shows the kit's plain page view.
    using CanvasFactory = std::function<plat::PDFView*(PDFVarnelDocument* document)>;
    static void setCanvasFactory(CanvasFactory factory);
    // Makes the page list of a document window over the document, moving the
    // given canvas; `reload` reads the pages again. Installed by the program
    // (the page tools sit above the document); without it the window shows
    // a plain list of the pages.
    struct PageListPane
    {
        QTableView* view = nullptr;
        std::function<void()> reload;
    };
    using PageListFactory = std::function<PageListPane(PDFVarnelDocument* document, plat::PDFView* canvas)>;
    static void setPageListFactory(PageListFactory factory);
    // Makes the outline list of a document window over the document, going
    // to outlines in the given canvas. Installed by the program (the outline
    // editor sits above the document); without it the window shows a plain
    // list of the outlines.
    using OutlineListFactory = std::function<QTreeView*(PDFVarnelDocument* document, plat::PDFView* canvas)>;
    static void setOutlineListFactory(OutlineListFactory factory);
    // Makes the destination editor shown under an installed outline list;
    // without it the window shows the target read-only.
    using OutlineEditorFactory = std::function<QWidget*(QTreeView* list)>;
    static void setOutlineEditorFactory(OutlineEditorFactory factory);
    ~DocumentWindowController() override;

    // The page view of the window (loads the window).
    plat::PDFView* pdfView();
    PDFVarnelDocument* varnelDocument() const { return m_varnelDocument; }

    // Widgets (null until the window loaded).
    QMainWindow* mainWindow() const;
    plat::SplitView* splitView() const { return m_splitView; }
    plat::SplitView* bookmarksSplitView() const { return m_bookmarksSplitView; }
    plat::SplitView* canvasSplitView() const { return m_canvasSplitView; }
    plat::PDFView* assistantPreviewCanvas() const { return m_assistant; }
    plat::PDFThumbnailView* thumbnailView() const { return m_thumbnails; }
    QTableView* pagesListView() const { return m_pageList; }
    QTreeView* bookmarksView() const { return m_outlineList; }
    QTableView* searchTableView() const { return m_findResults; }
    VRL_SearchResultsDelegate* searchResultsDelegate() const { return m_searchResultsDelegate; }
    plat::SearchField* searchField() const { return m_searchField; }
    QStackedWidget* listsTabView() const { return m_listsTabView; }
    QStackedWidget* topRibbonTabView() const { return m_topRibbon; }
    QStackedWidget* previewCanvasRibbonTabView() const { return m_canvasRibbon; }
    plat::SegmentedControl* activeListSegmentedControl() const { return m_activeList; }
    plat::SegmentedControl* activeViewSectionsSegmentedControl() const { return m_sections; }
    plat::SegmentedControl* annotationPropertiesSegmentedControl() const { return m_annotationProperties; }
    plat::SegmentedControl* dynamicAnnotationsRibbonSegmentedControl() const { return m_dynamicAnnotations; }
    QToolBar* toolbar() const { return m_toolbar; }
    // The status bar, a gradient bar that turns lighter while the window is
    // not the active one.
    QWidget* statusBar() const { return m_statusBar; }
    VRL_GradientbarView* gradientBarview() const;
    // The small bars under the side lists and under the outline list; their
    // resize handles drag dividers 0 and 1 of the main split view.
    TQAnchoredButtonBar* listsButtonBar() const { return m_listsButtonBar; }
    TQAnchoredButtonBar* bookmarksButtonBar() const { return m_bookmarksButtonBar; }
    // The outline bar's button that shows or hides the outline editor.
    QAbstractButton* toggleBookmarkEditorButton() const { return m_toggleBookmarkEditor; }
    QLabel* statusBarLeftSideLabel() const { return m_statusLeft; }
    // The status bar's spinner (drawn only while it turns).
    plat::Spinner* progressSpinner() const;
    QLabel* statusBarRightSideLabel() const { return m_statusRight; }
    // What the right status label says about the page shown; without one
    // the window writes "Page %1 of %2" itself.
    void setStatusPageText(std::function<QString()> text);
    QLabel* listStatusLabel() const { return m_listStatus; }
    plat::OverlayWidget* overlay() const { return m_overlay; }
    QMenuBar* windowMenuBar() const { return m_menuBar; }

    // ---- pane state
    bool isShowingLeftSideList() const;
    bool isShowingPreviewCanvas() const;
    bool isShowingBookmarksList() const;
    bool isShowingBookmarksEditor() const;
    bool isStatusBarShown() const;
    bool isPreviewCanvasRibbonShown() const { return m_canvasRibbonShown; }
    bool isAssistantShown() const;
    VRL_PaneRules::WindowState windowState() const { return m_state; }
    bool isClosing() const { return m_closing; }

    // Duration of divider and ribbon animations (0 moves at once; tests).
    void setAnimationDuration(int ms);

    // Files dropped on the window open as the program opens files handed to
    // it: each in its window, or gathered into one document when the
    // accumulate setting is on; a file that cannot be opened says why.
    void openDroppedFiles(const QStringList& paths);

    // Cascading: where the next new window goes, from the last one's place.
    static QPoint cascadePoint(const QPoint& previousTopLeft, const QRect& available, const QSize& size);

    // ---- SplitViewDelegate
    double constrainMinCoordinate(plat::SplitView* view, double proposed, int divider) override;
    double constrainMaxCoordinate(plat::SplitView* view, double proposed, int divider) override;
    bool canCollapseSubview(plat::SplitView* view, QWidget* pane) override;
    bool shouldAdjustSizeOfSubview(plat::SplitView* view, QWidget* pane) override;
    bool tracksAnimation() const override { return true; }
    void setSplitViewIsAnimating(bool animating) override { m_state.splitViewIsAnimating = animating; }
    void splitViewDidResizeSubviews(plat::SplitView* view, int divider) override;
    // Divider 0 of the main split view can also be dragged from the side
    // lists' bar's handle, divider 1 from the outline list's.
    QRectF additionalEffectiveRectOfDividerAtIndex(plat::SplitView* view, int divider) override;

    // ---- UserInterfaceValidations: the pane and bar toggles are titled for
    // what they would do now, the list tabs and split items checked as shown.
    bool validateUserInterfaceItem(plat::UserInterfaceItem& item) override;

public slots:
    // ---- commands (menus and toolbar, through the responder chain)
    void toggleStatusBar();
    void toggleLeftSideListsState();
    void togglePageListState();
    void hideLeftSideLists();
    void toggleBookmarksListState();
    void toggleRightSideListsState() { toggleBookmarksListState(); }
    void toggleBookmarksEditorState();
    void showPageList() { changeSelectedListTab(0); }
    void showThumbnails() { changeSelectedListTab(1); }
    void showSearch() { changeSelectedListTab(2); }
    void setTextMode() { selectViewMode(0); }
    void setAnnotateMode() { selectViewMode(1); }
    void setCropAndShiftMode() { selectViewMode(2); }
    void splitHorizontal() { changeSplitViewOrientation(0); }
    void splitVertical() { changeSplitViewOrientation(1); }
    void dontSplit();
    void toggleCanvasSplitView();
    void toggleToolbarShown();
    void toggleFullScreen();
    void performMiniaturize();
    void performZoom();
    void arrangeInFront();
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void goToFirstPage();
    void goToPreviousPage();
    void goToNextPage();
    void goToLastPage();
    void goBack();
    void goForward();
    void setDisplayBox(QObject* sender);
    void printDocument();
    // Cancels the running long operation (Escape, the ribbon's button).
    void cancelOperation();
    // "Customize Toolbar…": a sheet that chooses and orders the toolbar's
    // items; the choice is kept in the settings for every window.
    void runToolbarCustomizationPalette();

public:
    void changeSelectedListTab(int tab);
    void selectedListTabChangedToIndex(int tab);
    void sectionsDisplayChanged(int clickedSegment);
    void changeSplitViewOrientation(int tag);
    void changeThumbnailSize(int size);
    // Switches the tool mode (the toolbar's mode control, the mode commands).
    void selectViewMode(int mode);
    // The canvas's tool mode changed: the toolbar's mode control follows.
    void viewModeChanged(int mode);
    // The toolbar's mark-up control shows the armed mark-up tool (the
    // document's current action type 0-2) selected, and none else.
    void updateMarkupToolControl();
    plat::SegmentedControl* toolbarMarkupTypeSegmentedControl() const { return m_markup; }
    // The toolbar's items by identifier ("View Mode", "Markup", ...), in
    // order: all there are, those shown by default, those shown now; setting
    // them rebuilds the toolbar (unknown identifiers are left out).
    static QStringList allToolbarItemIdentifiers();
    static QStringList defaultToolbarItemIdentifiers();
    QStringList toolbarItemIdentifiers() const;
    void setToolbarItemIdentifiers(const QStringList& identifiers);
    // Around a reset of the document's PDF: the page, scale and scroll
    // position the canvas shows, taken before the canvas lets go of the PDF
    // and given back once it shows the new one.
    void keepPageViewPlace();
    void returnToKeptPageViewPlace();
    void showPreviewCanvasRibbonTab(int tab);
    void showPreviewCanvasRibbonAnimated(bool animated);
    void hidePreviewCanvasRibbonAnimated(bool animated);
    // The localised "%d of %d %@ selected" of the page list, on the left of
    // the status bar.
    void feedbackPageSelection();
    void adjustToolbarSectionsSegmentedControl();
    void establishReferenceWidthsForLists();
    // The lists' background and text colours, from the lists colour theme
    // of the preferences (dark or light); applied again when it changes.
    void setupListColors();
    // The colours of a theme: the lists' background, the thumbnails' and
    // the text.
    struct ListColors
    {
        QColor list;
        QColor thumbnails;
        QColor text;
    };
    static ListColors listColorsForTheme(int theme);
    double listsTabViewReferenceWidth() const { return m_listsReference; }
    double bookmarksListReferenceWidth() const { return m_bookmarksReference; }

    // ---- the window's part of the state cached between openings of the
    // file (DocumentWindowState.cpp); the document decides the order.
    void encodeRestorableState(plat::KeyedArchiver& coder);
    // The frame, and full screen on the main queue afterwards.
    void restoreWindowFrame(plat::KeyedUnarchiver& coder);
    // Reference widths, list tab, sections, dividers, assistant canvas,
    // outline divider and the page list's scroll point.
    void restoreListsAndPanes(plat::KeyedUnarchiver& coder);
    // Thumbnail size, the outline's open items and the status bar labels.
    void restoreThumbnailsAndOutline(plat::KeyedUnarchiver& coder);
    // The document's open warning (pages of the file that could not be
    // read), as a sheet on the window; once per window.
    void showOpenWarning();
    // The page view's part: page and point, display box, scale, layout.
    static void encodePageViewState(const plat::PDFView& view, plat::KeyedArchiver& coder);
    static void restorePageViewState(plat::PDFView& view, plat::KeyedUnarchiver& coder);

protected:
    QWidget* makeWindow() override;
    // Restores the cached window state and shows the document's open warning.
    void windowDidLoadHook() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VRL_PaneRules::SplitKind kindOf(const plat::SplitView* view) const;
    void buildToolbar(QMainWindow* window);
    // A toolbar item (its English label identifies it), at the end.
    void addToolbarItem(QWidget* item);
    // The identifiers kept in the settings, or the default set.
    static QStringList keptToolbarItemIdentifiers();
    QWidget* buildSideLists();
    QWidget* buildCanvasArea();
    QWidget* buildOutlinePane();
    QWidget* buildStatusBar();
    void buildRibbonMenus();
    void localize();
    void setupDocument();
    // The document's page commands (turning, merging, boxes of the selected
    // pages) read the side lists' selection and the canvas's focus here.
    void installPageListHooks();
    void animateMain(const QList<int>& dividers, const QList<double>& positions);
    // Closes the left side lists, or opens them to the given width.
    void toggleLeftSideLists(double openWidth);
    void moveDividers(plat::SplitView* view, const QList<int>& dividers, const QList<double>& positions,
        bool animated = true);
    void lockPane(int pane);
    // The outline bar's button is on while the outline editor shows.
    void adjustBookmarkEditorDisclosureButton();
    void updatePageControls();
    // The outline list shows the PDF's outline again.
    void reloadOutlineList();
    // The PDF was unlocked: lists reloaded, the outline list opened when
    // there is an outline.
    void pdfDidUnlock();
    void windowBecameMain();
    void windowResignedMain();
    void updateForBusy();

    QPointer<PDFVarnelDocument> m_varnelDocument;
    QPointer<plat::PDFView> m_pdfView;
    QPointer<plat::PDFView> m_assistant;
    QPointer<plat::PDFThumbnailView> m_thumbnails;
    QPointer<plat::SplitView> m_splitView;
    QPointer<plat::SplitView> m_bookmarksSplitView;
    QPointer<plat::SplitView> m_canvasSplitView;
    QPointer<QStackedWidget> m_listsTabView;
    QPointer<QStackedWidget> m_topRibbon;
    QPointer<QStackedWidget> m_canvasRibbon;
    QPointer<VRL_ProgressView> m_progressView;
    QPointer<QTableView> m_pageList;
    QPointer<QTableView> m_findResults;
    QPointer<VRL_SearchResultsDelegate> m_searchResultsDelegate;
    QPointer<plat::SearchField> m_searchField;
    QPointer<QTreeView> m_outlineList;
    QPointer<QWidget> m_outlineEditor;
    QPointer<QToolBar> m_toolbar;
    QPointer<plat::SegmentedControl> m_viewMode;
    QPointer<plat::SegmentedControl> m_markup;
    QPointer<plat::SegmentedControl> m_sections;
    QPointer<plat::SegmentedControl> m_history;
    QPointer<plat::SegmentedControl> m_pageNavigation;
    QPointer<plat::SegmentedControl> m_zoom;
    QPointer<plat::SegmentedControl> m_activeList;
    QPointer<plat::SegmentedControl> m_dynamicAnnotations;
    QPointer<plat::SegmentedControl> m_annotationProperties;
    QPointer<QComboBox> m_displayBox;
    QPointer<QLineEdit> m_pageNumber;
    QPointer<QSlider> m_thumbnailSlider;
    QPointer<QWidget> m_statusBar;
    QPointer<TQAnchoredButtonBar> m_listsButtonBar;
    QPointer<TQAnchoredButtonBar> m_bookmarksButtonBar;
    QPointer<QAbstractButton> m_toggleBookmarkEditor;
    QPointer<QLabel> m_statusLeft;
    QPointer<QLabel> m_statusRight;
    QPointer<QLabel> m_listStatus;
    QPointer<plat::Spinner> m_findSpinner;
    QPointer<plat::Spinner> m_progressSpinner;
    QPointer<plat::OverlayWidget> m_overlay;
    QPointer<QMenuBar> m_menuBar;
    QAbstractItemModel* m_pageModel = nullptr;
    std::function<void()> m_reloadPageList;
    std::function<QString()> m_statusPageText;
    QAbstractItemModel* m_outlineModel = nullptr;
    QPointer<QStandardItemModel> m_plainOutlineModel; // the plain list's, without an installed one
    QList<QMenu*> m_ribbonMenus;
    // The toolbar's items by identifier, in the order of all of them.
    QList<QPair<QString, QAction*>> m_toolbarItems;
    struct KeptPlace
    {
        qint64 pageIndex = -1;
        QPointF point; // the page point at the view's top left
        double scale = 0;
        bool autoScales = false;
    };
    std::optional<KeptPlace> m_keptPlace;

    VRL_PaneRules::WindowState m_state;
    QList<int> m_lockedPanes;
    double m_listsReference = 0;
    double m_bookmarksReference = 0;
    double m_cachedLeftSideListsWidth = 0;
    double m_cachedRightSideListsWidth = 0;
    // Divider positions of the main split view restored before the window
    // showed: applied once the split view has its real width.
    QList<int> m_pendingDividers;
    QList<double> m_pendingDividerPositions;
    bool m_canvasRibbonShown = true;
    bool m_doNotAdjustSections = false;
    bool m_hideAssistantDivider = true;
    bool m_closing = false;
    bool m_openWarningShown = false;
    int m_animationMs = 250;
};
