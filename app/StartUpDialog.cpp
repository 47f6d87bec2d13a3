/*
 * Runs a modal window of three stacked pages that share two bottom buttons. m_action records what
 * the right button means on the page shown, so a transition sets the button texts, the action, the
 * size and the page index together. On the first two pages a click, Escape or the close button
 * leads to an answer slot, which stores the answer and then moves to another page or calls
 * endSession. endSession shrinks the window and, after the same length of time, ends the sheet,
 * whose callback panelDidEnd marks the dialog as ended and schedules the controller's deletion.
 */
#include "app/StartUpDialog.h"

#include "app/AppDelegate.h"

#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/store/UserDefaults.h"
#include "platform/stubs/Services.h"
#include "platform/text/Rtf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Sheet.h"

#include "app/DefaultsBinding.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString localized(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}

plat::UserDefaults& defaults()
{
    return plat::UserDefaults::standard();
}

// Shared by the resize animations and the timer in endSession, so the sheet ends about when the
// shrinking does.
int g_animationMs = 330;

// A function-local static is built on first use, so setActions can be called at any time without
// depending on the order of static initialisation. A member left empty makes its caller fall back
// to the program's own route.
TQStartUpDialogController::Actions& actions()
{
    static TQStartUpDialogController::Actions a;
    return a;
}

// Tells the two bottom buttons apart: 1 is the right one (Agree, Yes), 0 the left one (Disagree,
// No). A null sender or one without the property also yields 0 and so counts as a refusal.
int tagOf(QObject* sender)
{
    return sender ? sender->property("tag").toInt() : 0;
}

// The dialog's window: Escape and the window's close button do not simply hide
// it (the program would run on without an answer) but give the answer of the
// left button of the page shown.
class StartUpWindow : public QDialog
{
public:
    explicit StartUpWindow(std::function<void()> onDismiss)
        : m_onDismiss(std::move(onDismiss))
    {
    }
    // QDialog routes both Escape and a close request through reject(). The base version is
    // deliberately not called, as it would hide the window without ending the session; hiding is
    // left to endSession.
    void reject() override { m_onDismiss(); }

private:
    std::function<void()> m_onDismiss;
};

} // namespace

void TQStartUpDialogController::setActions(Actions a)
{
    actions() = std::move(a);
}

void TQStartUpDialogController::setAnimationMilliseconds(int ms)
{
    // A negative length becomes 0, which means resizing at once and ending on the next pass of the
    // event loop.
    g_animationMs = qMax(0, ms);
}

TQStartUpDialogController::TQStartUpDialogController()
{
    // The first entry is the most preferred language. It only serves to choose the size of the
    // welcome page and stays empty when the system reports none.
    const QStringList languages = QLocale::system().uiLanguages();
    m_language = languages.isEmpty() ? QString() : languages.first();
}

TQStartUpDialogController::~TQStartUpDialogController()
{
    // The sheet is begun with Ownership::Keep, so the window is the controller's to delete. The
    // QPointer is null if the window was never loaded or has already gone.
    delete m_window;
}

VRL_FirstRun::State TQStartUpDialogController::readState() const
{
    VRL_FirstRun::State s;
    // What counts is whether the key is there, not its value: a stored false is still present.
    s.firstRunKeyPresent = defaults().object(QStringLiteral("VRL_FirstRun")).isValid();
    s.hasAgreedToEULA = defaults().boolFor(QStringLiteral("VRL_HasAgreedToEULA"));
    s.automaticChecks = plat::SoftwareUpdater::shared().automaticallyChecksForUpdates();
    s.showAskAutoUpdateDialog = defaults().boolFor(QStringLiteral("VRL_ShowAskAutoUpdateDialog"));
    s.showWelcomeScreen = defaults().boolFor(QStringLiteral("ShowWelcomeScreenUponStartup"));
    return s;
}

