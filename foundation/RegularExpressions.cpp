/*
 * Compiles patterns with ICU and runs searches and replacements over Qt strings. The constructor
 * either fills m_pattern or records the error, and the matching methods give no result when
 * m_pattern is null. Each search makes its own ICU matcher, so what searches share is the compiled
 * pattern and the process-wide time limit. The free functions that take a pattern string compile
 * it on each call and then go through the same class, as do the address finders at the end.
 */
#include "foundation/RegularExpressions.h"

#include "foundation/Localized.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <atomic>

struct TQRegularExpression::Compiled
{
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// ICU counts this in steps of its match engine, not in a fixed unit of time; 0 means no limit.
// Atomic, so one thread can set it while another searches.
std::atomic<std::int32_t> g_timeLimit { 2000 };

icu::UnicodeString toUnicode(const QString& s)
{
    // Read-only alias of the QString's UTF-16 buffer; valid while `s` lives.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromUnicode(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

std::uint32_t icuFlags(std::uint32_t options)
{
    std::uint32_t flags = 0;
    if (options & TQRegexCaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & TQRegexAllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    if (options & TQRegexIgnoreMetacharacters)
        flags |= UREGEX_LITERAL;
    if (options & TQRegexDotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & TQRegexAnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & TQRegexUseUnixLineSeparators)
        flags |= UREGEX_UNIX_LINES;
    if (options & TQRegexUseUnicodeWordBoundaries)
        flags |= UREGEX_UWORD;
    return flags;
}

// The length is compared with what remains after location, since adding the two could overflow. In
// a text of 5, location 3 allows lengths up to 2, and location 5 allows 0.
bool validRange(const QString& text, TQRange range)
{
    return range.location >= 0 && range.length >= 0 && range.location <= text.size()
        && range.length <= text.size() - range.location;
}

void reportTimeOut(const QString& pattern)
{
    TQLog(QStringLiteral("Regular expression ran out of time and was stopped: %1").arg(pattern.left(200)));
}

} // namespace

TQRegularExpression::TQRegularExpression(const QString& pattern, std::uint32_t options)
    : m_source(pattern)
    , m_options(options)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !compiled) {
        m_error = QStringLiteral("%1 at offset %2")
                      .arg(QString::fromLatin1(u_errorName(status)))
                      .arg(parseError.offset);
        m_errorCode = int(status);
        m_errorOffset = parseError.offset;
        return;
    }
    auto c = std::make_shared<Compiled>();
    c->pattern = std::move(compiled);
    m_pattern = std::move(c);
}

QString TQRegularExpression::errorDescription() const
{
    if (isValid())
        return {};
    const char* what = nullptr;
    switch (UErrorCode(m_errorCode)) {
    case U_REGEX_MISSING_CLOSE_BRACKET:
        what = "A \u201c[\u201d is not closed by a \u201c]\u201d";
        break;
    case U_REGEX_MISMATCHED_PAREN:
        what = "A parenthesis is not matched by another";
        break;
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
        what = "A backslash is followed by a character it cannot stand before";
        break;
    case U_REGEX_BAD_INTERVAL:
    case U_REGEX_MAX_LT_MIN:
        what = "A repeat count in braces is not valid";
        break;
    case U_REGEX_NUMBER_TOO_BIG:
    case U_REGEX_OCTAL_TOO_BIG:
        what = "A number in the expression is too big";
        break;
    case U_REGEX_INVALID_RANGE:
        what = "A range of characters runs backwards";
        break;
    case U_REGEX_PROPERTY_SYNTAX:
        what = "A character property is not written correctly";
        break;
    case U_REGEX_INVALID_BACK_REF:
        what = "A back reference names a group the expression does not have";
        break;
    case U_REGEX_LOOK_BEHIND_LIMIT:
        what = "A look-behind can match text of any length";
        break;
    case U_REGEX_INVALID_FLAG:
        what = "An option flag is not valid";
        break;
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
        what = "A group name is not valid";
        break;
    case U_REGEX_PATTERN_TOO_BIG:
        what = "The expression is too long";
        break;
    case U_REGEX_RULE_SYNTAX:
        what = "A repeat sign (*, + or ?) or another operator stands where it cannot";
        break;
    default:
        what = "The expression is not valid";
        break;
    }
    const QString sentence = TQLocalizedString(QString::fromUtf8(what));
    if (m_errorOffset < 0)
        return sentence + QLatin1Char('.');
    // The engine points just past the character where it noticed the fault
    // (so its offset is that character's number counted from 1), or at the
    // end when the pattern ended too soon.
    if (m_errorOffset >= m_source.size())
        return TQLocalizedString(QStringLiteral("%1, at the end of the expression.")).arg(sentence);
    // An offset of 5 in a longer pattern reads as character 5; 0 is raised to 1, since characters
    // are counted from 1.
    return TQLocalizedString(QStringLiteral("%1, at character %2 of the expression."))
        .arg(sentence)
        .arg(std::max<qint64>(m_errorOffset, 1));
}

