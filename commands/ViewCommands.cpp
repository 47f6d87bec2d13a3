/*
 * Ties the document's named commands to its window's canvas and page list. The constructor
 * registers the document's own handlers and watches for windows; attachToWindow() then adds the
 * handlers and signal connections that need a loaded window and canvas. Commands that drive the
 * canvas look it up at each call and do nothing while there is none. A jump by page number selects
 * a row of the page list instead, and the status label is rewritten when the canvas reports a page
 * or document change. Mode, range and scale rules sit in static functions of plain values, apart
 * from any window.
 */
#include "commands/ViewCommands.h"

#include "canvas/DocumentCanvas.h"
#include "canvas/VRL_PDFView.h"
#include "commands/DisplayToggles.h"
#include "commands/DocumentTargets.h"
#include "commands/FindCommands.h"
#include "commands/MenuValidation.h"
#include "document/DocumentWindow.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFTypes.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItemState.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <limits>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// One PDF point in millimetres' terms: 72 points to 25.4 millimetres.
constexpr double kPointsPerMillimetre = 2.834645669;
constexpr double kFallbackDotsPerInch = 96.0;

} // namespace

QStringList VRL_ViewCommands::commandNames()
{
    return { QStringLiteral("zoomToActualSize"), QStringLiteral("toggleAutoZoomState"),
        QStringLiteral("goToPage"), QStringLiteral("setSingleSheets"), QStringLiteral("setFacingSheets"),
        QStringLiteral("toggleContinuous"), QStringLiteral("toggleBookMode"),
        QStringLiteral("toggleSheetBreaks") };
}

double VRL_ViewCommands::actualSizeScale(double screenWidthPixels, double physicalWidthMillimetres)
{
    // Written as a negated comparison so that NaN takes the fallback as well as zero and negative
    // sizes; 96 / 72 gives a scale of about 1.333.
    if (!(screenWidthPixels > 0) || !(physicalWidthMillimetres > 0))
        return kFallbackDotsPerInch / 72.0;
    // A screen 1920 pixels wide and 508 mm across measures 1440 points, so the scale is 1920 /
    // 1440, about 1.333.
    return screenWidthPixels / (physicalWidthMillimetres * kPointsPerMillimetre);
}

double VRL_ViewCommands::actualSizeScale(const QScreen* screen)
{
    // Zero sizes lead to the fallback scale, so a missing screen and one without a physical size
    // are treated alike.
    if (!screen)
        return actualSizeScale(0, 0);
    return actualSizeScale(screen->size().width(), screen->physicalSize().width());
}

// The step is plain arithmetic and relies on itemOn matching the mode: 3 goes to 2 when on and 2
// goes to 3 when off. Passing off for mode 1 would give 2, a change of layout rather than of
// continuity, so callers must derive itemOn from the current mode.
std::optional<int> VRL_ViewCommands::continuousToggled(int mode, bool itemOn)
{
    if (itemOn)
        return mode > 0 ? std::optional<int>(mode - 1) : std::nullopt;
    return mode <= 2 ? std::optional<int>(mode + 1) : std::nullopt;
}

VRL_ViewCommands::GoToPageOutcome VRL_ViewCommands::goToPageOutcome(qint64 code, qint64 pageCount)
{
    // Zero comes first because it stands for a cancelled sheet and must stay silent. In a document
    // of 12 pages, 12 is Go, while 13 and -1 are both Alert.
    if (code == 0)
        return GoToPageOutcome::Nothing;
    if (code >= 1 && code <= pageCount)
        return GoToPageOutcome::Go;
    return GoToPageOutcome::Alert;
}

std::optional<qint64> VRL_ViewCommands::pageIndexForField(const QString& text, qint64 pageCount)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Empty text, letters and numbers too large for 64 bits leave ok false. For a document of 10
    // pages " 7 " gives index 6, while "0" and "11" give none.
    if (!ok || number < 1 || number > pageCount)
        return std::nullopt;
    return number - 1;
}

