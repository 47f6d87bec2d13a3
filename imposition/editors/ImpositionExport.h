// The export of an imposition sheet: a save panel with the proposed name,
// the write in the background from a snapshot of the sheets, its progress
// in the sheet's bar and status line ("Saving page 3 of 12", then "Finished
// Saving Document", gone 2.5 seconds later), and a failed write told in an
// alert on the sheet. The sheet's editing controls wait meanwhile.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ImposedWriteJob;
class PDFVarnelDocument;
namespace plat {
class PDFDocument;
}
class QDialog;
class QLabel;
class QProgressBar;
class VRL_ImposedPDFDocument;

class VRL_ImpositionExport : public QObject
{
    Q_OBJECT
public:
    // failureMessage: the alert's text when a write fails.
    VRL_ImpositionExport(QDialog* sheet, QLabel* status, QProgressBar* progress, QString failureMessage);
    // A write still running is cancelled: the target stays as it was.
    ~VRL_ImpositionExport() override;

    // Called with false when a write starts and true when it ends.
    void setEditingEnabled(std::function<void(bool)> enable) { m_enable = std::move(enable); }

    // The document whose pages are imposed: its pages are written as they
    // draw into files (its drawing objects, watermarks and the like), not
    // only their PDF content.
    void setOwner(PDFVarnelDocument* owner);
    // Asks for the file in a save panel on the sheet, then writes to it.
    void askAndWrite(const VRL_ImposedPDFDocument* imposed, const QString& proposedName);
    void write(const VRL_ImposedPDFDocument& imposed, const QString& path);
    bool isWriting() const { return bool(m_job); }
    // Stops the running write: the target is left as it was and the status
    // says the export was cancelled (a write that had already finished is
    // told as finished).
    void cancel();
    // The status line as shown, empty when hidden.
    QString statusText() const;
    // Hides the last word of an export that has ended (and its bar).
    void clearStatus();

    // The owner's PDF as it is written to a file, when its pages draw more
    // than their PDF content; else the PDF itself. The failure's text when
    // it cannot be written.
    static std::shared_ptr<plat::PDFDocument> sourceAsWritten(
        PDFVarnelDocument& owner, const std::shared_ptr<plat::PDFDocument>& pdf, QString* error);

signals:
    void ended(bool ok, const QString& error);

private:
    void finish(const QString& error);

    QDialog* m_sheet;
    QLabel* m_status;
    QProgressBar* m_progress;
    QString m_failureMessage;
    std::function<void(bool)> m_enable;
    std::shared_ptr<ImposedWriteJob> m_job;
    bool m_cancelled = false;
    QPointer<PDFVarnelDocument> m_owner;
};
