// Observes a dotted key path ("page.shape.rotation") from a root KVObject.
// When an object in the middle of the path is replaced, the observer moves to
// the new object. The callback receives the path's old and new values.
// Links that are not KVObjects (QObjects, maps) are read but not observed.
#pragma once

#include "platform/kv/KVObject.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace plat {

class KeyPathObserver
{
public:
    using Callback = std::function<void(const QVariant& oldValue, const QVariant& newValue)>;

    KeyPathObserver(KVObject* root, const QString& keyPath, Callback callback);
    KeyPathObserver(const KeyPathObserver&) = delete;
    KeyPathObserver& operator=(const KeyPathObserver&) = delete;

    // The path's current value.
    QVariant value() const { return m_value; }

private:
    void subscribe();
    void changed();

    KVObject* m_root;
    QStringList m_keys;
    Callback m_callback;
    QVariant m_value;
    std::vector<Observation> m_links;
};

} // namespace plat
