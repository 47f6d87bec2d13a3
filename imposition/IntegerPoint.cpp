/*
 * Converts an integer pair to and from text. fromString strips the braces, splits at the first
 * comma and hands each part to leadingInteger, which reports no errors: text without a number
 * becomes 0 and a number out of range the nearest limit. What string writes, fromString reads back
 * unchanged over the whole qint64 range.
 */
#include "imposition/IntegerPoint.h"

#include <QStringList>

#include <limits>

namespace {

// The number a text starts with after blanks, as C's strtol reads it; 0
// when there is none, clamped at the ends of the range.
qint64 leadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    quint64 value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const quint64 digit = quint64(text[i].unicode() - u'0');
        // Tested before multiplying, so value can reach 2^63 but not wrap. After
        // 922337203685477580 a digit 8 is still accepted, while 9 sets overflow.
        if (value > (quint64(std::numeric_limits<qint64>::max()) + 1 - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    // A magnitude of 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    if (negative)
        return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::min()
                                                                   : -qint64(value);
    return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(value);
}

} // namespace

TQIntegerPoint TQIntegerPoint::fromString(const QString& text)
{
    QString rest = text;
    rest.remove(u'{').remove(u'}');
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0)
        return { leadingInteger(rest), 0 };
    return { leadingInteger(QStringView(rest).left(comma)),
        leadingInteger(QStringView(rest).mid(comma + 1)) };
}

QString TQIntegerPoint::string() const
{
    return QStringLiteral("{%1, %2}").arg(x).arg(y);
}
