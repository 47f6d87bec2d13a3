/*
 * Carries out the document's file commands: exporting pages, text, bitmaps and form data,
 * splitting into several files, and bringing other files in. Most exports go through runExport,
 * which checks that the document is free, passes the permission gate and shows a panel with
 * options. The panel's answer leads to confirmAndRun, which asks before replacing files, and then
 * to run, which does the work as a long job and returns to the main thread for report. Widgets,
 * selections and settings are read on the main thread before a job starts, and the job gets
 * copies. The m_panel and m_runs members keep commands from overlapping.
 */
#include "commands/DocumentCommands.h"

#include "commands/DocumentImports.h"
#include "commands/DocumentTargets.h"
#include "commands/ExportNames.h"
#include "commands/PermissionGate.h"
#include "document/DocumentWindow.h"
#include "document/FilterPopUp.h"
#include "document/PDFVarnelDocument.h"
#include "document/PanelNameCheck.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Beep.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

using namespace VRL_DocumentExports;
using Gate = VRL_PermissionGate::Command;

namespace {

using VRL_DocumentTargets::windowControllerOf;

// Looks the string up in the default strings table, so the English text serves as the key and
// changing it here needs the same change in the table.
QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// A folder panel of the exports that write several files, checking the
// chosen folder as its prompt asks.
plat::OpenPanel* folderPanel(
    QObject* parent, PDFVarnelDocument* document, const QString& prompt, const QString& message)
{
    // Owned by the parent until the close handler of the command deletes it, so a command object
    // that goes away takes an open panel along.
    auto* panel = new plat::OpenPanel(parent);
    panel->setPrompt(prompt);
    panel->setMessage(message);
    // These two settings turn the open panel into a folder chooser; together with single
    // selection, the callers can take the first path as the folder.
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    // The prompt is also what the name check goes by, so the check and the button text cannot be
    // chosen apart from each other.
    VRL_PanelNameCheck::install(panel, document, prompt);
    return panel;
}

QLabel* label(const QString& text)
{
    return new QLabel(text);
}

// The "Filter:" row of an export's accessory.
VRL_FilterPopUp* addFilterRow(QFormLayout* form)
{
    // Created without a parent; adding the row hands it to the form's widget. The pointer is
    // returned because the close handlers read the chosen filter from it.
    auto* filters = new VRL_FilterPopUp;
    form->addRow(label(text("Filter:")), filters);
    return filters;
}

} // namespace

// The same twelve names the constructor registers. A command added to one list has to be added to
// the other.
QStringList VRL_DocumentCommands::commandNames()
{
    return { QStringLiteral("exportSelectedPages"), QStringLiteral("exportFormData"),
        QStringLiteral("importFormData"), QStringLiteral("explode"), QStringLiteral("explodeByOutlines"),
        QStringLiteral("splitIntoEvenOddPages"), QStringLiteral("explodeIntoBitmaps"),
        QStringLiteral("exportText"), QStringLiteral("insertDocument"), QStringLiteral("interleaveDocuments"),
        QStringLiteral("overlayDocument"), QStringLiteral("mergeAnnotations") };
}

// Registers the commands on the document rather than on this object, so the responder chain finds
// them wherever it reaches the document.
VRL_DocumentCommands::VRL_DocumentCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    // install() recognises the object by this name, so the two strings must agree.
    setObjectName(QStringLiteral("VRL_DocumentCommands"));
    const std::pair<QString, void (VRL_DocumentCommands::*)()> commands[] = {
        { QStringLiteral("exportSelectedPages"), &VRL_DocumentCommands::exportSelectedPages },
        { QStringLiteral("exportFormData"), &VRL_DocumentCommands::exportFormData },
        { QStringLiteral("importFormData"), &VRL_DocumentCommands::importFormData },
        { QStringLiteral("explode"), &VRL_DocumentCommands::explode },
        { QStringLiteral("explodeByOutlines"), &VRL_DocumentCommands::explodeByOutlines },
        { QStringLiteral("splitIntoEvenOddPages"), &VRL_DocumentCommands::splitIntoEvenOddPages },
        { QStringLiteral("explodeIntoBitmaps"), &VRL_DocumentCommands::explodeIntoBitmaps },
        { QStringLiteral("exportText"), &VRL_DocumentCommands::exportText },
        { QStringLiteral("insertDocument"), &VRL_DocumentCommands::insertDocument },
        { QStringLiteral("interleaveDocuments"), &VRL_DocumentCommands::interleaveDocuments },
        { QStringLiteral("overlayDocument"), &VRL_DocumentCommands::overlayDocument },
        { QStringLiteral("mergeAnnotations"), &VRL_DocumentCommands::mergeAnnotations },
    };
    // The member pointer is copied into the handler because the table is local to the constructor.
    // All of these items share one validation: they are enabled while idle() holds.
    for (const auto& [name, method] : commands) {
        plat::ResponderChain::registerHandler(
            document, name, [this, method = method](QObject*) { (this->*method)(); },
            [this](plat::UserInterfaceItem&) { return idle(); });
    }
}

