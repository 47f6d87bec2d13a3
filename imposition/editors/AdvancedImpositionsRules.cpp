// The template editor's step-and-repeat rules table: one row per rule (its
// type, pages, amount and unit), with Add and Remove below. A refused entry
// is told until the user's next change, and its cell shows what the rule keeps.
#include "imposition/editors/AdvancedImpositionsController.h"

#include "imposition/editors/EditorSupport.h"
#include "imposition/editors/StepRepeatRuleRow.h"

#include "imposition/StepRepeatRule.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

using ImpositionEditor::localized;

namespace {

// The position in this array is the rule type itself: addRuleRow selects the entry by ruleType()
// and hands the chosen index back as the new type. Entries can be added at the end but not
// reordered, because the tests for type 0 and type 2 below rely on these places, and the clamp
// there has to grow with the list.
constexpr const char* kRuleTypes[] = { "Page Ranges", "Each Page in Groups", "All Pages" };

// The comma and the blank are both separators for pageRangesEdited, so the text joined here is
// split between the ranges again when the cell is read back.
QString rangesText(const VRL_StepRepeatRule& rule)
{
    QStringList shown;
    for (const plat::StringRange& r : rule.pageRanges())
        shown << StepRepeatRuleRow::displayString(r);
    return shown.join(QStringLiteral(", "));
}

} // namespace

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
    // The selected row is mirrored into m_rules, where -1 stands for no selection. The Remove
    // button names no row itself and relies on this value being current.
    connect(m_rulesView, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_rulesView->selectionModel()->selectedRows();
        m_rules->setSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
    });
    layout->addWidget(m_rulesView);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* add = new QPushButton(QStringLiteral("+"), box);
    add->setObjectName(QStringLiteral("stepRepeatAddRowButton"));
    // In a dialog, Return pressed in a line edit can set off an auto-default button. Finishing a
    // cell with Return must not add a rule, and the Remove button is kept out of it for the same
    // reason.
    add->setAutoDefault(false);
    add->setToolTip(localized("Add Step & Repeat Rule"));
    connect(add, &QPushButton::clicked, this, [this] {
        // Rules stay as they are while an export is being written, so the click is dropped without
        // a message.
        if (isWriting())
            return;
        m_message.clear();
        m_rules->addRule();
    });
    buttons->addWidget(add);
    m_removeRule = new QPushButton(QStringLiteral("−"), box);
    m_removeRule->setObjectName(QStringLiteral("stepRepeatRemoveRowButton"));
    m_removeRule->setAutoDefault(false);
    m_removeRule->setToolTip(localized("Remove Step & Repeat Rule"));
    connect(m_removeRule, &QPushButton::clicked, this, [this] {
        if (isWriting())
            return;
        m_message.clear();
        m_rules->removeRule();
    });
    buttons->addWidget(m_removeRule);
    buttons->addStretch(1);
    return box;
}

void VRL_AdvancedImpositionsController::refreshRules()
{
    // Changing the row count can change the selection, and the handler in buildRules would then
    // write a passing row into m_rules halfway through the rebuild. The blocker silences only the
    // table's own signals, not those of the cell editors.
    const QSignalBlocker block(m_rulesView);
    m_rulesView->setRowCount(m_rules->rowCount());
    for (int row = 0; row < m_rules->rowCount(); ++row)
        addRuleRow(row, m_rules->ruleAt(row));
    // Asked after the rows are rebuilt, so the button matches the rules now shown.
    m_removeRule->setEnabled(m_rules->removeEnabled());
    // The hint shows when no template is selected or the selected one has no step and repeat.
    m_sequenceInfo->setVisible(!m_selected || !m_selected->stepAndRepeat());
    // The cell editors have just been made anew, so the wheel setting has to be given again on
    // each refresh.
    ImpositionEditor::wheelOnlyWithFocus(m_rulesView);
}

