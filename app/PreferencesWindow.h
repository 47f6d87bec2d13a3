// VRL_PreferencesController: the preferences window. Its controls stand for
// application-wide settings of the user defaults (tied to them through
// VRL_DefaultsBinding); a change of the preferred unit takes effect at once
// through the application-wide length formatter and the notice
// "TQDefaultUnitsChanged". "Install PDF Service" installs the desktop entry
// through which other programs hand PDF files to this one.
#pragma once

#include "platform/ui/Document.h"
#include "platform/ui/WindowController.h"

#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TQMetricsFormatter;
class TQMetricsTextField;

class VRL_PreferencesController : public plat::WindowController
{
    Q_OBJECT
public:
    explicit VRL_PreferencesController(QObject* parent = nullptr);

    // The controls (valid once the window is loaded).
    QLabel* preferredUnitsStaticLabel = nullptr;
    QLabel* systemWidePrintingStaticLabel = nullptr;
    QLabel* finishingMarksLineWidthStaticLabel = nullptr;
    QComboBox* measurementUnitsPopupMenu = nullptr;
    QPushButton* installPDFServiceButton = nullptr;
    QCheckBox* checkForUpdatesCheckBox = nullptr;
    TQMetricsTextField* finishingMarksLineWidthTextField = nullptr;
    QLabel* listsColorThemeStaticLabel = nullptr;
    QCheckBox* showLeftSideListsCheckBox = nullptr;
    QCheckBox* neverShowRightSideListsCheckBox = nullptr;
    QCheckBox* autoHideToolbarInFullscreenModeCheckBox = nullptr;
    QCheckBox* accumulateDocumentsIntoSingleFileCheckBox = nullptr;
    QComboBox* listsColorThemePopup = nullptr;

    void localize();

    // Where the service entry goes and which program it starts (tests
    // replace them; by default the user's applications folder and this
    // program).
    void setServiceLocation(std::function<QString()> folder, QString executable);

    // The line widths the field accepts, in points.
    static constexpr double kMinimumLineWidth = 0.01;
    static constexpr double kMaximumLineWidth = 500;

public slots:
    void preferredUnitsChangedAction(QObject* sender = nullptr);
    void installPDFServiceAction(QObject* sender = nullptr);

protected:
    QWidget* makeWindow() override;
    void windowDidLoadHook() override;

private:
    void lineWidthRefused(const QString& error);

    std::function<QString()> m_serviceFolder;
    std::shared_ptr<TQMetricsFormatter> m_lineWidthFormatter;
    QString m_executable;
};
