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

inline bool undoingOrRedoing(const plat::UndoManager* um)
{
    return um && (um->isUndoing() || um->isRedoing());
}

} // namespace VRL_DocumentStrings
