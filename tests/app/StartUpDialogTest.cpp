/*
 * Drives the start-up dialog through its buttons and window as a user would, and checks which page
 * follows, what is stored in the user defaults and which outside actions are asked for. The
 * fixture swaps those actions for lambdas that append a word to a list, so opening a document or
 * quitting leaves a trace instead of happening. Tests prepare the defaults, open a dialog, click,
 * and then run the event loop, because the controller is deleted only once control returns there.
 * Defaults, updater hooks and actions are shared by the whole process, which is why the fixture
 * resets the stored keys around every test.
 */
#include "app/StartUpDialog.h"
#include "app/AppDelegate.h"
#include "services/FactoryDefaults.h"

#include "platform/store/UserDefaults.h"
#include "platform/stubs/Services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <vector>

using VRL_FirstRun::Page;

namespace {

plat::UserDefaults& defaults()
{
    return plat::UserDefaults::standard();
}

// Plain processEvents can leave deferred deletions pending when no event loop is running, so they
// are sent explicitly. Several rounds are made because handling one event, or deleting an object,
// may post another.
void pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct StartUpFixture : ::testing::Test
{
    // Every setting the tests store or cause to be stored. A key written by a new test belongs
    // here too, or its value leaks into the next test.
    const QStringList keys { QStringLiteral("VRL_FirstRun"), QStringLiteral("VRL_HasAgreedToEULA"),
        QStringLiteral("VRL_ShowAskAutoUpdateDialog"), QStringLiteral("ShowWelcomeScreenUponStartup"),
        VRL_AutomaticUpdateChecksKey };
    QStringList calls;

    void SetUp() override
    {
        VRL_UserDefaults::setupUserDefaults();
        for (const QString& k : keys)
            defaults().remove(k);
        // Ties the updater to the same key the tests read and write, so a value set through the
        // defaults shows up in automaticallyChecksForUpdates() and an answer given in the dialog
        // shows up in the defaults.
        plat::SoftwareUpdater::shared().setAutomaticChecksSetting(
            { [] { return defaults().boolFor(VRL_AutomaticUpdateChecksKey); },
                [](bool on) { defaults().setBool(VRL_AutomaticUpdateChecksKey, on); } });
        // Without an animation, page and size can be checked right after a click.
        TQStartUpDialogController::setAnimationMilliseconds(0);
        TQStartUpDialogController::setActions({ [this] { calls << QStringLiteral("open"); },
            [this] { calls << QStringLiteral("help"); }, [this] { calls << QStringLiteral("tutorials"); },
            [this] { calls << QStringLiteral("quit"); } });
    }
    void TearDown() override
    {
        // Lets dialogs that have ended go away while the keys and actions they may use are still
        // in place.
        pump();
        for (const QString& k : keys)
            defaults().remove(k);
        // The recording lambdas capture this fixture, so they must not outlive it.
        TQStartUpDialogController::setActions({});
    }

    // A dialog shown as the launch and the menu command show it.
    QPointer<TQStartUpDialogController> open(const QString& language = QStringLiteral("en-US"))
    {
        // Nothing here owns the controller: it goes away after its dialog ends, and the returned
        // QPointer then turns null. A test therefore has to end each dialog it opens.
        auto* d = new TQStartUpDialogController;
        d->setPreferredLanguage(language);
        d->show();
        return d;
    }
};

} // namespace

TEST_F(StartUpFixture, FirstRunWalksAgreementUpdateQuestionAndWelcome)
{
    auto d = open();
    ASSERT_TRUE(d && d->window());
    EXPECT_TRUE(d->window()->isVisible());
    EXPECT_EQ(d->currentPage(), Page::Agreement);
    EXPECT_EQ(d->bottomRightButton->text(), QStringLiteral("Agree"));
    EXPECT_EQ(d->bottomLeftButton->text(), QStringLiteral("Disagree"));
    EXPECT_FALSE(d->showWelcomeWindowCheckBox->isVisibleTo(d->window()));
    EXPECT_FALSE(d->licenseAgreementTextView->toPlainText().trimmed().isEmpty()); // the EULA resource

    d->bottomRightButton->click(); // Agree
    EXPECT_TRUE(defaults().boolFor(QStringLiteral("VRL_HasAgreedToEULA")));
    EXPECT_EQ(d->currentPage(), Page::UpdateQuestion);
    EXPECT_EQ(d->targetSize(), QSize(465, 146));
    EXPECT_EQ(d->bottomRightButton->text(), QStringLiteral("Yes"));
    EXPECT_EQ(d->bottomLeftButton->text(), QStringLiteral("No"));

    // "Do not ask this question again" stands for the inverse of the setting
    // (absent reads NO: the box starts checked).
    EXPECT_TRUE(d->doNotAskAutoUpdateSettingCheckBox->isChecked());
    // The first click unchecks the box and stores YES, the second checks it again and stores NO.
    d->doNotAskAutoUpdateSettingCheckBox->click();
    EXPECT_TRUE(defaults().hasStoredValue(QStringLiteral("VRL_ShowAskAutoUpdateDialog")));
    EXPECT_TRUE(defaults().boolFor(QStringLiteral("VRL_ShowAskAutoUpdateDialog")));
    d->doNotAskAutoUpdateSettingCheckBox->click();
    EXPECT_FALSE(defaults().boolFor(QStringLiteral("VRL_ShowAskAutoUpdateDialog")));

    d->bottomLeftButton->click(); // No
    // An absent setting also reads as off, so only the stored value proves that the answer "No"
    // was written.
    EXPECT_TRUE(defaults().hasStoredValue(VRL_AutomaticUpdateChecksKey));
    EXPECT_FALSE(plat::SoftwareUpdater::shared().automaticallyChecksForUpdates());
    EXPECT_EQ(d->currentPage(), Page::Welcome);
    EXPECT_EQ(d->targetSize(), QSize(558, 569));
    EXPECT_EQ(d->bottomRightButton->text(), QStringLiteral("Close"));
    EXPECT_FALSE(d->bottomLeftButton->isVisibleTo(d->window()));
    EXPECT_TRUE(d->showWelcomeWindowCheckBox->isVisibleTo(d->window()));
    EXPECT_TRUE(d->showWelcomeWindowCheckBox->isChecked()); // factory YES
    d->showWelcomeWindowCheckBox->click();
    EXPECT_FALSE(defaults().boolFor(QStringLiteral("ShowWelcomeScreenUponStartup")));

    // Help and tutorials leave the dialog open; Close ends it and the
    // controller goes away with its window.
    d->openOnlineHelpButton->click();
    d->showVideoTutorialsButton->click();
    EXPECT_EQ(calls, (QStringList { QStringLiteral("help"), QStringLiteral("tutorials") }));
    // Taken now because the controller, and with it window(), is gone after pump(). Until then it
    // can still be asked for its page.
    QPointer<QDialog> window = d->window();
    d->bottomRightButton->click();
    EXPECT_EQ(d->currentPage(), Page::End);
    pump();
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(window.isNull());
}

