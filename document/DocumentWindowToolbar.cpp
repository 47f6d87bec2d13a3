// The document window's toolbar: its items and what they do.
#include "document/DocumentWindow.h"

#include "document/DocumentWindowParts.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentWindowParts::kEnglishLabel;
using VRL_DocumentWindowParts::segments;

// A toolbar item: the control over its label, found again by its English label.
QWidget* toolbarItem(QWidget* control, const char* englishLabel)
{
    // Both the control and the label end up as children of the box through the layout, so the box
    // owns them whatever parent the control was made with.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(1);
    layout->addWidget(control, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QString::fromLatin1(englishLabel), box);
    label->setObjectName(QStringLiteral("toolbarItemLabel"));
    label->setAlignment(Qt::AlignHCenter);
    QFont f = label->font();
    // The label is set at 85 percent of the default size, so a 10 point font becomes 8.5 points.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    layout->addWidget(label);
    // The label is also kept as a property, so an item can be looked up without depending on the
    // text its label shows.
    box->setProperty(kEnglishLabel, QString::fromLatin1(englishLabel));
    return box;
}

} // namespace

// Builds each control, connects it to the controller and hands it to addToolbarItem() wrapped by
// toolbarItem(). Click handlers receive the index of the segment, so the order of the icon names
// and the order of the cases in the handlers must change together.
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
        // The commands stand in the order of the icons above: segment 1, underline, sends
        // addUnderlineMarkup. The command travels the responder chain, and a beep tells the user
        // that nothing there took it.
        static const char* const commands[]
            = { "addHighlightMarkup", "addUnderlineMarkup", "addStrikeThroughMarkup" };
        if (s >= 0 && s < 3
            && !plat::ResponderChain::send(QString::fromLatin1(commands[s]), m_markup, m_pdfView))
            plat::Beep::play();
        // Runs whether or not the command was taken, since the click has already changed the
        // segment's selection and the control has to show the tool that is really armed.
        updateMarkupToolControl();
    });
    addToolbarItem(toolbarItem(m_markup, "Markup"));

    // Segments 0 and 1 stand for the left list and the bookmarks list.
    // adjustToolbarSectionsSegmentedControl() relies on this order when panes are opened or closed
    // by their dividers.
    m_sections = segments(m_toolbar, { "sidebar-left", "sidebar-right", "light-table" }, T::SelectAny);
    m_sections->setObjectName(QStringLiteral("activeViewSectionsSegmentedControl"));
    connect(m_sections, &plat::SegmentedControl::clicked, this, [this](int s) { sectionsDisplayChanged(s); });
    addToolbarItem(toolbarItem(m_sections, "View"));

    m_history = segments(
        m_toolbar, { "history-back", "history-forward" }, T::Momentary, { "go-previous", "go-next" });
    connect(m_history, &plat::SegmentedControl::clicked, this,
        [this](int s) { s == 0 ? goBack() : goForward(); });
    addToolbarItem(toolbarItem(m_history, "History"));

    // The arrows and the page field share one box so that they form a single toolbar item under
    // one label.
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
    // The upper bound is only a large number, 1073741824, because the page count changes with the
    // document; the handler below checks the real count. Qt does not emit returnPressed for text
    // the validator does not accept, so an empty field or 0 does not get that far.
    m_pageNumber->setValidator(new QIntValidator(1, 1 << 30, m_pageNumber));
    connect(m_pageNumber, &QLineEdit::returnPressed, this, [this] {
        const auto document = m_pdfView ? m_pdfView->document() : nullptr;
        const int n = m_pageNumber->text().toInt();
        // Pages are typed from 1 but indexed from 0: typing 5 goes to index 4. In a document of 10
        // pages, 12 leaves the view where it is. The page controls are updated in both cases.
        if (document && n >= 1 && n <= document->pageCount())
            m_pdfView->goToPage(document->pageAtIndex(n - 1));
        updatePageControls();
    });
    pageRow->addWidget(m_pageNavigation);
    pageRow->addWidget(m_pageNumber);
    auto* pageItem = toolbarItem(pageBox, "Page");
    // Here the item wraps a box and not the segmented control itself, so the control is attached
    // to the item as a property.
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
    // The index of an entry is cast straight to plat::PDFDisplayBox below, so the entries must
    // keep the order of that enumeration.
    for (const char* box : { "Media Box", "Crop Box", "Bleed Box", "Trim Box", "Art Box" })
        m_displayBox->addItem(QString::fromLatin1(box));
    // activated is sent only when the user picks an entry, so choosing Crop Box here, or updating
    // the entry from code, does not change the view's box.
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
    // The last item is added before the kept choice and order are applied below, so that choice
    // can draw on the full set.
    addToolbarItem(toolbarItem(m_searchField, "Search"));
    // The items the user chose for the toolbar, in their order.
    setToolbarItemIdentifiers(keptToolbarItemIdentifiers());
}
