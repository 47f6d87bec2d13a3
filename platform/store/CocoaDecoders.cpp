/*
 * Turns the Foundation and AppKit objects of a keyed archive into Qt values. registerCocoaDecoders
 * ties class names to functions that read an object's keys through the unarchiver and return a
 * QVariant. Nested objects arrive through decodeObject already decoded, so arrays, attributed
 * strings and images build on what the other decoders return. Damage limited to one value, such as
 * an unreadable colour, is reported with warn and that value is left out, while a dictionary whose
 * keys and values do not match calls fail. The functions keep no state of their own between calls.
 */
#include "platform/store/CocoaDecoders.h"

#include "platform/store/KeyedUnarchiver.h"

#include <QDateTime>
#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace plat {

namespace {

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

// ------------------------------------------------------------ Foundation

QVariant decodeString(KeyedUnarchiver& c)
{
    const QVariant v = c.decodeObject(s("NS.string"));
    if (v.typeId() == QMetaType::QString)
        return v;
    if (c.containsValueForKey(s("NS.bytes")))
        return QString::fromUtf8(c.decodeBytes(s("NS.bytes")));
    return QString();
}

// The key that is present decides the type of the result, so a double or a bool keeps its type;
// anything else is read as a 64-bit integer.
QVariant decodeNumber(KeyedUnarchiver& c)
{
    if (c.containsValueForKey(s("NS.dblval")))
        return c.decodeDouble(s("NS.dblval"));
    if (c.containsValueForKey(s("NS.boolval")))
        return c.decodeBool(s("NS.boolval"));
    return c.decodeInt64(s("NS.intval"));
}

QVariant decodeData(KeyedUnarchiver& c)
{
    return c.decodeBytes(s("NS.data"));
}

QVariant decodeArray(KeyedUnarchiver& c)
{
    return c.decodeObjectList(s("NS.objects"));
}

// Keys and values are two parallel lists, matched by position. If their sizes differ, no pairing
// can be relied on, so the archive is failed instead of guessing.
QVariant decodeDictionary(KeyedUnarchiver& c)
{
    const QVariantList keys = c.decodeObjectList(s("NS.keys"));
    const QVariantList values = c.decodeObjectList(s("NS.objects"));
    if (!c.isValid())
        return {};
    if (keys.size() != values.size()) {
        c.fail(s("The keyed archive is damaged (a dictionary has %1 keys but %2 values).")
                   .arg(keys.size())
                   .arg(values.size()));
        return {};
    }
    QVariantMap map;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QVariant& k = keys[i];
        switch (k.typeId()) {
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            // Keys become text, so the number 1 and the string "1" land on the same entry and the
            // later one wins. The map sorts by key, so the order in the archive is not kept.
            map.insert(k.toString(), values[i]);
            break;
        default:
            c.warn(s("A dictionary key of type %1 was skipped.").arg(QString::fromLatin1(k.typeName())));
            break;
        }
    }
    return map;
}

QVariant decodeDate(KeyedUnarchiver& c)
{
    return PlistValue::fromReferenceSeconds(c.decodeDouble(s("NS.time"))).toDateTime();
}

// A relative part is resolved against the base only when the base decoded to a valid URL;
// otherwise it is returned as it stands. The part itself may be a URL object or a plain string.
QVariant decodeUrl(KeyedUnarchiver& c)
{
    const QVariant base = c.decodeObject(s("NS.base"));
    const QVariant relative = c.decodeObject(s("NS.relative"));
    const QUrl rel = relative.typeId() == QMetaType::QUrl ? relative.toUrl() : QUrl(relative.toString());
    if (base.typeId() == QMetaType::QUrl && base.toUrl().isValid())
        return base.toUrl().resolved(rel);
    return rel;
}

