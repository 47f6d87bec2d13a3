/*
 * Turns a source document and a template into sheet sides whose slots name the page they show and
 * where it lies. layoutImposition drops the old sides, checks the margins, works out the number of
 * sides, then fills each side through pageIndexForSignatureNumber. A second pass sets slot bounds,
 * creep and page boxes, and a last check reports a source page that lies off its sheet. Step and
 * repeat branches off to a layout of its own. Pages, sides, sheets and signatures count from 0,
 * while template indexes count from 1, with 0 or less for an empty slot.
 */
#include "imposition/ImposedDocument.h"

#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Rounds up: 9 pages at 4 each need 3. A divisor of 0 gives 0 instead of a division fault.
quint64 ceilDiv(quint64 a, quint64 b)
{
    return b == 0 ? 0 : (a + b - 1) / b;
}

// A page index from the placement formulas, worked in a wide signed type so
// that no result wraps round into a valid index.
quint64 pageOrNotFound(__int128 value, quint64 pageCount)
{
    return value < 0 || value >= __int128(pageCount) ? VRL_ImposedPDFDocument::kNotFound : quint64(value);
}

// The insets are four distances stored in a QRectF: x and y at the near sides, width and height at
// the far ones. Insets 10, 20, 30, 40 in a 600 by 800 media box give the origin 10, 20 and the
// size 560 by 740.
QRectF insetMedia(const QRectF& media, const QRectF& insets)
{
    return { insets.x(), insets.y(), media.width() - insets.x() - insets.width(),
        media.height() - insets.y() - insets.height() };
}

} // namespace

QString VRL_ImposedPDFDocument::noRoomMessage()
{
    return plat::tr("Imposition", "The sheet margins leave no room for the pages.");
}

bool VRL_ImposedPDFDocument::marginsLeaveRoom(const QRectF& m, QSizeF sheet)
{
    if (!(m.x() >= 0 && m.y() >= 0 && m.width() >= 0 && m.height() >= 0))
        return false;
    // A side of 0 is chosen by the layout.
    return !(sheet.width() > 0 && m.x() + m.width() >= sheet.width())
        && !(sheet.height() > 0 && m.y() + m.height() >= sheet.height());
}

namespace {

bool isZeroRect(const QRectF& r)
{
    return r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0;
}

} // namespace

// Gives -1 for a side that is not in the list; the layout functions that call this turn it into 0,
// so such a side is laid out like the first.
qint64 VRL_ImposedPDFDocument::indexOfSheetSide(const VRL_SheetSide* side) const
{
    for (size_t i = 0; i < m_sheetSides.size(); ++i) {
        if (m_sheetSides[i].get() == side)
            return qint64(i);
    }
    return -1;
}

VRL_SheetSide* VRL_ImposedPDFDocument::sheetSideForPage(quint64 sourceIndex) const
{
    if (m_sheetSides.empty())
        return nullptr;
    const quint64 index = m_sheetIndexesForPages.value(sourceIndex, 0);
    return index < m_sheetSides.size() ? m_sheetSides[size_t(index)].get() : m_sheetSides.front().get();
}

const ImpositionSourcePage* VRL_ImposedPDFDocument::commonBackPage() const
{
    return m_commonBack && !m_commonBack->pages.empty() ? &m_commonBack->pages.front() : nullptr;
}

void VRL_ImposedPDFDocument::removeAllPages()
{
    m_sheetSides.clear();
}

// ---- counts ----------------------------------------------------------------------------------

quint64 VRL_ImposedPDFDocument::numberOfPagesPerSheetSide() const
{
    return m_template ? m_template->slotsPerSheetSide() : 0;
}

// A template value of 0 means one signature for the whole document: 20 pages at 8 per sheet need 3
// sheets, or 6 when a common back takes half of the places.
quint64 VRL_ImposedPDFDocument::numberOfSheetsPerSignature() const
{
    if (!m_template || numberOfPagesPerSheet() == 0)
        return 0;
    if (m_template->sheetsPerSignature() != 0)
        return m_template->sheetsPerSignature();
    const quint64 pages = m_source ? quint64(m_source->pageCount()) : 0;
    const quint64 s = ceilDiv(pages, numberOfPagesPerSheet());
    return m_template->usesCommonBack() ? 2 * s : s;
}

