// Pictures of scanned sheets for tests of deskewing: a sheet of paper at 72
// dots per inch, ruled with lines that lean by an angle.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <cmath>

namespace varnel::test {

// The sheet in the paper's colour; unless degrees is NaN, ruled across its
// middle with black lines turned by that many degrees about its centre.
inline QImage ruledScan(QSize size, double degrees, QColor paper = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    image.setDotsPerMeterX(2835); // 72 dots per inch
    image.setDotsPerMeterY(2835);
    if (std::isnan(degrees))
        return image;
    const int w = size.width(), h = size.height();
    QPainter p(&image);
    p.translate(w / 2.0, h / 2.0);
    p.rotate(degrees);
    p.translate(-w / 2.0, -h / 2.0);
    p.setPen(QPen(Qt::black, w / 140));
    for (int y = h * 3 / 22; y < h * 19 / 22; y += h / 27)
        p.drawLine(w / 7, y, w * 6 / 7, y);
    return image;
}

} // namespace varnel::test
