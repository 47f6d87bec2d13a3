// Page numerals of the relabel popover: reading a start value in a numeral
// style and rewriting it when the user switches styles, so that the start
// stays the same number. Styles: 0 arabic, 1 lower-case roman, 2 upper-case
// roman, 3 lower-case alphabetic, 4 upper-case alphabetic.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The start field's text t, written in style `from`, rewritten in the
// target kind (lower case). Empty text gives "1", "i" or "a". A numeral that
// is not valid in its style is refused (no value) rather than read as a
// number it does not stand for.
std::optional<QString> VRL_convertNumeralToArabic(const QString& text, int from);
std::optional<QString> VRL_convertNumeralToRoman(const QString& text, int from);
std::optional<QString> VRL_convertNumeralToAlphabetic(const QString& text, int from);
// The field after switching from style `from` to style `to` (upper case for
// 2 and 4); no value when the text cannot be converted.
std::optional<QString> VRL_convertNumeral(const QString& text, int from, int to);

// The counter of a relabelling from a start value: the roman value (styles
// 1, 2), the zero-based alphabetic position (3, 4) or the integer (0). Plain
// digits are read as that number in every style (for the alphabetic styles,
// "1" is "a"). No value for text that is neither.
std::optional<std::int64_t> VRL_relabelStartNumber(int style, const QString& start);
// The numeral of counter n in the style; "" where the style has none (roman
// below 1, alphabetic below 0).
QString VRL_numeralForStyle(int style, std::int64_t n);
