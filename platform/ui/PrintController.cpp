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
    , document_(std::move(document))
    , info_(info)
    , printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    loadPrinterSettings(*info_, printer_.get());
    dialog_ = new QPrintDialog(printer_.get());
    dialog_->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog_->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog_->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (document_)
        dialog_->setMinMax(1, std::max(1, document_->pageCount()));
}

PrintController::~PrintController()
{
    if (dialog_) {
        Sheet::end(dialog_, Sheet::Cancel);
        delete dialog_.data();
    }
}

void PrintController::setAccessory(QWidget* accessory)
{
    accessory_ = accessory;
    if (accessory)
        dialog_->setOptionTabs({ accessory });
}

void PrintController::loadPrinterSettings(const PrintInfo& info, QPrinter* printer)
{
    if (!info.printerName.isEmpty())
        printer->setPrinterName(info.printerName);
    printer->setPageLayout(info.pageLayout());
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
    layout.setUnits(QPageLayout::Point);
    info->setPageLayout(layout);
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
    info->outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}

void PrintController::beginSheet(QWidget* window, std::function<void(bool, const QString&)> onEnd)
{
    QPointer<PrintController> self(this);
    Sheet::begin(
        dialog_, window,
        [self, onEnd = std::move(onEnd)](int code) {
            if (!self || code != QDialog::Accepted) {
                if (onEnd)
                    onEnd(false, {});
                return;
            }
            applyPrinterSettings(*self->printer_, self->info_);
            PrintJob job(self->document_, *self->info_);
            if (self->submitter_)
                job.setSubmitter(self->submitter_);
            QString error;
            const bool ok = job.run(&error) > 0;
            if (onEnd)
                onEnd(ok, error);
        },
        Sheet::Ownership::Keep);
}

} // namespace plat
