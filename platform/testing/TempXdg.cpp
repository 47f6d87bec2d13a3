/*
 * Points four XDG variables at owner-only folders it creates under a temporary folder, and keeps
 * the old values and the test mode flag for the destructor to put back.
 */
#include "platform/testing/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace plat {

TempXdg::TempXdg()
{
    m_testMode = QStandardPaths::isTestModeEnabled();
    const std::pair<const char*, QString> vars[]
        = { { "XDG_DATA_HOME", dataHome() }, { "XDG_CONFIG_HOME", configHome() },
              { "XDG_CACHE_HOME", cacheHome() }, { "XDG_RUNTIME_DIR", runtimeDir() } };
    for (const auto& [name, path] : vars) {
        // An unset variable is saved as nullopt, apart from one set to an empty value, so the
        // destructor removes the one and restores the other.
        m_saved[name]
            = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(path));
    }
    QStandardPaths::setTestModeEnabled(false);
}

TempXdg::~TempXdg()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    QStandardPaths::setTestModeEnabled(m_testMode);
}

} // namespace plat
