/*
 * Works out where a page lands in its slot on a sheet side. A slot reaches its document and
 * template through the sheetSide pointer that addSlot sets, and takes from the template the
 * settings it leaves at 0. contentScaleForBox turns the fit into factors,
 * postScalingOffsetForEffectivePageSize measures the space left over, and adjustOffset shares it
 * out by alignment; contentBoundsForBox joins these into a rectangle. The results are computed
 * afresh on each call, so changes to a slot or its template take effect at once.
 */
#include "imposition/SheetSide.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

// a / b, or 1 where a page without width or height leaves no ratio.
double ratio(double a, double b)
{
    const double r = b > 0 ? a / b : 1.0;
    return std::isfinite(r) ? r : 1.0;
}

} // namespace

bool VRL_SheetSideSlot::isFirstInRow() const
{
    return columnIndex == 0;
}

bool VRL_SheetSideSlot::isLastInRow() const
{
    // A slot not yet added to a side has no column count to compare with and is not last.
    return sheetSide && quint64(columnIndex) + 1 == sheetSide->columns();
}

bool VRL_SheetSideSlot::isFirstInColumn() const
{
    return rowIndex == 0;
}

bool VRL_SheetSideSlot::isLastInColumn() const
{
    return sheetSide && quint64(rowIndex) + 1 == sheetSide->rows();
}

const VRL_ImposedPDFDocument* VRL_SheetSideSlot::document() const
{
    return sheetSide ? sheetSide->document() : nullptr;
}

const VRL_ImpositionTemplate* VRL_SheetSideSlot::impositionTemplate() const
{
    const VRL_ImposedPDFDocument* d = document();
    return d ? d->impositionTemplate().get() : nullptr;
}

// The pointer is borrowed from the document's own page data, so it must not be kept beyond changes
// to that data. Callers treat null as a page of zero size.
const ImpositionSourcePage* VRL_SheetSideSlot::pageBoxes() const
{
    const VRL_ImposedPDFDocument* d = document();
    if (!d)
        return nullptr;
    switch (page.kind) {
    case SlotPage::Source: {
        const auto source = d->sourceDocument();
        if (!source || page.index < 0 || page.index >= source->pageCount())
            return nullptr;
        return &source->pages[size_t(page.index)];
    }
    case SlotPage::Filler:
        return &d->fillerPage();
    case SlotPage::CommonBack:
        return d->commonBackPage();
    case SlotPage::None:
        break;
    }
    return nullptr;
}

qint64 VRL_SheetSideSlot::effectiveContentFit() const
{
    if (contentFit != 0)
        return contentFit;
    const VRL_ImpositionTemplate* t = impositionTemplate();
    // Without a template the page is fitted whole into the slot.
    return t ? t->contentFit() : 1;
}

QPointF VRL_SheetSideSlot::effectiveContentScaling() const
{
    // The choice hangs on contentFit, not on contentScaling: a slot that sets only its scaling
    // still gets the template's, and one with its own fit uses its own scaling even if that was
    // left at zero.
    if (contentFit != 0)
        return contentScaling;
    const VRL_ImpositionTemplate* t = impositionTemplate();
    return t ? t->contentScaling() : QPointF(1, 1);
}

qint64 VRL_SheetSideSlot::effectiveAlignment() const
{
    if (alignment != 0)
        return alignment;
    const VRL_ImpositionTemplate* t = impositionTemplate();
    return t ? t->alignmentWithinSlot() : 5;
}

QPointF VRL_SheetSideSlot::contentScaleForBox(qint64 box) const
{
    const ImpositionSourcePage* p = pageBoxes();
    const QSizeF page = p ? p->effectiveBoundsForBox(box).size() : QSizeF(0, 0);
    const double bw = bounds.width(), bh = bounds.height();
    double x = 1, y = 1;
    // For a 300 x 400 slot and a 600 x 600 page the ratios are 0.5 and 0.667. Fit 1 takes 0.5 for
    // both axes so that the page stays inside, fit 2 stretches each axis by its own ratio, fit 3
    // fills the width with 0.5, and fit 4 fills the height with 0.667, making the page 400 wide
    // and wider than the slot.
    switch (effectiveContentFit()) {
    case 1:
        x = y = std::min(ratio(bw, page.width()), ratio(bh, page.height()));
        break;
    case 2:
        x = ratio(bw, page.width());
        y = ratio(bh, page.height());
        break;
    case 3:
        x = y = ratio(bw, page.width());
        break;
    case 4:
        x = y = ratio(bh, page.height());
        break;
    case 5: {
        const QPointF s = effectiveContentScaling();
        x = std::isfinite(s.x()) ? s.x() : 1;
        y = std::isfinite(s.y()) ? s.y() : 1;
        break;
    }
    default:
        break;
    }
    return { x == 0 ? 1 : x, y == 0 ? 1 : y };
}

