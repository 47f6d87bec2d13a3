// Step-and-repeat layouts: each rule places its pages slot by slot, row by
// row and sheet by sheet, continuing where the previous rule stopped.
#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"

#include <cmath>

namespace {

// The most slots a step-and-repeat layout places, whatever its grid.
constexpr quint64 kMaxStepAndRepeatSlots = 1'000'000;

QString tooManySheetSides()
{
    return plat::tr("Imposition", "The step-and-repeat layout needs more than %1 sheet sides.")
        .arg(VRL_ImposedPDFDocument::kMaxStepAndRepeatSheetSides);
}

} // namespace

// Carried from rule to rule, so a rule can go on in the middle of a row. side points into a sheet
// side owned by m_sheetSides; clearing it makes the next page start a new one. lastOffset.x is
// where the next slot begins, gutter included, and lastOffset.y is the bottom edge of the current
// row.
struct VRL_ImposedPDFDocument::FillState
{
    VRL_SheetSide* side = nullptr; // none: no sheet side started
    bool missing = false; // a rule gave no state: later rules keep none
    QPointF lastOffset;
    quint64 currentColumn = 0;
    quint64 currentRow = 0;
    // Reset before each rule, unlike slotsPlaced, which counts over all rules. The side a rule
    // takes over from the one before is therefore not counted against its sheet limit.
    qint64 startedThisCall = 0;
    quint64 slotsPlaced = 0;
    bool sheetFilling = false;
};

// Places one page in the next free slot. It works out the size, then the position, and starts a
// new side when the current one is full. A page put first on a new side is not tested for fit, so
// even one larger than the sheet gets a slot. pageIndex must be below the page count; a negative
// sheetLimit means no limit. Placed::Limit leaves status untouched, Placed::Error fills it.
VRL_ImposedPDFDocument::Placed VRL_ImposedPDFDocument::placePage(quint64 pageIndex, QSizeF slotSize,
    quint64 C, quint64 R, FillState& state, qint64 sheetLimit, quint64 sideRows, quint64 sideColumns,
    ImpositionStatus* status)
{
    const VRL_ImpositionTemplate& t = *m_template;
    // The rectangle holds four distances, not an area: x is the left margin, y the bottom, width
    // the right and height the top.
    const QRectF m = sheetMarginsForOrientation(m_activeOrientation, 0);
    const double L = m.x(), B = m.y(), Rm = m.width(), T = m.height();
    const double W = m_activeSheetSize.width(), H = m_activeSheetSize.height();
    QSizeF size = slotSize;
    if (t.slotSizeMode() == 0) {
        const ImpositionSourcePage& page = m_source->pages[size_t(pageIndex)];
        const qint64 box = t.displayBoxForDrawingPages();
        size = state.sheetFilling ? page.boundsForBox(box).size() : page.effectiveBoundsForBox(box).size();
    }
    const double sw = size.width(), sh = size.height();
    // Without a column or row count only the page's size ends a row or a side, so a width or
    // height of zero would keep the position from advancing. With both counts set, the counts end
    // them.
    if (!std::isfinite(sw) || !std::isfinite(sh) || ((C == 0 || R == 0) && (sw <= 0 || sh <= 0))) {
        *status = { plat::tr("Imposition", "A page has no size, so the sheet cannot be filled with it.") };
        return Placed::Error;
    }
    if (++state.slotsPlaced > kMaxStepAndRepeatSlots) {
        *status = { plat::tr("Imposition", "The step-and-repeat layout places more than %1 pages.")
                        .arg(kMaxStepAndRepeatSlots) };
        return Placed::Error;
    }
    bool newSide = state.side == nullptr;
    double x = L, y = 0;
    if (!newSide) {
        // A row ends at its column count or where the page would cross the right margin, whichever
        // comes first. With W 600, Rm 20 and the next slot at 400, a page 200 wide would end at
        // 600, past 580, and wraps.
        if ((C != 0 && state.currentColumn >= C) || state.lastOffset.x() + sw > W - Rm) {
            ++state.currentRow;
            const quint64 g = t.rowGroupingBy();
            // currentRow already names the new row, counted from 0. With g = 2 the gutter comes
            // before rows 2, 4 and so on; with g = 1 before every row but the first.
            const bool gap = g == 1 || (g != 0 && state.currentRow >= 2 && state.currentRow % g == 0);
            // y points up, so a new row lies below the last one's bottom edge by the height of its
            // own first page.
            y = state.lastOffset.y() - sh - (gap ? t.verticalInterGroupGutter() : 0);
            state.currentColumn = 0;
            x = L;
            // The small tolerance keeps a row that fits exactly from being pushed to a new side by
            // rounding.
            if ((R != 0 && state.currentRow >= R) || y < B - 0.0001)
                newSide = true;
        } else {
            x = state.lastOffset.x();
            y = state.lastOffset.y();
        }
    }
    if (newSide) {
        // Tested before the side is made, so reaching the limit leaves no empty side behind. With
        // a limit of 2, a rule that takes over a half-filled side fills the rest of it and then
        // two sides of its own.
        if (sheetLimit >= 0 && state.startedThisCall >= sheetLimit)
            return Placed::Limit;
        if (qint64(m_sheetSides.size()) >= kMaxStepAndRepeatSheetSides) {
            *status = { tooManySheetSides() };
            return Placed::Error;
        }
        auto side = std::make_unique<VRL_SheetSide>(
            QRectF(QPointF(0, 0), m_activeSheetSize), sideRows, sideColumns, false, 0);
        side->setDocument(this);
        // The raw pointer stays valid when m_sheetSides grows, because the vector moves only the
        // owning pointers and not the sides.
        state.side = side.get();
        m_sheetSides.push_back(std::move(side));
        ++state.startedThisCall;
        x = L;
        y = H - T - sh;
        state.currentRow = 0;
        state.currentColumn = 0;
    }
    auto slot = std::make_unique<VRL_SheetSideSlot>();
    slot->page = { SlotPage::Source, qint64(pageIndex) };
    slot->pageIndexInSourceDocument = pageIndex;
    slot->bounds = QRectF(x, y, sw, sh);
    // Rows are odd or even as counted from 1: index 0 is the first, odd row, index 1 the second,
    // even one.
    slot->flipped = state.currentRow % 2 ? t.flipsEvenRows() : t.flipsOddRows();
    slot->rowIndex = quint16(state.currentRow);
    slot->columnIndex = quint16(state.currentColumn);
    state.side->addSlot(std::move(slot));
    ++state.currentColumn;
    const quint64 g = t.columnGroupingBy();
    const bool gap = g >= 1 && state.currentColumn % g == 0;
    // The gutter is added after every g-th column, before it is known whether another slot
    // follows, so it counts when the next page is tested for fit. With g = 2, pages 100 wide, a
    // gutter of 10 and no left margin, slots start at 0, 100, 210 and 310.
    state.lastOffset = QPointF(x + sw + (gap ? t.horizontalInterGroupGutter() : 0), y);
    return Placed::Yes;
}