quint64 VRL_ImposedPDFDocument::requiredNumberOfSignaturesForSourceDocument() const
{
    if (numberOfPagesPerSheetSide() < 2)
        return 1;
    const quint64 pages = m_source ? quint64(m_source->pageCount()) : 0;
    // A common back or a self-duplicating layout halves the source pages a signature holds: 40
    // pages at 16 per signature need 3 signatures, but 5 at 8.
    const quint64 d = m_template->usesCommonBack() || m_template->isSelfDuplicatingLayout() ? 2 : 1;
    quint64 q = numberOfPagesPerSignature();
    q = (q == 0 ? 1 : q) / d;
    if (q == 0)
        q = 1;
    return pages < q ? 1 : ceilDiv(pages, q);
}

quint64 VRL_ImposedPDFDocument::requiredSignaturesForSourceDocument() const
{
    return m_template && m_template->cutStackType() != 0 ? 1 : requiredNumberOfSignaturesForSourceDocument();
}

// Needs a template. Cut-stack layouts ignore the signatures: 10 pages at 4 per side take 3 sides
// with type 1, 6 with a common back and 4 otherwise. Other layouts count two sides per sheet, so 2
// sheets in 3 signatures make 12 sides.
quint64 VRL_ImposedPDFDocument::totalSheetSidesForTotalPageCount(
    quint64 pages, quint64 sheetsPerSignature, quint64 signatures) const
{
    const quint64 n = numberOfPagesPerSheetSide();
    const bool commonBack = m_template->usesCommonBack();
    const bool commonBackLayout = commonBack && m_template->cutStackType() == 0;
    if (n < 2)
        return commonBackLayout ? 2 * pages : std::max<quint64>(pages, 2);
    if (m_template->cutStackType() != 0) {
        if (m_template->cutStackType() == 1 || commonBack) {
            const quint64 sides = ceilDiv(pages, n);
            return commonBack ? 2 * sides : sides;
        }
        return 2 * ceilDiv(pages, 2 * n);
    }
    if (pages == 1)
        return 2;
    if (sheetsPerSignature == 0)
        sheetsPerSignature = commonBack ? ceilDiv(pages, n) : ceilDiv(pages, 2 * n);
    return 2 * sheetsPerSignature * signatures;
}

// ---- placement -------------------------------------------------------------------------------

qint64 VRL_ImposedPDFDocument::templateIndexForSlotNumber(quint64 slot, bool verso) const
{
    const QList<qint64>& s = verso ? m_template->pageSequenceBackSide() : m_template->pageSequenceFrontSide();
    return slot < quint64(s.size()) ? s[qsizetype(slot)] : 0;
}

bool VRL_ImposedPDFDocument::slotNumberIsOnSecondHalfOfSheet(quint64 slot, bool verso) const
{
    const quint64 columns = m_template->columns(), rows = m_template->rows();
    if (columns == 0)
        return false;
    const quint64 row = slot / columns, column = slot % columns;
    // Directions 0 and 1 split the sheet by rows, 2 and 3 by columns, and a column split swaps
    // sides on the back. With 4 columns and direction 2, slot 5 is in column 1: second half on the
    // front, first half on the back.
    switch (m_template->readingDirection()) {
    case 0:
        return row < rows / 2;
    case 1:
        return row >= rows / 2;
    case 2:
        return verso ? column >= columns / 2 : column < columns / 2;
    case 3:
        return !verso ? column >= columns / 2 : column < columns / 2;
    default:
        return false;
    }
}

