// Where the page view puts its pages: page rectangles for each display mode,
// rows and gaps, the size of what is shown, the scale that fits a viewport,
// zoom steps, and conversions between viewport pixels and document points.
//
// Pure values: no widget, no document. Sizes come in as display sizes (points,
// the display box after rotation); positions come out in document points
// (unscaled, y down, origin at the top-left corner of the first row). The
// viewport's "origin" is where document point (0, 0) lies in viewport pixels.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <cstddef>
#include <utility>
#include <vector>

namespace plat {

enum class PDFDisplayMode { SinglePage = 0, SinglePageContinuous = 1, TwoUp = 2, TwoUpContinuous = 3 };

inline bool isContinuous(PDFDisplayMode mode)
{
    return mode == PDFDisplayMode::SinglePageContinuous || mode == PDFDisplayMode::TwoUpContinuous;
}

inline bool isTwoUp(PDFDisplayMode mode)
{
    return mode == PDFDisplayMode::TwoUp || mode == PDFDisplayMode::TwoUpContinuous;
}

class PDFPageLayout
{
public:
    static constexpr double kPageMargin = 6.0; // points around each page when page breaks show
    static constexpr double kZoomStep = 1.4142135623730951;

    // Lays the pages out. shownRow is the row shown in the non-continuous modes
    // (clamped to the rows there are).
    void layOut(const std::vector<QSizeF>& sizes, PDFDisplayMode mode, bool pageBreaks, bool asBook,
        int shownRow = 0);

    PDFDisplayMode mode() const { return m_mode; }
    bool continuous() const { return isContinuous(m_mode); }
    double margin() const { return m_margin; }
    size_t pageCount() const { return m_pages.size(); }
    int rowCount() const { return int(m_rowTops.size()); }

    // Rectangle of page i in document points (empty past the last page).
    QRectF pageRect(size_t i) const;
    int rowOfPage(size_t i) const;
    // First page of a row, and one past its last.
    std::pair<size_t, size_t> pagesOfRow(int row) const;
    double rowTop(int row) const;
    QSizeF rowSize(int row) const;

    // The row shown in the non-continuous modes; changing it changes what is shown.
    int shownRow() const { return m_shownRow; }
    void setShownRow(int row);
    // Whether page i is part of what is shown (every page when continuous).
    bool isShown(size_t i) const;
    // Size of what is shown, in points, and the top of it in the laid-out rows.
    QSizeF documentSize() const { return m_docSize; }
    double documentTop() const { return m_docTop; }

    // The scale at which what is shown fits the viewport: its widest row fits
    // the width; in the non-continuous modes the shown row also fits the height.
    // 0 without pages.
    double scaleToFit(const QSizeF& viewport) const;

    // Where document point (0, 0) lies in viewport pixels: what is smaller
    // than the viewport is centred, else it is scrolled by the scroll values.
    QPointF origin(const QSizeF& viewport, double scale, const QPoint& scroll) const;
    // Page i in viewport pixels (empty when not shown).
    QRectF pageRectInView(size_t i, const QPointF& origin, double scale) const;
    // Pages [first, last) whose rows cross the band [top, bottom] of document
    // points; in the non-continuous modes the pages of the shown row.
    std::pair<size_t, size_t> pagesInBand(double top, double bottom) const;
    // The page under a viewport point; with nearest, the closest shown page
    // when the point lies between pages. -1 when none.
    long pageAtPoint(const QPointF& viewPoint, const QPointF& origin, double scale, bool nearest) const;

    // Next and previous page for page-wise navigation: in the two-up modes the
    // first page of the next or previous row. -1 when there is none.
    long nextPage(size_t i) const;
    long previousPage(size_t i) const;

    // A page's user space to viewport pixels, from its display transform
    // (user space to display points) and its rectangle in the view.
    static QTransform pageToView(const QTransform& display, const QRectF& rectInView, double scale);

    // The scales one step in and out, kept within [minScale, maxScale].
    static double zoomedIn(double scale, double maxScale);
    static double zoomedOut(double scale, double minScale);

private:
    struct Page
    {
        QRectF rect;
        int row = 0;
    };
    void updateShown();

    PDFDisplayMode m_mode = PDFDisplayMode::SinglePageContinuous;
    double m_margin = kPageMargin;
    std::vector<Page> m_pages;
    std::vector<double> m_rowTops;
    std::vector<QSizeF> m_rowSizes;
    std::vector<size_t> m_rowFirstPage;
    double m_totalHeight = 0;
    int m_shownRow = 0;
    QSizeF m_docSize;
    double m_docTop = 0;
};

} // namespace plat
