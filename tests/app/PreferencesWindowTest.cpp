/*
 * Drives the preferences window through its real controls and checks what reaches the shared user
 * defaults, the application's metrics formatter, the notification center and the alerts. The
 * fixture clears the stored keys around each test, because the defaults are shared by the whole
 * process and one test's clicks would otherwise show up in the next. Each test builds its own
 * controller and calls window() before it touches a control. Popup choices are made by setting the
 * index and then emitting activated, and alerts are read and closed by one helper after the action
 * that raised them.
 */
#include "app/PreferencesWindow.h"
#include "app/AppDelegate.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"
#include "services/FactoryDefaults.h"

#include "platform/notify/NotificationCenter.h"
#include "platform/store/UserDefaults.h"
#include "platform/stubs/Services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

plat::UserDefaults& defaults()
{
    return plat::UserDefaults::standard();
}

// The text of the alert now shown, which is then closed; empty when none.
QString takeAlertText()
{
    // Works only for alerts that are open without blocking, since the caller's click has to return
    // first. With several visible boxes all are closed and the text of the last one is kept.
    // Closing the alert here also keeps it from being read again by the next call.
    QString text;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            text = box->text();
            box->done(0);
        }
    }
    QCoreApplication::processEvents();
    return text;
}

struct PreferencesFixture : ::testing::Test
{
    // Every key these tests may write; a test that writes another one must add it here, or its
    // value stays behind for later tests.
    const QStringList keys { QStringLiteral("PreferredUnits"), QStringLiteral("ListBackgroundColorTheme"),
        QStringLiteral("FinishingMarksLineWidth"), QStringLiteral("ShowLeftSideListsWhenOpeningDocument"),
        QStringLiteral("NeverShowBookmarksListsWhenOpeningDocument"),
        QStringLiteral("AutoHideToolbarInFullscreenMode"),
        QStringLiteral("AccumulateDocumentsIntoSingleFile"), VRL_AutomaticUpdateChecksKey };
    void SetUp() override
    {
        // Removing the stored values leaves the factory values to be read, so a test starts from
        // the same settings whatever ran before it.
        VRL_UserDefaults::setupUserDefaults();
        for (const QString& k : keys)
            defaults().remove(k);
        // Kept as a member so that a test can ask the very object the application uses which unit
        // it now has.
        formatter = std::make_shared<TQMetricsFormatter>(TQUnitPoints, 3, QStringLiteral("--"));
        TQSetApplicationMetricsFormatter(formatter);
    }
    void TearDown() override
    {
        for (const QString& k : keys)
            defaults().remove(k);
        // The formatter is shared by the application, so it is taken out again before the next
        // test installs its own.
        TQSetApplicationMetricsFormatter(nullptr);
    }
    std::shared_ptr<TQMetricsFormatter> formatter;
};

} // namespace

