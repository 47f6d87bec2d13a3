// Reads what was dropped on a view: files (with dropped folders expanded into
// the files they hold), plain text, and row lists of the program's own row drags.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;

namespace plat {

class DropHelper
{
public:
    // Local file paths of the dropped URLs, in drop order (other URLs skipped).
    static QStringList filePaths(const QMimeData* data);

    // Dropped paths with folders expanded: the paths are taken from the last to
    // the first; a folder (other than an ".rtfd" package) gives every file below
    // it, in name order, except items whose path inside the folder begins with
    // "." (so hidden files at its top and everything in hidden folders at its
    // top); ".rtfd" packages are kept whole and not entered; folders themselves
    // are not listed; symbolic links to folders are not followed; any other
    // path is kept as it is.
    static QStringList expandedFilePaths(const QStringList& paths);
    static QStringList expandedFilePaths(const QMimeData* data) { return expandedFilePaths(filePaths(data)); }

    // Row lists of internal drags ("3,5,9"). Decoding refuses anything but
    // non-negative integers below `limit`, giving an empty list.
    static QByteArray encodeRows(const QList<int>& rows);
    static QList<int> decodeRows(const QByteArray& bytes, int limit = 1 << 24);
    static void setRows(QMimeData* data, const QString& pasteboardType, const QList<int>& rows);
    static QList<int> rows(const QMimeData* data, const QString& pasteboardType, int limit = 1 << 24);

    // Dropped plain text (empty when there is none).
    static QString text(const QMimeData* data);
};

} // namespace plat
