/*
 * Turns typed text into page ranges and amounts for a rule, and ranges back into text. A range is
 * stored as its first page and the distance to its last, which rangeForToken() and displayString()
 * must agree on. The functions keep no state; the last two write into the rule they are given.
 */
#include "imposition/editors/StepRepeatRuleRow.h"

#include "imposition/StepRepeatRule.h"
#include "platform/l10n/Strings.h"

namespace StepRepeatRuleRow {

namespace {

// Reads a whole number at pos, skipping white space and "-" first.
std::optional<qint64> scanInteger(const QString& text, qsizetype& pos)
{
    // "-" is skipped as a separator and not read as a sign, so "-5" gives 5.
    while (pos < text.size() && (text.at(pos).isSpace() || text.at(pos) == QLatin1Char('-')))
        ++pos;
    if (pos < text.size() && text.at(pos) == QLatin1Char('+'))
        ++pos;
    const qsizetype start = pos;
    while (pos < text.size() && text.at(pos).isDigit())
        ++pos;
    if (pos == start)
        return std::nullopt;
    // Digits too many for 64 bits make the conversion fail and count as no number.
    bool ok = false;
    const qint64 value = text.mid(start, pos - start).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<plat::StringRange> rangeForToken(const QString& text, qint32 ruleType)
{
    // pos carries over between the two reads: in "3-7" the first stops at "-", the second skips it
    // and reads 7. In "3,7" the second stops at the comma and finds nothing, so the result is (3,
    // 0).
    qsizetype pos = 0;
    const qint64 a = scanInteger(text, pos).value_or(0);
    const std::optional<qint64> b = scanInteger(text, pos);
    if (ruleType != 0 || !b)
        return plat::StringRange { a, 0 };
    // Backwards ranges would become negative lengths.
    if (*b < a)
        return std::nullopt;
    // The length is the distance, not the number of pages: 3-7 covers five pages and is stored as
    // 4.
    return plat::StringRange { a, *b - a };
}

QString displayString(plat::StringRange range)
{
    if (range.length == 0)
        return QString::number(range.location);
    return QStringLiteral("%1-%2").arg(range.location).arg(range.location + range.length);
}

bool acceptTokens(const QList<plat::StringRange>& added, qint32 ruleType, int tokensInField)
{
    // The first token speaks for the whole list; later ones are not looked at.
    if (added.isEmpty() || added.first().location == 0)
        return false;
    if (ruleType == 1 && tokensInField > 1)
        return false;
    return true;
}

QString unitLabel(qint32 distributionType, qint64 amount)
{
    if (distributionType == 1)
        return amount == 1 ? plat::tr("Imposition", "sheet") : plat::tr("Imposition", "sheets");
    if (distributionType == 0)
        return amount == 1 ? plat::tr("Imposition", "time") : plat::tr("Imposition", "times");
    return {};
}

void changeRuleType(VRL_StepRepeatRule& rule, qint32 type)
{
    if (type != 0)
        rule.setDistributionType(0);
    rule.setRuleType(type);
    rule.setPageRanges({});
}

bool setAmountFromText(VRL_StepRepeatRule& rule, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return rule.setDistributionAmount(0);
    bool ok = false;
    const qint64 amount = trimmed.toLongLong(&ok);
    // The setter is not reached when the text is no number, so the rule keeps its amount. The
    // setter can refuse a number too, and its answer is passed on.
    return ok && rule.setDistributionAmount(amount);
}

} // namespace StepRepeatRuleRow
