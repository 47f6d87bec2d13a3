// What the two imposition sheets share (the booklet sheet and the template
// editor): the imposed document they preview and write, the controls of the
// export (the status line, the progress bar, Cancel, Export and Done), their
// messages, and how they end.
//
// - A message stays until the user's next change; a layout's error shows
//   beside it, and Export waits while there is one.
// - Cancel stops a running export: no file is left, and the status line says
//   so. The export's last word goes at the user's next change.
// - Escape in a field ends its editing, nothing more; otherwise Escape ends
//   the sheet as Done does, but never while an export runs.
// - Closing the sheet (Ctrl+W, the close button of its window) while an
//   export runs asks whether to stop it; stopped, the sheet ends with it.
#pragma once

#include "imposition/ImposedDocument.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class PDFVarnelDocument;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class VRL_ImpositionExport;

class VRL_ImpositionSheet : public QDialog
{
    Q_OBJECT
public:
    ~VRL_ImpositionSheet() override;

    const VRL_ImposedPDFDocument& imposedPDF() const { return *m_imposed; }

    // Done.
    virtual void dismiss() = 0;

    // Writes the imposition as it is now to the file, in the background.
    void writeTo(const QString& path);
    // Stops a running write: no file is left, and the status says so.
    void cancelExport();
    bool isWriting() const;
    // The status line as shown, empty when hidden.
    QString statusText() const;

signals:
    // After a write ended (ok false: failed or cancelled; error empty when cancelled).
    void writeEnded(bool ok, const QString& error);

protected:
    // failureMessage: the alert's text when a write fails.
    VRL_ImpositionSheet(PDFVarnelDocument* document, const QString& failureMessage, QWidget* parent);

    // Export…: the save panel with the proposed name, then the write;
    // nothing while the layout failed or exportable() says no.
    void askAndExport(const QString& proposedName);
    // Whether there is anything to export besides a layout that worked.
    virtual bool exportable() const { return true; }
    // Export… was clicked.
    virtual void exportClicked() = 0;
    // The sheet's own controls wait while a write runs (enabled false).
    virtual void setEditingEnabled(bool) { }
    // Escape in a field: its editing ends, keeping what was typed.
    virtual void endFieldEditing();

    // A message in the status line until the user's next change.
    void showMessage(const QString& message);
    // The user changes something: the message and the export's last word go.
    void userChanges();
    // Shows the message and the layout's error, and enables Export by them.
    void refreshStatus();

    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+W and the window's close: Done, or the question while a write runs.
    void reject() override;

    QPointer<PDFVarnelDocument> m_document;
    const std::shared_ptr<VRL_ImposedPDFDocument> m_imposed = std::make_shared<VRL_ImposedPDFDocument>();
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_done = nullptr;
    QString m_message;

private:
    void writingChanged(bool writing);
    void askToStopExport();

    VRL_ImpositionExport* m_exporter = nullptr;
    bool m_statusIsMine = false; // the status line shows m_message or the layout's error
    bool m_asking = false; // the question about a running export is up
    bool m_closeWhenWritten = false; // the user chose to stop the export and close
};