// Maps a slot of side b in signature g to a source page, kCommonBack or kNotFound. b counts
// through the whole layout, so K is the sheet within the signature: with 2 sheets per signature,
// side 6 is on sheet 3 and K is 1 in signature 1. The branches are tried in order: split halves,
// cut stack, common back, then plain signatures.
quint64 VRL_ImposedPDFDocument::pageIndexForSignatureNumber(quint64 g, quint64 b, quint64 slot) const
{
    const VRL_ImpositionTemplate& t = *m_template;
    const quint64 P = m_source ? quint64(m_source->pageCount()) : 0;
    const __int128 n = __int128(numberOfPagesPerSheetSide());
    const __int128 S = __int128(numberOfSheetsPerSignature());
    const __int128 Psig = 2 * n * S;
    const __int128 K = __int128(b / 2) - __int128(g) * S;
    const bool verso = b & 1;
    const __int128 G = __int128(g), B = __int128(b);

    if (t.splitHalves()) {
        const __int128 h = n / 2, Q = S * 2 * h;
        const __int128 ti = templateIndexForSlotNumber(slot, verso);
        if (ti <= 0)
            return kNotFound;
        const bool second = slotNumberIsOnSecondHalfOfSheet(slot, verso);
        switch (t.splitHalvesImpositionType()) {
        case 0: {
            if (h == 1)
                return pageOrNotFound(B, P);
            // Pages nest: low indexes run up from the start of a block of Q pages, high ones sit
            // at its end. With 4 slots and 2 sheets, Q is 8 and, before o is added, sheet 0 of
            // signature 0 takes pages 0, 1, 6, 7 and sheet 1 takes 2, 3, 4, 5.
            const __int128 o = (ti > h) == second ? Q : 0;
            if (ti <= h)
                return pageOrNotFound(o + G * Q + K * h + ti - 1, P);
            return pageOrNotFound(o + G * Q + Q - (K + 2) * h + ti - 1, P);
        }
        case 1: {
            // Both sides of a sheet share f. Indexes 1 and 2 are taken from the start and 3 and 4
            // from the end: of 16 pages, sides 2 and 3 take pages 2, 3, 12 and 13.
            const __int128 f = __int128(b & ~quint64(1));
            if (ti <= 2)
                return pageOrNotFound(f + ti - 1, P);
            return pageOrNotFound(__int128(P) - 5 - f + ti, P);
        }
        case 2: {
            // The second half starts at page 0 and the first half further on, at a multiple of 4:
            // 20 pages give ceil(20 / 8) * 4 = 12.
            const __int128 o = second ? 0 : __int128(ceilDiv(P, 8)) * 4;
            return pageOrNotFound(ti - 1 + 4 * S * G + o, P);
        }
        case 3:
            return pageOrNotFound(ti - 1 + 4 * __int128(b / 2), P);
        default:
            return kNotFound;
        }
    }
    if (t.cutStackType() != 0) {
        const quint64 un = quint64(n);
        // D is the depth of a stack, equal to the number of sides that carry source pages, so that
        // the stacks laid on one another after the cut read in order. For 10 pages and 4 slots it
        // is 3 with type 1, where index 2 on side 1 is page 3 + 1 = 4.
        const __int128 D = t.cutStackType() == 1 || t.usesCommonBack() ? __int128(ceilDiv(P, un))
                                                                       : 2 * __int128(ceilDiv(P, 2 * un));
        if (n == 1)
            return pageOrNotFound(B, P);
        __int128 ti = 0, bb = 0;
        if (t.usesCommonBack()) {
            if (verso)
                return kCommonBack;
            ti = templateIndexForSlotNumber(slot, false);
            bb = B / 2;
        } else {
            ti = templateIndexForSlotNumber(slot, t.cutStackType() == 1 ? false : verso);
            bb = B;
        }
        if (ti <= 0)
            return kNotFound;
        return pageOrNotFound((ti - 1) * D + bb, P);
    }
    if (t.usesCommonBack()) {
        if (n == 1)
            return verso ? kCommonBack : pageOrNotFound(B / 2, P);
        const __int128 ti = templateIndexForSlotNumber(slot, verso);
        if (ti <= 0)
            return kNotFound;
        // Even indexes are the common page, so source pages sit at odd ones and u numbers them 1,
        // 2, 3 and so on. With 4 slots and 2 sheets, indexes 1, 3, 5, 7 on sheet 0 give pages 0,
        // 1, 6, 7.
        if (ti % 2 == 0)
            return kCommonBack;
        const __int128 u = (ti + 1) / 2, h = n / 2, Q = Psig / 2;
        if (ti <= n)
            return pageOrNotFound(G * Q + K * h + u - 1, P);
        return pageOrNotFound(G * Q + Q - 2 * h - 1 - K * h + u, P);
    }
    if (n == 1)
        return pageOrNotFound(B, P);
    const __int128 ti = templateIndexForSlotNumber(slot, verso);
    if (ti <= 0)
        return kNotFound;
    // The first n indexes count from the start of the signature, the rest from its end. With 2
    // slots and 2 sheets a signature has 8 pages: sheet 0 takes 0, 1, 6, 7 and sheet 1 takes 2, 3,
    // 4, 5. In a 7-page document index 4 on sheet 0 finds no page 7 and the slot gets the filler.
    if (ti <= n)
        return pageOrNotFound(G * Psig + K * n + ti - 1, P);
    return pageOrNotFound(G * Psig + Psig - (K + 2) * n + ti - 1, P);
}

// Builds a page with the first source page's boxes, the inner ones clipped to the crop box and
// that to the media box. Without source pages the filler stays a default one.
void VRL_ImposedPDFDocument::makeFillerPage()
{
    m_filler = ImpositionSourcePage();
    if (!m_source || m_source->pages.empty())
        return;
    const ImpositionSourcePage& first = m_source->pages.front();
    const QRectF media = first.boxes[0];
    const QRectF crop = media.intersected(first.boxes[1]);
    m_filler.boxes = { media, crop, crop.intersected(first.boxes[2]), crop.intersected(first.boxes[3]),
        crop.intersected(first.boxes[4]) };
}

