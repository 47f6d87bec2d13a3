// The page view of the text automation sheets: it shows the document's pages
// and lets the user draw, move, resize and delete the source rectangles (the
// areas whose text the automation reads). Outside the rectangles the pages of
// the sheet's range are dimmed; on pages with an odd index the rectangles
// apply shifted right by the even-pages offset.
#pragma once

#include "platform/pdfview/PDFView.h"

#include <QList>
#include <QRectF>

#include <optional>

class VRL_TextAutomationsView : public plat::PDFView
{
    Q_OBJECT
public:
    // Element codes of a rectangle under a point.
    enum Element {
        None = 0,
        TopLeft = 1,
        Top = 2,
        TopRight = 4,
        Right = 8,
        BottomRight = 16,
        Bottom = 32,
        BottomLeft = 64,
        Left = 128,
        Inside = 512,
        Centre = 768,
    };

    explicit VRL_TextAutomationsView(QWidget* parent = nullptr);

    // In the space of pages with an even index, in the order drawn.
    QList<QRectF> interestingRects() const { return m_rects; }
    void setInterestingRects(const QList<QRectF>& rects);
    int activeRectIndex() const { return m_active; }
    QRectF interestingRect() const { return m_rects.value(m_active); }

    void setEvenPageOffset(double offset);
    double evenPageOffset() const { return m_offset; }
    // The pages (0-based, both included) that are dimmed outside the rectangles.
    void setPageRange(qint64 first, qint64 last);

    // The element of the first rectangle the page point is on (index of that
    // rectangle in *index, -1 when none).
    int elementForPoint(const QPointF& pagePoint, qint64 pageIndex, int* index = nullptr) const;

    // Lines up the left text margins of two or more rectangles on the page
    // shown: the largest margin (in whole points) becomes every rectangle's,
    // each keeping its right edge. Rectangles holding no text stay.
    void normalizeRects();
    // With exactly one rectangle drawn around a table: splits it into one
    // rectangle per column (columns are parted by gaps at least gap points
    // wide through the table's full height) and measures how far the text
    // on odd pages lies right of that on even pages, by the page shown and
    // its neighbour in the range. Returns that offset, or nothing when there
    // is not exactly one rectangle.
    std::optional<double> detectColumnsAndOffset(double gap);
    bool canAutoDetect() const { return m_rects.size() == 1; }

    // The cursor over an element: corners move two edges, edges one.
    static Qt::CursorShape cursorForElement(int element);

signals:
    void rectsChanged();

protected:
    void drawPagePost(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 indexOfPage(const plat::PDFPage& page) const;
    // The bounds of the text inside a rectangle of a page (null when none).
    static QRectF textBounds(const plat::PDFPage& page, const QRectF& rect);
    double shiftFor(qint64 pageIndex) const { return pageIndex % 2 == 1 ? m_offset : 0; }

    QList<QRectF> m_rects;
    int m_active = -1;
    int m_dragging = None;
    double m_offset = 0;
    qint64 m_first = 0, m_last = -1;
    std::shared_ptr<plat::PDFPage> m_dragPage;
    QPointF m_press;
    QRectF m_startRect;
};
