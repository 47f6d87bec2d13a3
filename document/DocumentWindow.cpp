#include "document/DocumentWindow.h"

#include "document/DocumentProgress.h"
#include "document/DocumentStrings.h"
#include "document/DocumentWindowParts.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowIcons.h"
#include "foundation/widgets/AssistantPDFView.h"
#include "foundation/widgets/GradientBarView.h"
#include "model/VRL_PDFDocument.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/DropHelper.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/OverlayWidget.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Spinner.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <utility>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentWindowParts::segments;

const QString kPagesChanged = QStringLiteral("varnelDocumentNumberOfPagesChanged");

} // namespace

namespace {

// The window whose file's folder is the process's current folder. When it
// closes, the current folder goes back to the one the program started in: a
// folder deleted or unmounted later is not held, and what the program starts
// meanwhile does not inherit a folder that is gone.
const void* g_currentFolderHolder = nullptr;

const QString& startFolder()
{
    static const QString folder = QDir::currentPath();
    return folder;
}

void holdCurrentFolder(const void* window, const QString& folder)
{
    startFolder();
    if (QDir::setCurrent(folder))
        g_currentFolderHolder = window;
}

void releaseCurrentFolder(const void* window)
{
    if (g_currentFolderHolder != window)
        return;
    g_currentFolderHolder = nullptr;
    QDir::setCurrent(startFolder());
}

} // namespace

DocumentWindowController::DocumentWindowController(PDFVarnelDocument* document, QObject* parent)
    : plat::WindowController(parent)
    , m_varnelDocument(document)
{
    if (document) {
        const auto closing = [this] {
            m_closing = true;
            if (m_varnelDocument)
                m_varnelDocument->progress()->setClosing();
        };
        connect(document, &plat::Document::willClose, this, closing);
        connect(this, &plat::WindowController::windowWillClose, this, [this] {
            // Background work polling the cancel flag stops; the ribbon stays.
            m_closing = true;
            releaseCurrentFolder(this);
            if (m_varnelDocument) {
                m_varnelDocument->progress()->setClosing();
                // The layout is kept for the next opening of the file.
                m_varnelDocument->cacheWindowStateOnClose();
            }
        });
    }
}

DocumentWindowController::~DocumentWindowController()
{
    releaseCurrentFolder(this);
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    // The split views outlive nothing of ours, but may be told of a resize
    // while the window is taken apart.
    if (m_splitView)
        m_splitView->setDelegate(nullptr);
    if (m_bookmarksSplitView)
        m_bookmarksSplitView->setDelegate(nullptr);
}

QMainWindow* DocumentWindowController::mainWindow() const
{
    return qobject_cast<QMainWindow*>(const_cast<DocumentWindowController*>(this)->window());
}

plat::PDFView* DocumentWindowController::pdfView()
{
    window();
    return m_pdfView;
}

void DocumentWindowController::setAnimationDuration(int ms)
{
    m_animationMs = ms;
    for (plat::SplitView* v : { m_splitView.data(), m_bookmarksSplitView.data(), m_canvasSplitView.data() })
        if (v)
            v->setAnimationDuration(ms);
    if (m_varnelDocument)
        m_varnelDocument->progress()->setAnimationDuration(ms);
    if (m_overlay)
        m_overlay->setAnimationDuration(ms);
}

QPoint DocumentWindowController::cascadePoint(
    const QPoint& previous, const QRect& available, const QSize& size)
{
    constexpr int step = 24;
    const QPoint p = previous + QPoint(step, step);
    // Back to the top left corner once a window would leave the screen.
    if (p.x() + size.width() > available.x() + available.width()
        || p.y() + size.height() > available.y() + available.height())
        return available.topLeft();
    return p;
}

// ---------------------------------------------------------------------------
// Building the window

namespace {
DocumentWindowController::MenuBarFactory& menuBarFactory()
{
    static DocumentWindowController::MenuBarFactory factory;
    return factory;
}

DocumentWindowController::CanvasFactory& canvasFactory()
{
    static DocumentWindowController::CanvasFactory factory;
    return factory;
}
} // namespace

void DocumentWindowController::setCanvasFactory(CanvasFactory factory)
{
    canvasFactory() = std::move(factory);
}

void DocumentWindowController::setMenuBarFactory(MenuBarFactory factory)
{
    menuBarFactory() = std::move(factory);
}