// Gives back the existing object on later calls, so handlers are not registered a second time and
// the run counter and the queue of handed-over files stay in one place.
VRL_DocumentCommands* VRL_DocumentCommands::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_DocumentCommands*>(
            QStringLiteral("VRL_DocumentCommands"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_DocumentCommands(document);
}

void VRL_DocumentCommands::installForEveryDocument()
{
    // Relies on install() being repeatable, so visiting a document twice changes nothing.
    VRL_DocumentTargets::installIntoEveryDocument([](PDFVarnelDocument* d) { install(d); });
}

// The window that panels and alerts attach to, or null when the document is gone.
QWidget* VRL_DocumentCommands::window() const
{
    return m_document ? m_document->windowForSheet() : nullptr;
}

// A command may start when there is a document with a source PDF, no long operation is under way
// and no panel of this object is open. The menus validate with it, and the commands test it again
// because they can also be started in other ways, such as by the permission gate.
bool VRL_DocumentCommands::idle() const
{
    return m_document && m_document->sourcePDFDocument() && !m_document->longWindedOperationInProgress()
        && !m_panel;
}

// The set puts the indexes in ascending order and drops duplicates. insertDocument depends on that
// order when it takes the first element as the lowest selected page.
std::set<qint64> VRL_DocumentCommands::selectedPageIndexes() const
{
    std::set<qint64> indexes;
    if (m_document)
        for (qint64 index : m_document->selectedPageIndexes())
            indexes.insert(index);
    return indexes;
}

// Tries the document's own file, then the file of the source PDF, then the display name, and ends
// with "Untitled". The extension is kept, unlike in baseName().
QString VRL_DocumentCommands::fileName() const
{
    if (m_document && !m_document->fileUrl().isEmpty())
        return QFileInfo(m_document->fileUrl().toLocalFile()).fileName();
    if (m_document && m_document->sourcePDFDocument() && !m_document->sourcePDFDocument()->path().isEmpty())
        return QFileInfo(m_document->sourcePDFDocument()->path()).fileName();
    return m_document && !m_document->displayName().isEmpty() ? m_document->displayName() : text("Untitled");
}

// Strips the last extension only, so "report.v2.pdf" gives "report.v2". The display name is not
// consulted: a document with no file on either side yields "Untitled".
QString VRL_DocumentCommands::baseName() const
{
    if (m_document && !m_document->fileUrl().isEmpty())
        return QFileInfo(m_document->fileUrl().toLocalFile()).completeBaseName();
    if (m_document && m_document->sourcePDFDocument() && !m_document->sourcePDFDocument()->path().isEmpty())
        return QFileInfo(m_document->sourcePDFDocument()->path()).completeBaseName();
    return text("Untitled");
}

// Turns an outcome into what the user sees. The order of the branches matters: notices win over
// the done message, a plain failure beeps, and a cancelled run is mentioned only if something had
// already failed.
void VRL_DocumentCommands::report(
    const VRL_FilesOutcome& outcome, const QString& failureTitle, const QString& doneMessage)
{
    // A success with notices shows them and leaves out doneMessage, so the user gets one alert and
    // not two.
    if (outcome.ok && !outcome.notices.isEmpty() && m_document) {
        // Done, but without parts of the files: told, not as an error.
        auto* alert = new plat::Alert;
        alert->setMessageText(text("Some parts of the files were not imported"));
        alert->setInformativeText(outcome.notices.join(QLatin1Char('\n')));
        alert->addButton(plat::Alert::localizedOK());
        // The empty callback is deliberate: the alert informs and no answer to it changes
        // anything.
        alert->beginSheet(window(), [](int) {});
    } else if (outcome.ok && !doneMessage.isEmpty() && m_document) {
        auto* alert = new plat::Alert;
        alert->setMessageText(doneMessage);
        alert->addButton(plat::Alert::localizedOK());
        alert->beginSheet(window(), [](int) {});
    } else if (!outcome.ok && !outcome.cancelled && m_document) {
        plat::Error error = failureError(outcome);
        // The general title is used only when the outcome carries no error of its own, so a
        // specific message such as one from the file system is not covered up.
        if (outcome.error.isNull() && !failureTitle.isEmpty())
            error.localizedDescription = failureTitle;
        plat::Beep::play();
        // Shown without a beep when the user cancelled, in the next branch, since stopping was
        // intended and the failures are extra information.
        m_document->presentError(error);
    } else if (!outcome.ok && outcome.cancelled && !outcome.failures.isEmpty() && m_document) {
        m_document->presentError(failureError(outcome));
    }
    // Called for success, failure and cancellation alike, after the alert has been put up but
    // without waiting for it to be dismissed.
    if (onFinished)
        onFinished(outcome);
}

void VRL_DocumentCommands::run(
    std::function<VRL_FilesOutcome()> work, const QString& failureTitle, const QString& doneMessage)
{
    // The job may finish after this object or the document has been destroyed, so both are held by
    // guarded pointers and tested again on return.
    QPointer<VRL_DocumentCommands> self(this);
    // The work reads the document: a document closed meanwhile waits for it
    // before it goes, and tells nothing of it then.
    QPointer<PDFVarnelDocument> document = m_document;
    // Paired with endBackgroundWork in the closing step below. A path that left out the second
    // call would keep the document waiting for work that is over.
    if (document)
        document->beginBackgroundWork();
    // Counts jobs from their start until their return to the main thread. importFiles and
    // importHandedOverFiles hold back while it is above zero.
    ++m_runs;
    // Returns at once. Callers must not expect a result on the next line; it arrives through
    // report and onFinished.
    plat::Dispatch::longJob([self, document, work, failureTitle, doneMessage] {
        // What the job throws (a page beyond the memory limit) is its
        // failure, told as any other: the run has ended the busy state.
        VRL_FilesOutcome outcome;
        // Filled by the guard with the text of whatever was thrown, which becomes the detail under
        // failureTitle.
        QString error;
        if (!plat::Dispatch::guard(
                "Importing or exporting", [&] { outcome = work(); }, &error)) {
            // Starts from a fresh outcome, so nothing half done is mistaken for a result.
            outcome = VRL_FilesOutcome {};
            outcome.error = plat::Error(QStringLiteral("PDF Varnel"), -1, failureTitle, error);
        }
        // Counters, alerts and the document's busy state belong to the main thread, so the job
        // sends its outcome there instead of reporting by itself.
        plat::Dispatch::mainAsync([self, document, outcome, failureTitle, doneMessage] {
            // Lowered before the document is tested, so the count stays balanced even if the
            // document has gone.
            if (self)
                --self->m_runs;
            if (!document)
                return;
            // Ends the busy state before report, so that the document is free again by the time an
            // alert or onFinished leads to another command.
            document->endBackgroundWork();
            // A document that is closing gets no sheet, since its window is about to disappear.
            if (self && !document->isClosing())
                self->report(outcome, failureTitle, doneMessage);
        });
    });
}

void VRL_DocumentCommands::confirmAndRun(const QStringList& existing,
    std::function<VRL_FilesOutcome(bool replace)> work, const QString& failureTitle,
    const QString& doneMessage)
{
    // With nothing in the way the work starts without a question and is told false, meaning that
    // no permission to replace was given.
    if (existing.isEmpty()) {
        run([work] { return work(false); }, failureTitle, doneMessage);
        return;
    }
    QStringList names;
    // Lists at most five names to keep the alert small. With eight existing files it shows five
    // names and then "and 3 more".
    for (const QString& path : existing.mid(0, 5))
        names << QStringLiteral("“%1”").arg(QFileInfo(path).fileName());
    // Exactly five files need no such line, hence the strict comparison.
    if (existing.size() > 5)
        names << text("and %1 more").arg(existing.size() - 5);
    auto* alert = new plat::Alert;
    alert->setMessageText(existing.size() == 1
            ? text("A file to be written exists already. Replace it?")
            : text("%1 files to be written exist already. Replace them?").arg(existing.size()));
    alert->setInformativeText(names.join(QLatin1Char('\n')));
    // addButton returns the code the sheet will report for this button, so the comparison below
    // does not depend on the order of the buttons.
    const int replace = alert->addButton(text("Replace"));
    alert->addButton(plat::Alert::localizedCancel());
    QPointer<VRL_DocumentCommands> self(this);
    // Any answer other than Replace drops the work: nothing is written, no job starts and
    // onFinished is not called.
    alert->beginSheet(window(), [self, replace, work, failureTitle, doneMessage](int code) {
        // The true tells the work that the user agreed to replacing, for the list as it was when
        // the alert opened.
        if (self && code == replace)
            self->run([work] { return work(true); }, failureTitle, doneMessage);
    });
}

// ---- the steps every export takes --------------------------------------------------------------

void VRL_DocumentCommands::runExport(
    void (VRL_DocumentCommands::*command)(), Gate gate, const std::function<ExportPanel(QFormLayout*)>& build)
{
    // Tested here as well as in the menu validation, because the gate may call the command again
    // much later, when another panel could be open.
    if (!idle())
        return;
    QPointer<VRL_DocumentCommands> self(this);
    // Starts the whole command over rather than continuing in the middle, so that the idle test
    // and the panel's starting values are fresh after the user has unlocked the PDF.
    const auto rerun = [self, command] {
        if (self)
            (self->*command)();
    };
    // False means the command may not go on now; the gate has rerun and can call it once the
    // permission is there. No panel has been created up to this point, so returning leaves nothing
    // behind.
    if (!VRL_PermissionGate::passOrAsk(window(), m_document->sourcePDFDocument(), gate, rerun))
        return;
    auto* accessory = new QWidget;
    // build is called right here and fills the form while creating its panel, so what it captures
    // by reference is still alive. What it returns as closed runs later and must hold copies or
    // guarded pointers.
    const ExportPanel shown = build(new QFormLayout(accessory));
    plat::FilePanel* panel = shown.panel;
    // From here on idle() is false, which disables the other commands while the panel is open.
    m_panel = panel;
    panel->setAccessoryView(accessory);
    panel->beginSheet(window(), [self, panel, closed = shown.closed](int result) {
        // deleteLater takes effect once control is back in the event loop, so closed can still
        // read the chosen paths from the panel.
        panel->deleteLater();
        // The closed functions use this and m_document without testing them; this line is what
        // entitles them to. They are called on Cancel too, so they check the result themselves and
        // can keep the options either way.
        if (self && self->m_document)
            closed(result);
    });
}

// ---- selected pages -----------------------------------------------------------------------------

void VRL_DocumentCommands::exportSelectedPages()
{
    // The command passes a pointer to itself so that runExport can start it again after the gate
    // has been opened.
    runExport(
        &VRL_DocumentCommands::exportSelectedPages, Gate::ExportSelectedPages, [this](QFormLayout* form) {
            auto* panel = new plat::SavePanel(this);
            panel->setAllowedFileTypes({ QStringLiteral("com.adobe.pdf") });
            panel->setPrompt(text("Export"));
            panel->setMessage(text("Export to PDF"));
            // Uses the name with its extension: for "report.pdf" the proposal reads "Selected
            // Pages from report.pdf".
            panel->setNameFieldStringValue(text("Selected Pages from %1").arg(fileName()));
            VRL_FilterPopUp* filters = addFilterRow(form);
            VRL_PanelNameCheck::install(panel, m_document, text("Export"));
            const auto closed = [this, panel, filters](int result) {
                if (result != plat::Sheet::OK)
                    return;
                // Path and filter are copied out now, because the panel and its accessory are gone
                // by the time the job runs.
                const QString path = panel->filePath();
                const QString filterPath = filters->filterPath();
                QPointer<PDFVarnelDocument> document = m_document;
                // The pages selected when the export starts; none is refused.
                const std::set<qint64> indexes = selectedPageIndexes();
                // Goes straight to run and not through confirmAndRun: one file is written, under
                // the name given in the save panel.
                run(
                    [document, indexes, path, filterPath] {
                        // A document destroyed before the job begins gives an empty outcome.
                        // Nobody sees it, since run stops when the document is gone.
                        return document
                            ? VRL_DocumentExports::exportPages(*document, indexes, path, filterPath)
                            : VRL_FilesOutcome {};
                    },
                    text("Failed to save document."));
            };
            return ExportPanel { panel, closed };
        });
}

// ---- form data -----------------------------------------------------------------------------------

void VRL_DocumentCommands::exportFormData()
{
    // Does the idle test and the sheet by itself instead of using runExport, as there are no
    // options to show and no gate to pass.
    if (!idle())
        return;
    auto* panel = new plat::SavePanel(this);
    m_panel = panel;
    panel->setAllowedFileTypes({ QStringLiteral("csv") });
    panel->setNameFieldStringValue(baseName() + QStringLiteral(".csv"));
    QPointer<VRL_DocumentCommands> self(this);
    // The panel is captured as a plain pointer: it is deleted by the first line of this handler,
    // which runs when the sheet closes.
    panel->beginSheet(window(), [self, panel](int result) {
        panel->deleteLater();
        if (!self || result != plat::Sheet::OK)
            return;
        const QString path = panel->filePath();
        QPointer<PDFVarnelDocument> document = self->m_document;
        // The records are read on the main thread, where the form is edited.
        const QString records = VRL_DocumentExports::formDataText(*document);
        // The job receives the finished text and a path and does not touch the document, so edits
        // to the form during writing have no influence on the file.
        self->run([records, path] { return VRL_DocumentExports::writeFormDataText(records, path); },
            text("The form data could not be written."));
    });
}

void VRL_DocumentCommands::importFormData()
{
    if (!idle())
        return;
    auto* panel = new plat::OpenPanel(this);
    m_panel = panel;
    panel->setAllowedFileTypes({ QStringLiteral("public.plain-text"), QStringLiteral("csv") });
    panel->setAllowsMultipleSelection(false);
    QPointer<VRL_DocumentCommands> self(this);
    panel->beginSheet(window(), [self, panel](int result) {
        panel->deleteLater();
        if (!self || result != plat::Sheet::OK || panel->filePaths().isEmpty())
            return;
        // Runs directly on the main thread, because it changes form fields the user can see and
        // edit. There is no job, so m_runs is not involved.
        const plat::Error error
            = VRL_DocumentExports::importFormData(*self->m_document, panel->filePaths().first());
        // Built by hand so that the import ends in the same report as the exports, including the
        // call of onFinished. The empty title leaves the importer's own error text in place.
        VRL_FilesOutcome outcome;
        outcome.ok = error.isNull();
        outcome.error = error;
        self->report(outcome, QString());
    });
}

// ---- explode ------------------------------------------------------------------------------------

void VRL_DocumentCommands::explode()
{
    // Splits the document into files of a fixed number of pages. The options come from the
    // document's working settings and go back there when the panel closes, whether it was
    // confirmed or cancelled.
    runExport(&VRL_DocumentCommands::explode, Gate::Explode, [this](QFormLayout* form) {
        VRL_DocumentWorkingSettings& settings = m_document->workingSettings();
        // Zero counts as not yet set and becomes 1, the smallest number of pages a file can have.
        if (settings.exportValue == 0)
            settings.exportValue = 1;
        if (settings.exportFirstPageNumberValue == 0)
            settings.exportFirstPageNumberValue = 1;
        auto* panel = folderPanel(
            this, m_document, text("Explode"), text("Please select the folder where to save the files."));
        auto* perFile = new QSpinBox;
        perFile->setObjectName(QStringLiteral("explodeExportOptionsTextField"));
        perFile->setRange(1, 1000000);
        // Limited while still unsigned 64-bit and converted to int afterwards. The other order
        // could turn a large stored number into a negative one; this way 5000000 simply shows as
        // 1000000.
        perFile->setValue(int(std::min<quint64>(settings.exportValue, 1000000)));
        form->addRow(label(text("Pages Per Document:")), perFile);
        auto* scheme = new QComboBox;
        scheme->setObjectName(QStringLiteral("explodeExportOptionsFileNumberingSchemePopUp"));
        scheme->addItems({ text("First File Number"), text("Use Page Labels For File Numbers") });
        auto* firstNumber = new QSpinBox;
        firstNumber->setObjectName(QStringLiteral("explodeExportOptionsFirstFileNumberTextField"));
        firstNumber->setRange(0, 1000000000);
        // One field stores two things: a first file number, or the marker UsePageLabels. The
        // marker is a signed constant kept in an unsigned field, so it is cast back for the
        // comparison. Numbers beyond the spin box's limit of 1000000000 are treated as the marker
        // as well.
        const bool labels = qint64(settings.exportFirstPageNumberValue) == VRL_ExportNames::UsePageLabels
            || settings.exportFirstPageNumberValue > 1000000000;
        scheme->setCurrentIndex(labels ? 1 : 0);
        // With page labels chosen the number is not used, so the disabled box shows 1 instead of
        // the marker.
        firstNumber->setValue(labels ? 1 : int(settings.exportFirstPageNumberValue));
        firstNumber->setEnabled(!labels);
        // The number box can be edited for the first entry only, which is the scheme that uses it.
        connect(scheme, &QComboBox::currentIndexChanged, firstNumber,
            [firstNumber](int i) { firstNumber->setEnabled(i == 0); });
        form->addRow(scheme, firstNumber);
        auto* useSource = new QCheckBox(text("Use Source Name For File Name"));
        useSource->setObjectName(QStringLiteral("exportUseSourceNameOptionCheckBox"));
        useSource->setChecked(settings.usePageSourceNameForSaving);
        form->addRow(useSource);
        VRL_FilterPopUp* filters = addFilterRow(form);
        // The name check walks the files of the pages per file shown.
        connect(perFile, &QSpinBox::valueChanged, this, [this](int value) {
            // The signal is connected with this object as context, so it can still arrive while
            // the document is going away.
            if (m_document)
                m_document->workingSettings().exportValue = quint64(value);
        });
        const auto closed = [this, panel, perFile, scheme, firstNumber, useSource, filters](int result) {
            VRL_DocumentWorkingSettings& s = m_document->workingSettings();
            // Stored before the result is tested, so Cancel also keeps the options for the next
            // time.
            s.exportValue = quint64(perFile->value());
            s.exportFirstPageNumberValue = scheme->currentIndex() == 1
                ? quint64(VRL_ExportNames::UsePageLabels)
                : quint64(firstNumber->value());
            s.usePageSourceNameForSaving = useSource->isChecked();
            if (result != plat::Sheet::OK || panel->filePaths().isEmpty())
                return;
            // A pattern for the names and not a file to be written as such: folder "out" and
            // document "report.pdf" give "out/report.pdf", from which the plan derives the
            // numbered names.
            const QString base
                = QDir(panel->filePaths().first()).filePath(baseName() + QStringLiteral(".pdf"));
            // Copied to locals so that the plan for the Replace question and the job use the same
            // values, even if the settings change while the alert is open.
            const quint64 per = s.exportValue;
            const qint64 first = qint64(s.exportFirstPageNumberValue);
            const bool source = s.usePageSourceNameForSaving;
            const QString filterPath = filters->filterPath();
            QPointer<PDFVarnelDocument> document = m_document;
            // Worked out here just to learn which files exist already. The job receives the same
            // inputs, so it arrives at the same names as long as the pages stay as they are.
            const auto plan = VRL_DocumentExports::explodePlan(*document, base, per, first, source);
            confirmAndRun(
                VRL_ExportNames::existingFiles(plan),
                [document, base, per, first, source, filterPath](bool replace) {
                    return document ? VRL_DocumentExports::explode(
                               *document, base, per, first, source, replace, filterPath)
                                    : VRL_FilesOutcome {};
                },
                text("Could not explode file"));
        };
        return ExportPanel { panel, closed };
    });
}

// ---- explode by outlines -----------------------------------------------------------------------

namespace {

// The rows the outline list shows (expanded entries' children included) and
// the selected ones, with each row's entry found by its path from the root.
void outlineRowsOfView(QTreeView* view, const plat::PDFOutline* root, const plat::PDFDocument& pdf,
    QList<VRL_ExportNames::OutlineRow>& rows, QList<int>& selected)
{
    // Leaves both lists as they came in when there is no view, no model or no outline.
    if (!view || !view->model() || !root)
        return;
    // indexBelow steps through the rows as displayed and skips children of collapsed entries,
    // which is how the list ends up with the visible rows only.
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index)) {
        QList<int> path;
        // Climbing from the row to the top yields the positions in reverse, so they are put in
        // front: the second child of the first top-level entry gives 0, 1.
        for (QModelIndex i = index; i.isValid(); i = i.parent())
            path.prepend(i.row());
        const plat::PDFOutline* entry = root;
        // childAtIndex returns a shared pointer; hold keeps the current entry alive while the
        // plain pointer is used for the next step down.
        std::shared_ptr<plat::PDFOutline> hold;
        for (int r : path) {
            // If a child is missing, entry becomes null and stays null for the rest of the path,
            // so a view that no longer matches the outline is not followed through a null pointer.
            hold = entry ? entry->childAtIndex(r) : nullptr;
            entry = hold.get();
        }
        // A row without an entry is added all the same, with its default values, so that positions
        // in rows keep matching the rows of the view.
        VRL_ExportNames::OutlineRow row;
        if (entry) {
            row.title = entry->label();
            const auto page = entry->destination().page();
            // An entry without a destination page, or with one that is not in this PDF, gets page
            // index -1.
            const qint64 at = page ? pdf.indexForPage(page.get()) : plat::PDFNotFound;
            row.pageIndex = at == plat::PDFNotFound ? -1 : at;
        }
        // Must come before the row is appended: the current size is the index the row is about to
        // get, so a selected first row is recorded as 0.
        if (view->selectionModel() && view->selectionModel()->isSelected(index))
            selected << int(rows.size());
        rows << row;
    }
}

} // namespace

