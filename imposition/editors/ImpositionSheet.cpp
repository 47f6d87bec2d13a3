/*
 * Puts together the controls of an imposition sheet and hands the writing to one exporter, whose
 * callback switches the sheet between editing and writing. The status line has two writers: the
 * exporter during a write, refreshStatus() otherwise; m_statusIsMine tells whether the text there
 * came from the sheet. Leaving goes through reject(), which dismisses at once or, during a write,
 * asks first. A stop agreed to there just cancels; the sheet closes later, when the exporter
 * reports its end.
 */
#include "imposition/editors/ImpositionSheet.h"

#include "imposition/editors/EditorSupport.h"
#include "imposition/editors/ImpositionExport.h"

#include "document/PDFVarnelDocument.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <utility>

using ImpositionEditor::localized;

VRL_ImpositionSheet::VRL_ImpositionSheet(
    PDFVarnelDocument* document, const QString& failureMessage, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
{
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setWordWrap(true);
    m_status->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressIndicator"));
    m_progress->hide();
    m_cancel = new QPushButton(localized("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelExportButton"));
    m_cancel->setAutoDefault(false);
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelExport(); });
    m_export = new QPushButton(localized("Export…"), this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, [this] { exportClicked(); });
    m_done = new QPushButton(localized("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    // Return in a field applies it and leaves the sheet open to show it: no
    // button of the sheet takes Return.
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, [this] { dismiss(); });

    // The exporter is given the status label and the progress bar, so both have to be made before
    // it.
    m_exporter = new VRL_ImpositionExport(this, m_status, m_progress, failureMessage);
    m_exporter->setEditingEnabled([this](bool enabled) { writingChanged(!enabled); });
    // The close flag is taken and reset in one step, so it counts for a single write and a later
    // export does not close the sheet. The dismissal waits for the next turn of the event loop, so
    // the exporter has finished its signal before the sheet goes.
    connect(m_exporter, &VRL_ImpositionExport::ended, this, [this](bool ok, const QString& error) {
        emit writeEnded(ok, error);
        // Stopped to close: the sheet ends (a failure stays to be read).
        if (std::exchange(m_closeWhenWritten, false) && error.isEmpty())
            QTimer::singleShot(0, this, [this] { dismiss(); });
    });
}

VRL_ImpositionSheet::~VRL_ImpositionSheet() = default;

void VRL_ImpositionSheet::writingChanged(bool writing)
{
    m_done->setEnabled(!writing);
    m_cancel->setVisible(writing);
    if (writing) {
        // Export is just switched off here. Whether it comes back on is decided by refreshStatus()
        // after the write, as the layout may have failed or exportable() may say no.
        m_export->setEnabled(false);
        m_message.clear();
        // From here the line belongs to the exporter. With the flag left true, refreshStatus()
        // after the write would hide the export's last word.
        m_statusIsMine = false;
    }
    setEditingEnabled(!writing);
    // Counts on isWriting() being false by now: refreshStatus() returns early during a write, and
    // Export would stay disabled.
    if (!writing)
        refreshStatus();
}

void VRL_ImpositionSheet::askAndExport(const QString& proposedName)
{
    // Asked again although the button is disabled in these cases, since its state is no fresher
    // than the last refreshStatus().
    if (isWriting() || !exportable() || !m_imposed->layoutStatus().ok())
        return;
    // m_document is a QPointer, so the owner handed over is null once the document is gone.
    m_exporter->setOwner(m_document);
    m_exporter->askAndWrite(m_imposed.get(), proposedName);
}

void VRL_ImpositionSheet::writeTo(const QString& path)
{
    m_exporter->setOwner(m_document);
    m_exporter->write(*m_imposed, path);
}

void VRL_ImpositionSheet::cancelExport()
{
    m_exporter->cancel();
}

bool VRL_ImpositionSheet::isWriting() const
{
    return m_exporter->isWriting();
}

QString VRL_ImpositionSheet::statusText() const
{
    return m_exporter->statusText();
}

// ---- messages

void VRL_ImpositionSheet::showMessage(const QString& message)
{
    // An empty message does not erase the one shown; userChanges() does that.
    if (message.isEmpty())
        return;
    m_message = message;
    refreshStatus();
}

void VRL_ImpositionSheet::userChanges()
{
    // m_statusIsMine is left as it is, so the next refreshStatus() still knows to hide the sheet's
    // own text.
    m_message.clear();
    if (!isWriting())
        m_exporter->clearStatus();
}

void VRL_ImpositionSheet::refreshStatus()
{
    // While a write runs the line is the export's.
    if (isWriting())
        return;
    // A layout that failed is no imposition: it is not exported.
    const QString layoutError = m_imposed->layoutStatus().error;
    m_export->setEnabled(layoutError.isEmpty() && exportable());
    m_export->setToolTip(layoutError);
    // A message that equals the layout's error is shown once; two different ones take a line each,
    // the message first.
    QStringList lines;
    for (const QString& line : { m_message, layoutError })
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    if (!lines.isEmpty()) {
        // Cleared before the new text is set, because the exporter works on the same label and
        // could otherwise wipe it.
        m_exporter->clearStatus();
        m_status->setText(lines.join(QLatin1Char('\n')));
        m_status->show();
        m_statusIsMine = true;
    } else if (m_statusIsMine) {
        // (The export's last word stays until its own time is up.)
        m_status->hide();
        m_statusIsMine = false;
    }
}

// ---- keys and closing

void VRL_ImpositionSheet::endFieldEditing()
{
    // Taking the focus away from a QLineEdit makes it emit editingFinished, which is how the typed
    // text gets applied.
    setFocus();
}

void VRL_ImpositionSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape is kept from QDialog, which would call reject() for it and so bring up the question
    // during a write.
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // Escape in a field ends its typing (what was typed is applied), nothing more.
    if (QWidget* focus = focusWidget(); focus && isAncestorOf(focus) && qobject_cast<QLineEdit*>(focus)) {
        endFieldEditing();
        return;
    }
    // A write runs on: it is stopped by its Cancel.
    if (isWriting())
        return;
    reject();
}

void VRL_ImpositionSheet::reject()
{
    if (isWriting())
        askToStopExport();
    else
        dismiss();
}

void VRL_ImpositionSheet::askToStopExport()
{
    // A second close while the question is up is ignored, so alerts do not pile up.
    if (m_asking)
        return;
    m_asking = true;
    auto* alert = new plat::Alert(this);
    alert->setAlertStyle(plat::Alert::Style::Informational);
    alert->setMessageText(localized("The export is still running. Stop it and close?"));
    alert->setInformativeText(localized("No file is written when the export stops."));
    alert->addButton(localized("Stop Export"));
    alert->addButton(localized("Continue"));
    // The answer may come after the sheet is destroyed; the QPointer is null then and nothing is
    // touched.
    alert->beginSheet(this, [self = QPointer<VRL_ImpositionSheet>(this)](int code) {
        if (!self)
            return;
        self->m_asking = false;
        if (code != plat::Sheet::FirstButton)
            return;
        // The write may have ended while the question was up. No end would be reported any more,
        // so the sheet is dismissed directly. Otherwise the flag is set before cancelling, in case
        // the end is reported from within that call.
        if (self->isWriting()) {
            self->m_closeWhenWritten = true;
            self->cancelExport();
        } else {
            self->dismiss();
        }
    });
}