void VRL_ImposedPDFDocument::assignPagesToSheetSideWithIndex(VRL_SheetSide& side, quint64 b)
{
    const quint64 n = numberOfPagesPerSheetSide();
    const quint64 sidesPerSignature = numberOfSheetSidesPerSignature();
    const quint64 g = sidesPerSignature == 0 ? 0 : b / sidesPerSignature;
    // Slots are added in index order, and layoutSlots later counts rows and columns along the same
    // order.
    for (quint64 i = 0; i < n; ++i) {
        auto slot = std::make_unique<VRL_SheetSideSlot>();
        const quint64 x = pageIndexForSignatureNumber(g, b, i);
        if (x == kNotFound) {
            slot->page = { SlotPage::Filler, 0 };
        } else if (x == kCommonBack) {
            slot->page = { commonBackPage() ? SlotPage::CommonBack : SlotPage::None, 0 };
            slot->pageIndexInSourceDocument = 0;
        } else {
            slot->page = { SlotPage::Source, qint64(x) };
            slot->pageIndexInSourceDocument = x;
            m_sheetIndexesForPages.insert(x, b);
        }
        side.addSlot(std::move(slot));
    }
}

ImpositionStatus VRL_ImposedPDFDocument::layoutImposition()
{
    m_layoutStatus = layoutSheets();
    return m_layoutStatus;
}

ImpositionStatus VRL_ImposedPDFDocument::layoutSheets()
{
    removeAllPages();
    // removeAllPages drops only the sides; old entries would otherwise remain for pages the new
    // layout does not place.
    m_sheetIndexesForPages.clear();
    if (!m_template || !m_source || m_source->pageCount() == 0)
        return {};
    makeFillerPage();
    const VRL_ImpositionTemplate& t = *m_template;
    // Margins that reach across the sheet would turn the slots inside out.
    // (Step and repeat places every side by the fronts' margins.)
    if (!marginsLeaveRoom(t.sheetMarginsOddPages(), t.sheetSize())
        || (!t.isStepAndRepeat() && !marginsLeaveRoom(t.sheetMarginsEvenPages(), t.sheetSize())))
        return { noRoomMessage() };
    if (t.isStepAndRepeat())
        return imposeStepAndRepeatLayout();
    if (numberOfPagesPerSheet() == 0)
        return { plat::tr(
            "Imposition", "The template has no slots: it needs at least one row and one column.") };

    const quint64 P = quint64(m_source->pageCount());
    const quint64 S = numberOfSheetsPerSignature();
    const bool commonBackLayout = t.usesCommonBack() && t.cutStackType() == 0;
    // These two kinds put four pages on a sheet of two sides, so 16 pages need 8 sides.
    const bool duplicated
        = t.splitHalves() && (t.splitHalvesImpositionType() == 1 || t.splitHalvesImpositionType() == 3);
    quint64 sides = 0;
    if (commonBackLayout)
        sides = totalSheetSidesForTotalPageCount(P, S, requiredSignaturesForSourceDocument());
    else if (duplicated)
        sides = ceilDiv(P, 2);
    else
        sides = totalSheetSidesForTotalPageCount(P, S, requiredNumberOfSignaturesForSourceDocument());

    const QRectF sheet(QPointF(0, 0), t.sheetSize());
    m_sheetSides.reserve(size_t(sides));
    for (quint64 b = 0; b < sides; ++b) {
        // Sheet number within its signature, which the creep depends on: with S = 2, side 5 is on
        // sheet 2 and gives 2 - 2 * 1 = 0.
        const quint64 sheetIndex = S == 0 ? 0 : (b / 2) - S * (b / (2 * S));
        auto side = std::make_unique<VRL_SheetSide>(sheet, t.rows(), t.columns(), b & 1, sheetIndex);
        side->setDocument(this);
        assignPagesToSheetSideWithIndex(*side, b);
        m_sheetSides.push_back(std::move(side));
    }
    // Comes after the loop because the creep takes the sheet count from the finished list of
    // sides.
    layoutSheetSides();
    return pageOffItsSheet();
}