QVariant decodeValue(KeyedUnarchiver& c)
{
    // The stored kind selects the key that holds the value: 1 is a point, 2 a size, 3 a rectangle
    // and 4 a range, which is split over two keys.
    switch (c.decodeInt64(s("NS.special"))) {
    case 1:
        return c.decodePoint(s("NS.pointval"));
    case 2:
        return c.decodeSize(s("NS.sizeval"));
    case 3:
        return c.decodeRect(s("NS.rectval"));
    case 4:
        return QVariant::fromValue(
            StringRange { c.decodeInt64(s("NS.rangeval.location")), c.decodeInt64(s("NS.rangeval.length")) });
    default:
        c.warn(s("An NSValue of an unsupported kind was skipped."));
        return {};
    }
}

QVariant decodeNull(KeyedUnarchiver&)
{
    return {};
}

// ---------------------------------------------------------------- colours

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// The number of components alone decides the colour model: 1 or 2 are grey, 3 or 4 RGB, 5 or more
// CMYK, with alpha last and taken as 1 if absent. So (0.5, 1) is an opaque mid grey. An empty list
// gives an invalid QColor, which callers must check for. Callers holding a known model have to
// trim or pad the list first.
QColor fromComponents(const QList<double>& v)
{
    switch (v.size()) {
    case 1:
    case 2: {
        const double w = clamp01(v[0]);
        return QColor::fromRgbF(float(w), float(w), float(w), float(v.size() > 1 ? clamp01(v[1]) : 1.0));
    }
    case 3:
    case 4:
        return QColor::fromRgbF(float(clamp01(v[0])), float(clamp01(v[1])), float(clamp01(v[2])),
            float(v.size() > 3 ? clamp01(v[3]) : 1.0));
    default:
        if (v.size() >= 5)
            return QColor::fromCmykF(float(clamp01(v[0])), float(clamp01(v[1])), float(clamp01(v[2])),
                float(clamp01(v[3])), float(clamp01(v[4])));
        return {};
    }
}

// The few catalogue colours an archive may name without a usable fallback.
std::optional<QColor> catalogColor(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("blackcolor") || n.endsWith(QLatin1String("textcolor"))
        || n == QLatin1String("labelcolor") || n == QLatin1String("shadowcolor"))
        return QColor(Qt::black);
    if (n == QLatin1String("whitecolor") || n.endsWith(QLatin1String("backgroundcolor")))
        return QColor(Qt::white);
    if (n == QLatin1String("clearcolor"))
        return QColor(0, 0, 0, 0);
    if (n == QLatin1String("gridcolor") || n == QLatin1String("graycolor"))
        return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    return std::nullopt;
}

QVariant decodeColorObject(KeyedUnarchiver& c)
{
    const std::optional<QColor> color = decodeNSColor(c);
    if (!color) {
        c.warn(s("A colour that could not be read was skipped."));
        return {};
    }
    return *color;
}

// ------------------------------------------------------------ bezier paths

