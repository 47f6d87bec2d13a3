/*
 * Runs a print dialog over a QPrinter and a PrintInfo held by the caller. The constructor copies
 * the PrintInfo into the printer; when the dialog is accepted, beginSheet() copies the printer's
 * state back, then builds and runs a PrintJob from it. The PrintInfo is kept as a plain pointer,
 * so it must outlive the controller's use of it.
 */
#include "platform/ui/PrintController.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/ui/PrintJob.h"
#include "platform/ui/PrintSubmitter.h"
#include "platform/ui/Sheet.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace plat {

PrintController::PrintController(std::shared_ptr<PDFDocument> document, PrintInfo* info, QObject* parent)
    : QObject(parent)
    , m_document(std::move(document))
    , m_info(info)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The printer is filled in before the dialog is built on it, so the dialog starts from these
    // values.
    loadPrinterSettings(*m_info, m_printer.get());
    m_dialog = new QPrintDialog(m_printer.get());
    m_dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    m_dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    m_dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (m_document)
        m_dialog->setMinMax(1, std::max(1, m_document->pageCount()));
}

PrintController::~PrintController()
{
    if (m_dialog) {
        Sheet::end(m_dialog, Sheet::Cancel);
        // The dialog works on m_printer, so it is deleted here, before the members are destroyed.
        delete m_dialog.data();
    }
}

void PrintController::setAccessory(QWidget* accessory)
{
    m_accessory = accessory;
    if (accessory)
        m_dialog->setOptionTabs({ accessory });
}

void PrintController::loadPrinterSettings(const PrintInfo& info, QPrinter* printer)
{
    if (!info.printerName.isEmpty())
        printer->setPrinterName(info.printerName);
    printer->setPageLayout(info.pageLayout());
    // A count of zero or less becomes one copy.
    printer->setCopyCount(std::max(1, info.copies));
    printer->setCollateCopies(info.collate);
    printer->setDocName(info.jobTitle);
    if (!info.outputFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(info.outputFile);
    }
}

void PrintController::applyPrinterSettings(const QPrinter& printer, PrintInfo* info)
{
    info->printerName = printer.printerName();
    info->copies = std::max(1, printer.copyCount());
    info->collate = printer.collateCopies();
    QPageLayout layout = printer.pageLayout();
    // PrintInfo keeps its layout in points, while the dialog may leave the printer's in another
    // unit.
    layout.setUnits(QPageLayout::Point);
    info->setPageLayout(layout);
    // Cleared first, so ranges from an earlier print do not linger. The list stays empty unless
    // the user chose a page range.
    info->pageRanges.clear();
    if (printer.printRange() == QPrinter::PageRange) {
        for (const QPageRanges::Range& r : printer.pageRanges().toRangeList())
            info->pageRanges.append({ r.from, r.to });
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
        info->duplex = PrintInfo::Duplex::LongEdge;
        break;
    case QPrinter::DuplexShortSide:
        info->duplex = PrintInfo::Duplex::ShortEdge;
        break;
    default:
        info->duplex = PrintInfo::Duplex::None;
        break;
    }
    // Emptied for any other output format, so that a later print is not sent to an old file.
    info->outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}

void PrintController::beginSheet(QWidget* window, std::function<void(bool, const QString&)> onEnd)
{
    QPointer<PrintController> self(this);
    Sheet::begin(
        m_dialog, window,
        [self, onEnd = std::move(onEnd)](int code) {
            // A controller destroyed while the sheet was up is reported like a cancel: false with
            // an empty error.
            if (!self || code != QDialog::Accepted) {
                if (onEnd)
                    onEnd(false, {});
                return;
            }
            // Must come before the job is built, since the job is given this PrintInfo.
            applyPrinterSettings(*self->m_printer, self->m_info);
            PrintJob job(self->m_document, *self->m_info);
            if (self->m_submitter)
                job.setSubmitter(self->m_submitter);
            QString error;
            const bool ok = job.run(&error) > 0;
            if (onEnd)
                onEnd(ok, error);
        },
        Sheet::Ownership::Keep);
}

} // namespace plat