QWidget* DocumentWindowController::makeWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("PDFVarnelDocument"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    // Every document window carries the program's menus.
    if (const MenuBarFactory& factory = menuBarFactory()) {
        m_menuBar = factory(window, [this] {
            return m_varnelDocument && (m_varnelDocument->isSaving() || m_varnelDocument->isBusy());
        });
        window->setMenuBar(m_menuBar);
    }

    buildToolbar(window);

    auto* central = new QWidget(window);
    central->setObjectName(QStringLiteral("documentContent"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topRibbon = new QStackedWidget(central);
    m_topRibbon->setObjectName(QStringLiteral("topRibbonTabView"));
    m_progressView = new VRL_ProgressView(m_topRibbon);
    m_topRibbon->addWidget(m_progressView);
    m_topRibbon->setFixedHeight(DocumentProgress::RibbonHeight);
    m_topRibbon->setMinimumHeight(0);
    column->addWidget(m_topRibbon);

    m_splitView = new plat::SplitView(Qt::Horizontal, central);
    m_splitView->setObjectName(QStringLiteral("splitView"));
    // The canvas first: the page list moves it.
    QWidget* canvasArea = buildCanvasArea();
    m_splitView->addWidget(buildSideLists());
    m_splitView->addWidget(canvasArea);
    m_splitView->addWidget(buildOutlinePane());
    m_splitView->setStretchFactor(1, 1);
    m_splitView->setCollapsible(0, true);
    m_splitView->setCollapsible(1, false);
    m_splitView->setCollapsible(2, true);
    m_splitView->setDelegate(this);
    m_splitView->setSizes({ int(SideListsMinimumWidth), 900, int(OutlineListWidth) });
    // The bars were made before their panes joined the split view: the
    // outline list's, in the last pane, has its handle at its left end.
    for (TQAnchoredButtonBar* bar : { m_listsButtonBar.data(), m_bookmarksButtonBar.data() })
        bar->setHandleIsRightAligned(bar->isInLastSubview());
    column->addWidget(m_splitView, 1);

    m_statusBar = buildStatusBar();
    column->addWidget(m_statusBar);
    window->setCentralWidget(central);

    m_overlay = new plat::OverlayWidget(central);
    m_overlay->setObjectName(QStringLiteral("overlayWindow"));

    // A new window opens below and right of the one opened before it, its
    // frame (title bar and borders, as the last window's) within the screen.
    static QPointer<QWidget> s_lastWindow;
    const bool cascading = s_lastWindow && s_lastWindow->isVisible();
    const QScreen* screen = cascading ? s_lastWindow->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize frame = cascading
        ? (s_lastWindow->frameGeometry().size() - s_lastWindow->size()).expandedTo({ 0, 0 })
        : QSize(0, 0);
    window->resize(QSize(1100, 860).boundedTo(available.size() - frame));
    if (cascading)
        window->move(cascadePoint(s_lastWindow->pos(), available, window->size() + frame));
    s_lastWindow = window;
    window->installEventFilter(this);
    // Files dropped where no pane takes them open as documents.
    window->setAcceptDrops(true);

    buildRibbonMenus();
    localize();
    setupDocument();
    return window;
}

QWidget* DocumentWindowController::buildCanvasArea()
{
    using T = plat::SegmentedControl::Tracking;
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("canvasArea"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_canvasRibbon = new QStackedWidget(area);
    m_canvasRibbon->setObjectName(QStringLiteral("previewCanvasRibbonTabView"));
    auto* annotations = new QWidget;
    auto* row = new QHBoxLayout(annotations);
    row->setContentsMargins(8, 3, 8, 3);
    m_dynamicAnnotations
        = segments(annotations, { "shape", "text-box", "note-Comment", "link" }, T::SelectOne);
    m_dynamicAnnotations->setObjectName(QStringLiteral("dynamicAnnotationsRibbonSegmentedControl"));
    m_annotationProperties
        = segments(annotations, { "color", "line-style", "font", "annotations-list" }, T::SelectAny);
    m_annotationProperties->setObjectName(QStringLiteral("annotationPropertiesSegmentedControl"));
    // Without bezel or dividers; the segments with a menu carry a triangle.
    m_annotationProperties->setStyle(plat::SegmentedControl::Style::DivisionLess);
    connect(m_annotationProperties, &plat::SegmentedControl::clicked, this, [this](int s) {
        if (s == 2) {
            if (auto* panel = plat::FontPanel::shared())
                panel->setVisible(m_annotationProperties->isSelected(2));
        }
    });
    row->addWidget(m_dynamicAnnotations);
    row->addStretch(1);
    row->addWidget(m_annotationProperties);
    m_canvasRibbon->addWidget(annotations);
    auto* ocr = new QLabel(text("Recognised text is corrected here."));
    ocr->setObjectName(QStringLiteral("ocrCorrectionRibbon"));
    ocr->setContentsMargins(8, 3, 8, 3);
    m_canvasRibbon->addWidget(ocr);
    m_canvasRibbon->setFixedHeight(34);
    layout->addWidget(m_canvasRibbon);

    m_canvasSplitView = new plat::SplitView(Qt::Horizontal, area);
    m_canvasSplitView->setObjectName(QStringLiteral("canvasSplitView"));
    const CanvasFactory& makeCanvas = canvasFactory();
    m_pdfView = makeCanvas ? makeCanvas(m_varnelDocument) : nullptr;
    if (!m_pdfView)
        m_pdfView = new plat::PDFView;
    m_pdfView->setObjectName(QStringLiteral("pdfView"));
    // Its context menu turns to any page of its document.
    m_assistant = new VRL_AssistantPDFView;
    m_assistant->setObjectName(QStringLiteral("assistantPreviewCanvas"));
    m_canvasSplitView->addWidget(m_pdfView);
    m_canvasSplitView->addWidget(m_assistant);
    m_canvasSplitView->setStretchFactor(0, 1);
    m_canvasSplitView->setDividerThickness(0);
    m_assistant->hide();
    layout->addWidget(m_canvasSplitView, 1);

    connect(m_pdfView, &plat::PDFView::pageChanged, this, [this] { updatePageControls(); });
    // A zoom may show other pages, and may leave the current page as it was
    // while what fills the view changed: the page controls follow each one.
    connect(m_pdfView, &plat::PDFView::scaleChanged, this, [this] { updatePageControls(); });
    connect(m_pdfView, &plat::PDFView::documentChanged, this, [this] {
        updatePageControls();
        if (m_reloadPageList)
            m_reloadPageList();
    });
    connect(m_pdfView, &plat::PDFView::layoutChanged, this, [this] {
        if (m_reloadPageList)
            m_reloadPageList();
        updatePageControls();
    });
    return area;
}

VRL_GradientbarView* DocumentWindowController::gradientBarview() const
{
    return qobject_cast<VRL_GradientbarView*>(m_statusBar.data());
}

plat::Spinner* DocumentWindowController::progressSpinner() const
{
    return m_progressSpinner;
}

QWidget* DocumentWindowController::buildStatusBar()
{
    // The window's gradient bar, lighter while the window is not in front.
    auto* bar = new VRL_GradientbarView;
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setFixedHeight(int(StatusBarHeight));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    // Turns while a long job that reports no steps runs (speech into a file).
    m_progressSpinner = new plat::Spinner(bar);
    m_progressSpinner->setObjectName(QStringLiteral("progressSpinner"));
    m_statusLeft = new QLabel(bar);
    m_statusLeft->setObjectName(QStringLiteral("statusBarLeftSideLabel"));
    m_statusRight = new QLabel(bar);
    m_statusRight->setObjectName(QStringLiteral("statusBarRightSideLabel"));
    m_statusRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_progressSpinner);
    row->addWidget(m_statusLeft, 1);
    row->addWidget(m_statusRight, 1);
    bar->setVisible(
        plat::UserDefaults::standard().boolFor(QStringLiteral("ShowStatusbarOnNewDocumentWindows")));
    return bar;
}

void DocumentWindowController::setupDocument()
{
    PDFVarnelDocument* document = m_varnelDocument;
    if (!document)
        return;
    document->workingSettings().loadWindowStartValues(plat::UserDefaults::standard());
    if (m_thumbnails)
        m_thumbnails->setUndoManager(document->undoManager());
    // Filling in the form fields on the page is undone like any other edit.
    if (m_pdfView)
        m_pdfView->setUndoManager(document->undoManager());
    // The note segment shows the note kind the next note takes.
    if (QMenu* notes = m_dynamicAnnotations->menu(2)) {
        const auto showNote = [this](qint64 type) {
            m_dynamicAnnotations->setImage(
                VRL_WindowIcons::noteIcon(int(type), m_dynamicAnnotations->palette()), 2);
        };
        showNote(document->workingSettings().selectedNoteActionType);
        for (int i = 0; i < notes->actions().size(); ++i) {
            connect(notes->actions().at(i), &QAction::triggered, this, [this, i, showNote] {
                if (!m_varnelDocument)
                    return;
                m_varnelDocument->workingSettings().selectedNoteActionType = i;
                showNote(i);
            });
        }
    }
    DocumentProgress* progress = document->progress();
    progress->attachViews(m_topRibbon, m_progressView, m_overlay);
    connect(progress, &DocumentProgress::busyChanged, this, [this] { updateForBusy(); });
    connect(document, &plat::Document::savingChanged, this, [this] { updateForBusy(); });

    const auto pdf = document->sourcePDFDocument();
    m_pdfView->setDocument(pdf);
    installPageListHooks();
    reloadOutlineList();
    // The outline list follows every change of the tree and of the pages.
    connect(document, &PDFVarnelDocument::outlinesChanged, this, [this] { reloadOutlineList(); });
    connect(document, &PDFVarnelDocument::pagesChanged, this, [this] { reloadOutlineList(); });
    connect(document, &PDFVarnelDocument::pdfDidUnlock, this, [this] { pdfDidUnlock(); });
    connect(document, &PDFVarnelDocument::searchResultAppended, this, [this](qint64 row) {
        m_searchResultsDelegate->resultsAppended();
        // The first hit is shown as it comes.
        if (row == 0)
            m_findResults->selectRow(0);
    });
    connect(document, &PDFVarnelDocument::searchResultsCleared, m_searchResultsDelegate,
        &VRL_SearchResultsDelegate::reload);
    connect(document, &PDFVarnelDocument::searchingChanged, this, [this](bool searching) {
        if (searching)
            m_findSpinner->startAnimation();
        else
            m_findSpinner->stopAnimation();
    });
    connect(document, &PDFVarnelDocument::searchFieldFocusRequested, this, [this] {
        changeSelectedListTab(2);
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    });
    connect(document, &PDFVarnelDocument::searchResultRowRequested, this,
        [this](qint64 row) { m_findResults->selectRow(int(row)); });
    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, kPagesChanged, document, [this](const plat::Notification&) {
            if (m_reloadPageList)
                m_reloadPageList();
            updatePageControls();
        });

    // Both ribbons are laid out shown; the window starts with them hidden.
    m_canvasRibbonShown = true;
    hidePreviewCanvasRibbonAnimated(false);
    // The preferences decide which lists a new window shows: the side lists
    // (shown unless turned off) and the outline list (when the document has
    // an outline, unless never wanted).
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    const QString showLeftKey = QStringLiteral("ShowLeftSideListsWhenOpeningDocument");
    const bool showLeft = !defaults.object(showLeftKey).isValid() || defaults.boolFor(showLeftKey);
    const bool showOutline = m_outlineModel->rowCount() > 0
        && !defaults.boolFor(QStringLiteral("NeverShowBookmarksListsWhenOpeningDocument"));
    m_splitView->setSizes(
        { showLeft ? int(SideListsMinimumWidth) : 0, 900, showOutline ? int(OutlineListWidth) : 0 });
    adjustToolbarSectionsSegmentedControl();
    updatePageControls();
    setupListColors();
    // A theme chosen in the preferences reaches the open windows at once.
    connect(
        &plat::UserDefaults::standard(), &plat::UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String("ListBackgroundColorTheme"))
                setupListColors();
        });
    plat::NotificationCenter::defaultCenter().observeOnMain(this,
        QStringLiteral("ListBackgroundColorChanged"), nullptr,
        [this](const plat::Notification&) { setupListColors(); });
    // The keyboard starts in the pages, where Select All and Paste act.
    if (m_pdfView)
        m_pdfView->setFocus(Qt::OtherFocusReason);
}

