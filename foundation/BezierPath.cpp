/*
 * Builds regular polygons, tests a path's outline against a rectangle, and paints inner shadows.
 * The rectangle test walks the path's elements, solving straight segments directly and halving
 * curves until a piece is ruled out or small enough to count as a hit. The shadow is made as an
 * image: the area outside the path is drawn into a mask, blurred, coloured and painted back
 * clipped to the path. The functions keep no state between calls.
 */
#include "foundation/BezierPath.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

QPainterPath TQ_bezierPathForRegularPolygonWithNumberOfSides(unsigned sides)
{
    QPainterPath path;
    path.moveTo(1, 0);
    // With 4 sides the loop adds (0, 1), (-1, 0) and (0, -1), up to rounding; closeSubpath()
    // supplies the last edge.
    for (unsigned i = 1; i < sides; ++i) {
        const double angle = 2.0 * M_PI * double(i) / double(sides);
        path.lineTo(std::cos(angle), std::sin(angle));
    }
    path.closeSubpath();
    return path;
}

QPainterPath TQ_polygonInRect(const QRectF& rect, unsigned sides)
{
    // The transform scales a point first and then moves it, although translate() is called first.
    // For a rect of 10 by 20 at the origin, (1, 0) becomes (5, 0) and then (10, 10).
    QTransform t;
    t.translate(rect.center().x(), rect.center().y());
    t.scale(rect.width() / 2.0, rect.height() / 2.0);
    return t.map(TQ_bezierPathForRegularPolygonWithNumberOfSides(sides));
}

