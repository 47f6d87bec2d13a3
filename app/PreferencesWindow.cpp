/*
 * Builds the preferences window in code, binds its controls to stored settings and handles the two
 * that do more than store a value: the unit popup and the PDF service button. makeWindow() creates
 * the widgets without final texts, has localize() fill them in, then sets the formatter, the
 * bindings and the signal connections, in that order. localize() can be run again later to change
 * the texts in place. The popups work by index, so the order of their items carries meaning while
 * their titles are free to change.
 */
#include "app/PreferencesWindow.h"

#include "app/AppDelegate.h"
#include "app/DefaultsBinding.h"
#include "app/PdfService.h"
#include "foundation/MetricsFormatter.h"
#include "foundation/widgets/MetricsTextField.h"

#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Alert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The English text itself is the key in the default strings table.
QString localized(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}

// The position is the unit's code, so the order must match TQUnitTypeFromCode(). The titles double
// as keys of the "UnitTypes" table, and the loop in localize() repeats the count of five.
const char* const kUnitTitles[] = { "Points", "Centimeters", "Millimeters", "Inches", "Pica" };
// The chosen position is what gets bound to the setting, so reordering would change the meaning of
// a stored value. localize() repeats the count of two.
const char* const kThemeTitles[] = { "Dark", "Light" };

} // namespace

VRL_PreferencesController::VRL_PreferencesController(QObject* parent)
    : plat::WindowController(parent)
    , m_serviceFolder([] { return VRL_PDFService::applicationsFolder(); })
    , m_executable(QCoreApplication::applicationFilePath())
{
    // Closing the window only hides it; the controller stays for the run.
    setKeepAfterClose(true);
}

// The folder is given as a function and asked for at each click on the install button, not once
// here.
void VRL_PreferencesController::setServiceLocation(std::function<QString()> folder, QString executable)
{
    m_serviceFolder = std::move(folder);
    m_executable = std::move(executable);
}

QWidget* VRL_PreferencesController::makeWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("VRL_Preferences"));
    window->setWindowTitle(localized("Preferences"));

    preferredUnitsStaticLabel = new QLabel(window);
    measurementUnitsPopupMenu = new QComboBox(window);
    // The English titles are placeholders that create the items; localize() can only rename items
    // that exist.
    for (const char* title : kUnitTitles)
        measurementUnitsPopupMenu->addItem(QString::fromLatin1(title));
    finishingMarksLineWidthStaticLabel = new QLabel(window);
    finishingMarksLineWidthTextField = new TQMetricsTextField(window);
    listsColorThemeStaticLabel = new QLabel(window);
    listsColorThemePopup = new QComboBox(window);
    for (const char* title : kThemeTitles)
        listsColorThemePopup->addItem(QString::fromLatin1(title));
    systemWidePrintingStaticLabel = new QLabel(window);
    installPDFServiceButton = new QPushButton(window);
    checkForUpdatesCheckBox = new QCheckBox(window);
    showLeftSideListsCheckBox = new QCheckBox(window);
    neverShowRightSideListsCheckBox = new QCheckBox(window);
    autoHideToolbarInFullscreenModeCheckBox = new QCheckBox(window);
    accumulateDocumentsIntoSingleFileCheckBox = new QCheckBox(window);

    auto* form = new QFormLayout;
    form->addRow(preferredUnitsStaticLabel, measurementUnitsPopupMenu);
    form->addRow(finishingMarksLineWidthStaticLabel, finishingMarksLineWidthTextField);
    form->addRow(listsColorThemeStaticLabel, listsColorThemePopup);
    form->addRow(systemWidePrintingStaticLabel, installPDFServiceButton);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(form);
    for (QCheckBox* box :
        { showLeftSideListsCheckBox, neverShowRightSideListsCheckBox, autoHideToolbarInFullscreenModeCheckBox,
            accumulateDocumentsIntoSingleFileCheckBox, checkForUpdatesCheckBox })
        layout->addWidget(box);
    // Takes up spare height, so the rows stay together at the top when the window grows.
    layout->addStretch();

    // Needs every label, button, check box and popup item above to exist, as it tests only the
    // first label before using them all.
    localize();

    // The line-width field shows and reads lengths in the preferred unit.
    if (auto formatter = TQApplicationMetricsFormatter())
        finishingMarksLineWidthTextField->setFormatter(formatter);

    using namespace VRL_DefaultsBinding;
    bindPopupIndex(measurementUnitsPopupMenu, QStringLiteral("PreferredUnits"));
    bindPopupIndex(listsColorThemePopup, QStringLiteral("ListBackgroundColorTheme"));
    bindNumber(finishingMarksLineWidthTextField, QStringLiteral("FinishingMarksLineWidth"));
    bindCheckBox(showLeftSideListsCheckBox, QStringLiteral("ShowLeftSideListsWhenOpeningDocument"));
    bindCheckBox(
        neverShowRightSideListsCheckBox, QStringLiteral("NeverShowBookmarksListsWhenOpeningDocument"));
    bindCheckBox(autoHideToolbarInFullscreenModeCheckBox, QStringLiteral("AutoHideToolbarInFullscreenMode"));
    bindCheckBox(
        accumulateDocumentsIntoSingleFileCheckBox, QStringLiteral("AccumulateDocumentsIntoSingleFile"));
    bindCheckBox(checkForUpdatesCheckBox, VRL_AutomaticUpdateChecksKey);

    // activated is sent only when the user picks an item, so an index set by code does not run the
    // action.
    QObject::connect(measurementUnitsPopupMenu, &QComboBox::activated, this,
        [this] { preferredUnitsChangedAction(measurementUnitsPopupMenu); });
    QObject::connect(installPDFServiceButton, &QPushButton::clicked, this,
        [this] { installPDFServiceAction(installPDFServiceButton); });
    // Done last, because the size depends on the translated texts.
    window->adjustSize();
    return window;
}