int TQRegularExpression::captureCount() const
{
    if (!m_pattern)
        return 0;
    // ICU gives the group count through a matcher, so one is made without any text. For (a)(b(c))
    // it is 3; group 0, the whole match, is not counted.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->pattern->matcher(status));
    if (U_FAILURE(status) || !matcher)
        return 0;
    return matcher->groupCount();
}

void TQRegularExpression::setTimeLimit(std::int32_t steps)
{
    g_timeLimit = std::max<std::int32_t>(0, steps);
}

std::int32_t TQRegularExpression::timeLimit()
{
    return g_timeLimit;
}

int TQRegularExpression::forEachMatch(const QString& text, TQRange range, std::uint32_t matchingOptions,
    const std::function<bool(const Match&)>& visit, bool* timedOut) const
{
    if (timedOut)
        *timedOut = false;
    if (!m_pattern || !validRange(text, range))
        return 0;
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return 0;
    matcher->setTimeLimit(g_timeLimit, status);
    matcher->region(range.location, range.end(), status);
    // Transparent bounds let look-around and \b see text outside the range; anchoring bounds, on
    // unless switched off, let ^ and $ match at its edges.
    matcher->useTransparentBounds(matchingOptions & TQMatchingWithTransparentBounds);
    matcher->useAnchoringBounds(!(matchingOptions & TQMatchingWithoutAnchoringBounds));
    if (U_FAILURE(status))
        return 0;
    const bool anchored = matchingOptions & TQMatchingAnchored;
    int count = 0;
    const int groups = matcher->groupCount();
    for (;;) {
        bool found = false;
        if (anchored) {
            // Anchored: each match must begin where the previous one ended.
            if (count > 0) {
                const int64_t from = matcher->end64(status);
                // A start equal to range.end() goes on, so an empty match there is still reported:
                // a* on "aa" visits "aa", then the empty match at 2.
                if (U_FAILURE(status) || from > range.end())
                    break;
                matcher->region(from, range.end(), status);
            }
            // lookingAt needs a match at the region's start but not up to its end: \d on "12a3"
            // visits 1 and 2, then stops at the a.
            found = matcher->lookingAt(status);
        } else {
            found = matcher->find(status);
        }
        // Tested before the general failure check, as a time-out is also a failure status and
        // would otherwise end the loop unreported. Matches already visited still count.
        if (status == U_REGEX_TIME_OUT) {
            reportTimeOut(m_source);
            if (timedOut)
                *timedOut = true;
            break;
        }
        if (U_FAILURE(status) || !found)
            break;
        Match match;
        match.ranges.reserve(groups + 1);
        for (int g = 0; g <= groups; ++g) {
            const int64_t start = matcher->start64(g, status);
            const int64_t end = matcher->end64(g, status);
            // A group that took no part has start -1; the placeholder range keeps index g equal to
            // the group number. With (a)|(b) on "b", group 1 is such a group.
            if (U_FAILURE(status) || start < 0)
                match.ranges.append(TQRange {});
            else
                match.ranges.append(TQRange { start, end - start });
            // ICU calls do nothing once status holds a failure, so it is cleared for the next
            // group and the next match.
            status = U_ZERO_ERROR;
        }
        ++count;
        if (!visit(match))
            break;
        // An empty match would leave the next start where it is and repeat forever. find() moves
        // past empty matches by itself, so only the anchored case needs this.
        if (anchored && match.range().length == 0)
            break;
    }
    return count;
}

std::optional<TQRegularExpression::Match> TQRegularExpression::firstMatch(
    const QString& text, TQRange range, std::uint32_t matchingOptions, bool* timedOut) const
{
    std::optional<Match> first;
    forEachMatch(
        text, range, matchingOptions,
        [&](const Match& m) {
            // Returning false ends the walk after one match. No result can also mean an invalid
            // pattern, a bad range or a time-out; of these, timedOut reports only the last.
            first = m;
            return false;
        },
        timedOut);
    return first;
}

std::optional<TQRegularExpression::Match> TQRegularExpression::firstMatch(const QString& text) const
{
    return firstMatch(text, TQMakeRange(0, text.size()));
}

