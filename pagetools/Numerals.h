// Page numerals of the relabel popover: rewriting the start value when the
// user switches styles, so that the start stays the same number (the
// relabelling itself reads it: PDFVarnelDocument::relabelSelectedPages).
// Styles: 0 arabic, 1 lower-case roman, 2 upper-case roman, 3 lower-case
// alphabetic, 4 upper-case alphabetic.
#pragma once

#include <QString>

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
