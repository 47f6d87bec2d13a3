/*
 * Maps integers between two conventions: one marks "not found" with TQNotFound, the other with a
 * chosen value and shifts ordinary numbers by a delta. Both directions first pass their input
 * through integerValue, which reduces the variant to 64 bits or reports that it holds no usable
 * number; that case gives an invalid QVariant. The two directions use the same pair of settings,
 * so the shift done by one is undone by the other.
 */
#include "foundation/NotFoundTransformer.h"

#include <cmath>
#include <limits>
#include <memory>

TQIntegerValueToNotFoundTransformer::TQIntegerValueToNotFoundTransformer(
    std::int64_t notFoundValue, std::int64_t otherValueDelta)
    : m_notFoundValue(notFoundValue)
    , m_otherValueDelta(otherValueDelta)
{
}

// Out-of-range numbers go to the nearest bound instead of wrapping. The upper bound equals
// TQNotFound, so a number that is too large reads as "not found" in transformedValue.
std::optional<std::int64_t> TQIntegerValueToNotFoundTransformer::integerValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return std::int64_t(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : std::int64_t(u);
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // The largest 64-bit integer has no exact double; the nearest is one above it, and
        // converting that would be undefined. Hence the test includes equality.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        // Fractions are cut towards zero: 2.7 gives 2 and -2.7 gives -2.
        return std::int64_t(std::trunc(d));
    }
    case QMetaType::QString: {
        // The integer the text begins with (after white space); 0 when none.
        const QString s = value.toString().trimmed();
        qsizetype i = 0;
        QString digits;
        if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
            digits += s.at(i++);
        while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128)
            digits += s.at(i++);
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (ok)
            return std::int64_t(n);
        // A sign alone has size 1 and falls through to 0; anything longer failed because of its
        // size.
        if (digits.size() > 1) // too many digits: the nearest bound
            return digits.startsWith(QLatin1Char('-')) ? std::numeric_limits<std::int64_t>::min()
                                                       : std::numeric_limits<std::int64_t>::max();
        return 0;
    }
    default:
        return std::nullopt;
    }
}

QVariant TQIntegerValueToNotFoundTransformer::transformedValue(const QVariant& value) const
{
    const auto n = integerValue(value);
    if (!n)
        return QVariant();
    // The marker is tested before the shift, which would turn it into an ordinary number.
    if (*n == TQNotFound)
        return QVariant::fromValue<qint64>(m_notFoundValue);
    // Unsigned arithmetic wraps at the ends of the range, where signed overflow would be
    // undefined.
    return QVariant::fromValue<qint64>(qint64(std::uint64_t(*n) - std::uint64_t(m_otherValueDelta)));
}

QVariant TQIntegerValueToNotFoundTransformer::reverseTransformedValue(const QVariant& value) const
{
    const auto n = integerValue(value);
    if (!n)
        return QVariant();
    if (*n == m_notFoundValue)
        return QVariant::fromValue<qint64>(TQNotFound);
    return QVariant::fromValue<qint64>(qint64(std::uint64_t(*n) + std::uint64_t(m_otherValueDelta)));
}

void TQIntegerValueToNotFoundTransformer::registerNamedTransformer()
{
    // With -1 and 1, TQNotFound becomes -1 and 5 becomes 4; in reverse, -1 becomes TQNotFound and
    // 4 becomes 5.
    plat::ValueTransformers::registerNamed(
        QString::fromLatin1(registeredName), std::make_shared<TQIntegerValueToNotFoundTransformer>(-1, 1));
}
