/*
 * Turns values into a flat object table in which containers hold positions instead of nested
 * values. encodeObject passes a value to encodeValue, which appends a table entry and returns its
 * index, and setKey then files that index in the object being encoded, or in the top dictionary
 * when there is none. Objects with a class go through encodeClassObject, which keeps the stack of
 * open objects that setKey relies on, so an encoder can call the encode methods recursively. The
 * first error is kept while encoding goes on, and archivedData then returns that error instead of
 * bytes.
 */
#include "platform/store/KeyedArchiver.h"

#include "platform/store/CocoaTypes.h"
#include "platform/store/GeometryStrings.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QUrl>
#include <QtEndian>

#include <cstring>

namespace plat {

namespace {

// Nested objects are encoded by recursion, so this bound also limits the use of the call stack.
constexpr int kMaxDepth = 512;

// The class names for the "$class" entry and the function that writes the keys. A failed lookup
// gives an entry with both empty, which encodeValue takes as not registered.
struct EncoderEntry
{
    QStringList chain;
    KeyedEncoder encoder;
};

// The mutex and the table below are built on first use, so a static initialiser in another file
// can register an encoder whatever the initialisation order.
QMutex& encodersMutex()
{
    static QMutex m;
    return m;
}

QHash<int, EncoderEntry>& encoders()
{
    static QHash<int, EncoderEntry> e;
    return e;
}

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

// Joins the numbers with single blanks and ends them with a zero byte that counts as part of the
// data: {1, 0.5, 0} gives "1 0.5 0" and the zero, 8 bytes. The text does not depend on the user's
// locale.
QByteArray componentText(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values) {
        if (!out.isEmpty())
            out += ' ';
        out += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    }
    out += '\0';
    return out;
}

// Writes one 9-byte record per point: a type byte (0 move, 1 line, 2 curve), then x and y as
// big-endian 32-bit floats. A move, a line and a curve take 9 + 9 + 27 = 45 bytes.
QByteArray segmentsOf(const QPainterPath& path)
{
    QByteArray out;
    auto putFloat = [&](double v) {
        const float f = float(v);
        quint32 bits;
        // Copying the bytes gets at the float's bit pattern without breaking the aliasing rules.
        std::memcpy(&bits, &f, 4);
        char buf[4];
        qToBigEndian<quint32>(bits, buf);
        out.append(buf, 4);
    };
    auto putPoint = [&](QPointF p) {
        putFloat(p.x());
        putFloat(p.y());
    };
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            out += char(0);
            putPoint(e);
            subpathStart = e;
            break;
        case QPainterPath::LineToElement:
            out += char(1);
            putPoint(e);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic curve as three elements: this first control point, then the second
            // control point and the end point as data elements. If those two are not there, the
            // records written so far are returned.
            if (i + 2 >= path.elementCount())
                return out;
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF end = path.elementAt(i + 2);
            out += char(2);
            putPoint(e);
            out += char(2);
            putPoint(c2);
            out += char(2);
            putPoint(end);
            // Steps over the two data elements just written, so the loop goes on with the next
            // real segment.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    Q_UNUSED(subpathStart);
    return out;
}

// Writes 7 bits per byte, lowest first, with the high bit set while more bytes follow. 300 becomes
// AC 02: its low 7 bits are 2C, plus 80, and 2 is left. Zero still takes one byte.
QByteArray varint(quint64 v)
{
    QByteArray out;
    do {
        uchar b = uchar(v & 0x7F);
        v >>= 7;
        if (v)
            b |= 0x80;
        out += char(b);
    } while (v);
    return out;
}

} // namespace

KeyedArchiver::KeyedArchiver()
{
    // Entry 0 stands for "no value", so a reference of 0 can be returned anywhere for null or
    // failed values.
    m_objects.push_back(PlistValue(s("$null")));
}

