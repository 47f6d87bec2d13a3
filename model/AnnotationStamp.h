// The stamp the stamp tool places: a rubber-stamp annotation drawn by the
// program (its image stretched over the stamp at 76 %, or a dark-grey frame
// with one diagonal, and the stamp's name as text), with the lock and
// keep-proportions flags of the program's annotations and undoable setters
// of its name, image and font. The same drawing is written as the stamp's
// appearance, so the saved file shows it in any reader. Stamps read from a
// file stay the PDF layer's own class.
#pragma once

#include "model/AnnotationClasses.h"
#include "model/AnnotationScreenDrawing.h"

#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QTransform>
#include <optional>

class QPainter;

namespace plat {
class PageCanvas;
}

class VRL_AnnotationStamp : public VRL_AnnotationOf<plat::PDFAnnotationStamp>, public VRL_SelfDrawnAnnotation
{
public:
    VRL_AnnotationStamp() = default;
    explicit VRL_AnnotationStamp(const QRectF& bounds, const QString& name = QStringLiteral("Draft"));

    BorderRule borderRule() const override { return BorderRule::B; }

    // ---- plain accessors (no undo, no announcement)
    QImage stampImage() const { return m_image; }
    void setStampImage(const QImage& image);
    // Font of the name; none means Helvetica 12 pt.
    std::optional<QFont> font() const { return m_font; }
    void setFont(const std::optional<QFont>& font);
    QSizeF originalSize() const { return m_originalSize; }
    void setOriginalSize(const QSizeF& size) { m_originalSize = size; }

    // The size of an image in points (its pixels at 72 per inch).
    static QSizeF sizeOfImage(const QImage& image);

    // Draws the stamp on screen; files and printing use its appearance.
    // Boxes other than the five draw nothing.
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    VRL_AnnotationDrawingFunction captureDrawing() const override;
    // The drawing into a painter in page space (y up).
    void drawStamp(QPainter& painter) const;
    // The page's transform for the box (page space to the box's displayed
    // space: its lower-left corner at the origin, turned by the page's
    // rotation); identity on no page. The canvases hand annotations a
    // painter already in page space, so drawing does not apply it.
    QTransform transformForBox(plat::PDFDisplayBox box) const;
    void transformContextForBox(QPainter& painter, plat::PDFDisplayBox box) const;

    // Keeps the drawn appearance in step with the bounds.
    void setBounds(const QRectF& bounds) override;

    // ---- undoable setters (none names the undo action)
    void undoableSetName(const QString& name);
    // Resizes the stamp to a present image's size (lower-left corner fixed)
    // and makes that size its original size.
    void undoableSetStampImage(const QImage& image);
    void undoableSetStampTextFont(const std::optional<QFont>& font);

protected:
    bool drawsOwnAppearance() const override { return true; }
    void drawOwnAppearance(QPainter& painter, const QSizeF& size) override;
    void copyStateFrom(const plat::PDFAnnotation& other) override;

private:
    // The drawing in a rectangle of the size, y down, origin top-left.
    void drawContents(QPainter& painter, const QSizeF& size) const;
    void finishStampEdit();
    QImage m_image;
    std::optional<QFont> m_font;
    QSizeF m_originalSize;
};
