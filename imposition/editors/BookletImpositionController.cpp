/*
 * Runs the booklet sheet, whose controls edit a working copy of the settings from which a new
 * template is built after each change. Lengths are checked for their range, and lengths and paper
 * sizes for the room they leave, before changeSettings takes them over. That method then lays the
 * pages out again, brings the controls up to date and refreshes the preview, in this order,
 * because the controls read the sheet size and marks back from the template. The working copy
 * reaches the document on Done and after a mark is toggled. Edits are turned away while an export
 * is being written.
 */
#include "imposition/editors/BookletImpositionController.h"

#include "imposition/editors/EditorSupport.h"
#include "imposition/editors/ImposedPagesList.h"
#include "imposition/editors/ImpositionPreview.h"
#include "imposition/editors/TemplateForm.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/PaperSizes.h"
#include "model/VRL_PDFDocument.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Sheet.h"
#include "services/AppServices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using ImpositionEditor::lengthFormatter;
using ImpositionEditor::localized;

namespace {

// No code of the paper table: the "Default" item and sizes without an item.
constexpr qint64 kDefaultTag = -2;
constexpr qint64 kOtherTag = -1;
constexpr int kSheetsPerSignatureChoices = 16;
// A sheet side takes at least a point; margins and gutters below 0 are
// refused for the room they take away, with that reason.
constexpr double kMinSheetSide = 1;
constexpr double kMinInset = -TemplateForm::kMaxLength;

} // namespace

VRL_BookletImpositionController::VRL_BookletImpositionController(PDFVarnelDocument* document, QWidget* parent)
    : VRL_ImpositionSheet(document, localized("The booklet could not be exported."), parent)
{
    setObjectName(QStringLiteral("VRL_BookletImpositionController"));
    // The controls must exist before localize, which finds the labels by their object names and
    // walks the menus made here.
    buildControls();
    localize();
    // This is a copy, so the user's edits do not show in the document until
    // storeSettingsOnDocument. Without a document the default settings stay in place.
    if (document)
        m_working = document->workingSettings().commonImpositionTemplateDefaults;
    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) { defaultUnitsChanged(); });
}

