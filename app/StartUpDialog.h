// TQStartUpDialogController: the first-run dialog. Three pages: the end-user
// agreement (which must be accepted), the question whether the program may
// check for updates automatically, and a welcome page with first steps. The
// window resizes itself from page to page and shrinks away when the dialog
// ends. The controller keeps itself alive from creation until its sheet has
// ended; whoever makes it calls show() and keeps no reference.
#pragma once

#include "app/FirstRun.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextEdit;

class TQStartUpDialogController : public QObject
{
    Q_OBJECT
public:
    // What the dialog asks of the rest of the program (replaced by tests).
    struct Actions
    {
        std::function<void()> openDocument; // the document controller's Open panel
        std::function<void()> openOnlineHelp;
        std::function<void()> showVideoTutorials;
        std::function<void()> quit; // the normal quit path
    };
    static void setActions(Actions actions);
    // The length of the window animations and of the pause before the end
    // (0.33 seconds; tests use 0).
    static void setAnimationMilliseconds(int ms);

    TQStartUpDialogController();
    ~TQStartUpDialogController() override;

    // Loads the window, chooses its first page and shows it application-modal.
    void show();
    void endSession();
    bool isEnded() const { return m_ended; }

    void transitionToUpdateWindow();
    void transitionToWelcomeWindow();
    void selectionAnimationWithTargetSize(const QSize& size, int milliseconds);

    VRL_FirstRun::Page currentPage() const;
    QSize targetSize() const { return m_targetSize; }

    QDialog* window() const { return m_window; }
    QPushButton* bottomRightButton = nullptr;
    QPushButton* bottomLeftButton = nullptr;
    QCheckBox* showWelcomeWindowCheckBox = nullptr;
    QTextEdit* licenseAgreementTextView = nullptr;
    QCheckBox* doNotAskAutoUpdateSettingCheckBox = nullptr;
    QStackedWidget* tabView = nullptr;
    QLabel* welcomeToLabel = nullptr;
    QLabel* mainWelcomeTextLabel = nullptr;
    QLabel* secondaryWelcomeTextLabel = nullptr;
    QPushButton* openDocumentButton = nullptr;
    QPushButton* openOnlineHelpButton = nullptr;
    QPushButton* showVideoTutorialsButton = nullptr;
    QLabel* checkForUpdatesInfoLabel = nullptr;

    // The first preferred language ("fr-CH"); the system's by default.
    void setPreferredLanguage(const QString& language) { m_language = language; }

public slots:
    void EULA_AgreementAction(QObject* sender);
    void setAskAutoUpdateState(QObject* sender);
    void openDocument(QObject* sender = nullptr);
    void openOnlineHelp(QObject* sender = nullptr);
    void showVideoTutorials(QObject* sender = nullptr);

private:
    enum class RightAction { Agreement, UpdateAnswer, End };
    void loadWindow();
    void localize();
    void panelDidEnd(int returnCode);
    void rightClicked();
    void leftClicked();
    void dismissed();
    VRL_FirstRun::State readState() const;

    QPointer<QDialog> m_window;
    RightAction m_action = RightAction::Agreement;
    QSize m_targetSize;
    QString m_language;
    bool m_ended = false;
    bool m_ending = false;
};
