/*
 * Places the pages in rows at scale 1, then answers questions about fitting, hit testing and
 * paging from those stored rectangles. Laying out fills the page and row tables and picks the
 * shown row, which sets the top and size of the displayed part. Callers take a scale and an origin
 * from here and pass both back in to map pages to the view. Row and page lookups check their index
 * and answer with an empty value or -1 when it is out of range.
 */
#include "platform/pdfview/PDFPageLayout.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

double distanceTo(const QRectF& r, const QPointF& p)
{
    // On each axis at most one difference is positive, and between the edges the 0.0 wins. For a
    // rectangle from 10 to 50, x = 60 gives 10 and x = 30 gives 0.
    const double dx = std::max({ r.left() - p.x(), 0.0, p.x() - r.right() });
    const double dy = std::max({ r.top() - p.y(), 0.0, p.y() - r.bottom() });
    return std::hypot(dx, dy);
}

} // namespace

void PDFPageLayout::layOut(
    const std::vector<QSizeF>& sizes, PDFDisplayMode mode, bool pageBreaks, bool asBook, int shownRow)
{
    m_mode = mode;
    m_margin = pageBreaks ? kPageMargin : 0.0;
    m_pages.assign(sizes.size(), Page());
    m_rowTops.clear();
    m_rowSizes.clear();
    m_rowFirstPage.clear();
    const double m = m_margin;
    const bool twoUp = isTwoUp(mode);
    const size_t n = sizes.size();
    std::vector<int> column(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!twoUp) {
            m_pages[i].row = int(i);
            continue;
        }
        // Pairs; in book mode the first page stands alone on the right.
        const size_t k = asBook ? i + 1 : i;
        // In book mode pages 0, 1, 2 have k = 1, 2, 3, so they land in rows 0, 1, 1 and columns 1,
        // 0, 1.
        m_pages[i].row = int(k / 2);
        column[i] = int(k % 2);
    }
    double leftW = 0, rightW = 0;
    for (size_t i = 0; i < n; ++i) {
        double& w = column[i] == 0 ? leftW : rightW;
        w = std::max(w, sizes[i].width());
    }
    // Row numbers never fall as the page index rises, so the last page is in the last row.
    const int rowCount = n == 0 ? 0 : m_pages[n - 1].row + 1;
    std::vector<double> rowH(size_t(rowCount), 0.0);
    for (size_t i = 0; i < n; ++i)
        rowH[size_t(m_pages[i].row)] = std::max(rowH[size_t(m_pages[i].row)], sizes[i].height());
    // Two columns need a margin on both sides of each. With m = 10, leftW = 100 and rightW = 120
    // the width is 260, and right pages start at x = 130.
    const double docW = twoUp ? leftW + rightW + 4 * m : std::max(leftW, rightW) + 2 * m;
    double y = 0;
    m_rowTops.reserve(size_t(rowCount));
    m_rowSizes.reserve(size_t(rowCount));
    m_rowFirstPage.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        // A row's top lies above its upper margin, so pages in neighbouring rows are at least 2 *
        // m apart.
        m_rowTops.push_back(y);
        m_rowSizes.push_back(QSizeF(docW, rowH[size_t(r)] + 2 * m));
        y += rowH[size_t(r)] + 2 * m;
    }
    m_totalHeight = y;
    for (size_t i = 0; i < n; ++i) {
        const int row = m_pages[i].row;
        double x;
        if (!twoUp)
            x = (docW - sizes[i].width()) / 2;
        else if (column[i] == 0)
            x = m + leftW - sizes[i].width(); // left page against the spine
        else
            x = 3 * m + leftW;
        const double top = m_rowTops[size_t(row)] + m + (rowH[size_t(row)] - sizes[i].height()) / 2;
        m_pages[i].rect = QRectF(x, top, sizes[i].width(), sizes[i].height());
        // Pages arrive in row order, so the table is too short only at the first page of a row,
        // and that index is what gets stored.
        if (size_t(row) >= m_rowFirstPage.size())
            m_rowFirstPage.resize(size_t(row) + 1, i);
    }
    m_shownRow = shownRow;
    updateShown();
}

void PDFPageLayout::setShownRow(int row)
{
    m_shownRow = row;
    updateShown();
}

void PDFPageLayout::updateShown()
{
    const int rows = rowCount();
    // The inner max keeps the upper bound at 0 when there are no rows, because std::clamp requires
    // low <= high.
    m_shownRow = std::clamp(m_shownRow, 0, std::max(0, rows - 1));
    if (rows == 0) {
        m_docTop = 0;
        m_docSize = QSizeF();
    } else if (continuous()) {
        m_docTop = 0;
        m_docSize = QSizeF(m_rowSizes.front().width(), m_totalHeight);
    } else {
        m_docTop = m_rowTops[size_t(m_shownRow)];
        m_docSize = m_rowSizes[size_t(m_shownRow)];
    }
}

QRectF PDFPageLayout::pageRect(size_t i) const
{
    return i < m_pages.size() ? m_pages[i].rect : QRectF();
}

int PDFPageLayout::rowOfPage(size_t i) const
{
    return i < m_pages.size() ? m_pages[i].row : -1;
}

