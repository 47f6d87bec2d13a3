/*
 * Draws the stamp on screen and into its written appearance through one routine,
 * drawStampContents, which works y down from the top-left corner; drawStampInBounds flips page
 * space to suit it. The plain setters store a value and then call updateAppearance, so the
 * appearance follows the fields. The undoable setters first register their inverse while the old
 * value is still at hand, then make the change, and end in finishStampEdit. On-screen drawing runs
 * from values captured beforehand, not from the live fields.
 */
#include "model/AnnotationStamp.h"

#include "model/AnnotationExtensions.h"
#include "model/AnnotationOwner.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using plat::PDFAnnotation;

VRL_AnnotationStamp::VRL_AnnotationStamp(const QRectF& bounds, const QString& name)
    : VRL_AnnotationOf<plat::PDFAnnotationStamp>(bounds, name)
{
    // Asked for here and not left to the base constructor, during which this class's virtual
    // overrides are not yet in force.
    updateAppearance();
}

QSizeF VRL_AnnotationStamp::sizeOfImage(const QImage& image)
{
    // A 600 by 300 pixel image with ratio 2 measures 300 by 150; a ratio of zero or less counts as
    // 1, which avoids dividing by zero.
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return QSizeF(image.width() / ratio, image.height() / ratio);
}

void VRL_AnnotationStamp::setStampImage(const QImage& image)
{
    // A deep copy, so the stamp owns its pixels even when the caller's image wraps a buffer that
    // is later changed or freed.
    m_image = image.copy();
    updateAppearance();
}

void VRL_AnnotationStamp::setFont(const std::optional<QFont>& font)
{
    m_font = font;
    updateAppearance();
}

void VRL_AnnotationStamp::setBounds(const QRectF& bounds)
{
    // The base class takes the new bounds first, so the appearance is not redrawn at the old size.
    PDFAnnotationStamp::setBounds(bounds);
    updateAppearance();
}

void VRL_AnnotationStamp::copyStateFrom(const PDFAnnotation& other)
{
    // An annotation of another class has none of these fields, and then the stamp keeps its own.
    if (auto* stamp = dynamic_cast<const VRL_AnnotationStamp*>(&other)) {
        m_image = stamp->m_image;
        m_font = stamp->m_font;
        m_originalSize = stamp->m_originalSize;
    }
}

// ---- drawing ----------------------------------------------------------------------------------------

namespace {

// The stamp's drawing in a rectangle of the size, y down, origin top-left.
void drawStampContents(QPainter& painter, const QSizeF& size, const QImage& image,
    const std::optional<QFont>& font, const QString& text)
{
    const QRectF r(QPointF(0, 0), size);
    painter.save();
    if (!image.isNull()) {
        painter.setOpacity(0.76);
        painter.drawImage(r, image, QRectF(0, 0, image.width(), image.height()));
        painter.setOpacity(1.0);
    } else {
        // The frame and one diagonal from the lower-left to the upper-right corner.
        QPainterPath path;
        path.addRect(r);
        path.moveTo(r.bottomLeft());
        path.lineTo(r.topRight());
        painter.strokePath(path,
            QPen(QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3), 1.0, Qt::SolidLine, Qt::FlatCap,
                Qt::MiterJoin));
    }
    // Drawn after the image and at full opacity, in the lower-left corner. In a stamp 40 high with
    // a font height of 14, the text's rectangle starts at y 26. An empty name draws nothing.
    if (!text.isEmpty()) {
        QFont f = font.value_or(QFont(QStringLiteral("Helvetica")));
        if (!font)
            f.setPointSizeF(12);
        const QFontMetricsF fm(f);
        const double tw = fm.horizontalAdvance(text), th = fm.height();
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, size.height() - th, tw, th), Qt::AlignLeft | Qt::AlignBottom, text);
    }
    painter.restore();
}

// Page space is y up: draws y down from the stamp's top-left corner.
void drawStampInBounds(QPainter& painter, const QRectF& b, const QImage& image,
    const std::optional<QFont>& font, const QString& text)
{
    painter.save();
    // For bounds at (100, 200) sized 80 by 40, the origin moves to (100, 240); after the flip the
    // local point (0, 40) lands on (100, 200), the lower-left corner.
    painter.translate(b.x(), b.y() + b.height());
    painter.scale(1, -1);
    drawStampContents(painter, b.size(), image, font, text);
    painter.restore();
}

} // namespace

void VRL_AnnotationStamp::drawContents(QPainter& painter, const QSizeF& size) const
{
    drawStampContents(painter, size, m_image, m_font, name());
}

void VRL_AnnotationStamp::drawOwnAppearance(QPainter& painter, const QSizeF& size)
{
    drawContents(painter, size);
}

