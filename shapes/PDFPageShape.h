// VRL_PDFPageShape: a whole PDF page drawn inside the object's bounds. The
// object keeps the page in a private one-page document of its own, so it no
// longer depends on the document the page came from. The page is drawn as
// page content (vector, in written files too), without its annotations.
#pragma once

#include "shapes/Shape.h"

namespace plat {
class PDFDocument;
}

class VRL_PDFPageShape : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_PDFPageShape> create(
        const PagePtr& page, const QRectF& bounds, const plat::PDFPage& representedPage);
    // An object showing the page as its file shows it: bounds of the page's
    // media box, unturned, centred at centre, and the page's rotation (the
    // object draws the page's content unturned, and turns about its centre).
    static std::shared_ptr<VRL_PDFPageShape> createAsShown(
        const PagePtr& page, QPointF centre, const plat::PDFPage& shown);
    void initWithPage(const PagePtr& page, const QRectF& bounds, const plat::PDFPage& representedPage);
    using VRL_Shape::initWithPage;
    QStringList classChain() const override;

    // Page 0 of the private document, or none.
    std::shared_ptr<plat::PDFPage> representedPage() const;
    // Replaces the represented page with a copy of the page.
    void representedPage(const plat::PDFPage& page);
    std::shared_ptr<plat::PDFDocument> enclosingPDFDocument() const { return m_document; }
    void setEnclosingPDFDocument(std::shared_ptr<plat::PDFDocument> document)
    {
        m_document = std::move(document);
    }
    qint64 displayBox() const { return m_displayBox; }
    void setDisplayBox(qint64 box) { m_displayBox = box; }
    // setRotation() with the value as it comes (no undo, no normalising).
    void setRotationToValue(double degrees) { setRotation(double(qint64(degrees))); }

    // Draws the represented page's box stretched to the bounds and turned;
    // the page box argument is not used.
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;

    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    plat::PDFDisplayBox box() const;

    std::shared_ptr<plat::PDFDocument> m_document;
    qint64 m_displayBox = 0;
};
