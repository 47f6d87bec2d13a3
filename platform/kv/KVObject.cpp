/*
 * Implements key access and change notices for model objects. A write runs as willChange, the
 * mutation, then didChange: the first stores old values, the second reads new ones and calls the
 * observers. Both work on a State made by the first addObserver, whose mutex guards the observer
 * lists and pending changes and is released before getters or callbacks run. An Observation refers
 * to that State weakly, by id, so it can outlive the object. The KeyValue functions carry key
 * paths across KVObjects, QObjects and dictionaries.
 */
#include "platform/kv/KVObject.h"

#include "platform/base/Log.h"

#include <QHash>
#include <QMetaProperty>
#include <QMutex>

#include <atomic>
#include <vector>

namespace plat {

namespace {
struct Observer
{
    quint64 id;
    QString key;
    KVCallback callback;
    // Atomic because didChange reads it without the lock while remove or the destructor may clear
    // it. Lists hold observers by shared pointer, so one dropped during a notification stays in
    // memory until that round ends.
    std::atomic<bool> alive { true };
};
using ObserverPtr = std::shared_ptr<Observer>;

// One open will/did pair of a key. Depth counts nested pairs: setValueForKey on a setter that
// announces itself goes 1, 2, then 1, 0, and observers are called only at 0.
struct PendingChange
{
    int depth = 0;
    bool captured = false;
    QVariant oldValue;
    KVChange::Kind kind = KVChange::Kind::Setting;
    QList<int> indexes;
};

// Guards m_state of all objects, since the per-object mutex lives inside the State that is still
// to be made.
QMutex g_stateCreation;
} // namespace

struct KVObject::State
{
    QMutex mutex;
    KVObject* owner = nullptr;
    quint64 nextId = 1;
    QHash<QString, std::vector<ObserverPtr>> observers;
    QHash<QString, PendingChange> pending;

    // Returns a copy of the list, so callbacks can add or end observations without disturbing the
    // caller's loop or meeting a held lock.
    std::vector<ObserverPtr> observersOf(const QString& key)
    {
        QMutexLocker lock(&mutex);
        return observers.value(key);
    }
    bool observed(const QString& key)
    {
        QMutexLocker lock(&mutex);
        auto it = observers.constFind(key);
        return it != observers.constEnd() && !it->empty();
    }
    // Searches by id alone, as the token does not keep the key. A list that becomes empty is
    // dropped from the hash; the return right after it matters, because both iterators are then
    // invalid.
    void remove(quint64 id)
    {
        QMutexLocker lock(&mutex);
        for (auto it = observers.begin(); it != observers.end(); ++it) {
            auto& list = *it;
            for (auto o = list.begin(); o != list.end(); ++o) {
                if ((*o)->id == id) {
                    (*o)->alive = false;
                    list.erase(o);
                    if (list.empty())
                        observers.erase(it);
                    return;
                }
            }
        }
    }
};

// Weak, so a token neither keeps the State of a dead object alive nor dangles. Ids are unique only
// within one State, so the two belong together.
struct Observation::Target
{
    std::weak_ptr<KVObject::State> state;
    quint64 id = 0;
};

// ---- Observation

Observation::Observation(Observation&& other) noexcept
    : m_target(std::move(other.m_target))
{
}

Observation& Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        // The observation held so far ends before the new one is taken over. Without the
        // self-check, assigning a token to itself would end its own observation.
        reset();
        m_target = std::move(other.m_target);
    }
    return *this;
}

Observation::~Observation()
{
    reset();
}

void Observation::reset()
{
    if (!m_target)
        return;
    if (auto state = m_target->state.lock())
        state->remove(m_target->id);
    m_target.reset();
}

bool Observation::isActive() const
{
    return m_target && !m_target->state.expired();
}

// ---- KVObject

KVObject::KVObject() = default;

// The members keep their defaults, so the copy starts unobserved. Sharing m_state would send the
// copy's changes to the original's observers.
KVObject::KVObject(const KVObject&) { }

KVObject& KVObject::operator=(const KVObject&)
{
    return *this; // observers stay with their object
}

