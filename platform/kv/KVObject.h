// KVObject: the base of model objects (pages, drawing objects, annotations,
// OCR elements, templates...). Not a QObject: it can be made on any thread.
//
// Access by key and key path (valueForKey, setValueForKey, valueForKeyPath),
// through the class's PropertyTable; observers per key that receive the old
// and new values; will/did change announced by setters or automatically by
// setValueForKey; dependent keys; setNilValueForKey for scalars.
//
// Setters announce their changes so that direct calls reach observers too:
//
//   void Shape::setRotation(double r) {
//       willChangeValueForKey("rotation");
//       m_rotation = r;
//       didChangeValueForKey("rotation");
//   }
//
// or, shorter, `changeValue("rotation", m_rotation, r);`.
//
// Observers run on the thread that made the change, after it is made.
// Observations end when their Observation token is destroyed or reset, or when
// the object dies. Copies of a KVObject carry no observers.
#pragma once

#include "platform/kv/PropertyTable.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace plat {

class KVObject;

// One change as observers see it.
struct KVChange
{
    enum class Kind { Setting, Insertion, Removal, Replacement };

    KVObject* object = nullptr;
    QString key;
    Kind kind = Kind::Setting;
    QVariant oldValue; // for to-many changes: the removed/replaced elements
    QVariant newValue; // for to-many changes: the inserted/replacing elements
    QList<int> indexes; // to-many changes only
    bool initial = false; // the call made at registration with KVObserveInitial
};

using KVCallback = std::function<void(const KVChange&)>;

// Ends an observation when destroyed or reset(); movable, not copyable.
class Observation
{
public:
    Observation() = default;
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    ~Observation();
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    void reset();
    bool isActive() const;

private:
    friend class KVObject;
    struct Target;
    std::shared_ptr<Target> m_target;
};

enum KVObserveOption { KVObserveNone = 0, KVObserveInitial = 1 };

class KVObject
{
public:
    KVObject();
    KVObject(const KVObject& other);
    KVObject& operator=(const KVObject& other);
    virtual ~KVObject();

    // The class's keys. Subclasses return their own table (see PropertyTable.h).
    virtual const PropertyTable& kvTable() const;
    static const PropertyTable& emptyTable();

    // ---- key-value coding
    QVariant valueForKey(const QString& key) const;
    // False when the key is unknown or read-only or the value has the wrong type.
    bool setValueForKey(const QVariant& value, const QString& key);
    QVariant valueForKeyPath(const QString& keyPath) const;
    bool setValueForKeyPath(const QVariant& value, const QString& keyPath);

    // A nil (invalid QVariant) was set for a key whose type has no nil value.
    // The default logs and leaves the value alone; subclasses substitute a
    // value (e.g. setValueForKey(1, key)).
    virtual void setNilValueForKey(const QString& key);
    virtual QVariant valueForUndefinedKey(const QString& key) const;
    virtual bool setValueForUndefinedKey(const QVariant& value, const QString& key);

    // To-many keys (indexed accessors in the table).
    int countOf(const QString& key) const;
    QVariant objectAtIndex(const QString& key, int index) const;
    // Announce Insertion/Removal around the change.
    bool insertObject(const QVariant& object, int index, const QString& key);
    bool removeObjectAtIndex(int index, const QString& key);

    // ---- observing
    [[nodiscard]] Observation addObserver(
        const QString& key, KVCallback callback, int options = KVObserveNone);
    bool hasObservers(const QString& key) const;

    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);
    void willChange(KVChange::Kind kind, const QList<int>& indexes, const QString& key);
    void didChange(KVChange::Kind kind, const QList<int>& indexes, const QString& key);

    // Sets field to value between will/did change of key.
    template <class T, class V> void changeValue(const QString& key, T& field, V&& value)
    {
        willChangeValueForKey(key);
        field = std::forward<V>(value);
        didChangeValueForKey(key);
    }

    // Wraps a KVObject pointer for a QVariant (to-one relations, key paths).
    static QVariant toVariant(KVObject* object) { return QVariant::fromValue(object); }
    // The KVObject in a variant, or null.
    static KVObject* fromVariant(const QVariant& value);

    struct State;

private:
    std::shared_ptr<State> state() const;
    mutable std::shared_ptr<State> m_state; // made on first observation
    std::atomic<bool> m_observed { false };
};

// Uniform key access over KVObjects, QObjects (Q_PROPERTY and dynamic
// properties) and QVariantMaps (key paths into dictionaries).
namespace KeyValue {
QVariant value(const QVariant& object, const QString& key);
QVariant valueForKeyPath(const QVariant& object, const QString& keyPath);
bool setValue(const QVariant& object, const QVariant& value, const QString& key);
bool setValueForKeyPath(const QVariant& object, const QVariant& value, const QString& keyPath);
} // namespace KeyValue

namespace kvdetail {
template <class T> QVariant toVariant(const T& value)
{
    if constexpr (std::is_pointer_v<
                      T> && std::is_base_of_v<KVObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
        return QVariant::fromValue(
            static_cast<KVObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(value)));
    else if constexpr (std::is_pointer_v<
                           T> && std::is_base_of_v<QObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
        return QVariant::fromValue(
            static_cast<QObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(value)));
    else if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else if constexpr (std::is_enum_v<T>)
        return QVariant::fromValue(static_cast<std::underlying_type_t<T>>(value));
    else
        return QVariant::fromValue(value);
}

template <class T> bool fromVariant(const QVariant& v, T* out)
{
    if constexpr (std::is_same_v<T, QVariant>) {
        *out = v;
        return true;
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<KVObject, std::remove_pointer_t<T>>) {
        if (!v.isValid() || v.isNull()) {
            *out = nullptr;
            return true;
        }
        KVObject* o = KVObject::fromVariant(v);
        *out = dynamic_cast<T>(o);
        return o == nullptr ? false : *out != nullptr;
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_pointer_t<T>>) {
        if (!v.isValid() || v.isNull()) {
            *out = nullptr;
            return true;
        }
        *out = qobject_cast<T>(v.value<QObject*>());
        return *out != nullptr;
    } else if constexpr (std::is_enum_v<T>) {
        bool ok = false;
        const auto n = v.toLongLong(&ok);
        if (ok)
            *out = static_cast<T>(n);
        return ok;
    } else {
        if (v.metaType() == QMetaType::fromType<T>()) {
            *out = v.value<T>();
            return true;
        }
        QVariant copy = v;
        if (!copy.convert(QMetaType::fromType<T>()))
            return false;
        *out = copy.value<T>();
        return true;
    }
}
} // namespace kvdetail

} // namespace plat

Q_DECLARE_METATYPE(plat::KVObject*)
