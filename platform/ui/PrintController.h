// The Print command's panel: Qt's print dialog with the caller's accessory tab,
// begun as a sheet. When the user prints, the dialog's choices (printer,
// copies, ranges, duplex, paper, print to file) go into the PrintInfo and a
// PrintJob lays the pages out and prints them.
#pragma once

#include "platform/ui/PrintInfo.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include <QPrintDialog>
class QPrinter;
class QWidget;

namespace plat {

class PDFDocument;
class PrintSubmitter;

class PrintController : public QObject
{
    Q_OBJECT
public:
    PrintController(std::shared_ptr<PDFDocument> document, PrintInfo* info, QObject* parent = nullptr);
    ~PrintController() override;

    // A tab of the program's own in the dialog (the controller owns it).
    void setAccessory(QWidget* accessory);
    void setSubmitter(std::shared_ptr<PrintSubmitter> submitter) { m_submitter = std::move(submitter); }

    QPrintDialog* dialog() const { return m_dialog; }
    QPrinter* printer() const { return m_printer.get(); }

    // onEnd(printed, error) runs once: printed is false when the user
    // cancelled or the job failed (error then says why).
    void beginSheet(QWidget* window, std::function<void(bool printed, const QString& error)> onEnd);

    // The dialog's choices written into a PrintInfo.
    static void applyPrinterSettings(const QPrinter& printer, PrintInfo* info);
    // The PrintInfo's choices shown in the dialog's printer.
    static void loadPrinterSettings(const PrintInfo& info, QPrinter* printer);

private:
    std::shared_ptr<PDFDocument> m_document;
    PrintInfo* m_info;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintDialog> m_dialog;
    QPointer<QWidget> m_accessory;
    std::shared_ptr<PrintSubmitter> m_submitter;
};

} // namespace plat
