// Substitutions while typing, smart paste, and case transformations by the
// rules of a language.
#include "platform/text/TextSubstitution.h"
#include "platform/text/TextCaseTransform.h"

#include <gtest/gtest.h>

namespace {

using plat::TextCaseTransform;
using plat::TextSubstitution;

// The text after typing `keys` one character at a time, each followed by
// the substitution it triggers, as a text view applies them.
QString typeInto(const QString& keys, const TextSubstitution::Settings& settings, const QLocale& locale)
{
    QString text;
    for (const QChar key : keys) {
        text += key;
        // The caret is at the end after each key, so the position is the length, and the edit's
        // range counts the key just typed. The result goes back into text, where later keys meet
        // it: in "d --- e" the second hyphen makes —, and the third then follows a dash and stays
        // a hyphen.
        if (auto edit = TextSubstitution::afterTyping(text, int(text.size()), settings, locale))
            text.replace(edit->start, edit->length, edit->text);
    }
    return text;
}

TEST(TextSubstitution, ChangesWhatIsTypedAsEachSwitchSays)
{
    struct Case
    {
        const char* locale;
        QString keys;
        QString expected;
        // A row that stops early keeps these defaults, so the last three rows name the switches
        // only up to the one they turn off.
        bool quotes = true, dashes = true, replacement = true;
    };
    // A quote at the start or after a blank, bracket or hyphen opens; after other text it closes,
    // which also gives the apostrophe in it’s. The locale picks the shapes. A single hyphen
    // changes only between blanks, and (c) right after a letter stays as typed.
    const Case cases[] = {
        { "en_US", QStringLiteral("\"Hi,\" she said. 'Yes' it's (ok)"),
            QStringLiteral("“Hi,” she said. ‘Yes’ it’s (ok)") },
        { "en_US", QStringLiteral("(\"x\") -'y'"), QStringLiteral("(“x”) -‘y’") },
        { "de_DE", QStringLiteral("Er sagte \"ja\" und 'nein'"), QStringLiteral("Er sagte „ja“ und ‚nein‘") },
        { "fr_FR", QStringLiteral("\"oui\""), QStringLiteral("«oui»") },
        { "en_US", QStringLiteral("a--b and c - d --- e"), QStringLiteral("a—b and c – d —- e") },
        { "en_US", QStringLiteral("(c) 2024 x(c) 1/2 (tm)."), QStringLiteral("© 2024 x(c) ½ ™.") },
        { "en_US", QStringLiteral("omw now"), QStringLiteral("On my way! now") },
        // Each switch off keeps what it would change.
        { "en_US", QStringLiteral("\"a\" --"), QStringLiteral("\"a\" —"), false },
        { "en_US", QStringLiteral("\"a\" --"), QStringLiteral("“a” --"), true, false },
        { "en_US", QStringLiteral("(c) "), QStringLiteral("(c) "), true, true, false },
    };
    for (const Case& c : cases) {
        TextSubstitution::Settings settings;
        settings.smartQuotes = c.quotes;
        settings.smartDashes = c.dashes;
        settings.textReplacement = c.replacement;
        EXPECT_EQ(typeInto(c.keys, settings, QLocale(QLatin1String(c.locale))), c.expected)
            << c.locale << " " << c.keys.toStdString();
    }
}

TEST(TextSubstitution, FindsLinksAndPastesWithTheBlanksAWordNeeds)
{
    struct LinkCase
    {
        QString text; // the separator just typed is the last character
        QString url; // empty: no link
    };
    const LinkCase links[] = {
        { QStringLiteral("see https://example.com/a?b=1 "), QStringLiteral("https://example.com/a?b=1") },
        { QStringLiteral("at www.example.org."), QStringLiteral("http://www.example.org") },
        { QStringLiteral("write to info@example.com,"), QStringLiteral("mailto:info@example.com") },
        { QStringLiteral("(see https://example.com) "), QStringLiteral("https://example.com") },
        { QStringLiteral("no link here "), QStringLiteral("") },
        { QStringLiteral("www.x "), QStringLiteral("") },
    };
    for (const LinkCase& c : links) {
        // The position is that of the separator, the last character, and the link is looked for in
        // front of it.
        const auto link = TextSubstitution::linkBefore(c.text, int(c.text.size()) - 1);
        EXPECT_EQ(link ? link->url : QString(), c.url) << c.text.toStdString();
    }
    // "at " takes 3 characters and the address 15, so the full stop is at 18.
    const auto link = TextSubstitution::linkBefore(QStringLiteral("at www.example.org."), 18);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->start, 3);
    EXPECT_EQ(link->length, 15);

