/*
 * Plain rules over a State that the caller has filled in: nothing is read, stored or shown here,
 * so an equal State gives an equal answer.
 */
#include "app/FirstRun.h"

namespace VRL_FirstRun {

Reason launchReason(const State& s)
{
    if (!s.firstRunKeyPresent)
        return Reason::NeverLaunched;
    if (!s.hasAgreedToEULA)
        return Reason::AgreementMissing;
    if (!s.automaticChecks && s.showAskAutoUpdateDialog)
        return Reason::UpdateQuestionDue;
    if (s.showWelcomeScreen)
        return Reason::WelcomeScreenOn;
    return Reason::None;
}

Page firstPage(const State& s)
{
    if (s.firstRunKeyPresent && s.hasAgreedToEULA)
        return (s.showAskAutoUpdateDialog && !s.automaticChecks) ? Page::UpdateQuestion : Page::Welcome;
    return Page::Agreement;
}

Page afterAgreement(const State& s)
{
    if (s.automaticChecks || s.showAskAutoUpdateDialog)
        return s.showWelcomeScreen ? Page::Welcome : Page::End;
    return Page::UpdateQuestion;
}

QSize welcomeSize(const QString& preferredLanguage)
{
    // Only the first two letters count, so "fr-CH" and "fr_FR" both get a height of 602; the width
    // is 558 in each case.
    const QString two = preferredLanguage.left(2);
    if (two == QLatin1String("fr"))
        return QSize(558, 602);
    if (two == QLatin1String("de") || two == QLatin1String("pt"))
        return QSize(558, 586);
    return QSize(558, 569);
}

} // namespace VRL_FirstRun