// The range is half-open: first page, then one past the last. An invalid row gives the empty range
// 0, 0.
std::pair<size_t, size_t> PDFPageLayout::pagesOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return { 0, 0 };
    const size_t first = m_rowFirstPage[size_t(row)];
    const size_t last
        = size_t(row) + 1 < m_rowFirstPage.size() ? m_rowFirstPage[size_t(row) + 1] : m_pages.size();
    return { first, last };
}

double PDFPageLayout::rowTop(int row) const
{
    return row >= 0 && row < rowCount() ? m_rowTops[size_t(row)] : 0.0;
}

QSizeF PDFPageLayout::rowSize(int row) const
{
    return row >= 0 && row < rowCount() ? m_rowSizes[size_t(row)] : QSizeF();
}

bool PDFPageLayout::isShown(size_t i) const
{
    return i < m_pages.size() && (continuous() || m_pages[i].row == m_shownRow);
}

// Continuous display fits the width only; otherwise the shown row's height limits the scale too. A
// 200 by 400 row in a 400 by 600 viewport gets min(2, 1.5) = 1.5. A result of 0 means there is
// nothing to fit.
double PDFPageLayout::scaleToFit(const QSizeF& viewport) const
{
    if (m_pages.empty())
        return 0;
    double w = 0;
    for (const auto& r : m_rowSizes)
        w = std::max(w, r.width());
    if (w <= 0)
        return 0;
    double s = viewport.width() / w;
    if (!continuous() && m_rowSizes[size_t(m_shownRow)].height() > 0)
        s = std::min(s, viewport.height() / m_rowSizes[size_t(m_shownRow)].height());
    return s;
}

// An axis with room to spare is centred and ignores the scroll position: 300 in a 500 wide
// viewport starts at 100. The shown row's top is subtracted last, so page rectangles can be used
// in document coordinates even when one row is displayed.
QPointF PDFPageLayout::origin(const QSizeF& viewport, double scale, const QPoint& scroll) const
{
    const QSizeF doc = m_docSize * scale;
    const double x
        = doc.width() < viewport.width() ? std::floor((viewport.width() - doc.width()) / 2) : -scroll.x();
    const double y
        = doc.height() < viewport.height() ? std::floor((viewport.height() - doc.height()) / 2) : -scroll.y();
    return QPointF(x, y - m_docTop * scale);
}

QRectF PDFPageLayout::pageRectInView(size_t i, const QPointF& origin, double scale) const
{
    if (!isShown(i))
        return {};
    const QRectF& r = m_pages[i].rect;
    return QRectF(origin + r.topLeft() * scale, r.size() * scale);
}

std::pair<size_t, size_t> PDFPageLayout::pagesInBand(double top, double bottom) const
{
    if (m_pages.empty() || m_rowTops.empty())
        return { 0, 0 };
    if (!continuous())
        return pagesOfRow(m_shownRow);
    // The last row starting at or above the top, then rows until one starts below the bottom.
    auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), top);
    // A band starting above the first row still begins at row 0. With tops 0, 100, 200, a band
    // from 150 to 200 covers rows 1 and 2.
    const size_t firstRow = it == m_rowTops.begin() ? 0 : size_t(it - m_rowTops.begin()) - 1;
    size_t lastRow = firstRow;
    while (lastRow + 1 < m_rowTops.size() && m_rowTops[lastRow + 1] <= bottom)
        ++lastRow;
    return { pagesOfRow(int(firstRow)).first, pagesOfRow(int(lastRow)).second };
}

long PDFPageLayout::pageAtPoint(
    const QPointF& viewPoint, const QPointF& origin, double scale, bool nearest) const
{
    long best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const QRectF r = pageRectInView(i, origin, scale);
        // Pages that are not shown have a null rectangle and must not count as nearest.
        if (r.isNull())
            continue;
        if (r.contains(viewPoint))
            return long(i);
        const double d = distanceTo(r, viewPoint);
        // The strict comparison lets the lower page index win a tie.
        if (nearest && (best < 0 || d < bestDistance)) {
            best = long(i);
            bestDistance = d;
        }
    }
    return best;
}

long PDFPageLayout::nextPage(size_t i) const
{
    if (i >= m_pages.size())
        return -1;
    size_t next = i + 1;
    // Paging goes by whole rows here, so both pages of a pair lead to the first page of the next
    // row.
    if (isTwoUp(m_mode))
        next = pagesOfRow(m_pages[i].row).second;
    return next < m_pages.size() ? long(next) : -1;
}

long PDFPageLayout::previousPage(size_t i) const
{
    if (i >= m_pages.size() || i == 0)
        return -1;
    if (!isTwoUp(m_mode))
        return long(i - 1);
    const int row = m_pages[i].row;
    // This lands on the first page of the row above, even from a right-hand page; anywhere in row
    // 0 it gives -1.
    return row > 0 ? long(pagesOfRow(row - 1).first) : -1;
}

// Qt applies the left factor first, so the translation comes after scaling and stays in view
// units.
QTransform PDFPageLayout::pageToView(const QTransform& display, const QRectF& rectInView, double scale)
{
    return display * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(rectInView.left(), rectInView.top());
}

double PDFPageLayout::zoomedIn(double scale, double maxScale)
{
    return std::min(maxScale, scale * kZoomStep);
}

double PDFPageLayout::zoomedOut(double scale, double minScale)
{
    return std::max(minScale, scale / kZoomStep);
}

} // namespace plat
