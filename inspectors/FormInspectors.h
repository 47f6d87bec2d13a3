// The inspectors of form widgets that commit on close:
//
// - VRL_ButtonAnnotationInspector (push buttons, check boxes, radio
//   buttons): author, caption, field name, the value when selected, the
//   click action (a menu of twelve), Display and Print; one step "Edit
//   button annotation". A push button has no selected value: its field is
//   disabled and empty, and the close leaves the widget's value alone.
// - VRL_FormFieldAnnotationInspector (text fields): author, field name,
//   maximum length (digits only, at most six), font and alignment (live);
//   one step "Edit form field annotation". The text colour chosen in the
//   font panel is a step of its own on the document's undo manager. The
//   shared font manager serves the inspector while it is open and goes back
//   to its former target however the inspector ends.
//
// Both follow changes made to the widget elsewhere while open, and stamp
// the modification date when anything changed.
#pragma once

#include "inspectors/InspectorCommit.h"
#include "inspectors/InspectorPopover.h"
#include "platform/ui/FontManager.h"

#include <QFont>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class PDFAction;
class PDFAnnotation;
class PDFAnnotationButtonWidget;
class PDFAnnotationTextWidget;
class SegmentedControl;
class Stepper;
} // namespace plat

class VRL_ButtonAnnotationInspector : public VRL_InspectorPopover
{
    Q_OBJECT

public:
    VRL_ButtonAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotationButtonWidget> button, QWidget* parent = nullptr);
    ~VRL_ButtonAnnotationInspector() override;

    Selectable inspectedObject() const override;
    QWidget* initialFirstResponder() const override;
    void popoverWillClose() override;

    // The menu item of an action (-1: none shows it) and the action of an item.
    static int indexForActionObject(const plat::PDFAction* action);
    static std::shared_ptr<plat::PDFAction> actionForActionType(int index);

    QLineEdit* userNameField() const { return m_userName; }
    QLineEdit* captionField() const { return m_caption; }
    QLineEdit* fieldNameField() const { return m_fieldName; }
    QLineEdit* onStateValueField() const { return m_onStateValue; }
    QComboBox* actionPopup() const { return m_action; }
    QCheckBox* displayCheckBox() const { return m_display; }
    QCheckBox* printCheckBox() const { return m_print; }

private:
    void updateValuesFromWidget();

    std::shared_ptr<plat::PDFAnnotationButtonWidget> m_button;
    std::shared_ptr<plat::PDFAction> m_originalAction;
    VRL_InspectorCommit m_commit;
    bool m_pushButton = false;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_caption = nullptr;
    QLineEdit* m_fieldName = nullptr;
    QLineEdit* m_onStateValue = nullptr;
    QComboBox* m_action = nullptr;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_print = nullptr;
    QLabel* m_modified = nullptr;
};

class VRL_FormFieldAnnotationInspector : public VRL_InspectorPopover
{
    Q_OBJECT

public:
    VRL_FormFieldAnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas,
        std::shared_ptr<plat::PDFAnnotationTextWidget> field, QWidget* parent = nullptr);
    ~VRL_FormFieldAnnotationInspector() override;

    Selectable inspectedObject() const override;
    QWidget* initialFirstResponder() const override;
    void popoverWillClose() override;

    // The alignment segments (0 left, 1 centre, 2 right) and the platform's
    // alignments (0 left, 1 right, 2 centre).
    static int segmentForAlignment(int alignment);
    static int alignmentForSegment(int segment);
    // What the maximum-length field keeps of a typed text: its digits, at
    // most six.
    static QString filteredMaximumLength(const QString& typed);

    QLineEdit* userNameField() const { return m_userName; }
    QLineEdit* fieldNameField() const { return m_fieldName; }
    QLineEdit* maximumLengthField() const { return m_maximumLength; }
    plat::SegmentedControl* alignmentControl() const { return m_alignment; }
    bool isFontManagerTarget() const;

public slots:
    // The font manager's messages while it serves the inspector.
    void changeFont(QObject* sender);
    void changeAttributes(QObject* sender);

private:
    void updateValuesFromWidget();
    void maximumLengthTyped();
    void showFonts();
    void releaseFontManager();

    std::shared_ptr<plat::PDFAnnotationTextWidget> m_field;
    VRL_InspectorCommit m_commit;
    QFont m_originalFont;
    std::optional<QFont> m_font;
    int m_originalAlignment = 0;
    int m_maximumLengthValue = 0;
    bool m_ignoreObservation = false;
    std::optional<plat::FontManager::TargetOverride> m_fontTarget;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_fieldName = nullptr;
    QLineEdit* m_maximumLength = nullptr;
    plat::Stepper* m_maximumLengthStepper = nullptr;
    plat::SegmentedControl* m_alignment = nullptr;
    QLabel* m_fontName = nullptr;
    QLabel* m_modified = nullptr;
};
