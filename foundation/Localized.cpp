#include "foundation/Localized.h"

#include <QCoreApplication>

#include "platform/base/Log.h"

QString TQLocalizedString(const QString& table, const QString& key)
{
    const QByteArray context = table.toUtf8();
    const QByteArray source = key.toUtf8();
    return QCoreApplication::translate(context.constData(), source.constData());
}

void TQLog(const QString& message)
{
    plat::Log::warning(message);
}
