/*
 * Converts between lengths in points and text with a unit, and judges text while it is being
 * typed. Reading and typing checks share two steps: scanNumber takes a number and moves a position
 * past it, then unitWord takes the word from there. Typing is judged more loosely than a commit,
 * since unfinished text such as "-" must pass, so getObjectValue has to check the text again.
 * Writing goes through numberText, which works with "." until the locale's separator is put in at
 * the end. The application-wide formatter is kept here behind a mutex.
 */
#include "foundation/MetricsFormatter.h"

#include "foundation/Localized.h"

#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Guards the pointer below, not the settings inside the formatter it points to.
QMutex g_formatterMutex;
std::shared_ptr<TQMetricsFormatter> g_formatter;

// Puts the number into a translated message in place of its first printf
// number conversion ("%2.3f": three decimals). The message is never used as a
// format string, so a translation with other conversions shows them as text.
QString withNumber(const QString& message, double value)
{
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0]*\\d*(?:\\.(\\d+))?[fFgGeE]"));
    const QRegularExpressionMatch m = conversion.match(message);
    if (!m.hasMatch())
        return message;
    // Without a stated precision six decimals are used, as printf does. The bound keeps an odd
    // translation from asking for a huge number of digits.
    const int decimals = m.capturedLength(1) > 0 ? qBound(0, m.captured(1).toInt(), 15) : 6;
    QString result = message;
    result.replace(m.capturedStart(), m.capturedLength(), QString::number(value, 'f', decimals));
    return result;
}

// Reads a number as the platform's scanner does: leading white space and line
// breaks skipped, an optional sign, digits with the locale's decimal separator,
// an optional exponent. `pos` moves past the number only when one was read.
bool scanNumber(const QString& text, qsizetype& pos, const QString& decimalSeparator, double* value)
{
    // Work on a copy of the position, so that a failed scan leaves the caller's untouched.
    qsizetype i = pos;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    QString digits;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        digits += text.at(i++);
    bool any = false;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps to 0 to 9.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        digits += text.at(i++);
        any = true;
    }
    // The separator is taken only with a digit before or after it, so "5." and ".5" are numbers
    // and "." alone is not. It is stored as "." because the conversion below uses the C locale.
    if (!decimalSeparator.isEmpty() && text.mid(i, decimalSeparator.size()) == decimalSeparator) {
        qsizetype j = i + decimalSeparator.size();
        QString fraction;
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128)
            fraction += text.at(j++);
        if (any || !fraction.isEmpty()) {
            digits += QLatin1Char('.') + fraction;
            i = j;
            any = true;
        }
    }
    if (!any)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent += text.at(j++);
        bool expDigits = false;
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128) {
            exponent += text.at(j++);
            expDigits = true;
        }
        // An "e" without digits after it is left unread: "3em" gives 3 with the position at "e",
        // while "2e3" gives 2000.
        if (expDigits) {
            digits += exponent;
            i = j;
        }
    }
    bool ok = false;
    double v = QLocale::c().toDouble(digits, &ok);
    if (!ok) {
        // Out of the double range: the scanner gives the nearest infinity.
        v = digits.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    }
    *value = v;
    pos = i;
    return true;
}

bool onlyWhiteSpaceFrom(const QString& text, qsizetype pos)
{
    for (qsizetype i = pos; i < text.size(); ++i)
        if (!text.at(i).isSpace())
            return false;
    return true;
}

// The unit word after `pos`: from the next character that is not white space up
// to the next decimal digit or the end (white space inside or after it belongs
// to the word). `end` is set to where the word stops. Empty when only white
// space follows.
QString unitWord(const QString& text, qsizetype pos, qsizetype* end)
{
    qsizetype i = pos;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    qsizetype j = i;
    // Stopping at a digit lets picas be read in two halves: in "3p6" the word is "p" and `end`
    // points at "6".
    while (j < text.size() && !(text.at(j).isDigit() && text.at(j).unicode() < 128))
        ++j;
    *end = j;
    return text.mid(i, j - i);
}

QString decimalSeparatorOf(const QLocale& locale)
{
    return locale.decimalPoint();
}

// A value that rounds to zero is written without a sign ("0", never "-0").
QString numberText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // With two decimals -0.001 first becomes "-0.00" and then "0.00". The test knows "." alone as
    // separator, so it must run before the locale's one is put in.
    if (text.startsWith(QLatin1Char('-'))
        && std::all_of(text.begin() + 1, text.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
        text.remove(0, 1);
    return text;
}

} // namespace

TQMetricsFormatter::TQMetricsFormatter(TQUnitType defaultUnitType, std::uint64_t maxPrecision,
    std::uint64_t precisionFixed, const QString& placeHolder, double minValue, double maxValue)
{
    setDefaultUnitType(defaultUnitType);
    setMaxPrecision(maxPrecision);
    setPlaceHolder(placeHolder);
    setMinValue(minValue);
    setMaxValue(maxValue);
    setPrecisionFixed(precisionFixed);
}

