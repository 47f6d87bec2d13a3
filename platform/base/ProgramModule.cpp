/*
 * Lists the folders near the executable that may hold modules and returns the first match among
 * given folders.
 */
#include "platform/base/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace plat {

QStringList programModuleFolders()
{
    QStringList folders;
    // The executable's folder is known only through the application object; without one the list
    // is empty.
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        folders << exe << QDir::cleanPath(exe + QStringLiteral("/../lib/pdf-varnel"));
    }
    return folders;
}

QString findProgramModule(const QString& fileName, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(fileName));
        if (candidate.isFile())
            return candidate.canonicalFilePath();
    }
    return {};
}

} // namespace plat
