// User defaults: a registration domain of factory values, kept in memory and
// never written, under a persistent domain of the user's own values, kept as
// a typed XML property list (written atomically, shortly after a change, and
// on synchronize() or destruction).
//
// Reading follows the platform's rules: a stored value wins over a
// registered one; an absent key reads as NO, 0, an empty string or none;
// numbers and strings convert ("YES", "12" -> YES, 12). Keys are kept exactly
// as given: case, blanks, ';' and '/' included.
//
// Any thread may read and write. Each change emits valueChanged(key) and
// posts "NSUserDefaultsDidChangeNotification" (sender: this object, user
// info "key") to the default notification centre, in the calling thread.
#pragma once

#include "platform/store/PlistValue.h"

#include <QColor>
#include <QLocale>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace plat {

inline constexpr QLatin1String UserDefaultsDidChangeNotification("NSUserDefaultsDidChangeNotification");

class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // The program's defaults, stored in Paths::preferencesFile().
    static UserDefaults& standard();

    // Defaults kept in filePath. locale answers the measurement question
    // (see isInchesLocale); it defaults to the system's.
    explicit UserDefaults(
        const QString& filePath, const QLocale& locale = QLocale::system(), QObject* parent = nullptr);
    ~UserDefaults() override; // writes pending changes

    QString filePath() const { return m_path; }

    // Adds values to the registration domain (replacing registered values of
    // the same keys). The registration domain starts with
    // "AppleMeasurementUnits": "Inches" or "Centimeters" from the locale.
    void registerDefaults(const PlistDict& defaults);

    // The stored value, else the registered one, else an invalid value.
    PlistValue object(const QString& key) const;
    bool hasStoredValue(const QString& key) const;
    // Keys with a stored value, in the order they were first stored.
    QStringList storedKeys() const;

    bool boolFor(const QString& key) const;
    qint64 integerFor(const QString& key) const;
    float floatFor(const QString& key) const;
    double doubleFor(const QString& key) const;
    QString stringFor(const QString& key) const; // strings; numbers as text
    QByteArray dataFor(const QString& key) const;
    PlistArray arrayFor(const QString& key) const;
    QStringList stringArrayFor(const QString& key) const; // empty unless every element is a string
    PlistDict dictionaryFor(const QString& key) const;
    QPointF pointFor(const QString& key) const; // "{x, y}"
    QSizeF sizeFor(const QString& key) const; // "{w, h}"
    QRectF rectFor(const QString& key) const; // "{{x, y}, {w, h}}"

    // A stored colour that does not decode falls back to the registered
    // colour; when that does not decode either, to fallback (or none).
    std::optional<QColor> colorFor(const QString& key) const;
    QColor colorFor(const QString& key, const QColor& fallback) const;

    void setObject(const QString& key, const PlistValue& value); // an invalid value removes
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setFloat(const QString& key, float value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setColor(const QString& key, const QColor& color);
    void setPoint(const QString& key, const QPointF& value);
    void setSize(const QString& key, const QSizeF& value);
    void remove(const QString& key);

    // Writes pending changes now. False with a message when the file could
    // not be written (the values stay in memory and are written again on the
    // next change).
    bool synchronize(QString* error = nullptr);

    // Whether the locale measures in inches (the imperial systems).
    static bool isInchesLocale(const QLocale& locale = QLocale::system());

    // The platform's conversions of strings, exposed for callers that read
    // values from elsewhere: "YES", "true", "1" -> true; "12abc" -> 12.
    static bool boolFromString(const QString& s);
    static qint64 integerFromString(const QString& s);
    static double doubleFromString(const QString& s);
    // A stored value as integerFor reads it: a string parsed, a number as it
    // is, anything else 0 (for the items of stored arrays).
    static qint64 integerFromValue(const PlistValue& v);

signals:
    void valueChanged(const QString& key);

private:
    void load();
    void changed(const QString& key);
    void scheduleWrite();

    const QString m_path;
    mutable QMutex m_mutex;
    PlistDict m_registered;
    PlistDict m_stored;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    QTimer m_timer;
};

} // namespace plat