std::optional<QPainterPath> parseSegments(const QByteArray& data, bool bigEndian)
{
    const uchar* p = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    qsizetype pos = 0;
    bool ok = true;
    auto readFloat = [&]() -> double {
        if (pos + 4 > n) {
            ok = false;
            return 0;
        }
        quint32 bits = bigEndian ? qFromBigEndian<quint32>(p + pos) : qFromLittleEndian<quint32>(p + pos);
        pos += 4;
        float f;
        // Copying the bits is the defined way to view an integer as a float; a pointer cast would
        // break the aliasing rules.
        std::memcpy(&f, &bits, 4);
        // Only marks the data as bad. The segment in progress is still read to its end, with every
        // read checked against the size, and the loop then stops.
        if (!std::isfinite(f) || std::fabs(f) > 1.0e7f)
            ok = false;
        return double(f);
    };
    auto readPoint = [&]() {
        // Two statements fix the order, x before y. Calling readFloat twice as constructor
        // arguments would leave the order to the compiler.
        const double x = readFloat();
        const double y = readFloat();
        return QPointF(x, y);
    };
    auto skipType = [&]() {
        if (pos >= n)
            ok = false;
        ++pos;
    };

    QPainterPath path;
    bool open = false;
    while (ok && pos < n) {
        const uchar type = p[pos++];
        switch (type) {
        case 0:
            path.moveTo(readPoint());
            open = true;
            break;
        case 1: {
            const QPointF pt = readPoint();
            if (!open)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            open = true;
            break;
        }
        // A curve is stored as three points, each with its own type byte. The first was read by
        // the loop and the other two are skipped, which makes 1 + 8 + 1 + 8 + 1 + 8 = 27 bytes.
        case 2: {
            const QPointF c1 = readPoint();
            skipType();
            const QPointF c2 = readPoint();
            skipType();
            const QPointF end = readPoint();
            if (!open)
                path.moveTo(c1);
            path.cubicTo(c1, c2, end);
            open = true;
            break;
        }
        // A close takes up two points with a type byte between them, 18 bytes in all. The points
        // are not used, but they must be read to reach the next segment.
        case 3:
            readPoint();
            skipType();
            readPoint();
            path.closeSubpath();
            break;
        default:
            ok = false;
            break;
        }
    }
    if (!ok)
        return std::nullopt;
    return path;
}

