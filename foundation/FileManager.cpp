/*
 * Flattens dropped paths into a list of files and tests file types by name. TQ_pathsToFilePaths
 * walks the given paths and hands folders to expandFolder, which recurses and appends to the same
 * list. Both check the size of that list before adding, so maxFiles covers the whole call, not one
 * folder.
 */
#include "foundation/FileManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <climits>
#include <limits>

namespace {

bool isRtfd(const QFileInfo& info)
{
    return info.suffix().compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0;
}

void expandFolder(const QString& root, const QString& relative, QStringList& out, int depth,
    const TQPathExpansionLimits& limits)
{
    // The dropped folder's own entries are depth 0, so a maxDepth of 0 still lists the files
    // directly inside it.
    if (depth > limits.maxDepth)
        return;
    QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (out.size() >= limits.maxFiles)
            return;
        const QString rel
            = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        // Tested before isDir, because a package that is a folder would otherwise be split into
        // its parts.
        if (isRtfd(entry)) {
            out.append(root + QLatin1Char('/') + rel);
            continue;
        }
        if (entry.isDir()) {
            // Links to folders are not entered.
            if (!entry.isSymLink())
                expandFolder(root, rel, out, depth + 1, limits);
            continue;
        }
        // The System filter also lists broken links, which exists() drops. The dot test sees the
        // whole relative path: ".git/config" is left out, "docs/.notes" is kept.
        if (entry.exists() && !rel.startsWith(QLatin1Char('.')))
            out.append(root + QLatin1Char('/') + rel);
    }
}

} // namespace

QStringList TQ_pathsToFilePaths(const QStringList& paths)
{
    return TQ_pathsToFilePaths(
        paths, TQPathExpansionLimits { INT_MAX, std::numeric_limits<qsizetype>::max() });
}

QStringList TQ_pathsToFilePaths(const QStringList& paths, const TQPathExpansionLimits& limits)
{
    QStringList out;
    for (qsizetype i = paths.size() - 1; i >= 0 && out.size() < limits.maxFiles; --i) {
        const QString& path = paths.at(i);
        const QFileInfo info(path);
        if (info.isDir() && !isRtfd(info)) {
            QString root = path;
            while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
                root.chop(1);
            expandFolder(root, QString(), out, 0, limits);
        } else {
            out.append(path);
        }
    }
    return out;
}

QStringList TQPathsToFilePaths(const QStringList& paths)
{
    return TQ_pathsToFilePaths(paths);
}

bool TQ_isImageFile(const QString& path)
{
    static const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(path);
    for (const QMimeType& type : types) {
        if (type.name().startsWith(QLatin1String("image/")))
            return true;
        // Ancestors count too, so a format derived from an image type passes. The name decides;
        // the file is not opened.
        for (const QString& parent : type.allAncestors())
            if (parent.startsWith(QLatin1String("image/")))
                return true;
    }
    return false;
}

bool TQ_fileIsValidForTypes(const QString& path, const QStringList& types)
{
    // suffix() is the part after the last dot, and case matters: "a.tar.gz" is looked up as "gz".
    return types.contains(QFileInfo(path).suffix());
}
