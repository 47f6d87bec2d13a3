// The template editor's form: its fields, check boxes, pop-ups, binding
// options, registration-mark positions, tools and colour wells. Each control
// changes the selected template through changeTemplate(), one undo step each.
#include "imposition/editors/AdvancedImpositionsController.h"

#include "imposition/editors/EditorSupport.h"
#include "imposition/editors/TemplateCommands.h"
#include "imposition/editors/TemplateForm.h"
#include "imposition/editors/TemplatePanels.h"

#include "foundation/widgets/MetricsTextField.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using ImpositionEditor::lengthFormatter;
using ImpositionEditor::localized;

// Each builder appends its rows to the same layout, so the order of the calls is the order of the
// rows. The controls start without values. Most builders register theirs in a member such as
// m_fields or m_wells, and feedbackUserSettings() fills them from there once a template is
// selected.
QWidget* VRL_AdvancedImpositionsController::buildForm()
{
    auto* form = new QWidget(this);
    auto* layout = new QFormLayout(form);
    buildFields(form, layout);
    buildCheckBoxes(form, layout);
    buildChoices(form, layout);
    buildBindingOptions(form, layout);
    buildRegistrationPositions(form, layout);
    buildTools(form, layout);
    buildColorWells(form, layout);
    return form;
}

void VRL_AdvancedImpositionsController::buildFields(QWidget* form, QFormLayout* layout)
{
    // One name serves as the widget's object name, the key in m_fields and m_pending and the
    // argument of controlTextAction(), so names must be unique within the table.
    for (const TemplateForm::Field& field : TemplateForm::textFields()) {
        QLineEdit* edit = nullptr;
        if (field.kind == TemplateForm::Kind::Length) {
            auto* metrics = new TQMetricsTextField(form);
            metrics->setFormatter(lengthFormatter());
            // Text the field refuses on Return (a length past the bounds of
            // every field) is refused with the reason, not in silence.
            const QString name = field.name;
            connect(metrics, &plat::FormattedLineEdit::invalidInput, this,
                [this, name](const QString& typed, const QString&) {
                    // The timer is stopped because the refusal settles this edit. Left running, it
                    // would apply the field's text a second time after the value had been put
                    // back.
                    if (QTimer* t = m_pending.value(name))
                        t->stop();
                    // The refused text is passed along, since the field may no longer hold it.
                    // controlTextAction() parses it to find the reason to show.
                    controlTextAction(name, typed);
                });
            edit = metrics;
        } else {
            edit = new QLineEdit(form);
        }
        edit->setObjectName(field.name);
        const QString name = field.name;
        // Each field waits for its own pause in typing.
        connect(edit, &QLineEdit::textEdited, this, [this, name] { fieldEdited(name); });
        // Qt sends this on Return and on loss of focus, also when nothing was typed. Only a field
        // with a running timer is applied, so tabbing through the form records no steps and does
        // not replace a stored value by its rounded display.
        connect(edit, &QLineEdit::editingFinished, this, [this, name] {
            if (QTimer* t = m_pending.value(name); t && t->isActive()) {
                t->stop();
                controlTextAction(name);
            }
        });
        m_fields.insert(name, edit);
        layout->addRow(localized(field.title), edit);
    }
}

void VRL_AdvancedImpositionsController::buildCheckBoxes(QWidget* form, QFormLayout* layout)
{
    for (const TemplateForm::CheckBox& box : TemplateForm::checkBoxes()) {
        auto* check = new QCheckBox(localized(box.title), form);
        check->setObjectName(box.name);
        const auto apply = box.apply;
        const bool special2x2 = box.name == QLatin1String("special2x2UpCheckBox");
        // toggled is also sent when feedbackUserSettings() sets the box. changeTemplate() drops
        // those calls through m_filling, so the handler needs no test of its own.
        connect(check, &QCheckBox::toggled, this, [this, apply, special2x2](bool on) {
            if (special2x2) {
                // The special layout brings its own grid and sequences.
                changeTemplate(
                    [on](VRL_ImpositionTemplate& t) { TemplateCommands::activateSpecial2x2Up(t, on); }, true);
                return;
            }
            // Only this box's setting changes, so the form is not refilled, unlike the special
            // layout above.
            changeTemplate([apply, on](VRL_ImpositionTemplate& t) { apply(t, on); });
        });
        m_checkBoxes.insert(box.name, check);
        layout->addRow(QString(), check);
    }
}

