// The environment of a batch run of the program in a test: its own home and
// settings folders inside the test's folder, and no display.
#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

inline QProcessEnvironment batchEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : { "config", "data", "cache" })
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}
