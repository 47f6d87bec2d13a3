/*
 * Turns dropped data into file paths, text or row numbers. File drops go through filePaths() and,
 * where folders should be opened up, through a recursive walk that collects full paths. Row drags
 * are written as comma-separated decimal text and read back with every number checked against a
 * limit.
 */
#include "platform/ui/DropHelper.h"

#include "platform/ui/Pasteboard.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace plat {

namespace {

bool isRtfd(const QString& path)
{
    return QFileInfo(path).suffix() == QLatin1String("rtfd");
}

// root stays fixed while relative grows with each level, so the tests for a leading dot see the
// path from the dropped folder: ".git/config" is never reached, but "src/.keep" is listed.
void expandFolder(const QString& root, const QString& relative, QStringList& out)
{
    QDir dir(relative.isEmpty() ? root : root + '/' + relative);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QString rel = relative.isEmpty() ? info.fileName() : relative + '/' + info.fileName();
        // Tested before isDir(), so a package is added whole and not entered.
        if (isRtfd(rel)) {
            out.append(root + '/' + rel);
            continue;
        }
        if (info.isDir()) {
            // Hidden folders at the top are left out with all they hold.
            if (!info.isSymLink() && !rel.startsWith('.'))
                expandFolder(root, rel, out);
            continue;
        }
        // exists() follows links, so a symbolic link whose target is gone is left out.
        if (!rel.startsWith('.') && info.exists())
            out.append(root + '/' + rel);
    }
}

} // namespace

QStringList DropHelper::filePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QStringList DropHelper::expandedFilePaths(const QStringList& paths)
{
    QStringList out;
    // Only the dropped items are reversed, not a folder's contents: /d holding a and b, then
    // /x.txt, gives /x.txt, /d/a, /d/b.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        const QString path = *it;
        const QFileInfo info(path);
        if (info.isDir() && !isRtfd(path)) {
            QString root = path;
            // "/a/b/" becomes "/a/b", which avoids a double slash in the joined paths. The size
            // test keeps "/" from becoming empty.
            while (root.size() > 1 && root.endsWith('/'))
                root.chop(1);
            expandFolder(root, QString(), out);
        } else {
            out.append(path);
        }
    }
    return out;
}

QByteArray DropHelper::encodeRows(const QList<int>& rows)
{
    QByteArray out;
    for (int r : rows) {
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(r);
    }
    return out;
}

QList<int> DropHelper::decodeRows(const QByteArray& bytes, int limit)
{
    QList<int> rows;
    // The size is checked before split() makes a part for each comma.
    if (bytes.isEmpty() || bytes.size() > 64 * 1024 * 1024)
        return rows;
    for (const QByteArray& part : bytes.split(',')) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        // One bad part discards the whole list. With limit 5, "3,5" gives nothing because 5 is not
        // below 5, and "3,,4" fails on its empty part.
        if (!ok || v < 0 || v >= limit)
            return {};
        rows.append(v);
    }
    return rows;
}

void DropHelper::setRows(QMimeData* data, const QString& pasteboardType, const QList<int>& rows)
{
    // rows() reads the same first MIME type, so the two must keep choosing it alike.
    if (data)
        data->setData(Pasteboard::mimeTypesFor(pasteboardType).first(), encodeRows(rows));
}

QList<int> DropHelper::rows(const QMimeData* data, const QString& pasteboardType, int limit)
{
    if (!data)
        return {};
    return decodeRows(data->data(Pasteboard::mimeTypesFor(pasteboardType).first()), limit);
}

QString DropHelper::text(const QMimeData* data)
{
    return data && data->hasText() ? data->text() : QString();
}

} // namespace plat
