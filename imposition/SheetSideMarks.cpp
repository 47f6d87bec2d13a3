/*
 * Turns a template's mark settings into a flat list of MarkShape values, then renders such a list
 * in one of two ways. The building functions read the slots and the template and append to the
 * list; paint() and pdfContent() know nothing of slots and just walk it, so screen and PDF share
 * one geometry. List order is paint order. With y pointing up, QRectF::bottom() is the upper edge
 * of a rectangle and top() the lower one. registrationMarks() and bars() use the document and
 * template untested, and marksOfSheetSideItself() tests both before it calls them.
 */
#include "imposition/SheetSideMarks.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImpositionTemplate.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SheetSideMarks {

namespace {

void stroke(
    std::vector<MarkShape>& out, QPointF a, QPointF b, const QColor& color, double width, bool dashed = false)
{
    MarkShape m;
    m.line = QLineF(a, b);
    m.color = color;
    m.width = width;
    m.dashed = dashed;
    out.push_back(m);
}

// The slot's rectangle for placing sheet-wide marks and bars.
QRectF markRect(const VRL_SheetSideSlot& slot)
{
    // Slots without a template fall back to their own bounds, so the caller gets a usable
    // rectangle either way.
    const VRL_ImpositionTemplate* t = slot.impositionTemplate();
    if (!t || t->basesMarksOnSlotBounds())
        return slot.bounds;
    return slot.contentBoundsForBox(slot.document()->displayBox());
}

bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

// Each corner gets one horizontal and one vertical stroke, both starting g away from it and
// pointing outwards. With r = (0, 0, 100, 50), g = 5 and H = V = 10, the upper-left corner gets
// (-15, 50) to (-5, 50) and (0, 55) to (0, 65).
void finishingMarks(std::vector<MarkShape>& out, const QRectF& r, double g, double H, double V,
    const QColor& color, double width, bool centerMarks)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    stroke(out, { x - g - H, y + h }, { x - g, y + h }, color, width);
    stroke(out, { x, y + h + g }, { x, y + h + g + V }, color, width);
    stroke(out, { x + w + g, y + h }, { x + w + g + H, y + h }, color, width);
    stroke(out, { x + w, y + h + g }, { x + w, y + h + g + V }, color, width);
    stroke(out, { x - g - H, y }, { x - g, y }, color, width);
    stroke(out, { x, y - g - V }, { x, y - g }, color, width);
    stroke(out, { x + w + g, y }, { x + w + g + H, y }, color, width);
    stroke(out, { x + w, y - g - V }, { x + w, y - g }, color, width);
    if (!centerMarks)
        return;
    const double cx = x + w / 2, cy = y + h / 2;
    // Centre marks run parallel to their side at distance g, four mark lengths long in all. In the
    // example above the upper one goes from (30, 55) to (70, 55).
    stroke(out, { cx - 2 * H, y + h + g }, { cx + 2 * H, y + h + g }, color, width);
    stroke(out, { cx - 2 * H, y - g }, { cx + 2 * H, y - g }, color, width);
    stroke(out, { x - g, cy - 2 * V }, { x - g, cy + 2 * V }, color, width);
    stroke(out, { x + w + g, cy - 2 * V }, { x + w + g, cy + 2 * V }, color, width);
}

