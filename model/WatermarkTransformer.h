// TQIsNotTilingWatermarkTransformer: turns a watermark's sizing mode into
// whether it does not tile (plain) or whether it tiles (inverted), for
// bindings. The application registers both forms at launch.
#pragma once

#include "platform/kv/ValueTransformer.h"

#include <stdexcept>

class TQIsNotTilingWatermarkTransformer : public plat::ValueTransformer
{
public:
    TQIsNotTilingWatermarkTransformer() = default;
    static TQIsNotTilingWatermarkTransformer inverted();

    bool invert() const { return m_invert; }

    // A boolean, or an invalid value for an invalid one. Throws
    // std::logic_error for a value without a number.
    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return false; }

    static constexpr const char* registeredName = "IsNotTilingWatermarkTransformer";
    static constexpr const char* invertedRegisteredName = "IsTilingWatermarkTransformer";
    // Registers the plain form under registeredName and the inverted one
    // under invertedRegisteredName.
    static void registerNamedTransformers();

private:
    bool m_invert = false;
};
