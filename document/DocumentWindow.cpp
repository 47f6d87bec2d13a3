#include "document/DocumentWindow.h"
#include "document/DocumentStrings.h"

#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowIcons.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/DropHelper.h"
#include "platform/ui/FontManager.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/OverlayWidget.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;

QString toolTip(const char* s)
{
    return plat::tr(QStringLiteral("ToolTips"), s);
}

const char* const kEnglishLabel = "vrl_englishLabel";
const QString kPagesChanged = QStringLiteral("varnelDocumentNumberOfPagesChanged");

// The rows of the page list: number, source name and label of every page of
// the document, read only for the rows in sight.
class PageListModel : public QAbstractTableModel
{
public:
    explicit PageListModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }
    void setDocument(std::shared_ptr<VRL_PDFDocument> document)
    {
        const int count = document && !document->isLocked() ? document->pageCount() : 0;
        if (count == m_count) {
            // Same rows (a layout, or pages read back after a rebuild): they
            // show the pages again and the selection stays.
            m_document = std::move(document);
            if (count > 0)
                emit dataChanged(index(0, 0), index(count - 1, columnCount({}) - 1));
            return;
        }
        beginResetModel();
        m_count = count;
        m_document = std::move(document);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        if (index.column() == 0)
            return index.row() + 1;
        const auto document = m_document.lock();
        if (!document || index.row() >= document->pageCount())
            return {};
        const auto page = std::dynamic_pointer_cast<VRL_PDFPage>(document->pageAtIndex(index.row()));
        if (!page)
            return {};
        if (index.column() == 1)
            return page->sourceName();
        const QString label = page->label();
        return label.isNull() ? page->platformLabel() : label;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return QStringLiteral("#");
        case 1:
            return text("Source");
        default:
            return text("Label");
        }
    }

private:
    std::weak_ptr<VRL_PDFDocument> m_document;
    int m_count = 0;
};

// The outline of the document, item by item; each row keeps its outline.
void fillOutline(QStandardItem* into, const plat::PDFOutline& outline, int& budget)
{
    for (qint64 i = 0; i < outline.numberOfChildren() && budget > 0; ++i, --budget) {
        const auto child = outline.childAtIndex(i);
        if (!child)
            continue;
        auto* item = new QStandardItem(child->label());
        item->setEditable(false);
        item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(child.get())), Qt::UserRole + 1);
        into->appendRow(item);
        fillOutline(item, *child, budget);
    }
}

// A toolbar item: the control over its label, found again by its English label.
QWidget* toolbarItem(QWidget* control, const char* englishLabel)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(1);
    layout->addWidget(control, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QString::fromLatin1(englishLabel), box);
    label->setObjectName(QStringLiteral("toolbarItemLabel"));
    label->setAlignment(Qt::AlignHCenter);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    layout->addWidget(label);
    box->setProperty(kEnglishLabel, QString::fromLatin1(englishLabel));
    return box;
}

