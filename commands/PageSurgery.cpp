/*
 * Turns page boxes and cut settings into rectangles, and strips a page of annotations that may
 * lead to another page. The geometry functions compute from their arguments alone and share no
 * state; only the removal at the end changes the page it is given. Refused input comes back as an
 * empty result, so callers must test for that. Coordinates have y growing upward: upper parts
 * carry the larger y.
 */
#include "commands/PageSurgery.h"

#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFPage.h"

#include <cmath>

namespace VRL_PageSurgery {

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// NaN and infinities count as no cut; isNoCut() alone would let NaN through, since it compares
// false.
bool isCut(double value)
{
    return std::isfinite(value) && !isNoCut(value);
}

} // namespace

bool isNoCut(double value)
{
    return value >= kNoCut;
}

std::optional<SplitBoxes> splitBoxes(const QRectF& media, const QPointF& point)
{
    const bool vertical = isCut(point.x());
    const bool horizontal = isCut(point.y());
    // Equal flags mean two cuts or none.
    if (vertical == horizontal)
        return std::nullopt;
    const double x0 = media.x(), y0 = media.y(), w = media.width(), h = media.height();
    if (vertical) {
        const double x = point.x();
        // A cut on an edge would leave a half of zero width.
        if (!(x > 0 && x < w))
            return std::nullopt;
        return SplitBoxes { QRectF(x0, y0, x, h), QRectF(x0 + x, y0, w - x, h) };
    }
    const double y = point.y();
    if (!(y > 0 && y < h))
        return std::nullopt;
    // In a box at the origin 600 wide and 800 high, y = 300 gives an upper part from 300 to 800,
    // then a lower one from 0 to 300.
    return SplitBoxes { QRectF(x0, y0 + y, w, h - y), QRectF(x0, y0, w, y) };
}

QString tileGridProblem(quint64 across, quint64 down, const QSizeF& overlap)
{
    // Checked before the product below, which therefore cannot overflow.
    if (across < 1 || across > kMaxTilesAcross || down < 1 || down > kMaxTilesAcross)
        return text("The number of tiles across and down must lie between 1 and 100.");
    if (across * down > kMaxTilesPerPage)
        return text("A page cannot be cut into more than 32,767 tiles.");
    if (!std::isfinite(overlap.width()) || !std::isfinite(overlap.height()) || overlap.width() < 0
        || overlap.height() < 0)
        return text("The overlap of the tiles cannot be negative.");
    return {};
}

std::vector<TileBoxes> tileBoxes(const QRectF& media, const QSizeF& overlap, quint64 across, quint64 down)
{
    std::vector<TileBoxes> tiles;
    if (!tileGridProblem(across, down, overlap).isEmpty())
        return tiles;
    const double ow = overlap.width(); // between rows
    const double oh = overlap.height(); // between columns
    const double tw = media.width() / double(across), th = media.height() / double(down);
    tiles.reserve(size_t(across * down));
    // Starts at the highest row, the top of the page; testing before the decrement ends the
    // unsigned count at 0 without wrapping.
    for (quint64 row = down; row-- > 0;) {
        for (quint64 column = 0; column < across; ++column) {
            // Half the overlap goes on each side, at the page's edges too. Width 600, three
            // columns and an overlap of 20 give outer spans -10 to 210, 190 to 410 and 390 to 610.
            const QRectF outer(media.x() + double(column) * tw - oh / 2,
                media.y() + double(row) * th - ow / 2, tw + oh, th + ow);
            double ix = outer.x(), iw = tw;
            if (column > 0) {
                ix += oh;
                // A middle column loses a band on both sides: in that example the inner spans are
                // -10 to 190, 210 to 390 and 410 to 610.
                if (column + 1 < across)
                    iw -= oh;
            }
            double iy = outer.y(), ih = th;
            if (row > 0) {
                iy += ow;
                if (row + 1 < down)
                    ih -= ow;
            }
            tiles.push_back({ outer, QRectF(ix, iy, iw, ih) });
        }
    }
    return tiles;
}

MergeLayout mergeLayout(const QList<QSizeF>& boxSizes, bool vertical)
{
    MergeLayout layout;
    double w = 0, h = 0;
    for (const QSizeF& s : boxSizes) {
        if (vertical) {
            w = std::max(w, s.width());
            h += s.height();
        } else {
            w += s.width();
            h = std::max(h, s.height());
        }
    }
    layout.size = QSizeF(w, h);
    // The second pass needs the final size, to centre each page and to stack downward from the
    // top.
    double run = 0;
    for (const QSizeF& s : boxSizes) {
        if (vertical) {
            // Added first because a rectangle starts at its lower edge: heights 200 and 100 give y
            // = 100, then 0.
            run += s.height();
            layout.rects.append(QRectF((w - s.width()) / 2, h - run, s.width(), s.height()));
        } else {
            layout.rects.append(QRectF(run, (h - s.height()) / 2, s.width(), s.height()));
            run += s.width();
        }
    }
    return layout;
}

bool annotationPotentiallyHasInternalLink(const plat::PDFAnnotation& annotation)
{
    const std::shared_ptr<plat::PDFAction> action = annotation.mouseUpAction();
    if (dynamic_cast<const plat::PDFAnnotationLink*>(&annotation))
        return !action || dynamic_cast<const plat::PDFActionGoTo*>(action.get());
    if (action)
        return dynamic_cast<const plat::PDFActionGoTo*>(action.get()) != nullptr;
    // Reached only without an action.
    if (const auto* button = dynamic_cast<const plat::PDFAnnotationButtonWidget*>(&annotation))
        return button->controlType() == plat::PDFWidgetPushButtonControl;
    return false;
}

void removeInternalLinksFromPage(plat::PDFPage& page)
{
    for (const std::shared_ptr<plat::PDFAnnotation>& annotation : page.annotations())
        if (annotation && annotationPotentiallyHasInternalLink(*annotation))
            page.removeAnnotation(annotation);
}

} // namespace VRL_PageSurgery