void VRL_AnnotationStamp::drawStamp(QPainter& painter) const
{
    drawStampInBounds(painter, bounds(), m_image, m_font, name());
}

void VRL_AnnotationStamp::draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    // Captures and runs in one go, so direct and deferred drawing share the same path.
    captureDrawing()(canvas, box);
}

VRL_AnnotationDrawingFunction VRL_AnnotationStamp::captureDrawing() const
{
    // The annotation stays alive while the drawing may run (one not held by
    // a shared pointer is drawn at once, by draw()).
    std::shared_ptr<const plat::PDFAnnotation> keep = weak_from_this().lock();
    const plat::PDFAnnotation* self = this;
    // Bounds, image, font and name are captured by value, so later edits do not alter a pending
    // screen drawing. The external branch reads the annotation itself through self, which keep
    // holds alive.
    return [keep, self, bounds = bounds(), image = m_image, font = m_font, text = name()](
               plat::PageCanvas& canvas, plat::PDFDisplayBox box) {
        const int b = int(box);
        if (b < 0 || b > 4)
            return;
        // Files and printing use the stamp's appearance.
        if (canvas.renderTargetIsExternal())
            canvas.drawAnnotation(*self);
        else
            drawStampInBounds(canvas.painter(), bounds, image, font, text);
    };
}

QTransform VRL_AnnotationStamp::transformForBox(plat::PDFDisplayBox box) const
{
    const auto pg = page();
    if (!pg)
        return QTransform();
    const QRectF B = pg->boundsForBox(box);
    // Operations apply to points before those already in the transform: a
    // point is moved by -origin, then by the rotation's shift, then turned.
    QTransform t;
    // With a 600 by 800 box at the origin and rotation 90, the corner (600, 0) shifts to (0, 0)
    // and stays there, while (0, 0) shifts to (-600, 0) and turns to (0, 600). The shift brings
    // the corner that ends up lower left to the origin before the turn.
    switch (pg->rotation()) {
    case 270:
        t.rotate(90);
        t.translate(0, -B.height());
        break;
    case 180:
        t.rotate(180);
        t.translate(-B.width(), -B.height());
        break;
    case 90:
        t.rotate(-90);
        t.translate(-B.width(), 0);
        break;
    default:
        break;
    }
    t.translate(-B.x(), -B.y());
    return t;
}

void VRL_AnnotationStamp::transformContextForBox(QPainter& painter, plat::PDFDisplayBox box) const
{
    // Combined with the painter's present transform, not put in its place; the caller saves and
    // restores the painter.
    if (page())
        painter.setWorldTransform(transformForBox(box), true);
}

// ---- undoable setters -------------------------------------------------------------------------------------

void VRL_AnnotationStamp::finishStampEdit()
{
    annotationDidChange(*this);
    VRL_markDocumentDirtyForAnnotation(*this);
    propagateChangesWithRect();
}

void VRL_AnnotationStamp::undoableSetName(const QString& n)
{
    const QString old = name();
    if (old == n)
        return;
    // The inverse is this setter itself, so running it registers the opposite change in turn,
    // which serves as redo.
    VRL_registerAnnotationUndo(
        *this, [old](PDFAnnotation& a) { static_cast<VRL_AnnotationStamp&>(a).undoableSetName(old); });
    setName(n);
    finishStampEdit();
}

void VRL_AnnotationStamp::undoableSetStampTextFont(const std::optional<QFont>& f)
{
    const auto old = m_font;
    // No font and an explicit Helvetica at 12 points compare as different, so switching between
    // them counts as an edit although both name the same font.
    if (old == f)
        return;
    VRL_registerAnnotationUndo(*this,
        [old](PDFAnnotation& a) { static_cast<VRL_AnnotationStamp&>(a).undoableSetStampTextFont(old); });
    setFont(f);
    finishStampEdit();
}

void VRL_AnnotationStamp::undoableSetStampImage(const QImage& image)
{
    const QImage old = m_image;
    // Only none to none is skipped; two present images are not compared, so setting an equal one
    // is still an edit.
    if (old.isNull() && image.isNull())
        return;
    VRL_registerAnnotationUndo(
        *this, [old](PDFAnnotation& a) { static_cast<VRL_AnnotationStamp&>(a).undoableSetStampImage(old); });
    // Set before the bounds, because setBounds redraws the appearance and must find the new image.
    m_image = image.copy();
    if (!image.isNull()) {
        const QSizeF size = sizeOfImage(image);
        m_originalSize = size;
        // In page space, where y points up, topLeft() is the corner with the smallest x and y,
        // thus the lower-left one, and it stays in place.
        setBounds(QRectF(bounds().topLeft(), size));
    } else {
        updateAppearance();
    }
    finishStampEdit();
}