TQMetricsFormatter::TQMetricsFormatter(TQUnitType defaultUnitType, std::uint64_t maxPrecision,
    const QString& placeHolder, double minValue, double maxValue)
    : TQMetricsFormatter(defaultUnitType, maxPrecision, 0, placeHolder, minValue, maxValue)
{
}

TQMetricsFormatter::TQMetricsFormatter(
    TQUnitType defaultUnitType, std::uint64_t maxPrecision, const QString& placeHolder)
    : TQMetricsFormatter(defaultUnitType, maxPrecision, 0, placeHolder, -kLargestLength, kLargestLength)
{
}

// Narrows the value to single precision, converts it to the default unit and appends the unit's
// short name. In picas the whole picas and the remaining points stand on either side of a "p": 30
// points are 2 picas and 6 points, split as 2 and 30 - 24.
QString TQMetricsFormatter::stringForObjectValue(const QVariant& object) const
{
    float single = 0;
    if (object.typeId() == QMetaType::QString) {
        const QString s = object.toString();
        if (s == m_placeHolder)
            return s;
        // A string stands for the number it begins with (0 when none).
        qsizetype pos = 0;
        double v = 0;
        // Strings are read with "." whatever the locale, unlike typed text in getObjectValue.
        if (!scanNumber(s, pos, QStringLiteral("."), &v))
            v = 0;
        single = float(v);
    } else if (object.isValid() && !object.isNull() && object.canConvert<double>()
        && object.typeId() != QMetaType::QByteArray) {
        // canConvert also accepts types that are not numbers, so the plain number types are listed
        // and the rest gives an empty text.
        const int id = object.typeId();
        const bool number = id == QMetaType::Double || id == QMetaType::Float || id == QMetaType::Int
            || id == QMetaType::UInt || id == QMetaType::LongLong || id == QMetaType::ULongLong
            || id == QMetaType::Long || id == QMetaType::ULong || id == QMetaType::Short
            || id == QMetaType::UShort || id == QMetaType::Bool || id == QMetaType::Char
            || id == QMetaType::SChar || id == QMetaType::UChar;
        if (!number)
            return QString();
        single = object.toFloat();
    } else {
        return QString();
    }
    const double v = double(single);

    QString text;
    if (m_defaultUnitType == TQUnitPicas) {
        const float picas = std::trunc(float(v / 12.0f));
        // For an infinite length the picas count as 0; subtracting infinity from infinity would
        // make the rest NaN.
        const double whole = std::isfinite(picas) ? double(picas) : 0.0;
        const double rest = v - 12.0 * whole;
        const int decimals = TQPrecisionDecimals(m_maxPrecision, m_precisionFixed, rest);
        text = numberText(whole, 0) + QLatin1Char('p') + numberText(rest, decimals);
    } else {
        const double x = v * (1.0 / TQPointsPerUnit(m_defaultUnitType));
        // The decimals are chosen from the converted number, not from the length in points.
        const int decimals = TQPrecisionDecimals(m_maxPrecision, m_precisionFixed, x);
        text = numberText(x, decimals) + QLatin1Char(' ') + TQShortUnitTypeString(m_defaultUnitType);
    }
    const QString separator = decimalSeparatorOf(locale());
    if (separator != QLatin1String("."))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

// Scans a number in the locale's format, then lets the unit word choose the factor to points; the
// range is checked on the result in points. "3p6" gives 12 * 3 + 6 = 42, and "2in" gives 144.
bool TQMetricsFormatter::getObjectValue(QVariant* object, const QString& string, QString* error) const
{
    // An emptied field means the placeholder, and neither is checked against the range.
    if (string == m_placeHolder || string.isEmpty()) {
        if (object)
            *object = QString(m_placeHolder);
        return true;
    }
    const QString separator = decimalSeparatorOf(locale());
    qsizetype pos = 0;
    double v = 0;
    if (!scanNumber(string, pos, separator, &v)) {
        // Text that does not begin with a number has no value.
        if (error)
            *error = TQLocalizedString(QStringLiteral("String has to start with a number"));
        return false;
    }
    double value = 0;
    if (onlyWhiteSpaceFrom(string, pos)) {
        // A bare number is in the default unit, the one stringForObjectValue writes.
        value = v * TQPointsPerUnit(m_defaultUnitType);
    } else {
        qsizetype end = 0;
        const QString word = unitWord(string, pos, &end);
        if (word == QLatin1String("p")) {
            // A picas entry without its points part ("3p") reads as 3p0.
            double rest = 0;
            qsizetype restPos = end;
            if (!scanNumber(string, restPos, separator, &rest))
                rest = 0;
            value = 12.0 * v + rest;
        } else if (word == QLatin1String("in") || word == QLatin1String("i")) {
            value = v * 72.0;
        } else if (word == QLatin1String("cm") || word == QLatin1String("c")) {
            // 72 points per inch divided by 2.54; the millimetre factor below is a tenth of it.
            value = v * 28.34645669;
        } else if (word == QLatin1String("mm") || word == QLatin1String("m")) {
            value = v * 2.834645669;
        } else {
            // The number is taken as points, which is what "pt" needs; words not listed above end
            // here too.
            value = v;
        }
    }
    if (object)
        *object = value;
    // The limits themselves are allowed. A number too large for a double was scanned as infinity,
    // so a finite maximum refuses it here.
    if (m_minValue > value || m_maxValue < value) {
        if (error) {
            const bool below = m_minValue > value;
            const QString format
                = TQLocalizedString(below ? QStringLiteral("Value must be equal to or greater than %2.3f")
                                          : QStringLiteral("Value must be equal to or smaller than %2.3f"));
            *error = withNumber(format, below ? m_minValue : m_maxValue);
        }
        return false;
    }
    return true;
}

// Follows the same order as a commit, number first and then unit word, but accepts what could
// still grow into a valid entry. A refusal either restores the previous text (no replacement),
// drops the last character or clears the field.
bool TQMetricsFormatter::isPartialStringValid(
    const QString& partialString, std::optional<QString>* newEditingString, QString* error) const
{
    auto refuse = [&](std::optional<QString> replacement, const QString& message) {
        if (newEditingString)
            *newEditingString = replacement;
        if (error)
            *error = message.isEmpty() ? QString() : TQLocalizedString(message);
        return false;
    };
    // Both outputs are reset first, so an accepted text never leaves an old replacement or message
    // behind.
    if (newEditingString)
        newEditingString->reset();
    if (error)
        error->clear();

    if (partialString.isEmpty())
        return true;
    const QString separator = decimalSeparatorOf(locale());
    qsizetype pos = 0;
    double v = 0;
    if (!scanNumber(partialString, pos, separator, &v)) {
        // A lone sign or point is the start of a number, though scanNumber finds none in it yet.
        if (partialString == QLatin1String("-") || partialString == QLatin1String("."))
            return true;
        if (partialString == QLatin1String("pt"))
            return refuse(std::nullopt, QString());
        // Text starting with "p" is let through to the unit checks; other text without a number
        // clears the field with a message. On commit getObjectValue still wants a number in front.
        if (partialString.at(0) != QLatin1Char('p'))
            return refuse(QString(QLatin1String("")), QStringLiteral("String has to start with a number"));
        pos = 0;
    }
    qsizetype end = 0;
    const QString word = unitWord(partialString, pos, &end);
    if (word.isEmpty())
        return true;
    const QString withoutLast = partialString.left(partialString.size() - 1);
    if (word == QLatin1String("p")) {
        qsizetype after = end;
        double points = 0;
        // After the points of a picas entry nothing but white space may follow: "3p6 " passes,
        // "3p6c" is refused without a message.
        if (scanNumber(partialString, after, separator, &points))
            return onlyWhiteSpaceFrom(partialString, after) ? true : refuse(std::nullopt, QString());
        return true;
    }
    if (word.size() == 1) {
        // First letters of "in", "cm" and "mm"; "p" was handled above. "5x" goes back to "5" with
        // a message.
        if (word == QLatin1String("i") || word == QLatin1String("c") || word == QLatin1String("m"))
            return true;
        return refuse(withoutLast, QStringLiteral("Invalid Unit Type"));
    }
    if (word.size() == 2) {
        if (word == QLatin1String("in") || word == QLatin1String("cm") || word == QLatin1String("mm")
            || word == QLatin1String("pt")) {
            qsizetype after = end;
            double further = 0;
            // A complete unit ends the entry, so "5cm3" is refused.
            if (scanNumber(partialString, after, separator, &further))
                return refuse(std::nullopt, QString());
            return true;
        }
        return refuse(std::nullopt, QString());
    }
    // Three or more characters are no unit: "5cmm" goes back to "5cm".
    return refuse(withoutLast, QStringLiteral("Invalid Unit Type"));
}

bool TQMetricsFormatter::isPartialStringValid(
    const QString& partial, QString* replacement, QString* error) const
{
    std::optional<QString> newText;
    const bool valid = isPartialStringValid(partial, &newText, error);
    // Folds the optional into one string: null means keep the previous text, empty but not null
    // means clear the field. Returning a null string for both would lose that difference.
    if (replacement)
        *replacement = !newText ? QString() : (newText->isEmpty() ? QString(QLatin1String("")) : *newText);
    return valid;
}

std::shared_ptr<TQMetricsFormatter> TQApplicationMetricsFormatter()
{
    // The copy is made under the lock, and it keeps the formatter alive for the caller even if
    // another one is set meanwhile.
    QMutexLocker lock(&g_formatterMutex);
    return g_formatter;
}

void TQSetApplicationMetricsFormatter(std::shared_ptr<TQMetricsFormatter> formatter)
{
    QMutexLocker lock(&g_formatterMutex);
    g_formatter = std::move(formatter);
}
