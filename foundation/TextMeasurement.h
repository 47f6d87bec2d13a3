// The size text takes when laid out in a given width and height (no padding,
// no hyphenation). Callers that want a dimension unbounded pass FLT_MAX.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>
#include <QTextOption>

class QPaintDevice;
class QTextDocument;

// How a text is wrapped so that its layout takes time in proportion to its
// length: at word boundaries, or anywhere when a word of it is longer than
// a line could ever hold (TQ_kLongWord characters). Qt's layout, looking
// for a word's end on every line that the word fills, would otherwise take
// time that grows with the square of the word's length (a minute for one
// word of a megabyte).
inline constexpr int TQ_kLongWord = 1000;
QTextOption::WrapMode TQ_wrapModeForText(const QTextDocument& text);

// Size of the lines of the text that fit in a container of width x height: the
// widest line's glyph width and the bottom of the last line that fits. An
// empty text measures (0, 0). The text is laid out for the paint device when
// one is given (its resolution turns point sizes into lengths), else for the
// screen as text documents are by default.
QSizeF TQ_sizeForWidth(
    const QTextDocument& text, float width, float height, QPaintDevice* layoutDevice = nullptr);
// The plain string with the given character attributes.
QSizeF TQ_sizeForWidth(const QString& string, float width, float height, const QTextCharFormat& attributes);
// The plain string in the font; with no font the result is (0, 0) and a log line.
QSizeF TQ_sizeForWidth(const QString& string, float width, float height, const QFont* font);

// Height of the text laid out at the width, with no height limit.
double heightOfAttributedStringForWidth(const QTextDocument& text, double width);
