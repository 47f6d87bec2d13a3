/*
 * Checks free functions on strings: Roman and letter numerals, natural comparison, regular
 * expressions, and recognition of web and mail addresses. Many cases are tables of input and
 * expected result, and letter numerals are also run there and back. Failure has its own form for
 * each kind: TQNotANumeral for an unreadable numeral, a default TQRange for no match, nullopt for
 * a failed replacement, a null string for no address. The default locale and the regular
 * expression time limit are shared by the whole process, so the tests that change them put them
 * back.
 */
#include "foundation/StringExtensions.h"
#include "foundation/RegularExpressions.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>

TEST(Numerals, Roman)
{
    // Thousands simply repeat m, so 4000 is "mmmm"; zero and negatives have no numeral and give an
    // empty string.
    const std::pair<std::int64_t, const char*> written[]
        = { { 1, "i" }, { 4, "iv" }, { 9, "ix" }, { 14, "xiv" }, { 40, "xl" }, { 90, "xc" }, { 400, "cd" },
              { 1999, "mcmxcix" }, { 4000, "mmmm" }, { 0, "" }, { -5, "" } };
    for (const auto& [n, text] : written)
        EXPECT_EQ(TQ_romanNumeralForInteger(n), QLatin1String(text)) << n;
    // Repeating m for this value would take about 9.2e15 letters, so large numbers have to be
    // turned away.
    EXPECT_TRUE(TQ_romanNumeralForInteger(std::numeric_limits<std::int64_t>::max()).isEmpty());

    // Reading is more lenient than writing: a smaller value before a larger one is subtracted, so
    // "im" is 1000 - 1 = 999, and "iiii" adds up to 4. Empty reads as 0, not as TQNotANumeral.
    const std::pair<const char*, std::int64_t> read[]
        = { { "MCMXCIX", 1999 }, { "mcmxcix", 1999 }, { "iiii", 4 }, { "im", 999 }, { "xix", 19 }, { "", 0 },
              { "x1", TQNotANumeral }, { "abc", TQNotANumeral } };
    for (const auto& [text, n] : read)
        EXPECT_EQ(TQ_integerForRomanNumeral(QString::fromUtf8(text)), n) << text;
}

TEST(Numerals, Alphabetic)
{
    // Writing counts from zero and has no zero digit: after "z" (25) comes "aa" (26), and the last
    // two-letter numeral is 26 + 676 - 1 = 701, "zz".
    const std::pair<std::int64_t, const char*> written[] = { { 0, "a" }, { 25, "z" }, { 26, "aa" },
        { 27, "ab" }, { 51, "az" }, { 52, "ba" }, { 701, "zz" }, { 702, "aaa" }, { -1, "" } };
    for (const auto& [n, text] : written)
        EXPECT_EQ(TQ_alphabeticNumeralForInteger(n), QLatin1String(text)) << n;

    // The flag chooses counting from one: "AZ" is 1 * 26 + 26 = 52, or 51 from zero. Case does not
    // matter.
    EXPECT_EQ(TQ_integerForAlphabeticNumeral("AZ", true), 52);
    EXPECT_EQ(TQ_integerForAlphabeticNumeral("AZ", false), 51);
    EXPECT_EQ(TQ_integerForAlphabeticNumeral("zz", true), 702);
    EXPECT_EQ(TQ_integerForAlphabeticNumeral("", true), 0);
    EXPECT_EQ(TQ_integerForAlphabeticNumeral("", false), 0);
    EXPECT_EQ(TQ_integerForAlphabeticNumeral("a1", true), TQNotANumeral);
    // A letter outside a..z counts its code - 96 like any other.
    EXPECT_EQ(TQ_integerForAlphabeticNumeral(QString::fromUtf8("é"), true), 0xE9 - 96);
    // Too long to count: not a numeral, never a wrapped-around number.
    EXPECT_EQ(TQ_integerForAlphabeticNumeral(QString(40, QLatin1Char('z')), true), TQNotANumeral);

    // The range reaches four letters: numerals of one to three letters cover 26 + 676 + 17576 =
    // 18278 numbers, 0 to 18277.
    for (std::int64_t n = 0; n < 20000; ++n) {
        const QString letters = TQ_alphabeticNumeralForInteger(n);
        ASSERT_EQ(TQ_integerForAlphabeticNumeral(letters, false), n);
        ASSERT_EQ(TQ_integerForAlphabeticNumeral(letters, true), n + 1);
    }
}

