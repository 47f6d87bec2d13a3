/*
 * Keeps one process-wide table of named value transformers, which starts out holding the built-in
 * ones. Reads and changes of the table after its construction happen under its mutex. Lookups hand
 * out shared pointers, so a transformer stays alive for whoever holds it after its name is
 * replaced or removed.
 */
#include "platform/kv/ValueTransformer.h"

#include <QHash>
#include <QMutex>

namespace plat {

namespace {

bool isNil(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.metaType().flags() & QMetaType::IsPointer)
        return v.value<void*>() == nullptr;
    return false;
}

struct Registry
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<const ValueTransformer>> byName;

    Registry()
    {
        // Negation undoes itself, so one function serves both directions, and passing it as the
        // reverse is what makes this transformer reversible.
        auto negate = [](const QVariant& v) { return QVariant(!v.toBool()); };
        byName.insert(
            QStringLiteral("NSNegateBoolean"), std::make_shared<FunctionValueTransformer>(negate, negate));
        byName.insert(QStringLiteral("NSIsNil"),
            std::make_shared<FunctionValueTransformer>([](const QVariant& v) { return QVariant(isNil(v)); }));
        byName.insert(QStringLiteral("NSIsNotNil"),
            std::make_shared<FunctionValueTransformer>(
                [](const QVariant& v) { return QVariant(!isNil(v)); }));
    }
};

Registry& registry()
{
    static auto* r = new Registry; // lives for the whole process
    return *r;
}

} // namespace

void ValueTransformers::registerNamed(
    const QString& name, std::shared_ptr<const ValueTransformer> transformer)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // A null transformer removes the name; unregisterNamed relies on this.
    if (transformer)
        r.byName.insert(name, std::move(transformer));
    else
        r.byName.remove(name);
}

void ValueTransformers::registerNamed(const QString& name, FunctionValueTransformer::Function forward,
    FunctionValueTransformer::Function reverse)
{
    // No lock is taken here: the overload called locks the same non-recursive mutex, so holding it
    // already would deadlock.
    registerNamed(name, std::make_shared<FunctionValueTransformer>(std::move(forward), std::move(reverse)));
}

std::shared_ptr<const ValueTransformer> ValueTransformers::named(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.byName.value(name);
}

QStringList ValueTransformers::names()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList list = r.byName.keys();
    // Hash keys come in no fixed order; sorting gives callers a repeatable list.
    list.sort();
    return list;
}

void ValueTransformers::unregisterNamed(const QString& name)
{
    registerNamed(name, std::shared_ptr<const ValueTransformer>());
}

} // namespace plat