// Puts four fresh editors into the row, replacing those of an earlier refresh. The rule must not
// be null here, as its values are read at once. The handlers run later, when the row may have no
// rule left, so each of them tests what ruleOf returns and does nothing on null.
void VRL_AdvancedImpositionsController::addRuleRow(int row, const std::shared_ptr<VRL_StepRepeatRule>& rule)
{
    // The rule is found again by its row: a step taken back gives the template copies.
    const auto ruleOf = [this, row] { return m_rules->ruleAt(row); };
    auto* type = new QComboBox(m_rulesView);
    for (const char* t : kRuleTypes)
        type->addItem(localized(t));
    // A type outside 0 to 2 is shown as the nearest entry, so 5 appears as "All Pages". The rule
    // keeps its own number until the user picks an entry.
    type->setCurrentIndex(std::clamp(int(rule->ruleType()), 0, 2));
    // activated comes from the user's choice and not from setCurrentIndex, so filling the row
    // changes nothing. It also comes when the current entry is picked again, hence the comparison
    // with the rule's type.
    connect(type, &QComboBox::activated, this, [this, ruleOf](int index) {
        if (const auto r = ruleOf(); r && r->ruleType() != index)
            changeTemplate(
                [r, index](VRL_ImpositionTemplate&) { StepRepeatRuleRow::changeRuleType(*r, index); });
    });
    m_rulesView->setCellWidget(row, 0, type);

    auto* pages = new QLineEdit(rangesText(*rule), m_rulesView);
    pages->setObjectName(QStringLiteral("stepRepeatPagesField"));
    // A rule for all pages has no use for ranges, so its cell cannot be edited.
    pages->setEnabled(rule->ruleType() != 2);
    connect(pages, &QLineEdit::editingFinished, this, [this, ruleOf, pages] {
        if (const auto r = ruleOf())
            pageRangesEdited(r, pages);
    });
    m_rulesView->setCellWidget(row, 1, pages);

    auto* amount = new QLineEdit(QString::number(rule->distributionAmount()), m_rulesView);
    amount->setObjectName(QStringLiteral("stepRepeatAmountField"));
    connect(amount, &QLineEdit::editingFinished, this, [this, ruleOf, amount] {
        const auto r = ruleOf();
        // editingFinished also comes when an untouched cell loses the focus. Text equal to the
        // stored amount, apart from blanks at its ends, is therefore no change.
        if (!r || amount->text().trimmed() == QString::number(r->distributionAmount()))
            return;
        // Starts as true so that no refusal is shown if the change function is not run at all.
        bool accepted = true;
        const QString typed = amount->text();
        changeTemplate(
            [&](VRL_ImpositionTemplate&) { accepted = StepRepeatRuleRow::setAmountFromText(*r, typed); });
        if (!accepted) {
            // The cell shows the amount the rule keeps.
            amount->setText(QString::number(r->distributionAmount()));
            showMessage(localized("Enter a whole number from 0 to %1.")
                            .arg(VRL_StepRepeatRule::kMaxDistributionAmount));
        }
    });
    m_rulesView->setCellWidget(row, 2, amount);

    auto* unit = new QComboBox(m_rulesView);
    // The labels are made from the amount as well as the unit, so they are right only until the
    // amount changes and the row is filled again.
    unit->addItem(StepRepeatRuleRow::unitLabel(0, qint64(rule->distributionAmount())));
    unit->addItem(StepRepeatRuleRow::unitLabel(1, qint64(rule->distributionAmount())));
    unit->setCurrentIndex(std::clamp(int(rule->distributionType()), 0, 1));
    // Filling sheets is for page ranges only.
    unit->setItemData(1, rule->ruleType() == 0 ? QVariant() : QVariant(0), Qt::UserRole - 1);
    connect(unit, &QComboBox::activated, this, [this, ruleOf](int index) {
        if (const auto r = ruleOf(); r && r->distributionType() != index)
            changeTemplate([r, index](VRL_ImpositionTemplate&) { r->setDistributionType(index); });
    });
    m_rulesView->setCellWidget(row, 3, unit);
}

// Reads the cell as a whole: tokens are gathered into a new list, and the rule is touched only
// when none was refused.
void VRL_AdvancedImpositionsController::pageRangesEdited(
    const std::shared_ptr<VRL_StepRepeatRule>& rule, QLineEdit* pages)
{
    QList<plat::StringRange> ranges;
    QStringList refused;
    // A run of separators counts as one, and the hyphen is not among them: "1-3, ;5" gives "1-3"
    // and "5". An empty cell gives no tokens, so it is not refused and clears the rule's ranges.
    for (const QString& token :
        pages->text().split(QRegularExpression(QStringLiteral("[,\\s;:'./\\\\|]+")), Qt::SkipEmptyParts)) {
        const auto range = StepRepeatRuleRow::rangeForToken(token, rule->ruleType());
        // The number of ranges taken so far is passed along, so the answer for a token can depend
        // on those before it.
        if (!range || !StepRepeatRuleRow::acceptTokens({ *range }, rule->ruleType(), int(ranges.size())))
            refused << token;
        else
            ranges.append(*range);
    }
    if (!refused.isEmpty()) {
        // Nothing of a refused entry is taken: the rule and its cell keep their pages.
        pages->setText(rangesText(*rule));
        // Later tokens may have been refused too, but the message names the first.
        showMessage(localized("“%1” is no page range.").arg(refused.first()));
        return;
    }
    // Leaving the cell untouched ends here. The lists are compared in order, so the same ranges in
    // another order count as a change.
    if (ranges == rule->pageRanges())
        return;
    changeTemplate([rule, ranges](VRL_ImpositionTemplate&) { rule->setPageRanges(ranges); });
}