TEST_F(PreferencesFixture, ControlsShowTheirSettingsAndWriteTheirKeys)
{
    // Stored before the controller exists, so the popup's first index is read from a stored
    // setting.
    defaults().setInteger(QStringLiteral("ListBackgroundColorTheme"), 0);
    VRL_PreferencesController controller;
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(controller.installPDFServiceButton->text(), QStringLiteral("Install PDF Service"));
    EXPECT_EQ(controller.measurementUnitsPopupMenu->count(), 5);
    EXPECT_EQ(controller.measurementUnitsPopupMenu->itemText(3), QStringLiteral("Inches"));
    EXPECT_EQ(controller.listsColorThemePopup->itemText(1), QStringLiteral("Light"));

    // The controls show the settings (factory values, or stored ones).
    EXPECT_TRUE(controller.showLeftSideListsCheckBox->isChecked());
    EXPECT_FALSE(controller.autoHideToolbarInFullscreenModeCheckBox->isChecked());
    EXPECT_FALSE(controller.accumulateDocumentsIntoSingleFileCheckBox->isChecked()); // no factory value
    EXPECT_EQ(controller.listsColorThemePopup->currentIndex(), 0);
    // The stored unit number is used directly as the popup's index, so the order of the items must
    // match the unit codes.
    EXPECT_EQ(controller.measurementUnitsPopupMenu->currentIndex(),
        int(defaults().integerFor(QStringLiteral("PreferredUnits"))));
    EXPECT_EQ(controller.finishingMarksLineWidthTextField->value().toDouble(), 2.0);

    // Each check box writes its own key, and only that key.
    const struct
    {
        QCheckBox* box;
        QString key;
    } boxes[] = {
        { controller.showLeftSideListsCheckBox, QStringLiteral("ShowLeftSideListsWhenOpeningDocument") },
        { controller.neverShowRightSideListsCheckBox,
            QStringLiteral("NeverShowBookmarksListsWhenOpeningDocument") },
        { controller.autoHideToolbarInFullscreenModeCheckBox,
            QStringLiteral("AutoHideToolbarInFullscreenMode") },
        { controller.accumulateDocumentsIntoSingleFileCheckBox,
            QStringLiteral("AccumulateDocumentsIntoSingleFile") },
        { controller.checkForUpdatesCheckBox, VRL_AutomaticUpdateChecksKey },
    };
    for (const auto& b : boxes) {
        // Read before the click, so the check holds whichever state the box starts in. The
        // stored-value check is needed as well, because a plain read can also be answered by a
        // factory value.
        const bool before = defaults().boolFor(b.key);
        b.box->click();
        EXPECT_TRUE(defaults().hasStoredValue(b.key)) << qPrintable(b.key);
        EXPECT_EQ(defaults().boolFor(b.key), !before) << qPrintable(b.key);
    }
    // The update check box is the updater's own setting.
    EXPECT_TRUE(plat::SoftwareUpdater::shared().automaticallyChecksForUpdates());

    // A setting changed elsewhere shows at once.
    defaults().setBool(QStringLiteral("AutoHideToolbarInFullscreenMode"), false);
    EXPECT_FALSE(controller.autoHideToolbarInFullscreenModeCheckBox->isChecked());

    // The theme popup stores the chosen index.
    controller.listsColorThemePopup->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit controller.listsColorThemePopup->activated(1);
    EXPECT_EQ(defaults().integerFor(QStringLiteral("ListBackgroundColorTheme")), 1);

    // A typed width is stored in points; text the formatter refuses is not.
    auto* field = controller.finishingMarksLineWidthTextField;
    field->setText(QStringLiteral("3.5"));
    EXPECT_TRUE(field->commit());
    EXPECT_DOUBLE_EQ(defaults().doubleFor(QStringLiteral("FinishingMarksLineWidth")), 3.5);
    field->setText(QStringLiteral("abc"));
    // The previous 3.5 must survive the refused text.
    field->commit();
    EXPECT_DOUBLE_EQ(defaults().doubleFor(QStringLiteral("FinishingMarksLineWidth")), 3.5);
}

// The line width is greater than zero and at most 500 points; other widths are
// refused with a message and leave the setting as it was.
TEST_F(PreferencesFixture, LineWidthIsBoundedWithAMessage)
{
    VRL_PreferencesController controller;
    controller.window();
    auto* field = controller.finishingMarksLineWidthTextField;
    // The limit applies to the width in points, whatever unit was typed: "8 in" is 8 * 72 = 576
    // and refused, while "0.5 mm" is about 1.417 and accepted. The points value is not used for
    // refused cases.
    struct Case
    {
        const char* text;
        bool accepted;
        double points;
    } cases[] = {
        { "-5 mm", false, 0 },
        { "1e30", false, 0 },
        { "0", false, 0 },
        { "501", false, 0 },
        { "8 in", false, 0 },
        { "0.5 mm", true, 0.5 * 2.834645669 },
        { "500", true, 500 },
        { "0.25", true, 0.25 },
    };
    const QString message = QStringLiteral("The line width must be greater than 0 pt and at most 500 pt.");
    for (const Case& c : cases) {
        // Setting and field both go back to 2 before each case, so a refused width can be told
        // from one stored by the case before.
        defaults().setDouble(QStringLiteral("FinishingMarksLineWidth"), 2.0);
        field->setValue(2.0);
        field->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(field->commit(), c.accepted) << c.text;
        // The tolerance covers the millimetre factor, which is 72 / 25.4 rounded to nine decimals.
        EXPECT_NEAR(defaults().doubleFor(QStringLiteral("FinishingMarksLineWidth")),
            c.accepted ? c.points : 2.0, 1e-9)
            << c.text;
        // Reading the alert also closes it, so each case sees only its own message.
        EXPECT_EQ(takeAlertText(), c.accepted ? QString() : message) << c.text;
    }
}