void VRL_AdvancedImpositionsController::buildChoices(QWidget* form, QFormLayout* layout)
{
    for (const TemplateForm::Choice& choice : TemplateForm::choices()) {
        auto* popup = new QComboBox(form);
        popup->setObjectName(choice.name);
        // The index of an item is the value handed to apply, and feedbackUserSettings() uses the
        // stored value as the index. The order of the items is therefore part of the setting's
        // meaning and must not change on its own.
        for (const QString& item : choice.items)
            popup->addItem(localized(item.toUtf8().constData()));
        const auto apply = choice.apply;
        // Qt sends activated even when the user picks the entry already shown, and that records a
        // step too.
        connect(popup, &QComboBox::activated, this, [this, apply](int index) {
            changeTemplate([apply, index](VRL_ImpositionTemplate& t) { apply(t, index); });
        });
        m_choices.insert(choice.name, popup);
        layout->addRow(localized(choice.title), popup);
    }
}

void VRL_AdvancedImpositionsController::buildBindingOptions(QWidget* form, QFormLayout* layout)
{
    // This pop-up works as a menu: entry 0 carries the text of the present binding, and the other
    // entries are commands handed to bindingOptionChosen() by their index. Moving an entry would
    // run another command.
    m_bindingOptions = new QComboBox(form);
    m_bindingOptions->setObjectName(QStringLiteral("bindingOptionsPopupButton"));
    for (const char* item : { "", "Saddle Stitch - Stackable", "Saddle Stitch - Duplicated",
             "Perfect Bind - Stackable", "Perfect Bind - Duplicated", "", "", "(LR)", "(RL)", "(D)", "(A)" })
        m_bindingOptions->addItem(localized(item));
    // The separator goes in at 5 and pushes the two empty entries to 6 and 7. Removing 6 leaves
    // one of them and brings "(LR)" back to 7, its place in the list above, so entries 7 to 10
    // keep their numbers.
    m_bindingOptions->insertSeparator(5);
    m_bindingOptions->removeItem(6);
    // Qt::UserRole - 1 is the role under which the combo box's standard model keeps an item's
    // flags. Setting it to 0 clears them, so the status line and the empty entry after the
    // separator are shown but cannot be chosen.
    for (int i : { 0, 6 })
        m_bindingOptions->setItemData(i, 0, Qt::UserRole - 1);
    connect(m_bindingOptions, &QComboBox::activated, this, [this](int index) {
        // The full update matters here: its refill writes the new binding into entry 0 and makes
        // that entry current again. Without it the pop-up would stay on the command just chosen.
        changeTemplate(
            [index](VRL_ImpositionTemplate& t) { TemplateCommands::bindingOptionChosen(t, index); }, true);
    });
    layout->addRow(localized("Binding:"), m_bindingOptions);
}

void VRL_AdvancedImpositionsController::buildRegistrationPositions(QWidget* form, QFormLayout* layout)
{
    // The titles, the cells below and the names from registrationPositionCheckBoxes() all run in
    // bit order. Changing the order of one alone would name or place a box for another mark.
    static const char* const titles[12]
        = { "Top Left", "Top Centre", "Top Right", "Right Top", "Right Centre", "Right Bottom",
              "Bottom Right", "Bottom Centre", "Bottom Left", "Left Bottom", "Left Centre", "Left Top" };
    auto* positions = new QWidget(form);
    auto* grid = new QGridLayout(positions);
    grid->setContentsMargins(0, 0, 0, 0);
    // Bits 0-11 clockwise from the top left, placed round a square.
    static const QPoint cells[12] = { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 3, 4 },
        { 2, 4 }, { 1, 4 }, { 0, 3 }, { 0, 2 }, { 0, 1 } };
    for (int bit = 0; bit < 12; ++bit) {
        auto* check = new QCheckBox(positions);
        check->setObjectName(TemplateForm::registrationPositionCheckBoxes().at(bit));
        check->setToolTip(localized(titles[bit]));
        connect(check, &QCheckBox::toggled, this, [this, bit](bool on) {
            changeTemplate([bit, on](VRL_ImpositionTemplate& t) {
                // Only this box's bit is touched. For bit 3 the mask is 8: marks of 5 become 13
                // when the box is checked and 5 again when it is cleared. Bits above 11 are kept
                // as they are.
                const quint64 mask = quint64(1) << bit;
                const quint64 marks = t.drawnRegistrationMarks();
                t.setDrawnRegistrationMarks(on ? marks | mask : marks & ~mask);
            });
        });
        // The cells hold column and row, while addWidget() takes the row first, hence y before x.
        // Bit 3, "Right Top", at { 4, 1 } lands in row 1, column 4.
        grid->addWidget(check, cells[bit].y(), cells[bit].x());
        // Appended in bit order, because feedbackUserSettings() uses the index in this list as the
        // bit number.
        m_positions.append(check);
    }
    layout->addRow(localized("Registration Mark Positions:"), positions);
}

