// A fill that is not opaque, drawn a band of rows at a time, lights the same
// pixels as the painter's fill, once each.
#include "platform/pdfview/BandedFill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Gives an uneven background, so a blended fill depends on what lies beneath it; the image holds
// logical size times ratio pixels, 800 x 840 for 400 x 420 at ratio 2.
QImage stripes(QSize logical, double ratio)
{
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the stripes below are placed in logical units at every
    // ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(230, 240, 250));
    QPainter painter(&image);
    for (int x = 0; x < logical.width(); x += 9)
        painter.fillRect(QRect(x, 0, 4, logical.height()), QColor(30 + x % 200, 200 - x % 150, 90));
    return image;
}

} // namespace

TEST(BandedFill, LightsThePixelsOfTheFillOnce)
{
    // Fractional edges, a fill running past the bottom (13.5 + 790 against 420 rows), one starting
    // above the top, a thin one and an opaque one.
    const struct
    {
        QRectF rect;
        QColor color;
    } fills[] = {
        { QRectF(11.5, 13.5, 300, 790), QColor(0, 0, 0, 60) },
        { QRectF(0.3, -40.7, 120.4, 433.9), QColor(200, 30, 30, 128) },
        { QRectF(5, 5, 80, 3), QColor(0, 0, 255, 90) },
        { QRectF(20, 20, 200, 500), QColor(0, 128, 0) },
    };
    for (double ratio : { 1.0, 2.0, 3.0, 1.5 })
        for (const auto& fill : fills)
            for (bool clipped : { false, true }) {
                SCOPED_TRACE(QStringLiteral("ratio %1, %2 x %3 at %4, %5%6")
                                 .arg(ratio)
                                 .arg(fill.rect.width())
                                 .arg(fill.rect.height())
                                 .arg(fill.rect.x())
                                 .arg(fill.rect.y())
                                 .arg(clipped ? ", clipped" : "")
                                 .toStdString());
                QImage banded = stripes(QSize(400, 420), ratio);
                // The copy shares pixels only until a painter writes to it, so both fills start
                // from the same background.
                QImage plain = banded;
                for (QImage* image : { &banded, &plain }) {
                    QPainter painter(image);
                    if (clipped)
                        painter.setClipRect(QRectF(30.5, 7.25, 200, 300));
                    if (image == &banded)
                        plat::fillInBands(painter, fill.rect, fill.color);
                    else
                        painter.fillRect(fill.rect, fill.color);
                }
                // Without this, two fills that both drew nothing would pass as equal.
                EXPECT_NE(banded, stripes(QSize(400, 420), ratio));
                // Exact equality catches a row blended twice: black at alpha 60 takes red 230 to
                // about 176, a second pass to about 135.
                EXPECT_EQ(banded, plain);
            }
}
