#include "imposition/editors/AdvancedImpositionsController.h"

#include "imposition/editors/BookletImposition.h"
#include "imposition/editors/ImposedPagesList.h"
#include "imposition/editors/ImpositionExport.h"
#include "imposition/editors/ImpositionPreview.h"
#include "imposition/editors/StepRepeatRuleRow.h"
#include "imposition/editors/TemplateCommands.h"
#include "imposition/editors/TemplateForm.h"
#include "imposition/editors/TemplatePanels.h"

#include "app/services/AppServices.h"
#include "document/PDFVarnelDocument.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "imposition/StepRepeatRule.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Sheet.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString localized(const char* key)
{
    return plat::tr("Imposition", key);
}

std::shared_ptr<const plat::Formatter> lengthFormatter()
{
    if (VRL_AppServices* services = VRL_AppServices::shared())
        if (auto shared = services->sharedMetricsFormatter())
            return shared;
    static const auto points = std::make_shared<TQMetricsFormatter>(TQUnitPoints, 3, QString());
    return points;
}

QString defaultTemplatesFolder()
{
    const QString support = VRL_AppServices::applicationSupportDirectory();
    return support.isEmpty() ? QString() : QDir(support).filePath(QStringLiteral("PDF Varnel"));
}

// The form's fields by section, as the user reads them.
struct Section
{
    const char* title;
    QStringList prefixes;
};

QString fieldTitle(QString name)
{
    name.remove(QStringLiteral("TextField"));
    QString title;
    for (QChar c : name) {
        if (c.isUpper() && !title.isEmpty())
            title += QLatin1Char(' ');
        title += title.isEmpty() ? c.toUpper() : c.toLower();
    }
    return title + QLatin1Char(':');
}

constexpr const char* kRuleTypes[] = { "Page Ranges", "Each Page in Groups", "All Pages" };

} // namespace