// These three buttons show no setting of the template, so none of them is registered for the
// refill.
void VRL_AdvancedImpositionsController::buildTools(QWidget* form, QFormLayout* layout)
{
    auto* tools = new QWidget(form);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    auto* sizes = new QToolButton(tools);
    sizes->setObjectName(QStringLiteral("defaultSheetSizeChoicesButton"));
    sizes->setText(localized("Sheet Size"));
    sizes->setPopupMode(QToolButton::InstantPopup);
    // The menu reports a choice by its tag; sheetSizeSelected() turns the tag into a size and
    // checks it against the margins.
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
}

void VRL_AdvancedImpositionsController::buildColorWells(QWidget* form, QFormLayout* layout)
{
    using Get = std::function<QColor(const VRL_ImpositionTemplate&)>;
    using Set = std::function<void(VRL_ImpositionTemplate&, const QColor&)>;
    // Ties a colour well to the template in both directions: the setter runs inside
    // changeTemplate() when the well reports a colour, and the getter goes into m_wells for the
    // refill. Each colorChanged that gets through is one undo step.
    auto well = [this](QWidget* parent, const QString& name, Get get, Set set) {
        auto* w = new plat::ColorWell(parent);
        w->setObjectName(name);
        connect(w, &plat::ColorWell::colorChanged, this, [this, set](const QColor& color) {
            changeTemplate([set, color](VRL_ImpositionTemplate& t) { set(t, color); });
        });
        m_wells.append({ w, std::move(get) });
        return w;
    };
    // The frames' and marks' colours...
    const struct
    {
        const char* name;
        const char* title;
        QColor (VRL_ImpositionTemplate::*get)() const;
        void (VRL_ImpositionTemplate::*set)(const QColor&);
    } plain[] = {
        { "slotFrameColorWell", "Slot Frame Colour:", &VRL_ImpositionTemplate::slotFrameColor,
            &VRL_ImpositionTemplate::setSlotFrameColor },
        { "pageFrameColorWell", "Page Frame Colour:", &VRL_ImpositionTemplate::pageFrameColor,
            &VRL_ImpositionTemplate::setPageFrameColor },
        { "bleedMarksColorWell", "Bleed Marks Colour:", &VRL_ImpositionTemplate::bleedMarkColor,
            &VRL_ImpositionTemplate::setBleedMarkColor },
        { "trimMarksColorWell", "Trim Marks Colour:", &VRL_ImpositionTemplate::trimMarkColor,
            &VRL_ImpositionTemplate::setTrimMarkColor },
        { "registrationMarksColorWell",
            "Registration Marks Colour:", &VRL_ImpositionTemplate::registrationMarkColor,
            &VRL_ImpositionTemplate::setRegistrationMarkColor },
    };
    for (const auto& p : plain) {
        // The two pointers are copied out of the table because the lambdas made from them live as
        // long as the wells, while the table is gone when this method returns.
        const auto get = p.get;
        const auto set = p.set;
        layout->addRow(localized(p.title),
            well(
                form, QString::fromLatin1(p.name),
                [get](const VRL_ImpositionTemplate& t) { return (t.*get)(); },
                [set](VRL_ImpositionTemplate& t, const QColor& c) { (t.*set)(c); }));
    }
    // ...then each square of the bars.
    for (const int base : { 1000, 2000 }) {
        auto* bar = new QWidget(form);
        auto* cells = new QHBoxLayout(bar);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(2);
        // There must be one well for each bar colour the user can edit: 12 for the colour bar and
        // 11 for the grey one.
        const int count = base == 1000 ? 12 : 11;
        for (int i = 0; i < count; ++i) {
            // The tag carries both the bar and the place in it: 1000 to 1011 are the colour
            // squares and 2000 to 2010 the grey ones, so 2003 is grey square 3. The getter below
            // and setBarColor() receive the same tag, so the two ranges must not overlap.
            const int tag = base + i;
            plat::ColorWell* w = well(
                bar,
                (base == 1000 ? QStringLiteral("colorBarColorWell%1") : QStringLiteral("grayBarColorWell%1"))
                    .arg(i),
                [tag](const VRL_ImpositionTemplate& t) {
                    const QList<QColor>& colors = tag < 2000 ? t.colorBarColors() : t.grayBarColors();
                    const int at = tag < 2000 ? tag - 1000 : tag - 2000;
                    // A template may hold fewer colours than there are wells; the wells past its
                    // end get an invalid colour instead of reading beyond the list.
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
        layout->addRow(base == 1000 ? localized("Colour Bar:") : localized("Grey Bar:"), bar);
    }
}

void VRL_AdvancedImpositionsController::sheetSizeSelected(qint64 tag)
{
    const QSizeF size = TemplateCommands::sheetSizeForTag(tag);
    if (!m_selected || isWriting())
        return;
    // A sheet the margins do not fit on is refused, as when its size is typed.
    VRL_ImpositionTemplate probe(*m_selected);
    // The size is tried on a copy, so a refusal leaves the template untouched and records no step.
    // The copy is only read by the margin check and then discarded, so its rules need no copies of
    // their own.
    probe.setSheetSize(size);
    if (const QString problem = TemplateForm::marginsProblem(probe); !problem.isEmpty()) {
        showMessage(problem);
        return;
    }
    changeTemplate(
        [size](VRL_ImpositionTemplate& t) {
            // One call changes both the width and the height, so both keys are announced before it
            // and confirmed after it.
            t.willChangeValueForKey(QStringLiteral("sheetWidth"));
            t.willChangeValueForKey(QStringLiteral("sheetHeight"));
            t.setSheetSize(size);
            t.didChangeValueForKey(QStringLiteral("sheetWidth"));
            t.didChangeValueForKey(QStringLiteral("sheetHeight"));
        },
        true);
}

void VRL_AdvancedImpositionsController::showSheetThicknessCalculator()
{
    if (!m_selected || isWriting())
        return;
    auto* panel = new VRL_SheetThicknessCalculator(lengthFormatter(), this);
    plat::Sheet::begin(
        panel, this, [self = QPointer<VRL_AdvancedImpositionsController>(this), panel](int code) {
            // The calculator is a child of this sheet and goes when the sheet does, so self is
            // tested before panel is used.
            if (!self || code != plat::Sheet::OK)
                return;
            const double thickness = panel->sheetThickness();
            // The thickness goes to the template selected when the calculator ends.
            // changeTemplate() tests again for a running write, since the check above dates from
            // the opening of the calculator.
            self->changeTemplate(
                [thickness](VRL_ImpositionTemplate& t) { t.setSheetThickness(thickness); }, true);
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
            // changeTemplate() works on the selected template only. If another one is shown by
            // now, the indexes still belong to the template the editor was opened with and are
            // written to it directly.
            if (self->m_selected != t) {
                panel->extractSlotCreepIndexes(*t);
                self->updatePreview();
                return;
            }
            // The indexes are read from the editor inside the change, after the old settings have
            // been copied. The change runs before changeTemplate() returns and is not kept, so the
            // plain pointer to the editor is not used later.
            self->changeTemplate(
                [panel](VRL_ImpositionTemplate& shown) { panel->extractSlotCreepIndexes(shown); }, true);
        });
}
