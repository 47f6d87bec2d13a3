// Standard sheet sizes by paper code (series x 1000 + position): 1 ISO A,
// 2 ISO B, 3 JIS B, 4 North American, 5 ANSI, 6 architectural, 7 PA,
// 8 other sizes. Sizes are portrait, in points.
#pragma once

#include <QList>
#include <QSizeF>

namespace PaperSizes {

// The size of a code; the zero size for a code not in the list.
QSizeF sizeForPaperCode(qint64 code);
// The first code (ascending) whose size, rounded to whole points, matches
// the rounded size in either orientation; 0 when none does.
qint64 paperCodeForSize(QSizeF size);
// Every code, ascending.
QList<qint64> allPaperCodes();

} // namespace PaperSizes
