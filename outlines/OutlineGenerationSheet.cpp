/*
 * Runs the dialog in which a user sets up linking or outlining a table of contents or an index:
 * page range, page area, reading options and special terms. The constructor fills the controls
 * from the request stored for the document, lays them out for the job, and then connects them.
 * Page numbers count from 1 in the controls and from 0 in the request and the page view. The OK
 * button goes through endSession, which keeps the sheet open until the input passes its checks.
 * After that, panelDidEnd collects the controls into a new request and hands it to the job's
 * runner.
 */
#include "outlines/OutlineGenerationSheet.h"

#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "outlines/IndexLinks.h"
#include "outlines/OutlineStrings.h"
#include "outlines/TextAutomationsView.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Stepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

using VRL_OutlineStrings::localized;

namespace {

// Title i - 1 belongs to option i, and the number written in each title is the one optionsSummary
// lists. The loops over options run from 1 to 9, so the array must keep nine entries in this
// order.
const char* const kOptionTitles[]
    = { "1. Has Page Label", "2. Hide Term", "3. Has Trailer", "4. Hide Trailer", "5. Has Text Numbering",
          "6. Link Line To Page It Appears On", "7. Match Case", "8. Outdent Self", "9. Indent Next Entry" };

// A job without a case of its own gets the title for creating outlines from a table of contents.
QString titleForJob(int job)
{
    switch (job) {
    case VRL_OutlineGenerationRequest::LinkIndexPages:
        return localized("Link Index Table Entries to Target Pages");
    case VRL_OutlineGenerationRequest::LinkContentsLines:
        return localized("Link Table of Contents Entries to Target Pages");
    case VRL_OutlineGenerationRequest::OutlinesFromLinks:
        return localized("Create Outlines from Links");
    default:
        return localized("Create Outlines from Table of Contents");
    }
}

// Joins a field and its stepper in one row, so a form can take them as a single entry. The field
// gets the spare width. The row has no parent until the caller adds it to a form, which then takes
// over both widgets.
QHBoxLayout* withStepper(QWidget* field, QWidget* stepper)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field, 1);
    row->addWidget(stepper);
    return row;
}

} // namespace