// Places pages a number of times, on as many sides as that takes. Rule type 0 repeats the whole
// list of ranges; types 1 and 2 cut the document into groups and repeat each group before the
// next. Any other type places nothing and still succeeds.
ImpositionStatus VRL_ImposedPDFDocument::fillSlotsUsingRule(
    const VRL_StepRepeatRule& rule, QSizeF slotSize, quint64 C, quint64 R, FillState& state)
{
    if (rule.distributionType() != 0)
        return { plat::tr("Imposition", "Invalid distribution type for n times repeat mode.") };
    const quint64 P = quint64(m_source->pageCount());
    const quint64 A = rule.distributionAmount();
    ImpositionStatus status;
    // Pages past the end are skipped and count as success. No sheet limit is passed, so false
    // means an error with status filled.
    auto place = [&](quint64 page) {
        if (page >= P)
            return true;
        return placePage(page, slotSize, C, R, state, -1, R, C, &status) == Placed::Yes;
    };
    const auto& ranges = rule.pageRanges();
    if (rule.ruleType() == 0) {
        for (quint64 pass = 0; pass < A; ++pass) {
            for (const plat::StringRange& r : ranges) {
                if (r.location < 1 || r.length < 0)
                    continue;
                // Locations count from 1, and the length is the number of pages after the first:
                // {1, 3} gives indices 0 to 3, four pages, and {3, 0} gives page 3 alone. A range
                // starting past the end leaves the loop empty.
                const quint64 last = std::min<quint64>(quint64(r.location) - 1 + quint64(r.length), P - 1);
                for (quint64 p = quint64(r.location) - 1; p <= last; ++p) {
                    if (!place(p))
                        return status;
                }
            }
        }
    } else if (rule.ruleType() == 1 || rule.ruleType() == 2) {
        for (const plat::StringRange& r : ranges) {
            // Type 1 takes the group size from location and starts at the first page; type 2
            // starts at the zero-based index location and takes the size from length. With 5 pages
            // and A = 2, type 1 and location 2 give pages 1 2 1 2 3 4 3 4 5 5; type 2 and {2, 2}
            // give 3 4 3 4 5 5.
            const qint64 first = rule.ruleType() == 1 ? 0 : r.location;
            const qint64 q = rule.ruleType() == 1 ? r.location : r.length;
            if (q <= 0 || first < 0)
                continue;
            const quint64 m = std::min<quint64>(quint64(q), P);
            // Groups that start past the last page place nothing.
            for (quint64 k = 0; k < P && quint64(first) + k * m < P; ++k) {
                for (quint64 a = 0; a < A; ++a) {
                    for (quint64 i = 0; i < m; ++i) {
                        if (!place(quint64(first) + k * m + i))
                            return status;
                    }
                }
            }
        }
    }
    return status;
}

