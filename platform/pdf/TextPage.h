// The text of one page's content: the page string and, per UTF-16 unit of
// it, the character's quad (user space), line number, font, size and colour.
// Built from a contents-only display list; immutable once built.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace plat {

class TextPage
{
public:
    // A character's quadrilateral (user space), stored inline.
    struct Quad
    {
        QPointF p[4]; // upper-left, upper-right, lower-right, lower-left as read
        bool empty = true;
        bool isEmpty() const { return empty; }
        QRectF boundingRect() const
        {
            if (empty)
                return {};
            qreal x0 = p[0].x(), x1 = x0, y0 = p[0].y(), y1 = y0;
            for (const QPointF& q : p) {
                x0 = std::min(x0, q.x());
                x1 = std::max(x1, q.x());
                y0 = std::min(y0, q.y());
                y1 = std::max(y1, q.y());
            }
            return QRectF(QPointF(x0, y0), QPointF(x1, y1));
        }
    };
    struct Char
    {
        Quad quad; // empty for inserted separators
        int line = -1; // running line number on the page
        int font = -1; // index into fonts()
        float size = 0;
        QRgb color = 0;
    };
    struct Font
    {
        QString name;
        bool bold = false;
        bool italic = false;
    };

    const QString& string() const { return m_text; }
    const std::vector<Char>& chars() const { return m_chars; }
    const std::vector<Font>& fonts() const { return m_fonts; }
    int lineCount() const { return m_lines; }
    // Where the content draws images (user space), in drawing order.
    const std::vector<QRectF>& imageRects() const { return m_images; }

    QRectF boundsOf(qint64 index) const;
    QRectF boundsOfRange(qint64 location, qint64 length) const;
    // Character whose quad contains the point, else -1.
    qint64 indexAtPoint(const QPointF& p) const;
    // Nearest character to the point (for point-to-point selection), or -1.
    qint64 nearestIndex(const QPointF& p) const;
    // Word / line limits around an index: [begin, end).
    std::pair<qint64, qint64> wordAt(qint64 index) const;
    std::pair<qint64, qint64> lineAt(qint64 index) const;

    // For the builder.
    QString m_text;
    std::vector<Char> m_chars;
    std::vector<Font> m_fonts;
    std::vector<QRectF> m_images;
    int m_lines = 0;
};

} // namespace plat