VRL_BookletImpositionController::~VRL_BookletImpositionController()
{
    // A sheet destroyed before its end callback ran would otherwise leave its pages published.
    // After a normal end this is a second withdrawal of the same imposition.
    VRL_ImposedPagesList::withdraw(m_document, m_imposed);
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void VRL_BookletImpositionController::buildControls()
{
    auto* root = new QHBoxLayout(this);
    m_preview = new VRL_ImpositionPreview(this);
    m_preview->setMinimumSize(420, 420);
    root->addWidget(m_preview, 1);

    auto* side = new QVBoxLayout;
    root->addLayout(side);
    auto* form = new QFormLayout;
    side->addLayout(form);
    // Labels are made without text and gathered in m_labels, and localize fills them in by object
    // name.
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        m_labels.append(l);
        return l;
    };
    // Each takes its length when editing ends; text it cannot read is
    // refused with the reason too.
    const auto lengthField = [this](const char* name, std::function<void(const QString&)> action) {
        auto* field = new TQMetricsTextField(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setFormatter(lengthFormatter());
        // A committed value calls the action with a null string, unreadable input with the text as
        // typed. changeLength tells the two apart by isNull().
        connect(field, &plat::FormattedLineEdit::valueCommitted, this, [action] { action({}); });
        connect(field, &plat::FormattedLineEdit::invalidInput, this,
            [action](const QString& typed, const QString&) { action(typed); });
        return field;
    };

    m_sheetSizePopup = new QPushButton(this);
    m_sheetSizePopup->setObjectName(QStringLiteral("sheetSizePopupButton"));
    m_sheetSizePopup->setAutoDefault(false);
    m_sheetSizeMenu = new QMenu(m_sheetSizePopup);
    m_sheetSizeMenu->setObjectName(QStringLiteral("sheetSizeMenu"));
    m_sheetSizePopup->setMenu(m_sheetSizeMenu);
    // The code travels both in the action's data, for setting the ticks, and in the handler, for
    // the change. "Default" goes the same way as the papers, with its own tag.
    const auto paperItem = [this](QMenu* menu, const QString& title, qint64 code) {
        QAction* a = menu->addAction(title);
        a->setData(code);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, code] { userChangedPaperSize(code); });
        return a;
    };
    paperItem(m_sheetSizeMenu, QStringLiteral("Default"), kDefaultTag);
    m_sheetSizeMenu->addSeparator();
    for (const BookletImposition::PaperSeries& series : BookletImposition::paperSeries()) {
        QMenu* sub = m_sheetSizeMenu->addMenu(series.title);
        // The submenu's action carries the series number, by which localize finds the title and
        // updatePaperMenuChecks the tick.
        sub->menuAction()->setData(series.series);
        sub->menuAction()->setCheckable(true);
        for (const BookletImposition::PaperItem& item : series.items)
            paperItem(sub, item.title, item.code);
    }
    m_sheetSizeMenu->addSeparator();
    QAction* other = m_sheetSizeMenu->addAction(QStringLiteral("Other"));
    other->setData(kOtherTag);
    other->setCheckable(true);
    other->setEnabled(false); // shown checked for a size the menu has no item for
    form->addRow(label("sheetSizeLabel"), m_sheetSizePopup);

    // The handler captures `this` and reads the member when it runs. The field itself cannot be
    // captured, as it does not exist until lengthField returns.
    m_sheetWidth = lengthField(
        "sheetWidthTextField", [this](const QString& typed) { sheetSideTyped(m_sheetWidth, typed); });
    m_sheetHeight = lengthField(
        "sheetHeightTextField", [this](const QString& typed) { sheetSideTyped(m_sheetHeight, typed); });
    form->addRow(label("widthLabel"), m_sheetWidth);
    form->addRow(label("heightLabel"), m_sheetHeight);

    m_sheetsPerSignature = new QComboBox(this);
    m_sheetsPerSignature->setObjectName(QStringLiteral("sheetsperSignaturePopupButton"));
    // The index in this list is the number of sheets per signature, with "Magazine" as 0.
    // userChangedNumberOfSheetsPerSignature stores the index as it is, so nothing may be put in
    // between.
    m_sheetsPerSignature->addItem(QStringLiteral("Magazine"));
    for (int n = 1; n <= kSheetsPerSignatureChoices; ++n)
        m_sheetsPerSignature->addItem(QString::number(n));
    // activated reports only the user's choice, so setCurrentIndex in feedbackUserSettings does
    // not come back as another change.
    connect(m_sheetsPerSignature, &QComboBox::activated, this,
        [this](int index) { userChangedNumberOfSheetsPerSignature(index); });
    form->addRow(label("sheetsPerSignatureLabel"), m_sheetsPerSignature);

    m_gutter
        = lengthField("gutterTextField", [this](const QString& typed) { userChangedGutterAmount(typed); });
    form->addRow(label("gutterLabel"), m_gutter);
    m_minimumMargin = lengthField(
        "minimumMarginTextField", [this](const QString& typed) { userChangedMarginAmount(typed); });
    form->addRow(label("minimumMarginFromSidesLabel"), m_minimumMargin);
    m_paperThickness = lengthField(
        "paperThicknessTextField", [this](const QString& typed) { userChangedPaperThickness(typed); });
    form->addRow(label("paperThicknessLabel"), m_paperThickness);

    m_scaling = new QComboBox(this);
    m_scaling->setObjectName(QStringLiteral("scalingOptionsPopupButton"));
    // The modes are listed in the order of the titles in localize: 4 is "Scale Down Only", 2
    // "Scale to Fit" and 3 "Don't Scale". feedbackUserSettings maps them back to these places, so
    // the three spots must change together.
    for (qint64 mode : { 4, 2, 3 })
        m_scaling->addItem(QString(), mode);
    connect(m_scaling, &QComboBox::activated, this,
        [this](int index) { userChangedScalingMode(m_scaling->itemData(index).toLongLong()); });
    form->addRow(label("scalingLabel"), m_scaling);

    m_finishingMarks = new QToolButton(this);
    m_finishingMarks->setObjectName(QStringLiteral("finishingMarksButton"));
    m_finishingMarks->setPopupMode(QToolButton::InstantPopup);
    m_finishingMarksMenu = new QMenu(m_finishingMarks);
    m_finishingMarksMenu->setObjectName(QStringLiteral("finishingMarksPopupMenu"));
    for (BookletImposition::Mark mark : BookletImposition::kAllMarks) {
        QAction* a = m_finishingMarksMenu->addAction(QString());
        a->setCheckable(true);
        a->setData(int(mark));
        connect(a, &QAction::triggered, this, [this, mark] { toggleMark(mark); });
    }
    m_finishingMarks->setMenu(m_finishingMarksMenu);
    side->addWidget(m_finishingMarks, 0, Qt::AlignLeft);

    side->addStretch(1);
    // The status, the progress bar and the three buttons are not made here, only placed, and must
    // exist before buildControls runs.
    side->addWidget(m_status);
    side->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    side->addLayout(buttons);
    buttons->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*> { m_cancel, m_export, m_done })
        buttons->addWidget(w);
    // Scrolling past a pop-up or stepper leaves it as it is.
    ImpositionEditor::wheelOnlyWithFocus(this);
}

