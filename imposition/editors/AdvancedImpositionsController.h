// The imposition template editor: a sheet over a document window that keeps
// the user's list of imposition templates, edits every setting of one of
// them in a form beside a live preview of the document imposed with it, and
// writes the imposed result to a new PDF file in the background.
//
// Typed values take effect 0.85 seconds after the last keystroke in their
// field; each field waits on its own, so quick edits of several fields are
// all kept. Check boxes and choices take effect at once. The template list
// is written to the templates file when a template is added, removed or
// renamed and when the sheet closes.
//
// Template edits belong to the templates file, not to the document: the
// editor keeps its own undo (Undo and Redo of the sheet's Edit menu, Ctrl+Z
// and Ctrl+Shift+Z while it is open). Escape, Ctrl+W, Cancel and the
// messages are those of every imposition sheet (VRL_ImpositionSheet).
#pragma once

#include "imposition/TemplatesFile.h"
#include "imposition/editors/ImpositionSheet.h"
#include "imposition/editors/StepRepeatRulesTable.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class PDFVarnelDocument;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class VRL_ImpositionPreview;
class VRL_StepRepeatRule;
namespace plat {
class ColorWell;
class UndoManager;
} // namespace plat

class VRL_AdvancedImpositionsController : public VRL_ImpositionSheet
{
    Q_OBJECT
public:
    // templatesFolder: where the templates file lives (the program's folder
    // of the user's data when empty).
    explicit VRL_AdvancedImpositionsController(
        PDFVarnelDocument* document, const QString& templatesFolder = {}, QWidget* parent = nullptr);
    ~VRL_AdvancedImpositionsController() override;

    static constexpr int kCoalescingDelayMs = 850;

    PDFVarnelDocument* varnelDocument() const;
    const ImpositionTemplateList& impositionTemplates() const { return m_templates; }
    std::shared_ptr<VRL_ImpositionTemplate> selectedTemplate() const { return m_selected; }
    VRL_StepRepeatRulesTable& rulesTable() { return *m_rules; }
    VRL_ImpositionPreview* previewCanvas() const { return m_preview; }
    // The editor's own undo of template changes.
    plat::UndoManager* undoManager() const { return m_undo; }

    // Reads the templates and begins the sheet.
    void show();
    // Done: ends the sheet (the list is written as it ends).
    void dismiss() override;

    // ---- template list
    void addImpositionLayout();
    // Asks first; nothing while the list holds one template or none.
    void removeImpositionLayout();
    void templateSelected(int index);

    // ---- the form
    void feedbackUserSettings();
    // Applies the field's text now (what the coalescing delay ends with).
    // typed: the text a length field refused to take (the field shows what
    // the template keeps again); null for the field's text.
    void controlTextAction(const QString& fieldName, const QString& typed = QString());
    void updatePreview();

    // ---- export
    void exportImposition();
    // The proposed name: "Brochure (Sample).pdf".
    static QString proposedFileName(const QString& baseName, const QString& templateName);

protected:
    bool exportable() const override { return bool(m_selected); }
    void exportClicked() override { exportImposition(); }
    // What was typed and still waits is applied.
    void endFieldEditing() override;

private:
    void buildControls();
    void buildExportRow(QBoxLayout* row);
    QWidget* buildForm();
    void buildFields(QWidget* form, QFormLayout* layout);
    void buildCheckBoxes(QWidget* form, QFormLayout* layout);
    void buildChoices(QWidget* form, QFormLayout* layout);
    void buildBindingOptions(QWidget* form, QFormLayout* layout);
    void buildRegistrationPositions(QWidget* form, QFormLayout* layout);
    // The sheet-size menu, the thickness calculator and the creep editor.
    void buildTools(QWidget* form, QFormLayout* layout);
    void buildColorWells(QWidget* form, QFormLayout* layout);
    QWidget* buildRules();
    void addRuleRow(int row, const std::shared_ptr<VRL_StepRepeatRule>& rule);
    void pageRangesEdited(const std::shared_ptr<VRL_StepRepeatRule>& rule, QLineEdit* pages);

    // ---- undo: every change of a template's settings is one step.
    // Runs change on the selected template, lays out again (with the form
    // refilled when full) and records the step; nothing when there is no
    // template or a write runs.
    void changeTemplate(const std::function<void(VRL_ImpositionTemplate&)>& change, bool full = false);
    void recordChange(const std::shared_ptr<VRL_ImpositionTemplate>& t, VRL_ImpositionTemplate before,
        const QString& actionName);
    // A slot's page number typed in the preview: the typing into one slot's
    // field, from its first keystroke to the end of its editing, is one
    // step, which puts back the number the slot had before it.
    void pageSequenceEntryWillChange(int side, quint64 slot);
    void recordPageSequenceEntry(
        const std::shared_ptr<VRL_ImpositionTemplate>& t, int side, quint64 slot, qint64 value);
    void sheetSizeSelected(qint64 tag);
    void showSheetThicknessCalculator();
    void showCustomCreepIndexesEditor();
    void selectTemplate(std::shared_ptr<VRL_ImpositionTemplate> t);
    void refreshPopupButton();
    void refreshRules();
    void relayout();
    void saveChanges();
    void fieldEdited(const QString& fieldName);
    void applyPendingFields();
    void panelDidEnd();

    ImpositionTemplatesFile m_file;
    ImpositionTemplateList m_templates;
    std::shared_ptr<VRL_ImpositionTemplate> m_selected;
    std::unique_ptr<VRL_StepRepeatRulesTable> m_rules;
    plat::UndoManager* m_undo = nullptr;
    bool m_filling = false;
    // The slot whose typing the last step already takes back, while its
    // field is edited.
    struct PageSequenceEntry
    {
        const VRL_ImpositionTemplate* t;
        int side;
        quint64 slot;
        bool operator==(const PageSequenceEntry&) const = default;
    };
    std::optional<PageSequenceEntry> m_typedEntry;

    VRL_ImpositionPreview* m_preview = nullptr;
    QComboBox* m_templatesPopup = nullptr;
    QComboBox* m_bindingOptions = nullptr;
    QPushButton* m_removeTemplate = nullptr;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QTimer*> m_pending;
    QHash<QString, QCheckBox*> m_checkBoxes;
    QHash<QString, QComboBox*> m_choices;
    QList<QCheckBox*> m_positions;
    // Each colour well with the template colour it shows.
    QList<std::pair<plat::ColorWell*, std::function<QColor(const VRL_ImpositionTemplate&)>>> m_wells;
    QTableWidget* m_rulesView = nullptr;
    QPushButton* m_removeRule = nullptr;
    QLabel* m_sequenceInfo = nullptr;
};