QString VRL_ViewCommands::pageLabelText(const QString& label, qint64 index)
{
    if (index < 0)
        return {};
    // The page's own label wins over its position: index 4 reads "Page: 5" without a label, but
    // "Page: iv" when the label is "iv".
    return text("Page: %1").arg(label.isEmpty() ? QString::number(index + 1) : label);
}

VRL_ViewCommands::VRL_ViewCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
    , m_documentObject(document)
{
    // install() finds an existing instance by this name, so the two strings must stay the same or
    // a document would get a second set of handlers.
    setObjectName(QStringLiteral("VRL_ViewCommands"));
    // The handlers keep a bare `this`, so this object has to last as long as the document they are
    // registered on; being the document's child ties the two lifetimes together.
    auto add = [this](const char* name, std::function<void(QObject*)> run) {
        plat::ResponderChain::registerHandler(m_document, QString::fromLatin1(name), std::move(run),
            [this](plat::UserInterfaceItem& item) { return validate(item); });
    };
    add("zoomToActualSize", [this](QObject*) { zoomToActualSize(); });
    add("toggleAutoZoomState", [this](QObject*) { toggleAutoZoomState(); });
    add("zoomToFitWidth", [this](QObject*) { zoomToFitWidth(); });
    add("goToPage", [this](QObject*) { goToPageAction(); });
    add("setSingleSheets", [this](QObject*) { showSingleSheets(); });
    add("setFacingSheets", [this](QObject*) { showFacingSheets(); });
    add("toggleContinuous", [this](QObject* sender) {
        // The check mark the item showed when chosen: the layout's own.
        const VRL_PDFView* view = canvas();
        // Modes 1 and 3 are the continuous ones, so an odd mode counts as checked. Without a
        // sender or a canvas there is no check mark to go by, and toggleContinuousDisplay() leaves
        // the layout alone.
        toggleContinuousDisplay(
            sender && view ? std::optional<bool>(int(view->displayMode()) % 2 == 1) : std::nullopt);
    });
    add("toggleBookMode", [this](QObject*) { toggleBookMode(); });
    add("toggleSheetBreaks", [this](QObject*) { toggleShowsSheetBreaks(); });

    // Once the window has loaded, the document's commands answer for the
    // window and its canvas too, where they mean more than the canvas's own.
    document->installEventFilter(this);
    // The event filter reports only children added from now on; this call picks up window
    // controllers the document already has.
    watchWindows();
}

// May be called repeatedly for one document: later calls return the first instance. The document
// owns the object as its parent, so the caller must not delete it.
VRL_ViewCommands* VRL_ViewCommands::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_ViewCommands*>(
            QStringLiteral("VRL_ViewCommands"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_ViewCommands(document);
}

void VRL_ViewCommands::installAll(PDFVarnelDocument* document)
{
    install(document);
    VRL_DisplayToggles::install(document);
    VRL_FindCommands::install(document);
}

void VRL_ViewCommands::installForEveryDocument()
{
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { installAll(d); });
}

DocumentWindowController* VRL_ViewCommands::windowController() const
{
    return VRL_loadedDocumentWindow(m_document);
}

// Null before the window has loaded, and also when the window's PDF view is of another class;
// callers have to test the result.
VRL_PDFView* VRL_ViewCommands::canvas() const
{
    DocumentWindowController* wc = windowController();
    return wc ? qobject_cast<VRL_PDFView*>(wc->pdfView()) : nullptr;
}

bool VRL_ViewCommands::eventFilter(QObject* watched, QEvent* event)
{
    // A window controller joins the document as its child: it is watched
    // once its construction has finished.
    // The type first, and the document compared as a plain object: a
    // document being destroyed still sends events (its children leave), and
    // is by then no longer one of ours to cast to.
    if (event->type() == QEvent::ChildAdded && watched == static_cast<QObject*>(m_documentObject))
        QMetaObject::invokeMethod(
            this, [this] { watchWindows(); }, Qt::QueuedConnection);
    // The base class's answer lets the event go on to the document; this filter only listens.
    return QObject::eventFilter(watched, event);
}

