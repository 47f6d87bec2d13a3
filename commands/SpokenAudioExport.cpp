/*
 * Speaks a document's text into an audio file through one speech synthesizer per document. The
 * menu command goes through the permission gate and a save panel to speakToURL, which a script may
 * also call directly with a callback. The start is synchronous, but the end arrives by signal in
 * didFinishSpeaking, and m_rendering ties the two together. The outcome goes either to the
 * callback or to an alert, not to both.
 */
#include "commands/SpokenAudioExport.h"

#include "commands/DocumentTargets.h"
#include "commands/PermissionGate.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdfview/PDFView.h"
#include "platform/text/SpeechSynthesizer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Spinner.h"

#include <QLabel>
#include <QTimer>

namespace {

using VRL_DocumentTargets::windowControllerOf;

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

} // namespace

VRL_SpokenAudioExport::VRL_SpokenAudioExport(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    // install finds an existing object by this name, so a change here must be made there too, or a
    // document gets a second handler.
    setObjectName(QStringLiteral("VRL_SpokenAudioExport"));
    plat::ResponderChain::registerHandler(
        document, QStringLiteral("exportSpeech"), [this](QObject*) { saveSpeechToAIFF(); },
        [this](plat::UserInterfaceItem&) {
            // The menu item is off while the panel is open, while a file is being rendered and
            // during another long operation of the document.
            return m_document && m_document->sourcePDFDocument() && !m_panel && !m_rendering
                && !m_document->longWindedOperationInProgress();
        });
}

VRL_SpokenAudioExport* VRL_SpokenAudioExport::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_SpokenAudioExport*>(
            QStringLiteral("VRL_SpokenAudioExport"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_SpokenAudioExport(document);
}

void VRL_SpokenAudioExport::installForEveryDocument()
{
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { install(d); });
}

QWidget* VRL_SpokenAudioExport::window() const
{
    return m_document ? m_document->windowForSheet() : nullptr;
}

void VRL_SpokenAudioExport::saveSpeechToAIFF()
{
    if (!m_document || !m_document->sourcePDFDocument() || m_panel)
        return;
    QPointer<VRL_SpokenAudioExport> self(this);
    // Given to the gate to start the command again from the top, which repeats the checks above.
    // The guarded pointer makes it harmless once this object is gone.
    const auto rerun = [self] {
        if (self)
            self->saveSpeechToAIFF();
    };
    if (!VRL_PermissionGate::passOrAsk(
            window(), m_document->sourcePDFDocument(), VRL_PermissionGate::Command::ExportSpeech, rerun))
        return;
    auto* panel = new plat::SavePanel(this);
    // A guarded pointer, so it becomes null by itself when the panel is deleted, and the command
    // is available again.
    m_panel = panel;
    panel->setAllowedFileTypes({ QStringLiteral("aiff"), QStringLiteral("aif") });
    panel->setPrompt(text("Export Audio"));
    panel->setMessage(text("Export spoken rendition of text to an AIFF audio file"));
    panel->beginSheet(window(), [self, panel](int result) {
        // Deletion waits for the event loop, so the path can still be read below, and the panel
        // goes away on cancel as well.
        panel->deleteLater();
        if (!self || result != plat::Sheet::OK)
            return;
        self->speakToURL(panel->filePath());
    });
}

void VRL_SpokenAudioExport::speakToURL(const QString& path, std::function<void(bool written)> done)
{
    // A script's rendition waits for none already under way.
    if (!m_document || !m_document->sourcePDFDocument() || (done && m_rendering)) {
        if (done)
            done(false);
        return;
    }
    // The text selected on the canvas, else the whole text.
    QString spoken;
    // A document without a window has no canvas selection to ask for, and its whole text is
    // spoken.
    DocumentWindowController* wc = windowControllerOf(*m_document);
    if (plat::PDFView* view = wc ? wc->pdfView() : nullptr; view && !view->currentSelection().isEmpty())
        spoken = view->currentSelection().string();
    if (spoken.isEmpty())
        spoken = m_document->sourcePDFDocument()->string();

    // The signal is connected only where the speaker is made; connecting on each call would report
    // one ending several times.
    if (!m_speaker) {
        m_speaker = new plat::SpeechSynthesizer(this);
        connect(m_speaker, &plat::SpeechSynthesizer::didFinishSpeaking, this,
            &VRL_SpokenAudioExport::didFinishSpeaking);
    }
    if (!m_speaker->startSpeakingToFile(spoken, path)) {
        m_rendering = false;
        // A caller with a callback gets the failure there, without beep or alert.
        if (done) {
            done(false);
            return;
        }
        plat::Beep::play();
        // Without the speech engine the alert says which part is missing.
        report(text("Exporting the audio file failed."), plat::SpeechSynthesizer::unavailableReason());
        return;
    }
    // Set only once the engine has started, since didFinishSpeaking ignores endings while this is
    // false.
    m_rendering = true;
    m_done = std::move(done);
    if (wc && wc->progressSpinner())
        wc->progressSpinner()->startAnimation();
    if (wc && wc->statusBarLeftSideLabel())
        wc->statusBarLeftSideLabel()->setText(text("The audio file is being rendered to disk."));
}

void VRL_SpokenAudioExport::didFinishSpeaking(bool finished, const QString&)
{
    // Only a rendition this command started ends here.
    if (!m_rendering)
        return;
    m_rendering = false;
    if (DocumentWindowController* wc = m_document ? windowControllerOf(*m_document) : nullptr;
        wc && wc->progressSpinner())
        wc->progressSpinner()->stopAnimation();
    // The callback is taken out of the member before it runs, and m_rendering is already false, so
    // it may start the next rendition with a callback of its own.
    if (auto done = std::exchange(m_done, {})) {
        done(finished);
        return;
    }
    QPointer<VRL_SpokenAudioExport> self(this);
    // Object and document may both go away during the quarter second, so both are tested again.
    QTimer::singleShot(250, this, [self, finished] {
        if (!self || !self->m_document)
            return;
        if (DocumentWindowController* wc = windowControllerOf(*self->m_document))
            wc->feedbackPageSelection();
        // A file that could not be written is a failure, not a finished rendition.
        self->report(finished ? text("Rendering the audio file has finished.")
                              : text("Exporting the audio file failed."));
    });
}

void VRL_SpokenAudioExport::report(const QString& message, const QString& detail)
{
    auto* alert = new plat::Alert;
    alert->setMessageText(message);
    if (!detail.isEmpty())
        alert->setInformativeText(detail);
    alert->addButton(plat::Alert::localizedOK());
    alert->beginSheet(window(), [](int) {});
    // Runs after the sheet was begun and gets the message alone, without the detail.
    if (onReport)
        onReport(message);
}