    struct PasteCase
    {
        QString pasted;
        // A null QChar means there is no neighbour, as at the start or end of the text.
        QChar before, after;
        QString expected;
    };
    // A blank is added only on a side with a neighbour that is not blank, so after a full stop one
    // goes in front. Text that brings its own blank, or has more than one line, is pasted as it
    // is.
    const PasteCase pastes[] = {
        { QStringLiteral("word"), u'a', u'b', QStringLiteral(" word ") },
        { QStringLiteral("word"), u' ', u' ', QStringLiteral("word") },
        { QStringLiteral("word"), QChar(), QChar(), QStringLiteral("word") },
        { QStringLiteral("word"), u'.', QChar(), QStringLiteral(" word") },
        { QStringLiteral(" word"), u'a', u'b', QStringLiteral(" word") },
        { QStringLiteral("two\nlines"), u'a', u'b', QStringLiteral("two\nlines") },
    };
    for (const PasteCase& c : pastes)
        EXPECT_EQ(TextSubstitution::smartPasteText(c.pasted, c.before, c.after), c.expected)
            << c.pasted.toStdString();
    // With the word gone, two blanks would meet, or a blank would stand before the full stop, so
    // one goes too. After a letter the blank that follows is still needed.
    EXPECT_TRUE(TextSubstitution::smartDeleteTakesBlank(u' ', u' '));
    EXPECT_TRUE(TextSubstitution::smartDeleteTakesBlank(u' ', u'.'));
    EXPECT_FALSE(TextSubstitution::smartDeleteTakesBlank(u'a', u' '));
}

TEST(TextCaseTransform, FollowsTheRulesOfTheLanguage)
{
    using Kind = TextCaseTransform::Kind;
    struct Case
    {
        const char* locale;
        Kind kind;
        QString in, out;
    };
    // The language decides the pairs: Turkish i becomes İ and ı becomes I, while English turns i
    // into I. ß becomes SS, so the result can be longer than the input. Capitalizing also makes
    // the rest of a word small; a hyphen starts a new word and an apostrophe does not. In the last
    // row the combining accent stays on its E, and 𝐚, two QChars with no capital form, still
    // counts as the first letter, so bc stays small.
    const Case cases[] = {
        { "de_DE", Kind::Upper, QStringLiteral("Straße"), QStringLiteral("STRASSE") },
        { "de_DE", Kind::Lower, QStringLiteral("GRÜN"), QStringLiteral("grün") },
        { "tr_TR", Kind::Upper, QStringLiteral("istanbul ılık"), QStringLiteral("İSTANBUL ILIK") },
        { "tr_TR", Kind::Lower, QStringLiteral("ISPARTA İZMİR"), QStringLiteral("ısparta izmir") },
        { "tr_TR", Kind::Capitalize, QStringLiteral("izmir ılık"), QStringLiteral("İzmir Ilık") },
        { "en_US", Kind::Upper, QStringLiteral("istanbul"), QStringLiteral("ISTANBUL") },
        { "en_US", Kind::Lower, QStringLiteral("ISPARTA"), QStringLiteral("isparta") },
        { "en_US", Kind::Capitalize, QStringLiteral("hello wORLD, don't stop-now"),
            QStringLiteral("Hello World, Don't Stop-Now") },
        { "el_GR", Kind::Upper, QStringLiteral("αβγ"), QStringLiteral("ΑΒΓ") },
        { "en_US", Kind::Capitalize, QStringLiteral("e\u0301cole 𝐚bc"), QStringLiteral("E\u0301cole 𝐚bc") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextCaseTransform::transformed(c.in, c.kind, QLocale(QLatin1String(c.locale))), c.out)
            << c.locale << " " << c.in.toStdString();
    // A piece that continues a word keeps its first letter small.
    EXPECT_EQ(TextCaseTransform::capitalizedPiece(QStringLiteral("LLO world"), true, QLocale::c()),
        QStringLiteral("llo World"));
}

} // namespace