// A second registration for a type replaces the first. The types that encodeValue handles itself
// never reach this table, so an encoder registered for one of them is not called.
void KeyedArchiver::registerEncoder(QMetaType type, const QStringList& classChain, KeyedEncoder encoder)
{
    QMutexLocker lock(&encodersMutex());
    encoders().insert(type.id(), EncoderEntry { classChain, std::move(encoder) });
}

// The stack holds indexes because an index stays right while the table grows, where a reference
// into the table might not. The value must be fully encoded before this call.
void KeyedArchiver::setKey(const QString& key, PlistValue value)
{
    if (m_stack.empty())
        m_top.insert(key, std::move(value));
    else
        m_objects[m_stack.back()].dict().insert(key, std::move(value));
}

// The returned reference is the entry's position, so entries must never be removed or reordered
// once appended.
PlistUid KeyedArchiver::appendObject(PlistValue value)
{
    m_objects.push_back(std::move(value));
    return PlistUid { quint64(m_objects.size() - 1) };
}

// Class entries are shared by their first name alone: a later chain that starts with the same name
// gets the entry made from the earlier chain.
PlistUid KeyedArchiver::classUid(const QStringList& chain)
{
    const QString name = chain.value(0);
    auto it = m_classes.constFind(name);
    if (it != m_classes.cend())
        return PlistUid { it.value() };
    PlistDict d;
    PlistArray classes;
    for (const QString& c : chain)
        classes.emplace_back(c);
    d.insert(s("$classes"), PlistValue(std::move(classes)));
    d.insert(s("$classname"), name);
    const PlistUid uid = appendObject(PlistValue(std::move(d)));
    m_classes.insert(name, uid.value);
    return uid;
}

// Appends an empty dictionary, makes it the current object while fill writes its keys, then adds
// the class. A list holding "a", encoded first, gives entry 1 for the list, 2 for the string and 3
// for the class.
PlistUid KeyedArchiver::encodeClassObject(const QStringList& chain, const std::function<void()>& fill)
{
    // With 512 objects open, the next one is refused and stands as "$null" in its holder.
    if (int(m_stack.size()) >= kMaxDepth) {
        if (m_error.isEmpty())
            m_error = s("The value is nested deeper than %1 levels.").arg(kMaxDepth);
        return PlistUid { 0 };
    }
    // The object's entry comes before the entries of what it contains.
    const PlistUid uid = appendObject(PlistValue(PlistDict()));
    m_stack.push_back(std::size_t(uid.value));
    fill();
    m_stack.pop_back();
    // The class entry is made after fill, so a class seen for the first time comes after the
    // object's contents. By now the object is off the stack, so "$class" is set through its index.
    const PlistUid cls = classUid(chain);
    m_objects[std::size_t(uid.value)].dict().insert(s("$class"), PlistValue(cls));
    return uid;
}