// Repeats the rule's ranges until placePage refuses to start more than A new sides, which is the
// normal way out. The template's own rows and columns, possibly 0, are recorded on the sides,
// while C and R steer the placing.
ImpositionStatus VRL_ImposedPDFDocument::fillSheetsUsingRule(
    const VRL_StepRepeatRule& rule, QSizeF slotSize, quint64 C, quint64 R, FillState& state)
{
    if (rule.distributionType() != 1)
        return { plat::tr("Imposition", "Invalid distribution type for sheet filling mode.") };
    if (rule.ruleType() != 0)
        return { plat::tr("Imposition", "Invalid rule type for sheet filling mode.") };
    const quint64 P = quint64(m_source->pageCount());
    const qint64 A = qint64(rule.distributionAmount());
    const VRL_ImpositionTemplate& t = *m_template;
    for (const plat::StringRange& r : rule.pageRanges()) {
        // Checked for all ranges before any page is placed, so the sums of location and length
        // below cannot overflow.
        if (r.location < 0 || r.length < 0 || r.location > std::numeric_limits<qint64>::max() - r.length)
            return { plat::tr(
                "Imposition", "The page range {%1, %2} of a step-and-repeat rule is out of range.")
                         .arg(r.location)
                         .arg(r.length) };
    }
    ImpositionStatus status;
    for (;;) {
        quint64 placedThisPass = 0;
        for (const plat::StringRange& r : rule.pageRanges()) {
            // A range reaching past the last page ends the rule without an error. Sides made so
            // far stay, but the next rule has to start a new one.
            if (quint64(r.location + r.length) > P) {
                state.side = nullptr;
                state.missing = true;
                return status;
            }
            // As in fillSlotsUsingRule, length + 1 pages from location. A location of 0 begins at
            // index -1, which is skipped, so {0, 3} gives pages 1 to 3.
            for (qint64 p = r.location - 1; p <= r.location + r.length - 1; ++p) {
                if (p < 0 || quint64(p) >= P)
                    continue;
                switch (placePage(quint64(p), slotSize, C, R, state, A, t.rows(), t.columns(), &status)) {
                case Placed::Yes:
                    ++placedThisPass;
                    break;
                case Placed::Limit:
                    return status;
                case Placed::Error:
                    return status;
                }
            }
        }
        // A pass that places nothing, as with an empty range list, would otherwise repeat without
        // end.
        if (placedThisPass == 0)
            return { plat::tr("Imposition", "A sheet-filling step-and-repeat rule places no page.") };
    }
}