// The order of calls matters. Every control must exist before layOut places it, and the starting
// values are set before connectControls so that they trigger no handlers. showStoredArea comes
// last because its page changes are meant to run through the connections. Without a document the
// controls start from a default request.
VRL_OutlineGenerationSheet::VRL_OutlineGenerationSheet(
    PDFVarnelDocument* document, int jobType, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_job(jobType)
{
    setObjectName(QStringLiteral("OutlineGeneration"));
    setWindowTitle(titleForJob(jobType));
    const VRL_OutlineGenerationRequest stored
        = document ? VRL_OutlineGenerationRequest::ofDocument(*document) : VRL_OutlineGenerationRequest {};
    makeRangeControls(stored);
    makeSettingControls(stored);
    makeTermControls(stored);
    layOut();
    connectControls();
    showStoredArea(stored);
}

bool VRL_OutlineGenerationSheet::isIndexSheet() const
{
    return m_job == VRL_OutlineGenerationRequest::LinkIndexPages;
}

void VRL_OutlineGenerationSheet::makeRangeControls(const VRL_OutlineGenerationRequest& stored)
{
    // With no document, or one without a PDF, the sheet is still built, with an empty page range.
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    m_view = new VRL_TextAutomationsView(this);
    m_view->setMinimumSize(360, 420);
    if (pdf)
        m_view->setDocument(pdf);
    m_info = new QLabel(isIndexSheet()
            ? localized("Drag on the page to select the area from which to extract the indexes. Make sure to "
                        "leave out headers and footers for best results.")
                + QLatin1Char('\n')
                + localized("If the table consists of columns, select the whole table area (after setting "
                            "first and last page) and then click")
                + QStringLiteral(" \u201c%1\u201d.").arg(localized("Detect Columns And Offset"))
            : localized("With a valid range set, drag on the page to select the area from which to extract\n"
                        "the outlines. Make sure to leave out headers and footers for best results."));
    m_info->setWordWrap(true);
    m_from = new QSpinBox;
    m_to = new QSpinBox;
    m_current = new QSpinBox;
    // The stored request is also copied into the handler below, because the range may have to be
    // filled again long after the constructor has returned.
    fillRange(pdf ? pdf->pageCount() : 0, stored);
    // A locked document has no pages until the password is given, which the
    // page view may take: then the range covers its pages.
    if (m_document)
        connect(m_document, &PDFVarnelDocument::pdfDidUnlock, this, [this, stored] {
            // The document is asked again, since the PDF looked up above may have been null or
            // without pages. A maximum of 0 means that no pages were known yet, so a range the
            // user has already edited is not overwritten.
            const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
            if (pdf && m_from->maximum() == 0)
                fillRange(pdf->pageCount(), stored);
        });
}

// Sets the limits first, because a spin box clamps values to its range. With 8 pages and a stored
// range of 4 to 9, the fields show 5 and 8. A stored start beyond the last page is not taken over:
// the fields then keep 0 on the first fill, which rangeProblem rejects.
void VRL_OutlineGenerationSheet::fillRange(int pages, const VRL_OutlineGenerationRequest& stored)
{
    for (QSpinBox* s : { m_from, m_to, m_current })
        s->setRange(0, std::max(pages, 0));
    // The page shown has no "unset" state as the two range ends do, so its lowest value is 1 as
    // soon as there are pages.
    m_current->setRange(pages > 0 ? 1 : 0, pages);
    if (pages > 0 && stored.startIndex < pages) {
        m_from->setValue(int(stored.startIndex + 1));
        m_to->setValue(int(std::min<qint64>(stored.endIndex + 1, pages)));
    }
}

// Fills the options from the stored request. The positions in the two menus are the stored values
// themselves, as request() writes currentIndex back, so reordering the items would change the
// meaning of saved requests.
void VRL_OutlineGenerationSheet::makeSettingControls(const VRL_OutlineGenerationRequest& stored)
{
    m_style = new QComboBox;
    m_style->addItems({ localized("Follow Visual Indentation"),
        localized("Follow Chapter/Paragraph Numbering"), localized("None") });
    // The clamp turns a stored number outside the menu into its nearest entry: 7 selects the last
    // style and -1 the first.
    m_style->setCurrentIndex(std::clamp(stored.indentationStyle, 0, 2));
    m_location = new QComboBox;
    m_location->addItems({ localized("At Line End"), localized("At Line Start") });
    m_location->setCurrentIndex(std::clamp(stored.pageIndexLocation, 0, 1));
    // Lengths in the preferred unit, at most two decimals, unbounded.
    const auto unit
        = TQUnitTypeFromCode(plat::UserDefaults::standard().integerFor(QStringLiteral("PreferredUnits")));
    // A preference code that yields no unit falls back to points. Both length fields share this
    // one formatter, which lets defaultUnitsChanged switch them together.
    m_metricsFormatter
        = std::make_shared<TQMetricsFormatter>(unit.value_or(TQUnitPoints), 2, QStringLiteral("--"));
    m_offset = new TQMetricsTextField;
    m_inset = new TQMetricsTextField;
    m_offsetStepper = new plat::Stepper;
    m_insetStepper = new plat::Stepper;
    for (plat::Stepper* stepper : { m_offsetStepper, m_insetStepper }) {
        stepper->setRange(-10000, 10000);
        stepper->setValueWraps(false);
    }
    for (TQMetricsTextField* field : { m_offset, m_inset })
        field->setFormatter(m_metricsFormatter);
    m_offset->setObjectName(QStringLiteral("evenPageOffsetTextField"));
    m_inset->setObjectName(QStringLiteral("linkHeightInsetTextField"));
    // Field and stepper each hold their own copy of the length, so both have to be set, here and
    // on every later change.
    m_offset->setValue(stored.evenPageOffset);
    m_offsetStepper->setValue(stored.evenPageOffset);
    m_inset->setValue(stored.linkHeightInset);
    m_insetStepper->setValue(stored.linkHeightInset);
    m_detect = new QPushButton(localized("Detect Columns And Offset"));
    m_gap = new QSlider(Qt::Horizontal);
    m_gap->setRange(2, 40);
    m_gap->setValue(10);
    m_gap->setToolTip(localized("Inter Column Gap"));
    m_guess = new QCheckBox(localized("Locate Targets"));
    m_guess->setToolTip(plat::tr(QStringLiteral("ToolTips"),
        "Check if you want PDF Varnel to guess the location of the linked to heading on the target page."));
    m_guess->setChecked(stored.guessTargetPoints);
    m_indexesOnly = new QCheckBox(localized("Link Indexes Only"));
    // The box says the opposite of linkWholeMatch, and panelDidEnd turns it round again. Without a
    // document it starts out checked. This box and the skip expression come from the document's
    // link settings rather than from the request, and are passed to the index runner separately.
    m_indexesOnly->setChecked(!(m_document && m_document->autoLinkSettings().linkWholeMatch));
    m_skip = new QLineEdit(m_document ? m_document->autoLinkSettings().indexSkipExpression : QString());
}

void VRL_OutlineGenerationSheet::makeTermControls(const VRL_OutlineGenerationRequest& stored)
{
    m_table = new QTableWidget(0, 2);
    m_table->setHorizontalHeaderLabels(
        { localized("Special Terms"), localized("Characteristics & Options") });
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_add = new QPushButton(QStringLiteral("+"));
    m_remove = new QPushButton(QStringLiteral("\u2212"));
    // The sheet edits its own copy of the terms. Table row n always stands for m_terms[n], and the
    // copy leaves the sheet through request().
    m_terms = stored.specialTerms;
    m_ok = new QPushButton(localized("OK"));
    m_cancel = new QPushButton(localized("Cancel"));
    m_ok->setDefault(true);
}

// Builds one of two forms: preparation and resulting links for the index job, structure and
// special terms for the others. Controls outside the chosen form still exist, because request()
// and the handlers read them whatever the job is.
void VRL_OutlineGenerationSheet::layOut()
{
    const bool index = isIndexSheet();
    auto* range = new QGroupBox(index ? localized("Index Table Range") : localized("Table of Contents"));
    auto* rangeForm = new QFormLayout(range);
    rangeForm->addRow(localized("First Line On Page:"), m_from);
    rangeForm->addRow(localized("Last Line On Page:"), m_to);
    rangeForm->addRow(localized("Page"), m_current);

    auto* right = new QVBoxLayout;
    right->addWidget(range);
    if (index) {
        // The index sheet: how the table is read, then what the links are.
        auto* preparation = new QGroupBox(localized("Preparation"));
        auto* form = new QFormLayout(preparation);
        form->addRow(localized("Inter Column Gap"), m_gap);
        form->addRow(QString(), m_detect);
        form->addRow(localized("Even Pages Offset:"), withStepper(m_offset, m_offsetStepper));
        form->addRow(localized("Skip Regular Expression:"), m_skip);
        auto* links = new QGroupBox(localized("Resulting Links"));
        auto* linksForm = new QFormLayout(links);
        linksForm->addRow(localized("Link Height Inset:"), withStepper(m_inset, m_insetStepper));
        linksForm->addRow(QString(), m_guess);
        linksForm->addRow(QString(), m_indexesOnly);
        right->addWidget(preparation);
        right->addWidget(links);
        right->addStretch(1);
    } else {
        auto* structure = new QGroupBox(localized("Structure"));
        auto* form = new QFormLayout(structure);
        form->addRow(localized("Indentation:"), m_style);
        form->addRow(localized("Page Index:"), m_location);
        form->addRow(localized("Even Pages Offset:"), withStepper(m_offset, m_offsetStepper));
        // The inset is for links over contents lines only.
        if (m_job == VRL_OutlineGenerationRequest::LinkContentsLines)
            form->addRow(localized("Line Height Inset:"), withStepper(m_inset, m_insetStepper));
        if (m_job != VRL_OutlineGenerationRequest::OutlinesFromLinks)
            form->addRow(QString(), m_guess);
        right->addWidget(structure);
        right->addWidget(m_table, 1);
        auto* termButtons = new QHBoxLayout;
        termButtons->addWidget(m_add);
        termButtons->addWidget(m_remove);
        termButtons->addStretch();
        right->addLayout(termButtons);
        // For linking contents lines the indentation menu stays visible but cannot be changed. Its
        // index still goes into the request.
        m_style->setEnabled(m_job != VRL_OutlineGenerationRequest::LinkContentsLines);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    right->addLayout(buttons);
    auto* left = new QVBoxLayout;
    left->addWidget(m_info);
    left->addWidget(m_view, 1);
    // Installing this layout on the dialog gives the widgets placed so far their parent. The loop
    // below recognises unplaced controls by their missing parent, so it has to come after this.
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(right);
    // What the job does not use stays out of sight (and out of the layout).
    for (QWidget* w :
        std::initializer_list<QWidget*> { m_style, m_location, m_offset, m_offsetStepper, m_inset,
            m_insetStepper, m_detect, m_gap, m_guess, m_indexesOnly, m_skip, m_table, m_add, m_remove })
        if (!w->parentWidget()) {
            // The dialog becomes the owner, so the control is deleted with it. Hiding keeps it
            // from being drawn over the dialog's corner, as no layout positions it. On the index
            // sheet this happens to the term table and both menus, whose stored values thus pass
            // through unchanged.
            w->setParent(this);
            w->hide();
        }
}

void VRL_OutlineGenerationSheet::connectControls()
{
    // Turns the fields' page numbers into indexes: 3 and 7 become 2 and 6.
    const auto syncRange = [this] { m_view->setPageRange(m_from->value() - 1, m_to->value() - 1); };
    syncRange();
    // Numbers outside the document are ignored, among them the 0 of an unset range end. The view's
    // document is looked up on each call, because panelDidEnd takes it away.
    const auto showPage = [this](int number) {
        const auto pdf = m_view->document();
        if (pdf && number >= 1 && number <= pdf->pageCount())
            m_view->goToPage(pdf->pageAtIndex(number - 1));
    };
    for (QSpinBox* end : { m_from, m_to })
        connect(end, qOverload<int>(&QSpinBox::valueChanged), this, [=](int v) {
            // Both helpers are captured by value, since they are locals of connectControls and the
            // handler outlives it. The view learns the new range before it moves to the page.
            syncRange();
            showPage(v);
        });
    connect(m_current, qOverload<int>(&QSpinBox::valueChanged), this, showPage);
    connect(m_view, &plat::PDFView::pageChanged, this, [this] {
        const auto pdf = m_view->document();
        const auto page = m_view->currentPage();
        if (pdf && page) {
            // Without the blocker, setting the number would run showPage and send the view to the
            // page again while it is still reporting its own move, for instance during scrolling.
            const QSignalBlocker block(m_current);
            m_current->setValue(int(pdf->indexForPage(page.get()) + 1));
        }
    });
    connect(m_offset, &plat::FormattedLineEdit::valueCommitted, this,
        [this](const QVariant& value) { setEvenPageOffset(value.toDouble()); });
    // Typing, stepping and column detection all end in setEvenPageOffset, which keeps field,
    // stepper and page view on the same value.
    connect(m_offsetStepper, &plat::Stepper::stepped, this, &VRL_OutlineGenerationSheet::setEvenPageOffset);
    // Unlike the offset, the inset is not passed to the view. The handler matches field and
    // stepper and asks the page view to repaint.
    connect(m_insetStepper, &plat::Stepper::stepped, this, [this](double value) {
        m_inset->setValue(value);
        m_view->viewport()->update();
    });
    connect(m_inset, &plat::FormattedLineEdit::valueCommitted, this, [this](const QVariant& value) {
        m_insetStepper->setValue(value.toDouble());
        m_view->viewport()->update();
    });
    // Detection depends on the areas drawn, so the button follows rectsChanged. The direct call
    // below sets its first state, before any change has been reported.
    const auto canDetect = [this] { m_detect->setEnabled(m_view->canAutoDetect()); };
    connect(m_view, &VRL_TextAutomationsView::rectsChanged, this, canDetect);
    canDetect();
    // When detection returns no offset, the current one stays as it is.
    connect(m_detect, &QPushButton::clicked, this, [this] {
        if (const auto offset = m_view->detectColumnsAndOffset(m_gap->value()))
            setEvenPageOffset(*offset);
    });
    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) { defaultUnitsChanged(); });
    connect(m_add, &QPushButton::clicked, this, &VRL_OutlineGenerationSheet::addSpecialWord);
    connect(m_remove, &QPushButton::clicked, this, &VRL_OutlineGenerationSheet::removeSpecialWord);
    // Takes typed text from the first column into the terms. Changes made while reloadTerms fills
    // the table are skipped, as are those in the second column, whose text is derived from the
    // options.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_reloading || item->column() != 0 || item->row() >= m_terms.size())
            return;
        m_terms[item->row()].string = item->text();
    });
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 1)
            showOptionsMenu(row);
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
        [this] { m_remove->setEnabled(!m_terms.isEmpty() && m_table->currentRow() >= 0); });
    connect(m_ok, &QPushButton::clicked, this, [this] { endSession(plat::Sheet::OK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { endSession(plat::Sheet::Cancel); });
    // Fills the table for the first time and sets the remove button's state, with the handlers
    // above already in place.
    reloadTerms();
}

// Gives the view the stored areas and offset, then opens the first page of the range, or the
// document's first page when the range is unset.
void VRL_OutlineGenerationSheet::showStoredArea(const VRL_OutlineGenerationRequest& stored)
{
    m_view->setInterestingRects(stored.sourceRects);
    m_view->setEvenPageOffset(stored.evenPageOffset);
    const auto pdf = m_view->document();
    if (pdf && pdf->pageCount() > 0) {
        const qint64 start = m_from->value() > 0 ? m_from->value() - 1 : 0;
        m_view->goToPage(pdf->pageAtIndex(start));
        m_current->setValue(int(start + 1));
    }
}

// The single place where the offset changes after setup. Setting one of the three alone would
// leave the drawn areas and the value read by request() apart.
void VRL_OutlineGenerationSheet::setEvenPageOffset(double points)
{
    m_offset->setValue(points);
    m_offsetStepper->setValue(points);
    m_view->setEvenPageOffset(points);
}

void VRL_OutlineGenerationSheet::defaultUnitsChanged()
{
    // Editing ends (the typed value is taken), then the lengths show in the new unit.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    // Changing the shared formatter does not redraw the fields by itself, hence the two refresh
    // calls. The lengths stay the same and only their display changes.
    if (const auto shared = TQApplicationMetricsFormatter())
        m_metricsFormatter->setDefaultUnitType(shared->defaultUnitType());
    m_offset->refresh();
    m_inset->refresh();
}

// Lists the numbers of the options that are set: with 1 and 3 on it gives "Options: 1, 3", and
// with none on it gives "Options: None".
QString VRL_OutlineGenerationSheet::optionsSummary(const TQOutlineGenerationSpecialTerm& term)
{
    QStringList set;
    for (int i = 1; i <= 9; ++i)
        if (term.option(i))
            set << QString::number(i);
    return localized("Options: ") + (set.isEmpty() ? localized("None") : set.join(QStringLiteral(", ")));
}

// Rebuilds the whole table from m_terms after any change made in code. setItem deletes the item it
// replaces, so pointers to table items must not be kept across this call.
void VRL_OutlineGenerationSheet::reloadTerms()
{
    m_reloading = true;
    m_table->setRowCount(int(m_terms.size()));
    for (int row = 0; row < m_terms.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(m_terms.at(row).string));
        auto* options = new QTableWidgetItem(optionsSummary(m_terms.at(row)));
        // Leaving out the editable flag keeps this cell from opening an editor. A click on it
        // opens the options menu instead.
        options->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        options->setToolTip(localized("Overview of the activated characteristics/options."));
        m_table->setItem(row, 1, options);
    }
    m_reloading = false;
    // The selection signal need not fire when rows are refilled, so the button is updated here as
    // well.
    m_remove->setEnabled(!m_terms.isEmpty() && m_table->currentRow() >= 0);
}

