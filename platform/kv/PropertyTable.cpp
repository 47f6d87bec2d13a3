/*
 * Looks up keys and their dependents along a chain of tables linked from subclass to base, where
 * the nearest definition wins.
 */
#include "platform/kv/PropertyTable.h"

namespace plat {

const KVProperty* PropertyTable::find(const QString& key) const
{
    for (const PropertyTable* t = this; t; t = t->m_parent) {
        auto it = t->m_props.constFind(key);
        if (it != t->m_props.constEnd())
            return &*it;
    }
    return nullptr;
}

QStringList PropertyTable::keys() const
{
    QStringList result;
    QList<const PropertyTable*> chain;
    for (const PropertyTable* t = this; t; t = t->m_parent)
        chain.prepend(t);
    // Base tables come first, so a redefined key keeps its base position and is listed once.
    for (const PropertyTable* t : chain)
        for (const QString& k : t->m_order)
            if (!result.contains(k))
                result.append(k);
    return result;
}

QStringList PropertyTable::keysAffectedBy(const QString& key) const
{
    QStringList result;
    QStringList todo { key };
    while (!todo.isEmpty()) {
        const QString k = todo.takeFirst();
        for (const PropertyTable* t = this; t; t = t->m_parent) {
            for (const QString& dependent : t->m_affects.value(k)) {
                // Breadth-first; skipping known keys and the starting key ends cycles. If a
                // affects b and b affects c and a, the result for a is b, c.
                if (dependent != key && !result.contains(dependent)) {
                    result.append(dependent);
                    todo.append(dependent);
                }
            }
        }
    }
    return result;
}

} // namespace plat
