#include "pagetools/Numerals.h"

#include "foundation/StringExtensions.h"

#include <cstdint>

namespace {

bool isRoman(int style)
{
    return style == 1 || style == 2;
}

bool isAlphabetic(int style)
{
    return style == 3 || style == 4;
}

std::optional<std::int64_t> integerValue(const QString& text)
{
    bool ok = false;
    const std::int64_t v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

// The one-based value of a roman or alphabetic numeral; none when invalid.
std::optional<std::int64_t> numeralValue(const QString& text, int style)
{
    const std::int64_t v
        = isRoman(style) ? TQ_integerForRomanNumeral(text) : TQ_integerForAlphabeticNumeral(text, true);
    if (v == TQNotANumeral)
        return std::nullopt;
    return v;
}

// Whether the text is a numeral of a positive value in the style.
bool isNumeralOfStyle(const QString& text, int style)
{
    if (isRoman(style) || isAlphabetic(style)) {
        const auto v = numeralValue(text, style);
        return v && *v > 0;
    }
    return integerValue(text).has_value();
}

} // namespace

std::optional<QString> VRL_convertNumeralToArabic(const QString& text, int from)
{
    if (text.isEmpty())
        return QStringLiteral("1");
    if (isRoman(from) || isAlphabetic(from)) {
        const auto v = numeralValue(text, from);
        if (!v)
            return std::nullopt;
        return QString::number(*v);
    }
    return text;
}

std::optional<QString> VRL_convertNumeralToRoman(const QString& text, int from)
{
    if (text.isEmpty())
        return QStringLiteral("i");
    if (isRoman(from))
        return text;
    if (isAlphabetic(from)) {
        const auto v = numeralValue(text, from);
        if (!v)
            return std::nullopt;
        return TQ_romanNumeralForInteger(*v);
    }
    return TQ_romanNumeralForInteger(integerValue(text).value_or(0));
}

std::optional<QString> VRL_convertNumeralToAlphabetic(const QString& text, int from)
{
    if (text.isEmpty())
        return QStringLiteral("a");
    if (isAlphabetic(from))
        return text;
    if (isRoman(from)) {
        const auto v = numeralValue(text, from);
        if (!v)
            return std::nullopt;
        return TQ_alphabeticNumeralForInteger(*v - 1);
    }
    const std::int64_t v = integerValue(text).value_or(0);
    if (v == 0)
        return QString();
    return TQ_alphabeticNumeralForInteger(v > 0 ? v - 1 : 1 - v);
}

std::optional<QString> VRL_convertNumeral(const QString& text, int from, int to)
{
    std::optional<QString> converted;
    if (to == 0)
        converted = VRL_convertNumeralToArabic(text, from);
    else if (isRoman(to))
        converted = VRL_convertNumeralToRoman(text, from);
    else if (isAlphabetic(to))
        converted = VRL_convertNumeralToAlphabetic(text, from);
    else
        return text;
    // A start typed while the field was arabic with no value there ("iv",
    // "0") is kept when it is a numeral of the new style; a start that
    // converts to nothing is refused: the field never empties in silence.
    if (!text.isEmpty() && (!converted || converted->isEmpty())) {
        if (from != 0 || !isNumeralOfStyle(text, to))
            return std::nullopt;
        converted = text;
    }
    return to == 2 || to == 4 ? converted->toUpper() : converted->toLower();
}
