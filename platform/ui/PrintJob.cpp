/*
 * Turns the chosen source pages into a new PDF of paper-sized pages and passes it on. run() picks
 * the output file or a temporary file for the submitter; both ways go through writePdf(), which
 * takes its pages from pageIndexes() and wraps each in a PlacedPage with the transform from
 * PrintLayout. Collecting the pages draws nothing: a PlacedPage draws its source when its own
 * draw() is called, through a PlacingCanvas that adds the placement to what the source draws. Size
 * and position are thus fixed in the PDF, and cupsOptions() only describes the job.
 */
#include "platform/ui/PrintJob.h"

#include "platform/base/Paths.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/ui/PrintLayout.h"
#include "platform/ui/PrintSubmitter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace plat {

namespace {

// Hands a page's drawing on to another canvas, moved by a transform, with its
// annotations drawn into the page.
class PlacingCanvas : public PageCanvas
{
public:
    // Holds the inner canvas by reference, so that canvas has to outlive this one;
    // PlacedPage::draw() makes one on the stack for a single draw.
    PlacingCanvas(PageCanvas& inner, const QTransform& transform)
        : m_inner(inner)
        , m_transform(transform)
    {
    }

    QPainter& painter() override
    {
        QPainter& p = m_inner.painter();
        // The target resets the painter to its page space whenever a new
        // painted layer starts; place it again then.
        if (p.worldTransform() != m_placed) {
            // The product applies the placement first and the painter's own page transform second.
            // m_placed remembers the result, so another call with the painter unchanged does not
            // move the drawing twice.
            m_placed = m_transform * p.worldTransform();
            p.setWorldTransform(m_placed);
        }
        return p;
    }
    void drawPdfPage(const PDFPage& page, PDFContentArea area, const QTransform& transform,
        const QPainterPath& clip) override
    {
        // The caller's transform comes first, then the placement. The clip gets the placement
        // alone, because it is given in the source page's space and not in that of the drawn page.
        m_inner.drawPdfPage(page, area, transform * m_transform, m_transform.map(clip));
        // Forgets the last placement: this zero matrix matches no usable world transform, so the
        // next painter() call places the drawing again.
        m_placed = QTransform(0, 0, 0, 0, 0, 0);
    }
    void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) override
    {
        m_inner.drawAnnotationFlat(annotation, transform * m_transform);
        m_placed = QTransform(0, 0, 0, 0, 0, 0);
    }
    void drawAnnotation(const PDFAnnotation& annotation) override
    {
        // The printed page has no annotations of its own: draw their looks.
        m_inner.drawAnnotationFlat(annotation, m_transform);
        m_placed = QTransform(0, 0, 0, 0, 0, 0);
    }
    bool renderTargetIsExternal() const override { return true; }
    void setBlendMode(plat::BlendMode mode) override { m_inner.setBlendMode(mode); }
    plat::BlendMode blendMode() override { return m_inner.blendMode(); }
    QImage imageToDraw(const QImage& image) override { return m_inner.imageToDraw(image); }
    void drawGlyphs(const QPointF& position, const QGlyphRun& run, const QColor& color,
        const QList<QString>& texts) override
    {
        // Called for its effect: the placement must be on the painter before the inner canvas
        // draws at `position`, which is in the source page's space.
        painter();
        m_inner.drawGlyphs(position, run, color, texts);
    }

private:
    PageCanvas& m_inner;
    QTransform m_transform;
    QTransform m_placed { 0, 0, 0, 0, 0, 0 };
};

// A paper-sized page that draws one source page placed on it.
class PlacedPage : public PDFPage
{
public:
    PlacedPage(std::shared_ptr<PDFPage> source, PDFDisplayBox box, QTransform transform)
        : m_source(std::move(source))
        , m_box(box)
        , m_transform(transform)
    {
    }
    void draw(PageCanvas& canvas, PDFDisplayBox) override
    {
        // The box asked for is ignored. The transform was computed from m_box, and drawing another
        // box would not fit it.
        PlacingCanvas placing(canvas, m_transform);
        m_source->draw(placing, m_box);
    }

private:
    std::shared_ptr<PDFPage> m_source;
    PDFDisplayBox m_box;
    QTransform m_transform;
};

} // namespace

PrintJob::PrintJob(std::shared_ptr<PDFDocument> source, PrintInfo info, PDFDisplayBox box)
    : m_source(std::move(source))
    , m_info(std::move(info))
    , m_box(box)
{
}

PrintJob::~PrintJob() = default;

