// The text of one page's content: the page string and, per UTF-16 unit of
// it, the character's box (user space; the quad where the text is turned),
// line number, font, size and colour.
// Built from a contents-only display list; immutable once built.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace plat {

class TextPage
{
public:
    // A character's quadrilateral (user space).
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
    // What one character keeps, small: its box (user space, in floats), its
    // line and its style (font, size and colour, shared by the runs that use
    // them). A character of turned text keeps its quad apart (quadOf()).
    struct Char
    {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        qint32 line = -1; // running line number on the page
        quint16 style = 0; // index into styles()
        quint16 flags = 0;
        enum : quint16 { HasBox = 1, Turned = 2 };
        bool isEmpty() const { return !(flags & HasBox); } // inserted separators have no box
        QRectF boundingRect() const
        {
            return isEmpty() ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));
        }
    };
    struct Font
    {
        QString name;
        bool bold = false;
        bool italic = false;
    };
    struct Style
    {
        int font = -1; // index into fonts()
        float size = 0;
        QRgb color = 0;
        bool operator==(const Style& o) const { return font == o.font && size == o.size && color == o.color; }
    };

    const QString& string() const { return m_text; }
    const std::vector<Char>& chars() const { return m_chars; }
    const std::vector<Font>& fonts() const { return m_fonts; }
    const std::vector<Style>& styles() const { return m_styles; }
    const Style& styleOf(const Char& c) const
    {
        static const Style none;
        return c.style < m_styles.size() ? m_styles[c.style] : none;
    }
    // The character's quad: its box, or the turned quad as read.
    Quad quadOf(qint64 index) const;
    int lineCount() const { return m_lines; }
    // Where the content draws images (user space), in drawing order. The
    // text is read without them (its images need not be decoded for it):
    // the first call reads them through read, later calls answer what that
    // gave.
    const std::vector<QRectF>& imageRects(const std::function<std::vector<QRectF>()>& read) const
    {
        std::call_once(m_imagesRead, [&] { m_images = read(); });
        return m_images;
    }
    // What the page's text takes in memory (estimated).
    std::size_t bytes() const;

    QRectF boundsOf(qint64 index) const;
    QRectF boundsOfRange(qint64 location, qint64 length) const;
    // The pieces of a range that lie on one line each, in order, as
    // [begin, end): the separators between lines belong to none.
    std::vector<std::pair<qint64, qint64>> lineRangesOf(qint64 location, qint64 length) const;
    // The bounds of each of those pieces.
    std::vector<QRectF> lineBoundsOfRange(qint64 location, qint64 length) const;
    // Character whose quad contains the point, else -1.
    qint64 indexAtPoint(const QPointF& p) const;
    // Nearest character to the point (for point-to-point selection), or -1.
    qint64 nearestIndex(const QPointF& p) const;
    // Word / line limits around an index: [begin, end).
    std::pair<qint64, qint64> wordAt(qint64 index) const;
    std::pair<qint64, qint64> lineAt(qint64 index) const;

    // For the builder: appends a character (an empty quad for a separator)
    // with its style, keeping the quad only when it is turned.
    void appendChar(const Quad& quad, int line, const Style& style);

    QString m_text;
    std::vector<Char> m_chars;
    std::vector<Font> m_fonts;
    std::vector<Style> m_styles;
    std::vector<std::pair<quint32, std::array<float, 8>>> m_turned; // by character index
    mutable std::once_flag m_imagesRead;
    mutable std::vector<QRectF> m_images;
    int m_lines = 0;
};

} // namespace plat
