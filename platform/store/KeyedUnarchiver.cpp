/*
 * Reads a keyed archive by following references from its top dictionary into its object table. The
 * constructors check the layout, after which the decode methods look up keys in the object on top
 * of a context stack. decodeReference pushes an object, calls the decoder that the registry finds
 * for its class, and that decoder calls the same decode methods for the object's keys. Finished
 * objects are cached, so shared ones are decoded once. After the first failure, lookups give
 * nothing, so running decoders wind down with empty values.
 */
#include "platform/store/KeyedUnarchiver.h"

#include "platform/store/CocoaDecoders.h"
#include "platform/store/GeometryStrings.h"

#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcKeyedArchive, "plat.store.archive")

namespace plat {

namespace {

// Lookups return references, so a missing value needs an object that outlives the call.
const PlistValue& noValue()
{
    static const PlistValue v;
    return v;
}

const PlistDict& noDict()
{
    static const PlistDict d;
    return d;
}

QMutex& standardMutex()
{
    static QMutex m;
    return m;
}

// Filled with the Cocoa decoders on first use. Callers must hold standardMutex, as the table can
// change later.
KeyedClassRegistry& standardRegistry()
{
    static KeyedClassRegistry r = [] {
        KeyedClassRegistry reg;
        registerCocoaDecoders(reg);
        return reg;
    }();
    return r;
}

} // namespace

// ------------------------------------------------------ KeyedClassRegistry

KeyedClassRegistry KeyedClassRegistry::standard()
{
    // The copy is made under the lock. Decoders registered as standard afterwards do not reach
    // copies already handed out.
    QMutexLocker lock(&standardMutex());
    return standardRegistry();
}

void KeyedClassRegistry::registerStandardClass(const QString& className, KeyedDecoder decoder)
{
    QMutexLocker lock(&standardMutex());
    standardRegistry().registerClass(className, std::move(decoder));
}

void KeyedClassRegistry::registerClass(const QString& className, KeyedDecoder decoder)
{
    // Keeps each stored decoder callable, which decodeReference relies on when it calls what
    // decoderFor returns.
    if (className.isEmpty() || !decoder)
        return;
    m_decoders.insert(className, std::move(decoder));
}

void KeyedClassRegistry::unregisterClass(const QString& className)
{
    m_decoders.remove(className);
}

// Names without a decoder here are skipped, so the result never decodes more classes than this
// registry.
KeyedClassRegistry KeyedClassRegistry::restrictedTo(const QStringList& classNames) const
{
    KeyedClassRegistry r;
    for (const QString& name : classNames) {
        auto it = m_decoders.constFind(name);
        if (it != m_decoders.cend())
            r.m_decoders.insert(name, it.value());
    }
    return r;
}

// The first name in the chain with a decoder wins, so a subclass without one falls back to its
// nearest known base class. The pointer leads into this registry and holds until the registry is
// changed.
const KeyedDecoder* KeyedClassRegistry::decoderFor(const QStringList& chain, QString* matched) const
{
    for (const QString& name : chain) {
        auto it = m_decoders.constFind(name);
        if (it != m_decoders.cend()) {
            if (matched)
                *matched = name;
            return &it.value();
        }
    }
    return nullptr;
}

// -------------------------------------------------------- KeyedUnarchiver

KeyedUnarchiver::KeyedUnarchiver(
    const QByteArray& data, KeyedClassRegistry registry, KeyedArchiveLimits limits)
    : m_registry(std::move(registry))
    , m_limits(limits)
{
    PlistReadResult r = Plist::read(data, m_limits.plist);
    if (!r.ok()) {
        m_error = QStringLiteral("The archive cannot be read. %1").arg(r.error);
        return;
    }
    // The archive has to be in its final place before validate, which keeps pointers into it.
    m_archive = std::move(r.value);
    validate();
}

KeyedUnarchiver::KeyedUnarchiver(PlistValue archive, KeyedClassRegistry registry, KeyedArchiveLimits limits)
    : m_archive(std::move(archive))
    , m_registry(std::move(registry))
    , m_limits(limits)
{
    validate();
}

// Sets the error on a bad layout and leaves the table pointer and the context stack unset, which
// the lookups treat as nothing to read. An unexpected version is just a warning.
void KeyedUnarchiver::validate()
{
    if (!m_archive.isDict()) {
        m_error = QStringLiteral("The data is not a keyed archive.");
        return;
    }
    const PlistValue& archiver = m_archive[QStringLiteral("$archiver")];
    if (archiver.toString() != QLatin1String("NSKeyedArchiver")) {
        m_error = QStringLiteral("The data is not a keyed archive (no \"$archiver\").");
        return;
    }
    const PlistValue& version = m_archive[QStringLiteral("$version")];
    if (!version.isInteger() || version.toInteger() != 100000)
        warn(QStringLiteral("Unexpected archive version %1.").arg(describe(version)));
    const PlistValue& top = m_archive[QStringLiteral("$top")];
    const PlistValue& objects = m_archive[QStringLiteral("$objects")];
    if (!top.isDict() || !objects.isArray() || objects.count() == 0) {
        m_error = QStringLiteral("The keyed archive is damaged (no \"$top\" or \"$objects\").");
        return;
    }
    if (qint64(objects.count()) > m_limits.maxObjects) {
        m_error = QStringLiteral("The keyed archive holds more than %1 objects.").arg(m_limits.maxObjects);
        return;
    }
    // decodeReference takes reference 0 as null without looking at the entry, so the entry must
    // really be the null marker.
    if (objects.at(0).toString() != QLatin1String("$null")) {
        m_error = QStringLiteral("The keyed archive is damaged (the first object is not \"$null\").");
        return;
    }
    // Both pointers lead into m_archive, which must not change from here on. The top dictionary is
    // the lowest context, with an empty class name.
    m_objects = &objects.array();
    m_stack.push_back(Context { &top.dict(), QString() });
}

// Later failures are dropped, so the message names the original cause.
void KeyedUnarchiver::fail(const QString& message)
{
    if (m_error.isEmpty()) {
        m_error = message;
        qCWarning(lcKeyedArchive).noquote() << "keyed archive refused:" << message;
    }
}

void KeyedUnarchiver::warn(const QString& message)
{
    // The list stops at 100 entries, so a large archive cannot fill memory with warnings. The log
    // still gets each one.
    if (m_warnings.size() < 100)
        m_warnings << message;
    qCWarning(lcKeyedArchive).noquote() << message;
}

QString KeyedUnarchiver::currentClassName() const
{
    return m_stack.empty() ? QString() : m_stack.back().className;
}

const PlistDict& KeyedUnarchiver::currentObject() const
{
    return m_stack.empty() ? noDict() : *m_stack.back().dict;
}

const PlistValue& KeyedUnarchiver::valueForKey(const QString& key) const
{
    // Makes all keys look missing after a failure, so decoders need not check for errors between
    // calls.
    if (!m_error.isEmpty() || m_stack.empty())
        return noValue();
    return m_stack.back().dict->value(key);
}

// A key that refers to "$null" counts as present, although decodeObject gives an empty value for
// it.
bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    return valueForKey(key).isValid();
}

