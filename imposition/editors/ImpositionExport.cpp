/*
 * Writes an imposed document to a PDF through a background job and reports into the sheet's status
 * line and progress bar. askAndWrite gets a path from a save panel and calls write, which takes a
 * snapshot, exchanges its source PDF when the owner's pages draw additions, and starts the job.
 * The job's end leads to finish, which releases it, shows the outcome and emits ended. Additions
 * are found by drawing pages into a probe that records only that something was drawn. A set m_job
 * is what counts as writing, and it turns further requests away.
 */
#include "imposition/editors/ImpositionExport.h"

#include "imposition/editors/BookletImposition.h"

#include "document/PDFVarnelDocument.h"
#include "imposition/ImposedDocument.h"
#include "imposition/ImposedWriter.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include <QDialog>
#include <QLabel>
#include <QPaintEngine>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <utility>

namespace {

// A paint device that only notes whether anything was drawn on it (state
// changes, saves and restores draw nothing).
class DrawnFlagDevice : public QPaintDevice
{
public:
    DrawnFlagDevice()
        : m_engine(&m_drawn)
    {
    }
    ~DrawnFlagDevice() override = default;
    bool drawn() const { return m_drawn; }
    // QPaintDevice declares this const but returns a pointer to a mutable engine, hence the cast.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            // 1000 units at 72 dpi are 1000 / 72 * 25.4 = 352.8 mm, rounded to 353.
            return 353;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 1 << 24;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This is the ratio of 1 in Qt's fixed-point scale, from which devicePixelRatioF() is
            // worked out.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(bool* drawn)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_drawn(drawn)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { *m_drawn = true; }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
        {
            *m_drawn = true;
        }
        // Lines, rectangles and ellipses need no override: the defaults of QPaintEngine turn them
        // into paths or polygons, which set the flag here.
        void drawPath(const QPainterPath&) override { *m_drawn = true; }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { *m_drawn = true; }
        void drawTextItem(const QPointF&, const QTextItem&) override { *m_drawn = true; }
        Type type() const override { return QPaintEngine::User; }

    private:
        bool* m_drawn;
    };
    bool m_drawn = false;
    Engine m_engine;
};

// Tells whether a page draws anything into a file beyond its own PDF content
// (which the imposed file takes as it is, with its annotations drawn flat).
class AdditionsProbe : public plat::PageCanvas
{
public:
    explicit AdditionsProbe(const plat::PDFPage& page)
        : m_page(page)
        , m_painter(&m_device)
    {
    }
    bool found() const { return m_found || m_device.drawn(); }
    QPainter& painter() override { return m_painter; }
    // The page is compared by address, so another page counts as an addition, and so does this one
    // drawn moved, scaled or turned.
    void drawPdfPage(const plat::PDFPage& page, plat::PDFContentArea, const QTransform& transform,
        const QPainterPath&) override
    {
        // The page's own content, clipped to its box or not, is what the file takes.
        if (&page != &m_page || !transform.isIdentity())
            m_found = true;
    }
    // An annotation drawn flat counts as an addition; one passed to drawAnnotation does not.
    void drawAnnotationFlat(const plat::PDFAnnotation&, const QTransform&) override { m_found = true; }
    void drawAnnotation(const plat::PDFAnnotation&) override { }
    bool renderTargetIsExternal() const override { return true; }

private:
    const plat::PDFPage& m_page;
    DrawnFlagDevice m_device;
    // Declared after the device, so the painter begins on a finished device and is destroyed
    // before it.
    QPainter m_painter;
    bool m_found = false;
};

} // namespace

// Probes the pages in order and stops at the first that adds something, since one is enough to
// have the whole PDF written out and opened again. The owner's external flag is on during both the
// probing and the writing, and its previous value is put back before returning. A null pdf comes
// back as null with error untouched.
std::shared_ptr<plat::PDFDocument> VRL_ImpositionExport::sourceAsWritten(
    PDFVarnelDocument& owner, const std::shared_ptr<plat::PDFDocument>& pdf, QString* error)
{
    if (!pdf)
        return pdf;
    const bool previous = owner.renderTargetIsExternal();
    owner.setRenderTargetIsExternal(true);
    bool adds = false;
    for (int i = 0; i < pdf->pageCount() && !adds; ++i) {
        const auto page = pdf->pageAtIndex(i);
        if (!page)
            continue;
        AdditionsProbe probe(*page);
        page->draw(probe, plat::PDFDisplayBox::Media);
        adds = probe.found();
    }
    std::shared_ptr<plat::PDFDocument> written = pdf;
    if (adds) {
        const auto data = pdf->dataRepresentation();
        written = data.ok() ? plat::PDFDocument::fromData(data.value(), error) : nullptr;
        // fromData is handed the error pointer itself; the text of a failed dataRepresentation has
        // to be copied here.
        if (!data.ok() && error)
            *error = data.failure().message;
    }
    owner.setRenderTargetIsExternal(previous);
    return written;
}