plat::SegmentedControl* segments(QWidget* parent, const QStringList& icons,
    plat::SegmentedControl::Tracking tracking, const QStringList& themeNames = {})
{
    auto* control = new plat::SegmentedControl(parent);
    control->setSegmentCount(int(icons.size()));
    control->setTracking(tracking);
    for (int i = 0; i < icons.size(); ++i) {
        control->setImage(VRL_WindowIcons::icon(icons.at(i),
                              i < themeNames.size() ? themeNames.at(i) : QString(), control->palette()),
            i);
        control->setWidth(30, i);
        control->setTag(i, i);
    }
    return control;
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

namespace {
DocumentWindowController::PageListFactory& pageListFactory()
{
    static DocumentWindowController::PageListFactory factory;
    return factory;
}
} // namespace

void DocumentWindowController::setPageListFactory(PageListFactory factory)
{
    pageListFactory() = std::move(factory);
}

namespace {
DocumentWindowController::OutlineListFactory& outlineListFactory()
{
    static DocumentWindowController::OutlineListFactory factory;
    return factory;
}
DocumentWindowController::OutlineEditorFactory& outlineEditorFactory()
{
    static DocumentWindowController::OutlineEditorFactory factory;
    return factory;
}
} // namespace

void DocumentWindowController::setOutlineEditorFactory(OutlineEditorFactory factory)
{
    outlineEditorFactory() = std::move(factory);
}

void DocumentWindowController::setOutlineListFactory(OutlineListFactory factory)
{
    outlineListFactory() = std::move(factory);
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
    column->addWidget(m_splitView, 1);

    m_statusBar = buildStatusBar();
    column->addWidget(m_statusBar);
    window->setCentralWidget(central);

    m_overlay = new plat::OverlayWidget(central);
    m_overlay->setObjectName(QStringLiteral("overlayWindow"));

    window->resize(1100, 860);
    // A new window opens below and right of the one opened before it.
    static QPointer<QWidget> s_lastWindow;
    if (s_lastWindow && s_lastWindow->isVisible()) {
        const QScreen* screen = s_lastWindow->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        window->move(cascadePoint(s_lastWindow->pos(), available, window->size()));
    }
    s_lastWindow = window;
    window->installEventFilter(this);
    // Files dropped where no pane takes them open as documents.
    window->setAcceptDrops(true);

    buildRibbonMenus();
    localize();
    setupDocument();
    return window;
}

void DocumentWindowController::buildToolbar(QMainWindow* window)
{
    using T = plat::SegmentedControl::Tracking;
    m_toolbar = window->addToolBar(QStringLiteral("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("documentToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);

    m_viewMode = segments(m_toolbar, { "text-mode", "annotate-mode", "crop-mode" }, T::SelectOne);
    m_viewMode->setSelectedSegment(0);
    connect(m_viewMode, &plat::SegmentedControl::clicked, this, [this](int s) { selectViewMode(s); });
    addToolbarItem(toolbarItem(m_viewMode, "View Mode"));

    // The armed mark-up tool shows selected (at most one); a click on it
    // drops it, a click on another picks that one.
    m_markup = segments(m_toolbar, { "highlight", "underline", "strikethrough" }, T::SelectAny);
    m_markup->setObjectName(QStringLiteral("toolbarMarkupTypeSegmentedControl"));
    m_markup->setMonoSelection(true);
    connect(m_markup, &plat::SegmentedControl::clicked, this, [this](int s) {
        static const char* const commands[]
            = { "addHighlightMarkup", "addUnderlineMarkup", "addStrikeThroughMarkup" };
        if (s >= 0 && s < 3
            && !plat::ResponderChain::send(QString::fromLatin1(commands[s]), m_markup, m_pdfView))
            plat::Beep::play();
        updateMarkupToolControl();
    });
    addToolbarItem(toolbarItem(m_markup, "Markup"));

    m_sections = segments(m_toolbar, { "sidebar-left", "sidebar-right", "light-table" }, T::SelectAny);
    m_sections->setObjectName(QStringLiteral("activeViewSectionsSegmentedControl"));
    connect(m_sections, &plat::SegmentedControl::clicked, this, [this](int s) { sectionsDisplayChanged(s); });
    addToolbarItem(toolbarItem(m_sections, "View"));

    m_history = segments(
        m_toolbar, { "history-back", "history-forward" }, T::Momentary, { "go-previous", "go-next" });
    connect(m_history, &plat::SegmentedControl::clicked, this,
        [this](int s) { s == 0 ? goBack() : goForward(); });
    addToolbarItem(toolbarItem(m_history, "History"));

    auto* pageBox = new QWidget;
    auto* pageRow = new QHBoxLayout(pageBox);
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(4);
    m_pageNavigation = segments(m_toolbar, { "page-first", "page-previous", "page-next", "page-last" },
        T::Momentary, { "go-first", "go-previous", "go-next", "go-last" });
    connect(m_pageNavigation, &plat::SegmentedControl::clicked, this, [this](int s) {
        switch (s) {
        case 0:
            goToFirstPage();
            break;
        case 1:
            goToPreviousPage();
            break;
        case 2:
            goToNextPage();
            break;
        default:
            goToLastPage();
        }
    });
    m_pageNumber = new QLineEdit(pageBox);
    m_pageNumber->setObjectName(QStringLiteral("toolbarPageNumberTextField"));
    m_pageNumber->setFixedWidth(56);
    m_pageNumber->setAlignment(Qt::AlignCenter);
    m_pageNumber->setValidator(new QIntValidator(1, 1 << 30, m_pageNumber));
    connect(m_pageNumber, &QLineEdit::returnPressed, this, [this] {
        const auto document = m_pdfView ? m_pdfView->document() : nullptr;
        const int n = m_pageNumber->text().toInt();
        if (document && n >= 1 && n <= document->pageCount())
            m_pdfView->goToPage(document->pageAtIndex(n - 1));
        updatePageControls();
    });
    pageRow->addWidget(m_pageNavigation);
    pageRow->addWidget(m_pageNumber);
    auto* pageItem = toolbarItem(pageBox, "Page");
    pageItem->setProperty("vrl_segments", QVariant::fromValue<QObject*>(m_pageNavigation));
    addToolbarItem(pageItem);

    m_zoom = segments(m_toolbar, { "zoom-out", "zoom-actual", "zoom-in" }, T::Momentary,
        { "zoom-out", "zoom-original", "zoom-in" });
    m_zoom->setObjectName(QStringLiteral("toolbarZoomControl"));
    connect(m_zoom, &plat::SegmentedControl::clicked, this, [this](int s) {
        s == 0 ? zoomOut() : s == 1 ? zoomToActualSize() : zoomIn();
    });
    addToolbarItem(toolbarItem(m_zoom, "Zoom"));

    m_displayBox = new QComboBox;
    m_displayBox->setObjectName(QStringLiteral("toolbarDisplayBoxPopupButton"));
    for (const char* box : { "Media Box", "Crop Box", "Bleed Box", "Trim Box", "Art Box" })
        m_displayBox->addItem(QString::fromLatin1(box));
    m_displayBox->setCurrentIndex(1);
    connect(m_displayBox, &QComboBox::activated, this, [this](int i) {
        if (m_pdfView)
            m_pdfView->setDisplayBox(plat::PDFDisplayBox(i));
    });
    addToolbarItem(toolbarItem(m_displayBox, "Display Box"));

    auto* print = segments(m_toolbar, { "print" }, T::Momentary, { "document-print" });
    connect(print, &plat::SegmentedControl::clicked, this, [this] { printDocument(); });
    addToolbarItem(toolbarItem(print, "Print"));

    m_searchField = new plat::SearchField;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setFixedWidth(180);
    m_searchField->setSendsWholeSearchString(true);
    connect(m_searchField, &plat::SearchField::searchRequested, this, [this](const QString& term) {
        if (m_varnelDocument)
            m_varnelDocument->findString(term);
    });
    // While the field is edited, the Find menu's commands go to the document;
    // finding the canvas selection makes no sense from inside the field.
    plat::ResponderChain::registerHandler(
        m_searchField, QStringLiteral("performFindPanelAction"),
        [this](QObject* sender) {
            if (m_varnelDocument)
                m_varnelDocument->performFindPanelAction(sender);
        },
        [](plat::UserInterfaceItem& item) { return item.tag() != 7; });
    addToolbarItem(toolbarItem(m_searchField, "Search"));
    // The items the user chose for the toolbar, in their order.
    setToolbarItemIdentifiers(keptToolbarItemIdentifiers());
}

QWidget* DocumentWindowController::buildSideLists()
{
    using T = plat::SegmentedControl::Tracking;
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("sideLists"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);

    m_activeList = segments(pane, { "page-list", "thumbnails", "search" }, T::SelectOne);
    m_activeList->setObjectName(QStringLiteral("activeListSegmentedControl"));
    connect(m_activeList, &plat::SegmentedControl::clicked, this,
        [this](int s) { selectedListTabChangedToIndex(s); });
    layout->addWidget(m_activeList, 0, Qt::AlignHCenter);

    m_listsTabView = new QStackedWidget(pane);
    m_listsTabView->setObjectName(QStringLiteral("listsTabView"));

    if (const PageListFactory& factory = pageListFactory()) {
        const PageListPane pane = factory(m_varnelDocument, m_pdfView);
        m_pageList = pane.view;
        m_reloadPageList = pane.reload;
    }
    if (!m_pageList) {
        m_pageList = new QTableView;
        m_pageList->setObjectName(QStringLiteral("pagesListView"));
        auto* pageModel = new PageListModel(m_pageList);
        m_pageModel = pageModel;
        m_pageList->setModel(pageModel);
        m_pageList->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_pageList->verticalHeader()->hide();
        m_pageList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_pageList->verticalHeader()->setDefaultSectionSize(20);
        m_pageList->horizontalHeader()->setStretchLastSection(true);
        m_pageList->setColumnWidth(0, 44);
        m_pageList->setColumnWidth(1, 90);
        m_pageList->setShowGrid(true);
        // The list shows the document's pages, whatever the canvas shows
        // meanwhile (it lets go of the pages while they are rebuilt).
        m_reloadPageList = [this, pageModel] {
            pageModel->setDocument(m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr);
        };
    }
    // The status bar counts the page list's selection while the list shows.
    // Pages put in or taken out change the count, and a rebuilt list loses its
    // selection without telling: the status bar says so again.
    const auto feedbackOnListTab = [this] {
        if (m_listsTabView && m_listsTabView->currentWidget() == m_pageList)
            feedbackPageSelection();
    };
    connect(m_pageList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this, feedbackOnListTab] {
            feedbackOnListTab();
            const QModelIndex current = m_pageList->selectionModel()->currentIndex();
            const auto document = m_pdfView ? m_pdfView->document() : nullptr;
            if (current.isValid() && document && current.row() < document->pageCount()) {
                m_pdfView->goToPage(document->pageAtIndex(current.row()));
                // With Alt the assistant canvas follows too.
                if ((QGuiApplication::keyboardModifiers() & Qt::AltModifier) && m_assistant
                    && m_assistant->document() && current.row() < m_assistant->document()->pageCount())
                    m_assistant->goToPage(m_assistant->document()->pageAtIndex(current.row()));
            }
        });
    if (QAbstractItemModel* model = m_pageList->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, feedbackOnListTab);
        connect(model, &QAbstractItemModel::rowsInserted, this, feedbackOnListTab);
        connect(model, &QAbstractItemModel::rowsRemoved, this, feedbackOnListTab);
    }
    m_listsTabView->addWidget(m_pageList);

    m_thumbnails = new plat::PDFThumbnailView;
    m_thumbnails->setObjectName(QStringLiteral("thumbnailView"));
    m_thumbnails->setAllowsMultipleSelection(true);
    m_listsTabView->addWidget(m_thumbnails);

    m_findResults = new QTableView;
    m_findResults->setObjectName(QStringLiteral("searchTableView"));
    m_findResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_findResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_findResults->verticalHeader()->hide();
    m_findResults->horizontalHeader()->setStretchLastSection(true);
    m_findResults->setShowGrid(false);
    m_searchResultsDelegate = new VRL_SearchResultsDelegate(m_varnelDocument, m_findResults);
    m_searchResultsDelegate->setSearchTableView(m_findResults);
    m_findResults->setColumnWidth(0, 44);
    m_listsTabView->addWidget(m_findResults);
    layout->addWidget(m_listsTabView, 1);

    auto* bar = new QWidget(pane);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(6, 2, 6, 2);
    m_listStatus = new QLabel(bar);
    m_listStatus->setObjectName(QStringLiteral("listStatusLabel"));
    m_listStatus->hide();
    // Turns while a find runs.
    m_findSpinner = new plat::Spinner(bar);
    m_findSpinner->setObjectName(QStringLiteral("searchProgress"));
    m_findSpinner->hide();
    m_searchResultsDelegate->setSearchProgress(m_findSpinner);
    m_thumbnailSlider = new QSlider(Qt::Horizontal, bar);
    m_thumbnailSlider->setObjectName(QStringLiteral("thumbnailSizeSlider"));
    m_thumbnailSlider->setRange(48, 256);
    m_thumbnailSlider->setValue(m_thumbnails->thumbnailSize().width());
    m_thumbnailSlider->hide();
    connect(m_thumbnailSlider, &QSlider::valueChanged, this, [this](int v) { changeThumbnailSize(v); });
    barRow->addWidget(m_findSpinner);
    barRow->addWidget(m_listStatus, 1);
    barRow->addWidget(m_thumbnailSlider, 1);
    layout->addWidget(bar);
    m_activeList->setSelectedSegment(0);
    return pane;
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
    m_assistant = new plat::PDFView;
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

QWidget* DocumentWindowController::buildOutlinePane()
{
    m_bookmarksSplitView = new plat::SplitView(Qt::Vertical);
    m_bookmarksSplitView->setObjectName(QStringLiteral("bookmarksSplitView"));
    if (const OutlineListFactory& factory = outlineListFactory())
        m_outlineList = factory(m_varnelDocument, m_pdfView);
    if (m_outlineList) {
        // The installed list follows the document's outline itself.
        m_outlineModel = m_outlineList->model();
    } else {
        m_outlineList = new QTreeView;
        m_outlineList->setObjectName(QStringLiteral("bookmarksView"));
        m_outlineList->setHeaderHidden(true);
        auto* model = new QStandardItemModel(m_outlineList);
        m_outlineModel = model;
        m_plainOutlineModel = model;
        m_outlineList->setModel(model);
        connect(m_outlineList, &QTreeView::clicked, this, [this](const QModelIndex& index) {
            const auto document = m_pdfView ? m_pdfView->document() : nullptr;
            if (!document)
                return;
            // The row's outline item, found again by its path from the root.
            QList<int> path;
            for (QModelIndex i = index; i.isValid(); i = i.parent())
                path.prepend(i.row());
            std::shared_ptr<plat::PDFOutline> item = document->outlineRoot();
            for (int r : path) {
                if (!item)
                    return;
                item = item->childAtIndex(r);
            }
            if (item && item->destination().page())
                m_pdfView->plat::PDFView::goToDestination(item->destination());
        });
    }

    if (const OutlineEditorFactory& factory = outlineEditorFactory(); factory && !m_plainOutlineModel)
        m_outlineEditor = factory(m_outlineList);
    if (!m_outlineEditor) {
        m_outlineEditor = new QGroupBox(text("Outline Destination"));
        m_outlineEditor->setObjectName(QStringLiteral("outlineEditorBox"));
        auto* form = new QFormLayout(m_outlineEditor);
        for (const char* field : { "Page:", "X:", "Y:", "Zoom:", "URL:" }) {
            auto* edit = new QLineEdit;
            edit->setReadOnly(true);
            form->addRow(text(field), edit);
        }
    }
    m_bookmarksSplitView->addWidget(m_outlineList);
    m_bookmarksSplitView->addWidget(m_outlineEditor);
    m_bookmarksSplitView->setStretchFactor(0, 1);
    m_bookmarksSplitView->setCollapsible(0, false);
    m_bookmarksSplitView->setCollapsible(1, true);
    m_bookmarksSplitView->setDelegate(this);
    m_bookmarksSplitView->setSizes({ 600, 0 });
    return m_bookmarksSplitView;
}

QWidget* DocumentWindowController::buildStatusBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setFixedHeight(int(StatusBarHeight));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    m_statusLeft = new QLabel(bar);
    m_statusLeft->setObjectName(QStringLiteral("statusBarLeftSideLabel"));
    m_statusRight = new QLabel(bar);
    m_statusRight->setObjectName(QStringLiteral("statusBarRightSideLabel"));
    m_statusRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_statusLeft, 1);
    row->addWidget(m_statusRight, 1);
    bar->setVisible(
        plat::UserDefaults::standard().boolFor(QStringLiteral("ShowStatusbarOnNewDocumentWindows")));
    return bar;
}