void VRL_BookletImpositionController::localize()
{
    setWindowTitle(localized("Create Book/Magazine"));
    static const std::pair<const char*, const char*> labels[] = {
        { "sheetSizeLabel", "Sheet Size:" },
        { "widthLabel", "Width:" },
        { "heightLabel", "Height:" },
        { "sheetsPerSignatureLabel", "Sheets per Signature:" },
        { "paperThicknessLabel", "Paper Thickness:" },
        { "gutterLabel", "Gutter:" },
        { "scalingLabel", "Scaling:" },
        { "minimumMarginFromSidesLabel", "Minimum Margin from Sides:" },
    };
    // A label whose object name is not in the table stays without text, so a new label needs an
    // entry here too.
    for (QLabel* l : m_labels)
        for (const auto& [name, text] : labels)
            if (l->objectName() == QLatin1String(name))
                l->setText(localized(text));
    m_done->setText(localized("Done"));
    m_export->setText(localized("Export…"));
    // Separators have no data and no submenu and fall through all branches. Series titles are
    // translated from the paper table and not from the text shown, so running this again starts
    // from the same source. The papers inside the submenus keep their titles.
    for (QAction* a : m_sheetSizeMenu->actions()) {
        if (a->data().toLongLong() == kDefaultTag)
            a->setText(localized("Default"));
        else if (a->data().toLongLong() == kOtherTag)
            a->setText(localized("Other"));
        else if (a->menu())
            for (const BookletImposition::PaperSeries& s : BookletImposition::paperSeries())
                if (s.series == a->data().toLongLong())
                    a->setText(plat::tr("Imposition", s.title.toUtf8().constData()));
    }
    m_sheetsPerSignature->setItemText(0, localized("Magazine"));
    static const char* const scaling[] = { "Scale Down Only", "Scale to Fit", "Don't Scale" };
    for (int i = 0; i < 3; ++i)
        m_scaling->setItemText(i, localized(scaling[i]));
    m_finishingMarks->setText(localized("Finishing Marks"));
    static const std::pair<BookletImposition::Mark, const char*> marks[] = {
        { BookletImposition::TrimMarks, "Trim Marks" },
        { BookletImposition::BleedMarks, "Bleed Marks" },
        { BookletImposition::RegistrationMarks, "Registration Marks" },
        { BookletImposition::ColorBar, "Color Bar" },
        { BookletImposition::GrayBar, "Gray Bar" },
    };
    for (QAction* a : m_finishingMarksMenu->actions())
        for (const auto& [mark, text] : marks)
            if (a->data().toInt() == int(mark))
                a->setText(localized(text));
}

