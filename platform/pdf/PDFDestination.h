// A place in a document: a page, a point in its user space and a zoom.
// Either coordinate and the zoom may be unspecified (PDFUnspecified).
// Destinations are values: replace them, do not change them in place.
#pragma once

#include "platform/pdf/PDFTypes.h"

#include <QPointF>
#include <memory>

namespace plat {

class PDFPage;

class PDFDestination
{
public:
    PDFDestination() = default;
    // The page, with the point and zoom unspecified.
    explicit PDFDestination(std::shared_ptr<PDFPage> page)
        : m_page(std::move(page))
    {
    }
    PDFDestination(std::shared_ptr<PDFPage> page, const QPointF& point, double zoom = PDFUnspecified)
        : m_page(std::move(page))
        , m_point(point)
        , m_zoom(zoom)
    {
    }

    std::shared_ptr<PDFPage> page() const { return m_page; }
    QPointF point() const { return m_point; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    bool isValid() const { return m_page != nullptr; }

    static QPointF unspecifiedPoint() { return QPointF(PDFUnspecified, PDFUnspecified); }
    static bool isUnspecified(double v) { return !(v < PDFUnspecified * 0.999) || v != v; }

    bool operator==(const PDFDestination& o) const
    {
        return m_page == o.m_page && m_point == o.m_point && m_zoom == o.m_zoom;
    }

private:
    std::shared_ptr<PDFPage> m_page;
    QPointF m_point = unspecifiedPoint();
    double m_zoom = PDFUnspecified;
};

} // namespace plat
