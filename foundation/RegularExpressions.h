// Regular expressions in ICU syntax with "$1" replacement templates, on the
// ICU engine. Every match runs under a time limit, so that no pattern and no
// text can hang the program: a match that runs out of time counts as no match.
// Ranges are in UTF-16 code units, as QString indexes are.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "foundation/NotFound.h"

struct TQRange
{
    std::int64_t location = TQNotFound;
    std::int64_t length = 0;

    bool found() const { return location != TQNotFound; }
    std::int64_t end() const { return location + length; }
    friend bool operator==(const TQRange&, const TQRange&) = default;
};

inline TQRange TQMakeRange(std::int64_t location, std::int64_t length)
{
    return TQRange { location, length };
}

// Pattern options.
enum TQRegexOption : std::uint32_t {
    TQRegexCaseInsensitive = 1 << 0,
    TQRegexAllowCommentsAndWhitespace = 1 << 1,
    TQRegexIgnoreMetacharacters = 1 << 2,
    TQRegexDotMatchesLineSeparators = 1 << 3,
    TQRegexAnchorsMatchLines = 1 << 4,
    TQRegexUseUnixLineSeparators = 1 << 5,
    TQRegexUseUnicodeWordBoundaries = 1 << 6,
};

// Matching options.
enum TQMatchingOption : std::uint32_t {
    TQMatchingReportProgress = 1 << 0,
    TQMatchingReportCompletion = 1 << 1,
    TQMatchingAnchored = 1 << 2,
    TQMatchingWithTransparentBounds = 1 << 3,
    TQMatchingWithoutAnchoringBounds = 1 << 4,
};

// A compiled pattern. Copies share the compiled form; it may be used from
// several threads at once.
class TQRegularExpression
{
public:
    explicit TQRegularExpression(const QString& pattern, std::uint32_t options = 0);

    bool isValid() const { return m_pattern != nullptr; }
    QString pattern() const { return m_source; }
    std::uint32_t options() const { return m_options; }
    // The compile error of an invalid pattern, as the engine names it.
    QString errorString() const { return m_error; }
    // The compile error as a sentence a user reads: what is wrong and at
    // which character of the pattern (counting from 1). Empty when valid.
    QString errorDescription() const;
    // Number of capture groups; 0 for an invalid pattern.
    int captureCount() const;

    // The whole match and each capture group (not found for a group that took
    // no part in the match).
    struct Match
    {
        QList<TQRange> ranges;
        TQRange range() const { return ranges.value(0); }
    };

    // First match inside `range` of `text`, if any. Each of these calls
    // that is given `timedOut` sets it to whether the match ran out of time
    // (and so found nothing, or stopped early, whatever the text holds).
    std::optional<Match> firstMatch(const QString& text, TQRange range, std::uint32_t matchingOptions = 0,
        bool* timedOut = nullptr) const;
    std::optional<Match> firstMatch(const QString& text) const;

    // Calls `visit` for each match inside `range`, in order, until it returns
    // false. Returns the number of matches visited.
    int forEachMatch(const QString& text, TQRange range, std::uint32_t matchingOptions,
        const std::function<bool(const Match&)>& visit, bool* timedOut = nullptr) const;

    // Every match in `text` replaced by `replacementTemplate` ($0, $1 ... and
    // backslash escapes). None for an invalid pattern or template, or when the
    // match ran out of time.
    std::optional<QString> replaceAll(
        const QString& text, const QString& replacementTemplate, bool* timedOut = nullptr) const;

    // The template with "$" and "\" escaped, so that it inserts itself literally.
    static QString escapedTemplateForString(const QString& string);

    // Time limit of each match, in steps of the ICU engine (about a millisecond
    // each; 0 means none). Applies to all expressions.
    static void setTimeLimit(std::int32_t steps);
    static std::int32_t timeLimit();

private:
    struct Compiled;
    std::shared_ptr<const Compiled> m_pattern;
    QString m_source;
    QString m_error;
    int m_errorCode = 0;
    qint64 m_errorOffset = -1;
    std::uint32_t m_options = 0;
};

// A pattern that matches `string` literally: backslashes doubled, then each of
// * ? + [ ] ( ) { } ^ $ | . / preceded by a backslash.
QString stringByEscapingRegexOperators(const QString& string);

// Number of capture groups of `pattern`; 0 when it does not compile.
unsigned captureCount(const QString& pattern);

// Every match of `pattern` in `string` replaced by `replacementTemplate`; none
// when the pattern does not compile.
std::optional<QString> stringByReplacingOccurrencesOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, std::uint32_t options, const QString& replacementTemplate);
std::optional<QString> stringByReplacingOccurrencesOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, const QString& replacementTemplate);

// Range of the first match (location TQNotFound and length 0 when none, or
// when the pattern does not compile or the range lies outside the string).
TQRange rangeOfRegularExpression(const QString& string, const TQRegularExpression& expression,
    std::uint32_t matchingOptions, TQRange range);
TQRange rangeOfRegularExpression(const QString& string, const TQRegularExpression& expression, TQRange range);
TQRange rangeOfRegularExpression(const QString& string, const TQRegularExpression& expression);
TQRange rangeOfRegularExpressionWithPattern(const QString& string, const QString& pattern);
TQRange rangeOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, std::uint32_t options);
TQRange rangeOfRegularExpressionWithPattern(
    const QString& string, const QString& pattern, std::uint32_t options, TQRange range);

// Web addresses. Each returns a null QString when nothing is found.
// The receiver when it is an e-mail address (optionally "mailto:..."); case-sensitive.
QString mailToURLString(const QString& string);
bool isEmailURL(const QString& string);
// The first web address in the text.
QString URLString(const QString& string);
// The first text that looks like a name, a dot and a domain.
QString isPotentialURLString(const QString& string);