// Works in steps: find the rectangle to frame, decide which sides get marks, decide which lines
// are dashed, then add the strokes. The trim flag only picks between the two sets of settings,
// apart from the manual trim switch in derive and the dashing, which bleed marks never get.
void slotMarks(std::vector<MarkShape>& out, const VRL_SheetSideSlot& slot, bool trim)
{
    const VRL_ImpositionTemplate* t = slot.impositionTemplate();
    const ImpositionSourcePage* page = slot.pageBoxes();
    if (!t)
        return;
    const qint64 box = slot.document()->displayBox();
    const QPointF o = slot.drawingOffsetForBox(t->requestedSourceDisplayBox());
    const QPointF s = slot.contentScaleForBox(t->requestedSourceDisplayBox());
    const double HG = trim ? t->trimMarkHorizontalGap() : t->bleedMarkHorizontalGap();
    const double VG = trim ? t->trimMarkVerticalGap() : t->bleedMarkVerticalGap();
    const double HL = trim ? t->trimMarkHorizontalLength() : t->bleedMarkHorizontalLength();
    const double VL = trim ? t->trimMarkVerticalLength() : t->bleedMarkVerticalLength();
    const double HI = trim ? t->trimMarkHorizontalInset() : t->bleedMarkHorizontalInset();
    const double VI = trim ? t->trimMarkVerticalInset() : t->bleedMarkVerticalInset();
    const QColor color = trim ? t->trimMarkColor() : t->bleedMarkColor();
    const bool centre = trim ? t->drawsCenterTrimMarks() : t->drawsCenterBleedMarks();
    const bool force = trim ? t->forcesInnerTrimMarks() : t->forcesInnerBleedMarks();
    const bool derive = t->derivesMarksFromSourcePages() || (trim && t->trimMarksManual());
    const double lw = t->finishingMarksLineWidth();

    // 1. The rectangle the marks frame.
    const QRectF D = page ? page->boundsForBox(box) : QRectF();
    QRectF r;
    if (t->basesMarksOnSlotBounds()) {
        r = slot.bounds;
    } else if (derive) {
        const QRectF P = page ? page->boundsForBox(trim ? 3 : 2) : QRectF();
        // The page's own box is measured from the corner of the shown box, scaled, then moved to
        // where the page sits in the slot. With the slot at x = 100, an offset of 10, a box 9
        // further in than the shown one and a scale of 0.5, the left edge is 100 + 10 + 4.5 =
        // 114.5.
        r = QRectF(slot.bounds.x() + o.x() + (P.x() - D.x()) * s.x(),
            slot.bounds.y() + o.y() + (P.y() - D.y()) * s.y(), P.width() * s.x(), P.height() * s.y());
    } else {
        r = QRectF(slot.bounds.x() + o.x(), slot.bounds.y() + o.y(), D.width() * s.x(), D.height() * s.y());
    }
    // A scale that is infinite or not a number would spread into each stroke, so such a slot gets
    // no marks.
    if (!finite(r.x()) || !finite(r.y()) || !finite(r.width()) || !finite(r.height()))
        return;
    // 2, 3. The sides that get marks.
    const bool roomColumns = force || t->horizontalInterGroupGutter() >= std::abs(2 * HG) + VL;
    // Marks between groups are drawn only if the gutter can hold them: with HG = 6 and VL = 18 it
    // must be at least 30 wide. A forced inner mark skips the test.
    const bool roomRows = force || t->verticalInterGroupGutter() >= std::abs(2 * VG) + HL;
    // Outer slots of a row or column get marks on their outer side regardless of room, and slots
    // at a group's edge only if the gutter has room. Forced or derived marks appear on all four
    // sides, since with derived marks each page may have a box of its own.
    const bool left = slot.isFirstInRow() || force || (slot.firstInColumnGroup && roomColumns) || derive;
    const bool right = slot.isLastInRow() || force || (slot.lastInColumnGroup && roomColumns) || derive;
    const bool top = slot.isFirstInColumn() || force || (slot.firstInRowGroup && roomRows) || derive;
    const bool bottom = slot.isLastInColumn() || force || (slot.lastInRowGroup && roomRows) || derive;
    // 4. Trim lines shared with a touching slot of the same group are dashed.
    const bool solid = !trim || t->forcesSolidTrimMarks() || t->derivesMarksFromSourcePages();
    // These flags belong to a line, not to a side: topSolid covers the left, centre and right
    // strokes along the upper edge. A slot that is last but not first in its row group therefore
    // gets a solid lower line and a dashed upper one.
    const bool topSolid = solid || slot.firstInRowGroup, bottomSolid = solid || slot.lastInRowGroup;
    const bool leftSolid = solid || slot.firstInColumnGroup, rightSolid = solid || slot.lastInColumnGroup;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    auto add = [&](bool when, QPointF a, QPointF b, bool solidLine) {
        if (when)
            stroke(out, a, b, color, lw, !solidLine);
    };
    // Insets pull the lines into the rectangle: with y = 0, h = 50 and HI = 3 the horizontal
    // strokes sit at y = 47 and y = 3. Their ends still keep the gap HG from the rectangle's left
    // and right edges.
    add(left, { x - HG - HL, y + h - HI }, { x - HG, y + h - HI }, topSolid);
    // Centre strokes lie on the inset line itself, not at the gap as in finishingMarks, and do not
    // depend on which sides get marks.
    add(centre, { x + w / 2 - 2 * HL, y + h - HI }, { x + w / 2 + 2 * HL, y + h - HI }, topSolid);
    add(left, { x - HG - HL, y + HI }, { x - HG, y + HI }, bottomSolid);
    add(centre, { x + w / 2 - 2 * HL, y + HI }, { x + w / 2 + 2 * HL, y + HI }, bottomSolid);
    add(right, { x + w + HG, y + h - HI }, { x + w + HG + HL, y + h - HI }, topSolid);
    add(right, { x + w + HG, y + HI }, { x + w + HG + HL, y + HI }, bottomSolid);
    add(bottom, { x + VI, y - VG - VL }, { x + VI, y - VG }, leftSolid);
    add(centre, { x + VI, y + h / 2 - 2 * VL }, { x + VI, y + h / 2 + 2 * VL }, leftSolid);
    add(top, { x + VI, y + h + VG }, { x + VI, y + h + VG + VL }, leftSolid);
    add(bottom, { x + w - VI, y - VG - VL }, { x + w - VI, y - VG }, rightSolid);
    add(centre, { x + w - VI, y + h / 2 - 2 * VL }, { x + w - VI, y + h / 2 + 2 * VL }, rightSolid);
    add(top, { x + w - VI, y + h + VG }, { x + w - VI, y + h + VG + VL }, rightSolid);
}

