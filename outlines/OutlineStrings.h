// The one way the outline and text automation files read their texts: the
// program's main strings table, the English text being the key.
#pragma once

#include "platform/l10n/Strings.h"

#include <QString>

namespace VRL_OutlineStrings {

inline QString localized(const char* text)
{
    return plat::tr(plat::kDefaultStringsTable, text);
}

} // namespace VRL_OutlineStrings
