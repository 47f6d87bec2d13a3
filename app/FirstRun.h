// The rules of the first-run dialog: whether the launch shows it, which page
// it opens on, where the agreement leads and the welcome page's size.
#pragma once

#include <QSize>
#include <QString>

namespace VRL_FirstRun {

// What the rules read (settings and the updater's automatic-check setting).
struct State
{
    bool firstRunKeyPresent = false; // "VRL_FirstRun" holds any value
    bool hasAgreedToEULA = false; // "VRL_HasAgreedToEULA"
    bool automaticChecks = false; // the updater checks automatically
    bool showAskAutoUpdateDialog = false; // "VRL_ShowAskAutoUpdateDialog"
    bool showWelcomeScreen = true; // "ShowWelcomeScreenUponStartup"
};

enum class Reason { None, NeverLaunched, AgreementMissing, UpdateQuestionDue, WelcomeScreenOn };

// The launch rule, tested in order; the first that holds decides.
Reason launchReason(const State& s);
inline bool showsAtLaunch(const State& s)
{
    return launchReason(s) != Reason::None;
}

enum class Page { Agreement = 0, UpdateQuestion = 1, Welcome = 2, End = 3 };

// The page the dialog opens on.
Page firstPage(const State& s);
// Where "Agree" leads.
Page afterAgreement(const State& s);

// The welcome page's window size for the first preferred language ("fr-CH").
QSize welcomeSize(const QString& preferredLanguage);
inline QSize updateQuestionSize()
{
    return QSize(465, 146);
}

} // namespace VRL_FirstRun
