// Drag and clipboard data whose formats are produced only when a receiver asks:
// the RTF of a text drag, a document's session identifier, or a file written on
// request (a drag of pages to the file manager). Each provider runs at most once;
// its result is kept.
#pragma once

#include <QHash>
#include <QMimeData>
#include <functional>

namespace plat {

class LazyMimeData : public QMimeData
{
    Q_OBJECT
public:
    using Provider = std::function<QByteArray()>;
    // Writes the file at the given path; false when it could not.
    using FileWriter = std::function<bool(const QString& path)>;

    LazyMimeData() = default;

    void setProvider(const QString& mimeType, Provider provider);
    bool hasRun(const QString& mimeType) const { return m_cache.contains(mimeType); }

    // A file offered as text/uri-list: when asked for, it is written into a new
    // folder inside `folder` under `fileName` (made a single safe path
    // component), and its URL is handed over. A failed write offers no URL.
    void setPromisedFile(const QString& fileName, const QString& folder, FileWriter writer);
    // The file written for the promise, once it has been asked for.
    QString promisedFilePath() const { return m_promisedPath; }

    // One safe file-name component: path separators and control characters
    // become "-", and names that would climb ("..", ".") are replaced.
    static QString safeFileName(const QString& name);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QHash<QString, Provider> m_providers;
    mutable QHash<QString, QByteArray> m_cache;
    mutable QString m_promisedPath;
};

} // namespace plat