// Settles grid, sheet and orientation first, because placePage reads the active sheet size and
// margins; then runs the rules in order over one FillState. The source must have at least one page
// when rows or columns are 0.
ImpositionStatus VRL_ImposedPDFDocument::imposeStepAndRepeatLayout()
{
    const VRL_ImpositionTemplate& t = *m_template;
    quint64 R = t.rows(), C = t.columns();
    // 1. Grid: as many rows or columns as fit where the template gives 0.
    if (R == 0 || C == 0) {
        const QSizeF page
            = m_source->pages.front().effectiveBoundsForBox(t.displayBoxForDrawingPages()).size();
        if (!(page.width() > 0) || !(page.height() > 0))
            return { plat::tr(
                "Imposition", "The first page has no size, so no rows or columns fit on the sheet.") };
        const QRectF m = t.sheetMarginsOddPages();
        quint64 fitColumns[2], fitRows[2];
        for (int o = 0; o < 2; ++o) {
            const QSizeF s = sheetSizeForOrientation(o);
            // Clamped at 0 before the conversion, since margins wider than the sheet make the
            // quotient negative. A sheet 612 wide with margins of 36 on both sides takes 540 / 180
            // = 3 columns. Gutters are not counted here; placePage still wraps where they leave
            // too little room.
            fitColumns[o]
                = quint64(std::max(0.0, std::floor((s.width() - m.x() - m.width()) / page.width())));
            fitRows[o]
                = quint64(std::max(0.0, std::floor((s.height() - m.y() - m.height()) / page.height())));
        }
        if (C == 0 && R == 0) {
            // The orientation with more slots wins, and a tie goes to orientation 1. Pages of 200
            // by 300 without margins fit 3 by 2 on 600 by 800 and 4 by 2 on 800 by 600, so the
            // second gives C = 4 and R = 2.
            const bool portrait = fitRows[0] * fitColumns[0] > fitRows[1] * fitColumns[1];
            C = portrait ? fitColumns[0] : fitColumns[1];
            R = portrait ? fitRows[0] : fitRows[1];
        } else if (C == 0) {
            C = fitColumns[0] * R > fitColumns[1] * R ? fitColumns[0] : fitColumns[1];
        } else {
            R = fitRows[0] * C > fitRows[1] * C ? fitRows[0] : fitRows[1];
        }
    }
    // 2. Sheet.
    if (t.sheetSize().isNull() || (t.sheetSize().width() == 0 && t.sheetSize().height() == 0)) {
        m_activeOrientation = sheetOrientationForRows(R, C);
        m_activeSheetSize = sheetSizeForOrientation(m_activeOrientation);
    } else {
        m_activeOrientation = t.sheetSize().width() > t.sheetSize().height() ? 1 : 0;
        m_activeSheetSize = t.sheetSize();
    }
    if (!marginsLeaveRoom(sheetMarginsForOrientation(m_activeOrientation, 0), m_activeSheetSize))
        return { noRoomMessage() };
    // 3. Rules.
    const QSizeF slotSize = slotSizeForSheetIndex(0);
    FillState state;
    for (const auto& rule : t.stepAndRepeatRules()) {
        if (!rule)
            continue;
        if (t.sheetBreakForEachRule() || state.missing)
            state.side = nullptr;
        // Taken before the rule runs. Once a rule ends without a side, or has no ranges, missing
        // stays set and every later rule starts on a new side.
        const bool missing = state.missing;
        state.startedThisCall = 0;
        state.sheetFilling = rule->distributionType() != 0;
        ImpositionStatus status = state.sheetFilling ? fillSheetsUsingRule(*rule, slotSize, C, R, state)
                                                     : fillSlotsUsingRule(*rule, slotSize, C, R, state);
        if (!status.ok())
            return status;
        if (missing || rule->pageRanges().isEmpty() || state.side == nullptr) {
            state.side = nullptr;
            state.missing = true;
        }
    }
    // 4.
    if (t.centersContentsWithinSheetMargins())
        centerContentsWithinSheetMargins();
    // 5. Common backs.
    if (t.usesCommonBack() && commonBackPage() && !m_sheetSides.empty()) {
        const size_t fronts = m_sheetSides.size();
        if (qint64(fronts) * (t.singleCommonBackAtEnd() ? 1 : 2) > kMaxStepAndRepeatSheetSides
            && !t.singleCommonBackAtEnd())
            return { tooManySheetSides() };
        if (t.singleCommonBackAtEnd()) {
            addCommonBackSheetSideToSheetSide(fronts - 1);
        } else {
            // From last to first, since each insertion shifts the sides behind it and the lower
            // indices must still name fronts. F0 F1 becomes F0 F1 B1, then F0 B0 F1 B1.
            for (size_t i = fronts; i-- > 0;)
                addCommonBackSheetSideToSheetSide(i);
        }
    }
    return {};
}

// Inserts a back directly after the front at index, which must exist. Each front slot gets a
// counterpart with the same row, column and flip, showing the common back page.
void VRL_ImposedPDFDocument::addCommonBackSheetSideToSheetSide(size_t index)
{
    const VRL_SheetSide& front = *m_sheetSides[index];
    const QRectF media = front.boundsForBox(0);
    auto back = std::make_unique<VRL_SheetSide>(media, front.rows(), front.columns(), true, index + 1);
    back->setDocument(this);
    for (const auto& f : front.sheetSlots()) {
        auto slot = std::make_unique<VRL_SheetSideSlot>();
        slot->page = { SlotPage::CommonBack, 0 };
        slot->flipped = f->flipped;
        slot->rowIndex = f->rowIndex;
        slot->columnIndex = f->columnIndex;
        const QRectF b = f->bounds;
        // Mirrored left to right, so that each back slot lies behind its front slot when the sheet
        // is turned over sideways. On a sheet 600 wide, a slot at 50 that is 200 wide goes to 600
        // - 250 = 350.
        slot->bounds = QRectF(media.x() + media.width() - (b.x() + b.width()), b.y(), b.width(), b.height());
        back->addSlot(std::move(slot));
    }
    m_sheetSides.insert(m_sheetSides.begin() + qsizetype(index) + 1, std::move(back));
}