void TQStartUpDialogController::loadWindow()
{
    // The callback captures the controller, which deletes this window in its own destructor.
    auto* w = new StartUpWindow([this] { dismissed(); });
    m_window = w;
    w->setObjectName(QStringLiteral("StartUpDialogController"));
    w->setWindowTitle(QStringLiteral("PDF Varnel"));

    // The order in which pages are added fixes their indexes: 0 agreement, 1 update question, 2
    // welcome. currentPage casts the index straight to VRL_FirstRun::Page, so the order here and
    // that enumeration must stay in step.
    tabView = new QStackedWidget(w);

    // Page 0: the agreement.
    auto* agreement = new QWidget;
    licenseAgreementTextView = new QTextEdit(agreement);
    licenseAgreementTextView->setReadOnly(true);
    (new QVBoxLayout(agreement))->addWidget(licenseAgreementTextView);
    tabView->addWidget(agreement);

    // Page 1: the update question.
    auto* update = new QWidget;
    checkForUpdatesInfoLabel = new QLabel(update);
    checkForUpdatesInfoLabel->setWordWrap(true);
    doNotAskAutoUpdateSettingCheckBox = new QCheckBox(update);
    auto* updateLayout = new QVBoxLayout(update);
    updateLayout->addWidget(checkForUpdatesInfoLabel);
    updateLayout->addWidget(doNotAskAutoUpdateSettingCheckBox);
    updateLayout->addStretch();
    tabView->addWidget(update);

    // Page 2: welcome.
    auto* welcome = new QWidget;
    welcomeToLabel = new QLabel(welcome);
    mainWelcomeTextLabel = new QLabel(welcome);
    mainWelcomeTextLabel->setWordWrap(true);
    secondaryWelcomeTextLabel = new QLabel(welcome);
    secondaryWelcomeTextLabel->setWordWrap(true);
    openDocumentButton = new QPushButton(welcome);
    openOnlineHelpButton = new QPushButton(welcome);
    showVideoTutorialsButton = new QPushButton(welcome);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    auto* title = new QLabel(QStringLiteral("PDF Varnel"), welcome);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    welcomeLayout->addWidget(welcomeToLabel);
    welcomeLayout->addWidget(title);
    welcomeLayout->addWidget(mainWelcomeTextLabel);
    welcomeLayout->addWidget(secondaryWelcomeTextLabel);
    for (QPushButton* b : { openDocumentButton, openOnlineHelpButton, showVideoTutorialsButton })
        welcomeLayout->addWidget(b);
    welcomeLayout->addStretch();
    tabView->addWidget(welcome);

    // Belongs to the window and not to a page, because it sits in the row of the shared buttons.
    // It is hidden below and appears only with the welcome page.
    showWelcomeWindowCheckBox = new QCheckBox(w);
    bottomLeftButton = new QPushButton(w);
    // The answer slots read these tags through tagOf; swapping them would turn Agree into
    // Disagree.
    bottomLeftButton->setProperty("tag", 0);
    bottomRightButton = new QPushButton(w);
    bottomRightButton->setProperty("tag", 1);
    bottomRightButton->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(showWelcomeWindowCheckBox);
    bottom->addStretch();
    bottom->addWidget(bottomLeftButton);
    bottom->addWidget(bottomRightButton);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(tabView, 1);
    layout->addLayout(bottom);

    // The check boxes stand for their settings; the dialog's code neither
    // reads nor writes them.
    VRL_DefaultsBinding::bindCheckBox(
        showWelcomeWindowCheckBox, QStringLiteral("ShowWelcomeScreenUponStartup"));
    VRL_DefaultsBinding::bindCheckBox(
        doNotAskAutoUpdateSettingCheckBox, QStringLiteral("VRL_ShowAskAutoUpdateDialog"), true);

    connect(bottomRightButton, &QPushButton::clicked, this, &TQStartUpDialogController::rightClicked);
    connect(bottomLeftButton, &QPushButton::clicked, this, &TQStartUpDialogController::leftClicked);
    connect(openDocumentButton, &QPushButton::clicked, this, [this] { openDocument(openDocumentButton); });
    connect(
        openOnlineHelpButton, &QPushButton::clicked, this, [this] { openOnlineHelp(openOnlineHelpButton); });
    connect(showVideoTutorialsButton, &QPushButton::clicked, this,
        [this] { showVideoTutorials(showVideoTutorialsButton); });

    // Opening: texts, the hidden welcome box, the agreement, the first page.
    localize();
    // Must come before the first page is chosen, since transitionToWelcomeWindow shows the box
    // again.
    showWelcomeWindowCheckBox->hide();
    const QString eula = plat::Paths::resource(QStringLiteral("EULA.rtf"));
    // When the text is missing or cannot be read, the view is emptied, so no half-read agreement
    // stays in it.
    if (eula.isEmpty() || !plat::text::RtfReader::readFile(eula, licenseAgreementTextView->document()))
        licenseAgreementTextView->clear();

    w->resize(558, 420);
    // Recorded for the case that the agreement page comes first; the two transitions replace it
    // with the size of their own page.
    m_targetSize = w->size();
    // The window is not visible yet, so a transition made here resizes it at once instead of
    // animating. A result other than the two named pages lands on the agreement.
    switch (VRL_FirstRun::firstPage(readState())) {
    case VRL_FirstRun::Page::UpdateQuestion:
        transitionToUpdateWindow();
        break;
    case VRL_FirstRun::Page::Welcome:
        transitionToWelcomeWindow();
        break;
    default:
        tabView->setCurrentIndex(0);
        m_action = RightAction::Agreement;
        break;
    }
}