// Tries the built-in Qt types by id, then the platform's own types, then the registered encoders.
// The result is an index into the table, with 0 for null values and for values that could not be
// encoded.
PlistUid KeyedArchiver::encodeValue(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return PlistUid { 0 };
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString str = value.toString();
        // Strings are looked up before they are added. Numbers and data are not, so two equal
        // numbers take two entries.
        auto it = m_strings.constFind(str);
        if (it != m_strings.cend())
            return PlistUid { it.value() };
        const PlistUid uid = appendObject(PlistValue(str));
        m_strings.insert(str, uid.value);
        return uid;
    }
    case QMetaType::Bool:
        return appendObject(PlistValue(value.toBool()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return appendObject(PlistValue(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return appendObject(PlistValue(value.toDouble()));
    case QMetaType::QByteArray:
        return appendObject(PlistValue(value.toByteArray()));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return encodeClassObject(
            { s("NSArray"), s("NSObject") }, [&] { encodeObjectList(list, s("NS.objects")); });
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // Going through a map sorts the keys, so a hash is written in the same order each time.
        // keys() and values() run in that same order, which keeps each key level with its object
        // in the two lists.
        const QVariantMap map = value.toMap();
        return encodeClassObject({ s("NSDictionary"), s("NSObject") }, [&] {
            QVariantList keys;
            for (const QString& k : map.keys())
                keys << k;
            encodeObjectList(keys, s("NS.keys"));
            encodeObjectList(map.values(), s("NS.objects"));
        });
    }
    case QMetaType::QDateTime:
        return encodeClassObject({ s("NSDate"), s("NSObject") },
            [&] { encodeDouble(PlistValue(value.toDateTime()).referenceSeconds(), s("NS.time")); });
    case QMetaType::QUrl:
        // The whole address goes into the relative part, with a null base.
        return encodeClassObject({ s("NSURL"), s("NSObject") }, [&] {
            encodeObject(QVariant(), s("NS.base"));
            encodeObject(value.toUrl().toString(QUrl::FullyEncoded), s("NS.relative"));
        });
    case QMetaType::QPointF:
    case QMetaType::QPoint:
        return encodeClassObject({ s("NSValue"), s("NSObject") }, [&] {
            // "NS.special" tells which kind of value follows and so which key holds it: 1 point, 2
            // size, 3 rectangle, 4 range.
            encodeInt64(1, s("NS.special"));
            encodePoint(value.toPointF(), s("NS.pointval"));
        });
    case QMetaType::QSizeF:
    case QMetaType::QSize:
        return encodeClassObject({ s("NSValue"), s("NSObject") }, [&] {
            encodeInt64(2, s("NS.special"));
            encodeSize(value.toSizeF(), s("NS.sizeval"));
        });
    case QMetaType::QRectF:
    case QMetaType::QRect:
        return encodeClassObject({ s("NSValue"), s("NSObject") }, [&] {
            encodeInt64(3, s("NS.special"));
            encodeRect(value.toRectF(), s("NS.rectval"));
        });
    case QMetaType::QColor: {
        const QColor c = value.value<QColor>();
        return encodeClassObject({ s("NSColor"), s("NSObject") }, [&] {
            // CMYK colours keep their own components, and alpha is written even when opaque. Other
            // colour models are converted to RGB first.
            if (c.spec() == QColor::Cmyk) {
                encodeInt64(5, s("NSColorSpace"));
                encodeBytes(componentText({ c.cyanF(), c.magentaF(), c.yellowF(), c.blackF(), c.alphaF() }),
                    s("NSCMYK"));
            } else {
                const QColor rgb = c.toRgb();
                encodeInt64(1, s("NSColorSpace"));
                // An opaque colour has three components and a translucent one four, so a reader
                // must go by their number. Opaque red is "1 0 0".
                if (rgb.alphaF() < 1.0)
                    encodeBytes(
                        componentText({ rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF() }), s("NSRGB"));
                else
                    encodeBytes(componentText({ rgb.redF(), rgb.greenF(), rgb.blueF() }), s("NSRGB"));
            }
        });
    }
    default:
        break;
    }

    // These types get their ids at run time, so they cannot be case labels and are compared here
    // instead.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<StringRange>()) {
        const StringRange r = value.value<StringRange>();
        return encodeClassObject({ s("NSValue"), s("NSObject") }, [&] {
            encodeInt64(4, s("NS.special"));
            // Location and length are stored as references to number entries, unlike "NS.special",
            // which stands in place. The reader's scalarForKey accepts both forms.
            encodeObject(r.location, s("NS.rangeval.location"));
            encodeObject(r.length, s("NS.rangeval.length"));
        });
    }
    if (type == QMetaType::fromType<BezierPath>()) {
        const BezierPath bp = value.value<BezierPath>();
        return encodeClassObject({ s("NSBezierPath"), s("NSObject") }, [&] {
            encodeFloat(float(bp.flatness), s("NSFlatness"));
            encodeFloat(float(bp.lineWidth), s("NSLineWidth"));
            encodeInt32(bp.lineCapStyle, s("NSLineCapStyle"));
            encodeInt32(bp.lineJoinStyle, s("NSLineJoinStyle"));
            encodeInt32(bp.windingRule, s("NSWindingRule"));
            encodeFloat(float(bp.miterLimit), s("NSMiterLimit"));
            encodeBytes(segmentsOf(bp.path), s("NSSegments"));
        });
    }
    if (type == QMetaType::fromType<FontDescriptor>()) {
        const FontDescriptor f = value.value<FontDescriptor>();
        return encodeClassObject({ s("NSFont"), s("NSObject") }, [&] {
            encodeObject(f.name, s("NSName"));
            encodeDouble(f.size, s("NSSize"));
            encodeInt32(f.flags, s("NSfFlags"));
        });
    }
    if (type == QMetaType::fromType<TextTab>()) {
        const TextTab t = value.value<TextTab>();
        return encodeClassObject({ s("NSTextTab"), s("NSObject") }, [&] {
            encodeInt32(t.alignment, s("NSAlignment"));
            encodeDouble(t.location, s("NSLocation"));
        });
    }
    if (type == QMetaType::fromType<ParagraphStyle>()) {
        const ParagraphStyle p = value.value<ParagraphStyle>();
        return encodeClassObject({ s("NSParagraphStyle"), s("NSObject") }, [&] {
            encodeInt32(p.alignment, s("NSAlignment"));
            // Zero measures are left out, which loses nothing, since decodeDouble gives 0 for a
            // missing key.
            auto d = [&](double v, const char* key) {
                if (v != 0)
                    encodeDouble(v, s(key));
            };
            d(p.lineSpacing, "NSLineSpacing");
            d(p.paragraphSpacing, "NSParagraphSpacing");
            d(p.paragraphSpacingBefore, "NSParagraphSpacingBefore");
            d(p.headIndent, "NSHeadIndent");
            d(p.tailIndent, "NSTailIndent");
            d(p.firstLineHeadIndent, "NSFirstLineHeadIndent");
            d(p.minimumLineHeight, "NSMinLineHeight");
            d(p.maximumLineHeight, "NSMaxLineHeight");
            d(p.lineHeightMultiple, "NSLineHeightMultiple");
            if (p.lineBreakMode != 0)
                encodeInt32(p.lineBreakMode, s("NSLineBreakMode"));
            // Here -1 is the value left out and 0 is written. decodeInt32 gives 0 for a missing
            // key, so a reader has to test for the key to tell the two apart.
            if (p.baseWritingDirection != -1)
                encodeInt32(p.baseWritingDirection, s("NSWritingDirection"));
            if (!p.tabStops.isEmpty()) {
                QVariantList tabs;
                for (const TextTab& t : p.tabStops)
                    tabs << QVariant::fromValue(t);
                encodeObject(tabs, s("NSTabStops"));
            }
        });
    }
    if (type == QMetaType::fromType<AttributedString>()) {
        const AttributedString as = value.value<AttributedString>();
        return encodeClassObject({ s("NSAttributedString"), s("NSObject") }, [&] {
            encodeObject(as.string, s("NSString"));
            // One run over the whole text stores its attributes directly. Other run lists store a
            // list of attributes plus the byte string that assigns them, and text without runs
            // stores neither.
            if (as.runs.size() == 1 && as.runs[0].location == 0 && as.runs[0].length == as.string.size()) {
                encodeObject(as.runs[0].attributes, s("NSAttributes"));
            } else if (!as.runs.isEmpty()) {
                QVariantList attrs;
                QByteArray info;
                for (const AttributedString::Run& run : as.runs) {
                    // Each run adds its length and the index of its attributes. Runs of 5 and 300
                    // characters give 05 00, then AC 02 01. Locations are not written, so runs
                    // have to be in order and without gaps for the lengths to place them.
                    info += varint(quint64(std::max<qsizetype>(run.length, 0)));
                    info += varint(quint64(attrs.size()));
                    attrs << run.attributes;
                }
                encodeObject(attrs, s("NSAttributes"));
                encodeObject(info, s("NSAttributeInfo"));
            }
        });
    }

    // The entry is copied and the lock released before the encoder runs. An encoder may encode
    // another registered type, which takes the same mutex again and would deadlock if it were
    // still held.
    EncoderEntry entry;
    {
        QMutexLocker lock(&encodersMutex());
        entry = encoders().value(type.id());
    }
    if (entry.encoder && !entry.chain.isEmpty())
        return encodeClassObject(entry.chain, [&] { entry.encoder(value, *this); });

    // The first message is kept because later ones may just follow from it.
    if (m_error.isEmpty())
        m_error = s("Values of type %1 cannot be archived.").arg(QString::fromLatin1(type.name()));
    return PlistUid { 0 };
}