// The sheet becomes the parent, so the export goes with it. The label and the bar are used without
// a null check and must be there for as long as exports run.
VRL_ImpositionExport::VRL_ImpositionExport(
    QDialog* sheet, QLabel* status, QProgressBar* progress, QString failureMessage)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_status(status)
    , m_progress(progress)
    , m_failureMessage(std::move(failureMessage))
{
}

void VRL_ImpositionExport::setOwner(PDFVarnelDocument* owner)
{
    m_owner = owner;
}

VRL_ImpositionExport::~VRL_ImpositionExport()
{
    // Callbacks that arrive after this find their QPointer empty and do nothing.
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
    // The export may be gone when the panel is answered, so it is checked; imposed is a plain
    // pointer that the caller must keep valid until then.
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
        // finish also serves writes that never started a job: ended is emitted for them too, and
        // editing is enabled without having been disabled.
        finish(snapshot.error.isEmpty() ? plat::tr("Imposition", "There are no sheets to write.")
                                        : snapshot.error);
        return;
    }
    // The pages as they are written to files, with what the program draws on them.
    if (m_owner) {
        // A reference into the snapshot, so the assignment below changes what the job will write
        // and leaves the imposed document as it is.
        auto& source = snapshot.value->documents[ImposedWriteSnapshot::Source];
        QString error;
        source = sourceAsWritten(*m_owner, source, &error);
        if (!source) {
            finish(plat::tr("Imposition", "The pages could not be prepared for writing: %1").arg(error));
            return;
        }
    }
    m_status->setText(QString());
    m_status->show();
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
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
        // Sides count from 0: side 0 of 8 sets the bar to 1 and reads "Saving page 1 of 8".
        self->m_progress->setValue(side + 1);
        self->m_status->setText(BookletImposition::fillFormat(plat::tr("Imposition", "Saving page %d of %d"),
            QStringLiteral("%d"), { QString::number(side + 1), QString::number(total) }));
    };
    callbacks.finished = [self](const ImpositionStatus& status) {
        if (self)
            self->finish(status.error);
    };
    // finish resets m_job, so the finished callback has to come after this assignment and not from
    // within start().
    m_job = ImposedWriteJob::start(std::move(*snapshot.value), path, std::move(callbacks));
}

void VRL_ImpositionExport::cancel()
{
    if (!m_job)
        return;
    // Noted for finish, which otherwise sees just an error text. m_job stays set, so no new write
    // can begin until the job has reported its end.
    m_cancelled = true;
    m_job->cancel();
}

void VRL_ImpositionExport::finish(const QString& error)
{
    // The exchange clears the flag for the next write. If the job completed before the cancel took
    // effect, the error is empty and the outcome is told as a success.
    const bool cancelled = std::exchange(m_cancelled, false) && !error.isEmpty();
    // Released first, so isWriting() is already false for the enable callback and for receivers of
    // ended.
    m_job.reset();
    if (m_enable)
        m_enable(true);
    m_progress->setValue(m_progress->maximum());
    if (cancelled) {
        // The user stopped it: told in the sheet, no alert.
        m_progress->hide();
        m_status->setText(plat::tr("Imposition", "Export cancelled: no file was written."));
        m_status->show();
    } else if (error.isEmpty()) {
        const QString finished = plat::tr("Imposition", "Finished Saving Document");
        m_status->setText(finished);
        QTimer::singleShot(2500, this, [this, finished] {
            // (A message the sheet shows meanwhile stays.)
            if (!isWriting() && m_status->text() == finished)
                clearStatus();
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
    // A cancelled write is reported as not ok with an empty text, which tells it apart from a
    // failure.
    emit ended(error.isEmpty(), cancelled ? QString() : error);
}

void VRL_ImpositionExport::clearStatus()
{
    if (isWriting())
        return;
    m_progress->hide();
    m_status->hide();
}

QString VRL_ImpositionExport::statusText() const
{
    // isVisible() is also false while the sheet itself is hidden, so the result is empty then even
    // if a text is set.
    return m_status->isVisible() ? m_status->text() : QString();
}