// Gives the bottom buttons their agreement-page texts, so it has to run before a transition, which
// overwrites them. Calling it later would put Agree and Disagree back on whichever page is shown.
void TQStartUpDialogController::localize()
{
    bottomRightButton->setText(localized("Agree"));
    bottomLeftButton->setText(localized("Disagree"));
    showWelcomeWindowCheckBox->setText(localized("Show this window when PDF Varnel opens"));
    doNotAskAutoUpdateSettingCheckBox->setText(localized("Do not ask this question again"));
    welcomeToLabel->setText(localized("Welcome to"));
    mainWelcomeTextLabel->setText(localized("With PDF Varnel you can easily edit your PDF documents.\nYou "
                                            "can add text, images, shapes and signatures to "
                                            "pages and much more:\nResize, split or merge pages, and create "
                                            "a magazine or book ready for printing, add "
                                            "watermarks, page labels, create forms and split or merge "
                                            "documents.\nExplore PDF Varnel to discover even "
                                            "more features..."));
    secondaryWelcomeTextLabel->setText(localized(
        "To learn how to use PDF Varnel you can access the \"PDF Varnel Help\" available under the Help "
        "Menu. You can also watch tutorial videos which are available on our website."));
    openDocumentButton->setText(localized("Open a Document"));
    openOnlineHelpButton->setText(localized("Open Online Help"));
    showVideoTutorialsButton->setText(localized("Show Video Tutorials"));
    checkForUpdatesInfoLabel->setText(
        localized("PDF Varnel can automatically check for updates. Do you wish to turn this feature on?"));
}

// The window is built on the first call and reused after that. The callback given here is what
// finishes the session once the sheet ends.
void TQStartUpDialogController::show()
{
    if (!m_window)
        loadWindow();
    // No parent window: the dialog is application-modal.
    plat::Sheet::begin(
        m_window, nullptr, [this](int code) { panelDidEnd(code); }, plat::Sheet::Ownership::Keep);
}

VRL_FirstRun::Page TQStartUpDialogController::currentPage() const
{
    // The end is reported as soon as endSession starts, while the stack still holds the last page.
    // Before the window is loaded the answer is Agreement.
    if (m_ended || m_ending)
        return VRL_FirstRun::Page::End;
    return tabView ? static_cast<VRL_FirstRun::Page>(tabView->currentIndex()) : VRL_FirstRun::Page::Agreement;
}

