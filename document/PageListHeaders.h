// The column titles of the page list, which the lists of pages and of
// sheet sides share: "#", "Source" and "Label".
#pragma once

#include "platform/l10n/Strings.h"

#include <QVariant>

inline QVariant VRL_pageListHeaderData(int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("#");
    case 1:
        return plat::tr(plat::kDefaultStringsTable, "Source");
    default:
        return plat::tr(plat::kDefaultStringsTable, "Label");
    }
}
