// Uniform type identifiers ("com.adobe.pdf", "public.image"...) over MIME
// types (shared-mime-info through QMimeDatabase): lookup both ways,
// conformance, file-panel name filters, and the type of a file by name or,
// without an extension, by content. A bare extension ("tif") is accepted
// wherever a type identifier is expected.
//
// "public.image" is any image type the program can read (setReadableImageTypes,
// filled by the GUI layer from the image readers; a common set by default);
// "public.text" is text/plain and its subclasses; "com.apple.rtfd" is a folder
// whose name ends in ".rtfd".
#pragma once

#include <QString>
#include <QStringList>

namespace plat {

class FileTypes
{
public:
    // "" when the type has no MIME type of its own (abstract types, RTFD).
    static QString mimeTypeForUti(const QString& uti);
    // The most specific known identifier; "" when none fits.
    static QString utiForMimeType(const QString& mimeType);
    static QString utiForExtension(const QString& extension);
    // Type of a file or folder on disk: by name, then by content.
    static QString utiForFile(const QString& path);

    // True when uti is type or a kind of it ("public.rtf" conforms to "public.text").
    static bool conformsTo(const QString& uti, const QString& type);
    // True when the file on disk is of the type (by name and content).
    static bool fileConformsTo(const QString& path, const QString& type);

    // "*.pdf"-style patterns, and file-panel filters "Description (*.a *.b)".
    static QStringList globPatternsFor(const QStringList& utis);
    static QStringList nameFiltersFor(const QStringList& utis);

    // MIME types of the images the program can read.
    static void setReadableImageTypes(const QStringList& mimeTypes);
    static QStringList readableImageTypes();
};

} // namespace plat
