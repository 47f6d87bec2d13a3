/*
 * Reads a small text of settings into a filter and applies its colour part to gray values and
 * images. The first line is the title, and each later one is blank, a # comment or a key=value
 * pair. Reading a file only bounds its size and hands the text to the parser, which refuses the
 * whole text at the first bad line, so no half-read filter comes out. The colour methods change
 * nothing in the filter or in the image passed in.
 */
#include "platform/pdf/PDFFilter.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

constexpr qint64 kMaxFilterFileSize = 64 * 1024;

// Gives every failure one way out; a caller that wants no reason passes null. On success the
// reason string is left untouched.
std::optional<PDFFilter> refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

std::optional<PDFFilter> PDFFilter::fromFile(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(why, file.errorString());
    if (file.size() > kMaxFilterFileSize)
        return refuse(why, QStringLiteral("The file is larger than a filter file can be."));
    // Asks for one byte over the limit, so a file that yields more than its reported size is still
    // caught: 65536 bytes pass, 65537 do not.
    const QByteArray text = file.read(kMaxFilterFileSize + 1);
    if (text.size() > kMaxFilterFileSize)
        return refuse(why, QStringLiteral("The file is larger than a filter file can be."));
    return parse(text, QFileInfo(path).completeBaseName(), why);
}

std::optional<PDFFilter> PDFFilter::parse(const QByteArray& text, const QString& fallbackTitle, QString* why)
{
    if (text.size() > kMaxFilterFileSize)
        return refuse(why, QStringLiteral("The text is larger than a filter file can be."));
    const QList<QByteArray> lines = text.split('\n');
    PDFFilter filter;
    filter.title = QString::fromUtf8(lines.value(0)).trimmed();
    if (filter.title.isEmpty())
        filter.title = fallbackTitle;
    int settings = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return refuse(why, QStringLiteral("Line %1 is not a setting.").arg(i + 1));
        const QByteArray key = line.left(eq).trimmed().toLower();
        const QByteArray value = line.mid(eq + 1).trimmed().toLower();
        bool ok = false;
        if (key == "colour" || key == "color") {
            if (value == "keep")
                filter.colour = Colour::Keep;
            else if (value == "gray" || value == "grey")
                filter.colour = Colour::Gray;
            else if (value == "black-and-white")
                filter.colour = Colour::BlackAndWhite;
            else
                return refuse(why,
                    QStringLiteral("Line %1: unknown colour \"%2\".")
                        .arg(i + 1)
                        .arg(QString::fromUtf8(value)));
        } else if (key == "threshold") {
            const double t = value.toDouble(&ok);
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too.
            if (!ok || !(t >= 0.0 && t <= 1.0))
                return refuse(why, QStringLiteral("Line %1: the threshold lies from 0 to 1.").arg(i + 1));
            filter.threshold = t;
        } else if (key == "image-max-size") {
            const int size = value.toInt(&ok);
            // 0 is let through apart from the range: 15 is refused, 16 accepted.
            if (!ok || size < 0 || (size > 0 && size < 16) || size > 100000)
                return refuse(
                    why, QStringLiteral("Line %1: the image size is 0 or 16 to 100000 pixels.").arg(i + 1));
            filter.imageMaxSize = size;
        } else if (key == "image-quality") {
            const int quality = value.toInt(&ok);
            if (!ok || quality < 0 || quality > 100)
                return refuse(
                    why, QStringLiteral("Line %1: the image quality lies from 0 to 100.").arg(i + 1));
            filter.imageQuality = quality;
        } else {
            return refuse(why,
                QStringLiteral("Line %1: unknown setting \"%2\".").arg(i + 1).arg(QString::fromUtf8(key)));
        }
        ++settings;
    }
    if (settings == 0)
        return refuse(why, QStringLiteral("The file holds no setting."));
    return filter;
}

double PDFFilter::filteredGray(double gray) const
{
    // The threshold itself counts as white: at 0.5, a gray of 0.5 gives 1.0.
    if (colour == Colour::BlackAndWhite)
        return gray >= threshold ? 1.0 : 0.0;
    return gray;
}

QImage PDFFilter::filteredImage(const QImage& image) const
{
    if (!changesColour() || image.isNull())
        return image;
    // Both formats hold 32-bit pixels, which the QRgb row access below relies on, and ARGB32 is
    // not premultiplied, so the gray is computed from the true colour.
    QImage out
        = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Scales the threshold to the bytes compared below: 0.5 gives 127.5, rounded to 128, so 127
    // turns black and 128 white.
    const int cut = int(std::lround(threshold * 255.0));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            // The weights of the PDF layer's own RGB to gray conversion.
            int g = (qRed(p) * 77 + qGreen(p) * 151 + qBlue(p) * 28 + 128) >> 8;
            if (colour == Colour::BlackAndWhite)
                g = g >= cut ? 255 : 0;
            row[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return out;
}

} // namespace plat
