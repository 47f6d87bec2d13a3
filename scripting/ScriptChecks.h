// The codes and ranges a script's values must keep to: every coded
// property takes one of its codes, every bounded number its range, every
// colour a colour; anything else fails the script with error 6 naming the
// property (VRL_ScriptObject's checks), rather than changing nothing or
// something else in silence.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace VRL_ScriptChecks {

// The codes of the coded properties, as scripts write them.
QStringList strokeStyles(); // "StNo" and the stroke style table
QStringList blendModes();
QStringList labelJustifications();
QStringList labelModes();
QStringList forcedBoxes(); // the box codes and "none"
QStringList scalingAlignments();
QStringList borderStyles();
QStringList iconTypes();
QStringList lineEnds();
QStringList controlTypes();
QStringList namedActions();
QStringList actionTypes(); // the five kinds and "none" (no action)

// A rule for one property of a record.
struct Rule
{
    enum Kind { Codes, Range, Colour, Ranges } kind;
    QStringList codes; // Codes
    double low = 0; // Range
    double high = 0;
};
// The rule of a property of a new drawing object, annotation or watermark
// ("shape", "annotation", "watermark"); none for a property without one.
const Rule* ruleFor(const QString& kind, const QString& property);

} // namespace VRL_ScriptChecks