void DocumentWindowController::pdfDidUnlock()
{
    if (!isWindowLoaded())
        return;
    const auto pdf = m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr;
    // The window is set up as for a file that opened unlocked: the canvas
    // lays out the pages (it may have been unlocked elsewhere than in its
    // own password field), the page list shows them with the page shown
    // selected, and the outline list the outline.
    if (m_pdfView && pdf && m_pdfView->document() == pdf)
        m_pdfView->layoutDocumentView();
    if (m_reloadPageList)
        m_reloadPageList();
    if (m_pdfView && pdf && m_pageList && m_pageList->selectionModel()
        && m_pageList->selectionModel()->selectedRows().isEmpty())
        if (const auto page = m_pdfView->currentPage())
            if (const qint64 row = pdf->indexForPage(page.get());
                row >= 0 && m_pageList->model() && row < m_pageList->model()->rowCount()) {
                const QModelIndex index = m_pageList->model()->index(int(row), 0);
                m_pageList->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
    // The password field that had the keyboard is gone: the keyboard goes to
    // the page list, whose selection the page commands (Rotate) take, rather
    // than to the canvas, where they would turn its (no) selected objects.
    if (m_pageList && m_pageList->isVisible() && m_pdfView && m_pdfView->hasFocus())
        m_pageList->setFocus(Qt::OtherFocusReason);
    reloadOutlineList();
    updatePageControls();
    const auto root = pdf ? pdf->outlineRoot() : nullptr;
    if (root && root->numberOfChildren() > 0) {
        // The outline list opens at its usual width.
        moveDividers(m_splitView, { 1 }, { m_splitView->width() - OutlineListWidth });
        m_sections->setSelected(true, 1);
    }
}

// ---------------------------------------------------------------------------
// Window events: resizes, zooms, full screen, becoming main

bool DocumentWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (isWindowLoaded() && watched == window()) {
        switch (event->type()) {
        case QEvent::Resize:
            if (!m_state.windowIsInLiveResize) {
                m_state.windowIsInLiveResize = true;
                establishReferenceWidthsForLists();
                QTimer::singleShot(0, this, [this] {
                    m_state.windowIsInLiveResize = false;
                    m_state.windowIsZooming = false;
                    if (m_overlay)
                        m_overlay->parentDidResize();
                });
            }
            break;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const Qt::WindowStates now = window()->windowState();
            if ((now ^ change->oldState()) & Qt::WindowMaximized)
                m_state.windowIsZooming = true;
            if (m_state.isEnteringFullscreen && (now & Qt::WindowFullScreen))
                QTimer::singleShot(0, this, [this] { m_state.isEnteringFullscreen = false; });
            if (m_state.isExitingFullscreen && !(now & Qt::WindowFullScreen)) {
                QTimer::singleShot(0, this, [this] {
                    m_state.isExitingFullscreen = false;
                    animateMain({ 0, 1 }, { m_cachedLeftSideListsWidth, m_cachedRightSideListsWidth });
                });
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!plat::DropHelper::filePaths(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = plat::DropHelper::expandedFilePaths(drop->mimeData());
            if (!paths.isEmpty()) {
                drop->acceptProposedAction();
                openDroppedFiles(paths);
                return true;
            }
            break;
        }
        case QEvent::Show:
            // The layout has given the split view its real width by now.
            if (!m_pendingDividers.isEmpty()) {
                moveDividers(m_splitView, std::exchange(m_pendingDividers, {}),
                    std::exchange(m_pendingDividerPositions, {}), false);
            }
            if (m_bookmarksSplitView) {
                const char* const key = VRL_DocumentWindowParts::kPendingOutlineDivider;
                const QVariant outline = m_bookmarksSplitView->property(key);
                m_bookmarksSplitView->setProperty(key, QVariant());
                if (outline.isValid() && m_bookmarksSplitView->dividerCount() > 0)
                    m_bookmarksSplitView->setPositionOfDivider(outline.toDouble(), 0);
            }
            break;
        case QEvent::WindowActivate:
            windowBecameMain();
            break;
        case QEvent::WindowDeactivate:
            windowResignedMain();
            break;
        default:
            break;
        }
    }
    return plat::WindowController::eventFilter(watched, event);
}

void DocumentWindowController::windowBecameMain()
{
    // The panels of the commands (exports, imports) open beside the file of
    // the window in front, and the process's current folder is that folder
    // (nothing of ours resolves a relative path against it).
    if (const QUrl url = m_varnelDocument ? m_varnelDocument->fileUrl() : QUrl(); url.isLocalFile()) {
        const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
        if (QFileInfo(folder).isDir()) {
            plat::FilePanel::setDefaultDirectory(folder);
            holdCurrentFolder(this, folder);
        }
    }
    if (!m_annotationProperties)
        return;
    // A font panel never opened is not made for it (making one reads the
    // system's fonts).
    plat::FontPanel* fonts = plat::FontManager::shared()->fontPanel(false);
    m_annotationProperties->setSelected(fonts && fonts->isVisible(), 2);
    // The annotations panel is not built: its segment stays off.
    m_annotationProperties->setSelected(false, 3);
}

void DocumentWindowController::windowResignedMain()
{
    if (!m_annotationProperties)
        return;
    m_annotationProperties->setSelected(false, 2);
    m_annotationProperties->setSelected(false, 3);
}

void DocumentWindowController::updateForBusy()
{
    const bool busy = m_varnelDocument && (m_varnelDocument->isBusy() || m_varnelDocument->isSaving());
    if (m_toolbar)
        m_toolbar->setEnabled(!busy);
}
