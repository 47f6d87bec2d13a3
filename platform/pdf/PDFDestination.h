// A place in a document: a page and how to show it. Most destinations are a
// point in the page's user space and a zoom; a destination read from a file
// keeps the kind of view the file asks for (the whole page, its width, its
// height or a rectangle fitted to the window) and that view's coordinates,
// so that writing it gives back what was read.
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
    // The view a destination asks for. XYZ puts the point at the window's
    // top-left corner with the zoom; the others fit the page (Fit), its width
    // from a top (FitH), its height from a left (FitV) or a rectangle (FitR)
    // into the window; the B kinds fit the page's content box instead.
    enum class Kind { XYZ, Fit, FitH, FitV, FitR, FitB, FitBH, FitBV };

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
    // A destination of a kind with its coordinates; those the kind does not
    // use are left unspecified (FitH keeps top, FitV left, FitR all four).
    static PDFDestination fitting(std::shared_ptr<PDFPage> page, Kind kind, double left = PDFUnspecified,
        double top = PDFUnspecified, double right = PDFUnspecified, double bottom = PDFUnspecified,
        double zoom = PDFUnspecified);

    std::shared_ptr<PDFPage> page() const { return m_page; }
    Kind kind() const { return m_kind; }
    // The top-left corner of the place: (left, top).
    QPointF point() const { return m_point; }
    double left() const { return m_point.x(); }
    double top() const { return m_point.y(); }
    // FitR's other corner; unspecified for the other kinds.
    double right() const { return m_right; }
    double bottom() const { return m_bottom; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    bool isValid() const { return m_page != nullptr; }
    // The same kind and place on another page (a copy of the page, the page
    // of the same index in another document).
    PDFDestination onPage(std::shared_ptr<PDFPage> page) const
    {
        PDFDestination d = *this;
        d.m_page = std::move(page);
        return d;
    }

    static QPointF unspecifiedPoint() { return QPointF(PDFUnspecified, PDFUnspecified); }
    static bool isUnspecified(double v) { return !(v < PDFUnspecified * 0.999) || v != v; }

    bool operator==(const PDFDestination& o) const
    {
        return m_page == o.m_page && m_kind == o.m_kind && m_point == o.m_point && m_zoom == o.m_zoom
            && same(m_right, o.m_right) && same(m_bottom, o.m_bottom);
    }

private:
    static bool same(double a, double b) { return a == b || (isUnspecified(a) && isUnspecified(b)); }

    std::shared_ptr<PDFPage> m_page;
    Kind m_kind = Kind::XYZ;
    QPointF m_point = unspecifiedPoint();
    double m_right = PDFUnspecified;
    double m_bottom = PDFUnspecified;
    double m_zoom = PDFUnspecified;
};

inline PDFDestination PDFDestination::fitting(std::shared_ptr<PDFPage> page, Kind kind, double left,
    double top, double right, double bottom, double zoom)
{
    PDFDestination d(std::move(page));
    d.m_kind = kind;
    switch (kind) {
    case Kind::XYZ:
        d.m_point = QPointF(left, top);
        d.m_zoom = zoom;
        break;
    case Kind::Fit:
    case Kind::FitB:
        break;
    case Kind::FitH:
    case Kind::FitBH:
        d.m_point.setY(top);
        break;
    case Kind::FitV:
    case Kind::FitBV:
        d.m_point.setX(left);
        break;
    case Kind::FitR:
        d.m_point = QPointF(left, top);
        d.m_right = right;
        d.m_bottom = bottom;
        break;
    }
    return d;
}

} // namespace plat
