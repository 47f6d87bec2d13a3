#include "platform/store/GeometryStrings.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace plat::GeometryStrings {

namespace {

QString num(double v)
{
    if (v == 0.0)
        v = 0.0; // no "-0"
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

const QRegularExpression& numberPattern()
{
    static const QRegularExpression re(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    return re;
}

std::vector<double> numbersIn(const QString& s, int wanted)
{
    std::vector<double> out;
    auto it = numberPattern().globalMatch(s);
    while (it.hasNext() && int(out.size()) < wanted) {
        const double v = it.next().captured(0).toDouble();
        out.push_back(std::isfinite(v) ? v : 0.0);
    }
    out.resize(std::size_t(wanted), 0.0);
    return out;
}

// Strict structure: a template where N stands for a number, blanks allowed
// around every token.
QRegularExpression strictPattern(const QString& shape)
{
    static const QString number = QStringLiteral(R"(\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*)");
    QString pattern = QStringLiteral("^\\s*");
    for (const QChar c : shape) {
        if (c == QLatin1Char('N'))
            pattern += number;
        else
            pattern
                += QStringLiteral("\\s*") + QRegularExpression::escape(QString(c)) + QStringLiteral("\\s*");
    }
    pattern += QStringLiteral("\\s*$");
    return QRegularExpression(pattern);
}

std::optional<std::vector<double>> parseStrict(const QString& s, bool rect)
{
    static const QRegularExpression pair = strictPattern(QStringLiteral("{N,N}"));
    static const QRegularExpression quad = strictPattern(QStringLiteral("{{N,N},{N,N}}"));
    const auto m = (rect ? quad : pair).match(s);
    if (!m.hasMatch())
        return std::nullopt;
    std::vector<double> out;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
        bool ok = false;
        const double v = m.captured(i).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        out.push_back(v);
    }
    return out;
}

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
    if (!v || (*v)[0] < 0 || (*v)[1] < 0 || (*v)[0] != std::floor((*v)[0]) || (*v)[1] != std::floor((*v)[1]))
        return std::nullopt;
    return StringRange { toCount((*v)[0]), toCount((*v)[1]) };
}

} // namespace plat::GeometryStrings