ImpositionStatus VRL_ImposedPDFDocument::pageOffItsSheet() const
{
    // A page with nothing on its sheet (creep of a paper too thick for its
    // signatures moves it away) would be written as a blank sheet.
    for (size_t i = 0; i < m_sheetSides.size(); ++i) {
        const VRL_SheetSide& side = *m_sheetSides[i];
        const QRectF sheet = side.boundsForBox(0).normalized();
        // (A sheet of no size holds nothing to begin with.)
        if (sheet.isEmpty())
            continue;
        for (const auto& slot : side.sheetSlots()) {
            if (slot->page.kind != SlotPage::Source)
                continue;
            // The creep height is taken off y, as in applyDisplayBoxes. A result that is not
            // finite fails the test below and is reported as well.
            const QRectF drawn
                = slot->bounds.translated(slot->creep.width(), -slot->creep.height()).normalized();
            const bool finite = std::isfinite(drawn.x()) && std::isfinite(drawn.y())
                && std::isfinite(drawn.width()) && std::isfinite(drawn.height());
            // Touching the sheet counts as on it (a page of no size too).
            if (finite && drawn.left() <= sheet.right() && drawn.right() >= sheet.left()
                && drawn.top() <= sheet.bottom() && drawn.bottom() >= sheet.top())
                continue;
            const QString page = QString::number(slot->page.index + 1), sheetSide = QString::number(i + 1);
            if (slot->creep.isNull())
                return {
                    plat::tr("Imposition", "Page %1 lies off its sheet (sheet side %2).").arg(page, sheetSide)
                };
            return { plat::tr("Imposition",
                "Page %1 lies off its sheet (sheet side %2): the creep of the paper's thickness moves it "
                "past "
                "the edge. Choose a thinner paper or fewer sheets per signature.")
                         .arg(page, sheetSide) };
        }
    }
    return {};
}

// ---- geometry --------------------------------------------------------------------------------

void VRL_ImposedPDFDocument::layoutSheetSides()
{
    for (size_t i = 0; i < m_sheetSides.size(); ++i) {
        // Slots first: the boxes can be derived from the first slot's bounds and creep.
        layoutSlots(*m_sheetSides[i], i);
        applyDisplayBoxes(*m_sheetSides[i], i);
    }
}

void VRL_ImposedPDFDocument::layoutSlotsOnSheetSide(VRL_SheetSide& side)
{
    layoutSlots(side, quint64(std::max<qint64>(indexOfSheetSide(&side), 0)));
}

void VRL_ImposedPDFDocument::applyDisplayBoxesToSheetSide(VRL_SheetSide& side)
{
    applyDisplayBoxes(side, quint64(std::max<qint64>(indexOfSheetSide(&side), 0)));
}

QRectF VRL_ImposedPDFDocument::slotBoundsForSlot(
    const VRL_SheetSideSlot& slot, const VRL_SheetSide& side) const
{
    return slotBounds(slot, quint64(std::max<qint64>(indexOfSheetSide(&side), 0)));
}

QRectF VRL_ImposedPDFDocument::templateMargins(quint64 sheetIndex) const
{
    // Sides count from 0, so side 0 is the first, odd one: even numbers take the odd-page margins.
    return sheetIndex % 2 ? m_template->sheetMarginsEvenPages() : m_template->sheetMarginsOddPages();
}

QSizeF VRL_ImposedPDFDocument::effectiveGutterSize() const
{
    const VRL_ImpositionTemplate& t = *m_template;
    // Gutters stand between groups only: 8 columns in groups of 3 make 3 groups and 2 gutters, 20
    // in all at 10 each. A grouping of 0 means none.
    const double w = t.columnGroupingBy() == 0
        ? 0
        : t.horizontalInterGroupGutter() * (double(ceilDiv(t.columns(), t.columnGroupingBy())) - 1);
    const double h = t.rowGroupingBy() == 0
        ? 0
        : t.verticalInterGroupGutter() * (double(ceilDiv(t.rows(), t.rowGroupingBy())) - 1);
    return { w, h };
}