namespace {

struct Point
{
    double x, y;
};

// The left and top edges belong to the rectangle, the right and bottom ones do not; segmentHits()
// treats its crossings the same way.
bool pointInRect(double px, double py, const QRectF& r)
{
    return r.x() <= px && px < r.x() + r.width() && r.y() <= py && py < r.y() + r.height();
}

// Tests the start point, then where the segment crosses the lines through the four edges. The end
// needs no test of its own: a segment that ends inside after starting outside has to cross an
// edge.
bool segmentHits(Point p, Point end, const QRectF& r)
{
    if (pointInRect(p.x, p.y, r))
        return true;
    const double dx = end.x - p.x, dy = end.y - p.y;
    // A vertical segment has no single crossing with a vertical edge line, and skipping it avoids
    // a division by zero; the dy part handles it. A segment of no length is decided by its start
    // point alone.
    if (dx != 0) {
        for (double e : { r.x(), r.x() + r.width() }) {
            // t is the position along the segment, 0 at its start and 1 at its end. From (-5, 5)
            // to (15, 5), the edge x = 0 gives t = 0.25 and a crossing at y = 5, a hit for a rect
            // from 0 to 10.
            const float t = float((e - p.x) / dx);
            if (t >= 0 && t <= 1) {
                const float crossing = float(t * dy + p.y);
                if (r.y() <= crossing && crossing < r.y() + r.height())
                    return true;
            }
        }
    }
    if (dy != 0) {
        for (double e : { r.y(), r.y() + r.height() }) {
            const float t = float((e - p.y) / dy);
            if (t >= 0 && t <= 1) {
                const float crossing = float(t * dx + p.x);
                if (r.x() <= crossing && crossing < r.x() + r.width())
                    return true;
            }
        }
    }
    return false;
}

// Rectangles that merely touch do not intersect, nor does one without width or height; curveHits()
// widens its boxes for that reason.
bool rectsIntersect(const QRectF& a, const QRectF& b)
{
    if (a.width() <= 0 || a.height() <= 0 || b.width() <= 0 || b.height() <= 0)
        return false;
    return !(
        a.right() <= b.left() || b.right() <= a.left() || a.bottom() <= b.top() || b.bottom() <= a.top());
}

// Cubic held as a0 + a1 t + a2 t^2 + a3 t^3.
struct Cubic
{
    // a0 is the start point, and the sum of all four is the end point.
    Point a0, a1, a2, a3;
};

// Boxes the curve's control points, which enclose the curve, and gives up when that box misses the
// rectangle. Otherwise it splits the curve at its middle and tries both halves, so the work stays
// near the rectangle.
bool curveHits(const Cubic& c, const QRectF& r, float tolerance, int depth)
{
    // The four Bézier control points recovered from the coefficients, with thirds rounded to four
    // digits.
    const Point p[4] = {
        c.a0,
        { c.a0.x + 0.3333 * c.a1.x, c.a0.y + 0.3333 * c.a1.y },
        { c.a0.x + 0.6666 * c.a1.x + 0.3333 * c.a2.x, c.a0.y + 0.6666 * c.a1.y + 0.3333 * c.a2.y },
        { c.a0.x + c.a1.x + c.a2.x + c.a3.x, c.a0.y + c.a1.y + c.a2.y + c.a3.y },
    };
    float minX = float(p[0].x), maxX = minX, minY = float(p[0].y), maxY = minY;
    for (const Point& q : p) {
        minX = std::min(minX, float(q.x));
        maxX = std::max(maxX, float(q.x));
        minY = std::min(minY, float(q.y));
        maxY = std::max(maxY, float(q.y));
    }
    float w = maxX - minX, h = maxY - minY;
    // Infinite or NaN coordinates would make the comparisons below meaningless, so such a curve
    // counts as no hit.
    if (!(std::isfinite(w) && std::isfinite(h)))
        return false;
    // A flat curve has a box without height or width, which rectsIntersect() would reject; one
    // unit is the least it gets.
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    const QRectF box(minX, minY, w, h);
    if (!rectsIntersect(box, r))
        return false;
    // The depth bound only guards against degenerate input; halving reaches the
    // tolerance long before it.
    if (w <= tolerance || h <= tolerance || depth > 60)
        return true;
    // The half from t = 0 to 0.5: putting t / 2 for t divides the coefficients by 2, 4 and 8.
    const Cubic first { c.a0, { c.a1.x / 2, c.a1.y / 2 }, { c.a2.x / 4, c.a2.y / 4 },
        { c.a3.x / 8, c.a3.y / 8 } };
    // The half from 0.5 to 1: (1 + t) / 2 is put for t and multiplied out, so its a0 is the
    // curve's middle point.
    const Cubic second {
        { c.a0.x + c.a1.x / 2 + c.a2.x / 4 + c.a3.x / 8, c.a0.y + c.a1.y / 2 + c.a2.y / 4 + c.a3.y / 8 },
        { c.a1.x / 2 + c.a2.x / 2 + 3 * c.a3.x / 8, c.a1.y / 2 + c.a2.y / 2 + 3 * c.a3.y / 8 },
        { c.a2.x / 4 + 3 * c.a3.x / 8, c.a2.y / 4 + 3 * c.a3.y / 8 },
        { c.a3.x / 8, c.a3.y / 8 },
    };
    return curveHits(first, r, tolerance, depth + 1) || curveHits(second, r, tolerance, depth + 1);
}

} // namespace

