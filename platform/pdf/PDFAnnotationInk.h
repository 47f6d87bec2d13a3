// Ink annotations: free-hand paths. Curves are flattened to the polylines a
// PDF ink list holds.
#pragma once

#include "platform/pdf/PDFAnnotation.h"

#include <QPainterPath>
#include <vector>

namespace plat {

class PDFAnnotationInk : public PDFAnnotation
{
public:
    PDFAnnotationInk() = default;
    explicit PDFAnnotationInk(const QRectF& bounds);
    // One path per stroke, relative to the origin of the bounds.
    std::vector<QPainterPath> paths() const;
    void setPaths(const std::vector<QPainterPath>& paths);
    void addPath(const QPainterPath& path);
    void removePath(const QPainterPath& path);

    void setBounds(const QRectF& bounds) override;

private:
    // Strokes in page space.
    std::vector<QPolygonF> strokes() const;
    void writeStrokes(const std::vector<QPolygonF>& strokes);
};

} // namespace plat