// popup returns at once and the menu deletes itself when closed. Its actions therefore carry the
// row and option number by value, and toggleOption checks the row again.
void VRL_OutlineGenerationSheet::showOptionsMenu(int row)
{
    if (row < 0 || row >= m_terms.size())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 1; i <= 9; ++i) {
        QAction* a = menu->addAction(localized(kOptionTitles[i - 1]));
        a->setCheckable(true);
        a->setChecked(m_terms.at(row).option(i));
        connect(a, &QAction::triggered, this, [this, row, i] { toggleOption(row, i); });
    }
    menu->popup(
        m_table->viewport()->mapToGlobal(m_table->visualItemRect(m_table->item(row, 1)).bottomLeft()));
}

void VRL_OutlineGenerationSheet::toggleOption(int row, int option)
{
    if (row < 0 || row >= m_terms.size())
        return;
    // Flips the option from its present state in m_terms, not from the check mark in the menu.
    m_terms[row].setOption(option, !m_terms.at(row).option(option));
    reloadTerms();
}

void VRL_OutlineGenerationSheet::addSpecialWord()
{
    m_terms << VRL_newSpecialTerm();
    reloadTerms();
}

void VRL_OutlineGenerationSheet::removeSpecialWord()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_terms.size())
        return;
    m_terms.removeAt(row);
    reloadTerms();
    // Selects the term that moved into the gap, or the new last one. Removing row 2 of three
    // leaves two terms, and min(2, 1) selects row 1, so repeated clicks keep removing.
    if (!m_terms.isEmpty())
        m_table->selectRow(std::min(row, int(m_terms.size()) - 1));
}