void VRL_ViewCommands::watchWindows()
{
    if (!m_document)
        return;
    // This runs again for every child the document gains, so the unique connection keeps a
    // controller from being connected twice. Qt honours that flag for member functions but not for
    // lambdas, so the slot has to remain a named method.
    for (plat::WindowController* wc : m_document->windowControllers())
        connect(wc, &plat::WindowController::windowDidLoad, this, &VRL_ViewCommands::attachToWindow,
            Qt::UniqueConnection);
    // A window that loaded before it was watched sends no further windowDidLoad; attachToWindow()
    // returns at once if nothing is loaded yet.
    attachToWindow();
}

void VRL_ViewCommands::attachToWindow()
{
    DocumentWindowController* wc = windowController();
    VRL_PDFView* view = canvas();
    // Both windowDidLoad and every added child can lead here. Stopping at a canvas already
    // attached keeps the lambda connections below from piling up, which would run each update
    // several times per signal. The guarded pointer clears itself when the canvas is destroyed, so
    // a new canvas gets attached in turn.
    if (!wc || !view || view == m_attachedCanvas)
        return;
    m_attachedCanvas = view;
    // Actual size is the physical one, from the window and from the canvas.
    const auto actualSize = [this](QObject*) { zoomToActualSize(); };
    const auto validator = [this](plat::UserInterfaceItem& item) { return validate(item); };
    plat::ResponderChain::registerHandler(wc, QStringLiteral("zoomToActualSize"), actualSize, validator);
    plat::ResponderChain::registerHandler(view, QStringLiteral("zoomToActualSize"), actualSize, validator);
    // The display box items: checked by the canvas's box, off while a
    // popover over the canvas edits a box.
    plat::ResponderChain::registerHandler(
        wc, QStringLiteral("setDisplayBox"),
        [wc = QPointer<DocumentWindowController>(wc)](QObject* sender) {
            if (wc)
                wc->setDisplayBox(sender);
        },
        validator);
    // The window refreshes its page controls after zooming and page-list
    // changes too: its status text names the page by its label, as here.
    wc->setStatusPageText([self = QPointer<VRL_ViewCommands>(this)] {
        return self ? self->statusBarPageLabelText() : QString();
    });
    connect(view, &plat::PDFView::pageChanged, this, [this] { updateStatusBarPageLabel(); });
    connect(view, &plat::PDFView::documentChanged, this, [this] { updateStatusBarPageLabel(); });
    connect(view, &plat::PDFView::scaleChanged, this, [this] { updateZoomButtons(); });
    // The toolbar page field goes through the range check here.
    if (auto* field = wc->window()->findChild<QLineEdit*>(QStringLiteral("toolbarPageNumberTextField"))) {
        // The window's own connection to Return has to go first; otherwise one key press would run
        // both its handler and the one added next.
        disconnect(field, &QLineEdit::returnPressed, wc, nullptr);
        connect(field, &QLineEdit::returnPressed, this, [this, field] { goToPageFromField(field->text()); });
    }
    if (VRL_FindCommands* find = m_document->findChild<VRL_FindCommands*>(
            QStringLiteral("VRL_FindCommands"), Qt::FindDirectChildrenOnly))
        find->setupSearchMenuTemplate(wc);
    // The signals connected above report later changes only, so the label and the zoom buttons are
    // brought up to date once by hand.
    updateStatusBarPageLabel();
    updateZoomButtons();
}

bool VRL_ViewCommands::validate(plat::UserInterfaceItem& item) const
{
    const VRL_PDFView* view = canvas();
    return VRL_MenuValidation::validateDocumentItem(m_document, view, item);
}

qint64 VRL_ViewCommands::pageCount() const
{
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    // A locked document counts as having no pages. Every page number is then out of range: the
    // toolbar field beeps and the go-to-page sheet does not open.
    return pdf && !pdf->isLocked() ? pdf->pageCount() : 0;
}