TEST_F(PreferencesFixture, ChoosingAUnitSwitchesTheFormatterAndPostsOnce)
{
    VRL_PreferencesController controller;
    controller.window();
    int posted = 0;
    const void* sender = nullptr;
    // Only the address of this variable matters: it identifies the registration when it is
    // removed.
    int observer = 0;
    plat::NotificationCenter::defaultCenter().addObserver(
        &observer, TQDefaultUnitsChanged, nullptr, [&](const plat::Notification& n) {
            ++posted;
            sender = n.sender;
        });
    auto* popup = controller.measurementUnitsPopupMenu;
    popup->setCurrentIndex(TQUnitTypeCode(TQUnitMillimeters));
    emit popup->activated(TQUnitTypeCode(TQUnitMillimeters));
    // The callback holds references to locals of this test, so it must be removed before they go
    // out of scope.
    plat::NotificationCenter::defaultCenter().removeObserver(&observer);

    EXPECT_EQ(formatter->defaultUnitType(), TQUnitMillimeters);
    EXPECT_EQ(defaults().integerFor(QStringLiteral("PreferredUnits")), TQUnitTypeCode(TQUnitMillimeters));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(sender, &controller);
    // The field that held 2 points now shows that width in millimetres.
    EXPECT_EQ(controller.finishingMarksLineWidthTextField->text(), formatter->stringForObjectValue(2.0));
    // 2 points are 2 / 2.834645669 = 0.70556 mm, shown as 0.706 with three decimals.
    EXPECT_TRUE(controller.finishingMarksLineWidthTextField->text().contains(QStringLiteral("0.706")));
}

TEST_F(PreferencesFixture, InstallPDFServiceReportsEachOutcome)
{
    QTemporaryDir home;
    const QString program = home.filePath(QStringLiteral("pdf-varnel"));
    {
        // The inner scope closes the file, and so flushes it, before its permissions are set and
        // the installer runs.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString folder = home.filePath(QStringLiteral("applications"));
    VRL_PreferencesController controller;
    // The lambda captures folder by reference, so assigning to folder later redirects the next
    // install without a new controller. It also means folder must outlive the controller's use of
    // it.
    controller.setServiceLocation([&] { return folder; }, program);
    controller.window();

    controller.installPDFServiceButton->click();
    EXPECT_EQ(takeAlertText(), QStringLiteral("Successfully installed PDF Varnel as a PDF service."));
    controller.installPDFServiceButton->click();
    EXPECT_EQ(takeAlertText(), QStringLiteral("PDF Varnel is already installed as a PDF service"));

    // A file in the way of the folder.
    folder = home.filePath(QStringLiteral("blocked"));
    {
        // Opening for writing is enough to create an empty plain file at the folder's path.
        QFile f(folder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    controller.installPDFServiceAction();
    EXPECT_EQ(takeAlertText(), QStringLiteral("Could not create the \"PDF Services\" Services directory"));

    // No folder at all: nothing is shown.
    folder.clear();
    controller.installPDFServiceAction();
    EXPECT_TRUE(takeAlertText().isEmpty());
}
