/*
 * Keeps a page's text as one small record per UTF-16 unit and answers where its characters,
 * ranges, words and lines lie. appendChar() is called in text order and fills m_chars, m_styles
 * and m_turned; the queries then only read them. It leaves m_text alone, so whoever fills that
 * string must keep it in step with m_chars: wordAt() walks the string, while the other lookups
 * walk the records. Ranges are half-open, and an index outside the page yields an empty result.
 */
#include "platform/pdf/TextPage.h"

#include <cmath>
#include <limits>

namespace plat {

void TextPage::appendChar(const Quad& quad, int line, const Style& style)
{
    Char c;
    c.line = line;
    // Runs of one style are the rule: the last styles are looked at first.
    size_t at = m_styles.size();
    for (size_t k = 0; k < std::min<size_t>(m_styles.size(), 4); ++k)
        if (m_styles[m_styles.size() - 1 - k] == style) {
            at = m_styles.size() - 1 - k;
            break;
        }
    // A style that is not among the last four is looked up in the whole table, so an equal entry
    // is reused instead of being added twice.
    if (at == m_styles.size()) {
        at = size_t(std::find(m_styles.begin(), m_styles.end(), style) - m_styles.begin());
        if (at == m_styles.size() && m_styles.size() < 0xFFFF)
            m_styles.push_back(style);
        // The table stops at 65535 entries so that an index fits the 16-bit field. A new style
        // that comes after that gets the index of the last entry, 65534.
        at = std::min<size_t>(at, m_styles.size() - 1);
    }
    c.style = quint16(at);
    if (!quad.isEmpty()) {
        const QRectF r = quad.boundingRect();
        // QRectF calls its smaller y the top, although y grows upwards here: a letter between y
        // 700 and 712 gets y0 = 700 and y1 = 712.
        c.x0 = float(r.left());
        c.y0 = float(r.top());
        c.x1 = float(r.right());
        c.y1 = float(r.bottom());
        c.flags |= Char::HasBox;
        // Upright text reads along the box (its upper-left corner has the
        // larger y): only turned text keeps its quad.
        const QPointF upright[4] = { { r.left(), r.bottom() }, { r.right(), r.bottom() },
            { r.right(), r.top() }, { r.left(), r.top() } };
        bool turned = false;
        for (int k = 0; k < 4; ++k)
            turned = turned || std::abs(quad.p[k].x() - upright[k].x()) > 1e-3
                || std::abs(quad.p[k].y() - upright[k].y()) > 1e-3;
        if (turned) {
            c.flags |= Char::Turned;
            std::array<float, 8> q {};
            for (int k = 0; k < 4; ++k) {
                q[size_t(2 * k)] = float(quad.p[k].x());
                q[size_t(2 * k + 1)] = float(quad.p[k].y());
            }
            // m_chars.size() is the index this character is about to get, so this has to run
            // before the push_back below. The indexes in m_turned therefore ascend, which the
            // binary search in quadOf() relies on.
            m_turned.emplace_back(quint32(m_chars.size()), q);
        }
    }
    m_chars.push_back(c);
}

TextPage::Quad TextPage::quadOf(qint64 index) const
{
    Quad q;
    if (index < 0 || index >= qint64(m_chars.size()))
        return q;
    const Char& c = m_chars[size_t(index)];
    if (c.isEmpty())
        return q;
    q.empty = false;
    if (c.flags & Char::Turned) {
        auto it = std::lower_bound(m_turned.begin(), m_turned.end(), quint32(index),
            [](const auto& t, quint32 i) { return t.first < i; });
        if (it != m_turned.end() && it->first == quint32(index)) {
            for (int k = 0; k < 4; ++k)
                q.p[k] = QPointF(it->second[size_t(2 * k)], it->second[size_t(2 * k + 1)]);
            return q;
        }
    }
    // Upright: the reading corners of the box (y grows upwards in user space).
    q.p[0] = QPointF(c.x0, c.y1);
    q.p[1] = QPointF(c.x1, c.y1);
    q.p[2] = QPointF(c.x1, c.y0);
    q.p[3] = QPointF(c.x0, c.y0);
    return q;
}

std::size_t TextPage::bytes() const
{
    // Vectors count with their reserved capacity, not just the elements in use, and strings with
    // two bytes per UTF-16 unit.
    std::size_t n = sizeof(TextPage) + m_chars.capacity() * sizeof(Char) + std::size_t(m_text.capacity()) * 2
        + m_styles.capacity() * sizeof(Style) + m_turned.capacity() * sizeof(m_turned[0]);
    for (const Font& f : m_fonts)
        n += sizeof f + std::size_t(f.name.size()) * 2;
    return n;
}

QRectF TextPage::boundsOf(qint64 index) const
{
    if (index < 0 || index >= qint64(m_chars.size()))
        return {};
    return m_chars[size_t(index)].boundingRect();
}

QRectF TextPage::boundsOfRange(qint64 location, qint64 length) const
{
    QRectF r;
    // The end is taken from the unclamped location: location -2 with length 5 covers characters 0
    // to 2, not 0 to 4.
    const qint64 end = std::min<qint64>(location + length, qint64(m_chars.size()));
    for (qint64 i = std::max<qint64>(location, 0); i < end; ++i) {
        const auto& q = m_chars[size_t(i)];
        if (!q.isEmpty())
            r = r.isNull() ? q.boundingRect() : r.united(q.boundingRect());
    }
    return r;
}

std::vector<std::pair<qint64, qint64>> TextPage::lineRangesOf(qint64 location, qint64 length) const
{
    std::vector<std::pair<qint64, qint64>> out;
    const qint64 end = std::min<qint64>(location + length, qint64(m_chars.size()));
    qint64 start = -1;
    int line = -2;
    for (qint64 i = std::max<qint64>(location, 0); i <= end; ++i) {
        const int l = i < end ? m_chars[size_t(i)].line : -3;
        if (i < end && l < 0)
            continue; // separators belong to no line
        if (l == line)
            continue;
        if (start >= 0) {
            // The previous line ends at its last character.
            qint64 e = i;
            while (e > start && m_chars[size_t(e - 1)].line < 0)
                --e;
            out.emplace_back(start, e);
        }
        start = i;
        line = l;
    }
    return out;
}

std::vector<QRectF> TextPage::lineBoundsOfRange(qint64 location, qint64 length) const
{
    std::vector<QRectF> out;
    for (const auto& [b, e] : lineRangesOf(location, length))
        out.push_back(boundsOfRange(b, e - b));
    return out;
}

qint64 TextPage::indexAtPoint(const QPointF& p) const
{
    // The test uses the bounding box, for turned text too; where boxes overlap, the first
    // character in text order wins.
    for (size_t i = 0; i < m_chars.size(); ++i)
        if (!m_chars[i].isEmpty() && m_chars[i].boundingRect().contains(p))
            return qint64(i);
    return -1;
}

qint64 TextPage::nearestIndex(const QPointF& p) const
{
    qint64 best = -1;
    double bestD = std::numeric_limits<double>::max();
    for (size_t i = 0; i < m_chars.size(); ++i) {
        if (m_chars[i].isEmpty())
            continue;
        const QRectF r = m_chars[i].boundingRect();
        const double dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
        const double dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
        // A vertical distance counts double before squaring: a character 10 units to the side
        // scores 100 and beats one 6 units above, which scores 144. A point inside a box scores 0,
        // and ties go to the earlier character.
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
    // Marks count so that an accent stays with its letter, and surrogates so that a pair is not
    // cut in half. In "go on", index 1 gives [0, 2), and the space at index 2 gives just [2, 3).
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
    // A separator has no line to grow into and is returned alone. For the same reason the walks
    // below stop at a separator, even if the same line number follows it.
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
