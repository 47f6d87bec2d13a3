// Value transformers for bindings: forward (model -> view) and, when allowed,
// reverse (view -> model); and the registry of transformers by name.
//
//   plat::ValueTransformers::registerNamed("IsTilingWatermarkTransformer",
//       [](const QVariant& v) { return QVariant(v.toInt() == 1); });
//   auto t = plat::ValueTransformers::named("IsTilingWatermarkTransformer");
//
// Built in: "NSNegateBoolean" (reversible), "NSIsNil", "NSIsNotNil".
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace plat {

class ValueTransformer
{
public:
    virtual ~ValueTransformer() = default;
    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    // Only called when reverse transformation is allowed; the default returns the value.
    virtual QVariant reverseTransformedValue(const QVariant& value) const { return value; }
};

// A transformer made of functions; reversible when a reverse function is given.
class FunctionValueTransformer : public ValueTransformer
{
public:
    using Function = std::function<QVariant(const QVariant&)>;
    explicit FunctionValueTransformer(Function forward, Function reverse = {})
        : m_forward(std::move(forward))
        , m_reverse(std::move(reverse))
    {
    }
    QVariant transformedValue(const QVariant& v) const override { return m_forward ? m_forward(v) : v; }
    bool allowsReverseTransformation() const override { return bool(m_reverse); }
    QVariant reverseTransformedValue(const QVariant& v) const override
    {
        return m_reverse ? m_reverse(v) : v;
    }

private:
    Function m_forward;
    Function m_reverse;
};

// Thread-safe registry. Registering a name again replaces the transformer.
class ValueTransformers
{
public:
    static void registerNamed(const QString& name, std::shared_ptr<const ValueTransformer> transformer);
    static void registerNamed(const QString& name, FunctionValueTransformer::Function forward,
        FunctionValueTransformer::Function reverse = {});
    // Null when no transformer has that name.
    static std::shared_ptr<const ValueTransformer> named(const QString& name);
    static QStringList names();
    static void unregisterNamed(const QString& name);
};

} // namespace plat
