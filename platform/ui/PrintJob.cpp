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
    PlacingCanvas(PageCanvas& inner, const QTransform& transform)
        : inner_(inner)
        , transform_(transform)
    {
    }

    QPainter& painter() override
    {
        QPainter& p = inner_.painter();
        // The target resets the painter to its page space whenever a new
        // painted layer starts; place it again then.
        if (p.worldTransform() != placed_) {
            placed_ = transform_ * p.worldTransform();
            p.setWorldTransform(placed_);
        }
        return p;
    }
    void drawPdfPage(const PDFPage& page, PDFContentArea area, const QTransform& transform,
                     const QPainterPath& clip) override
    {
        inner_.drawPdfPage(page, area, transform * transform_, transform_.map(clip));
        placed_ = QTransform(0, 0, 0, 0, 0, 0);
    }
    void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) override
    {
        inner_.drawAnnotationFlat(annotation, transform * transform_);
        placed_ = QTransform(0, 0, 0, 0, 0, 0);
    }
    void drawAnnotation(const PDFAnnotation& annotation) override
    {
        // The printed page has no annotations of its own: draw their looks.
        inner_.drawAnnotationFlat(annotation, transform_);
        placed_ = QTransform(0, 0, 0, 0, 0, 0);
    }
    bool renderTargetIsExternal() const override { return true; }

private:
    PageCanvas& inner_;
    QTransform transform_;
    QTransform placed_ { 0, 0, 0, 0, 0, 0 };
};

// A paper-sized page that draws one source page placed on it.
class PlacedPage : public PDFPage
{
public:
    PlacedPage(std::shared_ptr<PDFPage> source, PDFDisplayBox box, QTransform transform)
        : source_(std::move(source))
        , box_(box)
        , transform_(transform)
    {
    }
    void draw(PageCanvas& canvas, PDFDisplayBox) override
    {
        PlacingCanvas placing(canvas, transform_);
        source_->draw(placing, box_);
    }

private:
    std::shared_ptr<PDFPage> source_;
    PDFDisplayBox box_;
    QTransform transform_;
};

} // namespace

PrintJob::PrintJob(std::shared_ptr<PDFDocument> source, PrintInfo info, PDFDisplayBox box)
    : source_(std::move(source))
    , info_(std::move(info))
    , box_(box)
{
}

PrintJob::~PrintJob() = default;

std::vector<int> PrintJob::pageIndexes() const
{
    std::vector<int> out;
    const int count = source_ ? source_->pageCount() : 0;
    if (info_.pageRanges.isEmpty()) {
        for (int i = 0; i < count; ++i)
            out.push_back(i);
        return out;
    }
    for (const auto& range : info_.pageRanges) {
        const int from = std::max(1, range.first);
        const int to = std::min(count, range.second);
        for (int p = from; p <= to; ++p)
            out.push_back(p - 1);
    }
    return out;
}

bool PrintJob::writePdf(const QString& path, QString* error) const
{
    const std::vector<int> indexes = pageIndexes();
    if (indexes.empty()) {
        if (error)
            *error = QStringLiteral("There are no pages to print.");
        return false;
    }
    auto out = std::make_shared<PDFDocument>();
    const QSizeF paper = info_.paperSize();
    const QRectF area = info_.imageableRect();
    for (int index : indexes) {
        std::shared_ptr<PDFPage> page = source_->pageAtIndex(index);
        if (!page)
            continue;
        const PrintLayout layout = PrintLayout::compute(page->boundsForBox(box_), page->rotation(), area,
                                                        info_.scalingMode(), info_.autoRotate());
        auto placed = std::make_shared<PlacedPage>(page, box_, layout.transform);
        placed->setBoundsForBox(QRectF(QPointF(0, 0), paper), PDFDisplayBox::Media);
        out->insertPage(placed, out->pageCount());
    }
    try {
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
    options.insert(QStringLiteral("copies"), QString::number(std::max(1, info_.copies)));
    options.insert(QStringLiteral("print-scaling"), QStringLiteral("none"));
    options.insert(QStringLiteral("fit-to-page"), QStringLiteral("false"));
    if (info_.copies > 1)
        options.insert(QStringLiteral("multiple-document-handling"),
                       info_.collate ? QStringLiteral("separate-documents-collated-copies")
                                     : QStringLiteral("separate-documents-uncollated-copies"));
    switch (info_.duplex) {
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
    const QPageSize size = info_.pageLayout().pageSize();
    const QString media = size.key();
    if (!media.isEmpty())
        options.insert(QStringLiteral("media"), media);
    return options;
}

int PrintJob::run(QString* error)
{
    if (!info_.outputFile.isEmpty())
        return writePdf(info_.outputFile, error) ? 1 : 0;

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
    const QString path = temp.fileName();
    temp.close();
    if (!writePdf(path, error))
        return 0;
    if (!submitter_)
        submitter_ = std::make_shared<CupsPrintSubmitter>();
    // The file is sent while submit() runs; the temporary file goes with `temp`.
    return submitter_->submit(info_.printerName, path, info_.jobTitle, cupsOptions(), error);
}

} // namespace plat
