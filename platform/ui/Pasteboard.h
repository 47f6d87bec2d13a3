// The general pasteboard (the system clipboard) and drag pasteboards (a drag's
// QMimeData), addressed by the program's type names.
//
// Type map: "com.adobe.pdf" -> application/pdf; "public.tiff" -> image/tiff and
// image/png (for receivers that do not take TIFF); "public.rtf" -> text/rtf and
// application/rtf; "com.apple.flat-rtfd" -> application/x-rtfd; the plain
// string -> text/plain;charset=utf-8; file names -> text/uri-list; "public.image"
// -> any image; every other name is private -> application/x-pdf-varnel-<name>.
// The NS...PboardType spellings name the same types.
//
// Data-less markers ("PDF_PAGE_PB_TYPE": the copied items stay in the process's
// own cache) carry a token of the writing process; a marker written by another
// process counts as absent, so another instance never pastes "nothing" from its
// empty cache.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QMimeData;

namespace plat {

namespace PasteboardType {
inline const QString PDF = QStringLiteral("com.adobe.pdf");
inline const QString TIFF = QStringLiteral("public.tiff");
inline const QString PNG = QStringLiteral("public.png");
inline const QString RTF = QStringLiteral("public.rtf");
inline const QString RTFD = QStringLiteral("com.apple.flat-rtfd");
inline const QString String = QStringLiteral("public.utf8-plain-text");
inline const QString TabularText = QStringLiteral("public.utf8-tab-separated-values-text");
inline const QString FileNames = QStringLiteral("public.file-url");
inline const QString Image = QStringLiteral("public.image");
} // namespace PasteboardType

class Pasteboard
{
public:
    // The system clipboard.
    static Pasteboard& general();
    // A drag's data; the pasteboard neither owns nor outlives it.
    explicit Pasteboard(QMimeData* data);
    explicit Pasteboard(const QMimeData* data);

    // The MIME formats a type is written as (first = the one read first).
    static QStringList mimeTypesFor(const QString& type);
    static bool isPrivateType(const QString& type);
    // pid plus a random number, fixed for the life of the process.
    static QByteArray processToken();

    // Writing. clearContents starts new contents (on the general pasteboard,
    // the clipboard then holds them); every later write adds to them.
    void clearContents();
    void setData(const QString& type, const QByteArray& data);
    void setString(const QString& text);
    // TIFF and PNG data of the image.
    void setImage(const QImage& image);
    void setFileUrls(const QList<QUrl>& urls);
    void setMarker(const QString& type);

    // Reading.
    bool hasType(const QString& type) const;
    // The first type of the preference list that is present.
    QString availableType(const QStringList& preference) const;
    QByteArray data(const QString& type) const;
    QString string() const;
    QImage image() const;
    QList<QUrl> fileUrls() const;
    // Whether the marker was written by this process.
    bool hasOwnMarker(const QString& type) const;

    const QMimeData* mimeData() const;

private:
    Pasteboard() = default;
    QMimeData* writable();

    bool m_general = false;
    QPointer<QMimeData> m_data;
    QPointer<const QMimeData> m_readOnly;
};

} // namespace plat
