// Printing the document through the print dialog with its options tab.
#include "document/PDFVarnelDocument.h"
#include "document/PasswordSheet.h"
#include "document/PrintAccessory.h"

#include "model/VRL_PDFDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Error.h"
#include "platform/ui/PrintController.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintSubmitter.h"

#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

plat::PrintInfo& PDFVarnelDocument::printInfo()
{
    if (!m_printInfo)
        m_printInfo = std::make_unique<plat::PrintInfo>();
    return *m_printInfo;
}

void PDFVarnelDocument::setPrintSubmitter(std::shared_ptr<plat::PrintSubmitter> submitter)
{
    m_printSubmitter = std::move(submitter);
}

TQPrintAccessoryViewController* PDFVarnelDocument::preparePrintAccessoryView()
{
    if (!m_printAccessory) {
        m_printAccessory = new TQPrintAccessoryViewController;
        m_printAccessory->setRepresentedObject(&printInfo());
        m_printAccessory->setPrintScalingMode(int(m_working.printedPageScaling));
        m_printAccessory->setAutoRotate(m_working.autoRotatePrintOut);
    }
    m_printAccessory->setRepresentedObject(&printInfo());
    m_printAccessory->setVarnelDocument(this);
    return m_printAccessory;
}

void PDFVarnelDocument::printDocument()
{
    const std::shared_ptr<VRL_PDFDocument> pdf = sourcePDFDocument();
    if (!pdf || m_currentPrint)
        return;
    if (pdf->isLocked() || !pdf->allowsPrinting()) {
        // The password may grant what the file's permissions hold back.
        QPointer<PDFVarnelDocument> self(this);
        VRL_EnterPasswordSheet::begin(windowForSheet(),
            plat::tr(plat::kDefaultStringsTable,
                "Without the proper password you do not have permission to print this document."),
            [self, pdf](const QString& password) {
                if (!self || self->sourcePDFDocument() != pdf)
                    return;
                pdf->unlockWithPassword(password);
                if (!pdf->isLocked() && pdf->allowsPrinting())
                    plat::Dispatch::mainAsync([self] {
                        if (self)
                            self->printDocument();
                    });
                else
                    VRL_EnterPasswordSheet::beep();
            });
        return;
    }

    // Pages draw everything the program adds, as for a file.
    setRenderTargetIsExternal(true);
    plat::PrintInfo& info = printInfo();
    info.setScalingMode(int(m_working.printedPageScaling));
    info.setAutoRotate(m_working.autoRotatePrintOut);
    if (info.jobTitle.isEmpty() || info.jobTitle != displayName())
        info.jobTitle = displayName();

    auto* operation = new plat::PrintController(pdf, &info, this);
    m_currentPrint = operation;
    if (m_printSubmitter)
        operation->setSubmitter(m_printSubmitter);
    TQPrintAccessoryViewController* accessory = preparePrintAccessoryView();
    // The tab shows the values this print starts with.
    accessory->setRepresentedObject(&info);
    accessory->setRenderAnnotationsOnly(renderAnnotationsOnly());
    accessory->localize();
    operation->setAccessory(accessory);

    QPointer<PDFVarnelDocument> self(this);
    operation->beginSheet(windowForSheet(), [self](bool printed, const QString& error) {
        if (self)
            self->printOperationDidRun(printed, error);
    });
}

void PDFVarnelDocument::runPageLayout(QObject*)
{
    QWidget* window = windowForSheet();
    if (window && window->findChild<QPageSetupDialog*>(QStringLiteral("pageSetupDialog")))
        return; // one at a time
    // The dialog edits a printer set up as the document's print settings;
    // OK takes its paper, orientation and margins back into them. Only a
    // dialog run modally hands what it shows to its printer.
    QPrinter printer;
    const plat::PrintInfo& info = printInfo();
    if (!info.printerName.isEmpty())
        printer.setPrinterName(info.printerName);
    printer.setPageLayout(info.pageLayout());
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(&printer, window);
    dialog->setObjectName(QStringLiteral("pageSetupDialog"));
    dialog->setWindowTitle(plat::tr(plat::kDefaultStringsTable, "Page Setup"));
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<PDFVarnelDocument> self(this);
    const int result = dialog->exec();
    // The window, and the dialog with it, may have closed meanwhile.
    delete dialog.data();
    if (self && result == QDialog::Accepted)
        self->printInfo().setPageLayout(printer.pageLayout());
}

void PDFVarnelDocument::printOperationDidRun(bool success, const QString& error)
{
    setRenderAnnotationsOnly(false);
    setRenderTargetIsExternal(false);
    plat::PrintController* operation = m_currentPrint;
    m_currentPrint = nullptr;
    // The options tab lives on with the document, out of the dialog.
    if (m_printAccessory) {
        m_printAccessory->hide();
        m_printAccessory->setParent(nullptr);
        m_printAccessory->setVarnelDocument(nullptr);
    }
    if (operation)
        operation->deleteLater();
    if (!success && !error.isEmpty()) {
        plat::Log::warning(QStringLiteral("Printing failed: %1").arg(error));
        presentError(plat::Error(QStringLiteral("PDF Varnel"), -1,
            plat::tr(plat::kDefaultStringsTable, "The document could not be printed."), error));
    }
}
