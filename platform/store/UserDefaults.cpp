/*
 * Keeps application settings in two layers: stored values, which are loaded from and written to a
 * property-list file, and registered defaults, which live in memory only and answer when nothing
 * is stored. Typed getters read through object() or the same two layers and convert leniently;
 * typed setters go through setObject(), which ignores unchanged values. A real change marks the
 * store dirty, starts a delayed write, then emits a signal and posts a notification. The mutex
 * guards both layers and the write flags, and is released before listeners run or the file is
 * written.
 */
#include "platform/store/UserDefaults.h"

#include "platform/base/Paths.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/store/ColorCodec.h"
#include "platform/store/GeometryStrings.h"
#include "platform/store/Plist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>

Q_LOGGING_CATEGORY(lcDefaults, "plat.store.defaults")

namespace plat {

namespace {

// Changes made within this time after the first one share a single file write.
constexpr int kWriteDelayMs = 500;

QString number(double v)
{
    // Gives the shortest text that reads back as the same double, so 0.1 stays "0.1".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    // Kept for the whole process; pending changes are written when the
    // application object goes away.
    static UserDefaults* instance = [] {
        auto* d = new UserDefaults(Paths::preferencesFile());
        // Nothing deletes this instance, so its destructor cannot do the last write. The routine
        // runs while the application object is destroyed; by then standard() simply returns the
        // finished instance.
        qAddPostRoutine([] { UserDefaults::standard().synchronize(); });
        return d;
    }();
    return *instance;
}

UserDefaults::UserDefaults(const QString& filePath, const QLocale& locale, QObject* parent)
    : QObject(parent)
    , m_path(filePath)
{
    // Registered rather than stored, so it stays out of the file and a stored choice takes
    // precedence over the locale's unit.
    m_registered.insert(QStringLiteral("AppleMeasurementUnits"),
        isInchesLocale(locale) ? QStringLiteral("Inches") : QStringLiteral("Centimeters"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(kWriteDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { synchronize(); });
    load();
}

// Writes changes whose delay has not yet run out; without this they would be lost with the timer.
UserDefaults::~UserDefaults()
{
    synchronize();
}

// Runs from the constructor, before other threads can know the object, so it takes no lock. An
// empty path or a missing file just leaves the store empty.
void UserDefaults::load()
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return;
    const PlistReadResult r = Plist::readFile(m_path);
    if (r.ok() && r.value.isDict()) {
        m_stored = r.value.dict();
        return;
    }
    // Keep the unreadable file beside the new one rather than overwrite it.
    const QString aside = m_path + QStringLiteral(".unreadable");
    // QFile::rename() refuses to replace an existing file, so an earlier set-aside copy has to go
    // first.
    QFile::remove(aside);
    const bool moved = QFile::rename(m_path, aside);
    qCWarning(lcDefaults).noquote() << "The defaults file could not be read:"
                                    << (r.ok() ? QStringLiteral("its top level is not a dictionary")
                                               : r.error)
                                    << (moved ? QStringLiteral("(kept as %1)").arg(aside) : QString());
}

// A later registration replaces an earlier one for the same key. Nothing is marked dirty and no
// change is announced, since these values are not saved.
void UserDefaults::registerDefaults(const PlistDict& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (const auto& [k, v] : defaults.items())
        if (v.isValid())
            m_registered.insert(k, v);
}

// Returns a copy made under the lock, because a pointer into the dictionary could be invalidated
// by another thread as soon as the lock is released.
PlistValue UserDefaults::object(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (const PlistValue* v = m_stored.find(key))
        return *v;
    if (const PlistValue* v = m_registered.find(key))
        return *v;
    return {};
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_stored.contains(key);
}

QStringList UserDefaults::storedKeys() const
{
    QMutexLocker lock(&m_mutex);
    return m_stored.keys();
}

// After leading blanks, a Y or T in either case means true. Otherwise the text is true if a digit
// from 1 to 9 follows an optional sign and zeros: "-007" is true, while "0.5" and "no" are false.
bool UserDefaults::boolFromString(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size() && QStringLiteral("YyTt").contains(s[i]))
        return true;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    while (i < s.size() && s[i] == QLatin1Char('0'))
        ++i;
    return i < s.size() && s[i] >= QLatin1Char('1') && s[i] <= QLatin1Char('9');
}

qint64 UserDefaults::integerFromString(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        negative = s[i++] == QLatin1Char('-');
    qint64 v = 0;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        const int d = s[i].unicode() - '0';
        // Tests before multiplying, so v cannot overflow. For 9223372036854775807 the last step
        // compares 922337203685477580 with the same number and goes on; a final 8 lowers the limit
        // by one and saturates, which also gives the right result for the negative minimum.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

double UserDefaults::doubleFromString(const QString& s)
{
    // Matches only a number at the start and ignores the rest, so "12.5px" gives 12.5. A number
    // too large for a double, such as 1e999, ends as 0.0 through the check below.
    static const QRegularExpression re(QStringLiteral(R"(^\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?))"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return 0.0;
    const double v = m.captured(1).toDouble();
    return std::isfinite(v) ? v : 0.0;
}

// Strings need their own parser here, because PlistValue::toBool() would answer the fallback for
// them.
bool UserDefaults::boolFor(const QString& key) const
{
    const PlistValue v = object(key);
    if (v.isString())
        return boolFromString(v.toString());
    return v.toBool(false);
}

qint64 UserDefaults::integerFor(const QString& key) const
{
    return integerFromValue(object(key));
}

qint64 UserDefaults::integerFromValue(const PlistValue& v)
{
    if (v.isString())
        return integerFromString(v.toString());
    return v.toInteger(0);
}

float UserDefaults::floatFor(const QString& key) const
{
    return float(doubleFor(key));
}

double UserDefaults::doubleFor(const QString& key) const
{
    const PlistValue v = object(key);
    if (v.isString())
        return doubleFromString(v.toString());
    return v.toReal(0.0);
}

QString UserDefaults::stringFor(const QString& key) const
{
    const PlistValue v = object(key);
    switch (v.type()) {
    case PlistValue::Type::String:
        return v.toString();
    case PlistValue::Type::Integer:
        return QString::number(v.toInteger());
    case PlistValue::Type::Real:
        return number(v.toReal());
    // Written as digits that boolFromString() and integerFromString() read back correctly.
    case PlistValue::Type::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

QByteArray UserDefaults::dataFor(const QString& key) const
{
    return object(key).toData();
}

PlistArray UserDefaults::arrayFor(const QString& key) const
{
    return object(key).array();
}

QStringList UserDefaults::stringArrayFor(const QString& key) const
{
    QStringList out;
    // The const local selects the read-only array(), which gives an empty array for a missing key
    // or another type.
    const PlistValue value = object(key);
    for (const PlistValue& v : value.array()) {
        // A single element that is not a string empties the whole result; there are no partial
        // lists.
        if (!v.isString())
            return {};
        out << v.toString();
    }
    return out;
}

PlistDict UserDefaults::dictionaryFor(const QString& key) const
{
    return object(key).dict();
}

QPointF UserDefaults::pointFor(const QString& key) const
{
    return GeometryStrings::pointFromString(object(key).toString());
}

QSizeF UserDefaults::sizeFor(const QString& key) const
{
    return GeometryStrings::sizeFromString(object(key).toString());
}

QRectF UserDefaults::rectFor(const QString& key) const
{
    return GeometryStrings::rectFromString(object(key).toString());
}

std::optional<QColor> UserDefaults::colorFor(const QString& key) const
{
    // Both layers are copied under one lock and decoded after it. object() would not do here: it
    // returns the stored value alone, leaving no registered colour to fall back on when the stored
    // one cannot be decoded.
    PlistValue stored, registered;
    {
        QMutexLocker lock(&m_mutex);
        if (const PlistValue* v = m_stored.find(key))
            stored = *v;
        if (const PlistValue* v = m_registered.find(key))
            registered = *v;
    }
    if (stored.isValid()) {
        if (auto c = ColorCodec::decode(stored))
            return c;
        qCWarning(lcDefaults).noquote()
            << "The stored colour" << key << "cannot be read; using the factory colour.";
    }
    if (registered.isValid())
        return ColorCodec::decode(registered);
    return std::nullopt;
}

QColor UserDefaults::colorFor(const QString& key, const QColor& fallback) const
{
    return colorFor(key).value_or(fallback);
}

void UserDefaults::setObject(const QString& key, const PlistValue& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Only the stored layer is compared, so a value equal to the registered default is still
        // saved. Dictionaries that differ only in key order count as equal and are not rewritten.
        if (const PlistValue* old = m_stored.find(key); old && *old == value)
            return;
        m_stored.insert(key, value);
        m_dirty = true;
    }
    changed(key);
}

void UserDefaults::setBool(const QString& key, bool value)
{
    setObject(key, PlistValue(value));
}
void UserDefaults::setInteger(const QString& key, qint64 value)
{
    setObject(key, PlistValue(value));
}
void UserDefaults::setFloat(const QString& key, float value)
{
    // Widening is exact but shows the float's own error: 0.1f is stored as about 0.10000000149.
    setObject(key, PlistValue(double(value)));
}
void UserDefaults::setDouble(const QString& key, double value)
{
    setObject(key, PlistValue(value));
}
void UserDefaults::setString(const QString& key, const QString& value)
{
    setObject(key, PlistValue(value));
}
void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    setObject(key, PlistValue(value));
}
void UserDefaults::setColor(const QString& key, const QColor& color)
{
    setObject(key, ColorCodec::toPlist(color));
}

void UserDefaults::setPoint(const QString& key, const QPointF& value)
{
    setObject(key, PlistValue(GeometryStrings::stringFromPoint(value)));
}

void UserDefaults::setSize(const QString& key, const QSizeF& value)
{
    setObject(key, PlistValue(GeometryStrings::stringFromSize(value)));
}

// Removes only the stored value, so the key then reads as its registered default, if it has one.
void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stored.remove(key))
            return;
        m_dirty = true;
    }
    changed(key);
}

// Must be called without the mutex held: scheduleWrite() locks it, and listeners may read or set
// defaults in turn.
void UserDefaults::changed(const QString& key)
{
    scheduleWrite();
    emit valueChanged(key);
    NotificationCenter::defaultCenter().post(
        UserDefaultsDidChangeNotification, this, { { QStringLiteral("key"), key } });
}

void UserDefaults::scheduleWrite()
{
    {
        QMutexLocker lock(&m_mutex);
        // While a write is pending, further changes do not restart the timer, so a steady stream
        // of changes cannot postpone it forever. synchronize() clears the flag.
        if (m_writeScheduled)
            return;
        m_writeScheduled = true;
    }
    // The timer lives in this object's thread; start it there.
    QMetaObject::invokeMethod(
        this, [this] { m_timer.start(); }, Qt::QueuedConnection);
}

bool UserDefaults::synchronize(QString* error)
{
    PlistValue snapshot;
    {
        QMutexLocker lock(&m_mutex);
        m_writeScheduled = false;
        if (!m_dirty)
            return true;
        // The file is written from a copy so that slow disk access does not block other threads.
        // Clearing m_dirty together with the copy means a change made during the write sets it
        // again and is not missed.
        snapshot = PlistValue(m_stored);
        m_dirty = false;
    }
    QString message;
    bool ok = !m_path.isEmpty();
    if (ok) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        ok = Plist::writeFile(m_path, snapshot, PlistFormat::Xml, &message);
    } else {
        message = QStringLiteral("The defaults have no file.");
    }
    if (!ok) {
        QMutexLocker lock(&m_mutex);
        // Marks the data as unsaved again so that the next synchronize() retries; no new timer is
        // started here.
        m_dirty = true;
        qCWarning(lcDefaults).noquote() << "The defaults could not be written:" << message;
    }
    if (error)
        *error = message;
    return ok;
}

bool UserDefaults::isInchesLocale(const QLocale& locale)
{
    const QLocale::MeasurementSystem m = locale.measurementSystem();
    return m == QLocale::ImperialUSSystem || m == QLocale::ImperialUKSystem;
}

} // namespace plat