TEST(Numerals, Conversions)
{
    // Both numerals count from one here, so x = 10 is the tenth letter, j.
    EXPECT_EQ(TQ_alphabeticNumeralForRomanNumeral("x"), "j");
    EXPECT_EQ(TQ_alphabeticNumeralForRomanNumeral("iii"), "c");
    EXPECT_EQ(TQ_alphabeticNumeralForRomanNumeral(""), "b");
    EXPECT_EQ(TQ_alphabeticNumeralForRomanNumeral("abc"), "");
    EXPECT_EQ(TQ_romaNumeralForAlphabeticNumeral("c"), "iii");
    EXPECT_EQ(TQ_romaNumeralForAlphabeticNumeral("aa"), "xxvii");
    EXPECT_EQ(TQ_romaNumeralForAlphabeticNumeral("a1"), "");
}

TEST(Strings, NaturalComparison)
{
    // setDefault acts on the whole process. The checks below are all EXPECT, which do not leave
    // the test, so the restore at the end is reached; a failing ASSERT would skip it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Digit runs compare as numbers; character by character, "10" would sort before "2".
    EXPECT_LT(TQ_compareWithDigitsAsNumber("Page 2", "page 10"), 0);
    EXPECT_GT(TQ_compareWithDigitsAsNumber("page 10", "Page 2"), 0);
    EXPECT_EQ(TQ_compareWithDigitsAsNumber("file", "FILE"), 0);
    // A letter with a combining accent equals its precomposed form, yet the accent itself still
    // counts, as "resume" against "résumé" shows.
    EXPECT_EQ(TQ_compareWithDigitsAsNumber(QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9")), 0);
    EXPECT_EQ(TQ_compareWithDigitsAsNumber(QString::fromUtf8("ＡＢ"), "ab"), 0); // width-insensitive
    EXPECT_NE(TQ_compareWithDigitsAsNumber("resume", QString::fromUtf8("résumé")), 0);
    EXPECT_NE(TQ_compareWithDigitsAsNumber("a-b", "ab"), 0);
    EXPECT_LT(TQ_compareWithDigitsAsNumber("x9.pdf", "x010.pdf"), 0);
    QLocale::setDefault(saved);
}

TEST(Strings, UUID)
{
    const QString a = TQ_UUIDString(), b = TQ_UUIDString();
    EXPECT_NE(a, b);
    // QUuid::toString gives lower case in braces by default, which this pattern refuses.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(a)
                    .hasMatch());
}

TEST(RegularExpressions, EscapingAndCaptures)
{
    const QString text = QStringLiteral("(1+1)*2");
    const QString pattern = stringByEscapingRegexOperators(text);
    EXPECT_EQ(rangeOfRegularExpressionWithPattern(QStringLiteral("is (1+1)*2?"), pattern), TQMakeRange(3, 7));
    // Unescaped, the expression would match here: (1+1)* takes 1111 and 2 follows.
    EXPECT_EQ(rangeOfRegularExpressionWithPattern(QStringLiteral("11112"), pattern).location, TQNotFound);
    EXPECT_EQ(stringByEscapingRegexOperators("a.b"), "a\\.b");
    EXPECT_EQ(stringByEscapingRegexOperators("a\\b/c"), "a\\\\b\\/c");
    const QString all = QStringLiteral("\\*?+[](){}^$|./");
    EXPECT_EQ(rangeOfRegularExpressionWithPattern(all, stringByEscapingRegexOperators(all)),
        TQMakeRange(0, all.size()));

    // Nested groups count too; (?:...) does not capture, and a pattern that does not compile gives
    // 0.
    EXPECT_EQ(captureCount("(a)(b(c))"), 3u);
    EXPECT_EQ(captureCount("(?:a)b"), 0u);
    EXPECT_EQ(captureCount("(unclosed"), 0u);
}

TEST(RegularExpressions, ReplacementAndRanges)
{
    EXPECT_EQ(stringByReplacingOccurrencesOfRegularExpressionWithPattern(
                  "Chapter 12, chapter 3", "chapter (\\d+)", TQRegexCaseInsensitive, "§$1"),
        QString::fromUtf8("§12, §3"));
    EXPECT_EQ(stringByReplacingOccurrencesOfRegularExpressionWithPattern("a.b", "\\.", "\\$"), "a$b");
    // nullopt marks a bad pattern and stays distinct from an empty string, which is the proper
    // result for empty text.
    EXPECT_EQ(stringByReplacingOccurrencesOfRegularExpressionWithPattern("abc", "[", "x"), std::nullopt);
    EXPECT_EQ(stringByReplacingOccurrencesOfRegularExpressionWithPattern("", "x", "y"), "");

    const QString text = QStringLiteral("one two three two");
    const TQRegularExpression two("two");
    EXPECT_EQ(rangeOfRegularExpression(text, two), TQMakeRange(4, 3));
    // A range is location and length: 5 to 16 holds the second "two" at 14, while a length of 9
    // ends at 13 and leaves it out.
    EXPECT_EQ(rangeOfRegularExpression(text, two, TQMakeRange(5, 12)), TQMakeRange(14, 3));
    EXPECT_EQ(rangeOfRegularExpression(text, two, TQMakeRange(5, 9)).location, TQNotFound);
    EXPECT_EQ(
        rangeOfRegularExpression(text, two, TQMatchingAnchored, TQMakeRange(0, 17)).location, TQNotFound);
    EXPECT_EQ(rangeOfRegularExpression(text, two, TQMatchingAnchored, TQMakeRange(4, 13)), TQMakeRange(4, 3));
    // A range beyond the text and a bad pattern both give not found.
    EXPECT_EQ(rangeOfRegularExpression(text, two, TQMakeRange(10, 50)), TQRange {});
    EXPECT_EQ(rangeOfRegularExpressionWithPattern(text, "(", 0), TQRange {});
    EXPECT_EQ(rangeOfRegularExpressionWithPattern("ONE", "one", TQRegexCaseInsensitive), TQMakeRange(0, 3));

    const TQRegularExpression groups("(\\w)(\\d)?");
    const auto match = groups.firstMatch("ab1");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->ranges.size(), 3);
    // Range 0 is the whole match, "a"; the optional second group took no part, so its range is
    // present but not found.
    EXPECT_FALSE(match->ranges[2].found());
    int count = 0;
    // The callback returns whether to go on. "a" and "b1" make two matches; the cap of 10 stops a
    // walk that fails to advance.
    groups.forEachMatch(
        "ab1", TQMakeRange(0, 3), 0, [&](const TQRegularExpression::Match&) { return ++count < 10; });
    EXPECT_EQ(count, 2);
}