// Reads the controls back into a request, the reverse of the filling in the constructor. An unset
// page field would give -1 here, which endSession rules out beforehand. The flag for keeping line
// pieces apart is not set here but in panelDidEnd.
VRL_OutlineGenerationRequest VRL_OutlineGenerationSheet::request() const
{
    VRL_OutlineGenerationRequest r;
    r.job = m_job;
    r.startIndex = m_from->value() - 1;
    r.endIndex = m_to->value() - 1;
    r.sourceRects = m_view->interestingRects();
    r.evenPageOffset = m_offset->value().toDouble();
    r.indentationStyle = m_style->currentIndex();
    r.specialTerms = m_terms;
    r.pageIndexLocation = m_location->currentIndex();
    r.guessTargetPoints = m_guess->isChecked();
    r.linkHeightInset = m_inset->value().toDouble();
    return r;
}

// Returns a title and an explanation, or an empty list for a usable range. Numbers count from 1.
// The order is tested first: 5 to 3 gets the first message, while 0 to 4 in a document of 10 pages
// gets the second.
QStringList VRL_OutlineGenerationSheet::rangeProblem(qint64 from, qint64 to, qint64 pageCount)
{
    if (to < from)
        return { localized("Invalid Page Range."),
            localized("Please ensure the \"First Line On Page\" number is smaller than or equal to the "
                      "\"Last Line On "
                      "Page\" number.") };
    if (from == 0 || to == 0 || from > pageCount || to > pageCount)
        return { localized("Invalid Page Range."),
            localized("Valid page ranges are between 1 and %1").arg(pageCount) };
    return {};
}

