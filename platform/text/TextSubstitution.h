// What a text view changes while the user types, each switched on its own:
// smart quotes (straight quotes become the language's curly ones), smart
// dashes (two hyphens become an em dash, a hyphen between blanks an en dash),
// text replacement (a short cut such as "(c)" becomes "©" once the word
// ends) and smart links (a web or mail address typed becomes a link once it
// ends). Also smart copy and paste: a word pasted between words takes the
// blanks it needs. Pure functions on plain text, any thread.
#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>

#include <optional>

namespace plat {

class TextSubstitution
{
public:
    struct Settings
    {
        bool smartQuotes = true;
        bool smartDashes = true;
        bool textReplacement = true;
        QList<QPair<QString, QString>> replacements = defaultReplacements();
    };

    // Replace `length` characters at `start` with `text`.
    struct Edit
    {
        int start = 0;
        int length = 0;
        QString text;
        bool operator==(const Edit&) const = default;
    };

    // A web or mail address at `start`, `length` long, and where it leads.
    struct Link
    {
        int start = 0;
        int length = 0;
        QString url;
        bool operator==(const Link&) const = default;
    };

    // The short cuts replaced out of the box.
    static QList<QPair<QString, QString>> defaultReplacements();

    // The change after one character was typed: `text` holds it, and `end`
    // is the position right after it. Quotes for the language of `locale`.
    static std::optional<Edit> afterTyping(
        const QString& text, int end, const Settings& settings, const QLocale& locale = QLocale());

    // The address that ends right before position `end` of text, where
    // `end` is a word separator just typed; none when there is none.
    static std::optional<Link> linkBefore(const QString& text, int end);

    // The word that ends right before position `end` (a separator just
    // typed): its start, or -1 when no letter precedes.
    static int wordStartBefore(const QString& text, int end);

    // Whether the character ends a word while typing (blank, line end or
    // punctuation other than an apostrophe or hyphen).
    static bool isWordSeparator(QChar c);

    // Smart paste: `pasted` as it goes between `before` and `after` (the
    // characters around the insertion point, null at the text's ends): a
    // blank is added on the side that touches a word. Pasted text that
    // begins or ends with a blank, or holds a line break, is kept as it is.
    static QString smartPasteText(const QString& pasted, QChar before, QChar after);
    // Smart delete: the characters around a deleted word: true when one of
    // the two blanks that were around it should go too.
    static bool smartDeleteTakesBlank(QChar before, QChar after);
};

} // namespace plat