// Begins the sheet, then fills it. DeleteOnEnd hands the controller's life to the sheet, so
// callers must not delete it or count on it after the end.
void VRL_BookletImpositionController::show()
{
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    // The callback holds a QPointer because the controller may already be gone when it runs; a
    // bare `this` would then dangle.
    plat::Sheet::begin(
        this, window,
        [self = QPointer<VRL_BookletImpositionController>(this)](int) {
            if (!self)
                return;
            VRL_ImposedPagesList::withdraw(self->m_document, self->m_imposed);
            // The preview lets go of the imposition here, before the sheet is deleted.
            self->m_preview->setDocument(nullptr);
        },
        plat::Sheet::Ownership::DeleteOnEnd);
    if (m_document)
        if (auto pdf = m_document->sourcePDFDocument())
            m_imposed->setSourceDocument(ImpositionSource::fromDocument(pdf));
    // The source must be set before this call, since the sheet is turned to suit its first page
    // and comes out as zero size without one. The controls and the published list below need the
    // finished layout in turn.
    setupImposition();
    m_preview->setDocument(m_imposed.get());
    feedbackUserSettings();
    VRL_ImposedPagesList::publish(m_document, m_imposed, m_preview);
}

void VRL_BookletImpositionController::dismiss()
{
    if (isWriting())
        return;
    // Stored before the sheet ends, because ending it gives the controller up for deletion.
    storeSettingsOnDocument();
    plat::Sheet::end(this, plat::Sheet::OK);
}

// The size before it is turned: the user's own, else the document's print paper, else 612 x 792
// points, which is 8.5 x 11 inches. A null size in the settings thus means "follow the print
// paper" and not "no sheet".
QSizeF VRL_BookletImpositionController::storedSheetSize(const VRLCommonImpositionDefaults& settings) const
{
    if (!settings.sheetSize.isNull())
        return settings.sheetSize;
    if (m_document)
        return m_document->printInfo().paperSize();
    return QSizeF(612, 792);
}

QSizeF VRL_BookletImpositionController::sheetSizeForRows(
    const VRLCommonImpositionDefaults& settings, int rows, int columns) const
{
    const auto source = m_imposed->sourceDocument();
    // Without a page there is nothing to turn the sheet for, and the zero size matches what
    // orientedSheetSize gives for an empty page.
    if (!source || source->pages.empty())
        return QSizeF(0, 0);
    // The page is measured by the box the user is looking at. It stays 1 when no document window
    // is loaded, and with several loaded windows the last in the list decides.
    qint64 box = 1;
    if (m_document)
        for (plat::WindowController* wc : m_document->windowControllers())
            if (auto* window = qobject_cast<DocumentWindowController*>(wc);
                window && window->isWindowLoaded())
                box = qint64(window->pdfView()->displayBox());
    // The first page stands for the whole document, so later pages of another shape do not affect
    // the orientation.
    const QSizeF page = source->pages.front().effectiveBoundsForBox(box).size();
    return BookletImposition::orientedSheetSize(storedSheetSize(settings), page, rows, columns);
}

std::shared_ptr<VRL_ImpositionTemplate> VRL_BookletImpositionController::templateFor(
    const VRLCommonImpositionDefaults& settings) const
{
    // One row and two columns must match what makeTemplate sets, or the sheet would be turned for
    // a different block of pages.
    return BookletImposition::makeTemplate(settings, sheetSizeForRows(settings, 1, 2));
}

void VRL_BookletImpositionController::setupImposition()
{
    // The template is replaced whole, so a change made only in the old one is lost here. What is
    // to last must be in m_working.
    m_imposed->setImpositionTemplate(templateFor(m_working));
    if (m_document) {
        const VRL_PrinterMarkSettings marks = m_document->printerMarkSettings();
        // Gathered anew on each rebuild, so changes to the document's paper, margins or mark
        // insets reach the next layout. The template and these settings have to be in place before
        // layoutImposition.
        ImpositionOwnerSettings owner;
        owner.printPaperSize = m_document->printInfo().paperSize();
        owner.sheetSize = m_document->sheetSize();
        owner.sheetMarginsEven = m_document->sheetMarginsEven();
        owner.sheetMarginsOdd = m_document->sheetMarginsOdd();
        owner.bleedMarkHorizontalInset = marks.bleedMarkHorizontalInset;
        owner.bleedMarkVerticalInset = marks.bleedMarkVerticalInset;
        owner.trimMarkHorizontalInset = marks.trimMarkHorizontalInset;
        owner.trimMarkVerticalInset = marks.trimMarkVerticalInset;
        m_imposed->setDelegate(owner);
    }
    m_imposed->layoutImposition();
    refreshStatus();
}