void VRL_DocumentCommands::explodeByOutlines()
{
    // The panel collects just the folder and two options; the outlines are read after it closes,
    // in explodeOutlinesInto.
    runExport(&VRL_DocumentCommands::explodeByOutlines, Gate::ExplodeOutlines, [this](QFormLayout* form) {
        auto* panel = folderPanel(this, m_document, text("Explode by Outlines"),
            text("Please select the folder where to save the files.\n%1")
                .arg(
                    text("Only selected outlines will be exported (or all currently visible outlines if none "
                         "are selected).")));
        auto* append = new QCheckBox(text("Append first page of next outline"));
        append->setObjectName(
            QStringLiteral("exportExplodeOutlinesOptionsAppendFirstPageOfNextoutlineCheckBox"));
        // Kept in the user defaults and so shared by all documents, unlike the options of the
        // other exports, which are stored in the document's working settings.
        append->setChecked(
            plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_AppendFirstPageOfNextOutline")));
        form->addRow(append);
        VRL_FilterPopUp* filters = addFilterRow(form);
        const auto closed = [this, panel, append, filters](int result) {
            // Written before the result is looked at, so the choice is remembered after Cancel
            // too.
            plat::UserDefaults::standard().setBool(
                QStringLiteral("VRL_AppendFirstPageOfNextOutline"), append->isChecked());
            if (result != plat::Sheet::OK || panel->filePaths().isEmpty())
                return;
            explodeOutlinesInto(panel->filePaths().first(), append->isChecked(), filters->filterPath());
        };
        return ExportPanel { panel, closed };
    });
}

void VRL_DocumentCommands::explodeOutlinesInto(
    const QString& folder, bool appendNext, const QString& filterPath)
{
    // Not tested here: the call comes from a closed function, which runExport starts only with a
    // living document.
    PDFVarnelDocument* document = m_document;
    const auto pdf = document->sourcePDFDocument();
    // The rows are taken on the main thread, as the list shows them now.
    QList<VRL_ExportNames::OutlineRow> rows;
    QList<int> selected;
    DocumentWindowController* wc = windowControllerOf(*document);
    const auto root = pdf->outlineRoot();
    // The bookmark list is preferred because it knows what is expanded and selected. If it is
    // absent or empty, the rows come from the document's outline and selected stays empty.
    if (wc && wc->bookmarksView() && wc->bookmarksView()->model()
        && wc->bookmarksView()->model()->rowCount() > 0)
        outlineRowsOfView(wc->bookmarksView(), root.get(), *pdf, rows, selected);
    else
        rows = VRL_DocumentExports::outlineRows(*document);
    // The plan is made once and then used both for the Replace question and by the job, so the
    // user is asked about the very files that will be written.
    const VRL_ExportNames::OutlinePlan plan
        = VRL_ExportNames::outlineGroups(folder, rows, selected, pdf->pageCount(), appendNext);
    QPointer<PDFVarnelDocument> doc = document;
    confirmAndRun(
        VRL_ExportNames::existingFiles(plan.groups),
        [doc, plan, filterPath](bool replace) {
            // The return type is given by both return statements being VRL_FilesOutcome; the
            // document is tested at the start of the job because the alert may have stayed open
            // for long.
            if (!doc)
                return VRL_FilesOutcome {};
            VRL_FilesOutcome outcome = VRL_DocumentExports::explodeOutlines(*doc, plan, replace, filterPath);
            // Entries that made no file are told with the failures.
            if (outcome.error.isNull() && !plan.skipped.isEmpty()) {
                // Clearing ok is what makes report show the skipped entries, even though the other
                // files were written. If there is an error already it is left to speak for itself.
                outcome.failures += plan.skipped;
                outcome.ok = false;
            }
            return outcome;
        },
        text("Could not explode outlines"));
}

// ---- even and odd pages -------------------------------------------------------------------------

void VRL_DocumentCommands::splitIntoEvenOddPages()
{
    // Writes two files into one folder. There are no numbers to choose, so the accessory holds
    // just the filter row.
    runExport(&VRL_DocumentCommands::splitIntoEvenOddPages, Gate::ExportEvenOdd, [this](QFormLayout* form) {
        auto* panel = folderPanel(
            this, m_document, text("Split"), text("Please select the folder where to save the files."));
        VRL_FilterPopUp* filters = addFilterRow(form);
        const auto closed = [this, panel, filters](int result) {
            if (result != plat::Sheet::OK || panel->filePaths().isEmpty())
                return;
            const QString base
                = QDir(panel->filePaths().first()).filePath(baseName() + QStringLiteral(".pdf"));
            // Needed for the Replace question; the job is given base and not these paths, so both
            // sides depend on the same naming rule.
            const VRL_ExportNames::EvenOddPaths paths = VRL_ExportNames::evenOddPaths(base);
            const QString filterPath = filters->filterPath();
            QPointer<PDFVarnelDocument> document = m_document;
            confirmAndRun(
                VRL_ExportNames::existingFiles(QStringList { paths.odd, paths.even }),
                [document, base, filterPath](bool replace) {
                    return document ? VRL_DocumentExports::exportEvenOdd(*document, base, replace, filterPath)
                                    : VRL_FilesOutcome {};
                },
                text("Failed to save document."));
        };
        return ExportPanel { panel, closed };
    });
}

// ---- bitmaps ------------------------------------------------------------------------------------

void VRL_DocumentCommands::explodeIntoBitmaps()
{
    runExport(&VRL_DocumentCommands::explodeIntoBitmaps, Gate::ExportBitmaps, [this](QFormLayout* form) {
        VRL_DocumentWorkingSettings& settings = m_document->workingSettings();
        // A resolution of zero means none was chosen so far, and 72 dpi is taken.
        if (settings.exportBitmapDPIValue == 0)
            settings.exportBitmapDPIValue = 72;
        auto* panel = folderPanel(this, m_document, text("Export"),
            text("Please select the folder where to save the image Files."));
        auto* format = new QComboBox;
        format->setObjectName(QStringLiteral("exportBitmapOptionsPopUp"));
        // The order is significant: the index is stored as imageType and cast to
        // VRL_PDFPage::BitmapType when the panel closes, so entries have to follow that
        // enumeration.
        format->addItems(
            { text("TIFF"), text("BMP"), text("GIF"), text("JPEG"), text("PNG"), text("JPEG 2000") });
        // 5 is the last of the six entries; a larger stored value selects that one and does not
        // leave the box empty.
        format->setCurrentIndex(int(std::min<quint64>(settings.imageType, 5)));
        form->addRow(label(text("Format:")), format);
        std::set<qint64> indexes = selectedPageIndexes();
        // No selection means the whole document, so the set is filled with 0 up to the page count
        // minus one.
        if (indexes.empty())
            for (qint64 i = 0; i < m_document->countOfPages(); ++i)
                indexes.insert(i);
        auto* dpi = new QSpinBox;
        dpi->setObjectName(QStringLiteral("exportBitmapDPIOptionsTextField"));
        // The upper limit depends on the pages being exported, which is why the indexes are
        // collected first. The outer max keeps the range valid if the limit comes out below 1.
        dpi->setRange(1, std::max(1, VRL_DocumentExports::maximumBitmapResolution(*m_document, indexes)));
        // Fits the stored resolution to the limit for these pages: with 600 stored and a maximum
        // of 400 the box shows 400, and closing the panel stores that.
        dpi->setValue(int(std::min<quint64>(settings.exportBitmapDPIValue, quint64(dpi->maximum()))));
        form->addRow(label(text("dpi:")), dpi);
        auto* transparent = new QCheckBox(text("Transparent Background"));
        transparent->setObjectName(QStringLiteral("exportBitmapTranparentBackgroundCheckBox"));
        form->addRow(transparent);
        VRL_FilterPopUp* filters = addFilterRow(form);
        // Captures the page set from when the panel opened, so the pages written are those the
        // resolution limit was worked out for.
        const auto closed = [this, panel, format, dpi, transparent, indexes, filters](int result) {
            VRL_DocumentWorkingSettings& s = m_document->workingSettings();
            s.imageType = quint64(format->currentIndex());
            s.exportBitmapDPIValue = quint64(dpi->value());
            // Read with the other options but not stored, so the box starts unchecked each time.
            const bool clear = transparent->isChecked();
            if (result != plat::Sheet::OK || panel->filePaths().isEmpty())
                return;
            const auto type = VRL_PDFPage::BitmapType(format->currentIndex());
            const int resolution = dpi->value();
            // No extension here, in contrast to the PDF exports: it follows from the image type
            // when the paths are made.
            const QString base = QDir(panel->filePaths().first()).filePath(baseName());
            const QString filterPath = filters->filterPath();
            QPointer<PDFVarnelDocument> document = m_document;
            confirmAndRun(
                VRL_ExportNames::existingFiles(VRL_DocumentExports::bitmapPaths(base, indexes, type)),
                [document, indexes, base, type, resolution, clear, filterPath](bool replace) {
                    return document ? VRL_DocumentExports::exportBitmaps(
                               *document, indexes, base, type, resolution, clear, replace, filterPath)
                                    : VRL_FilesOutcome {};
                },
                text("Failed to save document."));
        };
        return ExportPanel { panel, closed };
    });
}

// ---- text ---------------------------------------------------------------------------------------

void VRL_DocumentCommands::exportText()
{
    runExport(&VRL_DocumentCommands::exportText, Gate::ExportText, [this](QFormLayout* form) {
        VRL_DocumentWorkingSettings& settings = m_document->workingSettings();
        auto* panel = new plat::SavePanel(this);
        // A stored format of 1 means rich text and any other value plain text; the type, the
        // proposed name and the pop-up below all follow from this one flag.
        const bool rich = settings.textExportFormat == 1;
        panel->setAllowedFileTypes({ rich ? QStringLiteral("rtf") : QStringLiteral("txt") });
        panel->setNameFieldStringValue(baseName() + (rich ? QStringLiteral(".rtf") : QStringLiteral(".txt")));
        auto* format = new QComboBox;
        format->setObjectName(QStringLiteral("textExportFormatPopUp"));
        format->addItems({ text("Plain Text"), text("Rich Text") });
        format->setCurrentIndex(rich ? 1 : 0);
        form->addRow(label(text("Export As:")), format);
        auto* source = new QComboBox;
        source->setObjectName(QStringLiteral("textExportSelectionQualifierPopUp"));
        source->addItems({ text("All Text"), text("Highlighted Text"), text("Selected Text"),
            text("Text Annotation Text") });
        // Limited on both sides because the stored value is signed; 0 to 3 are the positions of
        // the four entries.
        source->setCurrentIndex(int(std::clamp<qint64>(settings.textExportSelectionQualifier, 0, 3)));
        form->addRow(label(text("Selection:")), source);
        // The format renames the proposed file and narrows the allowed type.
        connect(format, &QComboBox::currentIndexChanged, panel, [panel](int i) {
            // Works on the name currently in the panel, so a name typed by the user survives:
            // "notes.txt" becomes "notes.rtf" when rich text is chosen.
            QString name = QFileInfo(panel->nameFieldStringValue()).completeBaseName();
            const QString extension = i == 1 ? QStringLiteral("rtf") : QStringLiteral("txt");
            panel->setAllowedFileTypes({ extension });
            panel->setNameFieldStringValue(name + QLatin1Char('.') + extension);
        });
        const auto closed = [this, panel, format, source](int result) {
            VRL_DocumentWorkingSettings& s = m_document->workingSettings();
            // Both choices are kept on Cancel as well, since the result is tested after this.
            s.textExportFormat = format->currentIndex();
            s.textExportSelectionQualifier = source->currentIndex();
            if (result != plat::Sheet::OK)
                return;
            // The positions in the two pop-ups are cast to the enumerations, so reordering the
            // entries would change what is exported.
            exportTextTo(panel->filePath(), VRL_DocumentExports::TextFormat(format->currentIndex()),
                VRL_DocumentExports::TextSource(source->currentIndex()));
        };
        return ExportPanel { panel, closed };
    });
}

void VRL_DocumentCommands::exportTextTo(const QString& chosen, VRL_DocumentExports::TextFormat textFormat,
    VRL_DocumentExports::TextSource textSource)
{
    // The path may differ from the one chosen, which is why both are kept and compared below.
    const QString target = VRL_DocumentExports::textExportPath(chosen, textFormat);
    QPointer<PDFVarnelDocument> document = m_document;
    // The canvas selection is taken now, on the main thread.
    std::optional<plat::PDFSelection> selection;
    if (DocumentWindowController* wc = windowControllerOf(*document); wc && wc->pdfView())
        selection = wc->pdfView()->currentSelection();
    // The replace flag goes unused: by the time the work runs, the question has been settled by
    // the save panel or by confirmAndRun.
    const auto work = [document, target, textFormat, textSource, selection](bool) {
        if (!document)
            return VRL_FilesOutcome {};
        // The pointer refers to the copy inside this lambda, so it stays valid for the length of
        // the call.
        return VRL_DocumentExports::exportText(
            *document, target, textFormat, textSource, selection ? &*selection : nullptr);
    };
    // The panel asked about the name it showed; a name it changed is asked about here.
    const QStringList existing
        = target != chosen ? VRL_ExportNames::existingFiles(QStringList { target }) : QStringList();
    // Passes a done message, so a successful text export is confirmed with an alert unless there
    // are notices to show instead.
    confirmAndRun(existing, work, text("Failed to save document."), text("Text export has finished."));
}

// ---- importing and interleaving -------------------------------------------------------------------

namespace {

// With Control (Meta here) held, the files go in name order, numbers compared
// by value ("file 2" before "file 10").
QStringList orderedPaths(const QStringList& paths)
{
    // Asks for the keys held down at this moment. The modifiers of the last event could be out of
    // date after a panel that may have handled its events outside Qt.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::MetaModifier)
        return VRL_DocumentImports::inNameOrder(paths);
    return paths;
}

} // namespace

void VRL_DocumentCommands::insertDocument()
{
    // Needs no permission gate or accessory, so it opens its sheet directly and does the idle test
    // itself.
    if (!idle())
        return;
    auto* panel = new plat::OpenPanel(this);
    m_panel = panel;
    // Titled for what it does: the files chosen become pages of this document.
    panel->setTitle(text("Insert Document"));
    panel->setPrompt(text("Insert"));
    panel->setAllowedFileTypes(VRL_DocumentImports::importableFileTypes());
    // An rtfd document is a folder on disk; naming the extension lets the panel offer it as one
    // file.
    panel->setPackageExtensions({ QStringLiteral("rtfd") });
    panel->setAllowsMultipleSelection(true);
    QPointer<VRL_DocumentCommands> self(this);
    panel->beginSheet(window(), [self, panel](int result) {
        panel->deleteLater();
        if (!self || !self->m_document || result != plat::Sheet::OK || panel->filePaths().isEmpty())
            return;
        const std::set<qint64> selected = self->selectedPageIndexes();
        // Inserts at the first selected page, or at the end without a selection. With pages 4 and
        // 7 selected the start is 4; with none of ten pages selected it is 10.
        const qint64 start = selected.empty() ? self->m_document->countOfPages() : *selected.begin();
        // Command (Ctrl here) names the pages after their files.
        const bool useFileNames = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        // The keys are read when the panel closes, so they have to be held while confirming and
        // not while choosing the command.
        self->importFiles(orderedPaths(panel->filePaths()), start, useFileNames);
    });
}

bool VRL_DocumentCommands::importFiles(
    const QStringList& paths, qint64 startIndex, bool useFileNames, bool tellSkipped)
{
    // Tests more than the menu validation does, because files also arrive here from outside the
    // panel. An open panel does not stop an import, but a job that is still running does.
    if (!m_document || !m_document->sourcePDFDocument() || m_runs > 0
        || m_document->longWindedOperationInProgress()) {
        plat::Beep::play();
        // False means refused, after a beep. True means that the import has begun; whether it
        // succeeds is told later by report.
        return false;
    }
    QPointer<PDFVarnelDocument> document = m_document;
    run(
        [document, paths, startIndex, useFileNames, tellSkipped] {
            return document
                ? VRL_DocumentImports::importFiles(*document, paths, startIndex, useFileNames, tellSkipped)
                      .reported()
                : VRL_FilesOutcome {};
        },
        text("Import Error"));
    return true;
}

void VRL_DocumentCommands::appendHandedOverFile(const QString& path)
{
    // Collected first and imported in one go, so ten files lead to one job in the order of their
    // arrival, instead of nine being refused while the first is running.
    m_handedOver << path;
    if (m_handOverPlanned)
        return;
    // The files handed over in one go arrive one by one: they are taken
    // together once the event loop comes back.
    m_handOverPlanned = true;
    // With this object as context the timer call is dropped if the object is destroyed before it
    // fires.
    QTimer::singleShot(0, this, &VRL_DocumentCommands::importHandedOverFiles);
}

void VRL_DocumentCommands::appendHandedOverFileTo(plat::Document* document, const QString& path)
{
    // Documents of another class are ignored. install() returns the existing commands or creates
    // them, so this works for a document that has none yet.
    if (auto* d = qobject_cast<PDFVarnelDocument*>(document))
        install(d)->appendHandedOverFile(path);
}

void VRL_DocumentCommands::importHandedOverFiles()
{
    // Cleared before anything else, so that files arriving from now on can plan a round of their
    // own.
    m_handOverPlanned = false;
    if (!m_document || m_handedOver.isEmpty())
        return;
    // While the document is busy the files stay in the list and the method tries again every 250
    // milliseconds. Setting the flag again keeps further arrivals from starting a second timer.
    // Calling importFiles at this point would refuse them with a beep.
    if (m_runs > 0 || m_document->longWindedOperationInProgress()) {
        m_handOverPlanned = true;
        QTimer::singleShot(250, this, &VRL_DocumentCommands::importHandedOverFiles);
        return;
    }
    // Takes the list and leaves an empty one behind, so no file is imported twice and new arrivals
    // begin a new list.
    const QStringList paths = std::exchange(m_handedOver, {});
    // A document that has no PDF to add pages to will not take them later either: the files are
    // dropped with a beep and not retried.
    if (!m_document->sourcePDFDocument()) {
        plat::Beep::play();
        return;
    }
    // Appended after the last page, without naming pages after the files, and with skipped files
    // to be told.
    importFiles(paths, m_document->countOfPages(), false, true);
}

void VRL_DocumentCommands::interleaveDocuments()
{
    // Builds its sheet like insertDocument and not through runExport, but adds an accessory for
    // the group size.
    if (!idle())
        return;
    VRL_DocumentWorkingSettings& settings = m_document->workingSettings();
    // Zero counts as unset and becomes groups of one page, the smallest value the box allows.
    if (settings.interleaveOptionValue == 0)
        settings.interleaveOptionValue = 1;
    auto* panel = new plat::OpenPanel(this);
    m_panel = panel;
    panel->setAllowedFileTypes({ QStringLiteral("com.adobe.pdf") });
    panel->setAllowsMultipleSelection(true);
    auto* accessory = new QWidget;
    auto* form = new QFormLayout(accessory);
    auto* groups = new QSpinBox;
    groups->setObjectName(QStringLiteral("interleaveOptionValue"));
    groups->setRange(1, 1000000);
    // Limited before the conversion to int, so a very large stored number shows as 1000000.
    groups->setValue(int(std::min<quint64>(settings.interleaveOptionValue, 1000000)));
    form->addRow(label(text("Interleave in groups of:")), groups);
    panel->setAccessoryView(accessory);
    QPointer<VRL_DocumentCommands> self(this);
    panel->beginSheet(window(), [self, panel, groups](int result) {
        panel->deleteLater();
        if (!self || !self->m_document)
            return;
        // Remembered even when the panel is cancelled, as with the export options.
        self->m_document->workingSettings().interleaveOptionValue = quint64(groups->value());
        if (result != plat::Sheet::OK || panel->filePaths().isEmpty())
            return;
        // Selection, paths and group size are taken together when the panel closes; what the user
        // selects while the job runs no longer matters.
        const std::set<qint64> selected = self->selectedPageIndexes();
        const QStringList paths = panel->filePaths();
        const quint64 size = quint64(groups->value());
        QPointer<PDFVarnelDocument> document = self->m_document;
        // Calls run without a Replace question, because the pages go into the open document and no
        // file is written by this command.
        self->run(
            [document, paths, size, selected] {
                return document
                    ? VRL_DocumentImports::interleaveFiles(*document, paths, size, selected).reported()
                    : VRL_FilesOutcome {};
            },
            text("Import Error"));
    });
}