void VRL_OutlineGenerationSheet::beginSheet()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The sheet ends some time after this function has returned, and the guarded pointer skips the
    // call if the dialog has been deleted by then.
    plat::Sheet::begin(this, window, [self = QPointer<VRL_OutlineGenerationSheet>(this)](int code) {
        if (self)
            self->panelDidEnd(code);
    });
}

// Cancel, or a document that has gone away, closes the sheet without checks. On OK, each failed
// check shows an alert over the sheet and returns, leaving it open with the input intact. The
// range comes first because the full page area below uses its first page.
void VRL_OutlineGenerationSheet::endSession(int code)
{
    if (code != plat::Sheet::OK || !m_document) {
        plat::Sheet::end(this, code);
        return;
    }
    const auto pdf = m_document->sourcePDFDocument();
    const qint64 pages = pdf ? pdf->pageCount() : 0;
    const QStringList problem = rangeProblem(m_from->value(), m_to->value(), pages);
    if (!problem.isEmpty()) {
        auto* alert = new plat::Alert;
        alert->setMessageText(problem.at(0));
        alert->setInformativeText(problem.at(1));
        alert->beginSheet(this, [](int) {});
        return;
    }
    // The skip expression is used by the index job alone, so the other jobs do not check it.
    if (m_job == VRL_OutlineGenerationRequest::LinkIndexPages) {
        const QString skip = VRL_IndexLinks::problemWithSkipExpression(m_skip->text());
        if (!skip.isEmpty()) {
            auto* alert = new plat::Alert;
            alert->setMessageText(localized("Invalid Skip Expression."));
            alert->setInformativeText(skip);
            alert->beginSheet(this, [](int) {});
            return;
        }
    }
    // An empty selection is a question rather than an error. The answer arrives later, in the
    // alert's handler, so this call returns with the sheet still open.
    if (m_view->interestingRects().isEmpty()) {
        auto* alert = new plat::Alert;
        alert->setMessageText(localized("No Page Area Selected."));
        alert->setInformativeText(
            localized("Click OK to use the full page area. Click cancel to go back and define an area."));
        const int ok = alert->addButton(plat::Alert::localizedOK());
        alert->addButton(plat::Alert::localizedCancel());
        // The value returned by addButton identifies the OK button in the answer. Any other answer
        // leaves the sheet open for selecting an area.
        alert->beginSheet(this, [self = QPointer<VRL_OutlineGenerationSheet>(this), ok, pdf](int code) {
            if (!self || code != ok || !pdf)
                return;
            const auto page = pdf->pageAtIndex(self->m_from->value() - 1);
            if (!page)
                return;
            // Uses the media box of the range's first page, drawn in by 4 points on each side: a
            // page of 612 by 792 gives an area of 604 by 784.
            self->m_view->setInterestingRects(
                { page->boundsForBox(plat::PDFDisplayBox::Media).adjusted(4, 4, -4, -4) });
            // Ends the sheet directly, as the range and the skip expression have already passed
            // their checks.
            plat::Sheet::end(self, plat::Sheet::OK);
        });
        return;
    }
    plat::Sheet::end(this, plat::Sheet::OK);
}

// Starts the job after OK. The request is read while the view still has its document, because the
// selected areas come from the view.
void VRL_OutlineGenerationSheet::panelDidEnd(int code)
{
    if (code != plat::Sheet::OK || !m_document)
        return;
    VRL_OutlineGenerationRequest r = request();
    // Asks for the keyboard's state at this moment, so Alt has to be held down while the sheet
    // closes.
    r.keepLinePiecesApart = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    m_view->setDocument(nullptr);
    if (m_job == VRL_OutlineGenerationRequest::LinkIndexPages) {
        // Whole points, as the field shows them.
        r.linkHeightInset = std::trunc(r.linkHeightInset);
        // The runner expects whether to link the whole match, hence the negated box. The inset has
        // lost its fraction by now: 2.7 becomes 2 and -2.7 becomes -2.
        VRL_IndexLinks::run(*m_document, r, !m_indexesOnly->isChecked(), m_skip->text(), onJobDone);
        return;
    }
    // Serves both remaining jobs, which differ in r.job. The inset keeps its fraction here.
    VRL_ContentsOutlines::run(*m_document, r, onJobDone);
}