TEST_F(StartUpFixture, AgreeSkipsTheQuestionWhenChecksAreOn)
{
    // With checks already on there is nothing to ask, so Agree leads straight to the welcome page.
    defaults().setBool(VRL_AutomaticUpdateChecksKey, true);
    auto d = open(QStringLiteral("de-DE"));
    d->bottomRightButton->click();
    EXPECT_EQ(d->currentPage(), Page::Welcome);
    // The height follows the language: 586 for German here, against 569 for English and 602 for
    // Swiss French in the other tests.
    EXPECT_EQ(d->targetSize(), QSize(558, 586));
    d->bottomRightButton->click();
    pump();
    EXPECT_TRUE(d.isNull());

    // With the welcome setting off, "Agree" ends the dialog at once.
    defaults().setBool(QStringLiteral("ShowWelcomeScreenUponStartup"), false);
    d = open();
    d->bottomRightButton->click();
    EXPECT_EQ(d->currentPage(), Page::End);
    pump();
    EXPECT_TRUE(d.isNull());
}

TEST_F(StartUpFixture, FirstPageAfterTheAgreement)
{
    defaults().setString(QStringLiteral("VRL_FirstRun"), QStringLiteral("NO"));
    defaults().setBool(QStringLiteral("VRL_HasAgreedToEULA"), true);
    defaults().setBool(QStringLiteral("ShowWelcomeScreenUponStartup"), false);

    // The question is due: checks off and the question still to be asked.
    defaults().setBool(QStringLiteral("VRL_ShowAskAutoUpdateDialog"), true);
    auto d = open();
    EXPECT_EQ(d->currentPage(), Page::UpdateQuestion);
    d->bottomRightButton->click(); // Yes
    // This answer also prepares the second half of the test: with checks now on, the question is
    // no longer due at the next opening.
    EXPECT_TRUE(plat::SoftwareUpdater::shared().automaticallyChecksForUpdates());
    EXPECT_EQ(d->currentPage(), Page::Welcome);
    d->openDocumentButton->click(); // opens the panel and ends
    EXPECT_EQ(calls, QStringList { QStringLiteral("open") });
    pump();
    EXPECT_TRUE(d.isNull());

    // Not due: the welcome page, whatever the welcome setting says.
    d = open(QStringLiteral("fr-CH"));
    EXPECT_EQ(d->currentPage(), Page::Welcome);
    EXPECT_EQ(d->targetSize(), QSize(558, 602));
    d->endSession();
    pump();
    EXPECT_TRUE(d.isNull());
}

// Disagree, Escape and closing the window all decline the agreement: the
// answer is stored and the program quits, never runs on without an answer.
TEST_F(StartUpFixture, DisagreeStoresNoAndQuitsThroughTheNormalPath)
{
    const std::vector<std::pair<const char*, std::function<void(TQStartUpDialogController*)>>> ways = {
        { "Disagree", [](TQStartUpDialogController* d) { d->bottomLeftButton->click(); } },
        { "Escape", [](TQStartUpDialogController* d) { QTest::keyClick(d->window(), Qt::Key_Escape); } },
        { "close", [](TQStartUpDialogController* d) { d->window()->close(); } },
    };
    for (const auto& [name, decline] : ways) {
        SCOPED_TRACE(name);
        // Each way starts without a trace of the one before. A "NO" left in the defaults would
        // satisfy the checks below by itself, and a leftover "quit" would fail the one that
        // expects no calls yet.
        calls.clear();
        defaults().remove(QStringLiteral("VRL_HasAgreedToEULA"));
        auto d = open();
        ASSERT_TRUE(d && d->window());
        decline(d);
        EXPECT_TRUE(defaults().hasStoredValue(QStringLiteral("VRL_HasAgreedToEULA")));
        EXPECT_FALSE(defaults().boolFor(QStringLiteral("VRL_HasAgreedToEULA")));
        pump();
        EXPECT_TRUE(d.isNull());
        // The alert is a window of its own that outlasts the controller, so it is looked up among
        // the top-level widgets. Only a visible one counts, as a dismissed box from an earlier
        // round may still exist.
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("PDF Varnel will now quit."));
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("Quit"));
        EXPECT_TRUE(calls.isEmpty()); // nothing quits before the alert is dismissed
        // Dismissing the alert is what triggers the quit action, here only recorded, so the loop
        // can go on to the next way.
        box->buttons().first()->click();
        pump();
        EXPECT_EQ(calls, QStringList { QStringLiteral("quit") });
    }
}
