/*
 * Builds two modal-style dialogs and one popup menu for the imposition template editor. Each
 * dialog keeps its input in its own widgets or lists, and the caller reads the result through a
 * const method once the dialog has been accepted. The creep editor works on copies of both sides'
 * factors, so the template passed to its constructor stays unchanged until extractSlotCreepIndexes
 * is called. The menu reports a choice by passing a numeric tag to a callback.
 */
#include "imposition/editors/TemplatePanels.h"

#include "imposition/editors/BookletImposition.h"
#include "imposition/editors/TemplateCommands.h"

#include "foundation/widgets/MetricsTextField.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString localized(const char* key)
{
    return plat::tr("Imposition", key);
}

// Both buttons end the dialog through done, so exec and the finished signal report Accepted or
// Rejected. The box is a child of the dialog and is deleted with it; the caller still has to add
// it to a layout.
QDialogButtonBox* okCancel(QDialog* dialog, const char* okTitle)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(localized(okTitle), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(
        buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->done(QDialog::Accepted); });
    QObject::connect(
        buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->done(QDialog::Rejected); });
    return buttons;
}

} // namespace

VRL_SheetThicknessCalculator::VRL_SheetThicknessCalculator(
    std::shared_ptr<const plat::Formatter> lengths, QWidget* parent)
    : QDialog(parent)
    , m_stack(new TQMetricsTextField(this))
    , m_sheets(new QSpinBox(this))
    , m_feedback(new QLabel(this))
{
    setObjectName(QStringLiteral("calculateCreepThicknessSheet"));
    setWindowTitle(localized("Sheet Thickness"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_sheets->setObjectName(QStringLiteral("numberOfSheetsForCreepTextField"));
    // Zero is a permitted count, so sheetThickness can be asked about an empty stack.
    m_sheets->setRange(0, 1000000);
    m_sheets->setValue(100);
    m_stack->setObjectName(QStringLiteral("stackOfSheetsForCreepThicknessTextField"));
    m_stack->setFormatter(std::move(lengths));
    m_stack->setValue(0.0);
    m_feedback->setObjectName(QStringLiteral("sheetThicknessCalculatorVariableFeedbackTextField"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_sheets);
    row->addWidget(m_feedback);
    form->addRow(localized("A stack of"), row);
    form->addRow(localized("thick:"), m_stack);
    connect(m_sheets, &QSpinBox::valueChanged, this, &VRL_SheetThicknessCalculator::sheetsChanged);
    // The value was set before the signal was connected, so the wording for the starting count has
    // to be filled in here by hand.
    sheetsChanged(m_sheets->value());
    layout->addWidget(okCancel(this, "Calculate"));
}

// Only a count of exactly 1 takes the singular; 0 and 100 both read "sheets are".
void VRL_SheetThicknessCalculator::sheetsChanged(int sheets)
{
    m_feedback->setText(sheets == 1 ? localized("sheet is") : localized("sheets are"));
}

double VRL_SheetThicknessCalculator::sheetThickness() const
{
    // Takes over text still being typed in the field; without it value() could be the one from
    // before the typing.
    m_stack->commit();
    return TemplateCommands::sheetThickness(m_stack->value().toDouble(), m_sheets->value());
}

// The column count is held to at least 1 because rebuildCells divides by it.
VRL_CreepIndexesEditor::VRL_CreepIndexesEditor(const VRL_ImpositionTemplate& t, QWidget* parent)
    : QDialog(parent)
    , m_front(TemplateCommands::creepFactorObjects(t, 0))
    , m_back(TemplateCommands::creepFactorObjects(t, 1))
    , m_columns(std::max<int>(1, t.columns()))
    , m_sidePopup(new QComboBox(this))
    , m_cells(new QWidget(this))
    , m_grid(new QGridLayout(m_cells))
{
    setObjectName(QStringLiteral("defineCreepIndexesSheet"));
    setWindowTitle(localized("Creep Indexes"));
    auto* layout = new QVBoxLayout(this);
    m_sidePopup->setObjectName(QStringLiteral("slotCreepFactorSheetSidePopupButton"));
    m_sidePopup->addItems({ localized("Front Side"), localized("Back Side") });
    // activated comes only from the user, so the setCurrentIndex in showSide does not call back
    // into it.
    connect(m_sidePopup, &QComboBox::activated, this, [this](int side) { showSide(side); });
    layout->addWidget(m_sidePopup);
    auto* info = new QLabel(localized("Each slot's horizontal and vertical creep step, counted in sheet "
                                      "thicknesses from the outer sheet of the signature."),
        this);
    info->setWordWrap(true);
    layout->addWidget(info);
    m_cells->setObjectName(QStringLiteral("foldAndCreepView"));
    layout->addWidget(m_cells);
    layout->addWidget(okCancel(this, "OK"));
    rebuildCells();
}

// Any nonzero side counts as the back. Edits already made to the other side survive the switch,
// since they live in m_front and m_back and not in the cells.
void VRL_CreepIndexesEditor::showSide(int side)
{
    m_side = side ? 1 : 0;
    m_sidePopup->setCurrentIndex(m_side);
    rebuildCells();
}

// Throws away the cells and builds new ones for the current side. It deletes the spin boxes, so it
// must not be called from one of their own signals.
void VRL_CreepIndexesEditor::rebuildCells()
{
    // A layout item does not own its widget, so both have to be deleted; a cell left alone would
    // stay visible under the new ones.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<TQSlotCreepFactorObject>& objects = m_side ? m_back : m_front;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        auto* cell = new QWidget(m_cells);
        cell->setObjectName(QStringLiteral("creepCell%1").arg(i));
        auto* form = new QFormLayout(cell);
        form->addRow(new QLabel(localized("Page %1").arg(objects[i].pageIndex), cell));
        for (const bool horizontal : { true, false }) {
            auto* box = new QSpinBox(cell);
            box->setObjectName(
                horizontal ? QStringLiteral("horizontalFactor") : QStringLiteral("verticalFactor"));
            box->setRange(-10000, 10000);
            // Set before the connection below, so building a cell never writes to the list. A
            // stored factor beyond the range is shown at the limit but keeps its own value until
            // the box is edited.
            box->setValue(int(horizontal ? objects[i].horizontalFactor : objects[i].verticalFactor));
            connect(box, &QSpinBox::valueChanged, this, [this, i, horizontal](int v) {
                // The list is picked when the signal arrives. It is the one the cell was built
                // from, because changing m_side in showSide also rebuilds the cells.
                QList<TQSlotCreepFactorObject>& list = m_side ? m_back : m_front;
                if (i < list.size())
                    (horizontal ? list[i].horizontalFactor : list[i].verticalFactor) = v;
            });
            form->addRow(horizontal ? localized("Horizontal:") : localized("Vertical:"), box);
        }
        // Fills row by row: with 4 columns, cell 5 lands in row 1, column 1, both counted from 0.
        m_grid->addWidget(cell, int(i) / m_columns, int(i) % m_columns);
    }
}

void VRL_CreepIndexesEditor::extractSlotCreepIndexes(VRL_ImpositionTemplate& t) const
{
    TemplateCommands::extractSlotCreepIndexes(t, m_front, m_back);
}

namespace TemplatePanels {

QMenu* sheetSizeMenu(QWidget* parent, const std::function<void(qint64 tag)>& chosen)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("defaultSheetSizeChoicesMenu"));
    for (const BookletImposition::PaperSeries& series : BookletImposition::paperSeries()) {
        QMenu* sub = menu->addMenu(series.title);
        for (const BookletImposition::PaperItem& item : series.items) {
            for (const bool landscape : { false, true }) {
                QAction* a
                    = sub->addAction(landscape ? localized("%1 Landscape").arg(item.title) : item.title);
                // A code of 4 would give the tags 4 for portrait and 104 for landscape, so two
                // codes must not lie exactly 100 apart.
                const qint64 tag = landscape ? item.code + 100 : item.code;
                a->setData(tag);
                // The callback is captured by value, so it may outlive the reference the caller
                // passed in.
                QObject::connect(a, &QAction::triggered, menu, [chosen, tag] { chosen(tag); });
            }
        }
    }
    return menu;
}

} // namespace TemplatePanels