void KeyedArchiver::encodeObject(const QVariant& value, const QString& key)
{
    const PlistUid uid = encodeValue(value);
    setKey(key, PlistValue(uid));
}

// Null elements become references to entry 0, so the list keeps its length and positions. The key
// is set last, when nested objects have left the stack and the holder is current again.
void KeyedArchiver::encodeObjectList(const QVariantList& values, const QString& key)
{
    PlistArray refs;
    refs.reserve(std::size_t(values.size()));
    for (const QVariant& v : values)
        refs.emplace_back(encodeValue(v));
    setKey(key, PlistValue(std::move(refs)));
}

// Scalars written by this method and those below stand in the object's dictionary itself and add
// no table entry.
void KeyedArchiver::encodeBool(bool value, const QString& key)
{
    setKey(key, PlistValue(value));
}
void KeyedArchiver::encodeInt32(qint32 value, const QString& key)
{
    setKey(key, PlistValue(qint64(value)));
}
void KeyedArchiver::encodeInt64(qint64 value, const QString& key)
{
    setKey(key, PlistValue(value));
}
void KeyedArchiver::encodeFloat(float value, const QString& key)
{
    setKey(key, PlistValue(double(value)));
}
void KeyedArchiver::encodeDouble(double value, const QString& key)
{
    setKey(key, PlistValue(value));
}
void KeyedArchiver::encodeBytes(const QByteArray& value, const QString& key)
{
    setKey(key, PlistValue(value));
}

