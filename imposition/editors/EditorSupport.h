// What the imposition sheets share: their strings table, the length
// formatter of their fields, the reading of a typed length, and pop-ups that
// the mouse wheel leaves alone while the user only scrolls past them.
#pragma once

#include "imposition/ImpositionResult.h"

#include <QString>

#include <memory>

class QWidget;
class TQMetricsFormatter;
namespace plat {
class Formatter;
}

namespace ImpositionEditor {

// A text of the imposition strings table.
QString localized(const char* key);
// The program's length formatter (the user's unit); points without one.
std::shared_ptr<const TQMetricsFormatter> lengthFormatter();
// The length (points) that text typed into a field of the formatter's unit
// gives, or why it is refused: text that is no length, or a length outside
// minimum to maximum.
ImpositionResult<double> typedLength(
    const plat::Formatter* formatter, const QString& text, double minimum, double maximum);
// The length, or why it is refused: outside minimum to maximum (shown
// through the formatter).
ImpositionResult<double> lengthInRange(
    const plat::Formatter* formatter, double length, double minimum, double maximum);
// The pop-ups and steppers under root (those there now) change by the wheel
// only while they have the keyboard focus; otherwise the wheel scrolls what
// holds them. Call again for controls made later.
void wheelOnlyWithFocus(QWidget* root);

} // namespace ImpositionEditor
