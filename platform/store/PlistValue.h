// A typed, order-keeping property-list value: dictionary (insertion order
// kept), array, string, integer, real, boolean, date, data and the UID
// references of keyed archives.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

class PlistValue;

// A reference into the object table of a keyed archive ("CF$UID").
struct PlistUid
{
    quint64 value = 0;
    friend bool operator==(PlistUid a, PlistUid b) { return a.value == b.value; }
};

using PlistArray = std::vector<PlistValue>;

// A dictionary that keeps the order in which keys were first inserted.
// Keys are compared exactly (case, blanks and punctuation included).
class PlistDict
{
public:
    PlistDict() = default;

    // (Defined after PlistValue: the pair needs the complete type.)
    int size() const;
    bool isEmpty() const;
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    int indexOf(const QString& key) const;

    // The value under key, or an invalid value when absent.
    const PlistValue& value(const QString& key) const;
    const PlistValue* find(const QString& key) const;
    PlistValue* find(const QString& key);

    // Replaces the value of an existing key in place, else appends.
    void insert(const QString& key, PlistValue value);
    bool remove(const QString& key);
    void clear();

    QStringList keys() const;
    const std::vector<std::pair<QString, PlistValue>>& items() const { return m_items; }

    friend bool operator==(const PlistDict& a, const PlistDict& b);

private:
    std::vector<std::pair<QString, PlistValue>> m_items;
};

class PlistValue
{
public:
    enum class Type { Invalid, Bool, Integer, Real, String, Date, Data, Array, Dict, Uid };

    PlistValue() = default;
    PlistValue(bool b);
    PlistValue(int i);
    PlistValue(qint64 i);
    PlistValue(double d);
    PlistValue(const char* s);
    PlistValue(const QString& s);
    PlistValue(const QByteArray& data);
    PlistValue(const QDateTime& date);
    PlistValue(PlistArray array);
    PlistValue(PlistDict dict);
    PlistValue(PlistUid uid);

    // A date from seconds since 2001-01-01 00:00:00 UTC (the platform's
    // reference date), which keeps sub-second precision exactly.
    static PlistValue fromReferenceSeconds(double seconds);

    Type type() const { return m_type; }
    bool isValid() const { return m_type != Type::Invalid; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isReal() const { return m_type == Type::Real; }
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Real || m_type == Type::Bool; }
    bool isString() const { return m_type == Type::String; }
    bool isDate() const { return m_type == Type::Date; }
    bool isData() const { return m_type == Type::Data; }
    bool isArray() const { return m_type == Type::Array; }
    bool isDict() const { return m_type == Type::Dict; }
    bool isUid() const { return m_type == Type::Uid; }

    // Typed access. A value of another type answers the given fallback;
    // numbers convert between integer, real and boolean.
    bool toBool(bool fallback = false) const;
    qint64 toInteger(qint64 fallback = 0) const;
    double toReal(double fallback = 0.0) const;
    QString toString() const; // strings only; empty otherwise
    QByteArray toData() const; // data only; empty otherwise
    QDateTime toDateTime() const;
    double referenceSeconds() const; // dates only
    PlistUid toUid() const;
    const PlistArray& array() const;
    PlistArray& array(); // converts an invalid value into an empty array
    const PlistDict& dict() const;
    PlistDict& dict(); // converts an invalid value into an empty dictionary

    // Shortcuts for dictionaries and arrays; invalid when absent.
    const PlistValue& operator[](const QString& key) const;
    const PlistValue& at(std::size_t index) const;
    std::size_t count() const; // elements of an array or dictionary

    // QVariant: bool, qint64, double, QString, QDateTime, QByteArray,
    // QVariantList, QVariantMap (dictionaries lose their order) and PlistUid.
    QVariant toVariant() const;
    // The reverse; answers an invalid value for types a property list cannot
    // hold. Accepts the integer types, float, QStringList and QVariantHash too.
    static PlistValue fromVariant(const QVariant& value);

    static QString typeName(Type type);

    friend bool operator==(const PlistValue& a, const PlistValue& b);
    friend bool operator!=(const PlistValue& a, const PlistValue& b) { return !(a == b); }

private:
    Type m_type = Type::Invalid;
    union {
        bool b;
        qint64 i;
        double d; // reals, and dates as seconds since the reference date
        quint64 uid;
    } m_scalar { .i = 0 };
    QString m_string;
    QByteArray m_data;
    PlistArray m_array;
    PlistDict m_dict;
};

inline int PlistDict::size() const
{
    return int(m_items.size());
}

inline bool PlistDict::isEmpty() const
{
    return m_items.empty();
}

inline void PlistDict::clear()
{
    m_items.clear();
}

// For tests and logs: a short one-line description.
QString describe(const PlistValue& value);

} // namespace plat

Q_DECLARE_METATYPE(plat::PlistUid)
