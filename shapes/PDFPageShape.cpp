/*
 * Shows a PDF page as a shape, scaled into the shape's bounds and turned with it. The page is held
 * as a document of the shape's own, rebuilt from the page's data, and its first page is the one
 * drawn. Creating, replacing, copying and decoding go through documentWithPage(), so m_document is
 * either null or has a page at index 0. Without a page the shape still draws its stroke and fill.
 */
#include "shapes/PDFPageShape.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "shapes/ShapeSupport.h"

#include <QPainter>

using namespace shapes;

namespace {

std::shared_ptr<plat::PDFDocument> documentWithPage(const QByteArray& data)
{
    // Empty data, a failed load and a document without pages all end as null, so users of
    // m_document need a single null test.
    if (data.isEmpty())
        return nullptr;
    auto doc = plat::PDFDocument::fromData(data);
    return (doc && doc->pageCount() > 0) ? doc : nullptr;
}

} // namespace

std::shared_ptr<VRL_PDFPageShape> VRL_PDFPageShape::create(
    const PagePtr& page, const QRectF& bounds, const plat::PDFPage& representedPage)
{
    auto s = std::make_shared<VRL_PDFPageShape>();
    s->initWithPage(page, bounds, representedPage);
    return s;
}

std::shared_ptr<VRL_PDFPageShape> VRL_PDFPageShape::createAsShown(
    const PagePtr& page, QPointF centre, const plat::PDFPage& shown)
{
    // The media box gives the size and the page's turn is added as the shape's rotation. A 200 by
    // 100 page centred on (300, 300) gets its origin at (200, 250).
    QRectF bounds(QPointF(), shown.boundsForBox(plat::PDFDisplayBox::Media).size());
    bounds.moveCenter(centre);
    auto s = create(page, bounds, shown);
    s->setRotationToValue(double(shown.rotation()));
    return s;
}

void VRL_PDFPageShape::initWithPage(const PagePtr& page, const QRectF& bounds, const plat::PDFPage& source)
{
    VRL_Shape::initWithPage(page, bounds);
    m_strokeStyle = 0;
    // The page is drawn as content only, so its annotations never show; the
    // source page itself is left as it is.
    m_document = documentWithPage(source.dataRepresentation().valueOr({}));
}

QStringList VRL_PDFPageShape::classChain() const
{
    return { QStringLiteral("VRL_PDFPageShape"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_PDFPageShape::newInstance() const
{
    return std::make_shared<VRL_PDFPageShape>();
}

std::shared_ptr<plat::PDFPage> VRL_PDFPageShape::representedPage() const
{
    return m_document ? m_document->pageAtIndex(0) : nullptr;
}

void VRL_PDFPageShape::representedPage(const plat::PDFPage& page)
{
    // If the page yields no data, the old document is still dropped and the shape is left without
    // a page.
    m_document = documentWithPage(page.dataRepresentation().valueOr({}));
}

plat::PDFDisplayBox VRL_PDFPageShape::box() const
{
    // The number may come from an archive, so values outside 0 to 4 fall back to the media box
    // here, while the stored number stays as read.
    return (m_displayBox >= 0 && m_displayBox <= 4) ? plat::PDFDisplayBox(m_displayBox)
                                                    : plat::PDFDisplayBox::Media;
}

void VRL_PDFPageShape::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox)
{
    if (const auto page = representedPage()) {
        const QRectF box = page->boundsForBox(this->box());
        const QRectF b = bounds();
        // A box without area cannot be scaled into the bounds: nothing is drawn.
        if (box.width() > 0 && box.height() > 0) {
            // Steps apply left to right: box origin to zero, scale to the bounds' size, move to
            // the bounds, then turn. With box (10, 20, 200, 100) and bounds (50, 50, 100, 50) the
            // scale is 0.5, and corner (210, 120) goes to (200, 100), (100, 50) and then (150,
            // 100) before the turn.
            const QTransform place = QTransform::fromTranslate(-box.x(), -box.y())
                * QTransform::fromScale(b.width() / box.width(), b.height() / box.height())
                * QTransform::fromTranslate(b.x(), b.y()) * rotateTransform(QTransform());
            canvas.drawPdfPage(*page, this->box(), place, QPainterPath());
        }
    }
    QPainter& p = canvas.painter();
    p.save();
    // Runs after the page, so stroke and fill lie over it.
    VRL_Shape::drawStrokeAndFill(canvas, p);
    p.restore();
}

std::shared_ptr<VRL_Shape> VRL_PDFPageShape::copyShape() const
{
    auto copy = std::static_pointer_cast<VRL_PDFPageShape>(VRL_Shape::copyShape());
    if (const auto page = representedPage())
        copy->representedPage(*page);
    copy->m_displayBox = m_displayBox;
    return copy;
}

void VRL_PDFPageShape::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    const auto page = representedPage();
    const QByteArray data = page ? page->dataRepresentation().valueOr({}) : QByteArray();
    // Missing data is stored as an empty value, which decodes to an empty byte array and so to a
    // shape without a page.
    coder.encodeObject(data.isEmpty() ? QVariant() : QVariant(data), QStringLiteral("representedPage"));
    coder.encodeInt64(m_displayBox, QStringLiteral("displayBox"));
}

void VRL_PDFPageShape::initWithCoder(plat::KeyedUnarchiver& coder)
{
    VRL_Shape::initWithCoder(coder);
    m_document = documentWithPage(coder.decodeObject(QStringLiteral("representedPage")).toByteArray());
    m_displayBox = coder.decodeInt64(QStringLiteral("displayBox"));
}
