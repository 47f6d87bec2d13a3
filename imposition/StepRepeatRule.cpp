/*
 * Keeps the settings of one step-and-repeat rule, announces changes to them and converts them to
 * and from a property list dictionary. Changes store the new value first and post afterwards, so
 * an observer reading the rule sees the new state; refused changes return before both. Loading
 * fills the fields of a fresh rule directly and posts nothing. The amount is range-checked both
 * when set and when loaded, while rule and distribution types are stored unchecked and judged only
 * when the layout runs.
 */
#include "imposition/StepRepeatRule.h"

#include "platform/l10n/Strings.h"
#include "platform/notify/NotificationCenter.h"

using plat::PlistValue;

void VRL_StepRepeatRule::postChanged()
{
    plat::NotificationCenter::defaultCenter().post(VRL_StepRepeatRuleChanged, this);
}

void VRL_StepRepeatRule::setRuleType(qint32 type)
{
    m_ruleType = type;
    postChanged();
}

void VRL_StepRepeatRule::setPageRanges(const QList<plat::StringRange>& ranges)
{
    m_pageRanges = ranges;
    postChanged();
}

void VRL_StepRepeatRule::setDistributionType(qint32 type)
{
    m_distributionType = type;
    postChanged();
}

// The parameter is signed so that a negative amount is caught before it is stored unsigned. Both 0
// and kMaxDistributionAmount are accepted.
bool VRL_StepRepeatRule::setDistributionAmount(qint64 amount)
{
    if (amount < 0 || amount > kMaxDistributionAmount)
        return false;
    m_distributionAmount = quint64(amount);
    postChanged();
    return true;
}

std::optional<plat::StringRange> VRL_StepRepeatRule::objectInPageRangesAtIndex(int index) const
{
    if (index < 0 || index >= m_pageRanges.size())
        return std::nullopt;
    return m_pageRanges[index];
}

// index may equal the count, which appends. Without a range nothing is inserted, yet the call
// succeeds and posts.
bool VRL_StepRepeatRule::insertObjectInPageRangesAtIndex(
    const std::optional<plat::StringRange>& range, int index)
{
    if (index < 0 || index > m_pageRanges.size())
        return false;
    if (range)
        m_pageRanges.insert(index, *range);
    postChanged();
    return true;
}

bool VRL_StepRepeatRule::removeObjectFromPageRangesAtIndex(int index)
{
    if (index < 0 || index >= m_pageRanges.size())
        return false;
    m_pageRanges.removeAt(index);
    postChanged();
    return true;
}

bool VRL_StepRepeatRule::replaceObjectInPageRangesAtIndex(int index, plat::StringRange range)
{
    if (index < 0 || index >= m_pageRanges.size())
        return false;
    m_pageRanges[index] = range;
    postChanged();
    return true;
}

// Numbers cannot hold nil, so it becomes 0, through the setters so that observers hear of it.
// Other keys, pageRanges among them, go to the base class.
void VRL_StepRepeatRule::setNilValueForKey(const QString& key)
{
    if (key == QLatin1String("ruleType"))
        setRuleType(0);
    else if (key == QLatin1String("distributionType"))
        setDistributionType(0);
    else if (key == QLatin1String("distributionAmount"))
        setDistributionAmount(0);
    else
        KVObject::setNilValueForKey(key);
}

ImpositionResult<VRL_StepRepeatRule> VRL_StepRepeatRule::fromDictionary(const PlistValue& dict)
{
    VRL_StepRepeatRule rule;
    rule.m_ruleType = qint32(dict[QStringLiteral("ruleType")].toInteger());
    const PlistValue& ranges = dict[QStringLiteral("pageRanges")];
    // Anything but an array leaves the rule without ranges instead of refusing it.
    if (ranges.isArray()) {
        for (const PlistValue& r : ranges.array())
            rule.m_pageRanges.append(plat::GeometryStrings::rangeFromString(r.toString()));
    }
    rule.m_distributionType = qint32(dict[QStringLiteral("distributionType")].toInteger());
    const qint64 amount = qint64(qint32(dict[QStringLiteral("distributionAmount")].toInteger()));
    // Checked while still signed, before the conversion to quint64 would turn a negative amount
    // into a huge one.
    if (amount < 0 || amount > kMaxDistributionAmount) {
        return ImpositionResult<VRL_StepRepeatRule>::failure(
            plat::tr("Imposition", "A step-and-repeat amount of %1 is outside 0 to %2.")
                .arg(amount)
                .arg(kMaxDistributionAmount));
    }
    rule.m_distributionAmount = quint64(amount);
    return { rule, {} };
}

// Uses the keys fromDictionary reads and keeps the ranges in order, because the layout places them
// in that order.
PlistValue VRL_StepRepeatRule::dictionary() const
{
    plat::PlistDict d;
    d.insert(QStringLiteral("ruleType"), PlistValue(qint64(m_ruleType)));
    plat::PlistArray ranges;
    for (const plat::StringRange& r : m_pageRanges)
        ranges.emplace_back(plat::GeometryStrings::stringFromRange(r));
    d.insert(QStringLiteral("pageRanges"), PlistValue(std::move(ranges)));
    d.insert(QStringLiteral("distributionType"), PlistValue(qint64(m_distributionType)));
    d.insert(QStringLiteral("distributionAmount"), PlistValue(qint64(m_distributionAmount)));
    return PlistValue(std::move(d));
}