VRL_AdvancedImpositionsController::VRL_AdvancedImpositionsController(
    PDFVarnelDocument* document, const QString& templatesFolder, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_file(templatesFolder.isEmpty() ? defaultTemplatesFolder() : templatesFolder,
          plat::Paths::resource(ImpositionTemplatesFile::fileName()))
{
    setObjectName(QStringLiteral("VRL_AdvancedImpositionsController"));
    setWindowTitle(localized("Imposition Templates"));
    m_rules = std::make_unique<VRL_StepRepeatRulesTable>(document ? document->undoManager() : nullptr,
        VRL_StepRepeatRulesTable::Hooks { [this] { updatePreview(); },
            [this](bool shown) {
                if (m_sequenceInfo)
                    m_sequenceInfo->setVisible(shown);
            } });
    buildControls();
    plat::NotificationCenter::defaultCenter().observeOnMain(
        this, TQDefaultUnitsChanged, nullptr, [this](const plat::Notification&) {
            setFocus();
            feedbackUserSettings();
        });
}

VRL_AdvancedImpositionsController::~VRL_AdvancedImpositionsController()
{
    VRL_ImposedPagesList::withdraw(m_document, m_imposed);
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void VRL_AdvancedImpositionsController::buildControls()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    top->addWidget(new QLabel(localized("Template:"), this));
    m_templatesPopup = new QComboBox(this);
    m_templatesPopup->setObjectName(QStringLiteral("templatesPopupButton"));
    m_templatesPopup->setMinimumWidth(220);
    connect(m_templatesPopup, &QComboBox::activated, this, [this](int index) { templateSelected(index); });
    top->addWidget(m_templatesPopup);
    auto* add = new QPushButton(localized("Add"), this);
    add->setObjectName(QStringLiteral("addTemplateButton"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { addImpositionLayout(); });
    top->addWidget(add);
    m_removeTemplate = new QPushButton(localized("Remove…"), this);
    m_removeTemplate->setObjectName(QStringLiteral("removeTemplateButton"));
    m_removeTemplate->setAutoDefault(false);
    connect(m_removeTemplate, &QPushButton::clicked, this, [this] { removeImpositionLayout(); });
    top->addWidget(m_removeTemplate);
    top->addStretch(1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);
    m_preview = new VRL_ImpositionPreview(split);
    m_preview->setMinimumSize(420, 480);
    connect(m_preview, &VRL_ImpositionPreview::pageSequenceEdited, this, [this] { relayout(); });
    split->addWidget(m_preview);
    auto* side = new QWidget(split);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(side);
    scroll->setWidgetResizable(true);
    QWidget* form = buildForm();
    scroll->setWidget(form);
    // The pane is as wide as the form with the scroll bar beside it, which
    // shows as soon as the form is taller than the pane: the form never
    // scrolls sideways.
    scroll->setMinimumWidth(std::max(440,
        form->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()
            + 2 * scroll->frameWidth()));
    sideLayout->addWidget(scroll, 3);
    sideLayout->addWidget(buildRules(), 1);
    split->addWidget(side);

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    // The message's place stays when it is hidden, so that Export and Done
    // keep their size at the right edge.
    QSizePolicy statusPolicy = m_status->sizePolicy();
    statusPolicy.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(statusPolicy);
    m_status->hide();
    bottom->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    m_progress->hide();
    bottom->addWidget(m_progress);
    m_exporter = new VRL_ImpositionExport(
        this, m_status, m_progress, localized("The imposed document could not be exported."));
    m_exporter->setEditingEnabled([this](bool enabled) {
        m_done->setEnabled(enabled);
        m_export->setEnabled(enabled);
    });
    connect(m_exporter, &VRL_ImpositionExport::ended, this, &VRL_AdvancedImpositionsController::writeEnded);
    m_export = new QPushButton(localized("Export…"), this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, [this] { exportImposition(); });
    bottom->addWidget(m_export);
    m_done = new QPushButton(localized("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, [this] { dismiss(); });
    bottom->addWidget(m_done);
}

QWidget* VRL_AdvancedImpositionsController::buildForm()
{
    auto* form = new QWidget(this);
    auto* layout = new QFormLayout(form);
    for (const TemplateForm::Field& field : TemplateForm::textFields()) {
        QLineEdit* edit = nullptr;
        if (field.kind == TemplateForm::Kind::Length) {
            auto* metrics = new TQMetricsTextField(form);
            metrics->setFormatter(lengthFormatter());
            edit = metrics;
        } else {
            edit = new QLineEdit(form);
        }
        edit->setObjectName(field.name);
        const QString name = field.name;
        // Each field waits for its own pause in typing.
        connect(edit, &QLineEdit::textEdited, this, [this, name] { fieldEdited(name); });
        connect(edit, &QLineEdit::editingFinished, this, [this, name] {
            if (QTimer* t = m_pending.value(name); t && t->isActive()) {
                t->stop();
                controlTextAction(name);
            }
        });
        m_fields.insert(name, edit);
        layout->addRow(fieldTitle(name), edit);
    }
    for (const TemplateForm::CheckBox& box : TemplateForm::checkBoxes()) {
        QString title = box.name;
        title.remove(QStringLiteral("CheckBox"));
        auto* check = new QCheckBox(fieldTitle(title).chopped(1), form);
        check->setObjectName(box.name);
        const auto apply = box.apply;
        const bool special2x2 = box.name == QLatin1String("special2x2UpCheckBox");
        connect(check, &QCheckBox::toggled, this, [this, apply, special2x2](bool on) {
            if (m_filling || !m_selected)
                return;
            if (special2x2) {
                // The special layout brings its own grid and sequences.
                TemplateCommands::activateSpecial2x2Up(*m_selected, on);
                updatePreview();
                return;
            }
            apply(*m_selected, on);
            relayout();
        });
        m_checkBoxes.insert(box.name, check);
        layout->addRow(QString(), check);
    }
    for (const TemplateForm::Choice& choice : TemplateForm::choices()) {
        auto* popup = new QComboBox(form);
        popup->setObjectName(choice.name);
        for (const QString& item : choice.items)
            popup->addItem(plat::tr(QStringLiteral("Imposition"), item));
        const auto apply = choice.apply;
        connect(popup, &QComboBox::activated, this, [this, apply](int index) {
            if (!m_selected)
                return;
            apply(*m_selected, index);
            relayout();
        });
        m_choices.insert(choice.name, popup);
        QString title = choice.name;
        layout->addRow(fieldTitle(title.remove(QStringLiteral("PopupButton"))), popup);
    }
    m_bindingOptions = new QComboBox(form);
    m_bindingOptions->setObjectName(QStringLiteral("bindingOptionsPopupButton"));
    for (const char* item : { "", "Saddle Stitch - Stackable", "Saddle Stitch - Duplicated",
             "Perfect Bind - Stackable", "Perfect Bind - Duplicated", "", "", "(LR)", "(RL)", "(D)", "(A)" })
        m_bindingOptions->addItem(localized(item));
    m_bindingOptions->insertSeparator(5);
    m_bindingOptions->removeItem(6);
    for (int i : { 0, 6 })
        m_bindingOptions->setItemData(i, 0, Qt::UserRole - 1);
    connect(m_bindingOptions, &QComboBox::activated, this, [this](int index) {
        if (!m_selected)
            return;
        TemplateCommands::bindingOptionChosen(*m_selected, index);
        updatePreview();
    });
    layout->addRow(localized("Binding:"), m_bindingOptions);
    auto* positions = new QWidget(form);
    auto* grid = new QGridLayout(positions);
    grid->setContentsMargins(0, 0, 0, 0);
    // Bits 0-11 clockwise from the top left, placed round a square.
    static const QPoint cells[12] = { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 3, 4 },
        { 2, 4 }, { 1, 4 }, { 0, 3 }, { 0, 2 }, { 0, 1 } };
    for (int bit = 0; bit < 12; ++bit) {
        auto* check = new QCheckBox(positions);
        check->setObjectName(TemplateForm::registrationPositionCheckBoxes().at(bit));
        check->setToolTip(fieldTitle(check->objectName().remove(QStringLiteral("CheckBox"))).chopped(1));
        connect(check, &QCheckBox::toggled, this, [this, bit](bool on) {
            if (m_filling || !m_selected)
                return;
            const quint64 mask = quint64(1) << bit;
            const quint64 marks = m_selected->drawnRegistrationMarks();
            m_selected->setDrawnRegistrationMarks(on ? marks | mask : marks & ~mask);
            relayout();
        });
        grid->addWidget(check, cells[bit].y(), cells[bit].x());
        m_positions.append(check);
    }
    layout->addRow(localized("Registration Mark Positions:"), positions);
    buildTools(form, layout);
    return form;
}

void VRL_AdvancedImpositionsController::buildTools(QWidget* form, QFormLayout* layout)
{
    auto* tools = new QWidget(form);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    auto* sizes = new QToolButton(tools);
    sizes->setObjectName(QStringLiteral("defaultSheetSizeChoicesButton"));
    sizes->setText(localized("Sheet Size"));
    sizes->setPopupMode(QToolButton::InstantPopup);
    sizes->setMenu(TemplatePanels::sheetSizeMenu(sizes, [this](qint64 tag) { sheetSizeSelected(tag); }));
    row->addWidget(sizes);
    auto* thickness = new QPushButton(localized("Sheet Thickness…"), tools);
    thickness->setObjectName(QStringLiteral("sheetThicknessCalculatorButton"));
    thickness->setAutoDefault(false);
    connect(thickness, &QPushButton::clicked, this, [this] { showSheetThicknessCalculator(); });
    row->addWidget(thickness);
    auto* creep = new QPushButton(localized("Creep Indexes…"), tools);
    creep->setObjectName(QStringLiteral("customCreepIndexesButton"));
    creep->setAutoDefault(false);
    connect(creep, &QPushButton::clicked, this, [this] { showCustomCreepIndexesEditor(); });
    row->addWidget(creep);
    row->addStretch(1);
    layout->addRow(QString(), tools);

    // Colour wells: the frames' and marks' colours, then each square of the bars.
    using Get = std::function<QColor(const VRL_ImpositionTemplate&)>;
    using Set = std::function<void(VRL_ImpositionTemplate&, const QColor&)>;
    auto well = [this](QWidget* parent, const QString& name, Get get, Set set) {
        auto* w = new plat::ColorWell(parent);
        w->setObjectName(name);
        connect(w, &plat::ColorWell::colorChanged, this, [this, set](const QColor& color) {
            if (m_filling || !m_selected || isWriting())
                return;
            set(*m_selected, color);
            relayout();
        });
        m_wells.append({ w, std::move(get) });
        return w;
    };
    const struct
    {
        const char* name;
        const char* title;
        QColor (VRL_ImpositionTemplate::*get)() const;
        void (VRL_ImpositionTemplate::*set)(const QColor&);
    } plain[] = {
        { "slotFrameColorWell", "Slot Frame Color:", &VRL_ImpositionTemplate::slotFrameColor,
            &VRL_ImpositionTemplate::setSlotFrameColor },
        { "pageFrameColorWell", "Page Frame Color:", &VRL_ImpositionTemplate::pageFrameColor,
            &VRL_ImpositionTemplate::setPageFrameColor },
        { "bleedMarksColorWell", "Bleed Marks Color:", &VRL_ImpositionTemplate::bleedMarkColor,
            &VRL_ImpositionTemplate::setBleedMarkColor },
        { "trimMarksColorWell", "Trim Marks Color:", &VRL_ImpositionTemplate::trimMarkColor,
            &VRL_ImpositionTemplate::setTrimMarkColor },
        { "registrationMarksColorWell",
            "Registration Marks Color:", &VRL_ImpositionTemplate::registrationMarkColor,
            &VRL_ImpositionTemplate::setRegistrationMarkColor },
    };
    for (const auto& p : plain) {
        const auto get = p.get;
        const auto set = p.set;
        layout->addRow(localized(p.title),
            well(
                form, QString::fromLatin1(p.name),
                [get](const VRL_ImpositionTemplate& t) { return (t.*get)(); },
                [set](VRL_ImpositionTemplate& t, const QColor& c) { (t.*set)(c); }));
    }
    for (const int base : { 1000, 2000 }) {
        auto* bar = new QWidget(form);
        auto* cells = new QHBoxLayout(bar);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(2);
        const int count = base == 1000 ? 12 : 11;
        for (int i = 0; i < count; ++i) {
            const int tag = base + i;
            plat::ColorWell* w = well(
                bar,
                (base == 1000 ? QStringLiteral("colorBarColorWell%1") : QStringLiteral("grayBarColorWell%1"))
                    .arg(i),
                [tag](const VRL_ImpositionTemplate& t) {
                    const QList<QColor>& colors = tag < 2000 ? t.colorBarColors() : t.grayBarColors();
                    const int at = tag < 2000 ? tag - 1000 : tag - 2000;
                    return at < colors.size() ? colors[at] : QColor();
                },
                [tag](VRL_ImpositionTemplate& t, const QColor& c) {
                    TemplateCommands::setBarColor(t, tag, c);
                });
            w->setTag(tag);
            w->setFixedSize(22, 18);
            cells->addWidget(w);
        }
        cells->addStretch(1);
        layout->addRow(base == 1000 ? localized("Color Bar:") : localized("Gray Bar:"), bar);
    }
}

void VRL_AdvancedImpositionsController::sheetSizeSelected(qint64 tag)
{
    if (!m_selected || isWriting())
        return;
    const QSizeF size = TemplateCommands::sheetSizeForTag(tag);
    m_selected->willChangeValueForKey(QStringLiteral("sheetWidth"));
    m_selected->willChangeValueForKey(QStringLiteral("sheetHeight"));
    m_selected->setSheetSize(size);
    m_selected->didChangeValueForKey(QStringLiteral("sheetWidth"));
    m_selected->didChangeValueForKey(QStringLiteral("sheetHeight"));
    updatePreview();
}

void VRL_AdvancedImpositionsController::showSheetThicknessCalculator()
{
    if (!m_selected || isWriting())
        return;
    auto* panel = new VRL_SheetThicknessCalculator(lengthFormatter(), this);
    plat::Sheet::begin(
        panel, this, [self = QPointer<VRL_AdvancedImpositionsController>(this), panel](int code) {
            if (!self || !self->m_selected || code != plat::Sheet::OK)
                return;
            self->m_selected->setSheetThickness(panel->sheetThickness());
            self->updatePreview();
        });
}

void VRL_AdvancedImpositionsController::showCustomCreepIndexesEditor()
{
    if (!m_selected || isWriting())
        return;
    auto* panel = new VRL_CreepIndexesEditor(*m_selected, this);
    // The template shown when the editor opened gets the steps.
    plat::Sheet::begin(panel, this,
        [self = QPointer<VRL_AdvancedImpositionsController>(this), panel, t = m_selected](int code) {
            if (!self || code != plat::Sheet::OK)
                return;
            panel->extractSlotCreepIndexes(*t);
            self->updatePreview();
        });
}

QWidget* VRL_AdvancedImpositionsController::buildRules()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sequenceInfo = new QLabel(localized("Double-click a slot in the preview to set its place in the page "
                                          "sequence, or add step and repeat rules."),
        box);
    m_sequenceInfo->setObjectName(QStringLiteral("pageDistributionEditingInfoText"));
    m_sequenceInfo->setWordWrap(true);
    layout->addWidget(m_sequenceInfo);
    m_rulesView = new QTableWidget(0, 4, box);
    m_rulesView->setObjectName(QStringLiteral("stepRepeatSubviewTableView"));
    m_rulesView->setHorizontalHeaderLabels(
        { localized("Rule"), localized("Pages"), localized("Amount"), QString() });
    m_rulesView->horizontalHeader()->setStretchLastSection(true);
    m_rulesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rulesView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_rulesView, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_rulesView->selectionModel()->selectedRows();
        m_rules->setSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
    });
    layout->addWidget(m_rulesView);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* add = new QPushButton(QStringLiteral("+"), box);
    add->setObjectName(QStringLiteral("stepRepeatAddRowButton"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { m_rules->addRule(); });
    buttons->addWidget(add);
    m_removeRule = new QPushButton(QStringLiteral("−"), box);
    m_removeRule->setObjectName(QStringLiteral("stepRepeatRemoveRowButton"));
    m_removeRule->setAutoDefault(false);
    connect(m_removeRule, &QPushButton::clicked, this, [this] { m_rules->removeRule(); });
    buttons->addWidget(m_removeRule);
    buttons->addStretch(1);
    return box;
}

void VRL_AdvancedImpositionsController::refreshRules()
{
    const QSignalBlocker block(m_rulesView);
    m_rulesView->setRowCount(m_rules->rowCount());
    for (int row = 0; row < m_rules->rowCount(); ++row) {
        const std::shared_ptr<VRL_StepRepeatRule> rule = m_rules->ruleAt(row);
        auto* type = new QComboBox(m_rulesView);
        for (const char* t : kRuleTypes)
            type->addItem(localized(t));
        type->setCurrentIndex(std::clamp(int(rule->ruleType()), 0, 2));
        connect(type, &QComboBox::activated, this,
            [rule](int index) { StepRepeatRuleRow::changeRuleType(*rule, index); });
        m_rulesView->setCellWidget(row, 0, type);

        QStringList shown;
        for (const plat::StringRange& r : rule->pageRanges())
            shown << StepRepeatRuleRow::displayString(r);
        auto* pages = new QLineEdit(shown.join(QStringLiteral(", ")), m_rulesView);
        pages->setEnabled(rule->ruleType() != 2);
        connect(pages, &QLineEdit::editingFinished, this, [this, rule, pages] {
            QList<plat::StringRange> ranges;
            for (const QString& token : pages->text().split(
                     QRegularExpression(QStringLiteral("[,\\s;:'./\\\\|]+")), Qt::SkipEmptyParts)) {
                const auto range = StepRepeatRuleRow::rangeForToken(token, rule->ruleType());
                if (!range
                    || !StepRepeatRuleRow::acceptTokens({ *range }, rule->ruleType(), int(ranges.size()))) {
                    showMessage(localized("“%1” is no page range.").arg(token));
                    continue;
                }
                ranges.append(*range);
            }
            rule->setPageRanges(ranges);
        });
        m_rulesView->setCellWidget(row, 1, pages);

        auto* amount = new QLineEdit(QString::number(rule->distributionAmount()), m_rulesView);
        connect(amount, &QLineEdit::editingFinished, this, [this, rule, amount] {
            if (!StepRepeatRuleRow::setAmountFromText(*rule, amount->text()))
                showMessage(localized("Enter a whole number from 0 to %1.")
                                .arg(VRL_StepRepeatRule::kMaxDistributionAmount));
        });
        m_rulesView->setCellWidget(row, 2, amount);

        auto* unit = new QComboBox(m_rulesView);
        unit->addItem(StepRepeatRuleRow::unitLabel(0, qint64(rule->distributionAmount())));
        unit->addItem(StepRepeatRuleRow::unitLabel(1, qint64(rule->distributionAmount())));
        unit->setCurrentIndex(std::clamp(int(rule->distributionType()), 0, 1));
        // Filling sheets is for page ranges only.
        unit->setItemData(1, rule->ruleType() == 0 ? QVariant() : QVariant(0), Qt::UserRole - 1);
        connect(unit, &QComboBox::activated, this, [rule](int index) { rule->setDistributionType(index); });
        m_rulesView->setCellWidget(row, 3, unit);
    }
    m_removeRule->setEnabled(m_rules->removeEnabled());
    m_sequenceInfo->setVisible(!m_selected || !m_selected->stepAndRepeat());
}

void VRL_AdvancedImpositionsController::show()
{
    const ImpositionTemplatesRead read = m_file.read();
    m_templates = read.templates;
    if (m_templates.isEmpty()) {
        m_templates.append(ImpositionTemplatesFile::sampleTemplate());
        saveChanges();
    }
    if (m_document)
        if (auto pdf = m_document->sourcePDFDocument())
            m_imposed->setSourceDocument(ImpositionSource::fromDocument(pdf));
    m_imposed->setDrawsPageIndex(true);
    QWidget* window = m_document ? m_document->windowForSheet() : nullptr;
    plat::Sheet::begin(
        this, window,
        [self = QPointer<VRL_AdvancedImpositionsController>(this)](int) {
            if (self)
                self->panelDidEnd();
        },
        plat::Sheet::Ownership::DeleteOnEnd);
    selectTemplate(m_templates.first());
    m_preview->setDocument(m_imposed.get());
    VRL_ImposedPagesList::publish(m_document, m_imposed, m_preview);
    if (!read.messages.isEmpty())
        showMessage(read.messages.join(QLatin1Char('\n')));
}

void VRL_AdvancedImpositionsController::selectTemplate(std::shared_ptr<VRL_ImpositionTemplate> t)
{
    m_selected = std::move(t);
    m_imposed->setImpositionTemplate(m_selected);
    m_imposed->setDrawsPageIndex(m_selected && !m_selected->stepAndRepeat());
    // Another template lists its own rules.
    m_rules->setTemplate(m_selected, m_imposed.get());
    refreshPopupButton();
    updatePreview();
}

void VRL_AdvancedImpositionsController::refreshPopupButton()
{
    const QSignalBlocker block(m_templatesPopup);
    m_templatesPopup->clear();
    for (const auto& t : m_templates)
        m_templatesPopup->addItem(t->name());
    m_templatesPopup->setCurrentIndex(int(m_templates.indexOf(m_selected)));
    m_removeTemplate->setEnabled(m_templates.size() > 1);
}

void VRL_AdvancedImpositionsController::addImpositionLayout()
{
    auto t = std::make_shared<VRL_ImpositionTemplate>();
    t->setName(localized("<New Template - Change my name>"));
    m_templates.append(t);
    saveChanges();
    selectTemplate(t);
}

void VRL_AdvancedImpositionsController::removeImpositionLayout()
{
    if (m_templates.size() <= 1)
        return;
    auto* alert = new plat::Alert(this);
    alert->setAlertStyle(plat::Alert::Style::Informational);
    alert->setMessageText(localized("Do you really want to remove the current template?"));
    alert->setInformativeText(localized("Removing a template is not undoable.\n"));
    alert->addButton(localized("Remove"));
    alert->addButton(localized("Cancel"));
    alert->beginSheet(this, [self = QPointer<VRL_AdvancedImpositionsController>(this), alert](int code) {
        alert->deleteLater();
        if (!self || code != plat::Sheet::FirstButton || self->m_templates.size() <= 1)
            return;
        self->m_templates.removeAll(self->m_selected);
        self->saveChanges();
        self->selectTemplate(self->m_templates.first());
    });
}

void VRL_AdvancedImpositionsController::templateSelected(int index)
{
    if (index >= 0 && index < m_templates.size())
        selectTemplate(m_templates.at(index));
}

void VRL_AdvancedImpositionsController::feedbackUserSettings()
{
    if (!m_selected)
        return;
    m_filling = true;
    for (const TemplateForm::Field& field : TemplateForm::textFields()) {
        QLineEdit* edit = m_fields.value(field.name);
        // A field still waiting to apply what the user typed keeps it.
        if (!edit || (m_pending.value(field.name, nullptr) && m_pending.value(field.name)->isActive()))
            continue;
        if (auto* metrics = qobject_cast<TQMetricsTextField*>(edit))
            metrics->setValue(field.value(*m_selected));
        else
            edit->setText(field.value(*m_selected).toString());
    }
    for (const TemplateForm::CheckBox& box : TemplateForm::checkBoxes())
        if (QCheckBox* check = m_checkBoxes.value(box.name))
            check->setChecked(box.value(*m_selected));
    for (const TemplateForm::Choice& choice : TemplateForm::choices())
        if (QComboBox* popup = m_choices.value(choice.name))
            popup->setCurrentIndex(
                choice.value(*m_selected) < popup->count() ? choice.value(*m_selected) : -1);
    m_bindingOptions->setItemText(0, TemplateCommands::bindingStatusText(*m_selected));
    m_bindingOptions->setCurrentIndex(0);
    for (int bit = 0; bit < m_positions.size(); ++bit)
        m_positions[bit]->setChecked(m_selected->drawnRegistrationMarks() & (quint64(1) << bit));
    for (const auto& [well, color] : m_wells)
        well->setColor(color(*m_selected));
    m_filling = false;
    refreshRules();
    m_preview->layoutDocumentView();
}

void VRL_AdvancedImpositionsController::fieldEdited(const QString& fieldName)
{
    QTimer* timer = m_pending.value(fieldName);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(kCoalescingDelayMs);
        connect(timer, &QTimer::timeout, this, [this, fieldName] { controlTextAction(fieldName); });
        m_pending.insert(fieldName, timer);
    }
    timer->start();
}