KVObject::~KVObject()
{
    if (m_state) {
        QMutexLocker lock(&m_state->mutex);
        // didChange may still hold a copied list of these observers; the cleared flag is what
        // makes it skip them.
        for (auto& list : m_state->observers)
            for (auto& o : list)
                o->alive = false;
        m_state->owner = nullptr;
    }
}

std::shared_ptr<KVObject::State> KVObject::state() const
{
    // The flag is never cleared, so an object observed once goes on taking the locks even after
    // its last observation ends.
    if (!m_observed.load(std::memory_order_acquire))
        return {}; // never observed: no lock on the setters' path
    QMutexLocker lock(&g_stateCreation);
    return m_state;
}

const PropertyTable& KVObject::emptyTable()
{
    static const PropertyTable table;
    return table;
}

const PropertyTable& KVObject::kvTable() const
{
    return emptyTable();
}

KVObject* KVObject::fromVariant(const QVariant& value)
{
    // Matches the exact stored type. A subclass pointer put in a variant under its own type yields
    // null, which is why toVariant stores a KVObject*.
    if (value.metaType() == QMetaType::fromType<KVObject*>())
        return value.value<KVObject*>();
    return nullptr;
}

QVariant KVObject::valueForKey(const QString& key) const
{
    const KVProperty* p = kvTable().find(key);
    if (!p || !p->get)
        return valueForUndefinedKey(key);
    return p->get(*this);
}

bool KVObject::setValueForKey(const QVariant& value, const QString& key)
{
    const KVProperty* p = kvTable().find(key);
    if (!p)
        return setValueForUndefinedKey(value, key);
    if (!p->set) {
        Log::warning(QStringLiteral("Key \"%1\" is read-only").arg(key), "varnel.kv");
        return false;
    }
    // Nil for a scalar key goes to the overridable hook and counts as handled, hence true. For
    // keys that accept nil, the invalid variant is passed on to the setter.
    if (!value.isValid() && !p->acceptsNil) {
        setNilValueForKey(key);
        return true;
    }
    if (p->automaticNotify)
        willChangeValueForKey(key);
    const bool ok = p->set(*this, value);
    // Called even when the setter refused the value; otherwise the key's depth would stay above 0
    // and later changes would count as nested and go unannounced.
    if (p->automaticNotify)
        didChangeValueForKey(key);
    if (!ok)
        Log::warning(QStringLiteral("Value of the wrong type for key \"%1\"").arg(key), "varnel.kv");
    return ok;
}

void KVObject::setNilValueForKey(const QString& key)
{
    Log::warning(QStringLiteral("Nil value for the scalar key \"%1\" ignored").arg(key), "varnel.kv");
}

QVariant KVObject::valueForUndefinedKey(const QString& key) const
{
    Log::warning(QStringLiteral("No value for the undefined key \"%1\"").arg(key), "varnel.kv");
    return QVariant();
}

bool KVObject::setValueForUndefinedKey(const QVariant&, const QString& key)
{
    Log::warning(QStringLiteral("Cannot set the undefined key \"%1\"").arg(key), "varnel.kv");
    return false;
}

QVariant KVObject::valueForKeyPath(const QString& keyPath) const
{
    const int dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return valueForKey(keyPath);
    // For "page.shape.rotation", "page" is read here through the virtual hooks and
    // "shape.rotation" is resolved from the result, whatever kind of object that is.
    return KeyValue::valueForKeyPath(valueForKey(keyPath.left(dot)), keyPath.mid(dot + 1));
}

bool KVObject::setValueForKeyPath(const QVariant& value, const QString& keyPath)
{
    const int dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return setValueForKey(value, keyPath);
    return KeyValue::setValueForKeyPath(valueForKey(keyPath.left(dot)), value, keyPath.mid(dot + 1));
}

int KVObject::countOf(const QString& key) const
{
    const KVProperty* p = kvTable().find(key);
    return p && p->count ? p->count(*this) : 0;
}

QVariant KVObject::objectAtIndex(const QString& key, int index) const
{
    const KVProperty* p = kvTable().find(key);
    if (!p || !p->objectAt || index < 0 || index >= p->count(*this))
        return QVariant();
    return p->objectAt(*this, index);
}