// A pattern that does not compile is described in words: what is wrong and
// where, never by the engine's code.
TEST(RegularExpressions, ErrorsAreDescribedInWords)
{
    const struct
    {
        const char* pattern;
        const char* description;
    } cases[] = {
        { "ab[c", "A \u201c[\u201d is not closed by a \u201c]\u201d, at the end of the expression." },
        { "(ab", "A parenthesis is not matched by another, at the end of the expression." },
        { "ab)c", "A parenthesis is not matched by another, at character 3 of the expression." },
        { "*a",
            "A repeat sign (*, + or ?) or another operator stands where it cannot, at character 1 of the "
            "expression." },
        { "a{3,1}", "A repeat count in braces is not valid, at the end of the expression." },
        { "[z-a]", "A range of characters runs backwards, at character 4 of the expression." },
    };
    // Positions are counted from one: the ")" at index 2 of "ab)c" is character 3.
    for (const auto& c : cases) {
        const TQRegularExpression expression(QString::fromUtf8(c.pattern));
        ASSERT_FALSE(expression.isValid()) << c.pattern;
        EXPECT_EQ(expression.errorDescription(), QString::fromUtf8(c.description))
            << c.pattern << ": " << expression.errorString().toStdString();
    }
    EXPECT_TRUE(TQRegularExpression(QStringLiteral("a(b)")).errorDescription().isEmpty());
}

