// Length units: the codes shown in every unit menu, their factors in PDF points
// and their short names.
#pragma once

#include <QString>
#include <cstdint>

#include <optional>

// The length units. Settings ("PreferredUnits") and unit menus keep them as
// the numbers given here: TQUnitTypeFromCode() and TQUnitTypeCode() convert.
enum class TQUnitType : std::int32_t {
    Points = 0,
    Centimeters = 1,
    Millimeters = 2,
    Inches = 3,
    Picas = 4,
};

inline constexpr TQUnitType TQUnitPoints = TQUnitType::Points;
inline constexpr TQUnitType TQUnitCentimeters = TQUnitType::Centimeters;
inline constexpr TQUnitType TQUnitMillimeters = TQUnitType::Millimeters;
inline constexpr TQUnitType TQUnitInches = TQUnitType::Inches;
inline constexpr TQUnitType TQUnitPicas = TQUnitType::Picas;

// The unit of a stored code; none for a code outside 0..4.
std::optional<TQUnitType> TQUnitTypeFromCode(qint64 code);
// The stored code of a unit.
constexpr std::int32_t TQUnitTypeCode(TQUnitType unit)
{
    return static_cast<std::int32_t>(unit);
}

// Points per unit; a value outside the units counts as points.
double TQPointsPerUnit(TQUnitType unit);

// Short name of the unit from the strings table "UnitTypes" ("pt", "cm", ...);
// "??" (and a log line) for a value outside the units.
QString TQShortUnitTypeString(TQUnitType unit);

// printf format ("%1.<n>f") for writing `value` with at most `maxPrecision`
// decimals, or exactly `maxPrecision` when `precisionFixed` is non-zero and the
// value has a fractional part.
QString TQPrecisionFormat(std::uint64_t maxPrecision, std::uint64_t precisionFixed, double value);

// The number of decimals that TQPrecisionFormat chooses.
int TQPrecisionDecimals(std::uint64_t maxPrecision, std::uint64_t precisionFixed, double value);
