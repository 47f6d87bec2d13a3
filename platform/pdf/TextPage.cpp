#include "platform/pdf/TextPage.h"

#include <cmath>
#include <limits>

namespace plat {

QRectF TextPage::boundsOf(qint64 index) const
{
    if (index < 0 || index >= qint64(m_chars.size()))
        return {};
    return m_chars[size_t(index)].quad.boundingRect();
}

QRectF TextPage::boundsOfRange(qint64 location, qint64 length) const
{
    QRectF r;
    const qint64 end = std::min<qint64>(location + length, qint64(m_chars.size()));
    for (qint64 i = std::max<qint64>(location, 0); i < end; ++i) {
        const auto& q = m_chars[size_t(i)].quad;
        if (!q.isEmpty())
            r = r.isNull() ? q.boundingRect() : r.united(q.boundingRect());
    }
    return r;
}

qint64 TextPage::indexAtPoint(const QPointF& p) const
{
    for (size_t i = 0; i < m_chars.size(); ++i)
        if (!m_chars[i].quad.isEmpty() && m_chars[i].quad.boundingRect().contains(p))
            return qint64(i);
    return -1;
}

qint64 TextPage::nearestIndex(const QPointF& p) const
{
    qint64 best = -1;
    double bestD = std::numeric_limits<double>::max();
    for (size_t i = 0; i < m_chars.size(); ++i) {
        if (m_chars[i].quad.isEmpty())
            continue;
        const QRectF r = m_chars[i].quad.boundingRect();
        const double dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
        const double dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
        const double d = dx * dx + dy * dy * 4; // prefer the same line
        if (d < bestD) {
            bestD = d;
            best = qint64(i);
        }
    }
    return best;
}

std::pair<qint64, qint64> TextPage::wordAt(qint64 index) const
{
    const qint64 n = m_text.size();
    if (index < 0 || index >= n)
        return { 0, 0 };
    auto isWord = [&](qint64 i) {
        return m_text.at(i).isLetterOrNumber() || m_text.at(i).isMark() || m_text.at(i).isSurrogate();
    };
    if (!isWord(index))
        return { index, index + 1 };
    qint64 b = index, e = index + 1;
    while (b > 0 && isWord(b - 1))
        --b;
    while (e < n && isWord(e))
        ++e;
    return { b, e };
}

std::pair<qint64, qint64> TextPage::lineAt(qint64 index) const
{
    const qint64 n = qint64(m_chars.size());
    if (index < 0 || index >= n)
        return { 0, 0 };
    const int line = m_chars[size_t(index)].line;
    if (line < 0)
        return { index, index + 1 };
    qint64 b = index, e = index + 1;
    while (b > 0 && m_chars[size_t(b - 1)].line == line)
        --b;
    while (e < n && m_chars[size_t(e)].line == line)
        ++e;
    return { b, e };
}

} // namespace plat
