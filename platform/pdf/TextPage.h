// The text of one page's content: the page string and, per UTF-16 unit of
// it, the character's quad (user space), line number, font, size and colour.
// Built from a contents-only display list; immutable once built.
#pragma once

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace plat {

class TextPage {
public:
    struct Char {
        QPolygonF quad;   // 4 points, user space; empty for inserted separators
        int line = -1;    // running line number on the page
        int font = -1;    // index into fonts()
        float size = 0;
        QRgb color = 0;
    };
    struct Font {
        QString name;
        bool bold = false;
        bool italic = false;
    };

    const QString& string() const { return text_; }
    const std::vector<Char>& chars() const { return chars_; }
    const std::vector<Font>& fonts() const { return fonts_; }
    int lineCount() const { return lines_; }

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
    QString text_;
    std::vector<Char> chars_;
    std::vector<Font> fonts_;
    int lines_ = 0;
};

}  // namespace plat
