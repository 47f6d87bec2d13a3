#include "foundation/Utilities.h"

#include "foundation/Localized.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>
#include <cmath>

namespace {
QMutex versionMutex;
QStringList versionOverride;
} // namespace

QStringList Utilities::systemVersionIdentifiers()
{
    {
        QMutexLocker lock(&versionMutex);
        if (!versionOverride.isEmpty())
            return versionOverride;
    }
    const QString version = QSysInfo::productVersion();
    if (version.isEmpty() || version == QLatin1String("unknown"))
        return {};
    return version.split(QLatin1Char('.'));
}

void Utilities::setSystemVersionIdentifiersForTesting(const QStringList& identifiers)
{
    QMutexLocker lock(&versionMutex);
    versionOverride = identifiers;
}

bool Utilities::isMinimumVersion(
    const QStringList& identifiers, std::int32_t major, std::int32_t minor, std::int32_t bugFix)
{
    const std::int64_t sysMajor = identifiers.size() > 0 ? identifiers.at(0).toLongLong() : 0;
    const std::int64_t sysMinor = identifiers.size() > 1 ? identifiers.at(1).toLongLong() : 0;
    const std::int64_t sysPatch = identifiers.size() > 2 ? identifiers.at(2).toLongLong() : 0;
    if (sysMajor != major)
        return sysMajor > major;
    if (sysMinor != minor)
        return sysMinor > minor;
    return sysPatch >= bugFix;
}

bool Utilities::isMinimumSystemVersion(std::int32_t major, std::int32_t minor, std::int32_t bugFix)
{
    return isMinimumVersion(systemVersionIdentifiers(), major, minor, bugFix);
}

bool Utilities::isSquareSize(const QSizeF& size)
{
    return std::fabs(size.width() - size.height()) < 0.0001;
}

QSizeF Utilities::congruentSizeForOriginalSize(
    const QSizeF& original, const QSizeF& target, std::int32_t preferredOrientation)
{
    const QSizeF turned(target.height(), target.width());
    if (isSquareSize(target))
        return target;
    if (isSquareSize(original)) {
        switch (preferredOrientation) {
        case AsGiven:
            return target;
        case Portrait:
            return target.height() > target.width() ? target : turned;
        case Landscape:
            return target.width() > target.height() ? target : turned;
        default:
            break;
        }
    }
    const bool targetWide = target.width() > target.height();
    const bool targetTall = target.height() > target.width();
    const bool originalWide = original.width() > original.height();
    const bool originalTall = original.height() > original.width();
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
    const QByteArray format = formats.value(utType);
    bool ok = false;
    if (!format.isEmpty() && !image.isNull()) {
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
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty())
        return suffix.toLower();
    // Files here carry no type codes: a file without an extension is known by
    // its content instead.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(1024);
        if (head.contains("%PDF-"))
            return QStringLiteral("pdf");
    }
    return QString();
}
