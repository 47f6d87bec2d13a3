// What the imposition sheets share: their strings table, the length
// formatter of their fields, and pop-ups that the mouse wheel leaves alone
// while the user only scrolls past them.
#pragma once

#include <QString>

#include <memory>

class QWidget;
class TQMetricsFormatter;

namespace ImpositionEditor {

// A text of the imposition strings table.
QString localized(const char* key);
// The program's length formatter (the user's unit); points without one.
std::shared_ptr<const TQMetricsFormatter> lengthFormatter();
// The pop-ups and steppers under root (those there now) change by the wheel
// only while they have the keyboard focus; otherwise the wheel scrolls what
// holds them. Call again for controls made later.
void wheelOnlyWithFocus(QWidget* root);

} // namespace ImpositionEditor
