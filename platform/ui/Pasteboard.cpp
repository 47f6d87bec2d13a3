/*
 * Translates type names into MIME formats and reads or writes them in a QMimeData, either the
 * clipboard's or one given by the caller. Names go through canonicalType() and mimeTypesFor(), so
 * writers and readers agree on the formats. Writers obtain their target from writable(), which may
 * start new clipboard contents; readers use mimeData(), which asks the clipboard afresh. Markers
 * store a per-process token in place of data, and hasType() uses it to ignore those of other
 * processes.
 */
#include "platform/ui/Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QRandomGenerator>

#include <unistd.h>

namespace plat {

namespace {

// Tells a marker from real data stored under the same private type; hasType() checks for it before
// comparing tokens.
const QByteArray kMarkerPrefix = QByteArrayLiteral("x-pdf-varnel-marker:");

// Reduces alternative spellings to the PasteboardType names, so the comparisons elsewhere need
// only one form. An unlisted name comes back unchanged.
QString canonicalType(const QString& type)
{
    static const QHash<QString, QString> aliases {
        { QStringLiteral("NSPDFPboardType"), PasteboardType::PDF },
        { QStringLiteral("NSTIFFPboardType"), PasteboardType::TIFF },
        { QStringLiteral("NSRTFPboardType"), PasteboardType::RTF },
        { QStringLiteral("NSRTFDPboardType"), PasteboardType::RTFD },
        { QStringLiteral("com.apple.rtfd"), PasteboardType::RTFD },
        { QStringLiteral("NSStringPboardType"), PasteboardType::String },
        { QStringLiteral("public.plain-text"), PasteboardType::String },
        { QStringLiteral("NSTabularTextPboardType"), PasteboardType::TabularText },
        { QStringLiteral("NSFilenamesPboardType"), PasteboardType::FileNames },
        { QStringLiteral("NSPasteboardTypePNG"), PasteboardType::PNG },
    };
    return aliases.value(type, type);
}

// Returns an empty array when the image cannot be encoded, for example when Qt has no writer for
// the format.
QByteArray imageBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

Pasteboard& Pasteboard::general()
{
    static Pasteboard pb = [] {
        Pasteboard p;
        p.m_general = true;
        return p;
    }();
    return pb;
}

// Both pointers watch the same object and turn null when it is deleted; after that, writes do
// nothing and reads come back empty.
Pasteboard::Pasteboard(QMimeData* data)
    : m_data(data)
    , m_readOnly(data)
{
}

// m_data stays null here, which makes every write a no-op.
Pasteboard::Pasteboard(const QMimeData* data)
    : m_readOnly(data)
{
}

// Each branch returns at least one format, which callers of first() rely on. The order matters
// too: data() returns the first format present, and markers are stored under the first.
QStringList Pasteboard::mimeTypesFor(const QString& type)
{
    const QString t = canonicalType(type);
    if (t == PasteboardType::PDF)
        return { QStringLiteral("application/pdf") };
    if (t == PasteboardType::TIFF)
        return { QStringLiteral("image/tiff"), QStringLiteral("image/png") };
    if (t == PasteboardType::PNG)
        return { QStringLiteral("image/png") };
    if (t == PasteboardType::RTF)
        return { QStringLiteral("text/rtf"), QStringLiteral("application/rtf") };
    if (t == PasteboardType::RTFD)
        return { QStringLiteral("application/x-rtfd") };
    if (t == PasteboardType::String)
        return { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain") };
    if (t == PasteboardType::TabularText)
        return { QStringLiteral("text/tab-separated-values") };
    if (t == PasteboardType::FileNames)
        return { QStringLiteral("text/uri-list") };
    if (t == PasteboardType::Image)
        return { QStringLiteral("image/tiff"), QStringLiteral("image/png"),
            QStringLiteral("application/x-qt-image") };
    // Private names keep only characters that are safe in a MIME subtype.
    QString safe;
    // For example, "my type/2" ends in "my_type_2". Names that differ only in replaced characters
    // therefore share one format.
    for (QChar c : t)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == '.' || c == '-' || c == '_' ? c
                                                                                                : QChar('_');
    return { QStringLiteral("application/x-pdf-varnel-") + safe };
}

bool Pasteboard::isPrivateType(const QString& type)
{
    return mimeTypesFor(type).first().startsWith(QLatin1String("application/x-pdf-varnel-"));
}

// A process id can be reused after its process ends; the random part keeps the tokens apart. The
// static keeps the value constant, as marker comparisons need.
QByteArray Pasteboard::processToken()
{
    static const QByteArray token = QByteArray::number(qint64(::getpid())) + '-'
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return token;
}

const QMimeData* Pasteboard::mimeData() const
{
    if (m_general)
        return QGuiApplication::clipboard()->mimeData();
    return m_readOnly;
}

// On the clipboard, successive writes add to one object as long as it is still the current one;
// otherwise the write starts from an empty object. Null means there is nothing to write to.
QMimeData* Pasteboard::writable()
{
    if (m_general) {
        // Our data may have been replaced by another owner of the clipboard.
        if (!m_data || QGuiApplication::clipboard()->mimeData() != m_data)
            clearContents();
        return m_data;
    }
    return m_data;
}

void Pasteboard::clearContents()
{
    if (m_general) {
        auto* md = new QMimeData;
        // The clipboard takes ownership of the object, so m_data only watches it and must not
        // delete it.
        QGuiApplication::clipboard()->setMimeData(md);
        m_data = md;
        return;
    }
    if (m_data)
        m_data->clear();
}

void Pasteboard::setData(const QString& type, const QByteArray& data)
{
    QMimeData* md = writable();
    if (!md)
        return;
    const QString t = canonicalType(type);
    // Text is decoded as UTF-8 and handed to setString(), so both plain text formats are filled
    // consistently.
    if (t == PasteboardType::String) {
        setString(QString::fromUtf8(data));
        return;
    }
    for (const QString& mime : mimeTypesFor(t)) {
        if (mime == QLatin1String("image/png") && t == PasteboardType::TIFF) {
            // Receivers that do not take TIFF get the same picture as PNG.
            QImage img = QImage::fromData(data, "TIFF");
            // If the TIFF bytes cannot be decoded, the PNG entry is left out while the original
            // TIFF bytes are still offered.
            if (!img.isNull())
                md->setData(mime, imageBytes(img, "png"));
            continue;
        }
        md->setData(mime, data);
    }
}

void Pasteboard::setString(const QString& text)
{
    if (QMimeData* md = writable()) {
        md->setText(text);
        md->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    }
}

void Pasteboard::setImage(const QImage& image)
{
    QMimeData* md = writable();
    if (!md || image.isNull())
        return;
    const QByteArray tiff = imageBytes(image, "tiff");
    // Without a TIFF encoder the image is still offered as PNG.
    if (!tiff.isEmpty())
        md->setData(QStringLiteral("image/tiff"), tiff);
    md->setData(QStringLiteral("image/png"), imageBytes(image, "png"));
}

void Pasteboard::setFileUrls(const QList<QUrl>& urls)
{
    if (QMimeData* md = writable())
        md->setUrls(urls);
}

void Pasteboard::setMarker(const QString& type)
{
    if (QMimeData* md = writable())
        md->setData(mimeTypesFor(type).first(), kMarkerPrefix + processToken());
}

// Needs an exact match with this process's marker, so real data under the same type gives false,
// unlike in hasType().
bool Pasteboard::hasOwnMarker(const QString& type) const
{
    const QMimeData* md = mimeData();
    return md && md->data(mimeTypesFor(type).first()) == kMarkerPrefix + processToken();
}

bool Pasteboard::hasType(const QString& type) const
{
    const QMimeData* md = mimeData();
    if (!md)
        return false;
    const QString t = canonicalType(type);
    if (t == PasteboardType::Image) {
        if (md->hasImage())
            return true;
        for (const QString& f : md->formats()) {
            if (f.startsWith(QLatin1String("image/")))
                return true;
        }
        return false;
    }
    if (t == PasteboardType::String)
        return md->hasText();
    if (t == PasteboardType::FileNames)
        return md->hasUrls();
    const QStringList mimes = mimeTypesFor(t);
    for (const QString& mime : mimes) {
        if (!md->hasFormat(mime))
            continue;
        // Under a private type, a marker counts only if its token is ours, while bytes without the
        // prefix are ordinary data and count as present.
        if (isPrivateType(t)) {
            const QByteArray bytes = md->data(mime);
            if (bytes.startsWith(kMarkerPrefix))
                return bytes == kMarkerPrefix + processToken();
        }
        return true;
    }
    return false;
}

// Returns the name as the caller spelled it, not its canonical form, or an empty string when no
// type matches.
QString Pasteboard::availableType(const QStringList& preference) const
{
    for (const QString& type : preference) {
        if (hasType(type))
            return type;
    }
    return {};
}

QByteArray Pasteboard::data(const QString& type) const
{
    const QMimeData* md = mimeData();
    // Going through hasType() makes a marker from another process read as empty instead of
    // exposing its token.
    if (!md || !hasType(type))
        return {};
    const QString t = canonicalType(type);
    if (t == PasteboardType::String)
        return md->text().toUtf8();
    // hasType() also accepts TIFF when only PNG is there, so the picture is decoded and encoded
    // again; the caller gets TIFF bytes, never PNG ones.
    if (t == PasteboardType::TIFF && !md->hasFormat(QStringLiteral("image/tiff"))) {
        const QImage img = image();
        return img.isNull() ? QByteArray() : imageBytes(img, "tiff");
    }
    for (const QString& mime : mimeTypesFor(t)) {
        if (md->hasFormat(mime))
            return md->data(mime);
    }
    return {};
}

QString Pasteboard::string() const
{
    const QMimeData* md = mimeData();
    return md && md->hasText() ? md->text() : QString();
}

// Tries the encoded TIFF and PNG first, then Qt's own image, then any other image format. Bytes
// that do not decode are passed over for the next candidate.
QImage Pasteboard::image() const
{
    const QMimeData* md = mimeData();
    if (!md)
        return {};
    for (const char* mime : { "image/tiff", "image/png" }) {
        const QString m = QString::fromLatin1(mime);
        if (md->hasFormat(m)) {
            QImage img = QImage::fromData(md->data(m));
            if (!img.isNull())
                return img;
        }
    }
    if (md->hasImage())
        return qvariant_cast<QImage>(md->imageData());
    for (const QString& f : md->formats()) {
        if (f.startsWith(QLatin1String("image/"))) {
            QImage img = QImage::fromData(md->data(f));
            if (!img.isNull())
                return img;
        }
    }
    return {};
}

// The URLs are not filtered, so ones that are not local files are returned as well.
QList<QUrl> Pasteboard::fileUrls() const
{
    const QMimeData* md = mimeData();
    return md && md->hasUrls() ? md->urls() : QList<QUrl>();
}

} // namespace plat
