/*
 * Paints a page and the layers around it by stacking transforms on a base canvas. drawPage() gets
 * the boxes and the mappings between page space and displayed space from drawingSpaces(), then
 * opens two transformed canvases on the same base and paints back to front, each layer in the
 * space that suits it. Both canvases save and restore the base painter's state, so one has to be
 * finished before the other opens. drawsOwnContentOnly() tests the same input and mappings without
 * drawing, so a layer added to drawPage() needs its condition there too.
 */
#include "model/PageDrawing.h"

#include "model/OcrRendering.h"
#include "model/Watermark.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using plat::PDFDisplayBox;

// ---- transformed canvas ---------------------------------------------------------------

VRL_TransformedPageCanvas::VRL_TransformedPageCanvas(
    plat::PageCanvas& base, const QTransform& transform, const QPainterPath& clip)
    : m_base(base)
    , m_transform(transform)
    , m_clip(clip)
{
}

VRL_TransformedPageCanvas::~VRL_TransformedPageCanvas()
{
    finish();
}

QPainter& VRL_TransformedPageCanvas::painter()
{
    QPainter& p = m_base.painter();
    if (m_open == &p)
        return p;
    finish();
    // The save comes first so that the single restore() in finish() undoes both settings. The clip
    // is set before the transform because QPainter reads it in the coordinates current at that
    // moment, and m_clip is in the base's space.
    p.save();
    if (!m_clip.isEmpty())
        p.setClipPath(m_clip, Qt::IntersectClip);
    p.setWorldTransform(m_transform, true);
    m_open = &p;
    return p;
}

void VRL_TransformedPageCanvas::finish()
{
    if (m_open) {
        m_open->restore();
        m_open = nullptr;
    }
}

void VRL_TransformedPageCanvas::drawPdfPage(const plat::PDFPage& page, plat::PDFContentArea area,
    const QTransform& transform, const QPainterPath& clip)
{
    // The open segment is closed because m_transform goes along as an argument here and must not
    // stand on the base's painter as well.
    finish();
    QPainterPath c = m_clip;
    if (!clip.isEmpty()) {
        // The caller's clip is in this canvas's space and m_clip in the base's, so the first is
        // mapped before the two are intersected.
        const QPainterPath mapped = m_transform.map(clip);
        c = c.isEmpty() ? mapped : c.intersected(mapped);
    }
    // In Qt's order the left factor acts first: page to this canvas, then this canvas to the base.
    m_base.drawPdfPage(page, area, transform * m_transform, c);
}

void VRL_TransformedPageCanvas::drawAnnotationFlat(
    const plat::PDFAnnotation& annotation, const QTransform& transform)
{
    finish();
    m_base.drawAnnotationFlat(annotation, transform * m_transform);
}

void VRL_TransformedPageCanvas::drawAnnotation(const plat::PDFAnnotation& annotation)
{
    finish();
    // Annotations go where the page's content goes: on screen drawn there,
    // in written files kept as annotations, moved there.
    m_base.drawAnnotationMoved(annotation, m_transform);
}

void VRL_TransformedPageCanvas::drawAnnotationMoved(
    const plat::PDFAnnotation& annotation, const QTransform& transform)
{
    finish();
    m_base.drawAnnotationMoved(annotation, transform * m_transform);
}

// ---- geometry ---------------------------------------------------------------------------

VRL_PageBoxes VRL_boxesOfPage(const plat::PDFPage& page)
{
    VRL_PageBoxes boxes;
    // The box code doubles as the array index, so boxes[0], boxes[2] and boxes[3] further down are
    // media, bleed and trim.
    for (int i = 0; i < 5; ++i)
        boxes[size_t(i)] = page.boundsForBox(PDFDisplayBox(i));
    return boxes;
}

