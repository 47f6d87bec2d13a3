// VRL_ChoiceAnnotationInspector: the popover of a choice field (pop-up menu
// or list): its type, field name, default value, font, Display and Print,
// and its choices, added, removed, edited in place and reordered by
// dragging rows. Unlike the other inspectors every edit is applied at once
// as an undo step of its own, named for what it did; the close commits
// nothing and gives the shared font manager back to its former target.
#pragma once

#include "inspectors/InspectorPopover.h"
#include "platform/ui/FontManager.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace plat {
class PDFAnnotationChoiceWidget;
}

class VRL_ChoiceAnnotationInspector : public VRL_InspectorPopover
{
    Q_OBJECT

public:
    // The drag of rows within the choices list.
    static constexpr const char* kMovedChoicesRowsType = "MOVED_CHOICES_ROWS_TYPE";

    VRL_ChoiceAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotationChoiceWidget> choice, QWidget* parent = nullptr);
    ~VRL_ChoiceAnnotationInspector() override;

    Selectable inspectedObject() const override;
    void popoverWillClose() override;

    // The choices with the rows moved above the choice at destination (to
    // the end when destination is at or past the end), in their order; and
    // the first row they then occupy.
    static QStringList choicesMovingRows(
        const QStringList& choices, QList<int> rows, int destination, int* firstRow = nullptr);

    // ---- the edits, as the controls make them
    void changeChoiceType(int type); // 0 pop-up menu, 1 list
    void setFieldName(const QString& name);
    void setDefaultValue(const QString& value);
    // "NEW VALUE" before the selected row, or at the end.
    void addChoice();
    void removeSelectedChoices();
    void editChoice(int row, const QString& value);
    void moveRows(const QList<int>& rows, int destination);
    void setDisplay(bool on);
    void setPrint(bool on);

    QComboBox* typePopup() const { return m_type; }
    QListWidget* choicesList() const { return m_list; }
    QCheckBox* displayCheckBox() const { return m_display; }
    QCheckBox* printCheckBox() const { return m_print; }
    QPushButton* fontButton() const { return m_fontButton; }

public slots:
    // The font manager's message while the font panel serves this inspector.
    void changeChoiceWidgetAnnotationFont(QObject* sender);

private:
    void updateUIElements();
    void reloadList();
    // One undo step named name around change.
    void step(const QString& name, const std::function<void()>& change);

    std::weak_ptr<plat::PDFAnnotationChoiceWidget> m_choice;
    std::optional<plat::FontManager::TargetOverride> m_fontTarget;
    bool m_reloading = false;
    QComboBox* m_type = nullptr;
    QLineEdit* m_fieldName = nullptr;
    QLineEdit* m_defaultValue = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_fontButton = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_print = nullptr;
    QLabel* m_modified = nullptr;
};
