/*
 * Decides by extension which files can become watermarks and loads them into a source that holds
 * either an image or a text. One set of extensions serves the check, the open panel's patterns and
 * the loader, so what is offered and what is accepted agree. The loader tries PDF first, then
 * images, then texts, and reports each failure as no value.
 */
#include "pagetools/WatermarkSources.h"

#include "foundation/FileContent.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFTypes.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QTextDocument>

namespace {

// Texts beside the image formats: styled text and a few plain formats.
const QStringList kTextExtensions = { QStringLiteral("rtf"), QStringLiteral("rtfd"), QStringLiteral("txt"),
    QStringLiteral("text"), QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("h"),
    QStringLiteral("c"), QStringLiteral("m"), QStringLiteral("mm"), QStringLiteral("cp"),
    QStringLiteral("plist"), QStringLiteral("csv"), QStringLiteral("strings") };

QSet<QString> acceptedExtensions()
{
    // Being a set, it drops an extension that both the fixed list and the image reader name. The
    // image part depends on the formats Qt can read at run time.
    QSet<QString> extensions(kTextExtensions.begin(), kTextExtensions.end());
    extensions.insert(QStringLiteral("pdf"));
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        extensions.insert(QString::fromLatin1(format).toLower());
    return extensions;
}

// A PDF page drawn this many pixels per point keeps its detail when scaled.
constexpr double kPdfImageScale = 3.0;

} // namespace

bool VRL_isAcceptedWatermarkFile(const QString& path)
{
    // The last extension counts, in either case: "scan.old.PNG" is taken as "png". A path that is
    // no existing file is refused.
    const QFileInfo info(path);
    return info.isFile() && acceptedExtensions().contains(info.suffix().toLower());
}

QStringList VRL_acceptedWatermarkFilePatterns()
{
    QStringList patterns;
    for (const QString& extension : acceptedExtensions())
        patterns << QStringLiteral("*.") + extension;
    // The set has no fixed order; sorting gives the same list on each call.
    patterns.sort();
    return patterns;
}

std::optional<VRL_Watermark::Source> VRL_watermarkSourceForFile(const QString& path)
{
    if (!VRL_isAcceptedWatermarkFile(path))
        return std::nullopt;
    VRL_Watermark::Source source;
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        std::shared_ptr<VRL_PDFDocument> pdf;
        try {
            pdf = VRL_PDFDocument::fromFile(path);
        } catch (const std::exception&) {
            // A PDF that throws while loading ends like one without a usable page: no value, and
            // no exception for the caller.
            pdf.reset();
        }
        const auto page = pdf && !pdf->isLocked() ? pdf->varnelPageAtIndex(0) : nullptr;
        if (!page)
            return std::nullopt;
        QImage image = page->imageRepresentationForBox(plat::PDFDisplayBox::Crop, kPdfImageScale);
        if (image.isNull())
            return std::nullopt;
        // Tells the image how many pixels make a point. A page of 200 by 100 points is drawn as
        // 600 by 300 pixels and still measures 200 by 100.
        image.setDevicePixelRatio(kPdfImageScale);
        source.image = image;
        return source;
    }
    // A file named as an image is an image or nothing.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!kTextExtensions.contains(extension)) {
        const QImage image(path);
        if (image.isNull())
            return std::nullopt;
        source.image = image;
        return source;
    }
    const TQFileContent content = contentObjectForFileURL(QUrl::fromLocalFile(path));
    if (content.kind == TQFileContent::Kind::Image && !content.image.isNull())
        source.image = content.image;
    else if (content.kind == TQFileContent::Kind::AttributedString && content.text)
        source.text = content.text;
    else
        return std::nullopt;
    return source;
}
