#include "imposition/editors/ImpositionExport.h"

#include "imposition/editors/BookletImposition.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImposedWriter.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

VRL_ImpositionExport::VRL_ImpositionExport(
    QDialog* sheet, QLabel* status, QProgressBar* progress, QString failureMessage)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_status(status)
    , m_progress(progress)
    , m_failureMessage(std::move(failureMessage))
{
}

VRL_ImpositionExport::~VRL_ImpositionExport()
{
    if (m_job)
        m_job->cancel();
}

void VRL_ImpositionExport::askAndWrite(const VRL_ImposedPDFDocument* imposed, const QString& proposedName)
{
    if (isWriting())
        return;
    auto* panel = new plat::SavePanel(m_sheet);
    panel->setAllowedFileTypes({ QStringLiteral("pdf") });
    panel->setNameFieldStringValue(proposedName);
    panel->beginSheet(m_sheet, [self = QPointer<VRL_ImpositionExport>(this), imposed, panel](int code) {
        const QString path = panel->filePath();
        panel->deleteLater();
        if (self && code == plat::Sheet::OK && !path.isEmpty())
            self->write(*imposed, path);
    });
}

void VRL_ImpositionExport::write(const VRL_ImposedPDFDocument& imposed, const QString& path)
{
    if (isWriting())
        return;
    auto snapshot = ImposedWriter::snapshot(imposed);
    if (!snapshot.ok() || !snapshot.value) {
        finish(snapshot.error.isEmpty() ? plat::tr("Imposition", "There are no sheets to write.")
                                        : snapshot.error);
        return;
    }
    m_status->setText(QString());
    m_status->show();
    m_progress->setRange(0, std::max(1, int(imposed.pageCount())));
    m_progress->setValue(0);
    m_progress->show();
    if (m_enable)
        m_enable(false);
    const QPointer<VRL_ImpositionExport> self(this);
    ImposedWriteJob::Callbacks callbacks;
    callbacks.progress = [self](int side, int total) {
        if (!self)
            return;
        self->m_progress->setValue(side + 1);
        self->m_status->setText(BookletImposition::fillFormat(plat::tr("Imposition", "Saving page %d of %d"),
            QStringLiteral("%d"), { QString::number(side + 1), QString::number(total) }));
    };
    callbacks.finished = [self](const ImpositionStatus& status) {
        if (self)
            self->finish(status.error);
    };
    m_job = ImposedWriteJob::start(std::move(*snapshot.value), path, std::move(callbacks));
}

void VRL_ImpositionExport::finish(const QString& error)
{
    m_job.reset();
    if (m_enable)
        m_enable(true);
    m_progress->setValue(m_progress->maximum());
    if (error.isEmpty()) {
        m_status->setText(plat::tr("Imposition", "Finished Saving Document"));
        QTimer::singleShot(2500, this, [this] {
            if (isWriting())
                return;
            m_progress->hide();
            m_status->hide();
        });
    } else {
        // A failed write is told, in the sheet and in an alert on it.
        m_progress->hide();
        m_status->setText(error);
        m_status->show();
        auto* alert = new plat::Alert(m_sheet);
        alert->setMessageText(m_failureMessage);
        alert->setInformativeText(error);
        alert->beginSheet(m_sheet, [alert](int) { alert->deleteLater(); });
    }
    emit ended(error.isEmpty(), error);
}

QString VRL_ImpositionExport::statusText() const
{
    return m_status->isVisible() ? m_status->text() : QString();
}