// Mode 0 shares the usable area evenly, 1 takes the template's fixed size, 3 the first source
// page's own size, 2 scales that page to fit and 4 does so without enlarging it. Another mode, or
// no source page for 2 to 4, gives a zero size.
QSizeF VRL_ImposedPDFDocument::slotSizeForSheetIndex(quint64 index) const
{
    const VRL_ImpositionTemplate& t = *m_template;
    const double R = t.rows() == 0 ? 1 : t.rows(), C = t.columns() == 0 ? 1 : t.columns();
    const QSizeF gutter = effectiveGutterSize();
    const QRectF m = templateMargins(index);
    const double uw = t.sheetSize().width() - m.x() - m.width() - gutter.width();
    const double uh = t.sheetSize().height() - m.y() - m.height() - gutter.height();
    const qint64 mode = t.slotSizeMode();
    if (mode == 0)
        return { uw / C, uh / R };
    if (mode == 1)
        return t.fixedSlotSize();
    if (mode < 2 || mode > 4 || !m_source || m_source->pages.empty())
        return { 0, 0 };
    const QSizeF page = m_source->pages.front().effectiveBoundsForBox(m_displayBox).size();
    if (mode == 3 || page.width() <= 0 || page.height() <= 0)
        return page;
    // One factor for both directions keeps the page's shape: 2 columns and 1 row of a 500 by 1000
    // page in 800 by 500 allow 0.8 and 0.5, so slots are 250 by 500.
    double f = std::min(uw / (C * page.width()), uh / (R * page.height()));
    if (mode == 4)
        f = std::min(f, 1.0);
    return page * f;
}

// Lays the grid around the centre of the area inside the margins. Rows count from the top but y
// grows upwards, so rr counts from the bottom, and row groups do too. Two columns 100 wide with a
// gutter of 20 between them start at x0 - 110 and x0 + 10, which leaves the 20 free.
QRectF VRL_ImposedPDFDocument::slotBounds(const VRL_SheetSideSlot& slot, quint64 i) const
{
    const VRL_ImpositionTemplate& t = *m_template;
    const double R = t.rows(), C = t.columns();
    const QSizeF size = slotSizeForSheetIndex(quint64(i));
    const QSizeF gutter = effectiveGutterSize();
    const QRectF m = templateMargins(quint64(i));
    const double x0 = m.x() + (t.sheetSize().width() - m.x() - m.width()) / 2;
    const double y0 = m.y() + (t.sheetSize().height() - m.y() - m.height()) / 2;
    const double r = slot.rowIndex, c = slot.columnIndex;
    const double rr = R - r - 1;
    const double cgi = t.columnGroupingBy() ? double(slot.columnIndex / t.columnGroupingBy()) : 0;
    const double rgi = t.rowGroupingBy() && rr >= 0 ? double(quint64(rr) / t.rowGroupingBy()) : 0;
    const double x
        = x0 - (C / 2 - c) * size.width() - gutter.width() / 2 + cgi * t.horizontalInterGroupGutter();
    const double y
        = y0 - (R / 2 - rr) * size.height() - gutter.height() / 2 + rgi * t.verticalInterGroupGutter();
    return { x, y, size.width(), size.height() };
}

void VRL_ImposedPDFDocument::layoutSlots(VRL_SheetSide& side, quint64 sideIndex)
{
    const VRL_ImpositionTemplate& t = *m_template;
    const bool back = side.isBackSide();
    // e and k tell which parity counts as even: rows and columns are numbered from 0 here, so the
    // even ones counted from 1 have an odd r or c. Reversal on the back swaps the two.
    const bool e = !(t.reversesRowFlippingOnBackSide() && back);
    const bool k = !(t.reversesColumnFlippingOnBackSide() && back);
    const quint64 columns = side.columns(), rows = side.rows();
    quint64 r = 0, c = 0;
    for (const auto& slotPtr : side.sheetSlots()) {
        VRL_SheetSideSlot& slot = *slotPtr;
        const bool rowOdd = r % 2, columnOdd = c % 2;
        if ((t.flipsEvenRows() && rowOdd == e) || (t.flipsOddRows() && rowOdd == !e)
            || (t.flipsEvenColumns() && columnOdd == k) || (t.flipsOddColumns() && columnOdd == !k))
            slot.flipped = true;
        slot.rowIndex = quint16(r);
        slot.columnIndex = quint16(c);
        slot.sheetSide = &side;
        slot.bounds = slotBounds(slot, sideIndex);
        slot.creep = creepForSheetIndexInSignature(side.sheetIndexInSignature(), r, c, back);
        if (const quint64 g = t.columnGroupingBy()) {
            slot.firstInColumnGroup = c % g == 0 || g == 1;
            slot.lastInColumnGroup = c % g == g - 1 || g == 1;
        } else {
            slot.firstInColumnGroup = slot.isFirstInRow();
            slot.lastInColumnGroup = slot.isLastInRow();
        }
        if (const quint64 g = t.rowGroupingBy()) {
            // Row groups are counted from the bottom, as in slotBounds, so a short group is at the
            // top: 5 rows in groups of 2 form row 0 alone, then rows 1 and 2, then 3 and 4.
            const quint64 q = rows - r;
            const quint64 G = ceilDiv(q, g);
            slot.firstInRowGroup = g * G == q || g == 1 || r == 0;
            slot.lastInRowGroup = g * G - g == q - 1 || g == 1 || r + 1 == rows;
        } else {
            slot.firstInRowGroup = slot.isFirstInColumn();
            slot.lastInRowGroup = slot.isLastInColumn();
        }
        if (columns == 0 || ++c >= columns) {
            c = 0;
            ++r;
        }
    }
}

