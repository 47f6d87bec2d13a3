// What the imposition engine knows of the pages it imposes: each page's five
// boxes (unrotated, user space) and its rotation, read once on the main
// thread from a PDF document. Layout and writing work from this snapshot, so
// a write on a worker never reads the live document's page tree.
#pragma once

#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace plat {
class PDFDocument;
}

struct ImpositionSourcePage
{
    std::array<QRectF, 5> boxes; // media, crop, bleed, trim, art
    int rotation = 0;

    // The box as seen on the page turned by its rotation; a box number
    // outside 0 to 4 reads as the media box.
    QRectF effectiveBoundsForBox(qint64 box) const;
    QRectF boundsForBox(qint64 box) const;
};

struct ImpositionSource
{
    std::vector<ImpositionSourcePage> pages;
    QString title; // the document's title, else its file name without extension
    std::shared_ptr<plat::PDFDocument> document; // what the writer draws the pages from

    qint64 pageCount() const { return qint64(pages.size()); }
    // The boxes of every page of a document.
    static std::shared_ptr<ImpositionSource> fromDocument(const std::shared_ptr<plat::PDFDocument>& document);
};
