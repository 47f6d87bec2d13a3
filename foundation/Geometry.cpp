/*
 * Builds rectangles, one by rounding outwards and one from two opposite corners.
 */
#include "foundation/Geometry.h"

#include <cmath>

QRectF integralRectGrownByMargin(double margin, const QRectF& rect)
{
    // Going through float first keeps tiny double errors from adding a unit: 10.0000000001 becomes
    // 10, not 11.
    const double right = std::ceil(float(rect.x() + rect.width())) + margin;
    const double top = std::ceil(float(rect.y() + rect.height())) + margin;
    const double left = std::floor(float(rect.x())) - margin;
    const double bottom = std::floor(float(rect.y())) - margin;
    return QRectF(left, bottom, right - left, top - bottom);
}

QRectF rectFromPoints(const QPointF& a, const QPointF& b)
{
    return QRectF(
        std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::fabs(a.x() - b.x()), std::fabs(a.y() - b.y()));
}