// Type 2 of a box takes insets from the template, type 1 derives the box from margins or from the
// first slot. Zero insets leave the side's box as it was.
void VRL_ImposedPDFDocument::applyDisplayBoxes(VRL_SheetSide& side, quint64 index)
{
    const VRL_ImpositionTemplate& t = *m_template;
    const QRectF media = side.boundsForBox(0);
    auto typeTwo = [&](const QRectF& insets, qint64 box) {
        if (!isZeroRect(insets))
            side.setBoundsForBox(insetMedia(media, insets), box);
    };
    // The first slot's drawn area, shifted by its creep and inset.
    auto fromFirstSlot = [&](double v, double u, qint64 box) {
        if ((v == 0 && u == 0) || side.sheetSlots().empty())
            return;
        const VRL_SheetSideSlot& s = *side.sheetSlots().front();
        const ImpositionSourcePage* p = s.pageBoxes();
        const QSizeF page = p ? p->boundsForBox(m_displayBox).size() : QSizeF(0, 0);
        const QPointF o = s.drawingOffsetForBox(m_displayBox), sc = s.contentScaleForBox(m_displayBox);
        // The insets come off both ends, hence twice from the size: a drawn width of 200 with v =
        // 5 becomes 190, starting 5 further in.
        side.setBoundsForBox(
            QRectF(o.x() + s.bounds.x() + s.creep.width() + v, o.y() + s.bounds.y() - s.creep.height() + u,
                sc.x() * page.width() - 2 * v, sc.y() * page.height() - 2 * u),
            box);
    };
    const ImpositionOwnerSettings owner = m_owner.value_or(ImpositionOwnerSettings());
    // Crop.
    if (t.cropBoxType() == 2) {
        typeTwo(t.cropBoxBounds(), 1);
    } else if (t.cropBoxType() == 1) {
        // A template without a sheet size takes the owner's margins, chosen by front or back;
        // otherwise its own margins by side number apply.
        const QRectF m = t.sheetSize().isNull()
            ? (side.isBackSide() ? owner.sheetMarginsEven : owner.sheetMarginsOdd)
            : templateMargins(quint64(index));
        if (!isZeroRect(m))
            side.setBoundsForBox(insetMedia(media, m), 1);
    }
    // Bleed and trim.
    if (t.bleedBoxType() == 2)
        typeTwo(t.bleedBoxBounds(), 2);
    else if (t.bleedBoxType() == 1)
        fromFirstSlot(owner.bleedMarkVerticalInset, owner.bleedMarkHorizontalInset, 2);
    if (t.trimBoxType() == 2)
        typeTwo(t.trimBoxBounds(), 3);
    else if (t.trimBoxType() == 1)
        fromFirstSlot(owner.trimMarkVerticalInset, owner.trimMarkHorizontalInset, 3);
    // Art.
    if (t.artBoxType() == 2) {
        typeTwo(t.artBoxBounds(), 4);
    } else if (t.artBoxType() == 1 && !side.sheetSlots().empty()) {
        const VRL_SheetSideSlot& s = *side.sheetSlots().front();
        if (const ImpositionSourcePage* p = s.pageBoxes()) {
            const QRectF a = p->effectiveBoundsForBox(4);
            if (!isZeroRect(a) && a != p->boxes[0]) {
                const QPointF o = s.drawingOffsetForBox(m_displayBox),
                              sc = s.contentScaleForBox(m_displayBox);
                side.setBoundsForBox(QRectF(o.x() + s.bounds.x() + s.creep.width() + a.x() * sc.x(),
                                         o.y() + s.bounds.y() - s.creep.height() + a.y() * sc.y(),
                                         sc.x() * a.width(), sc.y() * a.height()),
                    4);
            }
        }
    }
}

