/*
 * Observes each KVObject along a path and, when one reports a change, rebuilds the whole chain and
 * passes on the cached and the fresh value.
 */
#include "platform/kv/KeyPathObserver.h"

namespace plat {

KeyPathObserver::KeyPathObserver(KVObject* root, const QString& keyPath, Callback callback)
    : m_root(root)
    , m_keys(keyPath.split(QLatin1Char('.')))
    , m_callback(std::move(callback))
{
    subscribe();
}

void KeyPathObserver::subscribe()
{
    m_links.clear();
    QVariant current = KVObject::toVariant(m_root);
    for (const QString& key : std::as_const(m_keys)) {
        if (KVObject* object = KVObject::fromVariant(current)) {
            m_links.push_back(object->addObserver(key, [this](const KVChange&) { changed(); }));
            current = object->valueForKey(key);
        } else if (current.isValid()) {
            current = KeyValue::value(current, key);
        } else {
            break;
        }
    }
    m_value = current;
}

void KeyPathObserver::changed()
{
    const QVariant old = m_value;
    // This destroys the observation whose callback is running; didChange still holds that
    // Observer, so the lambda survives the call.
    subscribe(); // an object in the middle may have been replaced
    if (m_callback)
        m_callback(old, m_value);
}

} // namespace plat
