// File additions: expansion of dropped folders and file-type tests.
#pragma once

#include <QString>
#include <QStringList>

// The files of dropped paths: each folder (but an ".rtfd" package) is replaced
// by the files inside it, at any depth, in name order; ".rtfd" packages inside
// are kept whole; items whose path inside the folder begins with "." are left
// out. Files and missing paths are kept as given. The paths are handled from
// the last to the first, so top-level items come back in reverse order.
// Folders reached through symbolic links inside a folder are not entered, so a
// link cycle cannot loop.
QStringList TQ_pathsToFilePaths(const QStringList& paths);
// The same within limits: folders nested deeper than maxDepth below a dropped
// folder are not entered, and the list stops at maxFiles paths.
struct TQPathExpansionLimits
{
    int maxDepth = 16;
    qsizetype maxFiles = 1000;
};
QStringList TQ_pathsToFilePaths(const QStringList& paths, const TQPathExpansionLimits& limits);
QStringList TQPathsToFilePaths(const QStringList& paths);

// Whether the path's extension names an image type.
bool TQ_isImageFile(const QString& path);

// Whether the list holds the file's type: its extension (files carry no type
// codes here, so the quoted-code entries of a list never match).
bool TQ_fileIsValidForTypes(const QString& path, const QStringList& types);