// The first size with both sides above 0 wins: template, owner's sheet, owner's print paper, then
// 595 by 842. Orientation 0 asks for upright and 1 for wide, so 842 by 595 is turned for 0.
QSizeF VRL_ImposedPDFDocument::sheetSizeForOrientation(qint32 orientation) const
{
    QSizeF size = m_template->sheetSize();
    if (size.isEmpty() && m_owner)
        size = m_owner->sheetSize;
    if (size.isEmpty() && m_owner)
        size = m_owner->printPaperSize;
    if (size.isEmpty())
        size = QSizeF(595, 842);
    if ((orientation == 0 && size.width() > size.height())
        || (orientation == 1 && size.height() > size.width()))
        size.transpose();
    return size;
}

qint32 VRL_ImposedPDFDocument::sheetOrientationForRows(quint64 rows, quint64 columns) const
{
    if (!m_source || m_source->pages.empty())
        return 0;
    const QRectF e = m_source->pages.front().effectiveBoundsForBox(m_template->displayBoxForDrawingPages());
    return double(columns) * (e.x() + e.width()) > double(rows) * (e.y() + e.height()) ? 1 : 0;
}

// Each margin moves on by one side when the sheet is turned: 10, 20, 30, 40 become 40, 10, 20, 30.
QRectF VRL_ImposedPDFDocument::sheetMarginsForOrientation(qint32 orientation, quint64 sheetIndex) const
{
    const QRectF m = templateMargins(sheetIndex);
    const QSizeF sheet = m_template->sheetSize();
    if ((orientation == 0 && sheet.width() > sheet.height())
        || (orientation == 1 && sheet.height() > sheet.width()))
        return { m.height(), m.x(), m.y(), m.width() };
    return m;
}

void VRL_ImposedPDFDocument::centerContentsWithinSheetMargins()
{
    const QRectF m = sheetMarginsForOrientation(m_activeOrientation, 0);
    for (const auto& side : m_sheetSides) {
        QRectF u;
        for (const auto& slot : side->sheetSlots())
            u = u.isNull() ? slot->bounds : u.united(slot->bounds);
        const QRectF media = side->boundsForBox(0);
        const double dx = (media.width() - m.x() - m.width() - u.width()) / 2;
        const double dy = (media.height() - m.y() - m.height() - u.height()) / 2;
        for (const auto& slot : side->sheetSlots())
            slot->bounds.translate(dx, -dy);
    }
}

// Shift of a slot for the paper's thickness, growing by thickness * pi / 2 per step: 3 steps of
// 0.1 give about 0.47.
QSizeF VRL_ImposedPDFDocument::creepForSheetIndexInSignature(
    quint64 s, quint64 r, quint64 c, bool backSide) const
{
    const VRL_ImpositionTemplate& t = *m_template;
    const double T = t.sheetThickness();
    const quint64 N = ceilDiv(m_sheetSides.size(), 2);
    auto unit = [&](double j) { return j * T * std::numbers::pi / 2; };
    const quint64 slotCount = t.slotsPerSheetSide();
    const bool splitTwo
        = t.splitHalves() && (t.splitHalvesImpositionType() == 0 || t.splitHalvesImpositionType() == 1);
    const bool splitZero = t.splitHalves() && t.splitHalvesImpositionType() == 0;
    const qint32 dir = t.readingDirection();
    if (slotCount == 2 || splitTwo) {
        const bool horizontal
            = (!t.splitHalves() && t.columns() == 2) || (splitZero && (dir == 0 || dir == 1));
        if (horizontal) {
            // In half of the slots the count goes on from the far end: with N = 4, sheet 1 counts
            // as 8 - 1 = 7 steps.
            const bool fromEnd = splitZero && ((dir == 0 && r != 0) || (dir == 1 && r == 0));
            const double j = fromEnd ? 2.0 * double(N) - double(s) : double(s);
            // The two columns get opposite signs and so move towards each other.
            return { c == 0 ? unit(j) : -unit(j), 0 };
        }
        const bool fromEnd = splitZero && ((dir == 2 && c != 0) || (dir == 3 && c == 0));
        const double j = fromEnd ? 2.0 * double(N) - double(s) : double(s);
        return { 0, r == 0 ? unit(j) : -unit(j) };
    }
    if (slotCount < 3)
        return { 0, 0 };
    const quint64 k = t.columns() * r + c;
    const QList<TQIntegerPoint>& steps
        = backSide ? t.slotCreepIndexesBackSide() : t.slotCreepIndexesFrontSide();
    // A slot the template lists no steps for stays where it is.
    if (k >= quint64(steps.size()))
        return { 0, 0 };
    const TQIntegerPoint p = steps[qsizetype(k)];
    const double x = unit(double(p.x)), y = unit(double(p.y));
    return { c % 2 ? -x : x, r % 2 == 0 ? -y : y };
}
