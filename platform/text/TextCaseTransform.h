// Upper case, lower case and capitalised text by the rules of a language:
// German "ß" becomes "SS" in upper case, Turkish and Azerbaijani keep the
// dotted and the dotless i apart ("i" → "İ", "I" → "ı"). Capitalising puts
// the first letter of every word in upper case and the others in lower
// case. Any thread.
#pragma once

#include <QLocale>
#include <QString>

namespace plat {

class TextCaseTransform
{
public:
    enum class Kind { Upper, Lower, Capitalize };

    static QString transformed(const QString& text, Kind kind, const QLocale& locale = QLocale());

    // Capitalising a text given in pieces (runs of one style): whether the
    // piece starts in a word (the character before it was a letter or a
    // digit) decides its first letter.
    static QString capitalizedPiece(const QString& piece, bool startsInWord, const QLocale& locale);
    // Whether a piece that follows `text` starts in a word.
    static bool endsInWord(const QString& text);
};

} // namespace plat
