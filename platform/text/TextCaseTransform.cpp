/*
 * Changes the case of text by the rules of a locale. Upper and lower case go straight to QLocale,
 * while capitalising walks the text one whole character at a time and carries a flag along that
 * tells whether a word is going on. For text in several runs, endsInWord gives that flag for the
 * start of the next piece.
 */
#include "platform/text/TextCaseTransform.h"

#include <QTextBoundaryFinder>

namespace plat {

namespace {

bool inWord(QChar c)
{
    // An apostrophe within a word keeps it one word ("don't" → "Don't").
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing || c == u'\'' || c == QChar(0x2019);
}

} // namespace

QString TextCaseTransform::capitalizedPiece(const QString& piece, bool startsInWord, const QLocale& locale)
{
    QString out;
    out.reserve(piece.size());
    bool wordGoesOn = startsInWord;
    // Whole characters (a letter with its accents, a surrogate pair) at a time.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece);
    qsizetype from = 0;
    for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        const QString g = piece.mid(from, to - from);
        const QChar first = g.front();
        const bool letter = first.isLetterOrNumber() || (first.isHighSurrogate() && g.size() > 1);
        if (letter && !wordGoesOn)
            out += locale.toUpper(g);
        else if (letter)
            out += locale.toLower(g);
        else
            out += g;
        // An apostrophe or a loose accent carries a word on but begins none: in "'tis" the flag
        // stays false and "t" becomes "T", in "don't" it stays true.
        wordGoesOn = letter || (wordGoesOn && inWord(first));
        from = to;
    }
    return out;
}

bool TextCaseTransform::endsInWord(const QString& text)
{
    return !text.isEmpty() && text.back().isLetterOrNumber();
}

QString TextCaseTransform::transformed(const QString& text, Kind kind, const QLocale& locale)
{
    switch (kind) {
    case Kind::Upper:
        return locale.toUpper(text);
    case Kind::Lower:
        return locale.toLower(text);
    case Kind::Capitalize:
        return capitalizedPiece(text, false, locale);
    }
    return text;
}

} // namespace plat
