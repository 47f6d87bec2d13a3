/*
 * Looks up interface texts through Qt's installed translators, with the table name as the
 * translation context.
 */
#include "platform/l10n/Strings.h"

#include <QCoreApplication>

namespace plat {

QString tr(const char* table, const char* key)
{
    return QCoreApplication::translate(table, key);
}

QString tr(const char* table, const char* text, const char* disambiguation)
{
    return QCoreApplication::translate(table, text, disambiguation);
}

QString tr(const QString& table, const QString& key)
{
    // Named arrays keep the bytes alive while translate reads the plain pointers.
    const QByteArray t = table.toUtf8();
    const QByteArray k = key.toUtf8();
    return QCoreApplication::translate(t.constData(), k.constData());
}

QString tr(const QString& table, const QString& text, const QString& disambiguation)
{
    const QByteArray t = table.toUtf8();
    const QByteArray k = text.toUtf8();
    const QByteArray d = disambiguation.toUtf8();
    // Null is Qt's way of saying there is no disambiguation, so an empty string is turned into it.
    return QCoreApplication::translate(t.constData(), k.constData(), d.isEmpty() ? nullptr : d.constData());
}

} // namespace plat