std::optional<QString> TQRegularExpression::replaceAll(
    const QString& text, const QString& replacementTemplate, bool* timedOut) const
{
    if (timedOut)
        *timedOut = false;
    if (!m_pattern)
        return std::nullopt;
    const icu::UnicodeString input = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return std::nullopt;
    matcher->setTimeLimit(g_timeLimit, status);
    const icu::UnicodeString replacement(
        reinterpret_cast<const UChar*>(replacementTemplate.utf16()), int32_t(replacementTemplate.size()));
    // The matcher's own replaceAll drops a time-out silently: walk the matches.
    icu::UnicodeString result;
    while (matcher->find(status)) {
        // Copies the text since the previous match, then the template with its groups filled in:
        // (a)(b) with $2$1 turns "xaby" into "xbay". A group the pattern lacks, such as $3 here,
        // is a failure.
        matcher->appendReplacement(result, replacement, status);
        if (U_FAILURE(status))
            return std::nullopt;
    }
    // find() also returns false on failure, so status tells the end of the text from a stop; a
    // stopped replacement yields nothing, not partial text.
    if (status == U_REGEX_TIME_OUT) {
        reportTimeOut(m_source);
        if (timedOut)
            *timedOut = true;
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // With no match at all this copies the whole text, so the caller gets it back unchanged, not
    // nullopt.
    matcher->appendTail(result);
    return fromUnicode(result);
}

QString TQRegularExpression::escapedTemplateForString(const QString& string)
{
    QString out;
    out.reserve(string.size());
    for (QChar c : string) {
        // These two characters are special in a template: $5 becomes \$5 and is then inserted as
        // plain text.
        if (c == QLatin1Char('\\') || c == QLatin1Char('$'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString stringByEscapingRegexOperators(const QString& string)
{
    QString out = string;
    // Backslashes go first: done last, this would also double those added for the others, turning
    // a.b into a\\.b in place of a\.b.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const char c : { '*', '?', '+', '[', ']', '(', ')', '{', '}', '^', '$', '|', '.', '/' })
        out.replace(QLatin1Char(c), QStringLiteral("\\") + QLatin1Char(c));
    return out;
}

unsigned captureCount(const QString& pattern)
{
    return unsigned(TQRegularExpression(pattern).captureCount());
}

std::optional<QString> stringByReplacingOccurrencesOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, std::uint32_t options, const QString& replacementTemplate)
{
    // An empty result stands for an invalid pattern, a bad template or a time-out alike, as
    // timedOut is not asked for.
    return TQRegularExpression(pattern, options).replaceAll(string, replacementTemplate);
}

std::optional<QString> stringByReplacingOccurrencesOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, const QString& replacementTemplate)
{
    return stringByReplacingOccurrencesOfRegularExpressionWithPattern(
        string, pattern, 0, replacementTemplate);
}

TQRange rangeOfRegularExpression(const QString& string, const TQRegularExpression& expression,
    std::uint32_t matchingOptions, TQRange range)
{
    const auto match = expression.firstMatch(string, range, matchingOptions);
    return match ? match->range() : TQRange {};
}

TQRange rangeOfRegularExpression(const QString& string, const TQRegularExpression& expression, TQRange range)
{
    return rangeOfRegularExpression(string, expression, 0, range);
}

TQRange rangeOfRegularExpression(const QString& string, const TQRegularExpression& expression)
{
    return rangeOfRegularExpression(string, expression, 0, TQMakeRange(0, string.size()));
}

TQRange rangeOfRegularExpressionWithPattern(const QString& string, const QString& pattern)
{
    // This 0 is the pattern options; in the overloads that take a compiled expression, the 0 is
    // the matching options.
    return rangeOfRegularExpressionWithPattern(string, pattern, 0);
}

TQRange rangeOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, std::uint32_t options)
{
    return rangeOfRegularExpressionWithPattern(string, pattern, options, TQMakeRange(0, string.size()));
}

TQRange rangeOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, std::uint32_t options, TQRange range)
{
    return rangeOfRegularExpression(string, TQRegularExpression(pattern, options), 0, range);
}

namespace {

// A null string means no match, and isEmailURL depends on that.
QString firstMatchText(const QString& string, const QString& pattern)
{
    const TQRange r = rangeOfRegularExpressionWithPattern(string, pattern);
    if (!r.found())
        return QString();
    return string.mid(r.location, r.length);
}

} // namespace

QString mailToURLString(const QString& string)
{
    if (string.size() < 6)
        return QString();
    // ^ and $ tie the match to the whole string, so an address inside a longer text is not found;
    // a leading mailto: is kept in the result.
    return firstMatchText(
        string, QStringLiteral(R"(^(mailto:)?([a-z0-9_\.-]+)@([\da-z\.-]+)\.([a-z\.]{2,})$)"));
}

bool isEmailURL(const QString& string)
{
    return !mailToURLString(string).isNull();
}

QString URLString(const QString& string)
{
    if (string.size() < 5)
        return QString();
    // A match begins with a scheme and its colon, with www and up to three digits, or with a
    // domain followed by a slash. The last part refuses closing punctuation, so a full stop that
    // ends the sentence is left out, while a balanced pair of parentheses is kept.
    static const QString pattern = QString::fromUtf8(
        R"RX((?i)\b((?:[a-z][\w-]+:(?:/{1,3}|[a-z0-9%])|www\d{0,3}[.]|[a-z0-9.\-]+[.][a-z]{2,4}/)(?:[^\s()<>]+|\(([^\s()<>]+|(\([^\s()<>]+\)))*\))+(?:\(([^\s()<>]+|(\([^\s()<>]+\)))*\)|[^\s`!()\[\]{};:'".,<>?«»“”‘’])))RX");
    return firstMatchText(string, pattern);
}

QString isPotentialURLString(const QString& string)
{
    if (string.size() < 5)
        return QString();
    // Takes one character before the first fitting dot and the run of allowed characters after it:
    // in "ab.cd" the match is "b.cd".
    return firstMatchText(string, QStringLiteral(R"([a-z0-9\-]{1}\.{1}[a-z0-9.\-]+)"));
}