void VRL_BookletImpositionController::feedbackUserSettings()
{
    const auto t = m_imposed->impositionTemplate();
    // The fields show the sheet as turned, not as stored: a default paper of 612 x 792 under two
    // upright pages reads 792 wide and 612 high.
    const QSizeF sheet = t ? t->sheetSize() : QSizeF();
    m_sheetWidth->setValue(sheet.width());
    m_sheetHeight->setValue(sheet.height());
    // A document may hold more sheets than the list offers. 40 is shown as 16, while m_working
    // keeps 40 until the user picks an entry.
    m_sheetsPerSignature->setCurrentIndex(
        int(std::min<quint32>(m_working.numberOfSheetsPerSignature, kSheetsPerSignatureChoices)));
    QString sizeTitle;
    if (m_working.sheetSize.isNull()) {
        sizeTitle = localized("Default");
    } else {
        sizeTitle = BookletImposition::paperTitle(PaperSizes::paperCodeForSize(sheet));
        if (sizeTitle.isEmpty())
            sizeTitle = localized("Other");
    }
    m_sheetSizePopup->setText(sizeTitle);
    updatePaperMenuChecks();
    // The reverse of the mode list in buildControls: 2 gives index 1, 3 gives 2, and 4 or an
    // unknown mode gives 0.
    const int scaling = m_working.slotSizeMode == 2 ? 1 : m_working.slotSizeMode == 3 ? 2 : 0;
    m_scaling->setCurrentIndex(scaling);
    m_gutter->setValue(m_working.gutters.width());
    m_minimumMargin->setValue(m_working.margins.width());
    m_paperThickness->setValue(m_working.paperThickness);
    // The ticks come from the template and not from the flags, so the menu shows what is drawn.
    for (QAction* a : m_finishingMarksMenu->actions())
        a->setChecked(
            t && BookletImposition::templateDrawsMark(*t, BookletImposition::Mark(a->data().toInt())));
}

// Sets all the ticks anew. Qt flips the tick of a checkable item as it is clicked, so this is also
// what takes a wrong tick back after a refused paper.
void VRL_BookletImpositionController::updatePaperMenuChecks()
{
    const auto t = m_imposed->impositionTemplate();
    // 0 stands for no paper. The items' codes start at 1000, so no item or series is ticked while
    // the sheet follows the default.
    const qint64 code = m_working.sheetSize.isNull() || !t ? 0 : PaperSizes::paperCodeForSize(t->sheetSize());
    bool anyItem = false;
    for (QAction* a : m_sheetSizeMenu->actions()) {
        const qint64 tag = a->data().toLongLong();
        if (a->menu()) {
            // The thousands of the code are the series: 1006 (A4) gives 1 and ticks "A Series".
            a->setChecked(code != 0 && tag == code / 1000);
            for (QAction* item : a->menu()->actions()) {
                item->setChecked(item->data().toLongLong() == code);
                anyItem = anyItem || item->isChecked();
            }
        } else if (tag == kDefaultTag) {
            a->setChecked(m_working.sheetSize.isNull());
        }
    }
    // "Other" depends on anyItem, which is settled only when all the submenus have been gone
    // through.
    for (QAction* a : m_sheetSizeMenu->actions())
        if (a->data().toLongLong() == kOtherTag)
            a->setChecked(!m_working.sheetSize.isNull() && !anyItem);
}

// Takes a change into m_working and brings layout, controls, preview and page list after it. While
// an export is being written it returns before `change` is called, so callers must not expect
// their function to have run.
void VRL_BookletImpositionController::changeSettings(
    const std::function<void(VRLCommonImpositionDefaults&)>& change)
{
    if (isWriting())
        return;
    userChanges();
    VRLCommonImpositionDefaults settings = m_working;
    change(settings);
    m_working = settings;
    // The order matters: feedbackUserSettings reads the new template, and the preview and the page
    // list show the new layout.
    setupImposition();
    feedbackUserSettings();
    m_preview->layoutDocumentView();
    VRL_ImposedPagesList::laidOut(m_document, m_imposed);
}