// Appends two circles and a crosshair centred on p. The side must have a document with a template.
void registrationMark(std::vector<MarkShape>& out, const VRL_SheetSide& side, QPointF p)
{
    const VRL_ImpositionTemplate& t = *side.document()->impositionTemplate();
    const double d = t.registrationMarkInnerCircleDiameter(), e = t.registrationMarkOuterCircleDiameter();
    const double C = t.registrationMarkCrosshairLength(), lw = t.finishingMarksLineWidth();
    const QColor color = t.registrationMarkColor();
    MarkShape inner;
    inner.kind = MarkShape::Oval;
    inner.rect = QRectF(p.x() - d / 2, p.y() - d / 2, d, d);
    inner.color = color;
    inner.width = lw;
    inner.fill = t.fillsRegistrationMarksInnerCircle();
    out.push_back(inner);
    // Copied from the inner circle to share its colour and width; the fill is then cleared, or it
    // would cover the inner circle.
    MarkShape outer = inner;
    outer.rect = QRectF(p.x() - e / 2, p.y() - e / 2, e, e);
    outer.fill = false;
    out.push_back(outer);
    stroke(out, { p.x() - C / 2, p.y() }, { p.x() + C / 2, p.y() }, color, lw);
    stroke(out, { p.x(), p.y() - C / 2 }, { p.x(), p.y() + C / 2 }, color, lw);
    if (t.fillsRegistrationMarksInnerCircle()) {
        // On a filled inner circle the crosshair would vanish in its own colour, so the part
        // inside is drawn again in white. These strokes must come after the coloured ones.
        stroke(out, { p.x() - d / 2, p.y() }, { p.x() + d / 2, p.y() }, Qt::white, lw);
        stroke(out, { p.x(), p.y() - d / 2 }, { p.x(), p.y() + d / 2 }, Qt::white, lw);
    }
}