bool KVObject::insertObject(const QVariant& object, int index, const QString& key)
{
    const KVProperty* p = kvTable().find(key);
    // An index equal to the count is accepted and appends: with 3 elements, 0 to 3 are valid here
    // but only 0 to 2 for removal.
    if (!p || !p->insertAt || index < 0 || index > p->count(*this))
        return false;
    willChange(KVChange::Kind::Insertion, { index }, key);
    p->insertAt(*this, object, index);
    didChange(KVChange::Kind::Insertion, { index }, key);
    return true;
}

bool KVObject::removeObjectAtIndex(int index, const QString& key)
{
    const KVProperty* p = kvTable().find(key);
    if (!p || !p->removeAt || index < 0 || index >= p->count(*this))
        return false;
    willChange(KVChange::Kind::Removal, { index }, key);
    p->removeAt(*this, index);
    didChange(KVChange::Kind::Removal, { index }, key);
    return true;
}

// ---- observing

Observation KVObject::addObserver(const QString& key, KVCallback callback, int options)
{
    std::shared_ptr<State> s;
    {
        QMutexLocker lock(&g_stateCreation);
        if (!m_state) {
            m_state = std::make_shared<State>();
            m_state->owner = this;
            m_observed.store(true, std::memory_order_release);
        }
        s = m_state;
    }
    auto o = std::make_shared<Observer>();
    o->key = key;
    o->callback = std::move(callback);
    {
        QMutexLocker lock(&s->mutex);
        // Numbering and insertion share one lock, so concurrent registrations get distinct ids.
        o->id = s->nextId++;
        s->observers[key].push_back(o);
    }
    Observation token;
    token.m_target = std::make_shared<Observation::Target>();
    token.m_target->state = s;
    token.m_target->id = o->id;
    // Runs synchronously before the token is returned, so the callback cannot yet rely on the
    // variable the caller assigns it to. The observer is already registered at this point.
    if (options & KVObserveInitial) {
        KVChange change;
        change.object = this;
        change.key = key;
        change.newValue = valueForKey(key);
        change.initial = true;
        o->callback(change);
    }
    return token;
}

bool KVObject::hasObservers(const QString& key) const
{
    auto s = state();
    return s && s->observed(key);
}

void KVObject::willChangeValueForKey(const QString& key)
{
    willChange(KVChange::Kind::Setting, {}, key);
}

void KVObject::didChangeValueForKey(const QString& key)
{
    didChange(KVChange::Kind::Setting, {}, key);
}

void KVObject::willChange(KVChange::Kind kind, const QList<int>& indexes, const QString& key)
{
    auto s = state();
    if (!s)
        return; // never observed
    QStringList keys { key };
    // Each dependent key gets its own pending entry and depth. didChange must therefore be given
    // the same key, so that it walks the same list and closes what was opened here.
    keys += kvTable().keysAffectedBy(key);
    for (const QString& k : keys) {
        bool capture = false;
        {
            QMutexLocker lock(&s->mutex);
            PendingChange& p = s->pending[k];
            if (p.depth++ > 0)
                continue; // nested: the outermost pair notifies
            // Only the changed key keeps the kind and indexes. If "area" depends on "points",
            // inserting a point reports Insertion for "points" and Setting for "area".
            p.kind = k == key ? kind : KVChange::Kind::Setting;
            p.indexes = k == key ? indexes : QList<int>();
            auto it = s->observers.constFind(k);
            capture = it != s->observers.constEnd() && !it->empty();
            p.captured = capture;
        }
        if (!capture)
            continue;
        QVariant old;
        // Removed elements must be read now, while they still exist. Removing index 1 of [a, b, c]
        // gives the old value [b] and an invalid new value.
        if (k == key && kind == KVChange::Kind::Removal) {
            QVariantList removed;
            for (int i : indexes)
                removed << objectAtIndex(k, i);
            old = removed;
        } else if (k == key && kind == KVChange::Kind::Insertion) {
            old = QVariant();
        } else {
            old = valueForKey(k);
        }
        QMutexLocker lock(&s->mutex);
        // Looked up again, because the earlier reference may have been invalidated by insertions
        // made while the mutex was free for the getter.
        s->pending[k].oldValue = old;
    }
}