void DocumentWindowController::buildRibbonMenus()
{
    const auto menu = [this](const char* name, const QStringList& titles) {
        auto* m = new QMenu(m_canvasRibbon);
        m->setObjectName(QString::fromLatin1(name));
        for (const QString& t : titles) {
            if (t.isEmpty())
                m->addSeparator();
            else
                m->addAction(t);
        }
        m_ribbonMenus << m;
        return m;
    };
    QMenu* shapes = menu("dynamicAnnotationShapesMenu",
        { "Dynamic", "Rectangle", "Oval", "Line", "Arrow", "", "Static", "Rectangle", "Oval", "Line",
            "Polygon", "Polyline", "Sketch" });
    QMenu* text = menu("shapesMenu",
        { "Text", "Text Annotation (Dynamic)", "Text Box (Static)", "", "Forms", "Text Field",
            "Multiline Text Field", "Check Box", "Radio Button", "Push Button", "Choice Widget" });
    QMenu* notes = menu(
        "noteAnnotationsMenu", { "Comment", "Key", "Note", "Help", "New Paragraph", "Paragraph", "Insert" });
    QMenu* links = menu("dynamicAnnotationLinkTypeMenu",
        { "Local Page", "Remote PDF Page", "Web Address", "Email Address", "File" });
    QMenu* colors = menu("colorAnnotationsMenu",
        { "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", "Black", "Clear", "Other…", "",
            "No Fill", "Fill Color…" });
    QMenu* widths = menu("lineWidthAnnotationsMenu",
        { "No Line", "1", "2", "3", "4", "5", "10", "15", "", "Dotted", "Dashed", "", "Single Arrow",
            "Double Arrow" });
    m_dynamicAnnotations->setMenu(shapes, 0);
    m_dynamicAnnotations->setMenu(text, 1);
    m_dynamicAnnotations->setMenu(notes, 2);
    m_dynamicAnnotations->setMenu(links, 3);
    m_annotationProperties->setMenu(colors, 0);
    m_annotationProperties->setMenu(widths, 1);
    for (int i = 0; i < notes->actions().size(); ++i)
        notes->actions().at(i)->setIcon(VRL_WindowIcons::noteIcon(i, notes->palette()));
}

