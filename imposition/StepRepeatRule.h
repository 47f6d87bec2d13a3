// One rule of a step-and-repeat template: which source pages, and how often
// they are repeated (a number of times, or over a number of sheets). Every
// setter posts "VRL_StepRepeatRuleChanged" (object: the rule), also when
// the value does not change.
#pragma once

#include "imposition/ImpositionResult.h"
#include "platform/kv/KVObject.h"
#include "platform/store/GeometryStrings.h"
#include "platform/store/PlistValue.h"

#include <QList>
#include <QString>

#include <optional>

inline constexpr QLatin1String VRL_StepRepeatRuleChanged("VRL_StepRepeatRuleChanged");

class VRL_StepRepeatRule : public plat::KVObject
{
public:
    // The largest repeat count and sheet count a rule takes.
    static constexpr qint64 kMaxDistributionAmount = 10000;

    VRL_StepRepeatRule() = default;
    // The rule of a dictionary, or the message why it is refused (an amount
    // that is negative or above kMaxDistributionAmount).
    static ImpositionResult<VRL_StepRepeatRule> fromDictionary(const plat::PlistValue& dict);
    plat::PlistValue dictionary() const;

    qint32 ruleType() const { return m_ruleType; }
    void setRuleType(qint32 type);
    const QList<plat::StringRange>& pageRanges() const { return m_pageRanges; }
    void setPageRanges(const QList<plat::StringRange>& ranges);
    qint32 distributionType() const { return m_distributionType; }
    void setDistributionType(qint32 type);
    quint64 distributionAmount() const { return m_distributionAmount; }
    // False (nothing changed, nothing posted) for an amount out of range.
    bool setDistributionAmount(qint64 amount);

    int countOfPageRanges() const { return int(m_pageRanges.size()); }
    std::optional<plat::StringRange> objectInPageRangesAtIndex(int index) const;
    bool insertObjectInPageRangesAtIndex(const std::optional<plat::StringRange>& range, int index);
    bool removeObjectFromPageRangesAtIndex(int index);
    bool replaceObjectInPageRangesAtIndex(int index, plat::StringRange range);

    void setNilValueForKey(const QString& key) override;

private:
    void postChanged();

    qint32 m_ruleType = 0;
    QList<plat::StringRange> m_pageRanges;
    qint32 m_distributionType = 0;
    quint64 m_distributionAmount = 0;
};
