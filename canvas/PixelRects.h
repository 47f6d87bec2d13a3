// Hairline frames and rectangle fills of the overlays drawn as fills of
// whole device pixels on a raster device. A painter without antialiasing
// strokes a hairline rectangle that lies on the device, at least two pixels
// wide and high, on the pixels that hold its edges (the edges' device
// coordinates rounded down); fillRect() fills the pixels between its edges
// rounded to the nearest. Filling those pixels lights exactly the same ones
// as the stroke or the fill, at a fraction of the cost. On an image drawn
// over directly they are written into its pixels (translucent colours
// blended as the painter blends them), band of rows by band of rows;
// elsewhere consecutive rectangles of one colour go to the device in one
// call.
//
// Added frames and fills are drawn in the order they were added when the
// collection is flushed (and when it is destroyed); a caller that draws
// anything else in between flushes first. A frame or fill that cannot be
// added (the collection is inactive, or the frame is too small or reaches
// off the device) is the caller's to draw as before. The collection is
// inactive on any other painter: a printer, a recording canvas, antialiasing
// on, a transform that turns or skews, a device pixel ratio that does not
// map whole pixels to whole pixels.
#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <optional>
#include <vector>

class QImage;
class QPainter;
class QRegion;

class VRL_PixelRects
{
public:
    explicit VRL_PixelRects(QPainter& painter);
    ~VRL_PixelRects();
    VRL_PixelRects(const VRL_PixelRects&) = delete;
    VRL_PixelRects& operator=(const VRL_PixelRects&) = delete;

    // Whether frames and fills become pixel fills on this painter.
    bool active() const { return m_active; }

    // The world transform that puts the painter's user space on the device's
    // pixels (undoing the device's pixel ratio and a widget's place in its
    // window), when it does so exactly.
    static std::optional<QTransform> pixelSpace(QPainter& painter);

    // Adds the frame of the rectangle (user space) as a solid hairline in the
    // colour would stroke it; false when it was not added.
    bool addFrame(const QRectF& rect, const QColor& color);
    // Adds the rectangle (user space) as fillRect() fills it in the colour;
    // false when it was not added.
    bool addFill(const QRectF& rect, const QColor& color);
    // Draws what is pending; the painter's state is as it was.
    void flush();

private:
    struct Run
    {
        QColor color;
        size_t end; // one past its last rectangle in m_rects
    };
    void add(const QRect& pixels, const QColor& color);
    QImage* directTarget(QRegion* clip) const;
    // Draws what is pending straight into the image, within the clip;
    // false (nothing drawn) where a colour cannot be blended there.
    bool flushInBands(QImage& image, const QRegion& clip);
    QPainter& m_painter;
    bool m_active = false;
    // User space to device pixels and back to user space from them, and the
    // device's size in pixels.
    QTransform m_toDevice;
    QTransform m_fromPixels;
    QRect m_device;
    std::vector<QRect> m_rects;
    std::vector<Run> m_runs;
};
