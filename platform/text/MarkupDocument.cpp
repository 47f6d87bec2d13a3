/*
 * Turns HTML or Markdown text into a QTextDocument that carries its own pictures. While the markup
 * is parsed, and again as readMarkup walks the finished text, requests for linked resources reach
 * loadResource, which passes each new name to load and remembers the answer. readMarkup then edits
 * the text from the end backwards, deleting refused pictures and renaming accepted ones. The tally
 * of refusals grows during those lookups, so it is read out last.
 */
#include "platform/text/MarkupDocument.h"

#include "platform/base/SafeFiles.h"
#include "platform/text/WordTextBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace plat::text {

namespace {

// A text document whose resources come only from where the markup may take
// them; what it refused is counted once per name.
class ConfinedMarkupDocument : public QTextDocument
{
public:
    ConfinedMarkupDocument(QString folder, const WordReadOptions& bounds)
        : m_folder(QDir(folder).canonicalPath())
        , m_bounds(bounds)
    {
    }

    word::LeftOutCounts leftOut;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        // Each name is looked at once, and answered the same way each time.
        if (const auto known = m_answers.constFind(name); known != m_answers.cend())
            return *known;
        // A refusal is an invalid QVariant and is stored too, so a refused name asked for again is
        // neither retried nor counted twice.
        QVariant answer = load(type, name);
        m_answers.insert(name, answer);
        return answer;
    }

private:
    QVariant load(int type, const QUrl& name)
    {
        if (type != ImageResource) {
            leftOut.add(
                QStringLiteral("linked style sheet or file"), QStringLiteral("linked style sheets or files"));
            return {};
        }
        // Only pictures that decoded are counted in m_taken, and a repeated name is answered
        // before it gets here. With maxPictures at 2, one file shown five times uses a single
        // place.
        if (m_taken >= m_bounds.maxPictures) {
            leftOut.add(QStringLiteral("picture beyond the import's limit"),
                QStringLiteral("pictures beyond the import's limit"));
            return {};
        }
        QByteArray bytes;
        if (name.scheme() == QLatin1String("data")) {
            // data:[type][;base64],payload
            const QString whole = name.toString(QUrl::FullyEncoded);
            // In "data:image/png;base64,AAAA" the part before the comma ends with ";base64", so
            // the rest is decoded as such. Without a comma bytes stays empty and the name is
            // refused below as unreadable.
            const qsizetype comma = whole.indexOf(QLatin1Char(','));
            const QByteArray payload = QByteArray::fromPercentEncoding(whole.mid(comma + 1).toLatin1());
            if (comma >= 0)
                bytes = whole.left(comma).endsWith(QLatin1String(";base64")) ? QByteArray::fromBase64(payload)
                                                                             : payload;
        } else if (name.scheme().isEmpty() || name.isLocalFile()) {
            const QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
            const QString file
                = QDir::isRelativePath(path) ? QDir(m_folder).filePath(path) : QDir::cleanPath(path);
            // The canonical path has symbolic links and ".." resolved, so the comparison sees
            // where the file really lies; it is empty when the file does not exist.
            const QString real = QFileInfo(file).canonicalFilePath();
            // The added slash keeps a sibling out: with folder /a/doc, the file /a/doc2/x.png
            // begins with /a/doc but not with /a/doc/. An empty m_folder needs its own test, since
            // the prefix would then be a bare slash that fits any absolute path.
            if (m_folder.isEmpty() || real.isEmpty() || !real.startsWith(m_folder + QLatin1Char('/'))) {
                leftOut.add(QStringLiteral("picture outside the file's folder"),
                    QStringLiteral("pictures outside the file's folder"));
                return {};
            }
            // A failed read leaves bytes empty, which ends in the null picture case below.
            if (auto read = readRegularFile(real, m_bounds.maxPictureBytes))
                bytes = std::move(*read);
        } else {
            leftOut.add(QStringLiteral("picture at an address"), QStringLiteral("pictures at addresses"));
            return {};
        }
        // The buffer works on bytes itself without copying, so bytes must stay alive and unchanged
        // while the picture is decoded.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const QImage picture
            = bytes.isEmpty() ? QImage() : word::boundedPicture(&buffer, m_bounds.maxPictureSide);
        if (picture.isNull()) {
            leftOut.add(QStringLiteral("picture that cannot be read or drawn"),
                QStringLiteral("pictures that cannot be read or drawn"));
            return {};
        }
        ++m_taken;
        return picture;
    }

    QString m_folder;
    WordReadOptions m_bounds;
    QHash<QUrl, QVariant> m_answers;
    int m_taken = 0;
};

} // namespace

// The caller owns the result, and leftOut may be null when the tally is not wanted.
std::unique_ptr<QTextDocument> readMarkup(const QString& text, MarkupKind kind, const QString& folder,
    const QFont& defaultFont, QStringList* leftOut, const WordReadOptions& bounds)
{
    auto document = std::make_unique<ConfinedMarkupDocument>(folder, bounds);
    document->setDefaultFont(defaultFont);
    if (kind == MarkupKind::Html)
        document->setHtml(text);
    else
        document->setMarkdown(text);
    // Every picture is looked up now: one refused leaves the text, one taken
    // is renamed to a resource of the document's own (a copy of the text,
    // which loads what it names itself, finds nothing on the disk under it).
    struct Picture
    {
        int position, length;
        QTextImageFormat format;
        QVariant image;
    };
    // Pictures are collected before anything is edited, because changing the text during the walk
    // would upset the block and fragment iterators.
    QList<Picture> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                const QTextImageFormat format = fragment.charFormat().toImageFormat();
                pictures.append({ fragment.position(), fragment.length(), format,
                    document->resource(QTextDocument::ImageResource, QUrl(format.name())) });
            }
        }
    // Going from last to first keeps the stored positions valid, as a removal shifts only what
    // follows it. With pictures at 5 and 9, removing the first one first would move the other to
    // 8.
    for (qsizetype i = pictures.size() - 1; i >= 0; --i) {
        Picture& picture = pictures[i];
        QTextCursor cursor(document.get());
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        if (!picture.image.canConvert<QImage>() || picture.image.value<QImage>().isNull()) {
            cursor.removeSelectedText();
            continue;
        }
        // The index makes each name unique within the document, counted from 1 in text order.
        const QString name = QStringLiteral("markup-picture:%1").arg(i + 1);
        document->addResource(QTextDocument::ImageResource, QUrl(name), picture.image);
        picture.format.setName(name);
        // The format is the one read from the text with only its name changed, so a width or
        // height given in the markup is kept.
        cursor.setCharFormat(picture.format);
    }
    if (leftOut)
        *leftOut = document->leftOut.lines();
    return document;
}

} // namespace plat::text