qint64 VRL_ViewCommands::pageListSelectionIndex() const
{
    DocumentWindowController* wc = windowController();
    QTableView* list = wc ? wc->pagesListView() : nullptr;
    if (!list || !list->selectionModel())
        return -1;
    // The selection model promises no row order, so the smallest row is searched for: with rows 7,
    // 3 and 5 selected the result is 3. An empty selection gives -1.
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    qint64 first = -1;
    for (const QModelIndex& row : rows)
        if (first < 0 || row.row() < first)
            first = row.row();
    return first;
}

void VRL_ViewCommands::selectPageListRow(qint64 row)
{
    DocumentWindowController* wc = windowController();
    QTableView* list = wc ? wc->pagesListView() : nullptr;
    // The row is compared with the model's current row count before it is narrowed to int, so
    // stale or oversized values are dropped without touching the selection.
    if (!list || !list->model() || !list->selectionModel() || row < 0 || row >= list->model()->rowCount())
        return;
    const QModelIndex index = list->model()->index(int(row), 0);
    // Replaces the whole selection with one complete row; selectedRows(), which
    // pageListSelectionIndex() reads, reports only rows selected across all columns.
    list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}

// ---- zoom

void VRL_ViewCommands::toggleAutoZoomState()
{
    if (VRL_PDFView* view = canvas())
        view->setAutoScales(!view->autoScales());
}

void VRL_ViewCommands::zoomBySelectedSegment(int segment)
{
    VRL_PDFView* view = canvas();
    if (!view)
        return;
    if (segment == 0)
        view->zoomOut();
    else if (segment == 1)
        view->setScaleFactor(1.0);
    else if (segment == 2)
        view->zoomIn();
}

void VRL_ViewCommands::zoomToActualSize()
{
    VRL_PDFView* view = canvas();
    if (!view)
        return;
    const QWidget* window = view->window();
    // The screen is read when the command runs, so the scale suits the screen the window is on at
    // that moment.
    view->setScaleFactor(actualSizeScale(window ? window->screen() : view->screen()));
}

void VRL_ViewCommands::zoomIn()
{
    if (VRL_PDFView* view = canvas())
        view->zoomIn();
}

void VRL_ViewCommands::zoomOut()
{
    if (VRL_PDFView* view = canvas())
        view->zoomOut();
}

void VRL_ViewCommands::zoomToFitWidth()
{
    VRL_PDFView* view = canvas();
    // Both the scale and the laid-out width become divisors below, so an empty layout or a zero
    // scale has to end here.
    if (!view || !view->document() || view->documentSize().width() <= 0 || view->scaleFactor() <= 0)
        return;
    // The laid-out row's width at scale 1 (its pages and margins), into the
    // room the view has beside a vertical scroll bar, which a fitted row
    // of several pages will need.
    const double width = view->documentSize().width() / view->scaleFactor();
    // A visible scroll bar has already been taken out of the viewport's width, so only a hidden
    // one is deducted. With a viewport of 915, a hidden bar of 15 and a row 1200 wide at scale 2,
    // the room is 900, the unscaled width 600 and the new scale 1.5.
    const int bar = view->verticalScrollBar()->isVisible()
        ? 0
        : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
    const double room = view->viewport()->width() - bar;
    // In a view narrower than the scroll bar the room would be zero or negative, which is no
    // usable scale.
    if (room > 0)
        view->setScaleFactor(room / width);
}

void VRL_ViewCommands::updateZoomButtons()
{
    DocumentWindowController* wc = windowController();
    const VRL_PDFView* view = canvas();
    if (!wc || !view)
        return;
    // Only the outer segments depend on the zoom limits; segment 1, the fixed scale of 1.0, is
    // left as it is.
    if (auto* zoom = wc->window()->findChild<plat::SegmentedControl*>(QStringLiteral("toolbarZoomControl"))) {
        zoom->setEnabled(view->canZoomOut(), 0);
        zoom->setEnabled(view->canZoomIn(), 2);
    }
}

// ---- tool mode and display box