// Only the outline counts: a rectangle lying wholly inside a closed shape, clear of its edges,
// gives false. Closing edges are tested because QPainterPath stores them as ordinary lines.
bool TQ_intersectsRect(const QPainterPath& path, const QRectF& rect, double lineWidth)
{
    const int count = path.elementCount();
    if (count < 2 || path.elementAt(0).type != QPainterPath::MoveToElement)
        return false;
    const float tolerance = float(lineWidth + 1);
    Point current { path.elementAt(0).x, path.elementAt(0).y };
    for (int i = 1; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            current = { e.x, e.y };
            break;
        case QPainterPath::LineToElement: {
            const Point end { e.x, e.y };
            if (segmentHits(current, end, rect))
                return true;
            current = end;
            break;
        }
        case QPainterPath::CurveToElement: {
            // A curve takes three elements, this one and two data elements; without both of them
            // there is no end point to read.
            if (i + 2 >= count)
                return false;
            const Point p0 = current;
            const Point p1 { e.x, e.y };
            const Point p2 { path.elementAt(i + 1).x, path.elementAt(i + 1).y };
            const Point p3 { path.elementAt(i + 2).x, path.elementAt(i + 2).y };
            // Changes control points into the coefficients Cubic holds. For x values 0, 1, 2, 3
            // they are 0, 3, 0, 0, which is x = 3t.
            const Cubic c {
                p0,
                { 3 * (p1.x - p0.x), 3 * (p1.y - p0.y) },
                { 3 * (p0.x - 2 * p1.x + p2.x), 3 * (p0.y - 2 * p1.y + p2.y) },
                { 3 * (p1.x - p2.x) + (p3.x - p0.x), 3 * (p1.y - p2.y) + (p3.y - p0.y) },
            };
            if (curveHits(c, rect, tolerance, 0))
                return true;
            current = p3;
            // Steps over the two data elements; the loop's own increment then reaches the next
            // real element.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return false;
}

namespace {

// One pass of a box blur over the alpha channel, horizontally or vertically.
void boxBlurAlpha(std::vector<float>& a, int w, int h, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    // Results go to a second buffer because the running sum still needs the old values behind the
    // current position.
    std::vector<float> out(a.size());
    const int length = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at
            = [&](int k) -> float& { return horizontal ? a[size_t(line) * w + k] : a[size_t(k) * w + line]; };
        auto outAt = [&](int k) -> float& {
            return horizontal ? out[size_t(line) * w + k] : out[size_t(k) * w + line];
        };
        float sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += at(std::clamp(k, 0, length - 1));
        for (int k = 0; k < length; ++k) {
            outAt(k) = sum * scale;
            sum += at(std::min(k + radius + 1, length - 1)) - at(std::max(k - radius, 0));
        }
    }
    a.swap(out);
}

} // namespace

void fillWithInnerShadow(QPainter* painter, const QPainterPath& path, const TQShadow& shadow)
{
    if (!painter || path.isEmpty())
        return;
    const double ox = shadow.offset.x(), oy = shadow.offset.y(), b = std::max(0.0, shadow.blurRadius);
    const QRectF frame = path.boundingRect().adjusted(
        -(std::fabs(ox) + b), -(std::fabs(oy) + b), std::fabs(ox) + b, std::fabs(oy) + b);

    // Work in device pixels so that the blur does not depend on the zoom.
    const QTransform device = painter->deviceTransform();
    // The square root of the area factor is the mean zoom, 2 for a painter scaled by 2 both ways.
    // The lower bound keeps it above zero for a transform that flattens everything.
    const double scale = std::max(1e-3, std::sqrt(std::fabs(device.determinant())));
    // Leaves a border outside the path for the blur to draw on, so the image's edge stays away
    // from the visible shadow.
    const double margin = 3 * b + 2;
    const QRectF area = frame.adjusted(-margin, -margin, margin, margin);
    // The upper bound limits the memory used at high zoom.
    const int w = std::clamp(int(std::ceil(area.width() * scale)), 1, 8192);
    const int h = std::clamp(int(std::ceil(area.height() * scale)), 1, 8192);

    // Everything of the area outside the path, moved by the offset: its blurred
    // edge is the shadow that falls onto the inside of the path.
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends this painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        // Taken from the final pixel size, since rounding up and the limits may have moved it away
        // from scale.
        p.scale(double(w) / area.width(), double(h) / area.height());
        p.translate(-area.x() + ox, -area.y() + oy);
        QPainterPath outside;
        // With the odd-even rule the path cuts a hole in the surrounding rectangle. That rectangle
        // is larger than the area by the offset, so the shift uncovers no strip at the border.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(
            area.adjusted(-std::fabs(ox) - 1, -std::fabs(oy) - 1, std::fabs(ox) + 1, std::fabs(oy) + 1));
        outside.addPath(path);
        p.fillPath(outside, Qt::black);
    }
    std::vector<float> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = float(qAlpha(line[x]));
    }
    // Three box passes approximate a Gaussian whose sigma is half the radius.
    const int r = int(std::lround(b * scale / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, w, h, r, true);
        boxBlurAlpha(alpha, w, h, r, false);
    }
    QImage shade(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor c = shadow.color;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shade.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A mask value of 255 with the default colour's alpha of 85 gives 85; half covered
            // pixels get about half of that.
            const int a = std::clamp(int(alpha[size_t(y) * w + x] * c.alphaF() + 0.5f), 0, 255);
            line[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), a));
        }
    }
    painter->save();
    // The blurred mask is darkest outside the path; the clip leaves just the part that reaches
    // inside.
    painter->setClipPath(path, Qt::IntersectClip);
    painter->drawImage(area, shade);
    painter->restore();
}
