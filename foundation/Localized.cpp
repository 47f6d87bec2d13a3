/*
 * Passes text lookups and log lines to the platform layer, logging as warnings.
 */
#include "foundation/Localized.h"

#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"

QString TQLocalizedString(const QString& table, const QString& key)
{
    return plat::tr(table, key);
}

void TQLog(const QString& message)
{
    plat::Log::warning(message);
}
