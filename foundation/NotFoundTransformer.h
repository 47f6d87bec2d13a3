// TQIntegerValueToNotFoundTransformer: a reversible transformer between
// integers in which the not-found value (TQNotFound) stands for a chosen number
// and every other value is shifted by a chosen amount.
#pragma once

#include "foundation/NotFound.h"
#include "platform/kv/ValueTransformer.h"

#include <QVariant>

#include <cstdint>
#include <optional>

class TQIntegerValueToNotFoundTransformer : public plat::ValueTransformer
{
public:
    TQIntegerValueToNotFoundTransformer(std::int64_t notFoundValue, std::int64_t otherValueDelta);

    std::int64_t notFoundValue() const { return m_notFoundValue; }
    void setNotFoundValue(std::int64_t value) { m_notFoundValue = value; }
    std::int64_t otherValueDelta() const { return m_otherValueDelta; }
    void setOtherValueDelta(std::int64_t delta) { m_otherValueDelta = delta; }

    // Not found -> notFoundValue; n -> n - otherValueDelta. Invalid for a
    // value with no integer value.
    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    // notFoundValue -> not found; n -> n + otherValueDelta.
    QVariant reverseTransformedValue(const QVariant& value) const override;

    // The integer value of a number or of a string that begins with one.
    static std::optional<std::int64_t> integerValue(const QVariant& value);

    // The name the program's bindings use for the (-1, 1) transformer.
    static constexpr const char* registeredName = "MinusOneNotFoundElsePlusOneTransformer";
    // Registers the (-1, 1) transformer under registeredName.
    static void registerNamedTransformer();

private:
    std::int64_t m_notFoundValue;
    std::int64_t m_otherValueDelta;
};
