// The template editor's layout and mark commands that are more than one
// setting: the special 2x2-up layouts with their binding and reading
// direction, the sheet-thickness calculator, the sheet-size menu's tags, the
// creep indexes editor's rows and the bar colour wells.
#pragma once

#include "imposition/IntegerPoint.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

class VRL_ImpositionTemplate;

namespace TemplateCommands {

// The front and back sequences of a 2x2 sheet side for a reading direction
// (0 LR, 1 RL, 2 D, 3 A); none for any other direction.
std::optional<std::pair<QList<qint64>, QList<qint64>>> special2x2Sequences(qint32 readingDirection);
// Sheets per signature for the binding type (saddle stitch 0, else 1) and
// the sequences for the reading direction.
void setSpecial2x2Sequences(VRL_ImpositionTemplate& t);
// The special 2x2-up layout on (a 2x2 grid with its sequences) or off (only
// the flag changes).
void activateSpecial2x2Up(VRL_ImpositionTemplate& t, bool on);
// The binding-options menu: index 1-4 a binding type, 7-10 a reading
// direction; the others change nothing. The sequences follow.
void bindingOptionChosen(VRL_ImpositionTemplate& t, int index);
// "Saddle Stitch - Stackable, (LR)".
QString bindingStatusText(const VRL_ImpositionTemplate& t);

// One sheet's thickness from a stack of sheets (0 without sheets or thickness).
double sheetThickness(double stackThickness, qint64 sheets);
// A sheet-size menu tag: a paper code for the portrait sheet, the code + 100
// for the same sheet in landscape; the zero size for no code.
QSizeF sheetSizeForTag(qint64 tag);

// The creep editor's rows of one side (0 front, else back), from the
// template's current sequences and creep indexes.
QList<TQSlotCreepFactorObject> creepFactorObjects(const VRL_ImpositionTemplate& t, int side);
// Writes the edited rows back as the template's creep indexes.
void extractSlotCreepIndexes(VRL_ImpositionTemplate& t, const QList<TQSlotCreepFactorObject>& front,
    const QList<TQSlotCreepFactorObject>& back);

// A colour well tagged 1000 + i (colour bar) or 2000 + i (grey bar); a tag
// outside the template's colours is ignored (false).
bool setBarColor(VRL_ImpositionTemplate& t, int tag, const QColor& color);

} // namespace TemplateCommands
