// Strings tables and the system log, as the foundation uses them.
#pragma once

#include <QString>

// The localised text for `key` in the strings table `table` (the English text is
// the key; a missing entry gives the key itself). The main table is "Localizable".
QString TQLocalizedString(const QString& table, const QString& key);
inline QString TQLocalizedString(const QString& key)
{
    return TQLocalizedString(QStringLiteral("Localizable"), key);
}

// Writes one line to the system log.
void TQLog(const QString& message);
