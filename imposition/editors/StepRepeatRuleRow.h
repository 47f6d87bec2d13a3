// What a step-and-repeat rule row does with what the user types: page-range
// tokens read, shown and accepted, the unit after the amount, and the rule
// type and distribution choices written into the rule.
#pragma once

#include "platform/store/GeometryStrings.h"

#include <QList>
#include <QString>

#include <optional>

class VRL_StepRepeatRule;

namespace StepRepeatRuleRow {

// The range a token stands for: "3-7" is (3, 4) for rule type 0, (3, 0) for
// the other types; "5" is (5, 0); text without a number starts at 0 (and is
// then refused by acceptTokens). A range written backwards ("7-3") is
// refused: none.
std::optional<plat::StringRange> rangeForToken(const QString& text, qint32 ruleType);
// "5" for a range of length 0, else "3-7".
QString displayString(plat::StringRange range);
// Whether new tokens may be added: none for an empty list or a first token
// at 0; a rule of type 1 takes no more once the field holds more than one.
bool acceptTokens(const QList<plat::StringRange>& added, qint32 ruleType, int tokensInField);
// The unit after the amount: "time"/"times" for distribution type 0,
// "sheet"/"sheets" for 1; empty (leave the label) for any other type.
QString unitLabel(qint32 distributionType, qint64 amount);
// The rule type chosen in the row: types other than 0 repeat by times only,
// and every choice empties the page ranges.
void changeRuleType(VRL_StepRepeatRule& rule, qint32 type);
// The amount typed: empty text stores 0; text that is no whole number in
// range is refused (false, the rule unchanged).
bool setAmountFromText(VRL_StepRepeatRule& rule, const QString& text);

} // namespace StepRepeatRuleRow