void registrationMarks(std::vector<MarkShape>& out, const VRL_SheetSide& side)
{
    const VRL_ImpositionTemplate& t = *side.document()->impositionTemplate();
    if (!t.drawsRegistrationMarks() || side.sheetSlots().empty())
        return;
    const double C = t.registrationMarkCrosshairLength();
    // B is how far a mark's centre lies outside the slots, A how far it lies from the corner along
    // the edge. With a crosshair of 20 and a page gap of 5, B is 15, so the crosshair covers 5 to
    // 25 beyond the edge.
    const double B = t.registrationMarkPageGap() + C / 2, A = C / 2 + t.registrationMarkTrimMarkGap();
    // Negative insets count as zero, so they never pull the marks back towards the corner.
    const double HI = std::max(0.0, t.trimMarkHorizontalInset()),
                 VI = std::max(0.0, t.trimMarkVerticalInset());
    // Two slots stand for the whole block, which relies on the first being the upper-left one and
    // the last the lower-right one.
    const QRectF first = markRect(*side.sheetSlots().front()), last = markRect(*side.sheetSlots().back());
    const double X0 = first.left(), YT = first.bottom(), XL = last.right(),
                 YB = last.top(); // y up: bottom() is the top edge
    const QRectF sheet = side.boundsForBox(side.document()->displayBox());
    const double cx = sheet.width() / 2, cy = sheet.height() / 2;
    // Listed clockwise from the left end of the upper edge, three to a side; the position in this
    // list is the bit number in drawnRegistrationMarks(), so the order must not change. The middle
    // marks use the centre of the sheet, not of the slots.
    const QPointF centres[12]
        = { { X0 + A + VI, YT + B }, { cx, YT + B }, { XL - A - VI, YT + B }, { XL + B, YT - A - HI },
              { XL + B, cy }, { XL + B, YB + A + HI }, { XL - A - VI, YB - B }, { cx, YB - B },
              { X0 + A + VI, YB - B }, { X0 - B, YB + A + HI }, { X0 - B, cy }, { X0 - B, YT - A - HI } };
    for (int bit = 0; bit < 12; ++bit) {
        // A mask of 5 has bits 0 and 2 set and so draws the left and right marks above the slots.
        if (t.drawnRegistrationMarks() & (quint64(1) << bit))
            registrationMark(out, side, centres[bit]);
    }
}

void bars(std::vector<MarkShape>& out, const VRL_SheetSide& side)
{
    const VRL_ImpositionTemplate& t = *side.document()->impositionTemplate();
    if ((!t.drawsColorBar() && !t.drawsGrayBar()) || side.sheetSlots().empty())
        return;
    const QRectF first = markRect(*side.sheetSlots().front());
    const double X0 = first.left(), YT = first.bottom(), s = t.tintBarSquareSize();
    // Keeps the bars clear of the registration mark nearest the corner. With a crosshair of 20 and
    // a trim mark gap of 4 that mark spans 4 to 24 past the corner, and R = 24. The room is kept
    // even if the template leaves out that particular mark.
    const double R = t.drawsRegistrationMarks()
        ? t.registrationMarkCrosshairLength() + t.registrationMarkTrimMarkGap()
        : 0;
    auto cell = [&](const QRectF& r, const QColor& c) {
        MarkShape m;
        m.kind = MarkShape::Rect;
        m.rect = r;
        m.color = c;
        m.fill = true;
        out.push_back(m);
    };
    if (t.drawsColorBar()) {
        // Lies above the slots and runs right from the upper-left corner. If R = 24, the mark gap
        // is 3 and there is no inset, it starts 27 past X0.
        const QRectF bar(X0 + t.tintBarMarkGap() + (t.drawsTrimMarks() ? t.trimMarkHorizontalInset() : 0) + R,
            YT + t.tintBarPageGap(), 12 * s, s);
        // Cells are a twelfth of the bar whatever the number of colours: fewer leave the right end
        // empty, more run on past it.
        for (qsizetype i = 0; i < t.colorBarColors().size(); ++i)
            cell(QRectF(bar.x() + double(i) * bar.width() / 12, bar.y(), bar.width() / 12, bar.height()),
                t.colorBarColors()[i]);
    }
    if (t.drawsGrayBar()) {
        const double G = t.tintBarMarkGap() + (t.drawsTrimMarks() ? t.trimMarkVerticalInset() : 0) + R;
        // Lies left of the slots with its upper end G below their upper edge. As y points up, the
        // first grey is the lowest cell.
        const QRectF bar(X0 - t.tintBarPageGap() - s, YT - G - 11 * s, s, 11 * s);
        for (qsizetype i = 0; i < t.grayBarColors().size(); ++i)
            cell(QRectF(bar.x(), bar.y() + double(i) * bar.height() / 11, bar.width(), bar.height() / 11),
                t.grayBarColors()[i]);
    }
}

