// Text markup: highlight, strike-out, underline (squiggly is read as type 3).
#pragma once

#include "platform/pdf/PDFAnnotation.h"

#include <QPointF>
#include <vector>

namespace plat {

enum PDFMarkupType {
    PDFMarkupTypeHighlight = 0,
    PDFMarkupTypeStrikeOut = 1,
    PDFMarkupTypeUnderline = 2,
    PDFMarkupTypeSquiggly = 3
};

class PDFAnnotationMarkup : public PDFAnnotation
{
public:
    PDFAnnotationMarkup() = default;
    explicit PDFAnnotationMarkup(const QRectF& bounds, int markupType = PDFMarkupTypeHighlight);
    int markupType() const;
    void setMarkupType(int type);
    // Four points per marked area, relative to the origin of the bounds:
    // top-left, top-right, bottom-left, bottom-right. May be empty (the
    // bounds are the marked area then).
    std::vector<QPointF> quadrilateralPoints() const;
    void setQuadrilateralPoints(const std::vector<QPointF>& points);

    void setBounds(const QRectF& bounds) override;

protected:
    // An underline or strike-out with a dashed border is drawn dashed, as
    // recorded (MuPDF draws every mark-up line solid).
    bool drawsOwnAppearance() const override;
    void drawOwnAppearance(QPainter& painter, const QSizeF& size) override;

private:
    std::vector<QPointF> pagePoints() const;
    void writePoints(const std::vector<QPointF>& pagePoints);
};

} // namespace plat