// Builds one template from the present settings and one from the changed ones, and lets
// TemplateForm compare them. True means the change was refused and the user told, so the caller
// must not store it.
bool VRL_BookletImpositionController::refusedForRoom(const VRLCommonImpositionDefaults& changed)
{
    const QString why = TemplateForm::roomRefusal(*templateFor(m_working), *templateFor(changed));
    if (why.isEmpty())
        return false;
    userChanges();
    showMessage(why);
    // m_working was not touched, so this puts the old values back into the fields and the menu.
    feedbackUserSettings();
    return true;
}

// Checks a length in two steps, its own range first and then the room on the sheet, and stores it
// only if both allow it. `change` is applied to a copy, so it must write to the settings it is
// given and not to m_working.
void VRL_BookletImpositionController::changeLength(TQMetricsTextField* field, double minimum,
    const std::function<void(VRLCommonImpositionDefaults&, double)>& change, const QString& typed)
{
    if (isWriting())
        return;
    const plat::Formatter* formatter = field->formatter().get();
    // A null `typed` means the field has parsed its value. Otherwise the text goes through
    // typedLength, which also supplies the reason shown when it cannot be used.
    const ImpositionResult<double> length = typed.isNull()
        ? ImpositionEditor::lengthInRange(
            formatter, field->value().toDouble(), minimum, TemplateForm::kMaxLength)
        : ImpositionEditor::typedLength(formatter, typed, minimum, TemplateForm::kMaxLength);
    if (!length.ok()) {
        userChanges();
        showMessage(length.error);
        feedbackUserSettings();
        return;
    }
    VRLCommonImpositionDefaults changed = m_working;
    change(changed, *length.value);
    // The copy that passed the check is stored whole, so what was checked is exactly what takes
    // effect.
    if (!refusedForRoom(changed))
        changeSettings([&changed](VRLCommonImpositionDefaults& s) { s = changed; });
}

void VRL_BookletImpositionController::userChangedPaperSize(qint64 code)
{
    // The writing test below must come before refusedForRoom, which would otherwise show a message
    // and reset the controls during an export.
    VRLCommonImpositionDefaults changed = m_working;
    changed.sheetSize = PaperSizes::sizeForPaperCode(code);
    // A sheet the margins do not fit on is refused, as when its size is typed.
    if (!isWriting() && !refusedForRoom(changed))
        changeSettings([&changed](VRLCommonImpositionDefaults& s) { s = changed; });
}

void VRL_BookletImpositionController::userChangedPaperSizeDimension()
{
    // The width stands for both sides here: sheetSideTyped reads the other side from its own
    // field, so one call takes over the whole size.
    sheetSideTyped(m_sheetWidth, {});
}

void VRL_BookletImpositionController::sheetSideTyped(TQMetricsTextField* field, const QString& typed)
{
    // Only the edited side is checked for its range; the other is taken as its field shows it.
    // Both sides are stored, so editing one fixes a size of the user's own in place of the
    // default. With upright pages, 500 entered as width beside a height of 612 is stored as 500 x
    // 612, turned for the wide block, and then shown as 612 x 500.
    changeLength(
        field, kMinSheetSide,
        [this, field](VRLCommonImpositionDefaults& s, double v) {
            // Both read as single-precision numbers of points.
            const double width = field == m_sheetWidth ? v : m_sheetWidth->value().toDouble();
            const double height = field == m_sheetHeight ? v : m_sheetHeight->value().toDouble();
            s.sheetSize = QSizeF(float(width), float(height));
        },
        typed);
}

void VRL_BookletImpositionController::userChangedScalingMode(qint64 mode)
{
    // No check for room here: the mode is stored as chosen and the booklet laid out again.
    changeSettings([mode](VRLCommonImpositionDefaults& s) { s.slotSizeMode = mode; });
}