std::vector<MarkShape> marksForSlot(const VRL_SheetSide& side, const VRL_SheetSideSlot& slot)
{
    std::vector<MarkShape> out;
    if (!side.document() || !side.document()->impositionTemplate())
        return out;
    const VRL_ImpositionTemplate& t = *side.document()->impositionTemplate();
    if (t.framesSlots()) {
        MarkShape frame;
        frame.kind = MarkShape::Rect;
        frame.rect = slot.bounds;
        frame.color = t.slotFrameColor();
        frame.width = t.slotFrameThickness();
        // The stroke is centred on the slot's edge, so this clip leaves its inner half: a frame 2
        // thick shows 1, and neighbouring frames don't overlap.
        frame.clip = slot.bounds;
        out.push_back(frame);
    }
    // Bleed marks go in first, so trim marks lie on top where the two cross.
    if (t.drawsBleedMarks() && t.bleedBoxType() != 2)
        slotMarks(out, slot, false);
    if (t.drawsTrimMarks() && t.trimBoxType() != 2)
        slotMarks(out, slot, true);
    return out;
}

std::vector<MarkShape> marksOfSheetSideItself(const VRL_SheetSide& side)
{
    std::vector<MarkShape> out;
    if (!side.document() || !side.document()->impositionTemplate())
        return out;
    const VRL_ImpositionTemplate& t = *side.document()->impositionTemplate();
    registrationMarks(out, side);
    bars(out, side);
    // finishingMarks takes a single gap, so here the horizontal gap also sets how far the vertical
    // strokes stay away.
    if (t.drawsBleedMarks() && t.bleedBoxType() != 2)
        finishingMarks(out, side.boundsForBox(2), t.bleedMarkHorizontalGap(), t.bleedMarkHorizontalLength(),
            t.bleedMarkVerticalLength(), t.bleedMarkColor(), t.finishingMarksLineWidth(),
            t.drawsCenterBleedMarks());
    if (t.drawsTrimMarks() && t.trimBoxType() != 2)
        finishingMarks(out, side.boundsForBox(3), t.trimMarkHorizontalGap(), t.trimMarkHorizontalLength(),
            t.trimMarkVerticalLength(), t.trimMarkColor(), t.finishingMarksLineWidth(),
            t.drawsCenterTrimMarks());
    return out;
}