void VRL_PreferencesController::windowDidLoadHook()
{
    // No field is being edited when the window opens.
    if (QWidget* w = window()) {
        // With this policy the window also takes the focus on a click in its empty area, which
        // moves it out of a text field.
        w->setFocusPolicy(Qt::StrongFocus);
        w->setFocus();
    }
}

void VRL_PreferencesController::localize()
{
    // This label is the first widget makeWindow() creates, so a null pointer means there is
    // nothing to localise yet.
    if (!preferredUnitsStaticLabel)
        return;
    // When makeWindow() calls this function it has not returned its window yet, which is why it
    // sets the title itself.
    if (QWidget* w = isWindowLoaded() ? window() : nullptr)
        w->setWindowTitle(localized("Preferences"));
    preferredUnitsStaticLabel->setText(localized("Preferred Units:"));
    systemWidePrintingStaticLabel->setText(localized("System Wide Printing:"));
    finishingMarksLineWidthStaticLabel->setText(localized("Finishing Marks Line Width:"));
    installPDFServiceButton->setText(localized("Install PDF Service"));
    checkForUpdatesCheckBox->setText(localized("Check for Updates"));
    listsColorThemeStaticLabel->setText(localized("Lists Color Theme:"));
    showLeftSideListsCheckBox->setText(localized("Show Left Side Lists when Opening a New Document"));
    neverShowRightSideListsCheckBox->setText(
        localized("Never Show Right Side Lists when Opening a New Document"));
    autoHideToolbarInFullscreenModeCheckBox->setText(localized("Auto Hide Toolbar in Fullscreen Mode"));
    accumulateDocumentsIntoSingleFileCheckBox->setText(localized("Open All Documents Into Single File"));
    // Renaming in place keeps the current index; clearing and refilling the popup would lose the
    // selection.
    for (int i = 0; i < 5; ++i)
        measurementUnitsPopupMenu->setItemText(i, plat::tr("UnitTypes", kUnitTitles[i]));
    for (int i = 0; i < 2; ++i)
        listsColorThemePopup->setItemText(i, localized(kThemeTitles[i]));
}

void VRL_PreferencesController::preferredUnitsChangedAction(QObject*)
{
    // The menu's items are the units in the order of their codes.
    const std::optional<TQUnitType> unit
        = TQUnitTypeFromCode(measurementUnitsPopupMenu ? measurementUnitsPopupMenu->currentIndex() : -1);
    // A missing popup or an empty selection gives -1, which is no unit, and ends here before
    // anything changes. Index 2, "Millimeters", gives the unit with code 2.
    if (!unit)
        return;
    if (auto formatter = TQApplicationMetricsFormatter())
        formatter->setDefaultUnitType(*unit);
    // Ends any editing in progress, then shows the width in the new unit.
    if (QWidget* focus = window()->focusWidget())
        focus->clearFocus();
    // The stored width has not changed, only its unit of display, so the field is formatted again;
    // this has to follow the formatter's change above.
    finishingMarksLineWidthTextField->refresh();
    // Sent last, so observers that ask the shared formatter already find the new unit.
    plat::NotificationCenter::defaultCenter().post(TQDefaultUnitsChanged, this);
}

void VRL_PreferencesController::installPDFServiceAction(QObject*)
{
    // An unset function counts as no folder, which ends the action without a message.
    const QString folder = m_serviceFolder ? m_serviceFolder() : QString();
    const VRL_PDFService::Outcome outcome = folder.isEmpty()
        ? VRL_PDFService::Outcome::NoFolder
        : VRL_PDFService::install(folder, m_executable, localized("Open PDF in PDF Varnel"));
    if (outcome == VRL_PDFService::Outcome::NoFolder)
        return;
    auto* alert = new plat::Alert(this);
    alert->setTitle(QStringLiteral("PDF Varnel"));
    // The outcome's English message serves as the key, so the alert shows its translation.
    alert->setMessageText(
        plat::tr(QString::fromLatin1(plat::kDefaultStringsTable), VRL_PDFService::message(outcome)));
    alert->addButton(localized("OK"));
    // The sheet is attached only to a visible window; otherwise the alert gets no window. With OK
    // as the single button, the answer is not needed and the handler is empty.
    alert->beginSheet(window()->isVisible() ? window() : nullptr, [](int) {});
}