void VRL_ViewCommands::setViewMode(int mode)
{
    if (VRL_PDFView* view = canvas(); view && mode >= 0 && mode <= 4)
        view->setViewMode(mode);
}

void VRL_ViewCommands::setDisplayBox(int box)
{
    // The range is checked before the cast, so a number outside 0 to 4 never becomes an
    // enumeration value.
    if (VRL_PDFView* view = canvas(); view && box >= 0 && box <= 4)
        view->setDisplayBox(plat::PDFDisplayBox(box));
}

// ---- navigation

void VRL_ViewCommands::browseHistory(int segment)
{
    if (segment == 0)
        goBack();
    else if (segment == 1)
        goForward();
}

void VRL_ViewCommands::browsePages(int segment)
{
    if (segment == 0)
        goToPreviousPage();
    else if (segment == 1)
        goToNextPage();
}

// The numbering differs from browsePages(): segment 1 is the previous page here but the next page
// there, so the two handlers cannot be swapped between controls.
void VRL_ViewCommands::browsePagesLarge(int segment)
{
    switch (segment) {
    case 0:
        goToFirstPage();
        break;
    case 1:
        goToPreviousPage();
        break;
    case 2:
        goToNextPage();
        break;
    case 3:
        goToLastPage();
        break;
    default:
        break;
    }
}

void VRL_ViewCommands::goToNextPage()
{
    if (VRL_PDFView* view = canvas())
        view->goToNextPage();
}

void VRL_ViewCommands::goToPreviousPage()
{
    if (VRL_PDFView* view = canvas())
        view->goToPreviousPage();
}

void VRL_ViewCommands::goToFirstPage()
{
    if (VRL_PDFView* view = canvas())
        view->goToFirstPage();
}

void VRL_ViewCommands::goToLastPage()
{
    if (VRL_PDFView* view = canvas())
        view->goToLastPage();
}

void VRL_ViewCommands::goBack()
{
    if (VRL_PDFView* view = canvas())
        view->goBack();
}

void VRL_ViewCommands::goForward()
{
    if (VRL_PDFView* view = canvas())
        view->goForward();
}

void VRL_ViewCommands::goToPageFromField(const QString& text)
{
    const std::optional<qint64> index = pageIndexForField(text, pageCount());
    // Text that is no number and numbers out of range both end here, and the page list keeps its
    // selection.
    if (!index) {
        plat::Beep::play();
        updateStatusBarPageLabel();
        return;
    }
    selectPageListRow(*index);
}

void VRL_ViewCommands::goToPageAction()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // Without pages the prompt would offer the range 1-0, so the sheet is not shown.
    if (!window || pageCount() == 0)
        return;
    // The panel is a child of the window, so it goes when that window is destroyed. The guarded
    // pointers then turn null and the next call builds a new panel.
    if (!m_panel) {
        // Made on first use and kept with the document.
        auto* panel = new QDialog(window);
        panel->setObjectName(QStringLiteral("pageNumberPanel"));
        auto* layout = new QVBoxLayout(panel);
        m_prompt = new QLabel(panel);
        m_prompt->setObjectName(QStringLiteral("pageNumberPanelRangeTextField"));
        m_input = new QLineEdit(panel);
        m_input->setObjectName(QStringLiteral("pageNumberPanelInputField"));
        // Keeps out letters and minus signs but not numbers beyond the last page, since the page
        // count can change while the panel is kept; goToPageOutcome() judges those when the sheet
        // ends.
        m_input->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_input));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, panel);
        buttons->button(QDialogButtonBox::Ok)->setText(text("OK"));
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("pageNumberPanelOKButton"));
        buttons->button(QDialogButtonBox::Cancel)->setText(text("Cancel"));
        buttons->button(QDialogButtonBox::Cancel)
            ->setObjectName(QStringLiteral("pageNumberPanelCancelButton"));
        connect(buttons, &QDialogButtonBox::accepted, panel, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, panel, &QDialog::reject);
        layout->addWidget(m_prompt);
        layout->addWidget(m_input);
        layout->addWidget(buttons);
        m_panel = panel;
    }
    // A repeated command while the sheet is up must not reset the prompt and the number being
    // typed.
    if (plat::Sheet::isActive(m_panel))
        return;
    m_prompt->setText(text("Go to Page") + QStringLiteral(" (%1-%2):").arg(1).arg(pageCount()));
    const qint64 selected = pageListSelectionIndex();
    // Proposes the first selected page, counted from 1: row 4 shows as 5, and no selection shows
    // as 1.
    m_input->setText(QString::number(selected >= 0 ? selected + 1 : 1));
    m_input->selectAll();
    m_input->setFocus();
    // The sheet ends after this method has returned, and the document may be gone by then; the
    // guarded pointer lets the callback notice.
    QPointer<VRL_ViewCommands> self(this);
    plat::Sheet::begin(
        m_panel, window,
        [self](int code) {
            if (!self || !self->m_input)
                return;
            // An emptied field converts to 0 and so ends as quietly as Cancel.
            self->goToPagePanelDidEnd(code == plat::Sheet::OK ? self->m_input->text().toLongLong() : 0);
        },
        plat::Sheet::Ownership::Keep);
}

