// The table of paper sizes known by an integer paper code (series x 1000 +
// position): the Resize Pages presets, the imposition sheets. Every size is
// portrait, in points.
#pragma once

#include <QList>
#include <QSizeF>

namespace VRL_PaperSizes {

// The portrait size of the code; the zero size for a code not in the table.
QSizeF sizeForPaperCode(int code);
// Whether the table has the code.
bool isKnownPaperCode(int code);
// The first code (ascending) whose size, rounded to whole points, matches
// the size rounded the same way in either orientation; 0 when none does.
int paperCodeForSize(const QSizeF& size);
// Every code of the table, ascending.
QList<int> paperCodes();

} // namespace VRL_PaperSizes