TEST(RegularExpressions, RunawayPatternStopsInTime)
{
    const std::int32_t saved = TQRegularExpression::timeLimit();
    TQRegularExpression::setTimeLimit(50);
    // The final ! keeps $ from matching, so (a+)+ backtracks through the ways to split 40 letters
    // into runs, 2^39 of them from the first letter alone.
    const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(rangeOfRegularExpressionWithPattern(text, "(a+)+$"), TQRange {});
    EXPECT_EQ(stringByReplacingOccurrencesOfRegularExpressionWithPattern(text, "(a+)+$", "x"), std::nullopt);
    // A caller may tell a match that ran out of time from no match.
    const TQRegularExpression runaway(QStringLiteral("(a+)+$"));
    bool timedOut = false;
    EXPECT_FALSE(runaway.firstMatch(text, TQMakeRange(0, text.size()), 0, &timedOut));
    EXPECT_TRUE(timedOut);
    timedOut = false;
    EXPECT_EQ(runaway.replaceAll(text, QStringLiteral("x"), &timedOut), std::nullopt);
    EXPECT_TRUE(timedOut);
    // The flag goes in as true, so the call has to clear it, not merely leave it alone.
    EXPECT_FALSE(runaway.firstMatch(QStringLiteral("aab"), TQMakeRange(0, 3), 0, &timedOut));
    EXPECT_FALSE(timedOut) << "no match in time is no time-out";
    EXPECT_EQ(runaway.replaceAll(QStringLiteral("baa"), QStringLiteral("x"), &timedOut), "bx");
    EXPECT_FALSE(timedOut);
    EXPECT_LT(timer.elapsed(), 5000);
    TQRegularExpression::setTimeLimit(saved);
}

TEST(URLs, Recognition)
{
    EXPECT_EQ(mailToURLString("mailto:jane.doe@example.org"), "mailto:jane.doe@example.org");
    EXPECT_EQ(mailToURLString("jane.doe@example.org"), "jane.doe@example.org");
    // A capital letter is refused, and so is a last part of a single letter.
    EXPECT_TRUE(mailToURLString("Jane.doe@example.org").isNull());
    EXPECT_TRUE(mailToURLString("jane@example.o").isNull());
    EXPECT_TRUE(mailToURLString("a@b.c").isNull());
    EXPECT_TRUE(isEmailURL("x@ab.cd"));
    // isEmailURL wants the whole string to be an address, not just to contain one.
    EXPECT_FALSE(isEmailURL("see x@ab.cd"));

    // Closing punctuation is left out, but a bracket that is part of the address is kept.
    EXPECT_EQ(URLString("Visit www.example.com."), "www.example.com");
    EXPECT_EQ(URLString("See http://example.com/a_(b) now"), "http://example.com/a_(b)");
    EXPECT_EQ(URLString(QString::fromUtf8("«https://example.org/x»")), "https://example.org/x");
    EXPECT_TRUE(URLString("www.").isNull());
    EXPECT_TRUE(URLString("nothing here").isNull());

    // The result is a hint, not the address: one letter before the dot, then the dot and "com".
    EXPECT_EQ(isPotentialURLString("see example.com now"), "e.com");
    EXPECT_TRUE(isPotentialURLString("a.b").isNull());
    EXPECT_TRUE(isPotentialURLString("no dots").isNull());
}