QVariant decodeBezierPath(KeyedUnarchiver& c)
{
    BezierPath bp;
    // The key is tested first so that an absent one leaves the default of BezierPath in place.
    if (c.containsValueForKey(s("NSLineWidth")))
        bp.lineWidth = c.decodeDouble(s("NSLineWidth"));
    if (c.containsValueForKey(s("NSMiterLimit")))
        bp.miterLimit = c.decodeDouble(s("NSMiterLimit"));
    if (c.containsValueForKey(s("NSFlatness")))
        bp.flatness = c.decodeDouble(s("NSFlatness"));
    // Clamped as a 64-bit value before narrowing, so a huge number ends at 2 instead of wrapping
    // round to something that looks valid.
    bp.lineCapStyle = int(std::clamp<qint64>(c.decodeInt64(s("NSLineCapStyle")), 0, 2));
    bp.lineJoinStyle = int(std::clamp<qint64>(c.decodeInt64(s("NSLineJoinStyle")), 0, 2));
    bp.windingRule = c.decodeInt64(s("NSWindingRule")) == 1 ? BezierPath::EvenOdd : BezierPath::NonZero;
    const QByteArray segments = c.decodeBytes(s("NSSegments"));
    // Coordinates are stored as big-endian floats; archives written the other
    // way round are recognised by values that make no sense big-endian.
    std::optional<QPainterPath> path = parseSegments(segments, true);
    if (!path)
        path = parseSegments(segments, false);
    if (!path) {
        c.warn(s("A bezier path with damaged segments was skipped."));
        return {};
    }
    bp.path = *path;
    // The rule is kept twice, in the struct and in the Qt path, and both must agree for the path
    // to fill as archived.
    bp.path.setFillRule(bp.windingRule == BezierPath::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return QVariant::fromValue(bp);
}

// ------------------------------------------------------------------- text

QVariant decodeFont(KeyedUnarchiver& c)
{
    FontDescriptor f;
    f.name = c.decodeString(s("NSName"));
    if (c.containsValueForKey(s("NSSize")))
        f.size = c.decodeDouble(s("NSSize"));
    f.flags = int(c.decodeInt64(s("NSfFlags")));
    // A size that is not finite, is negative or exceeds 10000 becomes 12, so text layout never
    // gets an unusable number. Zero is let through.
    if (!std::isfinite(f.size) || f.size < 0 || f.size > 10000)
        f.size = 12.0;
    return QVariant::fromValue(f);
}

QVariant decodeTextTab(KeyedUnarchiver& c)
{
    TextTab t;
    t.location = c.decodeDouble(s("NSLocation"));
    t.alignment = int(c.decodeInt64(s("NSAlignment")));
    return QVariant::fromValue(t);
}

// Alignment and writing direction are read only if present, so their defaults in ParagraphStyle
// survive; the spacing and indent values are assigned in any case. Entries of the tab list that
// are not tabs are dropped.
QVariant decodeParagraphStyle(KeyedUnarchiver& c)
{
    ParagraphStyle p;
    if (c.containsValueForKey(s("NSAlignment")))
        p.alignment = int(c.decodeInt64(s("NSAlignment")));
    p.lineSpacing = c.decodeDouble(s("NSLineSpacing"));
    p.paragraphSpacing = c.decodeDouble(s("NSParagraphSpacing"));
    p.paragraphSpacingBefore = c.decodeDouble(s("NSParagraphSpacingBefore"));
    p.headIndent = c.decodeDouble(s("NSHeadIndent"));
    p.tailIndent = c.decodeDouble(s("NSTailIndent"));
    p.firstLineHeadIndent = c.decodeDouble(s("NSFirstLineHeadIndent"));
    p.minimumLineHeight = c.decodeDouble(s("NSMinLineHeight"));
    p.maximumLineHeight = c.decodeDouble(s("NSMaxLineHeight"));
    p.lineHeightMultiple = c.decodeDouble(s("NSLineHeightMultiple"));
    p.lineBreakMode = int(c.decodeInt64(s("NSLineBreakMode")));
    if (c.containsValueForKey(s("NSWritingDirection")))
        p.baseWritingDirection = int(c.decodeInt64(s("NSWritingDirection")));
    if (c.containsValueForKey(s("NSTabStops"))) {
        for (const QVariant& t : c.decodeObject(s("NSTabStops")).toList())
            if (t.canConvert<TextTab>())
                p.tabStops << t.value<TextTab>();
    }
    return QVariant::fromValue(p);
}

// Reads an integer stored seven bits to a byte, lowest first, where a set top bit means more
// follow. The bytes 0x96 0x01 give 22 + (1 << 7) = 150. It returns false if the data ends midway
// or a ninth byte still asks for more, which keeps the shift below 64. pos moves on even then.
bool readVarint(const QByteArray& data, qsizetype& pos, quint64& value)
{
    value = 0;
    int shift = 0;
    while (pos < data.size()) {
        const uchar b = uchar(data[pos++]);
        value |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
        shift += 7;
        if (shift > 56)
            return false;
    }
    return false;
}

// There are two layouts. Without NSAttributeInfo one dictionary covers the whole text; with it,
// NSAttributes is a list and the info holds pairs of run length and index into that list. For a
// text of 8 units the bytes 5 0 3 1 give units 0 to 4 the attributes 0 and units 5 to 7 the
// attributes 1.
QVariant decodeAttributedString(KeyedUnarchiver& c)
{
    AttributedString as;
    const QVariant str = c.decodeObject(s("NSString"));
    as.string = str.toString();
    const qsizetype length = as.string.size();
    if (!c.containsValueForKey(s("NSAttributeInfo"))) {
        const QVariant attrs = c.decodeObject(s("NSAttributes"));
        if (length > 0)
            as.runs << AttributedString::Run { 0, length, attrs.toMap() };
        return c.isValid() ? QVariant::fromValue(as) : QVariant();
    }
    const QVariantList attrs = c.decodeObject(s("NSAttributes")).toList();
    const QByteArray info = c.decodeBytes(s("NSAttributeInfo"));
    if (!c.isValid())
        return {};
    qsizetype pos = 0;
    qsizetype location = 0;
    while (pos < info.size()) {
        quint64 runLength = 0;
        quint64 index = 0;
        if (!readVarint(info, pos, runLength) || !readVarint(info, pos, index)) {
            c.warn(s("The attribute runs of a text are damaged; the rest of the text is plain."));
            break;
        }
        if (index >= quint64(attrs.size())) {
            c.warn(s("A text refers to attributes that are not in the archive."));
            break;
        }
        // location never passes length, so the subtraction cannot go below zero. Comparing
        // unsigned values also catches a length too large for qsizetype before it is narrowed.
        // With 3 units left, a run of 10 is cut to 3.
        if (runLength > quint64(length - location)) {
            c.warn(s("The attribute runs of a text run past its end."));
            runLength = quint64(length - location);
        }
        if (runLength > 0)
            as.runs << AttributedString::Run { location, qsizetype(runLength),
                attrs[qsizetype(index)].toMap() };
        location += qsizetype(runLength);
        if (location >= length)
            break;
    }
    // Whatever the runs did not reach gets one run without attributes, so the runs cover the text
    // without a gap even when the info was damaged.
    if (location < length)
        as.runs << AttributedString::Run { location, length - location, {} };
    return QVariant::fromValue(as);
}

// ----------------------------------------------------------------- images

QVariant decodeImageRep(KeyedUnarchiver& c, const char* format, std::initializer_list<const char*> keys)
{
    ImageRepData rep;
    rep.className = c.currentClassName();
    rep.format = QString::fromLatin1(format);
    for (const char* key : keys) {
        if (c.containsValueForKey(s(key))) {
            rep.data = c.decodeBytes(s(key));
            break;
        }
    }
    if (rep.data.isEmpty()) {
        c.warn(s("An image representation without data was skipped."));
        return {};
    }
    return QVariant::fromValue(rep);
}

// Flattens nested lists into one, keeping their order. Values of other types are passed over, and
// the depth limit stops the recursion on oddly deep archives: a representation inside three lists
// is still found, one inside four is not.
void collectReps(const QVariant& v, QList<ImageRepData>& out, int depth)
{
    if (depth > 3)
        return;
    if (v.canConvert<ImageRepData>() && v.metaType() == QMetaType::fromType<ImageRepData>()) {
        out << v.value<ImageRepData>();
    } else if (v.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : v.toList())
            collectReps(item, out, depth + 1);
    }
}

