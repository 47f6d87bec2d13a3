/*
 * Holds one property-list value as a type tag plus payload members, together with the ordered
 * dictionary that nests such values. The tag m_type decides which member counts: const accessors
 * test it first, and a mismatch yields a fallback, an empty result or a shared invalid value
 * instead of an error, so lookups can be chained without checks. Dates are kept as seconds since
 * 2001 and rounded to milliseconds only on the way to a QDateTime. Conversion to and from
 * QVariant, equality and the text description walk the tree recursively.
 */
#include "platform/store/PlistValue.h"

#include <QTimeZone>

#include <cmath>

namespace plat {

namespace {

// One shared object gives value(), operator[] and at() something to refer to when nothing is
// found, so they can return a reference without a dangling temporary.
const PlistValue& invalidValue()
{
    static const PlistValue v;
    return v;
}

const PlistArray& emptyArray()
{
    static const PlistArray a;
    return a;
}

const PlistDict& emptyDict()
{
    static const PlistDict d;
    return d;
}

// 2001-01-01T00:00:00Z in Unix milliseconds.
constexpr qint64 kReferenceDateMSecs = 978307200000LL;

} // namespace

// ---------------------------------------------------------------- PlistDict

int PlistDict::indexOf(const QString& key) const
{
    // A linear scan is the price of keeping insertion order without a second index. At most one
    // entry can match, because insert() is the only way in and it replaces an existing key.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].first == key)
            return int(i);
    return -1;
}

const PlistValue& PlistDict::value(const QString& key) const
{
    const PlistValue* v = find(key);
    return v ? *v : invalidValue();
}

// The pointer leads into the vector, so inserting a new key or removing one may leave it dangling.
const PlistValue* PlistDict::find(const QString& key) const
{
    const int i = indexOf(key);
    return i >= 0 ? &m_items[std::size_t(i)].second : nullptr;
}

PlistValue* PlistDict::find(const QString& key)
{
    const int i = indexOf(key);
    return i >= 0 ? &m_items[std::size_t(i)].second : nullptr;
}

// The value arrives as a copy of its own, so an element of this same dictionary may be passed even
// though appending can reallocate the vector.
void PlistDict::insert(const QString& key, PlistValue value)
{
    if (PlistValue* v = find(key))
        *v = std::move(value);
    else
        m_items.emplace_back(key, std::move(value));
}

// Later entries move down by one and keep their order. The result tells whether the key existed,
// which UserDefaults::remove() uses to skip a needless write and notification.
bool PlistDict::remove(const QString& key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    m_items.erase(m_items.begin() + i);
    return true;
}

QStringList PlistDict::keys() const
{
    QStringList out;
    out.reserve(int(m_items.size()));
    for (const auto& [k, v] : m_items)
        out << k;
    return out;
}

bool operator==(const PlistDict& a, const PlistDict& b)
{
    // Equal as dictionaries: order does not matter for equality.
    if (a.m_items.size() != b.m_items.size())
        return false;
    // With equal sizes and unique keys, one direction is enough: {a, b} against {a, c} already
    // fails at b.
    for (const auto& [k, v] : a.m_items) {
        const PlistValue* other = b.find(k);
        if (!other || !(*other == v))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- PlistValue

PlistValue::PlistValue(bool b)
    : m_type(Type::Bool)
{
    m_scalar.b = b;
}
// Without an overload for int, a plain literal such as 5 would be ambiguous between bool, qint64
// and double.
PlistValue::PlistValue(int i)
    : m_type(Type::Integer)
{
    m_scalar.i = i;
}
PlistValue::PlistValue(qint64 i)
    : m_type(Type::Integer)
{
    m_scalar.i = i;
}
PlistValue::PlistValue(double d)
    : m_type(Type::Real)
{
    m_scalar.d = d;
}
// Needed because a string literal would otherwise prefer the built-in pointer-to-bool conversion
// and become true. The bytes are read as UTF-8.
PlistValue::PlistValue(const char* s)
    : m_type(Type::String)
    , m_string(QString::fromUtf8(s))
{
}
PlistValue::PlistValue(const QString& s)
    : m_type(Type::String)
    , m_string(s)
{
}
PlistValue::PlistValue(const QByteArray& data)
    : m_type(Type::Data)
    , m_data(data)
{
}
PlistValue::PlistValue(PlistArray array)
    : m_type(Type::Array)
    , m_array(std::move(array))
{
}
PlistValue::PlistValue(PlistDict dict)
    : m_type(Type::Dict)
    , m_dict(std::move(dict))
{
}
PlistValue::PlistValue(PlistUid uid)
    : m_type(Type::Uid)
{
    m_scalar.uid = uid.value;
}

// An invalid date leaves the whole value invalid rather than making a date without a time.
// Otherwise 2001-01-01T00:00:01.500Z gives a difference of 1500 ms and is stored as 1.5.
PlistValue::PlistValue(const QDateTime& date)
{
    if (!date.isValid())
        return;
    m_type = Type::Date;
    m_scalar.d = double(date.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

// The seconds are taken unchecked; a NaN, an infinity or a far-off date is only turned away later,
// in toDateTime().
PlistValue PlistValue::fromReferenceSeconds(double seconds)
{
    PlistValue v;
    v.m_type = Type::Date;
    v.m_scalar.d = seconds;
    return v;
}

// Any nonzero number is true, so 0.5 answers true here although toInteger() gives 0 for it.
// Strings are not parsed and answer the fallback.
bool PlistValue::toBool(bool fallback) const
{
    switch (m_type) {
    case Type::Bool:
        return m_scalar.b;
    case Type::Integer:
        return m_scalar.i != 0;
    case Type::Real:
        return m_scalar.d != 0.0;
    default:
        return fallback;
    }
}

qint64 PlistValue::toInteger(qint64 fallback) const
{
    switch (m_type) {
    case Type::Bool:
        return m_scalar.b ? 1 : 0;
    case Type::Integer:
        return m_scalar.i;
    case Type::Real: {
        const double d = m_scalar.d;
        if (!std::isfinite(d))
            return fallback;
        // This constant is 2^63, the first double above the qint64 range. Casting it or anything
        // larger would be undefined behaviour, so both ends saturate; what remains is cut towards
        // zero, so -2.7 becomes -2.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    default:
        return fallback;
    }
}

double PlistValue::toReal(double fallback) const
{
    switch (m_type) {
    case Type::Bool:
        return m_scalar.b ? 1.0 : 0.0;
    case Type::Integer:
        // Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
        return double(m_scalar.i);
    case Type::Real:
        return m_scalar.d;
    default:
        return fallback;
    }
}

QString PlistValue::toString() const
{
    return m_type == Type::String ? m_string : QString();
}

QByteArray PlistValue::toData() const
{
    return m_type == Type::Data ? m_data : QByteArray();
}

QDateTime PlistValue::toDateTime() const
{
    if (m_type != Type::Date || !std::isfinite(m_scalar.d))
        return {};
    // Rounding keeps the nearest millisecond: 1.0006 s becomes 1001 ms, where a bare cast would
    // give 1000. The range check after it also keeps the cast to qint64 and the addition from
    // overflowing.
    const double ms = std::round(m_scalar.d * 1000.0);
    if (std::fabs(ms) > 8.0e15) // beyond what QDateTime can represent sensibly
        return {};
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecs + qint64(ms), Qt::UTC);
}

// Returns the stored seconds without the rounding of toDateTime(). The 0.0 for other types is also
// a real date, the reference date itself, so test isDate() where the difference matters.
double PlistValue::referenceSeconds() const
{
    return m_type == Type::Date ? m_scalar.d : 0.0;
}

// UID 0 is both a possible reference and the answer for other types; isUid() tells them apart.
PlistUid PlistValue::toUid() const
{
    return m_type == Type::Uid ? PlistUid { m_scalar.uid } : PlistUid {};
}

const PlistArray& PlistValue::array() const
{
    return m_type == Type::Array ? m_array : emptyArray();
}

// Lets a default-constructed value be filled directly, as in v.array().push_back(x). The
// precondition is an invalid value or an array; unlike the const overload, this one asserts on
// other types.
PlistArray& PlistValue::array()
{
    if (m_type == Type::Invalid)
        m_type = Type::Array;
    Q_ASSERT(m_type == Type::Array);
    return m_array;
}

const PlistDict& PlistValue::dict() const
{
    return m_type == Type::Dict ? m_dict : emptyDict();
}

// Works like the mutable array(): an invalid value turns into a dictionary, and other types trip
// the assertion.
PlistDict& PlistValue::dict()
{
    if (m_type == Type::Invalid)
        m_type = Type::Dict;
    Q_ASSERT(m_type == Type::Dict);
    return m_dict;
}

// A missing key or a value that is no dictionary gives the invalid value, which can be indexed
// again, so v["a"]["b"] is fine even when "a" is absent.
const PlistValue& PlistValue::operator[](const QString& key) const
{
    return m_type == Type::Dict ? m_dict.value(key) : invalidValue();
}

const PlistValue& PlistValue::at(std::size_t index) const
{
    return m_type == Type::Array && index < m_array.size() ? m_array[index] : invalidValue();
}

// Strings and data count as 0 too; this is the number of children, not a length.
std::size_t PlistValue::count() const
{
    if (m_type == Type::Array)
        return m_array.size();
    if (m_type == Type::Dict)
        return std::size_t(m_dict.size());
    return 0;
}

// Dates pass through toDateTime(), so fractions below a millisecond are lost, and a date out of
// its range becomes an invalid QDateTime.
QVariant PlistValue::toVariant() const
{
    switch (m_type) {
    case Type::Invalid:
        return {};
    case Type::Bool:
        return m_scalar.b;
    case Type::Integer:
        return m_scalar.i;
    case Type::Real:
        return m_scalar.d;
    case Type::String:
        return m_string;
    case Type::Date:
        return toDateTime();
    case Type::Data:
        return m_data;
    case Type::Uid:
        return QVariant::fromValue(PlistUid { m_scalar.uid });
    case Type::Array: {
        QVariantList list;
        list.reserve(qsizetype(m_array.size()));
        for (const PlistValue& v : m_array)
            list << v.toVariant();
        return list;
    }
    case Type::Dict: {
        QVariantMap map;
        for (const auto& [k, v] : m_dict.items())
            map.insert(k, v.toVariant());
        return map;
    }
    }
    return {};
}

PlistValue PlistValue::fromVariant(const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return PlistValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return PlistValue(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return PlistValue(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistValue(value.toDouble());
    case QMetaType::QString:
        return PlistValue(value.toString());
    case QMetaType::QByteArray:
        return PlistValue(value.toByteArray());
    case QMetaType::QDateTime:
        return PlistValue(value.toDateTime());
    case QMetaType::QDate:
        // A date without a time becomes midnight UTC, so the result does not depend on the local
        // time zone.
        return PlistValue(value.toDate().startOfDay(Qt::UTC));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        PlistArray a;
        for (const QVariant& v : value.toList()) {
            PlistValue pv = fromVariant(v);
            // One element that cannot be converted makes the whole list invalid instead of being
            // dropped, and the recursion carries that up to the root. Dictionaries below follow
            // the same rule.
            if (!pv.isValid())
                return {};
            a.push_back(std::move(pv));
        }
        return PlistValue(std::move(a));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistDict d;
        // Going through QVariantMap sorts the keys, so a hash also yields a repeatable order.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            PlistValue pv = fromVariant(it.value());
            if (!pv.isValid())
                return {};
            d.insert(it.key(), std::move(pv));
        }
        return PlistValue(std::move(d));
    }
    default:
        break;
    }
    // The id of a custom type is assigned at run time and cannot be a case label, hence the
    // comparison after the switch.
    if (value.metaType() == QMetaType::fromType<PlistUid>())
        return PlistValue(value.value<PlistUid>());
    return {};
}

QString PlistValue::typeName(Type type)
{
    switch (type) {
    case Type::Invalid:
        return QStringLiteral("none");
    case Type::Bool:
        return QStringLiteral("boolean");
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Real:
        return QStringLiteral("real");
    case Type::String:
        return QStringLiteral("string");
    case Type::Date:
        return QStringLiteral("date");
    case Type::Data:
        return QStringLiteral("data");
    case Type::Array:
        return QStringLiteral("array");
    case Type::Dict:
        return QStringLiteral("dictionary");
    case Type::Uid:
        return QStringLiteral("UID");
    }
    return {};
}

// The types must match before contents are compared, so integer 1, real 1.0 and true are three
// different values.
bool operator==(const PlistValue& a, const PlistValue& b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case PlistValue::Type::Invalid:
        return true;
    case PlistValue::Type::Bool:
        return a.m_scalar.b == b.m_scalar.b;
    case PlistValue::Type::Integer:
        return a.m_scalar.i == b.m_scalar.i;
    case PlistValue::Type::Real:
    case PlistValue::Type::Date:
        // NaN counts as equal to NaN so that a value equals its own copy; otherwise
        // UserDefaults::setObject() would see a change each time the same NaN is set.
        return a.m_scalar.d == b.m_scalar.d || (std::isnan(a.m_scalar.d) && std::isnan(b.m_scalar.d));
    case PlistValue::Type::Uid:
        return a.m_scalar.uid == b.m_scalar.uid;
    case PlistValue::Type::String:
        return a.m_string == b.m_string;
    case PlistValue::Type::Data:
        return a.m_data == b.m_data;
    case PlistValue::Type::Array:
        return a.m_array == b.m_array;
    case PlistValue::Type::Dict:
        return a.m_dict == b.m_dict;
    }
    return false;
}

QString describe(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::Invalid:
        return QStringLiteral("<none>");
    case PlistValue::Type::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case PlistValue::Type::Integer:
        return QString::number(value.toInteger());
    case PlistValue::Type::Real:
        // Seventeen digits are enough to tell any two doubles apart, at the price of showing 0.1
        // as 0.10000000000000001.
        return QString::number(value.toReal(), 'g', 17);
    case PlistValue::Type::String:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case PlistValue::Type::Date:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case PlistValue::Type::Data:
        return QStringLiteral("<%1 bytes>").arg(value.toData().size());
    case PlistValue::Type::Uid:
        return QStringLiteral("UID(%1)").arg(value.toUid().value);
    case PlistValue::Type::Array: {
        QStringList parts;
        for (const PlistValue& v : value.array())
            parts << describe(v);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case PlistValue::Type::Dict: {
        QStringList parts;
        // The + operators bind tighter than <<, so each entry adds one part, such as "a": 1.
        // Quotes inside keys and strings are not escaped, so the text is for reading, not for
        // parsing back.
        for (const auto& [k, v] : value.dict().items())
            parts << QLatin1Char('"') + k + QStringLiteral("\": ") + describe(v);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return {};
}

} // namespace plat
