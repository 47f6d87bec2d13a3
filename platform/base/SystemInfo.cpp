/*
 * Answers questions about the user, the locale and the system. User names come from the password
 * database and fall back to the USER variable, while the caps lock state comes from a reader set
 * by the caller and guarded by g_capsMutex.
 */
#include "platform/base/SystemInfo.h"

#include <QLocale>
#include <QMutex>
#include <QSysInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace plat {

namespace {
bool passwordEntry(QString* login, QString* gecos)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd pw {};
    passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. The strings in pw
    // point into buffer and must be copied before it goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result)
        return false;
    *login = QString::fromLocal8Bit(pw.pw_name ? pw.pw_name : "");
    *gecos = QString::fromLocal8Bit(pw.pw_gecos ? pw.pw_gecos : "");
    return true;
}

QMutex g_capsMutex;
std::function<std::optional<bool>()> g_capsReader;
} // namespace

QString SystemInfo::loginName()
{
    QString login, gecos;
    if (passwordEntry(&login, &gecos) && !login.isEmpty())
        return login;
    return qEnvironmentVariable("USER");
}

QString SystemInfo::fullUserName()
{
    QString login, gecos;
    if (passwordEntry(&login, &gecos)) {
        // "Full Name,Room 4" gives "Full Name".
        const QString name = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!name.isEmpty())
            return name;
        if (!login.isEmpty())
            return login;
    }
    return qEnvironmentVariable("USER");
}

bool SystemInfo::isInchesLocale()
{
    const auto system = QLocale::system().measurementSystem();
    return system == QLocale::ImperialUSSystem || system == QLocale::ImperialUKSystem;
}

QString SystemInfo::newUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool SystemInfo::capsLockOn()
{
    std::function<std::optional<bool>()> reader;
    {
        QMutexLocker lock(&g_capsMutex);
        // Copied so that the reader runs without the lock and may itself call setCapsLockReader.
        reader = g_capsReader;
    }
    if (!reader)
        return false;
    return reader().value_or(false);
}

void SystemInfo::setCapsLockReader(std::function<std::optional<bool>()> reader)
{
    QMutexLocker lock(&g_capsMutex);
    g_capsReader = std::move(reader);
}

QString SystemInfo::systemVersionString()
{
    return QSysInfo::prettyProductName();
}

} // namespace plat