QVariant decodeImage(KeyedUnarchiver& c)
{
    ArchivedImage image;
    if (c.containsValueForKey(s("NSSize")))
        image.size = c.decodeSize(s("NSSize"));
    collectReps(c.decodeObject(s("NSReps")), image.representations, 0);
    // Checked last because decoding the representations may itself have made the archive invalid;
    // a half-read image is then not returned.
    return c.isValid() ? QVariant::fromValue(image) : QVariant();
}

} // namespace

// Splits text such as "0.5 0.25 1" into numbers. Any part that is not a finite number, or a ninth
// number, discards the whole list, since a colour with some components missing would be read as
// another model. Empty text gives an empty list too.
QList<double> parseColorComponents(const QByteArray& text)
{
    QList<double> out;
    const QList<QByteArray> parts = text.simplified().split(' ');
    for (QByteArray part : parts) {
        // The text may end in NUL bytes, which simplified() does not strip and which would make
        // the last number unreadable.
        while (part.endsWith('\0'))
            part.chop(1);
        if (part.isEmpty())
            continue;
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return {};
        out << v;
        if (out.size() > 8)
            return {};
    }
    return out;
}

// The stored colour space picks the key to read. If that key yields too few numbers, or the space
// is absent or unknown, NSComponents is tried before giving up with nullopt. Catalogue colours are
// the exception and return from their own case.
std::optional<QColor> decodeNSColor(KeyedUnarchiver& c)
{
    const qint64 space = c.containsValueForKey(s("NSColorSpace")) ? c.decodeInt64(s("NSColorSpace")) : 0;
    auto components = [&](const char* key) { return parseColorComponents(c.decodeBytes(s(key))); };
    switch (space) {
    case 1:
    case 2: {
        const QList<double> v = components("NSRGB");
        // Cut to four, because fromComponents would take a fifth number to mean CMYK. The white
        // case is cut to two for the same reason.
        if (v.size() >= 3)
            return fromComponents(v.mid(0, 4));
        break;
    }
    case 3:
    case 4: {
        const QList<double> v = components("NSWhite");
        if (!v.isEmpty())
            return fromComponents(v.mid(0, 2));
        break;
    }
    case 5: {
        QList<double> v = components("NSCMYK");
        // Archives may hold the components under either spelling of the key.
        if (v.isEmpty())
            v = components("NSCYMK");
        // Alpha has to be added here: fromComponents reads four numbers as RGB with alpha, so pure
        // cyan, "1 0 0 0", would turn into a fully transparent red.
        if (v.size() == 4)
            v << 1.0;
        if (v.size() >= 5)
            return fromComponents(v.mid(0, 5));
        break;
    }
    case 6: {
        // An actual colour stored with the catalogue entry is preferred; the name is looked up
        // only when there is none that can be used.
        const QVariant fallback = c.decodeObject(s("NSColor"));
        if (fallback.typeId() == QMetaType::QColor && fallback.value<QColor>().isValid())
            return fallback.value<QColor>();
        return catalogColor(c.decodeString(s("NSColorName")));
    }
    default:
        break;
    }
    if (c.containsValueForKey(s("NSComponents"))) {
        const QList<double> v = components("NSComponents");
        const QColor color = fromComponents(v);
        if (color.isValid())
            return color;
    }
    return std::nullopt;
}

