/*
 * Ties the metrics formatter to the text fields that display lengths, and drives the grid panel
 * against a fake document. Lengths are stored in points, 72 to the inch, while the fields show
 * them in the formatter's unit; changing the unit changes the text and not the stored value. The
 * panel test installs its formatter application-wide and takes it out again at the end. In
 * between, edits go from the panel's controls to the fake's fields, where the test reads them
 * back.
 */
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/GridPanel.h"
#include "foundation/widgets/MetricsTextField.h"

#include "Printers.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

TEST(MetricsFormatter, ServesTheKitsFormattedFields)
{
    auto formatter = std::make_shared<TQMetricsFormatter>(TQUnitMillimeters, 2, QStringLiteral("--"));
    // A fixed locale keeps the expected texts independent of the machine's decimal separator.
    formatter->setLocale(QLocale::c());
    plat::FormattedLineEdit field;
    field.setFormatter(formatter);
    // 10 mm is 10 / 25.4 * 72 = 28.3465 points, so the field drops the decimals and shows "10 mm".
    field.setValue(28.34645669);
    EXPECT_EQ(field.text(), "10 mm");
    QString replacement, error;
    EXPECT_FALSE(formatter->isPartialStringValid("x", &replacement, &error));
    // Null and empty are different answers: "x" is refused with an empty replacement, "3cm5" with
    // a null one.
    EXPECT_FALSE(replacement.isNull());
    EXPECT_TRUE(replacement.isEmpty());
    // Back to null, so that the result of the first call cannot be mistaken for that of the
    // second.
    replacement = QString();
    EXPECT_FALSE(formatter->isPartialStringValid("3cm5", &replacement, &error));
    EXPECT_TRUE(replacement.isNull());
    field.setText("2 in");
    // A unit typed by the user wins over the default one: "2 in" is read as 2 * 72 = 144 points
    // although the formatter is set to millimetres.
    ASSERT_TRUE(field.commit());
    EXPECT_DOUBLE_EQ(field.value().toDouble(), 144);
    formatter->setDefaultUnitType(TQUnitInches);
    // The field formats its value again with the new unit: 144 / 72 gives "2 in".
    field.refresh();
    EXPECT_EQ(field.text(), "2 in");
}

namespace {

// Keeps the grid settings in plain fields that the test can read and change behind the panel's
// back. The setters store what they get without checking it, so a refused value has to be stopped
// before it arrives here. The default size of 28.346 points shows as 10 mm at three decimals.
struct FakeDocument : TQGridPanelDocument
{
    QWidget window;
    double sizeH = 28.346, sizeV = 28.346, offsetH = 0, offsetV = 0;
    std::uint64_t stepsH = 4, stepsV = 4;
    bool show = false, onTop = false, snap = false;
    int redraws = 0;

    QWidget* windowForSheet() override { return &window; }
    double gridSizeHorizontal() const override { return sizeH; }
    void setGridSizeHorizontal(double v) override { sizeH = v; }
    double gridSizeVertical() const override { return sizeV; }
    void setGridSizeVertical(double v) override { sizeV = v; }
    std::uint64_t gridStepsHorizontal() const override { return stepsH; }
    void setGridStepsHorizontal(std::uint64_t v) override { stepsH = v; }
    std::uint64_t gridStepsVertical() const override { return stepsV; }
    void setGridStepsVertical(std::uint64_t v) override { stepsV = v; }
    double gridOffsetHorizontal() const override { return offsetH; }
    void setGridOffsetHorizontal(double v) override { offsetH = v; }
    double gridOffsetVertical() const override { return offsetV; }
    void setGridOffsetVertical(double v) override { offsetV = v; }
    bool showGrid() const override { return show; }
    void setShowGrid(bool v) override { show = v; }
    bool gridOnTop() const override { return onTop; }
    void setGridOnTop(bool v) override { onTop = v; }
    bool snapToGrid() const override { return snap; }
    void setSnapToGrid(bool v) override { snap = v; }
    void redisplayCanvas() override { ++redraws; }
};

} // namespace

TEST(GridPanel, EditsTheDocumentLive)
{
    auto formatter = std::make_shared<TQMetricsFormatter>(TQUnitMillimeters, 3, QStringLiteral("--"));
    formatter->setLocale(QLocale::c());
    // This formatter is shared by the whole application, so the last line of the test must clear
    // it for the tests that follow.
    TQSetApplicationMetricsFormatter(formatter);
    FakeDocument document;
    document.window.resize(400, 300);
    document.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document.window));

    // Declared after the document, so the panel is destroyed first and its document pointer stays
    // valid throughout its life.
    TQGridPanelController panel;
    panel.setDocument(&document);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(plat::Sheet::isActive(panel.window()));
    EXPECT_EQ(panel.gridSizeXField()->text(), "10 mm");

    // The preferred unit changes while the sheet is open.
    formatter->setDefaultUnitType(TQUnitInches);
    // The notification is what the open panel is told of the change by. The size is still 28.346
    // points, and 28.346 / 72 = 0.3937 shows as "0.394 in".
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged);
    EXPECT_EQ(panel.gridSizeXField()->text(), "0.394 in");

    // A value still being typed is stored by OK.
    panel.gridOffsetXField()->setFocus();
    panel.gridOffsetXField()->setText("1 in");
    // Calling click() does not move the keyboard focus, so the pending text is not committed by a
    // loss of focus; the OK handling has to do it. One inch arrives as 72 points.
    panel.okButton()->click();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(document.offsetH, 72);
    EXPECT_FALSE(plat::Sheet::isActive(panel.window()));
    EXPECT_GT(document.redraws, 0);

    // Switches and steps act at once; a size of 0 and 0 steps are refused.
    panel.showGridCheckBox()->setChecked(true);
    EXPECT_TRUE(document.show);
    // A step count of 0 ends up as 1 in the document, which held 4 before.
    panel.stepsXField()->setValue(0);
    EXPECT_EQ(document.stepsH, 1u);
    panel.gridSizeYField()->setText("0");
    // Here the refusal shows as a failed commit, and the document keeps its earlier size.
    EXPECT_FALSE(panel.gridSizeYField()->commit());
    EXPECT_DOUBLE_EQ(document.sizeV, 28.346);

    // Opened again: the same panel, showing the document's current settings.
    document.sizeH = 72;
    // Remembered to show that a second show() uses the same window again. The size was changed
    // directly in the document, so "1 in" can only appear if show() reads the settings anew.
    QDialog* window = panel.window();
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.window(), window);
    EXPECT_EQ(panel.gridSizeXField()->text(), "1 in");
    panel.endSession();
    TQSetApplicationMetricsFormatter(nullptr);
}