void VRL_AdvancedImpositionsController::controlTextAction(const QString& fieldName)
{
    QLineEdit* edit = m_fields.value(fieldName);
    const TemplateForm::Field* field = TemplateForm::textField(fieldName);
    if (!edit || !field || !m_selected)
        return;
    QVariant value = edit->text();
    if (auto* metrics = qobject_cast<TQMetricsTextField*>(edit)) {
        QString error;
        if (!metrics->formatter() || !metrics->formatter()->valueForString(edit->text(), &value, &error)) {
            showMessage(error.isEmpty() ? localized("Enter a length.") : error);
            return;
        }
    } else if (field->kind == TemplateForm::Kind::Number) {
        bool ok = false;
        const double number = QLocale().toDouble(edit->text(), &ok);
        if (!ok) {
            showMessage(localized("Enter a number."));
            return;
        }
        value = number;
    }
    const ImpositionStatus status = field->apply(*m_selected, value);
    if (!status.ok()) {
        showMessage(status.error);
        edit->setText(field->value(*m_selected).toString());
        return;
    }
    if (field->kind == TemplateForm::Kind::Text) {
        refreshPopupButton();
        saveChanges();
    }
    relayout();
}

void VRL_AdvancedImpositionsController::relayout()
{
    const ImpositionStatus status = m_imposed->layoutImposition();
    if (!isWriting()) {
        m_status->setVisible(!status.ok());
        m_status->setText(status.error);
    }
    m_preview->layoutDocumentView();
    VRL_ImposedPagesList::laidOut(m_document, m_imposed);
}

