// VRL_ImageShape: a picture placed on a page, drawn stretched to the object's
// bounds, turned with the object and faded by its opacity; the base outline
// may be filled and stroked over it.
//
// The picture keeps every representation it came with. Bitmaps and PDF
// representations are drawn (a PDF representation stays vector in written
// files); EPS and PICT data are kept with the object and archived unchanged
// but not drawn.
#pragma once

#include "shapes/Shape.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <memory>
#include <mutex>

namespace plat {
class PDFDocument;
}

// One representation of a picture.
struct VRL_ImageRep
{
    enum class Kind { Bitmap, PDF, EPS, PICT };
    Kind kind = Kind::Bitmap;
    QByteArray data; // the data it was made from (empty for a bitmap made in memory)
    QImage bitmap; // bitmaps only

    // The representation the data holds (by its content); a bitmap that does
    // not decode gives none.
    static std::optional<VRL_ImageRep> fromData(const QByteArray& data);
    static VRL_ImageRep fromImage(const QImage& image);
};

// A picture: its size in points and its representations in order.
struct VRL_Image
{
    QSizeF size;
    QList<VRL_ImageRep> representations;
    bool isEmpty() const { return representations.isEmpty(); }
    static VRL_Image fromImage(const QImage& image); // size: pixels at 72 dpi (or the image's resolution)
    static VRL_Image fromData(const QByteArray& data); // one representation, or empty
};

class VRL_ImageShape : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_ImageShape> create(
        const PagePtr& page, const QRectF& bounds, const VRL_Image& image);
    void initWithPage(const PagePtr& page, const QRectF& bounds, const VRL_Image& image);
    using VRL_Shape::initWithPage;
    QStringList classChain() const override;

    VRL_Image image() const { return m_image; }
    void setImage(const VRL_Image& image);
    // The picture's size follows the bounds.
    void setBounds(const QRectF& bounds) override;
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;

    // The bitmap data written for a representation by the compression choice
    // ("DefaultImageCompressionType": 1 TIFF LZW, 2 PNG, 3 JPEG best, 4 JPEG
    // smallest, else the bitmap's own TIFF data).
    static QByteArray bitmapData(const VRL_ImageRep& rep, qint64 compressionType);

    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    std::shared_ptr<plat::PDFDocument> pdfFor(int repIndex);

    VRL_Image m_image;
    std::mutex m_pdfLock;
    QList<std::shared_ptr<plat::PDFDocument>> m_pdfs; // parsed PDF representations, by index
};
