/*
 * Measures image representations in points and filters a list of them down to those matching the
 * image's size.
 */
#include "foundation/ImageAdditions.h"

#include <cmath>

QSizeF TQRepresentationSize(const QImage& representation)
{
    auto points = [](int pixels, int dotsPerMeter) {
        const double dpi = dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 72.0;
        return pixels * 72.0 / dpi;
    };
    return QSizeF(points(representation.width(), representation.dotsPerMeterX()),
        points(representation.height(), representation.dotsPerMeterY()));
}

void removeSuperfluousRepresentations(const QSizeF& imageSize, QList<QImage>& representations)
{
    if (representations.size() < 2)
        return;
    auto sameSize = [&](const QImage& rep) {
        const QSizeF s = TQRepresentationSize(rep);
        // The resolution is held as whole dots per metre, so sizes are rarely exact: 200 pixels at
        // 5669 give about 100.005 points, which must still match 100.
        return std::fabs(s.width() - imageSize.width()) < 0.01
            && std::fabs(s.height() - imageSize.height()) < 0.01;
    };
    QList<QImage> kept;
    for (const QImage& rep : representations)
        if (sameSize(rep))
            kept.append(rep);
    if (kept.isEmpty())
        kept.append(representations.first());
    representations = kept;
}