void DocumentWindowController::localize()
{
    // Toolbar items by their English labels, with the tool tips of their segments.
    struct Item
    {
        const char* label;
        QList<const char*> tips;
    };
    const Item items[] = {
        { "Print", {} },
        { "Display Box", {} },
        { "View Mode", { "Text", "Annotate", "Crop & Shift" } },
        { "Markup", { "Highlight", "Underline", "Strikethrough" } },
        { "View", { "Toggle Left Side Lists", "Toggle Right Side Lists", "Toggle Light Table Mode" } },
        { "History", { "Go Backward In Browsing History", "Go Forward In Browsing History" } },
        { "Page", {} },
        { "Zoom", { "Zoom Out", "Zoom Actual", "Zoom In" } },
        { "Scale", {} },
    };
    for (QWidget* w : m_toolbar->findChildren<QWidget*>()) {
        const QString english = w->property(kEnglishLabel).toString();
        if (english.isEmpty())
            continue;
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("toolbarItemLabel")))
            label->setText(plat::tr(plat::kDefaultStringsTable, english));
        auto* control = w->findChild<plat::SegmentedControl*>();
        if (!control)
            continue;
        QList<const char*> tips;
        for (const Item& item : items)
            if (english == QLatin1String(item.label))
                tips = item.tips;
        if (english == QLatin1String("Page")) {
            tips = control->segmentCount() == 2
                ? QList<const char*> { "Go To Previous Page", "Go To Next Page" }
                : QList<const char*> { "Go To First Page", "Go To Previous Page", "Go To Next Page",
                      "Go To Last Page" };
        }
        for (int i = 0; i < tips.size() && i < control->segmentCount(); ++i)
            control->setToolTip(toolTip(tips.at(i)), i);
    }
    for (int i = 0; i < m_displayBox->count(); ++i)
        m_displayBox->setItemText(i, plat::tr(plat::kDefaultStringsTable, m_displayBox->itemText(i)));

    const auto tips = [](plat::SegmentedControl* c, QList<const char*> keys) {
        for (int i = 0; i < keys.size() && i < c->segmentCount(); ++i)
            c->setToolTip(toolTip(keys.at(i)), i);
    };
    tips(m_activeList, { "Page List", "Thumbnails", "Search" });
    tips(m_dynamicAnnotations,
        { "Geometric Annotation", "Text Box Annotation", "Note Annotation", "Link Annotation" });
    tips(m_annotationProperties,
        { "Color Menu", "Line Styles Menu", "Show Font Panel", "Show Annotations List" });

    // Ribbon menus: each English title finds the first item still bearing
    // it, so that a title used twice is found twice.
    for (QMenu* menu : m_ribbonMenus) {
        if (menu->objectName() == QLatin1String("noteAnnotationsMenu")) {
            static const char* const notes[]
                = { "Comment", "Key", "Note", "Help", "New Paragraph", "Paragraph", "Insert" };
            for (int i = 0; i < menu->actions().size() && i < 7; ++i)
                menu->actions().at(i)->setText(text(notes[i]));
            continue;
        }
        QList<QAction*> pending = menu->actions();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QString english = a->text();
            const QString key = english == QLatin1String("Text Annotation (Dynamic)")
                ? QStringLiteral("Free Text Annotation (Dynamic)")
                : english;
            for (QAction* candidate : pending) {
                if (candidate->text() == english) {
                    candidate->setText(plat::tr(plat::kDefaultStringsTable, key));
                    pending.removeOne(candidate);
                    break;
                }
            }
        }
    }
    if (QMenu* widths = m_annotationProperties->menu(1)) {
        static const char* const wtips[] = { "", "1 point", "2 points", "3 points", "4 points", "5 points",
            "10 points", "15 points", nullptr, "Dotted Lines", "Dashed Lines", nullptr, "Single-Headed Arrow",
            "Double-Headed Arrow" };
        const QList<QAction*> actions = widths->actions();
        for (int i = 0; i < actions.size() && i < 14; ++i)
            if (wtips[i])
                actions.at(i)->setToolTip(*wtips[i] ? toolTip(wtips[i]) : QString());
    }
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
}

