// The step-and-repeat rules of the template being edited, as the rules
// table lists them: one row per rule, Add and Remove, both undoable. A
// template with rules fills its sheets by them instead of its page
// sequences, so the first rule ends page-sequence editing in the preview
// and removing the last brings it back. Rule edits lay the preview out again.
#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class VRL_ImposedPDFDocument;
class VRL_ImpositionTemplate;
class VRL_StepRepeatRule;
namespace plat {
class UndoManager;
}

class VRL_StepRepeatRulesTable
{
public:
    struct Hooks
    {
        // The preview should be laid out again.
        std::function<void()> previewNeedsUpdating;
        // Page-sequence editing (and its info text) shown or not.
        std::function<void(bool shown)> pageSequenceEditingShown;
    };

    explicit VRL_StepRepeatRulesTable(plat::UndoManager* undoManager, Hooks hooks = {});
    // Takes the editor's undo actions with it.
    ~VRL_StepRepeatRulesTable();
    VRL_StepRepeatRulesTable(const VRL_StepRepeatRulesTable&) = delete;
    VRL_StepRepeatRulesTable& operator=(const VRL_StepRepeatRulesTable&) = delete;

    // The template whose rules are listed (the imposed document draws its
    // page indexes while the template has no rules). Choosing another
    // template lists its rules.
    void setTemplate(std::shared_ptr<VRL_ImpositionTemplate> t, VRL_ImposedPDFDocument* imposed);
    std::shared_ptr<VRL_ImpositionTemplate> impositionTemplate() const { return m_template; }

    int rowCount() const;
    std::shared_ptr<VRL_StepRepeatRule> ruleAt(int row) const;
    // -1: none.
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int row);
    bool removeEnabled() const { return rowCount() > 0; }

    // Appends a rule: type 1, pages from 1, once. The template's even-page
    // margins become 0 (undo puts them back).
    void addRule();
    // Removes the selected rule, or the last one when none is selected;
    // nothing (and no undo) when there are none. Undo puts that same rule
    // back at its place.
    void removeRule();

private:
    // Each registers the other as its undo, with the margins of the moment.
    void insertRule(std::shared_ptr<VRL_StepRepeatRule> rule, int index, QRectF marginsAfter);
    void removeRuleAt(int index, QRectF marginsAfter);
    void setEvenMarginsWithoutUndo(QRectF margins);
    void stepAndRepeatChanged(bool on);
    void updatePreview();

    plat::UndoManager* m_undo;
    Hooks m_hooks;
    std::shared_ptr<VRL_ImpositionTemplate> m_template;
    VRL_ImposedPDFDocument* m_imposed = nullptr;
    int m_selected = -1;
};
