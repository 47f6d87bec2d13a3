/*
 * Copies each page's boxes and rotation out of a PDF document into plain values, then answers box
 * queries, raw or as seen on the turned page, from those copies alone.
 */
#include "imposition/ImpositionSource.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"

#include <QFileInfo>

QRectF ImpositionSourcePage::boundsForBox(qint64 box) const
{
    return boxes[box >= 0 && box <= 4 ? size_t(box) : 0];
}

QRectF ImpositionSourcePage::effectiveBoundsForBox(qint64 box) const
{
    // The turned box is not moved back to the origin, so it can start below zero: (10, 20, 100,
    // 200) at 90 becomes (20, -110, 200, 100).
    const QRectF r = boundsForBox(box);
    switch (rotation) {
    case 90:
        return { r.y(), -r.x() - r.width(), r.height(), r.width() };
    case 180:
        return { -r.x() - r.width(), -r.y() - r.height(), r.width(), r.height() };
    case 270:
        return { -r.y() - r.height(), r.x(), r.height(), r.width() };
    default:
        return r;
    }
}

std::shared_ptr<ImpositionSource> ImpositionSource::fromDocument(
    const std::shared_ptr<plat::PDFDocument>& document)
{
    auto source = std::make_shared<ImpositionSource>();
    source->document = document;
    if (!document)
        return source;
    const int n = document->pageCount();
    source->pages.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // A page that cannot be fetched still gets an entry, with null boxes, so indexes match the
        // document's.
        ImpositionSourcePage p;
        if (const auto page = document->pageAtIndex(i)) {
            for (int b = 0; b < 5; ++b)
                p.boxes[size_t(b)] = page->boundsForBox(plat::PDFDisplayBox(b));
            // Brought into 0 to 359, so -90 reads as 270.
            p.rotation = ((page->rotation() % 360) + 360) % 360;
        }
        source->pages.push_back(p);
    }
    source->title = document->documentAttributes().value(QStringLiteral("Title")).toString();
    if (source->title.isEmpty() && !document->path().isEmpty())
        source->title = QFileInfo(document->path()).completeBaseName();
    return source;
}