void VRL_ViewCommands::goToPagePanelDidEnd(qint64 code)
{
    // The page count is asked for again here, so the number is checked against the document as it
    // is when the sheet ends, not against the range in the prompt.
    switch (goToPageOutcome(code, pageCount())) {
    case GoToPageOutcome::Go:
        selectPageListRow(code - 1);
        break;
    case GoToPageOutcome::Alert:
        plat::Beep::play();
        break;
    case GoToPageOutcome::Nothing:
        break;
    }
}

QString VRL_ViewCommands::statusBarPageLabelText() const
{
    const VRL_PDFView* view = canvas();
    if (!view)
        return {};
    const auto page = view->currentPage();
    const auto document = view->document();
    // A page the document does not contain turns into -1 below, which gives an empty text even if
    // the page has a label.
    const qint64 index = page && document ? document->indexForPage(page.get()) : plat::PDFNotFound;
    const auto* varnelPage = dynamic_cast<const VRL_PDFPage*>(page.get());
    return pageLabelText(
        varnelPage ? varnelPage->label() : QString(), index == plat::PDFNotFound ? -1 : index);
}

void VRL_ViewCommands::updateStatusBarPageLabel()
{
    DocumentWindowController* wc = windowController();
    if (!wc || !canvas() || !wc->statusBarRightSideLabel())
        return;
    wc->statusBarRightSideLabel()->setText(statusBarPageLabelText());
}

// ---- layout

void VRL_ViewCommands::toggleShowsSheetBreaks()
{
    if (VRL_PDFView* view = canvas())
        view->setDisplaysPageBreaks(!view->displaysPageBreaks());
}

void VRL_ViewCommands::showSingleSheets()
{
    // Continuity is kept: mode 3 becomes 1 and mode 2 becomes 0.
    if (VRL_PDFView* view = canvas())
        view->setDisplayMode(plat::PDFDisplayMode(singleSheetsMode(int(view->displayMode()))));
}

void VRL_ViewCommands::showFacingSheets()
{
    if (VRL_PDFView* view = canvas())
        view->setDisplayMode(plat::PDFDisplayMode(facingSheetsMode(int(view->displayMode()))));
}

void VRL_ViewCommands::toggleContinuousDisplay(std::optional<bool> itemOn)
{
    VRL_PDFView* view = canvas();
    if (!view || !itemOn)
        return;
    // At the ends of the range, mode 0 when on or 3 when off, there is no step to take and the
    // layout stays.
    if (const std::optional<int> mode = continuousToggled(int(view->displayMode()), *itemOn))
        view->setDisplayMode(plat::PDFDisplayMode(*mode));
}

void VRL_ViewCommands::toggleBookMode()
{
    if (VRL_PDFView* view = canvas())
        view->setDisplaysAsBook(!view->displaysAsBook());
}
