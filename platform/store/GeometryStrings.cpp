/*
 * Writes points, sizes, rectangles and ranges as brace strings and reads them back in two ways.
 * The FromString readers are lenient: they collect whatever numbers the text holds and fill up
 * with zeros, so they return a value for any input. The parse readers match the text against a
 * fixed shape and return nothing if it differs. Both find their numbers with numberEnd, so they
 * agree on what a number looks like.
 */
#include "platform/store/GeometryStrings.h"

#include <QLocale>
#include <QStringView>

#include <cmath>
#include <vector>

namespace plat::GeometryStrings {

namespace {

// Uses the fewest digits that read back to the same double, so 0.1 is written as "0.1" and finite
// values survive a round trip. Negative zero equals 0.0, so the assignment drops its sign.
QString num(double v)
{
    if (v == 0.0)
        v = 0.0; // no "-0"
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The numbers are read by hand rather than with a regular expression: a
// pattern is compiled (and its machine code made) in every process that
// reads one, and documents read geometry defaults as they open, batch runs
// included.

bool isDigit(QChar c)
{
    // ASCII digits only; QChar's own test would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r'); // tab, newlines, vertical tab, form feed
}

// The end of the number that starts at `at` ([-+]? then digits with an
// optional point and digits, or a point and digits; then an optional
// exponent), or -1 when none starts there.
qsizetype numberEnd(QStringView s, qsizetype at)
{
    const qsizetype n = s.size();
    qsizetype i = at;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    if (i < n && isDigit(s[i])) {
        while (i < n && isDigit(s[i]))
            ++i;
        // The point needs no digits after it, so "5." is one number.
        if (i < n && s[i] == QLatin1Char('.'))
            ++i;
        while (i < n && isDigit(s[i]))
            ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('.') && isDigit(s[i + 1])) {
        i += 2;
        while (i < n && isDigit(s[i]))
            ++i;
    } else {
        return -1;
    }
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        // A separate index looks ahead, and i moves only once an exponent digit is found: in "2em"
        // the number ends after the 2.
        qsizetype e = i + 1;
        if (e < n && (s[e] == QLatin1Char('-') || s[e] == QLatin1Char('+')))
            ++e;
        if (e < n && isDigit(s[e])) {
            while (e < n && isDigit(s[e]))
                ++e;
            i = e;
        }
    }
    return i;
}

// Steps over characters that start no number: "{10, 20}" gives 10 and 20, and "{5}" with two
// wanted gives 5 and 0.
std::vector<double> numbersIn(const QString& text, int wanted)
{
    std::vector<double> out;
    const QStringView s(text);
    for (qsizetype i = 0; i < s.size() && int(out.size()) < wanted;) {
        const qsizetype end = numberEnd(s, i);
        if (end < 0) {
            ++i;
            continue;
        }
        const double v = s.sliced(i, end - i).toDouble();
        // A number too large for a double becomes 0 but keeps its place, so the ones after it do
        // not shift.
        out.push_back(std::isfinite(v) ? v : 0.0);
        i = end;
    }
    // Callers index the result without checking its size and rely on this padding.
    out.resize(std::size_t(wanted), 0.0);
    return out;
}

// Strict structure: "{N,N}" or "{{N,N},{N,N}}" where N is a number, blanks
// allowed around every token.
std::optional<std::vector<double>> parseStrict(const QString& text, bool rect)
{
    const QStringView shape = rect ? u"{{N,N},{N,N}}" : u"{N,N}";
    const QStringView s(text);
    std::vector<double> out;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < s.size() && isBlank(s[i]))
            ++i;
    };
    // The shape is walked one character at a time: N consumes a whole number, a brace or comma
    // must match itself. Success therefore yields exactly two numbers, or four for a rectangle.
    for (const QChar token : shape) {
        skipBlanks();
        if (token == QLatin1Char('N')) {
            const qsizetype end = numberEnd(s, i);
            if (end < 0)
                return std::nullopt;
            bool ok = false;
            const double v = s.sliced(i, end - i).toDouble(&ok);
            // Overflow is a failure here, where numbersIn would put 0.
            if (!ok || !std::isfinite(v))
                return std::nullopt;
            out.push_back(v);
            i = end;
        } else {
            if (i >= s.size() || s[i] != token)
                return std::nullopt;
            ++i;
        }
    }
    skipBlanks();
    // Text left over after the last brace, as in "{1,2}x", fails the match.
    if (i != s.size())
        return std::nullopt;
    return out;
}

// Negative and non-finite values become 0 and fractions are cut, so 3.7 gives 3. The cap comes
// before the cast because converting a double outside the range of qint64 is undefined.
qint64 toCount(double v)
{
    if (!std::isfinite(v) || v < 0)
        return 0;
    if (v > 9.0e18)
        return qint64(9.0e18);
    return qint64(v);
}

} // namespace

QString stringFromPoint(const QPointF& p)
{
    return QStringLiteral("{%1, %2}").arg(num(p.x()), num(p.y()));
}

QString stringFromSize(const QSizeF& s)
{
    return QStringLiteral("{%1, %2}").arg(num(s.width()), num(s.height()));
}

QString stringFromRect(const QRectF& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()));
}

QString stringFromRange(StringRange r)
{
    return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
}

QPointF pointFromString(const QString& s)
{
    const auto v = numbersIn(s, 2);
    return { v[0], v[1] };
}

QSizeF sizeFromString(const QString& s)
{
    const auto v = numbersIn(s, 2);
    return { v[0], v[1] };
}

QRectF rectFromString(const QString& s)
{
    const auto v = numbersIn(s, 4);
    return { v[0], v[1], v[2], v[3] };
}

// Lenient about sign too: "{-1, 5}" gives location 0 and length 5.
StringRange rangeFromString(const QString& s)
{
    const auto v = numbersIn(s, 2);
    return { toCount(v[0]), toCount(v[1]) };
}

std::optional<QPointF> parsePoint(const QString& s)
{
    const auto v = parseStrict(s, false);
    if (!v)
        return std::nullopt;
    return QPointF((*v)[0], (*v)[1]);
}

std::optional<QSizeF> parseSize(const QString& s)
{
    const auto v = parseStrict(s, false);
    if (!v)
        return std::nullopt;
    return QSizeF((*v)[0], (*v)[1]);
}

std::optional<QRectF> parseRect(const QString& s)
{
    const auto v = parseStrict(s, true);
    if (!v)
        return std::nullopt;
    return QRectF((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

std::optional<StringRange> parseRange(const QString& s)
{
    const auto v = parseStrict(s, false);
    // Checked before toCount, which would quietly turn -1 into 0 and 1.5 into 1. "{2.0, 3}"
    // passes, since only the value has to be whole.
    if (!v || (*v)[0] < 0 || (*v)[1] < 0 || (*v)[0] != std::floor((*v)[0]) || (*v)[1] != std::floor((*v)[1]))
        return std::nullopt;
    return StringRange { toCount((*v)[0]), toCount((*v)[1]) };
}

} // namespace plat::GeometryStrings