// Gives the whole side as one list, for callers that need no page content or text between the
// slots' marks.
std::vector<MarkShape> marksForSheetSide(const VRL_SheetSide& side)
{
    std::vector<MarkShape> out;
    for (const auto& slot : side.sheetSlots()) {
        const auto marks = marksForSlot(side, *slot);
        out.insert(out.end(), marks.begin(), marks.end());
    }
    const auto own = marksOfSheetSideItself(side);
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

void paint(QPainter& painter, const std::vector<MarkShape>& marks)
{
    for (const MarkShape& m : marks) {
        // Saved and restored for each shape, so one shape's clip doesn't narrow the next one's.
        painter.save();
        if (!m.clip.isEmpty())
            painter.setClipRect(m.clip, Qt::IntersectClip);
        QPen pen(m.color, m.width);
        // Width 0 stays one device pixel at any zoom, while other widths scale with the sheet.
        pen.setCosmetic(m.width == 0);
        // Qt counts dashes in pen widths, so the length is divided by the width: a 4-point pen
        // gets 0.5, which is 2 points again. The lower limit of 1 avoids dividing by zero for the
        // thinnest line.
        if (m.dashed)
            pen.setDashPattern({ 2 / std::max(m.width, 1.0), 2 / std::max(m.width, 1.0) });
        painter.setPen(m.fill ? QPen(Qt::NoPen) : pen);
        painter.setBrush(m.fill ? QBrush(m.color) : QBrush(Qt::NoBrush));
        // Straight lines and rectangles are drawn without smoothing to stay crisp; circles would
        // look jagged without it.
        painter.setRenderHint(QPainter::Antialiasing, m.kind == MarkShape::Oval);
        switch (m.kind) {
        case MarkShape::Line:
            painter.drawLine(m.line);
            break;
        case MarkShape::Oval:
            painter.drawEllipse(m.rect);
            break;
        case MarkShape::Rect:
            painter.drawRect(m.rect);
            break;
        }
        painter.restore();
    }
}

// Writes each shape between q and Q, so its clip, colour, width and dash end with it. Coordinates
// go out as they are, in sheet-side points.
QByteArray pdfContent(const std::vector<MarkShape>& marks)
{
    // Fixed notation, because PDF has no exponents in numbers; an infinite or undefined value is
    // written as 0 to keep the content readable.
    auto n = [](double v) { return QByteArray::number(finite(v) ? v : 0.0, 'f', 4); };
    QByteArray c;
    for (const MarkShape& m : marks) {
        const QColor rgb = m.color.toRgb();
        const QByteArray colour = n(rgb.redF()) + ' ' + n(rgb.greenF()) + ' ' + n(rgb.blueF());
        c += "q\n";
        if (!m.clip.isEmpty())
            c += n(m.clip.x()) + ' ' + n(m.clip.y()) + ' ' + n(m.clip.width()) + ' ' + n(m.clip.height())
                + " re W n\n";
        // Filling and stroking have separate colours in PDF, rg and RG. Dashes here are in points,
        // not pen widths, so the width plays no part.
        c += m.fill ? colour + " rg\n"
                    : colour + " RG " + n(m.width) + " w" + (m.dashed ? " [2 2] 0 d" : "") + "\n";
        switch (m.kind) {
        case MarkShape::Line:
            c += n(m.line.x1()) + ' ' + n(m.line.y1()) + " m " + n(m.line.x2()) + ' ' + n(m.line.y2())
                + " l S\n";
            break;
        case MarkShape::Rect:
            c += n(m.rect.x()) + ' ' + n(m.rect.y()) + ' ' + n(m.rect.width()) + ' ' + n(m.rect.height())
                + (m.fill ? " re f\n" : " re S\n");
            break;
        case MarkShape::Oval: {
            // Four Bézier quarters.
            const double k = 0.5522847498;
            const double cx = m.rect.center().x(), cy = m.rect.center().y();
            const double rx = m.rect.width() / 2, ry = m.rect.height() / 2;
            // Starts at the right-hand point and goes round through the top, left and bottom.
            // Control points lie k radii along the tangent: for a radius of 10 that is 5.5228,
            // which comes very close to a true circle.
            c += n(cx + rx) + ' ' + n(cy) + " m\n";
            c += n(cx + rx) + ' ' + n(cy + k * ry) + ' ' + n(cx + k * rx) + ' ' + n(cy + ry) + ' ' + n(cx)
                + ' ' + n(cy + ry) + " c\n";
            c += n(cx - k * rx) + ' ' + n(cy + ry) + ' ' + n(cx - rx) + ' ' + n(cy + k * ry) + ' '
                + n(cx - rx) + ' ' + n(cy) + " c\n";
            c += n(cx - rx) + ' ' + n(cy - k * ry) + ' ' + n(cx - k * rx) + ' ' + n(cy - ry) + ' ' + n(cx)
                + ' ' + n(cy - ry) + " c\n";
            c += n(cx + k * rx) + ' ' + n(cy - ry) + ' ' + n(cx + rx) + ' ' + n(cy - k * ry) + ' '
                + n(cx + rx) + ' ' + n(cy) + " c " + (m.fill ? "f\n" : "S\n");
            break;
        }
        }
        c += "Q\n";
    }
    return c;
}

} // namespace SheetSideMarks
