// The per-class table of keys of a KVObject subclass: typed getters and
// setters, to-many accessors, and which keys depend on which.
//
//   const plat::PropertyTable& Shape::kvTable() const
//   {
//       static const plat::PropertyTable table = plat::PropertyTable::Builder<Shape>()
//           .property("rotation", &Shape::rotation, &Shape::setRotation)
//           .readOnly("area", &Shape::area)
//           .dependsOn("area", {"bounds"})      // "area" changes whenever "bounds" does
//           .toMany("points", &Shape::countOfPoints, &Shape::objectInPointsAtIndex,
//                   &Shape::insertObjectInPointsAtIndex, &Shape::removeObjectFromPointsAtIndex)
//           .build(&BaseClass::staticTable());   // inherit the base class's keys
//       return table;
//   }
//
// Setters called through setValueForKey are wrapped in willChange/didChange
// ("automatic" notices). Setters may also announce the change themselves:
// nested will/did pairs for one key notify once.
#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>

namespace plat {

class KVObject;

namespace kvdetail {
// Types whose "nil" is an ordinary value (a default-constructed one). Other
// types (numbers, bools, enums, geometry) send a nil to setNilValueForKey.
template <class T>
constexpr bool acceptsNil
    = std::is_pointer_v<
          T> || std::is_same_v<T, QVariant> || std::is_same_v<T, QString> || std::is_same_v<T, QByteArray> || std::is_same_v<T, QStringList> || std::is_same_v<T, QVariantList> || std::is_same_v<T, QVariantMap>;

template <class T> QVariant toVariant(const T& value);
template <class T> bool fromVariant(const QVariant& v, T* out);
} // namespace kvdetail

struct KVProperty
{
    QString key;
    QMetaType type; // invalid when any value goes
    std::function<QVariant(const KVObject&)> get;
    std::function<bool(KVObject&, const QVariant&)> set; // empty: read-only; false: value of a wrong type
    bool acceptsNil = true;
    bool automaticNotify = true;
    // To-many accessors (all set for a to-many key).
    std::function<int(const KVObject&)> count;
    std::function<QVariant(const KVObject&, int)> objectAt;
    std::function<void(KVObject&, const QVariant&, int)> insertAt;
    std::function<void(KVObject&, int)> removeAt;

    bool isToMany() const { return bool(count); }
};

class PropertyTable
{
public:
    PropertyTable() = default;

    const KVProperty* find(const QString& key) const;
    QStringList keys() const;
    // Keys whose values change when key changes (direct and indirect).
    QStringList keysAffectedBy(const QString& key) const;

    template <class T> class Builder;

private:
    QHash<QString, KVProperty> m_props;
    QStringList m_order;
    QHash<QString, QStringList> m_affects; // key -> keys that depend on it
    const PropertyTable* m_parent = nullptr;
};

template <class T> class PropertyTable::Builder
{
public:
    template <class R, class V>
    Builder& property(
        const QString& key, R (T::*getter)() const, void (T::*setter)(V), bool automaticNotify = true)
    {
        using Value = std::decay_t<V>;
        KVProperty p = makeReadOnly(key, getter);
        p.acceptsNil = kvdetail::acceptsNil<Value>;
        p.automaticNotify = automaticNotify;
        p.set = [setter](KVObject& o, const QVariant& v) {
            Value value {};
            if (v.isValid() && !kvdetail::fromVariant(v, &value))
                return false;
            (static_cast<T&>(o).*setter)(value);
            return true;
        };
        add(std::move(p));
        return *this;
    }

    template <class R> Builder& readOnly(const QString& key, R (T::*getter)() const)
    {
        add(makeReadOnly(key, getter));
        return *this;
    }

    // Any getter/setter pair on QVariant.
    Builder& custom(const QString& key, std::function<QVariant(const T&)> get,
        std::function<bool(T&, const QVariant&)> set = {}, bool acceptsNil = true)
    {
        KVProperty p;
        p.key = key;
        p.get = [get](const KVObject& o) { return get(static_cast<const T&>(o)); };
        if (set)
            p.set = [set](KVObject& o, const QVariant& v) { return set(static_cast<T&>(o), v); };
        p.acceptsNil = acceptsNil;
        add(std::move(p));
        return *this;
    }

    // countOfX, objectInXAtIndex, insertObject:inXAtIndex:, removeObjectFromXAtIndex:.
    template <class E, class V>
    Builder& toMany(const QString& key, int (T::*count)() const, E (T::*objectAt)(int) const,
        void (T::*insertAt)(V, int) = nullptr, void (T::*removeAt)(int) = nullptr)
    {
        using Value = std::decay_t<V>;
        KVProperty p;
        p.key = key;
        p.count = [count](const KVObject& o) { return (static_cast<const T&>(o).*count)(); };
        p.objectAt = [objectAt](const KVObject& o, int i) {
            return kvdetail::toVariant((static_cast<const T&>(o).*objectAt)(i));
        };
        p.get = [count, objectAt](const KVObject& o) {
            const T& t = static_cast<const T&>(o);
            QVariantList list;
            const int n = (t.*count)();
            list.reserve(n);
            for (int i = 0; i < n; ++i)
                list.append(kvdetail::toVariant((t.*objectAt)(i)));
            return QVariant(list);
        };
        if (insertAt)
            p.insertAt = [insertAt](KVObject& o, const QVariant& v, int i) {
                Value value {};
                if (kvdetail::fromVariant(v, &value))
                    (static_cast<T&>(o).*insertAt)(value, i);
            };
        if (removeAt)
            p.removeAt = [removeAt](KVObject& o, int i) { (static_cast<T&>(o).*removeAt)(i); };
        add(std::move(p));
        return *this;
    }

    // key's value is derived from the others: observers of key are told when they change.
    Builder& dependsOn(const QString& key, const QStringList& affectingKeys)
    {
        for (const QString& k : affectingKeys)
            if (!m_table.m_affects[k].contains(key))
                m_table.m_affects[k].append(key);
        return *this;
    }

    PropertyTable build(const PropertyTable* parent = nullptr)
    {
        m_table.m_parent = parent;
        return std::move(m_table);
    }

private:
    template <class R> static KVProperty makeReadOnly(const QString& key, R (T::*getter)() const)
    {
        KVProperty p;
        p.key = key;
        p.type = QMetaType::fromType<std::decay_t<R>>();
        p.get = [getter](
                    const KVObject& o) { return kvdetail::toVariant((static_cast<const T&>(o).*getter)()); };
        return p;
    }
    void add(KVProperty p)
    {
        if (!m_table.m_props.contains(p.key))
            m_table.m_order.append(p.key);
        m_table.m_props.insert(p.key, std::move(p));
    }
    PropertyTable m_table;
};

} // namespace plat
