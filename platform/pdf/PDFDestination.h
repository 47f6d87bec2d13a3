// A place in a document: a page, a point in its user space and a zoom.
// Either coordinate and the zoom may be unspecified (PDFUnspecified).
// Destinations are values: replace them, do not change them in place.
#pragma once

#include "platform/pdf/PDFTypes.h"

#include <QPointF>
#include <memory>

namespace plat {

class PDFPage;

class PDFDestination {
public:
    PDFDestination() = default;
    // The page, with the point and zoom unspecified.
    explicit PDFDestination(std::shared_ptr<PDFPage> page) : page_(std::move(page)) {}
    PDFDestination(std::shared_ptr<PDFPage> page, const QPointF& point, double zoom = PDFUnspecified)
        : page_(std::move(page)), point_(point), zoom_(zoom)
    {
    }

    std::shared_ptr<PDFPage> page() const { return page_; }
    QPointF point() const { return point_; }
    double zoom() const { return zoom_; }
    void setZoom(double zoom) { zoom_ = zoom; }
    bool isValid() const { return page_ != nullptr; }

    static QPointF unspecifiedPoint() { return QPointF(PDFUnspecified, PDFUnspecified); }
    static bool isUnspecified(double v) { return !(v < PDFUnspecified * 0.999) || v != v; }

    bool operator==(const PDFDestination& o) const
    {
        return page_ == o.page_ && point_ == o.point_ && zoom_ == o.zoom_;
    }

private:
    std::shared_ptr<PDFPage> page_;
    QPointF point_ = unspecifiedPoint();
    double zoom_ = PDFUnspecified;
};

}  // namespace plat
