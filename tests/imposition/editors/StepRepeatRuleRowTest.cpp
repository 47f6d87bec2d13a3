// The step-and-repeat rule rows: tokens read and shown per rule type, the
// tokens a row accepts, the unit after the amount, the rule-type choice and
// the typed amount.
#include "imposition/editors/StepRepeatRuleRow.h"

#include "imposition/StepRepeatRule.h"

#include <gtest/gtest.h>

using namespace StepRepeatRuleRow;
using plat::StringRange;

// Checks the functions behind a rule row without a widget: typed text becomes a StringRange for a
// rule type, a list of ranges is accepted or refused, and a rule type or amount is written into a
// rule. A range is a start and a length counted from that start, so "3-7" is { 3, 4 } and a single
// page has length 0. The last test carries one rule through successive edits, so its order
// matters.
TEST(StepRepeatRuleRow, TokensAreReadAndShownPerRuleType)
{
    struct Case
    {
        const char* token;
        qint32 ruleType;
        std::optional<StringRange> range;
        const char* shown;
    };
    // Rule types 1 and 2 keep the first number of a token and drop the rest, so "3-7" ends as page
    // 3 there.
    const Case cases[] = {
        { "3-7", 0, StringRange { 3, 4 }, "3-7" },
        { "5", 0, StringRange { 5, 0 }, "5" },
        { "3-7", 1, StringRange { 3, 0 }, "3" },
        { "3-7", 2, StringRange { 3, 0 }, "3" },
        { " 4 - 4", 0, StringRange { 4, 0 }, "4" },
        { "-9", 0, StringRange { 9, 0 }, "9" },
        { "pages", 0, StringRange { 0, 0 }, "0" },
        // Backwards: refused, never a negative length.
        { "7-3", 0, std::nullopt, "" },
    };
    for (const Case& c : cases) {
        const auto range = rangeForToken(QString::fromLatin1(c.token), c.ruleType);
        EXPECT_EQ(range, c.range) << c.token;
        // A refused token has no range to display, so its empty shown text is not compared.
        if (range) {
            EXPECT_EQ(displayString(*range), QString::fromLatin1(c.shown)) << c.token;
        }
    }
}

TEST(StepRepeatRuleRow, TokensThatStartAtZeroOrOverfillAFillingRuleAreRefused)
{
    EXPECT_TRUE(acceptTokens({ { 3, 4 } }, 0, 5));
    EXPECT_FALSE(acceptTokens({}, 0, 0));
    EXPECT_FALSE(acceptTokens({ { 0, 0 } }, 0, 0));
    EXPECT_TRUE(acceptTokens({ { 2, 0 } }, 1, 1));
    EXPECT_FALSE(acceptTokens({ { 2, 0 } }, 1, 2));
}

TEST(StepRepeatRuleRow, UnitLabelsFollowTheAmount)
{
    EXPECT_EQ(unitLabel(1, 1), QStringLiteral("sheet"));
    EXPECT_EQ(unitLabel(1, 2), QStringLiteral("sheets"));
    EXPECT_EQ(unitLabel(0, 1), QStringLiteral("time"));
    EXPECT_EQ(unitLabel(0, 0), QStringLiteral("times"));
    EXPECT_TRUE(unitLabel(5, 1).isEmpty());
}

TEST(StepRepeatRuleRow, RuleTypeAndAmountAreWrittenIntoTheRule)
{
    VRL_StepRepeatRule rule;
    rule.setDistributionType(1);
    rule.setPageRanges({ { 1, 2 } });
    changeRuleType(rule, 1);
    EXPECT_EQ(rule.ruleType(), 1);
    EXPECT_EQ(rule.distributionType(), 0) << "only rule type 0 fills sheets";
    EXPECT_TRUE(rule.pageRanges().isEmpty());
    // Set to 1 again because the change to rule type 1 reset it to 0; otherwise the check below
    // could not show that going to type 0 leaves it alone.
    rule.setDistributionType(1);
    changeRuleType(rule, 0);
    EXPECT_EQ(rule.distributionType(), 1);

    EXPECT_TRUE(setAmountFromText(rule, QStringLiteral("12")));
    EXPECT_EQ(rule.distributionAmount(), 12u);
    // Empty text counts as the amount 0, unlike the three texts below, which return false and must
    // leave that 0 in the rule.
    EXPECT_TRUE(setAmountFromText(rule, QString()));
    EXPECT_EQ(rule.distributionAmount(), 0u);
    EXPECT_FALSE(setAmountFromText(rule, QStringLiteral("-4")));
    EXPECT_FALSE(setAmountFromText(rule, QStringLiteral("99999999")));
    EXPECT_FALSE(setAmountFromText(rule, QStringLiteral("x")));
    EXPECT_EQ(rule.distributionAmount(), 0u);
}
