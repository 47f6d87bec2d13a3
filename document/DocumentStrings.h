// Small helpers the document's files share: the default strings table, and
// whether the undo manager is replaying a step.
#pragma once

#include "platform/l10n/Strings.h"
#include "platform/undo/UndoManager.h"

#include <QString>

namespace VRL_DocumentStrings {

inline QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// The page list's "%d of %d %@ selected" on the left of the status bar:
// the noun is "page" for a list of one row, else "pages".
inline QString pageSelectionFeedback(qint64 selected, qint64 rows)
{
    return text("%1 of %2 %3 selected").arg(selected).arg(rows).arg(rows == 1 ? text("page") : text("pages"));
}

inline bool undoingOrRedoing(const plat::UndoManager* um)
{
    return um && (um->isUndoing() || um->isRedoing());
}

} // namespace VRL_DocumentStrings
