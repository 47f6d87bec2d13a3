/*
 * Serves MIME data by running a stored callback when its format is first read and keeping the
 * bytes for later reads. setPromisedFile builds on setProvider: its callback writes a real file
 * and returns that file's URL as the bytes. formats and hasFormat answer from the registered
 * providers without running them, so looking at the offer writes no file.
 */
#include "platform/ui/LazyMimeData.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace plat {

void LazyMimeData::setProvider(const QString& mimeType, Provider provider)
{
    m_providers.insert(mimeType, std::move(provider));
    // Forgets the bytes of an earlier provider, so the next read runs the new one and hasRun
    // answers false until then.
    m_cache.remove(mimeType);
}

QString LazyMimeData::safeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out += (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar('-') : c;
    // Trimming comes before the tests, so a name of blanks alone, or ".." with blanks around it,
    // also becomes "Untitled".
    out = out.trimmed();
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("Untitled");
    // Keep the name within the usual 255-byte limit of file systems.
    while (out.toUtf8().size() > 255)
        out.chop(1);
    return out;
}

void LazyMimeData::setPromisedFile(const QString& fileName, const QString& folder, FileWriter writer)
{
    const QString name = safeFileName(fileName);
    setProvider(QStringLiteral("text/uri-list"), [this, name, folder, writer]() -> QByteArray {
        if (folder.isEmpty() || !writer)
            return {};
        // A fresh private folder for each promise: names never collide and
        // nothing else can have planted the file.
        QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("promised-XXXXXX")));
        if (!dir.isValid())
            return {};
        // The folder must outlive this call because the receiver opens the file later, so the
        // failure branch has to remove it by hand.
        dir.setAutoRemove(false);
        const QString path = QDir(dir.path()).filePath(name);
        if (!writer(path) || !QFileInfo::exists(path)) {
            QDir(dir.path()).removeRecursively();
            return {};
        }
        m_promisedPath = path;
        return QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    });
}

QStringList LazyMimeData::formats() const
{
    QStringList list = QMimeData::formats();
    for (auto it = m_providers.constBegin(); it != m_providers.constEnd(); ++it) {
        if (!list.contains(it.key()))
            list.append(it.key());
    }
    return list;
}

bool LazyMimeData::hasFormat(const QString& mimeType) const
{
    return m_providers.contains(mimeType) || QMimeData::hasFormat(mimeType);
}

QVariant LazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    auto it = m_providers.constFind(mimeType);
    if (it == m_providers.constEnd())
        return QMimeData::retrieveData(mimeType, type);
    auto cached = m_cache.constFind(mimeType);
    // An empty result is cached too, so a provider that failed is not run again.
    if (cached == m_cache.constEnd())
        cached = m_cache.insert(mimeType, (*it)());
    if (cached->isEmpty())
        return {};
    return *cached;
}

} // namespace plat
