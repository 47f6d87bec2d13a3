/*
 * Orders lists of variants by several keys in turn. The sort takes a three-way result from each
 * descriptor until one tells the two objects apart. That result comes from reading the key path on
 * both objects, comparing the two values with the custom comparator or the default one, and
 * applying the direction last.
 */
#include "platform/kv/SortDescriptor.h"

#include "platform/kv/KVObject.h"

#include <algorithm>

namespace plat {

SortDescriptor::SortDescriptor(const QString& keyPath, bool ascending, Comparator comparator)
    : m_key(keyPath)
    , m_ascending(ascending)
    , m_comparator(std::move(comparator))
{
}

SortDescriptor SortDescriptor::reversed() const
{
    return SortDescriptor(m_key, !m_ascending, m_comparator);
}

int SortDescriptor::compareValues(const QVariant& a, const QVariant& b)
{
    const bool aNil = !a.isValid() || a.isNull();
    const bool bNil = !b.isValid() || b.isNull();
    // Two nils are equal. A descending descriptor flips the sign later, so nil then comes last.
    if (aNil || bNil)
        return aNil == bNil ? 0 : (aNil ? -1 : 1);
    if (a.metaType() == QMetaType::fromType<QString>() && b.metaType() == QMetaType::fromType<QString>())
        return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

int SortDescriptor::compareObjects(const QVariant& a, const QVariant& b) const
{
    const QVariant va = m_key.isEmpty() ? a : KeyValue::valueForKeyPath(a, m_key);
    const QVariant vb = m_key.isEmpty() ? b : KeyValue::valueForKeyPath(b, m_key);
    const int r = m_comparator ? m_comparator(va, vb) : compareValues(va, vb);
    // Comparators need not know the direction: a -1 from them becomes 1 when descending.
    return m_ascending ? r : -r;
}

void SortDescriptor::sort(QVariantList& objects, const QList<SortDescriptor>& descriptors)
{
    std::stable_sort(objects.begin(), objects.end(), [&](const QVariant& a, const QVariant& b) {
        for (const SortDescriptor& d : descriptors) {
            const int r = d.compareObjects(a, b);
            if (r != 0)
                return r < 0;
        }
        // A tie under all descriptors keeps the input order, as does an empty descriptor list.
        return false;
    });
}

} // namespace plat
