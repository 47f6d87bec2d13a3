// Page numerals (Roman and alphabetic), digit-aware comparison and UUID strings.
#pragma once

#include <QString>
#include <cstdint>

// What the numeral readers return for text that is not a numeral of their kind.
inline constexpr std::int64_t TQNotANumeral = 2147483647;

// Lower-case Roman numeral; 0 and negative values give "".
QString TQ_romanNumeralForInteger(std::int64_t value);
// Value of a Roman numeral in either case (the form is not validated: "iiii"
// is 4); TQNotANumeral for other text; "" is 0.
std::int64_t TQ_integerForRomanNumeral(const QString& numeral);

// Lower-case letters for a zero-based index (bijective base 26: 0 a, 25 z,
// 26 aa); a negative index gives "".
QString TQ_alphabeticNumeralForInteger(std::int64_t index);
// One-based (a 1, aa 27) or zero-based value of letters; TQNotANumeral for
// text holding anything but letters or too long to be counted; "" is 0.
std::int64_t TQ_integerForAlphabeticNumeral(const QString& numeral, bool oneBased);

QString TQ_alphabeticNumeralForRomanNumeral(const QString& roman);
QString TQ_romaNumeralForAlphabeticNumeral(const QString& alphabetic);

// Natural order: runs of digits compare by value; case, width and composition
// are ignored, diacritics and punctuation count. Negative, 0 or positive.
int TQ_compareWithDigitsAsNumber(const QString& a, const QString& b);

// A new random UUID in upper-case 8-4-4-4-12 form.
QString TQ_UUIDString();
