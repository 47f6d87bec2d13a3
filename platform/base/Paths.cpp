/*
 * Works out where the program keeps its settings, temporary files and resources. Names for
 * temporary files and resources go through cleanRelative before they are joined to a root, and a
 * refused name gives an empty string. The temporary root comes from privateTemp, which makes one
 * folder when first asked and shares it between callers under g_tempMutex. The lock covers only
 * fetching or dropping that root, so paths handed out earlier lead nowhere once removePrivateTemp
 * has run.
 */
#include "platform/base/Paths.h"

#include "platform/base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace plat {

namespace {

QMutex g_tempMutex;

// Relative, without "..", ".", or empty components; trailing separators dropped.
bool cleanRelative(const QString& name, QString* out)
{
    // An absolute name must be refused before the split, which skips empty parts and would turn
    // "/a" into "a".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // "a//b/" comes out as "a/b", while "a/../b" is refused, so the text of a name cannot climb
    // out of its root.
    for (const QString& p : parts)
        if (p == QLatin1String("..") || p == QLatin1String(".") || p.contains(QChar(0)))
            return false;
    *out = parts.join(QLatin1Char('/'));
    return true;
}

bool makePrivateFolder(const QString& path)
{
    QDir dir;
    if (!dir.mkpath(path))
        return false;
    // mkpath also succeeds for a folder that was already there, and isDir follows links, so a link
    // to a folder is only caught by isSymLink.
    QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    return QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

QString Paths::applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString Paths::preferencesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/preferences.plist");
}

namespace {
std::unique_ptr<QTemporaryDir> g_privateTemp;
}

QString Paths::privateTemp()
{
    // The mutex is not recursive: privateTemp must not be called by code that already holds it.
    QMutexLocker lock(&g_tempMutex);
    std::unique_ptr<QTemporaryDir>& dir = g_privateTemp;
    // The folder may have been deleted from outside during a long run, so it is looked for on each
    // call and replaced by a new one.
    if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir()) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pdf-varnel-XXXXXX"));
        if (!dir->isValid()) {
            Log::critical(
                QStringLiteral("Could not make the private temporary folder: %1").arg(dir->errorString()));
            dir.reset();
            return QString();
        }
        dir->setAutoRemove(true);
    }
    return dir->path();
}

void Paths::removePrivateTemp()
{
    QMutexLocker lock(&g_tempMutex);
    g_privateTemp.reset();
}

QString Paths::tempFolder(const QString& name)
{
    QString rel;
    if (!cleanRelative(name, &rel))
        return QString();
    const QString root = privateTemp();
    if (root.isEmpty())
        return QString();
    const QString path = root + QLatin1Char('/') + rel;
    if (!makePrivateFolder(path)) {
        Log::warning(QStringLiteral("Could not make the temporary folder %1").arg(path));
        return QString();
    }
    return path;
}

QString Paths::resetTempFolder(const QString& name)
{
    QString rel;
    if (!cleanRelative(name, &rel))
        return QString();
    const QString root = privateTemp();
    if (root.isEmpty())
        return QString();
    QDir(root + QLatin1Char('/') + rel).removeRecursively();
    return tempFolder(rel);
}

QString Paths::tempFilePath(const QString& name)
{
    QString rel;
    if (!cleanRelative(name, &rel))
        return QString();
    const QString root = privateTemp();
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + rel;
}

QString Paths::resourceDir()
{
    const QString env = qEnvironmentVariable("VARNEL_RESOURCE_DIR");
    // A value that names no folder is ignored and the search goes on.
    if (!env.isEmpty() && QFileInfo(env).isDir())
        return QDir(env).absolutePath();
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        for (const QString& candidate : { exe + QStringLiteral("/resources"),
                 exe + QStringLiteral("/../resources"), exe + QStringLiteral("/../share/pdf-varnel") }) {
            if (QFileInfo(candidate).isDir())
                return QDir(candidate).absolutePath();
        }
    }
    // The last resort is returned without a check that it exists; resource() checks the full path
    // itself.
    return QStringLiteral(VARNEL_SOURCE_DIR "/resources");
}

QString Paths::resource(const QString& relativePath)
{
    QString rel;
    if (!cleanRelative(relativePath, &rel))
        return QString();
    const QString path = resourceDir() + QLatin1Char('/') + rel;
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace plat
