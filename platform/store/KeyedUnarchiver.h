// Reader of the platform's keyed archives: a property list (normally binary)
// with "$archiver", "$version", "$top" and the object table "$objects", whose
// entries refer to each other by UID and name their class through "$class".
//
// Archives come from outside (document packages, template files), so:
//  - only classes with a registered decoder are decoded; the class chain in
//    "$classes" is walked from the most specific class to its superclasses
//    and the first registered name wins; anything else decodes as none with
//    a warning. A class name never selects code beyond the registry;
//  - a reference back to an object that is still being decoded (a cycle)
//    fails the archive; so do references out of range, nesting deeper than
//    the depth limit, collections larger than the count limit and an
//    object that holds more objects than the held-objects limit, each
//    counted as often as it is referred to (an object shared in the archive
//    is decoded once, and shared in what is decoded);
//  - the property-list reader's own size, depth and count limits apply.
// Once the unarchiver has failed, every further call answers a default value.
#pragma once

#include "platform/store/Plist.h"
#include "platform/store/PlistValue.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace plat {

class KeyedUnarchiver;

// Makes the value of one archived object; reads the object's keys through the
// unarchiver (whose current object is the one being decoded).
using KeyedDecoder = std::function<QVariant(KeyedUnarchiver&)>;

// The allow-list of archived classes: class name -> decoder.
class KeyedClassRegistry
{
public:
    KeyedClassRegistry() = default;

    // A copy of the process-wide registry: the Foundation and AppKit classes
    // (see CocoaDecoders.h) plus whatever the program registered.
    static KeyedClassRegistry standard();
    // Adds a class to the process-wide registry (thread-safe).
    static void registerStandardClass(const QString& className, KeyedDecoder decoder);

    void registerClass(const QString& className, KeyedDecoder decoder);
    void unregisterClass(const QString& className);
    bool contains(const QString& className) const { return m_decoders.contains(className); }
    QStringList classNames() const { return m_decoders.keys(); }

    // A registry holding only the named classes of this one.
    KeyedClassRegistry restrictedTo(const QStringList& classNames) const;

    // The decoder of the first class of chain that is registered.
    const KeyedDecoder* decoderFor(const QStringList& chain, QString* matched = nullptr) const;

private:
    QHash<QString, KeyedDecoder> m_decoders;
};

struct KeyedArchiveLimits
{
    int maxDepth = 128; // objects nested inside objects
    qint64 maxCollectionCount = 1'000'000; // elements of one array, set or dictionary
    qint64 maxObjects = 2'000'000; // entries of "$objects"
    // Objects one decoded object holds, each counted as often as it is
    // referred to: an object shared in the archive is decoded once and
    // handed out again, but whoever walks the result walks every copy (a
    // group holding the same child twice, 34 deep, holds 2^34 objects).
    qint64 maxHeldObjects = 1'000'000;
    PlistLimits plist; // limits of the container itself
};

class KeyedUnarchiver
{
public:
    explicit KeyedUnarchiver(const QByteArray& data,
        KeyedClassRegistry registry = KeyedClassRegistry::standard(), KeyedArchiveLimits limits = {});
    explicit KeyedUnarchiver(PlistValue archive, KeyedClassRegistry registry = KeyedClassRegistry::standard(),
        KeyedArchiveLimits limits = {});
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // False once the archive is found damaged or a limit is hit.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QStringList warnings() const { return m_warnings; }

    // Decoding by key in the current object: the top-level dictionary at
    // first, inside a decoder the object being decoded.
    bool containsValueForKey(const QString& key) const;
    QVariant decodeObject(const QString& key);
    QString decodeString(const QString& key); // decodeObject, strings only
    bool decodeBool(const QString& key);
    qint32 decodeInt32(const QString& key);
    qint64 decodeInt64(const QString& key);
    float decodeFloat(const QString& key);
    double decodeDouble(const QString& key);
    QByteArray decodeBytes(const QString& key);
    QPointF decodePoint(const QString& key);
    QSizeF decodeSize(const QString& key);
    QRectF decodeRect(const QString& key);

    // Decodes every reference of an array value under key ("NS.objects").
    QVariantList decodeObjectList(const QString& key);

    // The class being decoded, the raw dictionary of the current object.
    QString currentClassName() const;
    const PlistDict& currentObject() const;

    // For decoders: refuse the archive, or note something skipped.
    void fail(const QString& message);
    void warn(const QString& message);

    // The archive's "root" object.
    QVariant decodeRootObject() { return decodeObject(QStringLiteral("root")); }

private:
    struct Context
    {
        const PlistDict* dict;
        QString className;
    };

    void validate();
    const PlistValue& valueForKey(const QString& key) const;
    PlistValue scalarForKey(const QString& key);
    QVariant decodeReference(quint64 uid);
    QVariant decodeInline(const PlistValue& value);

    PlistValue m_archive;
    KeyedClassRegistry m_registry;
    KeyedArchiveLimits m_limits;
    const PlistArray* m_objects = nullptr;
    std::vector<Context> m_stack;
    // Counts a decoded object's weight into the object being decoded.
    void addWeight(qint64 weight);

    QHash<quint64, QVariant> m_done;
    // The objects each decoded object holds (itself included), and those
    // counted so far for the objects being decoded.
    QHash<quint64, qint64> m_weights;
    std::vector<qint64> m_heldWeights;
    QSet<quint64> m_inProgress;
    QString m_error;
    QStringList m_warnings;
};

struct KeyedDecodeResult
{
    QVariant value;
    QString error; // empty on success
    QStringList warnings;
    bool ok() const { return error.isEmpty(); }
};

// Decodes the root object of archive data in one call.
KeyedDecodeResult unarchiveRootObject(const QByteArray& data,
    const KeyedClassRegistry& registry = KeyedClassRegistry::standard(),
    const KeyedArchiveLimits& limits = {});

} // namespace plat