void DocumentWindowController::installPageListHooks()
{
    if (!m_varnelDocument)
        return;
    QPointer<DocumentWindowController> self(this);
    PDFVarnelDocument::EditingHooks hooks = m_varnelDocument->editingHooks();
    // The thumbnails' selection while their tab shows, else the page list's.
    hooks.selectedPageRows = [self] {
        QList<qint64> rows;
        if (!self)
            return rows;
        if (self->m_thumbnails && self->m_listsTabView
            && self->m_listsTabView->currentWidget() == self->m_thumbnails) {
            const auto document
                = self->m_varnelDocument ? self->m_varnelDocument->sourcePDFDocument() : nullptr;
            for (const auto& page : self->m_thumbnails->selectedPages())
                if (const qint64 index = document ? document->indexForPage(page.get()) : plat::PDFNotFound;
                    index != plat::PDFNotFound)
                    rows << index;
        } else if (self->m_pageList && self->m_pageList->selectionModel()) {
            for (const QModelIndex& row : self->m_pageList->selectionModel()->selectedRows())
                rows << row.row();
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    hooks.canvasHasKeyboardFocus = [self] {
        if (!self || !self->m_pdfView)
            return false;
        const QWidget* focus = self->m_pdfView->window()->focusWidget();
        return focus && (focus == self->m_pdfView || self->m_pdfView->isAncestorOf(focus));
    };
    // Adds the row to the selection: a rebuild of the pages selects the rows
    // it noted one by one.
    hooks.selectPageListRow = [self](qint64 row) {
        if (!self || !self->m_pageList || !self->m_pageList->model() || !self->m_pageList->selectionModel())
            return;
        QAbstractItemModel* model = self->m_pageList->model();
        if (row < 0 || row >= model->rowCount())
            return;
        const QModelIndex index = model->index(int(row), 0);
        self->m_pageList->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        self->m_pageList->scrollTo(index);
    };
    hooks.reloadPageLists = [self] {
        if (self && self->m_reloadPageList)
            self->m_reloadPageList();
    };
    hooks.pageListScrollPosition
        = [self] { return self && self->m_pageList ? self->m_pageList->verticalScrollBar()->value() : 0; };
    hooks.setPageListScrollPosition = [self](int position) {
        if (self && self->m_pageList)
            self->m_pageList->verticalScrollBar()->setValue(position);
    };
    m_varnelDocument->setEditingHooks(std::move(hooks));
}

void DocumentWindowController::reloadOutlineList()
{
    auto* model = m_plainOutlineModel.data();
    if (!model)
        return;
    model->removeRows(0, model->rowCount());
    const auto pdf = m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr;
    if (!pdf || pdf->isLocked())
        return;
    if (const auto root = pdf->outlineRoot()) {
        int budget = 20000;
        fillOutline(model->invisibleRootItem(), *root, budget);
    }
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

// ---------------------------------------------------------------------------
// Split-view delegate

VRL_PaneRules::SplitKind DocumentWindowController::kindOf(const plat::SplitView* view) const
{
    if (view && view == m_splitView)
        return SplitKind::Main;
    if (view && view == m_bookmarksSplitView)
        return SplitKind::Outline;
    return SplitKind::Other;
}

double DocumentWindowController::constrainMinCoordinate(plat::SplitView* view, double proposed, int divider)
{
    const double extent = view->orientation() == Qt::Horizontal ? view->width() : view->height();
    return VRL_PaneRules::constrainMinCoordinate(kindOf(view), proposed, divider, extent, m_state);
}

double DocumentWindowController::constrainMaxCoordinate(plat::SplitView* view, double proposed, int divider)
{
    const double extent = view->orientation() == Qt::Horizontal ? view->width() : view->height();
    return VRL_PaneRules::constrainMaxCoordinate(kindOf(view), proposed, divider, extent, m_state);
}

bool DocumentWindowController::canCollapseSubview(plat::SplitView* view, QWidget* pane)
{
    return VRL_PaneRules::canCollapseSubview(kindOf(view), view->indexOf(pane));
}

bool DocumentWindowController::shouldAdjustSizeOfSubview(plat::SplitView* view, QWidget* pane)
{
    PaneFacts facts;
    facts.index = view->indexOf(pane);
    facts.isMainCanvas = pane == m_pdfView;
    facts.locked = kindOf(view) == SplitKind::Main && m_lockedPanes.contains(facts.index);
    facts.height = pane->height();
    return VRL_PaneRules::shouldAdjustSizeOfSubview(kindOf(view), facts, m_state);
}

void DocumentWindowController::splitViewDidResizeSubviews(plat::SplitView* view, int divider)
{
    if (divider >= 0 && view == m_splitView && !m_doNotAdjustSections)
        adjustToolbarSectionsSegmentedControl();
    if (view != m_splitView)
        return;
    if (isShowingLeftSideList())
        feedbackPageSelection();
    else if (m_statusLeft)
        m_statusLeft->clear();
}

void DocumentWindowController::adjustToolbarSectionsSegmentedControl()
{
    if (!m_sections || !m_splitView)
        return;
    m_sections->setSelected(isShowingLeftSideList(), 0);
    m_sections->setSelected(isShowingBookmarksList(), 1);
}

void DocumentWindowController::establishReferenceWidthsForLists()
{
    if (!m_splitView)
        return;
    m_listsReference = m_splitView->widget(0)->width();
    m_bookmarksReference = m_splitView->widget(2)->width();
    if (m_bookmarksSplitView)
        m_state.outlineListReferenceHeight = m_bookmarksSplitView->widget(1)->height();
}

// ---------------------------------------------------------------------------
// Pane state and toggles

namespace {

bool paneShown(const plat::SplitView* view, int pane)
{
    if (!view || pane >= view->count())
        return false;
    const QWidget* w = view->widget(pane);
    const QList<int> sizes = view->sizes();
    return !w->isHidden() && pane < sizes.size() && sizes.at(pane) > 0;
}

} // namespace

bool DocumentWindowController::isShowingLeftSideList() const
{
    if (!m_splitView) {
        qWarning("isShowingLeftSideList in PDFVarnelDocument called with invalid splitview.");
        return false;
    }
    return paneShown(m_splitView, 0);
}

bool DocumentWindowController::isShowingPreviewCanvas() const
{
    return paneShown(m_splitView, 1);
}

bool DocumentWindowController::isShowingBookmarksList() const
{
    return paneShown(m_splitView, 2);
}

bool DocumentWindowController::isShowingBookmarksEditor() const
{
    return paneShown(m_bookmarksSplitView, 1);
}

bool DocumentWindowController::isStatusBarShown() const
{
    return m_statusBar && !m_statusBar->isHidden();
}

bool DocumentWindowController::isAssistantShown() const
{
    return !m_hideAssistantDivider;
}

void DocumentWindowController::lockPane(int pane)
{
    establishReferenceWidthsForLists();
    m_lockedPanes = { pane };
    for (int i = 0; m_splitView && i < m_splitView->count(); ++i)
        m_splitView->setPaneLocked(i, i == pane);
}

namespace {

// Pane sizes of a split view with dividers at the given positions (each the
// far edge of the pane before it); the other dividers keep their places.
QList<int> sizesForDividers(
    const plat::SplitView* view, const QList<int>& dividers, const QList<double>& positions)
{
    const QList<int> current = view->sizes();
    const int t = view->dividerThickness();
    const int n = int(current.size());
    const int extent = view->orientation() == Qt::Horizontal ? view->width() : view->height();
    QList<double> edge; // far edge of each pane but the last
    double at = 0;
    for (int i = 0; i + 1 < n; ++i) {
        at += current.at(i);
        edge << at;
        at += t;
    }
    for (int k = 0; k < dividers.size() && k < positions.size(); ++k)
        if (dividers.at(k) >= 0 && dividers.at(k) < edge.size())
            edge[dividers.at(k)] = positions.at(k);
    QList<int> sizes;
    double start = 0;
    for (int i = 0; i < n; ++i) {
        const double end = i + 1 < n ? std::clamp(edge.at(i), start, double(extent)) : double(extent);
        sizes << int(std::lround(std::max(0.0, end - start)));
        start = std::min(double(extent), end + t);
    }
    return sizes;
}

} // namespace

void DocumentWindowController::moveDividers(
    plat::SplitView* view, const QList<int>& dividers, const QList<double>& positions, bool animated)
{
    if (!view || dividers.isEmpty())
        return;
    const QList<int> from = view->sizes();
    const QList<int> to = sizesForDividers(view, dividers, positions);
    for (int i = 0; i < view->count(); ++i) {
        if (to.value(i) > 0)
            view->widget(i)->show();
        view->setCollapsible(i, true); // panes may shrink to nothing here
    }
    QPointer<plat::SplitView> target(view);
    const auto finish = [this, target, to] {
        if (!target)
            return;
        target->setSizes(to);
        m_state.splitViewIsAnimating = false;
        if (target == m_splitView) {
            if (!m_doNotAdjustSections)
                adjustToolbarSectionsSegmentedControl();
            splitViewDidResizeSubviews(target, -1);
        }
    };
    m_state.splitViewIsAnimating = true;
    if (!animated || m_animationMs <= 0) {
        finish();
        return;
    }
    auto* anim = new QVariantAnimation(view);
    anim->setDuration(m_animationMs);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, view, [target, from, to](const QVariant& v) {
        const double f = v.toDouble();
        QList<int> s;
        for (int i = 0; i < to.size(); ++i)
            s << int(std::lround(from.value(i) + (to.at(i) - from.value(i)) * f));
        if (target)
            target->setSizes(s);
    });
    connect(anim, &QVariantAnimation::finished, this, finish);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void DocumentWindowController::animateMain(const QList<int>& dividers, const QList<double>& positions)
{
    moveDividers(m_splitView, dividers, positions);
}

void DocumentWindowController::toggleStatusBar()
{
    if (!m_statusBar)
        return;
    const bool show = m_statusBar->isHidden();
    m_statusBar->setVisible(show);
    auto& defaults = plat::UserDefaults::standard();
    defaults.setBool(QStringLiteral("ShowStatusbarOnNewDocumentWindows"), show);
    defaults.synchronize();
}

void DocumentWindowController::toggleLeftSideLists(double openWidth)
{
    if (!m_splitView)
        return;
    lockPane(2);
    if (isShowingLeftSideList()) {
        animateMain({ 0 }, { 0 });
    } else {
        m_splitView->widget(0)->show();
        animateMain({ 0 }, { openWidth });
    }
}

void DocumentWindowController::toggleLeftSideListsState()
{
    toggleLeftSideLists(SideListsMinimumWidth);
}

void DocumentWindowController::togglePageListState()
{
    toggleLeftSideLists(SideListsWideWidth);
}

void DocumentWindowController::hideLeftSideLists()
{
    if (!m_splitView)
        return;
    lockPane(2);
    moveDividers(m_splitView, { 0 }, { isShowingLeftSideList() ? 0.0 : SideListsMinimumWidth }, false);
}

void DocumentWindowController::toggleBookmarksListState()
{
    if (!m_splitView)
        return;
    lockPane(0);
    const double width = m_splitView->width();
    if (isShowingBookmarksList()) {
        animateMain({ 1 }, { width });
    } else {
        m_splitView->widget(2)->show();
        animateMain({ 1 }, { width - OutlineListWidth });
    }
}

void DocumentWindowController::toggleBookmarksEditorState()
{
    if (!m_bookmarksSplitView)
        return;
    m_state.outlineListReferenceHeight = m_bookmarksSplitView->widget(1)->height();
    const double height = m_bookmarksSplitView->height();
    moveDividers(m_bookmarksSplitView, { 0 },
        { isShowingBookmarksEditor() ? height : std::max(0.0, height - OutlineEditorHeight) });
}

void DocumentWindowController::sectionsDisplayChanged(int clicked)
{
    if (!m_sections || !m_splitView)
        return;
    m_doNotAdjustSections = true;
    Sections after { m_sections->isSelected(0), m_sections->isSelected(1), m_sections->isSelected(2) };
    const SectionsChange change
        = VRL_PaneRules::sectionsDisplayChanged(clicked, after, isShowingLeftSideList(),
            isShowingBookmarksList(), m_splitView->widget(0)->width(), m_splitView->width());
    establishReferenceWidthsForLists();
    m_lockedPanes.clear();
    for (int i = 0; i < m_splitView->count(); ++i)
        m_splitView->setPaneLocked(i, false);
    if (change.showOutlineList)
        m_splitView->widget(2)->show();
    if (!change.dividers.isEmpty())
        m_splitView->widget(0)->show();
    animateMain(change.dividers, change.positions);
    if (change.selectThumbnailsTab) {
        selectedListTabChangedToIndex(1);
        m_activeList->setSelectedSegment(1);
        m_listStatus->hide();
        m_findSpinner->hide();
    }
    m_sections->setSelected(change.sections.sideLists, 0);
    m_sections->setSelected(change.sections.outlineList, 1);
    m_sections->setSelected(change.sections.thumbnails, 2);
    // The flag is dropped once the animation has moved the dividers.
    if (m_splitView->isAnimating()) {
        connect(
            m_splitView, &plat::SplitView::animationFinished, this, [this] { m_doNotAdjustSections = false; },
            Qt::SingleShotConnection);
    } else {
        m_doNotAdjustSections = false;
    }
}

void DocumentWindowController::changeSelectedListTab(int tab)
{
    if (!isShowingLeftSideList())
        toggleLeftSideListsState();
    if (m_activeList)
        m_activeList->setSelectedSegment(tab);
    selectedListTabChangedToIndex(tab);
}

void DocumentWindowController::selectedListTabChangedToIndex(int tab)
{
    if (!m_listsTabView || tab < 0 || tab >= m_listsTabView->count())
        return;
    m_listsTabView->setCurrentIndex(tab);
    m_listStatus->setVisible(tab == 2);
    m_findSpinner->setVisible(tab == 2);
    // The thumbnails follow the canvas only while they show.
    if (tab == 1) {
        m_thumbnailSlider->show();
        m_thumbnails->setPDFView(m_pdfView);
        QPointer<plat::PDFThumbnailView> thumbs = m_thumbnails;
        QTimer::singleShot(0, this, [thumbs] {
            if (thumbs)
                thumbs->setThumbnailSize(thumbs->thumbnailSize());
        });
    } else {
        m_thumbnailSlider->hide();
        m_thumbnails->setPDFView(nullptr);
    }
    if (tab == 0)
        feedbackPageSelection();
    else
        m_statusLeft->clear();
}

void DocumentWindowController::changeThumbnailSize(int size)
{
    if (m_thumbnails)
        m_thumbnails->setThumbnailSize(QSize(size, size));
}

void DocumentWindowController::feedbackPageSelection()
{
    if (!m_pageList || !m_statusLeft)
        return;
    const int selected = int(m_pageList->selectionModel()->selectedRows().size());
    const int rows = m_pageList->model() ? m_pageList->model()->rowCount({}) : 0;
    m_statusLeft->setText(
        text("%1 of %2 %3 selected").arg(selected).arg(rows).arg(rows == 1 ? text("page") : text("pages")));
}

// ---------------------------------------------------------------------------
// Canvas ribbon, view mode and the assistant canvas

void DocumentWindowController::selectViewMode(int mode)
{
    // A canvas switches its mode itself, with the ribbon, and reports back.
    if (m_varnelDocument && m_varnelDocument->editingHooks().setViewMode) {
        m_varnelDocument->setCanvasViewMode(mode);
        return;
    }
    viewModeChanged(mode);
    // The annotation ribbon shows in annotation mode only.
    if (mode == 1)
        showPreviewCanvasRibbonAnimated(true);
    else
        hidePreviewCanvasRibbonAnimated(true);
}

void DocumentWindowController::viewModeChanged(int mode)
{
    if (m_viewMode && mode >= 0 && mode < m_viewMode->segmentCount())
        m_viewMode->setSelectedSegment(mode);
    // A mode other than text mode drops the mark-up tool.
    updateMarkupToolControl();
}

void DocumentWindowController::keepPageViewPlace()
{
    // Taken once, from the PDF shown: a second hand-over of the same reset
    // finds the canvas without one, and the place kept before the pages
    // were replaced stays until the canvas returns to it.
    const auto pdf = m_pdfView ? m_pdfView->document() : nullptr;
    if (m_keptPlace || !pdf || pdf->isLocked())
        return;
    KeptPlace place;
    const plat::PDFDestination destination = m_pdfView->currentDestination();
    place.pageIndex = destination.page() ? pdf->indexForPage(destination.page().get()) : -1;
    place.point = destination.point();
    place.scale = m_pdfView->scaleFactor();
    place.autoScales = m_pdfView->autoScales();
    m_keptPlace = place;
}

void DocumentWindowController::returnToKeptPageViewPlace()
{
    if (!m_keptPlace || !m_pdfView)
        return;
    const auto pdf = m_pdfView->document();
    if (!pdf || pdf->isLocked())
        return;
    const KeptPlace place = *m_keptPlace;
    m_keptPlace.reset();
    if (place.autoScales)
        m_pdfView->setAutoScales(true);
    else if (place.scale > 0)
        m_pdfView->setScaleFactor(place.scale);
    if (place.pageIndex >= 0 && place.pageIndex < pdf->pageCount())
        if (const auto page = m_pdfView->document()->pageAtIndex(int(place.pageIndex)))
            m_pdfView->plat::PDFView::goToDestination(plat::PDFDestination(page, place.point));
    updatePageControls();
}

void DocumentWindowController::updateMarkupToolControl()
{
    if (!m_markup)
        return;
    const int tool = m_varnelDocument ? m_varnelDocument->workingSettings().currentActionType : -1;
    for (int segment = 0; segment < m_markup->segmentCount(); ++segment)
        m_markup->setSelected(segment == tool, segment);
}

void DocumentWindowController::showPreviewCanvasRibbonTab(int tab)
{
    if (m_canvasRibbon && tab >= 0 && tab < m_canvasRibbon->count())
        m_canvasRibbon->setCurrentIndex(tab);
}

void DocumentWindowController::showPreviewCanvasRibbonAnimated(bool)
{
    if (m_canvasRibbonShown || !m_canvasRibbon)
        return;
    m_canvasRibbon->show();
    m_canvasRibbonShown = true;
}

void DocumentWindowController::hidePreviewCanvasRibbonAnimated(bool)
{
    if (!m_canvasRibbonShown || !m_canvasRibbon)
        return;
    m_canvasRibbon->hide();
    m_canvasRibbonShown = false;
}

void DocumentWindowController::toggleCanvasSplitView()
{
    if (!m_canvasSplitView)
        return;
    const bool vertical = m_canvasSplitView->orientation() == Qt::Horizontal;
    const double extent = vertical ? m_canvasSplitView->width() : m_canvasSplitView->height();
    if (m_hideAssistantDivider) {
        m_hideAssistantDivider = false;
        m_canvasSplitView->setDividerThickness(5);
        m_assistant->show();
        if (m_varnelDocument)
            m_assistant->setDocument(m_varnelDocument->sourcePDFDocument());
        m_canvasSplitView->setPositionOfDivider(extent, 0);
        m_canvasSplitView->setAnimationDuration(m_animationMs);
        m_canvasSplitView->animateDivider(0, extent / 2 - m_canvasSplitView->dividerThickness() / 2.0);
    } else {
        m_hideAssistantDivider = true;
        m_canvasSplitView->setDividerThickness(0);
        m_canvasSplitView->setAnimationDuration(m_animationMs);
        m_canvasSplitView->animateDivider(0, extent);
        QPointer<plat::PDFView> assistant = m_assistant;
        QTimer::singleShot(m_animationMs, this, [this, assistant] {
            if (assistant && m_hideAssistantDivider) {
                assistant->setDocument(nullptr);
                assistant->hide();
            }
        });
    }
}

void DocumentWindowController::changeSplitViewOrientation(int tag)
{
    if (!m_canvasSplitView)
        return;
    m_canvasSplitView->setOrientation(tag != 0 ? Qt::Horizontal : Qt::Vertical);
    if (m_hideAssistantDivider)
        toggleCanvasSplitView();
    else {
        const double extent = tag != 0 ? m_canvasSplitView->width() : m_canvasSplitView->height();
        m_canvasSplitView->animateDivider(0, extent / 2 - m_canvasSplitView->dividerThickness() / 2.0);
    }
}

void DocumentWindowController::dontSplit()
{
    if (!m_hideAssistantDivider)
        toggleCanvasSplitView();
}

bool DocumentWindowController::validateUserInterfaceItem(plat::UserInterfaceItem& item)
{
    const QString& c = item.command();
    const auto is = [&c](const char* command) { return c == QLatin1String(command); };
    const auto checked = [](bool on) { return on ? Qt::Checked : Qt::Unchecked; };
    if (is("toggleStatusBar")) {
        item.setTitle(isStatusBarShown() ? text("Hide Status Bar") : text("Show Status Bar"));
    } else if (is("toggleLeftSideListsState") || is("togglePageListState")) {
        item.setTitle(isShowingLeftSideList() ? text("Hide Lists") : text("Show Lists"));
    } else if (is("toggleBookmarksListState") || is("toggleRightSideListsState")) {
        item.setTitle(isShowingBookmarksList() ? text("Hide Outlines") : text("Show Outlines"));
    } else if (is("toggleToolbarShown")) {
        item.setTitle(m_toolbar && !m_toolbar->isHidden() ? text("Hide Toolbar") : text("Show Toolbar"));
        return m_toolbar != nullptr;
    } else if (is("toggleFullScreen")) {
        const QWidget* w = window();
        item.setTitle(w && w->isFullScreen() ? text("Exit Full Screen") : text("Enter Full Screen"));
    } else if (is("showPageList") || is("showThumbnails") || is("showSearch")) {
        const int tab = is("showPageList") ? 0 : is("showThumbnails") ? 1 : 2;
        item.setState(checked(m_listsTabView && m_listsTabView->currentIndex() == tab));
    } else if (is("splitHorizontal") || is("splitVertical")) {
        // The canvas splits side by side (a vertical divider) when its split
        // view lays its panes out horizontally.
        const bool vertical = m_canvasSplitView && m_canvasSplitView->orientation() == Qt::Horizontal;
        item.setState(checked(!m_hideAssistantDivider && vertical == is("splitVertical")));
        return m_canvasSplitView != nullptr;
    } else if (is("dontSplit") || is("toggleCanvasSplitView")) {
        item.setState(checked(m_hideAssistantDivider));
        return m_canvasSplitView != nullptr;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Window and page commands

void DocumentWindowController::toggleToolbarShown()
{
    if (m_toolbar)
        m_toolbar->setVisible(m_toolbar->isHidden());
}

void DocumentWindowController::toggleFullScreen()
{
    QWidget* w = window();
    if (!w || !m_splitView)
        return;
    if (w->isFullScreen()) {
        m_state.isExitingFullscreen = true;
        w->showNormal();
    } else {
        m_cachedLeftSideListsWidth = m_splitView->positionOfDivider(0);
        m_cachedRightSideListsWidth = m_splitView->positionOfDivider(1);
        m_state.isEnteringFullscreen = true;
        if (m_toolbar
            && plat::UserDefaults::standard().boolFor(QStringLiteral("AutoHideToolbarInFullscreenMode")))
            m_toolbar->hide();
        w->showFullScreen();
    }
}

void DocumentWindowController::performMiniaturize()
{
    if (QWidget* w = window())
        w->showMinimized();
}

void DocumentWindowController::performZoom()
{
    QWidget* w = window();
    if (!w)
        return;
    m_state.windowIsZooming = true;
    w->isMaximized() ? w->showNormal() : w->showMaximized();
}

void DocumentWindowController::arrangeInFront()
{
    for (plat::Document* d : plat::DocumentController::shared()->documents())
        for (plat::WindowController* wc : d->windowControllers())
            if (wc->isWindowLoaded())
                wc->window()->raise();
    if (QWidget* w = window()) {
        w->raise();
        w->activateWindow();
    }
}

void DocumentWindowController::zoomIn()
{
    if (m_pdfView)
        m_pdfView->zoomIn();
}

void DocumentWindowController::zoomOut()
{
    if (m_pdfView)
        m_pdfView->zoomOut();
}

void DocumentWindowController::zoomToActualSize()
{
    if (m_pdfView)
        m_pdfView->zoomToActualSize();
}

void DocumentWindowController::goToFirstPage()
{
    if (m_pdfView)
        m_pdfView->goToFirstPage();
}

void DocumentWindowController::goToPreviousPage()
{
    if (m_pdfView)
        m_pdfView->goToPreviousPage();
}

void DocumentWindowController::goToNextPage()
{
    if (m_pdfView)
        m_pdfView->goToNextPage();
}

void DocumentWindowController::goToLastPage()
{
    if (m_pdfView)
        m_pdfView->goToLastPage();
}

void DocumentWindowController::goBack()
{
    if (m_pdfView)
        m_pdfView->goBack();
}

void DocumentWindowController::goForward()
{
    if (m_pdfView)
        m_pdfView->goForward();
}

void DocumentWindowController::setDisplayBox(QObject* sender)
{
    // The menu items carry the box as their tag.
    const auto* action = qobject_cast<QAction*>(sender);
    const int box = action ? plat::MenuItemState::tag(action) : -1;
    if (!m_pdfView || box < 0 || box > 4)
        return;
    m_pdfView->setDisplayBox(plat::PDFDisplayBox(box));
    if (m_displayBox)
        m_displayBox->setCurrentIndex(box);
}

void DocumentWindowController::printDocument()
{
    if (m_varnelDocument)
        m_varnelDocument->printDocument();
}

void DocumentWindowController::cancelOperation()
{
    if (m_varnelDocument && m_varnelDocument->isBusy()) {
        m_varnelDocument->progress()->setUserCancelRequested(true);
    } else if (m_pdfView) {
        // Nothing runs: Escape ends what the canvas has under way (an armed
        // tool, a mode), wherever the keyboard is in the window.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(m_pdfView, &escape);
    }
}

void DocumentWindowController::updatePageControls()
{
    if (!m_pdfView)
        return;
    const auto document = m_pdfView->document();
    const auto page = m_pdfView->currentPage();
    const qint64 index = document && page ? document->indexForPage(page.get()) : -1;
    const int count = document && !document->isLocked() ? document->pageCount() : 0;
    if (m_pageNumber && !m_pageNumber->hasFocus())
        m_pageNumber->setText(index >= 0 ? QString::number(index + 1) : QString());
    if (m_pageNavigation) {
        m_pageNavigation->setEnabled(m_pdfView->canGoToFirstPage(), 0);
        m_pageNavigation->setEnabled(m_pdfView->canGoToPreviousPage(), 1);
        m_pageNavigation->setEnabled(m_pdfView->canGoToNextPage(), 2);
        m_pageNavigation->setEnabled(m_pdfView->canGoToLastPage(), 3);
    }
    if (m_history) {
        m_history->setEnabled(m_pdfView->canGoBack(), 0);
        m_history->setEnabled(m_pdfView->canGoForward(), 1);
    }
    if (m_statusRight)
        m_statusRight->setText(index >= 0 ? text("Page %1 of %2").arg(index + 1).arg(count) : QString());
}
