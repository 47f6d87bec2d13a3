// The platform's text forms of geometry values: "{x, y}" for points, "{w, h}"
// for sizes, "{{x, y}, {w, h}}" for rectangles and "{location, length}" for
// ranges. Used by the defaults, the templates file, keyed archives and
// scripting.
#pragma once

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace plat {

struct StringRange
{
    qint64 location = 0;
    qint64 length = 0;
    friend bool operator==(StringRange a, StringRange b) = default;
};

namespace GeometryStrings {

// Numbers are written in their shortest form that reads back exactly
// ("{72, 72}", "{28.346, 28.346}", "{0.1, -3}").
QString stringFromPoint(const QPointF& p);
QString stringFromSize(const QSizeF& s);
QString stringFromRect(const QRectF& r);
QString stringFromRange(StringRange r);

// Lenient readers with the platform's behaviour: the numbers are taken in
// order wherever they stand; missing ones read as 0, so garbage gives a zero
// value.
QPointF pointFromString(const QString& s);
QSizeF sizeFromString(const QString& s);
QRectF rectFromString(const QString& s);
StringRange rangeFromString(const QString& s);

// Strict readers: the exact brace structure (blanks allowed around numbers)
// or nothing.
std::optional<QPointF> parsePoint(const QString& s);
std::optional<QSizeF> parseSize(const QString& s);
std::optional<QRectF> parseRect(const QString& s);
std::optional<StringRange> parseRange(const QString& s);

} // namespace GeometryStrings

} // namespace plat

Q_DECLARE_METATYPE(plat::StringRange)