// Points, sizes and rectangles are stored as strings, so equal ones share an entry: two points at
// 72, 72 both refer to one "{72, 72}".
void KeyedArchiver::encodePoint(const QPointF& value, const QString& key)
{
    encodeObject(GeometryStrings::stringFromPoint(value), key);
}

void KeyedArchiver::encodeSize(const QSizeF& value, const QString& key)
{
    encodeObject(GeometryStrings::stringFromSize(value), key);
}

void KeyedArchiver::encodeRect(const QRectF& value, const QString& key)
{
    encodeObject(GeometryStrings::stringFromRect(value), key);
}

// Copies the current state, so encoding may go on afterwards. It does not look at the error, which
// archivedData does.
PlistValue KeyedArchiver::archive() const
{
    PlistDict root;
    // KeyedUnarchiver warns about any other version number.
    root.insert(s("$version"), PlistValue(qint64(100000)));
    root.insert(s("$archiver"), s("NSKeyedArchiver"));
    root.insert(s("$top"), PlistValue(m_top));
    root.insert(s("$objects"), PlistValue(m_objects));
    return PlistValue(std::move(root));
}

PlistWriteResult KeyedArchiver::archivedData(PlistFormat format) const
{
    if (!m_error.isEmpty())
        return PlistWriteResult { {}, m_error };
    return Plist::write(archive(), format);
}

PlistWriteResult KeyedArchiver::archivedDataWithRootObject(const QVariant& value, PlistFormat format)
{
    KeyedArchiver a;
    // unarchiveRootObject looks for this same key.
    a.encodeObject(value, s("root"));
    return a.archivedData(format);
}

} // namespace plat
