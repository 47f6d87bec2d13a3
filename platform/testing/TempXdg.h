// Points the XDG folders (data, config, cache, runtime) at a fresh temporary
// folder while it lives, with QStandardPaths' test mode off so that the
// program's own path logic is exercised; restores everything on destruction.
//
//   plat::TempXdg xdg;
//   EXPECT_EQ(plat::Paths::applicationSupport(), xdg.dataHome());
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace plat {

class TempXdg
{
public:
    TempXdg();
    ~TempXdg();
    TempXdg(const TempXdg&) = delete;
    TempXdg& operator=(const TempXdg&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString dataHome() const { return root() + QStringLiteral("/data"); }
    QString configHome() const { return root() + QStringLiteral("/config"); }
    QString cacheHome() const { return root() + QStringLiteral("/cache"); }
    QString runtimeDir() const { return root() + QStringLiteral("/runtime"); }

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
    bool m_testMode = false;
};

} // namespace plat
