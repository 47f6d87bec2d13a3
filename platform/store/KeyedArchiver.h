// Writer of the platform's keyed-archive layout ("$archiver", "$version",
// "$top", "$objects"), for template colours, test fixtures and the program's
// own records. Objects go into the table in the order they are encoded, the
// root first; equal strings share one entry, and class entries are shared.
//
// Values map to archived classes as the unarchiver reads them back:
// QString -> string, integers/double/bool -> numbers, QByteArray -> data,
// QVariantList/QStringList -> NSArray, QVariantMap -> NSDictionary,
// QDateTime -> NSDate, QUrl -> NSURL, QPointF/QSizeF/QRectF/StringRange ->
// NSValue, QColor -> NSColor (calibrated RGB, or CMYK for CMYK colours),
// BezierPath -> NSBezierPath, FontDescriptor -> NSFont, ParagraphStyle ->
// NSParagraphStyle, AttributedString -> NSAttributedString. Other types need
// an encoder registered for their meta type.
#pragma once

#include "platform/store/Plist.h"
#include "platform/store/PlistValue.h"

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace plat {

class KeyedArchiver;

// Encodes the keys of one object of a registered type.
using KeyedEncoder = std::function<void(const QVariant& value, KeyedArchiver& coder)>;

class KeyedArchiver
{
public:
    KeyedArchiver();

    // Registers the class chain (most specific first, e.g. {"VRL_Shape",
    // "NSObject"}) and the encoder for values of a meta type (thread-safe).
    static void registerEncoder(QMetaType type, const QStringList& classChain, KeyedEncoder encoder);

    // Keys of the current object: the top-level dictionary at first, inside
    // an encoder the object being encoded.
    void encodeObject(const QVariant& value, const QString& key); // none -> "$null"
    void encodeBool(bool value, const QString& key);
    void encodeInt32(qint32 value, const QString& key);
    void encodeInt64(qint64 value, const QString& key);
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeBytes(const QByteArray& value, const QString& key);
    void encodePoint(const QPointF& value, const QString& key);
    void encodeSize(const QSizeF& value, const QString& key);
    void encodeRect(const QRectF& value, const QString& key);
    // An array of references ("NS.objects").
    void encodeObjectList(const QVariantList& values, const QString& key);

    // False when a value could not be encoded (an unregistered type, nesting
    // deeper than 512 levels).
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    PlistValue archive() const;
    PlistWriteResult archivedData(PlistFormat format = PlistFormat::Binary) const;

    // Archives value as the "root" object.
    static PlistWriteResult archivedDataWithRootObject(
        const QVariant& value, PlistFormat format = PlistFormat::Binary);

private:
    PlistUid encodeValue(const QVariant& value);
    PlistUid appendObject(PlistValue value);
    PlistUid classUid(const QStringList& chain);
    // Encodes an object of the given class whose keys fill is called to write.
    PlistUid encodeClassObject(const QStringList& chain, const std::function<void()>& fill);
    void setKey(const QString& key, PlistValue value);

    PlistArray m_objects;
    PlistDict m_top;
    std::vector<std::size_t> m_stack; // indexes of objects being encoded; empty = top
    QHash<QString, quint64> m_strings;
    QHash<QString, quint64> m_classes;
    QString m_error;
};

} // namespace plat
