/*
 * Works out, on plain text, what typing, pasting and deleting should change, and leaves applying
 * it to the caller. afterTyping looks at the character just typed and those before it and gives at
 * most one edit, trying quotes, then dashes, then short cuts. linkBefore is a separate question
 * and finds its word through wordStartBefore. The functions for paste and delete judge by the
 * characters on either side. Nothing is remembered between calls, so each keystroke is judged by
 * the text as it then stands.
 */
#include "platform/text/TextSubstitution.h"

#include <QRegularExpression>

#include <algorithm>

namespace plat {

namespace {

struct Quotes
{
    QChar openDouble, closeDouble, openSingle, closeSingle;
};

Quotes quotesFor(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::German:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Bulgarian:
    case QLocale::Icelandic:
    case QLocale::Estonian:
    case QLocale::Lithuanian:
        // The territory overrides the language here: German for Switzerland gets « and », German
        // for Germany „ and “.
        if (locale.territory() == QLocale::Switzerland || locale.territory() == QLocale::Liechtenstein)
            return { QChar(0x00AB), QChar(0x00BB), QChar(0x2039), QChar(0x203A) };
        return { QChar(0x201E), QChar(0x201C), QChar(0x201A), QChar(0x2018) };
    case QLocale::French:
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Spanish:
    case QLocale::Catalan:
    case QLocale::Portuguese:
    case QLocale::Italian:
    case QLocale::Greek:
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        // Leaving the switch leads to the pair at the function's end, so Portuguese for Brazil
        // gets “ and ”, for Portugal « and ».
        if (locale.language() == QLocale::Portuguese && locale.territory() == QLocale::Brazil)
            break;
        return { QChar(0x00AB), QChar(0x00BB), QChar(0x2039), QChar(0x203A) };
    case QLocale::Swedish:
    case QLocale::Finnish:
        return { QChar(0x201D), QChar(0x201D), QChar(0x2019), QChar(0x2019) };
    case QLocale::Dutch:
    case QLocale::Polish:
    case QLocale::Hungarian:
    case QLocale::Romanian:
        return { QChar(0x201E), QChar(0x201D), QChar(0x201A), QChar(0x2019) };
    default:
        break;
    }
    return { QChar(0x201C), QChar(0x201D), QChar(0x2018), QChar(0x2019) };
}

// Whether a quote typed after c opens a quotation.
bool opensAfter(QChar c)
{
    // Null stands for the start of the text: afterTyping passes it when the quote is the first
    // character.
    if (c.isNull() || c.isSpace())
        return true;
    switch (c.unicode()) {
    case '(':
    case '[':
    case '{':
    case '<':
    case '-':
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x201C:
    case 0x201E:
    case 0x00AB:
    case 0x2018:
    case 0x201A:
    case 0x2039:
    case '/':
        return true;
    default:
        return false;
    }
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QList<QPair<QString, QString>> TextSubstitution::defaultReplacements()
{
    return {
        { QStringLiteral("(c)"), QStringLiteral("©") },
        { QStringLiteral("(r)"), QStringLiteral("®") },
        { QStringLiteral("(tm)"), QStringLiteral("™") },
        { QStringLiteral("1/2"), QStringLiteral("½") },
        { QStringLiteral("1/4"), QStringLiteral("¼") },
        { QStringLiteral("3/4"), QStringLiteral("¾") },
        { QStringLiteral("omw"), QStringLiteral("On my way!") },
    };
}

bool TextSubstitution::isWordSeparator(QChar c)
{
    if (c.isSpace())
        return true;
    if (c == u'\'' || c == u'-' || c == QChar(0x2019) || c == u'_' || c == u'/' || c == u'@')
        return false;
    // Brackets are punctuation too, but the ")" of "(c)" must not end the word: the short cut is
    // complete only with it, and the next separator replaces it.
    return c.isPunct() && c != u'(' && c != u')';
}

int TextSubstitution::wordStartBefore(const QString& text, int end)
{
    int i = std::clamp(end, 0, int(text.size()));
    int start = i;
    // Only white space stops the walk, so dots and slashes stay in the word: "see a/b" with end 7
    // gives 4.
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    return start < i ? start : -1;
}

std::optional<TextSubstitution::Edit> TextSubstitution::afterTyping(
    const QString& text, int end, const Settings& settings, const QLocale& locale)
{
    if (end <= 0 || end > text.size())
        return std::nullopt;
    const QChar typed = text.at(end - 1);
    const QChar before = end >= 2 ? text.at(end - 2) : QChar();

    if (settings.smartQuotes && (typed == u'"' || typed == u'\'')) {
        const Quotes q = quotesFor(locale);
        const bool opens = opensAfter(before);
        QChar curly;
        if (typed == u'"')
            curly = opens ? q.openDouble : q.closeDouble;
        else if (!opens && isWordCharacter(before)) {
            // An apostrophe within or after a word, unless it closes a
            // quotation opened before it (where the language's closing
            // quote is no apostrophe).
            const qsizetype open = text.lastIndexOf(q.openSingle, end - 2);
            // German has ‚ and ‘ as its single quotes. In "‚ja'" the opening one is at 0 and no
            // closing one follows it, so the typed quote becomes ‘. After "‚ja‘" the last closing
            // quote lies behind the opening one, so a later apostrophe becomes ’.
            const bool closes = q.closeSingle != QChar(0x2019) && open >= 0
                && text.lastIndexOf(q.closeSingle, end - 2) < open;
            curly = closes ? q.closeSingle : QChar(0x2019);
        } else
            curly = opens ? q.openSingle : q.closeSingle;
        // One call gives one edit: a double quote also separates words, but with smartQuotes on it
        // returns here and replaces no short cut.
        return Edit { end - 1, 1, QString(curly) };
    }

    // "a--" with end 3 gives start 1 and length 2. "a - " with end 4 gives start 2 and length 1,
    // so the blank just typed stays. The character before the first blank must exist and not be
    // blank itself, which leaves a hyphen at the start of a line alone.
    if (settings.smartDashes) {
        // Two hyphens make an em dash (three, once one was made, stay one).
        if (typed == u'-' && before == u'-' && !(end >= 3 && text.at(end - 3) == u'-'))
            return Edit { end - 2, 2, QString(QChar(0x2014)) };
        // A hyphen between blanks is an en dash once the blank after it is typed.
        if (typed == u' ' && before == u'-' && end >= 3 && text.at(end - 3) == u' ' && end >= 4
            && !text.at(end - 4).isSpace())
            return Edit { end - 2, 1, QString(QChar(0x2013)) };
    }

    if (settings.textReplacement && isWordSeparator(typed)) {
        // The longest short cut that ends at the separator and starts a word.
        const int wordEnd = end - 1;
        std::optional<Edit> best;
        for (const auto& [from, to] : settings.replacements) {
            const int n = int(from.size());
            // A later entry must be longer to win, so of two entries with the same short cut the
            // first counts.
            if (n == 0 || n > wordEnd || (best && best->length >= n))
                continue;
            if (QStringView(text).mid(wordEnd - n, n) != from)
                continue;
            // In "11/2 " the entry "1/2" matches at 1, but the digit before it opens nothing, so
            // the text stays as typed.
            const int start = wordEnd - n;
            // A short cut starts a word: at the text's start, after a blank
            // or an opening bracket or quote.
            if (start > 0 && !opensAfter(text.at(start - 1)))
                continue;
            // The separator is outside the edit: "(c) " with end 4 gives start 0 and length 3, and
            // the blank remains after the ©.
            best = Edit { start, n, to };
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

std::optional<TextSubstitution::Link> TextSubstitution::linkBefore(const QString& text, int end)
{
    const int start = wordStartBefore(text, end);
    if (start < 0)
        return std::nullopt;
    QString word = text.mid(start, end - start);
    // Closing punctuation stays out of the address.
    while (!word.isEmpty() && QStringLiteral(".,;:!?)]}>\"'").contains(word.back()))
        word.chop(1);
    static const QRegularExpression web(
        QStringLiteral("^(?:(?:https?|ftp)://[^\\s/$.?#][^\\s]*|www\\.[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+(?:/"
                       "[^\\s]*)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mail(
        QStringLiteral("^(?:mailto:)?[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
    if (web.match(word).hasMatch()) {
        const QString url
            = word.startsWith(u"www.", Qt::CaseInsensitive) ? QStringLiteral("http://") + word : word;
        // The length is that of the word in the text without its closing punctuation, so it can be
        // shorter than the url, which may have gained a scheme.
        return Link { start, int(word.size()), url };
    }
    if (mail.match(word).hasMatch()) {
        // The mail pattern heeds case and lets only a lower-case "mailto:" through, so this test,
        // which heeds case too, cannot add a second one.
        const QString url = word.startsWith(u"mailto:") ? word : QStringLiteral("mailto:") + word;
        return Link { start, int(word.size()), url };
    }
    return std::nullopt;
}

QString TextSubstitution::smartPasteText(const QString& pasted, QChar before, QChar after)
{
    // The test for empty text comes first because front and back need at least one character.
    if (pasted.isEmpty() || pasted.front().isSpace() || pasted.back().isSpace() || pasted.contains(u'\n')
        || pasted.contains(QChar::ParagraphSeparator))
        return pasted;
    QString result = pasted;
    if (!before.isNull() && isWordCharacter(before) && isWordCharacter(pasted.front()))
        result.prepend(u' ');
    else if (!before.isNull()
        && (before == u'.' || before == u',' || before == u';' || before == u':' || before == u'!'
            || before == u'?')
        && isWordCharacter(pasted.front()))
        result.prepend(u' ');
    // Unlike the front, the end gets no blank next to punctuation: "cat" pasted between "a" and
    // "." becomes " cat".
    if (!after.isNull() && isWordCharacter(after) && isWordCharacter(pasted.back()))
        result.append(u' ');
    return result;
}

bool TextSubstitution::smartDeleteTakesBlank(QChar before, QChar after)
{
    // "a [word] b" leaves "a b"; "a [word]." leaves "a.".
    if (before == u' ' && (after == u' ' || (!after.isNull() && after.isPunct())))
        return true;
    // At the start of the text the blank after the word would be left leading. At the end, where
    // after is null, the answer is false and the blank before the word stays.
    return before.isNull() && after == u' ';
}

} // namespace plat