QVariant KeyedUnarchiver::decodeObject(const QString& key)
{
    const PlistValue& v = valueForKey(key);
    if (!v.isValid())
        return {};
    if (v.isUid())
        return decodeReference(v.toUid().value);
    return decodeInline(v);
}

QVariant KeyedUnarchiver::decodeInline(const PlistValue& v)
{
    // Values stored in place of a reference: scalars only.
    switch (v.type()) {
    case PlistValue::Type::Array:
    case PlistValue::Type::Dict:
        fail(QStringLiteral("The keyed archive is damaged (a container where an object reference belongs)."));
        return {};
    default:
        return v.toVariant();
    }
}

// Returns the decoded object at a table position, from the cache when it has been decoded before.
// An empty result can mean null, an undecoded class or a failure, and the error tells a failure
// from the others.
QVariant KeyedUnarchiver::decodeReference(quint64 uid)
{
    if (!m_error.isEmpty() || !m_objects)
        return {};
    if (uid >= m_objects->size()) {
        fail(QStringLiteral("The keyed archive is damaged (reference %1 out of range).").arg(uid));
        return {};
    }
    if (uid == 0)
        return {}; // "$null"
    auto done = m_done.constFind(uid);
    if (done != m_done.cend()) {
        // Decoded once and handed out again: it counts each time it is held.
        addWeight(m_weights.value(uid, 1));
        return done.value();
    }
    // The object is still being decoded further up the call chain. Without this check, a list that
    // holds itself would recurse until the depth limit.
    if (m_inProgress.contains(uid)) {
        fail(
            QStringLiteral("The keyed archive refers back to an object that contains it (reference cycle)."));
        return {};
    }

    const PlistValue& obj = (*m_objects)[uid];
    // Plain values stand in the table as themselves. A bare list or reference does not belong
    // there, since collections are stored as objects with a class.
    if (!obj.isDict()) {
        if (obj.isArray() || obj.isUid()) {
            fail(QStringLiteral("The keyed archive is damaged (object %1 is not an object).").arg(uid));
            return {};
        }
        QVariant v = obj.toVariant(); // strings, numbers, data, dates are stored as themselves
        m_done.insert(uid, v);
        addWeight(1);
        return v;
    }

    const PlistValue& classRef = obj[QStringLiteral("$class")];
    if (!classRef.isUid() || classRef.toUid().value >= m_objects->size()) {
        fail(QStringLiteral("The keyed archive is damaged (object %1 has no class).").arg(uid));
        return {};
    }
    const PlistValue& classInfo = (*m_objects)[classRef.toUid().value];
    const QString className = classInfo[QStringLiteral("$classname")].toString();
    if (!classInfo.isDict() || className.isEmpty()) {
        fail(QStringLiteral("The keyed archive is damaged (object %1 has a bad class entry).").arg(uid));
        return {};
    }
    QStringList chain;
    for (const PlistValue& c : classInfo[QStringLiteral("$classes")].array())
        if (c.isString())
            chain << c.toString();
    // The object's own class name is tried first even if "$classes" is missing or starts
    // differently: name B with the list [A] gives [B, A].
    if (chain.isEmpty() || chain.first() != className)
        chain.prepend(className);

    QString matched;
    const KeyedDecoder* decoder = m_registry.decoderFor(chain, &matched);
    if (!decoder) {
        // An unknown class gives an empty value and does not stop the decoding. Caching that value
        // keeps the warning to one per object, however often it is referred to.
        warn(QStringLiteral("The archive holds an object of class %1, which is not decoded.").arg(className));
        m_done.insert(uid, QVariant());
        return {};
    }
    // The top dictionary is one of the contexts, so a limit of 2 allows two nested objects and
    // refuses the third.
    if (int(m_stack.size()) > m_limits.maxDepth) {
        fail(QStringLiteral("The keyed archive nests objects deeper than %1 levels.").arg(m_limits.maxDepth));
        return {};
    }

    // The three records are set up before the decoder runs and undone in reverse after it, on
    // failure too, so the holder's context is current again.
    m_inProgress.insert(uid);
    m_stack.push_back(Context { &obj.dict(), className });
    // An object starts at 1 for itself, and addWeight adds what it holds. If A holds B twice and B
    // holds one string, B weighs 2 and A weighs 1 + 2 + 2 = 5.
    m_heldWeights.push_back(1);
    QVariant value = (*decoder)(*this);
    const qint64 weight = m_heldWeights.back();
    m_heldWeights.pop_back();
    m_stack.pop_back();
    m_inProgress.remove(uid);
    if (!m_error.isEmpty())
        return {};
    m_done.insert(uid, value);
    m_weights.insert(uid, weight);
    addWeight(weight);
    // Adding the weight to the holder can itself go over the limit, so the error is looked at once
    // more.
    return m_error.isEmpty() ? value : QVariant();
}