void TQStartUpDialogController::selectionAnimationWithTargetSize(const QSize& size, int milliseconds)
{
    // Stored before the early returns, so targetSize() gives the requested size even when there is
    // no window or no animation.
    m_targetSize = size;
    if (!m_window)
        return;
    // Around the same centre as the current frame.
    const QRect from = m_window->geometry();
    // Half of the difference in size is added to the origin. From x 100 and width 558 to width 2,
    // the new x is 100 + 556 / 2 = 378; from y 100 and height 420 to height 2, the new y is 100 +
    // 418 / 2 = 309.
    const QRect to(from.x() + (from.width() - size.width()) / 2,
        from.y() + (from.height() - size.height()) / 2, size.width(), size.height());
    if (milliseconds <= 0 || !m_window->isVisible()) {
        // The 2 by 2 size stands for the shrinking at the end. Without an animation that step is
        // left out, and the window keeps its size until it is hidden.
        if (size.width() > 2)
            m_window->resize(size);
        return;
    }
    // As a child of the window the animation goes with it if the window is deleted midway;
    // otherwise it deletes itself when it stops.
    auto* animation = new QPropertyAnimation(m_window, "geometry", m_window);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TQStartUpDialogController::transitionToUpdateWindow()
{
    bottomRightButton->setText(localized("Yes"));
    bottomLeftButton->setText(localized("No"));
    bottomLeftButton->show();
    // From here on both buttons, and dismissed() too, answer the update question instead of the
    // agreement.
    m_action = RightAction::UpdateAnswer;
    selectionAnimationWithTargetSize(VRL_FirstRun::updateQuestionSize(), g_animationMs);
    tabView->setCurrentIndex(1);
}

void TQStartUpDialogController::transitionToWelcomeWindow()
{
    bottomRightButton->setText(localized("Close"));
    // This page has no question, so only Close remains, and leftClicked does nothing for the End
    // action.
    bottomLeftButton->hide();
    showWelcomeWindowCheckBox->show();
    m_action = RightAction::End;
    selectionAnimationWithTargetSize(VRL_FirstRun::welcomeSize(m_language), g_animationMs);
    tabView->setCurrentIndex(2);
}

void TQStartUpDialogController::rightClicked()
{
    switch (m_action) {
    case RightAction::Agreement:
        EULA_AgreementAction(bottomRightButton);
        break;
    case RightAction::UpdateAnswer:
        setAskAutoUpdateState(bottomRightButton);
        break;
    case RightAction::End:
        endSession();
        break;
    }
}

// Passes the left button as sender, whose tag 0 makes the shared slots take the answer as Disagree
// or No.
void TQStartUpDialogController::leftClicked()
{
    if (m_action == RightAction::Agreement)
        EULA_AgreementAction(bottomLeftButton);
    else if (m_action == RightAction::UpdateAnswer)
        setAskAutoUpdateState(bottomLeftButton);
}

void TQStartUpDialogController::dismissed()
{
    // On the agreement page this declines; on the update question it answers
    // No; on the welcome page it closes.
    if (m_ending || m_ended)
        return;
    if (m_action == RightAction::End)
        endSession();
    else
        leftClicked();
}

void TQStartUpDialogController::EULA_AgreementAction(QObject* sender)
{
    if (tagOf(sender) != 0) {
        // Stored before readState() is called, so that afterAgreement decides on a state in which
        // the agreement is already accepted.
        defaults().setBool(QStringLiteral("VRL_HasAgreedToEULA"), true);
        switch (VRL_FirstRun::afterAgreement(readState())) {
        case VRL_FirstRun::Page::Welcome:
            transitionToWelcomeWindow();
            break;
        case VRL_FirstRun::Page::UpdateQuestion:
            transitionToUpdateWindow();
            break;
        default:
            endSession();
            break;
        }
        return;
    }
    // Declined: the answer is stored and the program quits through its
    // normal path, so documents with unsaved changes are offered for saving.
    endSession();
    defaults().setBool(QStringLiteral("VRL_HasAgreedToEULA"), false);
    auto* alert = new plat::Alert;
    alert->setTitle(QStringLiteral("PDF Varnel"));
    alert->setMessageText(localized("PDF Varnel will now quit."));
    alert->addButton(localized("Quit"));
    // Captures nothing of the controller, which may be deleted before the user presses Quit. An
    // installed quit action comes first, then the delegate's terminate(), and the bare application
    // quit only when there is no delegate.
    alert->beginSheet(nullptr, [](int) {
        if (actions().quit)
            actions().quit();
        else if (VRL_AppDelegate* delegate = VRL_AppDelegate::shared())
            delegate->terminate();
        else
            QCoreApplication::quit();
    });
}

// Either answer is passed to the updater and leads on to the welcome page, whatever
// ShowWelcomeScreenUponStartup says.
void TQStartUpDialogController::setAskAutoUpdateState(QObject* sender)
{
    plat::SoftwareUpdater::shared().setAutomaticallyChecksForUpdates(tagOf(sender) != 0);
    transitionToWelcomeWindow();
}

void TQStartUpDialogController::openDocument(QObject*)
{
    if (actions().openDocument)
        actions().openDocument();
    else
        plat::DocumentController::shared()->openDocument(static_cast<QObject*>(nullptr));
    endSession();
}

// Unlike openDocument, this leaves the dialog open, so the user can return to the welcome page;
// showVideoTutorials does the same.
void TQStartUpDialogController::openOnlineHelp(QObject*)
{
    if (actions().openOnlineHelp)
        actions().openOnlineHelp();
    else if (VRL_AppDelegate* delegate = VRL_AppDelegate::shared())
        delegate->showHelp();
}

void TQStartUpDialogController::showVideoTutorials(QObject*)
{
    if (actions().showVideoTutorials)
        actions().showVideoTutorials();
    else if (VRL_AppDelegate* delegate = VRL_AppDelegate::shared())
        delegate->gotoLqTutorialClipsPage();
}

void TQStartUpDialogController::endSession()
{
    if (m_ending || m_ended)
        return;
    // Set at once, so a second click or Escape before the timer fires starts no second ending.
    m_ending = true;
    selectionAnimationWithTargetSize(QSize(2, 2), g_animationMs);
    // Passing this as context drops the call if the controller is destroyed first. Without a
    // window there is no sheet to report back, so panelDidEnd is called directly.
    QTimer::singleShot(g_animationMs, this, [this] {
        if (m_window) {
            m_window->hide();
            plat::Sheet::end(m_window, 0);
        } else {
            panelDidEnd(0);
        }
    });
}

// Ignores the return code, because the answers were stored when they were given. The m_ended guard
// keeps a repeated call from doing the work twice.
void TQStartUpDialogController::panelDidEnd(int)
{
    if (m_ended)
        return;
    m_ended = true;
    m_ending = false;
    // The last reference to the controller goes with the sheet.
    deleteLater();
}
