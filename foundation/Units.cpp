/*
 * Turns stored unit codes into units, gives a unit's length in points and its localized short
 * name, and works out how many decimals a number needs when written. TQPrecisionFormat only wraps
 * the count from TQPrecisionDecimals in a printf format.
 */
#include "foundation/Units.h"

#include "foundation/Localized.h"

#include <QtGlobal>
#include <cmath>

std::optional<TQUnitType> TQUnitTypeFromCode(qint64 code)
{
    if (code < 0 || code > 4)
        return std::nullopt;
    return static_cast<TQUnitType>(code);
}

double TQPointsPerUnit(TQUnitType unit)
{
    switch (unit) {
    case TQUnitCentimeters:
        // An inch is 72 points or 2.54 cm, so a centimetre is 72 / 2.54 points.
        return 28.34645669;
    case TQUnitMillimeters:
        return 2.834645669;
    case TQUnitInches:
        return 72.0;
    case TQUnitPicas:
        return 12.0;
    default:
        return 1.0;
    }
}

QString TQShortUnitTypeString(TQUnitType unit)
{
    // Indexed by unit code, so the order must follow the values of TQUnitType. The range check
    // below guards the index, since the enum can carry any 32-bit number.
    static const char* const keys[] = { "pt", "cm", "mm", "in", "p" };
    const std::int32_t code = TQUnitTypeCode(unit);
    if (code < 0 || code > 4) {
        TQLog(QStringLiteral("Invalid unit type passed into TQShortUnitTypeString()."));
        return QStringLiteral("??");
    }
    return TQLocalizedString(QStringLiteral("UnitTypes"), QString::fromLatin1(keys[code]));
}

int TQPrecisionDecimals(std::uint64_t maxPrecision, std::uint64_t precisionFixed, double value)
{
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    // Whole numbers get no decimals, even with precisionFixed set; infinities and NaN end here
    // too.
    if (fraction == 0.0 || std::isnan(fraction))
        return 0;
    // A precision beyond what a double holds only adds zeros; keep the text bounded.
    constexpr std::uint64_t limit = 40;
    if (precisionFixed)
        return int(std::min(maxPrecision, limit));
    const int cap = int(std::min<std::uint64_t>(maxPrecision, 6));
    // Trailing zeros are trimmed from the rounded fraction: 2.5 with a maximum of 3 gives "0.500",
    // cut to "0.5", so 1 decimal. With a maximum of 0 there is no point in the text and the answer
    // is 0.
    QString digits = QString::number(std::fabs(fraction), 'f', cap);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    qsizetype end = digits.size();
    while (end > point + 1 && digits.at(end - 1) == QLatin1Char('0'))
        --end;
    return int(end - point - 1);
}

QString TQPrecisionFormat(std::uint64_t maxPrecision, std::uint64_t precisionFixed, double value)
{
    return QStringLiteral("%1.") + QString::number(TQPrecisionDecimals(maxPrecision, precisionFixed, value))
        + QLatin1Char('f');
}