std::vector<int> PrintJob::pageIndexes() const
{
    std::vector<int> out;
    // Without a source the count is 0 and both branches below give an empty list.
    const int count = m_source ? m_source->pageCount() : 0;
    if (m_info.pageRanges.isEmpty()) {
        for (int i = 0; i < count; ++i)
            out.push_back(i);
        return out;
    }
    for (const auto& range : m_info.pageRanges) {
        // Ranges are cut to the document and turned into 0-based indexes. With 10 pages, (0, 3)
        // and (9, 20) give 0, 1, 2, 8, 9. A reversed range such as (5, 2) adds nothing, and
        // overlapping ranges repeat their pages.
        const int from = std::max(1, range.first);
        const int to = std::min(count, range.second);
        for (int p = from; p <= to; ++p)
            out.push_back(p - 1);
    }
    return out;
}

bool PrintJob::writePdf(const QString& path, QString* error) const
{
    // A list with entries also proves that m_source is set, which the loop below relies on.
    const std::vector<int> indexes = pageIndexes();
    if (indexes.empty()) {
        if (error)
            *error = QStringLiteral("There are no pages to print.");
        return false;
    }
    auto out = std::make_shared<PDFDocument>();
    const QSizeF paper = m_info.paperSize();
    const QRectF area = m_info.imageableRect();
    for (int index : indexes) {
        std::shared_ptr<PDFPage> page = m_source->pageAtIndex(index);
        if (!page)
            continue;
        const PrintLayout layout = PrintLayout::compute(
            page->boundsForBox(m_box), page->rotation(), area, m_info.scalingMode(), m_info.autoRotate());
        auto placed = std::make_shared<PlacedPage>(page, m_box, layout.transform);
        // The media box is the paper with its corner at (0, 0), the same space that
        // imageableRect() and therefore layout.transform use.
        placed->setBoundsForBox(QRectF(QPointF(0, 0), paper), PDFDisplayBox::Media);
        const PDFResult<void> inserted = out->insertPage(placed, out->pageCount());
        if (!inserted) {
            if (error)
                *error = inserted.failure().message;
            return false;
        }
    }
    try {
        // An exception during writing becomes a message and false, the same result as a failed
        // insert.
        return out->writeToFile(path, {}, error);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

QMap<QString, QString> PrintJob::cupsOptions() const
{
    QMap<QString, QString> options;
    // A count below 1 is sent as 1. The collation choice goes along only from two copies up.
    options.insert(QStringLiteral("copies"), QString::number(std::max(1, m_info.copies)));
    options.insert(QStringLiteral("print-scaling"), QStringLiteral("none"));
    options.insert(QStringLiteral("fit-to-page"), QStringLiteral("false"));
    if (m_info.copies > 1)
        options.insert(QStringLiteral("multiple-document-handling"),
            m_info.collate ? QStringLiteral("separate-documents-collated-copies")
                           : QStringLiteral("separate-documents-uncollated-copies"));
    switch (m_info.duplex) {
    case PrintInfo::Duplex::LongEdge:
        options.insert(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge"));
        break;
    case PrintInfo::Duplex::ShortEdge:
        options.insert(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge"));
        break;
    case PrintInfo::Duplex::None:
        options.insert(QStringLiteral("sides"), QStringLiteral("one-sided"));
        break;
    }
    const QPageSize size = m_info.pageLayout().pageSize();
    // A page size without a key leaves the option out, so the queue's own default paper applies.
    const QString media = size.key();
    if (!media.isEmpty())
        options.insert(QStringLiteral("media"), media);
    return options;
}

int PrintJob::run(QString* error)
{
    if (!m_info.outputFile.isEmpty())
        return writePdf(m_info.outputFile, error) ? 1 : 0;

    const QString folder = Paths::tempFolder(QStringLiteral("print"));
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("No private folder for the print file.");
        return 0;
    }
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("job-XXXXXX.pdf")));
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return 0;
    }
    // open() created the file under a unique name and close() keeps it, so writePdf() can write to
    // it by path. `temp` still owns the file and removes it on each return below, also after a
    // failed write.
    const QString path = temp.fileName();
    temp.close();
    if (!writePdf(path, error))
        return 0;
    // A submitter set before run() is kept; the CUPS one is made only once there is a file to
    // send.
    if (!m_submitter)
        m_submitter = std::make_shared<CupsPrintSubmitter>();
    // The file is sent while submit() runs; the temporary file goes with `temp`.
    return m_submitter->submit(m_info.printerName, path, m_info.jobTitle, cupsOptions(), error);
}

} // namespace plat