namespace VRL_PageDrawing {

namespace {

int normalizedRotation(int rotation)
{
    // The % operator keeps a negative sign, so a full turn is added: -90 becomes 270, while 450
    // becomes 90.
    return ((rotation % 360) + 360) % 360;
}

bool sameSize(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
}

QSizeF usableScale(const QSizeF& s)
{
    // Zero would collapse the content and a negative factor would flip it; these, infinity and NaN
    // fall back to 1, each side on its own.
    auto ok = [](double v) { return std::isfinite(v) && v > 0; };
    return QSizeF(ok(s.width()) ? s.width() : 1.0, ok(s.height()) ? s.height() : 1.0);
}

const QRectF& boxRect(const VRL_PageBoxes& boxes, PDFDisplayBox box)
{
    // Codes outside 0 to 4 go to the nearer end, so the index stays inside the array. The result
    // refers into boxes, which must outlive it.
    const int i = std::clamp(int(box), 0, 4);
    return boxes[size_t(i)];
}

QSizeF displayedSize(const QRectF& box, int rotation)
{
    const int r = normalizedRotation(rotation);
    return (r == 90 || r == 270) ? box.size().transposed() : box.size();
}

} // namespace

bool drawsScaledContent(const VRL_PageDrawingInput& in, const VRL_PageBoxes& boxes)
{
    // Only sizes are compared, so a media box that merely moved is not scaled. boxes must hold the
    // current media box: with the first-loaded one in its place the sizes would agree and the
    // answer would be false.
    const QSizeF original = in.originalMediaBox.size();
    return in.scalesToCurrentMediaBox && original.width() > 0 && original.height() > 0
        && !sameSize(boxes[0].size(), original);
}

QPointF proportionateScalingOffsetForBox(
    const VRL_PageDrawingInput& in, const VRL_PageBoxes& boxes, int rotation, PDFDisplayBox box)
{
    if (!drawsScaledContent(in, boxes) || in.proportionateScalingAlignment > 3
        || in.proportionateScalingAlignment < 0)
        return QPointF(0, 0);
    const QRectF& m = boxes[0];
    const QRectF& b = boxRect(boxes, box);
    const QSizeF scale = usableScale(in.scale);
    const double mx = m.x(), my = m.y(), mw = m.width(), mh = m.height();
    const double bx = b.x(), by = b.y(), bw = b.width(), bh = b.height();
    // The room left over in the media box is mw - W by mh - H, which the cases below share out by
    // alignment.
    const double W = in.originalMediaBox.width() * scale.width();
    const double H = in.originalMediaBox.height() * scale.height();
    const bool media = box == PDFDisplayBox::Media;
    const int r = normalizedRotation(rotation);
    switch (in.proportionateScalingAlignment) {
    case 0:
        switch (r) {
        case 0:
            return media ? QPointF(0, 0) : QPointF(-bx, -by);
        // The page's left edge is now the top of the display, so keeping content at the left takes
        // an upward shift: with mw 600 and W 400 the media offset is (0, 200).
        case 90:
            return media ? QPointF(0, mw - W) : QPointF(mh - H - by, bx + bw - W);
        case 180:
            return media ? QPointF(mw - W, mh - H) : QPointF(bx + bw - W, by + bh - H);
        case 270:
            return media ? QPointF(mh - H, 0) : QPointF(by + bh - H, -bx);
        default:
            return QPointF(0, 0);
        }
    // Half of the spare room goes on each side. Unturned, mw 600 and W 400 give 100; for a crop
    // box starting at x 50, counted from its own corner, that is 50.
    case 1:
        switch (r) {
        case 0:
            return media ? QPointF((mw - W) / 2, (mh - H) / 2)
                         : QPointF((mw - W) / 2 - bx, (mh - H) / 2 - by);
        case 90:
            return media ? QPointF((mh - H) / 2, (mw - W) / 2)
                         : QPointF((mh - H) / 2 - by, (mw - W) / 2 - mw + bx + bw);
        case 180:
            return media ? QPointF((mw - W) / 2, (mh - H) / 2)
                         : QPointF((mw - W) / 2 - mw + bx + bw, (mh - H) / 2 - mh + by + bh);
        default:
            return media ? QPointF((mh - H) / 2, (mw - W) / 2)
                         : QPointF((mh - H) / 2 - mh + by + bh, (mw - W) / 2 - bx);
        }
    case 2:
        switch (r) {
        case 0:
            return media ? QPointF(mw - W, mh - H) : QPointF(mw - W - bx, mh - H - by);
        case 90:
            return media ? QPointF(mh - H, 0) : QPointF(mh - H - by, bx + bw - mw);
        // A half turn brings the page's top right corner to the display's origin, so the media box
        // needs no shift.
        case 180:
            return media ? QPointF(0, 0) : QPointF(bx + bw - mw, by + bh - mh);
        default:
            return media ? QPointF(0, mw - W) : QPointF(by + bh - mh, mw - W - bx);
        }
    // Only alignment 3 arrives here. On an unturned, unmirrored page shown by its media box, the
    // shift cancels that box's corner and the content starts at page coordinate 0.
    default:
        return QPointF(-mx, -my);
    }
}

QTransform drawingTransformForBox(
    const VRL_PageDrawingInput& in, const VRL_PageBoxes& boxes, int rotation, PDFDisplayBox box)
{
    // Each step added to a QTransform acts before the earlier ones, so a point is scaled first,
    // then shifted by the offset, then mirrored.
    QTransform t;
    if (in.hasDelegate && in.drawPagesMirrored) {
        // The mirror acts across the page's own width. On a quarter turn that width runs up the
        // display, so y is flipped instead of x, still over the unturned width w.
        const double w = boxRect(boxes, in.effectiveDisplayBox).width();
        const int r = normalizedRotation(rotation);
        if (r == 0 || r == 180) {
            t.translate(w, 0);
            t.scale(-1, 1);
        } else {
            t.translate(0, w);
            t.scale(1, -1);
        }
    }
    if (drawsScaledContent(in, boxes)) {
        const QPointF offset = proportionateScalingOffsetForBox(in, boxes, rotation, box);
        const QSizeF scale = usableScale(in.scale);
        t.translate(offset.x(), offset.y());
        t.scale(scale.width(), scale.height());
    }
    return t;
}

QTransform displaySpaceTransform(const QRectF& b, int rotation)
{
    // Takes away the box's corner and turns clockwise. With a 600 by 800 box at the origin turned
    // by 90, the point (100, 200) goes to (200, 500): its y becomes the display's x, and 600 - 100
    // the display's y.
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    switch (normalizedRotation(rotation)) {
    case 90:
        return QTransform(0, -1, 1, 0, -y, x + w);
    case 180:
        return QTransform(-1, 0, 0, -1, x + w, y + h);
    case 270:
        return QTransform(0, 1, -1, 0, y + h, -x);
    default:
        return QTransform(1, 0, 0, 1, -x, -y);
    }
}

namespace {

// The spaces one drawing of a page works in.
struct DrawingSpaces
{
    // The boxes drawn with: a resized page draws its first-loaded media box
    // (and the effective box) scaled into the current one, in local copies.
    VRL_PageBoxes boxes;
    bool scaledContent = false;
    QRectF boxE;
    // Page space to the displayed box's space, and that space (with mirroring
    // and scaling applied) back to the canvas's page space.
    QTransform toDisplay;
    QTransform displayToPage;
};

DrawingSpaces drawingSpaces(const plat::PDFPage& page, const VRL_PageDrawingInput& in)
{
    const PDFDisplayBox e = in.effectiveDisplayBox;
    const int rotation = page.rotation();
    const VRL_PageBoxes current = VRL_boxesOfPage(page);
    DrawingSpaces spaces;
    spaces.boxes = current;
    spaces.scaledContent = drawsScaledContent(in, current);
    // Both entries are replaced because boxE is looked up by e while the page label reads entry 0.
    // The remaining boxes keep their current rectangles.
    if (spaces.scaledContent) {
        spaces.boxes[0] = in.originalMediaBox;
        spaces.boxes[size_t(std::clamp(int(e), 0, 4))] = in.originalMediaBox;
    }
    spaces.boxE = boxRect(spaces.boxes, e);
    // For a first-loaded box at x 0 scaled by 1.5 into a media box at x 30, with no offset or
    // mirroring, page x 100 stays 100 in displayed space, is scaled to 150 and comes back to the
    // page as 180.
    spaces.toDisplay = displaySpaceTransform(spaces.boxE, rotation);
    // The displayed box's corner is that of the box as it stands: a resized
    // page's content goes into its new box wherever that box lies, not
    // where the first-loaded one lay.
    spaces.displayToPage = drawingTransformForBox(in, current, rotation, e)
        * displaySpaceTransform(boxRect(current, e), rotation).inverted();
    return spaces;
}

} // namespace

QTransform pageSpaceDrawingTransform(const plat::PDFPage& page, const VRL_PageDrawingInput& input)
{
    // Without mirroring or scaling the two mappings cancel out. Mirrored in an unturned box at x
    // 50 that is 500 wide, page x 60 becomes 10, then 490, then 540.
    const DrawingSpaces spaces = drawingSpaces(page, input);
    return spaces.toDisplay * spaces.displayToPage;
}

bool drawsOwnContentOnly(const plat::PDFPage& page, const VRL_PageDrawingInput& in)
{
    // Annotations are left to the drawing: some paint themselves.
    if (in.annotations ? !in.annotations->empty() : !page.annotations().empty())
        return false;
    if (in.doNotDrawProgramObjects)
        return true;
    // drawPage() leaves out the watermarks of a page that has no place in the document, so they do
    // not count here either.
    const bool filler = in.rawIndexInDocument == plat::PDFNotFound || in.rawIndexInDocument < 0;
    if (in.hasDelegate && !filler
        && std::any_of(in.watermarks.begin(), in.watermarks.end(), [](const auto& w) { return bool(w); }))
        return false;
    if ((in.recognizedText && in.renderOCRText) || in.hideOriginalPage || in.drawDetachedContents
        || in.renderAnnotationsOnly || in.drawPageObjects)
        return false;
    if (in.hasDelegate) {
        const VRL_PrinterMarkSettings& m = in.marks;
        if (in.framesPages || (in.pageLabel.mode != 0 && !in.label.isEmpty()) || m.drawsBleedMarks
            || m.drawsTrimMarks || m.drawsRegistrationMarks || m.drawsColorsBar || m.drawsGraysBar)
            return false;
    }
    // The content drawn as it is: the whole page, in its own space.
    const DrawingSpaces spaces = drawingSpaces(page, in);
    // Mirroring has no test of its own above; it is caught here, as it keeps the round trip from
    // being the identity.
    return !spaces.scaledContent && (spaces.toDisplay * spaces.displayToPage).isIdentity();
}

void drawPage(
    plat::PDFPage& page, plat::PageCanvas& canvas, PDFDisplayBox box, const VRL_PageDrawingInput& in)
{
    // Runs fn under the page's lock when there is one. drawAnnotations is passed in alone or
    // called from a block already locked, so it takes no lock itself.
    auto locked = [&in](auto&& fn) {
        if (in.drawLock) {
            std::lock_guard lock(*in.drawLock);
            fn();
        } else {
            fn();
        }
    };
    if (in.doNotDrawProgramObjects) {
        // The qualified name calls the PDF layer's own draw() and never an override in a derived
        // class. The media box is used whatever box was asked for.
        locked([&] { page.plat::PDFPage::draw(canvas, PDFDisplayBox::Media); });
        return;
    }
    const PDFDisplayBox e = in.effectiveDisplayBox;
    const int rotation = page.rotation();
    const DrawingSpaces spaces = drawingSpaces(page, in);
    const VRL_PageBoxes& boxes = spaces.boxes;
    const bool scaledContent = spaces.scaledContent;
    const QRectF& boxE = spaces.boxE;
    const QTransform& toDisplay = spaces.toDisplay;
    const QTransform& displayToPage = spaces.displayToPage;
    // Sized after the turn: a 600 by 800 box at 90 degrees is shown as 800 by 600. On a resized
    // page this is the first-loaded size, which displayToPage then scales.
    const QRectF shown(QPointF(0, 0), displayedSize(boxE, rotation));
    QPainterPath clip;
    clip.addRect(shown);
    // VRL_TransformedPageCanvas expects its clip in the base canvas's space.
    clip = displayToPage.map(clip);

    // Two views of one canvas: the displayed box's space (origin at its
    // corner) and the page's own space. Only one has its painter open at a time.
    VRL_TransformedPageCanvas display(canvas, displayToPage, clip);
    VRL_TransformedPageCanvas pageSpace(canvas, toDisplay * displayToPage, clip);

    const bool external = in.renderTargetIsExternal || canvas.renderTargetIsExternal();
    const bool filler = in.rawIndexInDocument == plat::PDFNotFound || in.rawIndexInDocument < 0;

    std::vector<std::shared_ptr<const VRL_Watermark>> watermarks;
    if (in.hasDelegate && !filler) {
        for (const auto& w : in.watermarks)
            if (w)
                watermarks.push_back(w);
        // Higher layers are painted first, so lower ones end up on top; equal layers keep their
        // list order.
        std::stable_sort(watermarks.begin(), watermarks.end(),
            [](const auto& a, const auto& b) { return a->layer() > b->layer(); });
    }
    auto drawWatermarks = [&](int order) {
        if (watermarks.empty())
            return;
        QPainter& p = display.painter();
        for (const auto& w : watermarks)
            w->drawInRect(p, shown, in.rawIndexInDocument, order, in.pageCount, &display);
        display.finish();
    };

    // Order 1 is the pass beneath the page; the call with 0 further down is the one on top.
    drawWatermarks(1);

    if (in.recognizedText && in.renderOCRText) {
        QColor color = in.hideOriginalPage ? QColor(Qt::black) : QColor(Qt::transparent);
        // Invisible text matters only where it is kept: in written files.
        if (color.alpha() > 0 || external) {
            // The words lie in the page's own space, from the recognised
            // box's corner: on a turned page they turn with it.
            const QRectF recognized = boxRect(boxes, PDFDisplayBox(in.recognizedText->recognizedBox));
            QPainter& p = display.painter();
            p.save();
            // A word's position first gets the recognised box's corner added, then goes to
            // displayed space, and the painter maps it on to the canvas. With the corner added
            // here, renderRecognizedText() is given a boxDelta of zero.
            p.setTransform(QTransform::fromTranslate(recognized.x(), recognized.y()) * toDisplay, true);
            VRL_RecognizedText::renderRecognizedText(
                p, *in.recognizedText, QPointF(0, 0), color, in.finalizingOCR, in.hideOriginalPage, &display);
            p.restore();
            // Left open, this segment would have pageSpace put its own transform on top of
            // display's.
            display.finish();
        }
    }

    if (!in.hideOriginalPage) {
        auto drawAnnotations = [&] {
            if (!in.annotations) {
                for (const auto& a : page.annotations())
                    if (a->shouldDisplay())
                        a->draw(pageSpace, box);
                return;
            }
            for (const auto& a : *in.annotations) {
                // One removed from the page since is not drawn.
                if (a.annotation->page().get() != &page || !a.annotation->shouldDisplay())
                    continue;
                if (a.draw)
                    a.draw(pageSpace, box);
                else
                    a.annotation->draw(pageSpace, box);
            }
        };
        // Detached contents take the place of the page's content and are drawn outside the lock;
        // the annotations follow in either case. renderAnnotationsOnly counts only for external
        // targets, so on screen the content still appears.
        if (in.drawDetachedContents) {
            in.drawDetachedContents(pageSpace, e);
            locked(drawAnnotations);
        } else if (external && in.renderAnnotationsOnly) {
            locked(drawAnnotations);
        } else {
            locked([&] {
                // Scaled content shows all of its first-loaded box, not
                // just what lies inside the page's new one.
                pageSpace.drawPdfPage(page,
                    scaledContent ? plat::PDFContentArea(boxE) : plat::PDFContentArea(e), QTransform(),
                    QPainterPath());
                drawAnnotations();
            });
        }
        pageSpace.finish();
    }

    drawWatermarks(0);

    if (in.hasDelegate && in.framesPages) {
        QPainter& p = display.painter();
        QPen pen(in.pageFrameColor);
        // A negative thickness becomes 0, which Qt draws as a hairline and not as nothing.
        pen.setWidthF(std::max(0.0, in.pageFrameThickness));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(shown);
        // This also takes back the pen and brush set above, through the restore in finish().
        display.finish();
    }

    // This lies outside the test for hideOriginalPage, so the page objects are drawn even when the
    // page itself is hidden.
    if (in.drawPageObjects)
        in.drawPageObjects(pageSpace, e);

    // On a resized page boxes[0] is the first-loaded media box, matching pageSpace, which scales
    // the label along with the content.
    if (in.hasDelegate && in.pageLabel.mode != 0 && !in.label.isEmpty())
        VRL_PageLabel::drawPageLabel(pageSpace.painter(), in.label, in.pageLabel, in.pageListIndex, boxes[0],
            boxRect(boxes, in.canvasDisplayBox), &pageSpace);

    if (in.hasDelegate) {
        const VRL_PrinterMarkSettings& m = in.marks;
        // Bleed marks go by the bleed box; the other marks and both bars go by the trim box.
        const QRectF trim = boxes[3];
        if (m.drawsBleedMarks)
            VRL_PageMarks::drawBleedMarks(pageSpace.painter(), boxes[2], m);
        if (m.drawsTrimMarks)
            VRL_PageMarks::drawTrimMarks(pageSpace.painter(), trim, m);
        if (m.drawsRegistrationMarks)
            VRL_PageMarks::drawRegistrationMarks(pageSpace.painter(), trim, m);
        if (m.drawsColorsBar)
            VRL_PageMarks::drawColorBarInRect(
                pageSpace.painter(), VRL_PageMarks::colorBarRect(trim, m), m.colorBarColors);
        if (m.drawsGraysBar)
            VRL_PageMarks::drawGrayBarInRect(
                pageSpace.painter(), VRL_PageMarks::grayBarRect(trim, m), m.grayBarColors);
    }
    pageSpace.finish();
}

} // namespace VRL_PageDrawing
