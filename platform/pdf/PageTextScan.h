// Reading the texts of many pages for a job over them (links by formula), as
// the find reads them: while the document is as it was read, readers of
// their own read the pages on several threads (PageTextReader.h), else the
// pages are read through the document.
#pragma once

#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class PDFDocument;
class PDFPage;

// One page's text as a scan hands it over.
class PDFPageTextScan
{
public:
    virtual ~PDFPageTextScan() = default;
    // The page's string (what the page's own string() gives).
    virtual const QString& string() const = 0;
    // The bounds of each line a range of the string lies on, in order (user
    // space): those of the selection of that range split by line.
    virtual std::vector<QRectF> lineBoundsOfRange(qint64 location, qint64 length) const = 0;
};

// Reads the texts of the pages of document. examine gets each page (its
// position in pages and its text) on the thread that read it, in any order;
// examined then gets the position on the calling thread, in the order of
// pages. Stops once cancel is set. examine works on the text alone: on a
// reader's thread no page of any document may be touched.
void scanPageTexts(const PDFDocument& document, const std::vector<std::shared_ptr<PDFPage>>& pages,
    const std::atomic<bool>& cancel, const std::function<void(size_t, const PDFPageTextScan&)>& examine,
    const std::function<void(size_t)>& examined);

// Threads scans may read pages on besides their own: -1 (the default) as
// many as the machine and the number of pages make worth it, 0 none.
void setPageScanThreads(int threads);

} // namespace plat
