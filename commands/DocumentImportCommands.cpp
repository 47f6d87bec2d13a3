// The overlay and annotation-merge commands of the Import menu: a panel for
// the files, then the work on a worker with the progress ribbon.
#include "commands/DocumentCommands.h"
#include "commands/DocumentImports.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Sheet.h"

#include <QGuiApplication>

namespace {

// Looks the string up in the default strings table; the literals in this file are the keys.
QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

} // namespace

// Returns as soon as the sheet is up; the overlay itself starts from the sheet's callback. The
// panel takes a single file, so the callback reads just the first path.
void VRL_DocumentCommands::overlayDocument()
{
    if (!idle())
        return;
    auto* panel = new plat::OpenPanel(this);
    m_panel = panel;
    panel->setAllowedFileTypes({ QStringLiteral("com.adobe.pdf") });
    panel->setAllowsMultipleSelection(false);
    // The sheet may end after this object is gone. The guarded pointer is then null, where a
    // captured `this` would dangle.
    QPointer<VRL_DocumentCommands> self(this);
    panel->beginSheet(window(), [self, panel](int result) {
        // The panel has ended: the command is free again at once.
        panel->deleteLater();
        if (self)
            self->m_panel = nullptr;
        // A cancelled panel, a document closed while the sheet was up and an empty choice end here
        // alike, without a message.
        if (!self || !self->m_document || result != plat::Sheet::OK || panel->filePaths().isEmpty())
            return;
        const QString path = panel->filePaths().constFirst();
        // The work gets its own copies of the path and the guarded pointer, because this
        // callback's locals are gone once it returns.
        QPointer<PDFVarnelDocument> document = self->m_document;
        self->run(
            [document, path] {
                // A document that has gone by the time the work starts gives an empty outcome.
                return document ? VRL_DocumentImports::overlayDocument(*document, path).reported()
                                : VRL_FilesOutcome {};
            },
            text("Import Error"));
    });
}

// Two sheets follow one another, the question and then the file panel. The second is opened from
// the first one's callback, and the merge starts from the second one's.
void VRL_DocumentCommands::mergeAnnotations()
{
    if (!idle())
        return;
    // Asked first: the merge adds to every matching page of the document.
    auto* alert = new plat::Alert(this);
    alert->setMessageText(text("Merge annotations from other PDF documents"));
    alert->setInformativeText(text("The annotations of the chosen files are added to the pages of this "
                                   "document with the same numbers. Do you wish to proceed?"));
    // The value returned for this button is the code the sheet reports when it is chosen, so the
    // callback compares with it.
    const int merge = alert->addButton(text("Merge"));
    alert->addButton(plat::Alert::localizedCancel());
    QPointer<VRL_DocumentCommands> self(this);
    alert->beginSheet(window(), [self, merge](int code) {
        // Idle is asked a second time, since another command may have started while the question
        // was up.
        if (!self || code != merge || !self->idle())
            return;
        auto* panel = new plat::OpenPanel(self);
        self->m_panel = panel;
        panel->setAllowedFileTypes({ QStringLiteral("com.adobe.pdf") });
        panel->setAllowsMultipleSelection(true);
        panel->beginSheet(self->window(), [self, panel](int result) {
            panel->deleteLater();
            if (self)
                self->m_panel = nullptr;
            if (!self || !self->m_document || result != plat::Sheet::OK || panel->filePaths().isEmpty())
                return;
            // With Control (Meta here) held, the files go in name order.
            QStringList paths = panel->filePaths();
            // The key is looked at when the panel ends, not when the command was chosen. Without
            // it the files go in the order the panel lists them.
            if (QGuiApplication::queryKeyboardModifiers() & Qt::MetaModifier)
                paths = VRL_DocumentImports::inNameOrder(paths);
            QPointer<PDFVarnelDocument> document = self->m_document;
            self->run(
                [document, paths] {
                    return document ? VRL_DocumentImports::mergeAnnotations(*document, paths).reported()
                                    : VRL_FilesOutcome {};
                },
                text("Import Error"));
        });
    });
}