// Each mutable class shares the decoder of its immutable one. Sets are decoded as plain lists, in
// the order the archive gives.
void registerCocoaDecoders(KeyedClassRegistry& r)
{
    for (const char* name : { "NSString", "NSMutableString" })
        r.registerClass(s(name), decodeString);
    r.registerClass(s("NSNumber"), decodeNumber);
    for (const char* name : { "NSData", "NSMutableData" })
        r.registerClass(s(name), decodeData);
    for (const char* name :
        { "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSOrderedSet", "NSMutableOrderedSet" })
        r.registerClass(s(name), decodeArray);
    for (const char* name : { "NSDictionary", "NSMutableDictionary" })
        r.registerClass(s(name), decodeDictionary);
    r.registerClass(s("NSDate"), decodeDate);
    r.registerClass(s("NSURL"), decodeUrl);
    r.registerClass(s("NSValue"), decodeValue);
    r.registerClass(s("NSNull"), decodeNull);
    r.registerClass(s("NSColor"), decodeColorObject);
    r.registerClass(s("NSBezierPath"), decodeBezierPath);
    r.registerClass(s("NSFont"), decodeFont);
    for (const char* name : { "NSParagraphStyle", "NSMutableParagraphStyle" })
        r.registerClass(s(name), decodeParagraphStyle);
    r.registerClass(s("NSTextTab"), decodeTextTab);
    for (const char* name : { "NSAttributedString", "NSMutableAttributedString", "NSTextStorage" })
        r.registerClass(s(name), decodeAttributedString);
    r.registerClass(s("NSImage"), decodeImage);
    r.registerClass(s("NSBitmapImageRep"),
        [](KeyedUnarchiver& c) { return decodeImageRep(c, "tiff", { "NSTIFFRepresentation" }); });
    // The lambdas add what the shared image decoder cannot know from the call: the format label
    // and the keys to try, in order of preference.
    r.registerClass(s("NSPDFImageRep"), [](KeyedUnarchiver& c) {
        return decodeImageRep(c, "pdf", { "NSPDFRepresentation", "NSPDFData" });
    });
    r.registerClass(s("NSEPSImageRep"), [](KeyedUnarchiver& c) {
        return decodeImageRep(c, "eps", { "NSEPSRepresentation", "NSEPSData" });
    });
}

} // namespace plat