void VRL_BookletImpositionController::userChangedNumberOfSheetsPerSignature(int index)
{
    changeSettings([index](VRLCommonImpositionDefaults& s) {
        // A combo box uses -1 for no entry, which would become 4294967295 as an unsigned number.
        // It is taken as 0, a magazine.
        s.numberOfSheetsPerSignature = quint32(std::max(0, index));
    });
}

void VRL_BookletImpositionController::userChangedGutterAmount(const QString& typed)
{
    // Both directions get the same value, though makeTemplate and the field read only the width.
    changeLength(
        m_gutter, kMinInset, [](VRLCommonImpositionDefaults& s, double v) { s.gutters = QSizeF(v, v); },
        typed);
}

void VRL_BookletImpositionController::userChangedMarginAmount(const QString& typed)
{
    // The rectangle serves as a holder for four margins, all of them the same, and
    // feedbackUserSettings reads the value back from its width.
    changeLength(
        m_minimumMargin, kMinInset,
        [](VRLCommonImpositionDefaults& s, double v) { s.margins = QRectF(v, v, v, v); }, typed);
}

void VRL_BookletImpositionController::userChangedPaperThickness(const QString& typed)
{
    // A thickness below 0 already fails the range check, while margins and gutters may pass it and
    // are then judged by the room.
    changeLength(
        m_paperThickness, 0, [](VRLCommonImpositionDefaults& s, double v) { s.paperThickness = v; }, typed);
}

void VRL_BookletImpositionController::toggleMark(BookletImposition::Mark mark)
{
    if (isWriting())
        return;
    // Switches the mark in the present template and records the bit in m_working. Without a
    // template there is no state to reverse, so the flag stays as it was.
    if (const auto t = m_imposed->impositionTemplate())
        BookletImposition::toggleMark(*t, m_working, mark);
    // The change is empty because m_working already has the new bit. The call is needed for the
    // rebuild, which makes a new template from the flags and refreshes the ticks.
    changeSettings([](VRLCommonImpositionDefaults&) {});
    // Marks are written to the document at once, together with any other edits made so far, while
    // those edits alone would wait for Done.
    storeSettingsOnDocument();
}

void VRL_BookletImpositionController::storeSettingsOnDocument()
{
    if (m_document)
        m_document->workingSettings().commonImpositionTemplateDefaults = m_working;
}

void VRL_BookletImpositionController::defaultUnitsChanged()
{
    // Takes the focus off a length field still being edited before its text is redrawn. The
    // lengths themselves do not change with the unit, so refresh is enough and no new layout is
    // made.
    setFocus();
    for (TQMetricsTextField* field :
        { m_sheetWidth, m_sheetHeight, m_gutter, m_minimumMargin, m_paperThickness })
        field->refresh();
}

// ---- export

void VRL_BookletImpositionController::exportBooklet()
{
    QString base;
    // completeBaseName drops only the last suffix, so "Report.v2.pdf" gives "Report.v2". A
    // document without a file leaves the base empty, and proposedFileName puts "Untitled" in its
    // place.
    if (m_document && !m_document->fileUrl().isEmpty())
        base = QFileInfo(m_document->fileUrl().toLocalFile()).completeBaseName();
    askAndExport(BookletImposition::proposedFileName(base, m_working.numberOfSheetsPerSignature));
}

// Disabling the controls is only the visible half. The handlers test isWriting() themselves, which
// also stops a change that reaches them by another way. Done is not in this list, as dismiss
// refuses to close the sheet during an export.
void VRL_BookletImpositionController::setEditingEnabled(bool enabled)
{
    // Everything that changes the booklet waits while it is written.
    for (QWidget* w : std::initializer_list<QWidget*> { m_sheetSizePopup, m_sheetWidth, m_sheetHeight,
             m_sheetsPerSignature, m_gutter, m_minimumMargin, m_paperThickness, m_scaling, m_finishingMarks })
        w->setEnabled(enabled);
}

PDFVarnelDocument* VRL_BookletImpositionController::document() const
{
    return m_document;
}