void KVObject::didChange(KVChange::Kind kind, const QList<int>& indexes, const QString& key)
{
    auto s = state();
    if (!s)
        return;
    QStringList keys { key };
    keys += kvTable().keysAffectedBy(key);
    for (const QString& k : keys) {
        PendingChange p;
        {
            QMutexLocker lock(&s->mutex);
            auto it = s->pending.find(k);
            if (it == s->pending.end()) {
                // Observed between will and did: nothing was captured. Tell
                // observers anyway, without an old value.
                p.depth = 1;
                p.kind = k == key ? kind : KVChange::Kind::Setting;
                p.indexes = k == key ? indexes : QList<int>();
            } else {
                // An inner pair ends here for this key only; the loop goes on, since dependent
                // keys keep separate depths.
                if (--it->depth > 0)
                    continue;
                p = std::move(*it);
                s->pending.erase(it);
            }
        }
        const std::vector<ObserverPtr> observers = s->observersOf(k);
        if (observers.empty())
            continue;
        KVChange change;
        change.object = this;
        change.key = k;
        change.kind = p.kind;
        change.indexes = p.indexes;
        change.oldValue = p.oldValue;
        // The mirror of removal: inserted elements can be read only after the change, at the
        // indexes they now occupy.
        if (k == key && kind == KVChange::Kind::Insertion) {
            QVariantList inserted;
            for (int i : indexes)
                inserted << objectAtIndex(k, i);
            change.newValue = inserted;
        } else if (k == key && kind == KVChange::Kind::Removal) {
            change.newValue = QVariant();
        } else {
            change.newValue = valueForKey(k);
        }
        for (const auto& o : observers)
            if (o->alive.load())
                o->callback(change);
    }
}

// ---- KeyValue

namespace KeyValue {

QVariant value(const QVariant& object, const QString& key)
{
    if (KVObject* kv = KVObject::fromVariant(object))
        return kv->valueForKey(key);
    // The flag also covers pointers to QObject subclasses, so a variant need not hold exactly a
    // QObject*. A null pointer reads as invalid.
    if (object.metaType().flags() & QMetaType::PointerToQObject) {
        QObject* o = object.value<QObject*>();
        return o ? o->property(key.toUtf8().constData()) : QVariant();
    }
    if (object.metaType() == QMetaType::fromType<QVariantMap>())
        return object.toMap().value(key);
    if (object.metaType() == QMetaType::fromType<QVariantHash>())
        return object.toHash().value(key);
    return QVariant();
}

QVariant valueForKeyPath(const QVariant& object, const QString& keyPath)
{
    QVariant current = object;
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        // Stops at the first link without a value, so a broken path gives an invalid result
        // instead of reading further keys.
        if (!current.isValid())
            return QVariant();
        current = value(current, part);
    }
    return current;
}

bool setValue(const QVariant& object, const QVariant& newValue, const QString& key)
{
    if (KVObject* kv = KVObject::fromVariant(object))
        return kv->setValueForKey(newValue, key);
    if (object.metaType().flags() & QMetaType::PointerToQObject) {
        QObject* o = object.value<QObject*>();
        if (!o)
            return false;
        const QByteArray name = key.toUtf8();
        // Declared properties are written through the meta-object to get a real success result.
        // QObject::setProperty returns false for dynamic properties even when it stores the value,
        // so its result is not used below.
        const int index = o->metaObject()->indexOfProperty(name.constData());
        if (index >= 0)
            return o->metaObject()->property(index).write(o, newValue);
        o->setProperty(name.constData(), newValue); // dynamic property
        return true;
    }
    return false; // dictionaries inside variants are values: nothing to write into
}

bool setValueForKeyPath(const QVariant& object, const QVariant& newValue, const QString& keyPath)
{
    // Splits at the last dot: "shape.rotation" reads "shape" and sets "rotation" on it.
    const int dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return setValue(object, newValue, keyPath);
    return setValue(valueForKeyPath(object, keyPath.left(dot)), newValue, keyPath.mid(dot + 1));
}

} // namespace KeyValue

} // namespace plat