void VRL_AdvancedImpositionsController::updatePreview()
{
    relayout();
    feedbackUserSettings();
}

void VRL_AdvancedImpositionsController::saveChanges()
{
    const ImpositionStatus status = m_file.write(m_templates);
    if (!status.ok())
        showMessage(status.error);
}

void VRL_AdvancedImpositionsController::showMessage(const QString& message)
{
    if (message.isEmpty())
        return;
    m_status->setText(message);
    m_status->show();
}

void VRL_AdvancedImpositionsController::dismiss()
{
    if (isWriting())
        return;
    setFocus();
    // What was typed and still waits is applied before the sheet ends.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.value()->isActive()) {
            it.value()->stop();
            controlTextAction(it.key());
        }
    plat::Sheet::end(this, plat::Sheet::OK);
}

void VRL_AdvancedImpositionsController::panelDidEnd()
{
    saveChanges();
    VRL_ImposedPagesList::withdraw(m_document, m_imposed);
    m_preview->setDocument(nullptr);
}

// ---- export

QString VRL_AdvancedImpositionsController::proposedFileName(
    const QString& baseName, const QString& templateName)
{
    const QString base = baseName.isEmpty() ? localized("Untitled") : baseName;
    return base + BookletImposition::fillFormat(localized(" (%@)"), QStringLiteral("%@"), { templateName })
        + QStringLiteral(".pdf");
}

void VRL_AdvancedImpositionsController::exportImposition()
{
    if (!m_selected)
        return;
    QString base;
    if (m_document && !m_document->fileUrl().isEmpty())
        base = QFileInfo(m_document->fileUrl().toLocalFile()).completeBaseName();
    m_exporter->setOwner(m_document);
    m_exporter->askAndWrite(m_imposed.get(), proposedFileName(base, m_selected->name()));
}

void VRL_AdvancedImpositionsController::writeTo(const QString& path)
{
    m_exporter->setOwner(m_document);
    m_exporter->write(*m_imposed, path);
}

bool VRL_AdvancedImpositionsController::isWriting() const
{
    return m_exporter->isWriting();
}

QString VRL_AdvancedImpositionsController::statusText() const
{
    return m_exporter->statusText();
}

PDFVarnelDocument* VRL_AdvancedImpositionsController::varnelDocument() const
{
    return m_document;
}
