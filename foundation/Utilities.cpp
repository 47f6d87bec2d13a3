/*
 * Turns sizes to match an orientation, writes images to disk by uniform type, and tells a file's
 * kind from its name or its first bytes. Failures come back as return values: false from the image
 * writer, which also logs, and an empty string from fileKindForPath.
 */
#include "foundation/Utilities.h"

#include "foundation/Localized.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <cmath>

bool Utilities::isSquareSize(const QSizeF& size)
{
    return std::fabs(size.width() - size.height()) < 0.0001;
}

QSizeF Utilities::congruentSizeForOriginalSize(
    const QSizeF& original, const QSizeF& target, Orientation preferredOrientation)
{
    const QSizeF turned(target.height(), target.width());
    if (isSquareSize(target))
        return target;
    // A square original has no orientation to copy, so the preference decides: Portrait turns a
    // target of 800 x 600 into 600 x 800. A value outside the enum goes on to the general
    // comparison below.
    if (isSquareSize(original)) {
        switch (preferredOrientation) {
        case Orientation::AsGiven:
            return target;
        case Orientation::Portrait:
            return target.height() > target.width() ? target : turned;
        case Orientation::Landscape:
            return target.width() > target.height() ? target : turned;
        default:
            break;
        }
    }
    const bool targetWide = target.width() > target.height();
    const bool targetTall = target.height() > target.width();
    const bool originalWide = original.width() > original.height();
    const bool originalTall = original.height() > original.width();
    // Turned only when the two orientations are opposite: an original of 600 x 800 makes a target
    // of 800 x 600 come back as 600 x 800.
    if ((targetWide && originalTall) || (targetTall && originalWide))
        return turned;
    return target;
}

bool Utilities::VRL_CGImageWriteToFile(const QImage& image, const QString& path, const QString& utType)
{
    static const QHash<QString, QByteArray> formats = {
        { QStringLiteral("public.tiff"), "tiff" },
        { QStringLiteral("public.png"), "png" },
        { QStringLiteral("public.jpeg"), "jpeg" },
        { QStringLiteral("com.microsoft.bmp"), "bmp" },
        { QStringLiteral("com.compuserve.gif"), "gif" },
        { QStringLiteral("org.webmproject.webp"), "webp" },
    };
    // A type missing from the table yields an empty format, so no file is opened and the call
    // fails.
    const QByteArray format = formats.value(utType);
    bool ok = false;
    if (!format.isEmpty() && !image.isNull()) {
        // QSaveFile writes to a temporary file and replaces the target only in commit(). When
        // writing fails, commit() is not reached and a file already at the path keeps its content.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QImageWriter writer(&file, format);
            ok = writer.write(image) && file.commit();
        }
    }
    if (!ok)
        TQLog(QStringLiteral("VRL_CGImageWriteToFile: Failed to write image to %1").arg(path));
    return ok;
}

QString fileKindForPath(const QString& path)
{
    // Only the part after the last dot counts, so "a.tar.GZ" gives "gz". With an extension present
    // the file is not opened and need not exist.
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty())
        return suffix.toLower();
    // Files here carry no type codes: a file without an extension is known by
    // its content instead.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(1024);
        // The marker is accepted anywhere in these first bytes, so a PDF with other data ahead of
        // its header is still recognised.
        if (head.contains("%PDF-"))
            return QStringLiteral("pdf");
    }
    return QString();
}
