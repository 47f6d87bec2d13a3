// TQMetricsFormatter: writes a length held in points as text in a chosen unit
// and reads typed text (a number with an optional unit word) back into points.
#pragma once

#include "foundation/Units.h"

#include "platform/base/Formatter.h"

#include <QLocale>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>

class TQMetricsFormatter : public plat::Formatter
{
public:
    TQMetricsFormatter(TQUnitType defaultUnitType, std::uint64_t maxPrecision, std::uint64_t precisionFixed,
        const QString& placeHolder, double minValue, double maxValue);
    TQMetricsFormatter(TQUnitType defaultUnitType, std::uint64_t maxPrecision, const QString& placeHolder,
        double minValue, double maxValue);
    // No range of its own: lengths up to kLargestLength points either way.
    TQMetricsFormatter(TQUnitType defaultUnitType, std::uint64_t maxPrecision, const QString& placeHolder);
    // The largest length a field takes without a range of its own, in
    // points: whole points are exact up to there in the single precision
    // geometry is kept in, and a PDF file is given such numbers as whole
    // numbers of 32 bits (larger ones, written as they are, are read back
    // wrong or make the object that holds them unreadable).
    static constexpr double kLargestLength = 1e7;
    ~TQMetricsFormatter() override = default;

    TQUnitType defaultUnitType() const { return m_defaultUnitType; }
    void setDefaultUnitType(TQUnitType unit) { m_defaultUnitType = unit; }
    double minValue() const { return m_minValue; }
    void setMinValue(double v) { m_minValue = v; }
    QString placeHolder() const { return m_placeHolder; }
    void setPlaceHolder(const QString& s) { m_placeHolder = s; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double v) { m_maxValue = v; }
    std::uint64_t maxPrecision() const { return m_maxPrecision; }
    void setMaxPrecision(std::uint64_t p) { m_maxPrecision = p; }
    std::uint64_t precisionFixed() const { return m_precisionFixed; }
    void setPrecisionFixed(std::uint64_t f) { m_precisionFixed = f; }

    // The locale whose decimal separator is written and read; none (the default)
    // means the user's current locale at the time of each call.
    void setLocale(const std::optional<QLocale>& locale) { m_locale = locale; }
    QLocale locale() const { return m_locale.value_or(QLocale()); }

    // The displayed text of a value: a number of points, a string holding one,
    // or the placeholder. Anything else gives "".
    QString stringForObjectValue(const QVariant& object) const;

    // Reads committed text. On success `object` holds a double (points) or the
    // placeholder string. On a range failure the result is false, `object`
    // already holds the parsed value and `error` the message.
    bool getObjectValue(QVariant* object, const QString& string, QString* error) const;

    // Checks the text after a keystroke. When the result is false,
    // `newEditingString` may give the text to show instead (no value: keep the
    // previous text) and `error` a message (empty: none).
    bool isPartialStringValid(
        const QString& partialString, std::optional<QString>* newEditingString, QString* error) const;

    // The formatter interface of the kit's text fields: the same rules. A
    // replacement that empties the field is an empty (not null) string.
    QString stringForValue(const QVariant& value) const override { return stringForObjectValue(value); }
    bool valueForString(const QString& text, QVariant* value, QString* error) const override
    {
        return getObjectValue(value, text, error);
    }
    bool isPartialStringValid(const QString& partial, QString* replacement, QString* error) const override;

private:
    TQUnitType m_defaultUnitType = TQUnitPoints;
    double m_minValue = 0;
    QString m_placeHolder;
    double m_maxValue = 0;
    std::uint64_t m_maxPrecision = 0;
    std::uint64_t m_precisionFixed = 0;
    std::optional<QLocale> m_locale;
};

// The name of the notice posted after the preferred units changed.
inline const QString TQDefaultUnitsChanged = QStringLiteral("TQDefaultUnitsChanged");

// The application-wide length formatter (in the preferred units), which the
// application services make at launch; null until then. Any thread.
std::shared_ptr<TQMetricsFormatter> TQApplicationMetricsFormatter();
void TQSetApplicationMetricsFormatter(std::shared_ptr<TQMetricsFormatter> formatter);
