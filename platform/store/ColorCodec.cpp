/*
 * Converts colours between QColor and three stored shapes: a small dictionary, that dictionary as
 * a binary property list, and a keyed archive. Reading starts from the kind of value: decode sends
 * dictionaries to fromPlist and data to fromData, which looks at the parsed content to tell a
 * keyed archive from the plain dictionary. The readers report failure as an empty optional, and
 * the overloads that take factory colours replace it with one of those.
 */
#include "platform/store/ColorCodec.h"

#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/store/Plist.h"

#include <cmath>

namespace plat::ColorCodec {

namespace {

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

// The single-colour and the list readers share this registry, so a class that either needs has to
// be named here.
KeyedClassRegistry colorRegistry()
{
    // Only what a colour archive may hold.
    return KeyedClassRegistry::standard().restrictedTo(
        { s("NSColor"), s("NSArray"), s("NSMutableArray"), s("NSColorSpace"), s("NSString"), s("NSData") });
}

// One bad component rejects the whole colour; 1.2 is refused, not clamped to 1. Integers pass as
// well as reals, so 1 and 1.0 are equal here.
bool componentsOk(const PlistArray& a, std::size_t n)
{
    if (a.size() != n)
        return false;
    for (const PlistValue& v : a) {
        if (!v.isInteger() && !v.isReal())
            return false;
        const double d = v.toReal();
        // NaN compares false with both bounds and would slip through without the isfinite test.
        if (!std::isfinite(d) || d < 0.0 || d > 1.0)
            return false;
    }
    return true;
}

// Does no checking of its own; componentsOk must have accepted the array for a count above i.
float f(const PlistArray& a, std::size_t i)
{
    return float(a[i].toReal());
}

} // namespace

PlistValue toPlist(const QColor& color)
{
    PlistDict d;
    PlistArray comps;
    if (color.spec() == QColor::Cmyk) {
        d.insert(s("ColorSpace"), s("CMYK"));
        for (double v : { color.cyanF(), color.magentaF(), color.yellowF(), color.blackF(), color.alphaF() })
            comps.emplace_back(v);
    } else {
        // Specs other than CMYK, such as HSV, are converted and stored as RGB; opaque red becomes
        // 1, 0, 0, 1.
        const QColor rgb = color.toRgb();
        d.insert(s("ColorSpace"), s("sRGB"));
        for (double v : { rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF() })
            comps.emplace_back(v);
    }
    d.insert(s("Components"), PlistValue(std::move(comps)));
    return PlistValue(std::move(d));
}

std::optional<QColor> fromPlist(const PlistValue& value)
{
    if (!value.isDict())
        return std::nullopt;
    const QString space = value[s("ColorSpace")].toString();
    const PlistArray& c = value[s("Components")].array();
    if (space == QLatin1String("sRGB") || space == QLatin1String("CalibratedRGB")
        || space == QLatin1String("DeviceRGB")) {
        // The exact count picks the form: four components carry alpha, three give an opaque
        // colour. The calibrated and device names are read as the same numbers, with no
        // conversion.
        if (componentsOk(c, 4))
            return QColor::fromRgbF(f(c, 0), f(c, 1), f(c, 2), f(c, 3));
        if (componentsOk(c, 3))
            return QColor::fromRgbF(f(c, 0), f(c, 1), f(c, 2));
    } else if (space == QLatin1String("CMYK")) {
        if (componentsOk(c, 5))
            return QColor::fromCmykF(f(c, 0), f(c, 1), f(c, 2), f(c, 3), f(c, 4));
    } else if (space == QLatin1String("Gray")) {
        // The grey level fills all three channels and the second number is alpha, so 0.5, 1 is an
        // opaque mid grey.
        if (componentsOk(c, 2))
            return QColor::fromRgbF(f(c, 0), f(c, 0), f(c, 0), f(c, 1));
    }
    return std::nullopt;
}

QByteArray toData(const QColor& color)
{
    return Plist::write(toPlist(color), PlistFormat::Binary).bytes;
}

std::optional<QColor> fromData(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    // These limits also bind keyed archives that arrive here, because the archive check comes
    // after this read.
    PlistLimits limits;
    limits.maxBytes = 64 * 1024;
    limits.maxDepth = 4;
    limits.maxObjects = 64;
    const PlistReadResult r = Plist::read(data, limits);
    if (!r.ok())
        return std::nullopt;
    // The original bytes are handed on, not the parsed value, so an archive is read a second time
    // by the unarchiver.
    if (r.value[s("$archiver")].isString())
        return fromKeyedArchive(data);
    return fromPlist(r.value);
}

std::optional<QColor> decode(const PlistValue& value)
{
    if (value.isDict())
        return fromPlist(value);
    if (value.isData())
        return fromData(value.toData());
    return std::nullopt;
}

QColor decode(const PlistValue& value, const QColor& factory)
{
    return decode(value).value_or(factory);
}

QList<QColor> decodeList(const QList<PlistValue>& values, const QList<QColor>& factory)
{
    QList<QColor> out;
    out.reserve(factory.size());
    // The factory list sets the length: values beyond its end are ignored.
    for (qsizetype i = 0; i < factory.size(); ++i)
        out << (i < values.size() ? decode(values[i], factory[i]) : factory[i]);
    return out;
}

QByteArray toKeyedArchive(const QColor& color)
{
    return KeyedArchiver::archivedDataWithRootObject(color).bytes;
}

QByteArray toKeyedArchive(const QList<QColor>& colors)
{
    QVariantList list;
    for (const QColor& c : colors)
        list << c;
    return KeyedArchiver::archivedDataWithRootObject(list).bytes;
}

std::optional<QColor> fromKeyedArchive(const QByteArray& data)
{
    const KeyedDecodeResult r = unarchiveRootObject(data, colorRegistry());
    if (!r.ok())
        return std::nullopt;
    if (r.value.typeId() == QMetaType::QColor)
        return r.value.value<QColor>();
    // An archived array stands for its first colour; an empty array, or one that starts with
    // something else, is a failure.
    if (r.value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = r.value.toList();
        if (!list.isEmpty() && list.first().typeId() == QMetaType::QColor)
            return list.first().value<QColor>();
    }
    return std::nullopt;
}

// All or nothing: one entry that is not a colour fails the whole list. An empty array succeeds
// with an empty list, and a single archived colour becomes a list of one.
std::optional<QList<QColor>> listFromKeyedArchive(const QByteArray& data)
{
    const KeyedDecodeResult r = unarchiveRootObject(data, colorRegistry());
    if (!r.ok())
        return std::nullopt;
    QList<QColor> out;
    if (r.value.typeId() == QMetaType::QColor) {
        out << r.value.value<QColor>();
        return out;
    }
    if (r.value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    for (const QVariant& v : r.value.toList()) {
        if (v.typeId() != QMetaType::QColor)
            return std::nullopt;
        out << v.value<QColor>();
    }
    return out;
}

// Here the archive sets the length, unlike in decodeList. A failed read, another root type or an
// empty array returns the factory list whole.
QList<QColor> listFromKeyedArchive(const QByteArray& data, const QList<QColor>& factory)
{
    const KeyedDecodeResult r = unarchiveRootObject(data, colorRegistry());
    QVariantList items;
    if (r.ok()) {
        if (r.value.typeId() == QMetaType::QColor)
            items << r.value;
        else if (r.value.typeId() == QMetaType::QVariantList)
            items = r.value.toList();
    }
    if (!r.ok() || items.isEmpty())
        return factory;
    QList<QColor> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // With three factory colours, a bad sixth entry takes the third. Black covers an empty
        // factory list, on which last() must not be called.
        const QColor fallback = factory.isEmpty() ? QColor(Qt::black) : factory.value(i, factory.last());
        const QVariant& v = items[i];
        out << (v.typeId() == QMetaType::QColor && v.value<QColor>().isValid() ? v.value<QColor>()
                                                                               : fallback);
    }
    return out;
}

} // namespace plat::ColorCodec
