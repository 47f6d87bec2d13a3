/*
 * Checks the rules that pick the first-run page, by feeding plain State values to free functions
 * and comparing what they return. One table covers the reason for showing the dialog, whether it
 * shows and its first page; the second test covers the page after the agreement and the dialog
 * sizes. Nothing is stored, so the rows don't depend on each other.
 */
#include "app/FirstRun.h"

#include <gtest/gtest.h>

using namespace VRL_FirstRun;

TEST(FirstRun, LaunchRuleTakesTheFirstConditionThatHolds)
{
    struct Case
    {
        const char* name;
        State state;
        Reason reason;
        // firstPage still gives Welcome when the reason is None, so only showsAtLaunch tells
        // whether the dialog appears.
        Page first;
    };
    //                      key    eula   auto   ask    welcome
    const Case cases[] = {
        { "first launch", { false, false, false, false, true }, Reason::NeverLaunched, Page::Agreement },
        { "first launch, welcome off", { false, true, true, false, false }, Reason::NeverLaunched,
            Page::Agreement },
        { "agreement missing", { true, false, true, false, false }, Reason::AgreementMissing,
            Page::Agreement },
        { "update question due", { true, true, false, true, false }, Reason::UpdateQuestionDue,
            Page::UpdateQuestion },
        { "checks on, question set", { true, true, true, true, false }, Reason::None, Page::Welcome },
        { "welcome on", { true, true, true, false, true }, Reason::WelcomeScreenOn, Page::Welcome },
        { "nothing due", { true, true, true, false, false }, Reason::None, Page::Welcome },
        { "checks off, not asking", { true, true, false, false, false }, Reason::None, Page::Welcome },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(launchReason(c.state), c.reason) << c.name;
        EXPECT_EQ(showsAtLaunch(c.state), c.reason != Reason::None) << c.name;
        EXPECT_EQ(firstPage(c.state), c.first) << c.name;
    }
}

TEST(FirstRun, AgreementLeadsOnAndWelcomeSizeFollowsLanguage)
{
    //                                         key    eula   auto   ask    welcome
    EXPECT_EQ(afterAgreement(State { false, false, false, false, true }), Page::UpdateQuestion);
    EXPECT_EQ(afterAgreement(State { true, false, true, false, true }), Page::Welcome);
    EXPECT_EQ(afterAgreement(State { true, false, true, false, false }), Page::End);
    // With the key present, the update question is skipped even though asking is on and automatic
    // checks are off; only the missing key in the first state leads there.
    EXPECT_EQ(afterAgreement(State { true, false, false, true, true }), Page::Welcome);

    EXPECT_EQ(welcomeSize(QStringLiteral("fr-CH")), QSize(558, 602));
    EXPECT_EQ(welcomeSize(QStringLiteral("de")), QSize(558, 586));
    EXPECT_EQ(welcomeSize(QStringLiteral("pt-BR")), QSize(558, 586));
    EXPECT_EQ(welcomeSize(QStringLiteral("en-US")), QSize(558, 569));
    EXPECT_EQ(updateQuestionSize(), QSize(465, 146));
}
