// VRL_AnnotationInspector: the general inspector, for every annotation that
// has no inspector of its own and every drawing object. It edits the Display
// and Print flags, opacity, lock, kept proportions, the sides of a regular
// polygon and the line ends of a line (a line annotation or a line drawing
// object): start and end decoration, their size and fill colour; and the
// name and name font of a stamp the stamp tool placed.
//
// Every control but Display and Print applies its value to the object at
// once with the plain setter; the close commits each changed value as one
// undo step "Edit annotation" (no date stamp).
//
// An annotation with a stored appearance opens on a notice (while the
// setting "VRL_AskUserAboutAppearanceStreamRemoval" is on): an edit that
// changes how the annotation looks drops the stored appearance, and the
// annotation is drawn from its properties from then on. The appearance is
// dropped only by a change of such a value; its removal, with the colour
// fixes that keep free text readable, belongs to the step and is undone with
// it, and is put back when the inspector closes without a change.
#pragma once

#include "inspectors/InspectorCommit.h"
#include "inspectors/InspectorPopover.h"
#include "platform/pdf/PDFAnnotation.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class VRL_Shape;
class VRL_Line;
class VRL_Polygon;
class VRL_AnnotationFamily;
class VRL_AnnotationStamp;

namespace plat {
class ColorWell;
class PDFAnnotationLine;
class Stepper;
} // namespace plat

class VRL_AnnotationInspector : public VRL_InspectorPopover
{
    Q_OBJECT

public:
    VRL_AnnotationInspector(PDFVarnelDocument* document, VRL_PDFView* canvas, const Selectable& object,
        QWidget* parent = nullptr);
    ~VRL_AnnotationInspector() override;

    // The appearance an edit dropped and the colours changed with it.
    struct AppearanceRemoval;

    Selectable inspectedObject() const override { return m_object; }
    void popoverWillClose() override;

    // The picture of line-end style `index` of a line annotation (lineShape
    // false: 1-5) or a line drawing object (1-11), 32 by 10 points, the
    // decoration at the left (start) or right end.
    static QPixmap lineEndPicture(bool lineShape, int index, bool end);

    // ---- what the tests drive
    bool showsAppearanceNotice() const;
    QCheckBox* displayCheckBox() const { return m_display; }
    QCheckBox* printCheckBox() const { return m_print; }
    QCheckBox* lockCheckBox() const { return m_lock; }
    QCheckBox* constrainProportionsCheckBox() const { return m_constrain; }
    QCheckBox* dontShowAgainCheckBox() const { return m_dontShowAgain; }
    QSlider* opacitySlider() const { return m_opacitySlider; }
    QLineEdit* opacityField() const { return m_opacityField; }
    plat::Stepper* opacityStepper() const { return m_opacityStepper; }
    QLineEdit* sidesField() const { return m_sidesField; }
    plat::Stepper* sidesStepper() const { return m_sidesStepper; }
    QComboBox* startArrowPopup() const { return m_startArrow; }
    QComboBox* endArrowPopup() const { return m_endArrow; }
    QLineEdit* startSizeField() const { return m_startSizeField; }
    QLineEdit* endSizeField() const { return m_endSizeField; }
    plat::ColorWell* startColorWell() const { return m_startColor; }
    plat::ColorWell* endColorWell() const { return m_endColor; }
    // A stamp's name and the font it is written in (null for other objects).
    QLineEdit* stampNameField() const { return m_stampName; }
    QFontComboBox* stampFontPopup() const { return m_stampFont; }
    QLineEdit* stampFontSizeField() const { return m_stampFontSize; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    const VRL_InspectorCommit& commitEngine() const { return m_commit; }

private:
    void buildInterface();
    QLayout* buildStampRows();
    void stampFontChosen();
    void takeOriginalValues();
    void updateValuesFromAnnotation();
    void fillLineEndPopup(QComboBox* popup, bool lineShape, bool end);

    // Live edits.
    void applyOpacity(double opacity);
    void sidesTyped(const QString& text);
    void applySides(quint64 sides);
    void startArrowChanged(int index);
    void endArrowChanged(int index);
    void applyScale(bool start, double scale);
    void startColorChanged(const QColor& color);
    void endColorChanged(const QColor& color);
    void constrainChanged(bool on);
    void lockChanged(bool on);
    void redisplay();

    // Drops the stored appearance before the first change of a value that
    // shows (nothing when there is none).
    void removeAppearanceStreamIfNeeded();
    // Registers the removal's undo in the step being committed.
    void registerAppearanceRemoval();

    double opacityNow() const;
    void showOpacity(double opacity);

    Selectable m_object;
    plat::PDFAnnotation* m_annotation = nullptr;
    VRL_AnnotationFamily* m_family = nullptr;
    VRL_Shape* m_shape = nullptr;
    VRL_Line* m_lineShape = nullptr;
    VRL_Polygon* m_polygon = nullptr;
    plat::PDFAnnotationLine* m_lineAnnotation = nullptr;
    VRL_AnnotationStamp* m_stamp = nullptr;
    // The font the stamp's controls chose; the stamp's own until they change.
    std::optional<QFont> m_stampFontChoice;

    VRL_InspectorCommit m_commit;
    bool m_hasOpacity = false;
    bool m_hasLock = false;
    bool m_hasConstrain = false;
    bool m_updating = false;

    std::shared_ptr<AppearanceRemoval> m_removal;

    QStackedWidget* m_tabs = nullptr;
    QSlider* m_opacitySlider = nullptr;
    QLineEdit* m_opacityField = nullptr;
    plat::Stepper* m_opacityStepper = nullptr;
    QLineEdit* m_sidesField = nullptr;
    plat::Stepper* m_sidesStepper = nullptr;
    QComboBox* m_startArrow = nullptr;
    QComboBox* m_endArrow = nullptr;
    QLineEdit* m_startSizeField = nullptr;
    plat::Stepper* m_startSizeStepper = nullptr;
    QLineEdit* m_endSizeField = nullptr;
    plat::Stepper* m_endSizeStepper = nullptr;
    plat::ColorWell* m_startColor = nullptr;
    plat::ColorWell* m_endColor = nullptr;
    QLineEdit* m_stampName = nullptr;
    QFontComboBox* m_stampFont = nullptr;
    QLineEdit* m_stampFontSize = nullptr;
    QCheckBox* m_constrain = nullptr;
    QCheckBox* m_lock = nullptr;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_print = nullptr;
    QCheckBox* m_dontShowAgain = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_editButton = nullptr;
};
