// Prints pages of a PDF: lays each page out on the paper (PrintLayout) into a
// temporary PDF in the process's private folder, as vector data through the
// PDF layer (the program's own drawing and the annotations drawn into the
// page), then either writes that PDF to the chosen file ("print to file") or
// sends it to the print queue.
#pragma once

#include "platform/pdf/PDFTypes.h"
#include "platform/ui/PrintInfo.h"

#include <QMap>
#include <memory>
#include <vector>

namespace plat {

class PDFDocument;
class PDFPage;
class PrintSubmitter;

class PrintJob
{
public:
    PrintJob(std::shared_ptr<PDFDocument> source, PrintInfo info, PDFDisplayBox box = PDFDisplayBox::Crop);
    ~PrintJob();

    const PrintInfo& printInfo() const { return m_info; }
    // The source pages that print, from the page ranges (0-based, in order).
    std::vector<int> pageIndexes() const;

    // Writes the laid-out PDF: one paper-sized page per printed page.
    bool writePdf(const QString& path, QString* error) const;

    // The options CUPS gets with the file.
    QMap<QString, QString> cupsOptions() const;

    // Runs the job: print to file, or submit to the printer (through CUPS
    // unless another submitter is set). Returns the job id, 1 for a file, or 0.
    int run(QString* error);
    void setSubmitter(std::shared_ptr<PrintSubmitter> submitter) { m_submitter = std::move(submitter); }

private:
    std::shared_ptr<PDFDocument> m_source;
    PrintInfo m_info;
    PDFDisplayBox m_box;
    std::shared_ptr<PrintSubmitter> m_submitter;
};

} // namespace plat