// Counts a shared object each time it is held, because a few small objects that hold each other
// repeatedly can stand for an enormous tree. Objects held by the top dictionary have no holder to
// charge.
void KeyedUnarchiver::addWeight(qint64 weight)
{
    if (m_heldWeights.empty())
        return;
    qint64& held = m_heldWeights.back();
    // Stopping at one above the limit keeps the sum from overflowing, while the test below still
    // sees it as too large.
    held = std::min(held + weight, m_limits.maxHeldObjects + 1);
    if (held > m_limits.maxHeldObjects)
        fail(QStringLiteral("The keyed archive holds an object made of more than %1 objects (objects it "
                            "holds many times over).")
                 .arg(m_limits.maxHeldObjects));
}

// A value of another type gives an empty string and is not converted.
QString KeyedUnarchiver::decodeString(const QString& key)
{
    const QVariant v = decodeObject(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Returns the number whether it stands in place or in an entry of its own. A missing key stays
// invalid, and the callers' defaults then apply.
PlistValue KeyedUnarchiver::scalarForKey(const QString& key)
{
    const PlistValue& v = valueForKey(key);
    if (!v.isUid())
        return v;
    // Numbers encoded as objects (NSNumber) are stored by reference.
    return PlistValue::fromVariant(decodeReference(v.toUid().value));
}

bool KeyedUnarchiver::decodeBool(const QString& key)
{
    return scalarForKey(key).toBool(false);
}

qint32 KeyedUnarchiver::decodeInt32(const QString& key)
{
    const qint64 v = decodeInt64(key);
    // A value out of range becomes 0 and is not cut to its low 32 bits: 2147483648 gives a warning
    // and 0.
    if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min()) {
        warn(QStringLiteral("The value of \"%1\" does not fit 32 bits.").arg(key));
        return 0;
    }
    return qint32(v);
}

qint64 KeyedUnarchiver::decodeInt64(const QString& key)
{
    return scalarForKey(key).toInteger(0);
}

float KeyedUnarchiver::decodeFloat(const QString& key)
{
    return float(decodeDouble(key));
}

double KeyedUnarchiver::decodeDouble(const QString& key)
{
    return scalarForKey(key).toReal(0.0);
}

// Takes data stored in place, as encodeBytes writes it, or by reference. Anything else gives empty
// data.
QByteArray KeyedUnarchiver::decodeBytes(const QString& key)
{
    const PlistValue& v = valueForKey(key);
    if (v.isData())
        return v.toData();
    if (v.isUid()) {
        const QVariant d = decodeReference(v.toUid().value);
        return d.typeId() == QMetaType::QByteArray ? d.toByteArray() : QByteArray();
    }
    return {};
}

// A missing key gives an empty string here, which reads as the zero point. Sizes and rectangles
// below work the same way.
QPointF KeyedUnarchiver::decodePoint(const QString& key)
{
    return GeometryStrings::pointFromString(decodeObject(key).toString());
}

QSizeF KeyedUnarchiver::decodeSize(const QString& key)
{
    return GeometryStrings::sizeFromString(decodeObject(key).toString());
}

QRectF KeyedUnarchiver::decodeRect(const QString& key)
{
    return GeometryStrings::rectFromString(decodeObject(key).toString());
}

QVariantList KeyedUnarchiver::decodeObjectList(const QString& key)
{
    QVariantList out;
    const PlistValue& v = valueForKey(key);
    if (!v.isValid())
        return out;
    if (!v.isArray()) {
        fail(QStringLiteral("The keyed archive is damaged (\"%1\" is not a list).").arg(key));
        return out;
    }
    // The count is checked before room is reserved for it.
    if (qint64(v.count()) > m_limits.maxCollectionCount) {
        fail(QStringLiteral("The keyed archive holds a collection of more than %1 elements.")
                 .arg(m_limits.maxCollectionCount));
        return out;
    }
    out.reserve(qsizetype(v.count()));
    for (const PlistValue& item : v.array()) {
        // Null and undecoded elements stay in the list as empty values, so parallel lists such as
        // keys and objects still match by position.
        out << (item.isUid() ? decodeReference(item.toUid().value) : decodeInline(item));
        if (!m_error.isEmpty())
            return {};
    }
    return out;
}

// Decodes the "root" key in one call. A missing root is an error, but a root that is null gives an
// empty value without one.
KeyedDecodeResult unarchiveRootObject(
    const QByteArray& data, const KeyedClassRegistry& registry, const KeyedArchiveLimits& limits)
{
    KeyedUnarchiver u(data, registry, limits);
    KeyedDecodeResult r;
    if (u.isValid()) {
        if (!u.containsValueForKey(QStringLiteral("root")))
            u.fail(QStringLiteral("The keyed archive has no root object."));
        else
            r.value = u.decodeRootObject();
    }
    r.error = u.errorString();
    r.warnings = u.warnings();
    // Drops the value on failure, so a caller never gets a partly decoded object along with an
    // error.
    if (!r.ok())
        r.value = QVariant();
    return r;
}

} // namespace plat
