// Length units: the codes shown in every unit menu, their factors in PDF points
// and their short names.
#pragma once

#include <QString>
#include <cstdint>

using TQUnitType = std::int32_t;

enum : TQUnitType {
    TQUnitPoints = 0,
    TQUnitCentimeters = 1,
    TQUnitMillimeters = 2,
    TQUnitInches = 3,
    TQUnitPicas = 4,
};

// Points per unit; a code outside 0..4 counts as points.
double TQPointsPerUnit(TQUnitType unit);

// Short name of the unit from the strings table "UnitTypes" ("pt", "cm", ...);
// "??" (and a log line) for a code outside 0..4.
QString TQShortUnitTypeString(TQUnitType unit);

// printf format ("%1.<n>f") for writing `value` with at most `maxPrecision`
// decimals, or exactly `maxPrecision` when `precisionFixed` is non-zero and the
// value has a fractional part.
QString TQPrecisionFormat(std::uint64_t maxPrecision, std::uint64_t precisionFixed, double value);

// The number of decimals that TQPrecisionFormat chooses.
int TQPrecisionDecimals(std::uint64_t maxPrecision, std::uint64_t precisionFixed, double value);