QPointF VRL_SheetSideSlot::postScalingOffsetForEffectivePageSize(QSizeF size, qint64 fit) const
{
    const double bw = bounds.width(), bh = bounds.height();
    // An axis that the fit fills exactly has no free space, so fit 3 leaves only the vertical one
    // and fit 4 only the horizontal. The result is negative where the scaled page is larger than
    // the slot.
    switch (fit) {
    case 0:
    case 1:
    case 5:
        return { bw - size.width(), bh - size.height() };
    case 3:
        return { 0, bh - size.height() };
    case 4:
        return { bw - size.width(), 0 };
    default:
        return { 0, 0 };
    }
}

QPointF VRL_SheetSideSlot::adjustOffset(QPointF free, qint64 alignment) const
{
    const double dx = free.x(), dy = free.y();
    if (dx == 0 && dy == 0)
        return { 0, 0 };
    // The numbers run down the columns, 1 to 3 at the left, 4 to 6 in the middle and 7 to 9 at the
    // right. As y grows upwards, the full dy puts the page at the top. Negative space works too:
    // with dy = -100, centring gives -50 and the page overhangs equally above and below.
    switch (alignment) {
    case 1:
        return { 0, dy };
    case 2:
        return { 0, dy / 2 };
    case 3:
        return { 0, 0 };
    case 4:
        return { dx / 2, dy };
    case 5:
        return { dx / 2, dy / 2 };
    case 6:
        return { dx / 2, 0 };
    case 8:
        return { dx, dy / 2 };
    case 9:
        return { dx, 0 };
    default: // 7 and anything else: top right
        return { dx, dy };
    }
}

QPointF VRL_SheetSideSlot::drawingOffsetForBox(qint64 box) const
{
    const ImpositionSourcePage* p = pageBoxes();
    const QSizeF page = p ? p->effectiveBoundsForBox(box).size() : QSizeF(0, 0);
    const QPointF scale = contentScaleForBox(box);
    const QSizeF scaled(page.width() * scale.x(), page.height() * scale.y());
    return adjustOffset(
        postScalingOffsetForEffectivePageSize(scaled, effectiveContentFit()), effectiveAlignment());
}

QRectF VRL_SheetSideSlot::contentBoundsForBox(qint64 box) const
{
    const ImpositionSourcePage* p = pageBoxes();
    const VRL_ImposedPDFDocument* d = document();
    // The size comes from the document's display box, whereas scale and offset come from the box
    // passed in.
    const QSizeF page = p && d ? p->boundsForBox(d->displayBox()).size() : QSizeF(0, 0);
    const QPointF scale = contentScaleForBox(box);
    return { QPointF(bounds.x(), bounds.y()) + drawingOffsetForBox(box),
        QSizeF(page.width() * scale.x(), page.height() * scale.y()) };
}

VRL_SheetSide::VRL_SheetSide(
    const QRectF& bounds, quint64 rows, quint64 columns, bool backSide, quint64 sheetIndexInSignature)
    : m_backSide(backSide)
    , m_sheetIndexInSignature(sheetIndexInSignature)
    , m_rows(rows)
    , m_columns(columns)
{
    // The media box is set from the start, as the other boxes fall back to it in the end.
    m_boxes[0] = bounds;
}

qint64 VRL_SheetSide::indexOfSlot(const VRL_SheetSideSlot* slot) const
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].get() == slot)
            return qint64(i);
    }
    return -1;
}

void VRL_SheetSide::addSlot(std::unique_ptr<VRL_SheetSideSlot> slot)
{
    // The slot keeps a plain pointer back to this side, which must therefore stay at its address
    // while it owns slots. The slot passed in must not be null.
    slot->sheetSide = this;
    m_slots.push_back(std::move(slot));
}

QRectF VRL_SheetSide::boundsForBox(qint64 box) const
{
    const QRectF media = m_boxes[0].value_or(QRectF());
    if (box <= 0 || box > 4)
        return media;
    if (m_boxes[size_t(box)])
        return *m_boxes[size_t(box)];
    // An unset trim box gives the crop box if there is one, otherwise the media box.
    return box == 1 ? media : m_boxes[1].value_or(media);
}

QString VRL_SheetSide::sourceName() const
{
    const qint64 index = m_document ? m_document->indexOfSheetSide(this) : -1;
    // The number is put in after translation, so a translated text can place %d where it likes. A
    // side without a document, or not found in it, is numbered 0.
    return plat::tr("Imposition", "Sheet Side %d")
        .replace(QStringLiteral("%d"), QString::number(index < 0 ? 0 : index + 1));
}
