/*
 * Edits the rule list of one template with undo. addRule() and removeRule() just choose the rule
 * and the row; insertRule() and removeRuleAt() do the work, and as each registers the other, undo
 * and redo run through the same two functions. Both change a copy of the list and store it back,
 * keep the template's step-and-repeat flag in line with it, set the even-page margins and finish
 * by asking for a new layout.
 */
#include "imposition/editors/StepRepeatRulesTable.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "imposition/StepRepeatRule.h"
#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/undo/UndoManager.h"

#include <algorithm>

VRL_StepRepeatRulesTable::VRL_StepRepeatRulesTable(plat::UndoManager* undoManager, Hooks hooks)
    : m_undo(undoManager)
    , m_hooks(std::move(hooks))
{
    // Edits in any rule row lay the preview out again.
    plat::NotificationCenter::defaultCenter().observeOnMain(static_cast<const void*>(this),
        VRL_StepRepeatRuleChanged, nullptr, [this](const plat::Notification& n) {
            // The observer names no sender, so rules outside this template can report here too;
            // the loop lets through those in the current list.
            if (!m_template)
                return;
            for (const auto& rule : m_template->stepAndRepeatRules())
                if (rule.get() == n.sender)
                    return updatePreview();
        });
}

VRL_StepRepeatRulesTable::~VRL_StepRepeatRulesTable()
{
    // The observer and the undo actions hold a bare pointer to this table, so both have to go
    // before it does.
    plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (m_undo)
        m_undo->removeAllActionsWithTarget(this);
}

void VRL_StepRepeatRulesTable::setTemplate(
    std::shared_ptr<VRL_ImpositionTemplate> t, VRL_ImposedPDFDocument* imposed)
{
    m_template = std::move(t);
    m_imposed = imposed;
    // A row number means nothing in another template's list.
    m_selected = -1;
}

int VRL_StepRepeatRulesTable::rowCount() const
{
    return m_template ? int(m_template->stepAndRepeatRules().size()) : 0;
}

std::shared_ptr<VRL_StepRepeatRule> VRL_StepRepeatRulesTable::ruleAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_template->stepAndRepeatRules().at(row);
}

void VRL_StepRepeatRulesTable::setSelectedRow(int row)
{
    m_selected = row >= 0 && row < rowCount() ? row : -1;
}

void VRL_StepRepeatRulesTable::addRule()
{
    if (!m_template)
        return;
    auto rule = std::make_shared<VRL_StepRepeatRule>();
    rule->setRuleType(1);
    rule->setPageRanges({ { 1, 0 } });
    rule->setDistributionAmount(1);
    insertRule(std::move(rule), rowCount(), QRectF());
}

void VRL_StepRepeatRulesTable::removeRule()
{
    if (!m_template || rowCount() == 0)
        return;
    const int index = m_selected >= 0 && m_selected < rowCount() ? m_selected : rowCount() - 1;
    // The current margins are passed in, so removing a rule leaves them unchanged.
    removeRuleAt(index, m_template->sheetMarginsEvenPages());
}

void VRL_StepRepeatRulesTable::insertRule(
    std::shared_ptr<VRL_StepRepeatRule> rule, int index, QRectF marginsAfter)
{
    auto rules = m_template->stepAndRepeatRules();
    index = std::clamp(index, 0, int(rules.size()));
    // Read before the margins change below; the undo action carries this copy and puts it back.
    const QRectF marginsNow = m_template->sheetMarginsEvenPages();
    if (m_undo)
        m_undo->registerUndo(this, [this, index, marginsNow] { removeRuleAt(index, marginsNow); });
    rules.insert(index, std::move(rule));
    // Switched on before the list is stored, while removeRuleAt() switches it off after storing
    // the empty one. Neither order leaves rules in the template with the flag off.
    stepAndRepeatChanged(true);
    m_template->setStepAndRepeatRules(rules);
    setEvenMarginsWithoutUndo(marginsAfter);
    // Undoing a removal also lands here. Naming that step "Add" would put the wrong name on its
    // redo, so the name is set for a first run and a redo, not for an undo.
    if (m_undo && !(m_undo->isUndoing() && !m_undo->isRedoing()))
        m_undo->setActionName(plat::tr("Imposition", "Add Step & Repeat Rule"));
    updatePreview();
}

void VRL_StepRepeatRulesTable::removeRuleAt(int index, QRectF marginsAfter)
{
    if (!m_template || index < 0 || index >= rowCount())
        return;
    auto rules = m_template->stepAndRepeatRules();
    // The undo action shares ownership of the rule, which keeps it alive while no list holds it.
    std::shared_ptr<VRL_StepRepeatRule> removed = rules.takeAt(index);
    const QRectF marginsNow = m_template->sheetMarginsEvenPages();
    // Undo puts this very rule back where it was.
    if (m_undo)
        m_undo->registerUndo(
            this, [this, removed, index, marginsNow] { insertRule(removed, index, marginsNow); });
    m_template->setStepAndRepeatRules(rules);
    // The selection is a row, not a rule: with three rows and row 0 removed while selected, row 0
    // stays selected and is now the next rule. With row 2 removed while selected, nothing is.
    if (m_selected >= rules.size())
        m_selected = -1;
    if (rules.isEmpty())
        stepAndRepeatChanged(false);
    setEvenMarginsWithoutUndo(marginsAfter);
    if (m_undo && !(m_undo->isUndoing() && !m_undo->isRedoing()))
        m_undo->setActionName(plat::tr("Imposition", "Remove Step & Repeat Rule"));
    updatePreview();
}

void VRL_StepRepeatRulesTable::setEvenMarginsWithoutUndo(QRectF margins)
{
    // The margins already travel with the undo actions of insertRule() and removeRuleAt();
    // anything registered here would come on top of them.
    if (m_undo)
        m_undo->disableUndoRegistration();
    m_template->setSheetMarginsEvenPages(margins);
    if (m_undo)
        m_undo->enableUndoRegistration();
}

void VRL_StepRepeatRulesTable::stepAndRepeatChanged(bool on)
{
    // Adding a second rule, or removing one of several, ends here, so the hook is called just when
    // the flag changes.
    if (m_template->stepAndRepeat() == on)
        return;
    m_template->setStepAndRepeat(on);
    if (m_imposed)
        m_imposed->setDrawsPageIndex(!on);
    if (m_hooks.pageSequenceEditingShown)
        m_hooks.pageSequenceEditingShown(!on);
}

void VRL_StepRepeatRulesTable::updatePreview()
{
    if (m_hooks.previewNeedsUpdating)
        m_hooks.previewNeedsUpdating();
}
