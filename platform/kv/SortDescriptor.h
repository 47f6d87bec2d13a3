// Sorting by key path: a key path, a direction and an optional comparator
// (default: QVariant ordering; strings compare case-sensitively; nil first).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace plat {

class SortDescriptor
{
public:
    // Negative, zero or positive, as strcmp.
    using Comparator = std::function<int(const QVariant&, const QVariant&)>;

    SortDescriptor() = default;
    SortDescriptor(const QString& keyPath, bool ascending = true, Comparator comparator = {});

    QString key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    SortDescriptor reversed() const;

    // Compares two objects (KVObject, QObject or map variants) by the key path
    // (an empty key compares the values themselves), with the direction applied.
    int compareObjects(const QVariant& a, const QVariant& b) const;
    // The default comparison of two values.
    static int compareValues(const QVariant& a, const QVariant& b);

    // Stable sort by the descriptors in order.
    static void sort(QVariantList& objects, const QList<SortDescriptor>& descriptors);

private:
    QString m_key;
    bool m_ascending = true;
    Comparator m_comparator;
};

} // namespace plat
