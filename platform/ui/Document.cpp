/*
 * Carries a document through opening, saving, reverting and closing, and leaves the reading and
 * writing of contents to overrides. A save runs from saveToUrl through up to three questions to
 * writeToUrlNow, writeSafelyToUrl and finishSave; the questions are sheets, so the rest of the
 * save continues in their callbacks. m_saving is set from writeToUrlNow to finishSave and holds
 * off a second save, a revert and a close meanwhile. m_readFile, taken at open, save and revert,
 * tells the next save whether the file on disk is still the one known here. The change count
 * decides whether closing has to ask.
 */
#include "platform/ui/Document.h"

#include "platform/base/Dispatch.h"
#include "platform/base/SafeFiles.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/FontSystem.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/ui/WindowController.h"
#include "platform/undo/UndoManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// The context given to Qt is the fixed "Localizable", so translations of these strings must be
// filed under it to be found.
QString text(const char* s)
{
    return QCoreApplication::translate("Localizable", s);
}

// Counts from 1 for the life of the process and takes no number back: after "Untitled" and
// "Untitled 2" the next is 3, even if both are closed.
int nextUntitledNumber()
{
    static int n = 0;
    return ++n;
}

// While work the document can stop is under way (it answers "stopBusyWork"),
// closing asks whether to stop it. Stopped, the document is asked again once
// the work has ended (a question about unsaved changes may follow); kept,
// the document stays open.
void askToStopBusyWorkOf(Document* document, std::function<void(bool)> decision)
{
    auto* alert = new Alert;
    alert->setMessageText(text("“%1” is still busy.").arg(document->displayName()));
    alert->setInformativeText(text("Do you want to stop the work under way and close the document?"));
    const int stopCode = alert->addButton(text("Stop"));
    alert->addButton(Alert::localizedCancel());
    // The sheet is answered after this function has returned, and the document may be deleted by
    // then; the guarded pointer turns null in that case and the answer becomes no.
    QPointer<Document> self(document);
    alert->beginSheet(document->windowForSheet(), [self, stopCode, decision, alert](int code) {
        alert->deleteLater();
        if (!self || code != stopCode) {
            decision(false);
            return;
        }
        ResponderChain::perform(self, QStringLiteral("stopBusyWork"));
        // The work ends at its next page or step: the question of closing
        // comes back then (a minute at most, else the document stays).
        auto waited = std::make_shared<int>(0);
        // The timer is a child of the document and goes with it, so the callback can use self
        // without testing it.
        auto* poll = new QTimer(self);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, self, [self, poll, waited, decision] {
            // The count advances only while the document is busy: 1200 ticks of 50 ms make 60
            // seconds. Work that ends earlier falls through at the next tick, and the 1200th busy
            // tick falls through to the refusal below.
            if (self->isBusy() && ++*waited < 1200)
                return;
            poll->deleteLater();
            if (self->isBusy())
                decision(false);
            else
                self->canClose(decision);
        });
        poll->start();
    });
}

// Work the document cannot stop from here keeps it open: the user is told
// why, rather than finding Close doing nothing.
void tellBusyWorkKeepsOpen(Document* document)
{
    auto* alert = new Alert;
    alert->setMessageText(text("“%1” cannot close while it is busy.").arg(document->displayName()));
    alert->setInformativeText(
        text("Cancel the work under way from its progress bar, or wait for it to end; then close the "
             "document again."));
    alert->addButton(Alert::localizedOK());
    alert->beginSheet(document->windowForSheet(), [alert](int) { alert->deleteLater(); });
}

} // namespace

// The change counter is built from the undo manager, so m_undoManager must stay declared before
// m_changes in the class: members are initialised in the order of their declaration.
Document::Document(QObject* parent)
    : QObject(parent)
    , m_undoManager(new UndoManager(this))
    , m_changes(new ChangeCounter(m_undoManager, this))
{
    connect(m_changes, &ChangeCounter::editedChanged, this, &Document::editedChanged);
    // Undo and Redo of the Edit menu reach the document through its
    // windows (a focused text field answers them first, with its own
    // typing); the items are titled with the step they take back or again.
    const auto step = [this](bool redo) {
        // The validator both titles the item and answers whether it is enabled. With a step named
        // "Paste" to take back, step(false) gives "Undo Paste"; with no step, or a step without a
        // name, the title is plain "Undo".
        return [this, redo](UserInterfaceItem& item) {
            const bool can = redo ? m_undoManager->canRedo() : m_undoManager->canUndo();
            const QString name = redo ? m_undoManager->redoActionName() : m_undoManager->undoActionName();
            item.setTitle(can && !name.isEmpty()
                    ? plat::tr(kDefaultStringsTable, redo ? "Redo %1" : "Undo %1").arg(name)
                    : plat::tr(kDefaultStringsTable, redo ? "Redo" : "Undo"));
            return can;
        };
    };
    ResponderChain::registerHandler(
        this, QStringLiteral("undo"),
        [this](QObject*) {
            // Tested again when the command runs, so that one performed with nothing to undo has
            // no effect.
            if (m_undoManager->canUndo())
                m_undoManager->undo();
        },
        step(false));
    ResponderChain::registerHandler(
        this, QStringLiteral("redo"),
        [this](QObject*) {
            if (m_undoManager->canRedo())
                m_undoManager->redo();
        },
        step(true));
}

Document::~Document()
{
    // Set before the windows are deleted, because they may ask isBeingDestroyed() as they go. The
    // derived part is gone by now, and virtual calls reach only this class.
    m_beingDestroyed = true;
    // The list is moved out first: a controller that calls removeWindowController() from its
    // destructor then changes the empty member, not the list being walked.
    const auto controllers = std::exchange(m_windowControllers, {});
    for (const auto& wc : controllers) {
        if (wc)
            delete wc.data();
    }
    // A document that went through close() was handed to removeDocument() there already, so that
    // call has to accept a document it no longer holds.
    if (auto* dc = DocumentController::sharedIfAny())
        dc->removeDocument(this);
}

void Document::setFileUrl(const QUrl& url)
{
    // Setting the same url again sends no signals and leaves the window titles alone; finishSave
    // relies on this for a plain Save, which sets the url the document already has.
    if (url == m_fileUrl)
        return;
    m_fileUrl = url;
    emit fileUrlChanged(url);
    emit displayNameChanged();
    for (const auto& wc : m_windowControllers) {
        if (wc)
            wc->synchronizeWindowTitleWithDocumentName();
    }
}

void Document::setFileType(const QString& type)
{
    if (type == m_fileType)
        return;
    m_fileType = type;
    emit fileTypeChanged(type);
}

// A name set by setDisplayName wins, then the last part of the file's path, then an untitled
// number. Setting an empty name therefore goes back to the file's name.
QString Document::displayName() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    if (m_fileUrl.isValid() && !m_fileUrl.isEmpty())
        return QFileInfo(m_fileUrl.toLocalFile()).fileName();
    // The number is drawn when the name is first asked for, not at construction, so a document
    // that gets its file before that uses none up. Once drawn it stays with the document.
    auto* self = const_cast<Document*>(this);
    if (self->m_untitledNumber == 0)
        self->m_untitledNumber = nextUntitledNumber();
    if (m_untitledNumber == 1)
        return text("Untitled");
    return text("Untitled %1").arg(m_untitledNumber);
}

void Document::setDisplayName(const QString& name)
{
    m_displayName = name;
    emit displayNameChanged();
    for (const auto& wc : m_windowControllers) {
        if (wc)
            wc->synchronizeWindowTitleWithDocumentName();
    }
}

// The base version always fails, so a document class that can open files has to override it. The
// type is ignored and error may be null.
bool Document::readFromUrl(const QUrl& url, const QString&, Error* error)
{
    if (error)
        *error = Error(QStringLiteral("PlatformKit"), -1,
            text("The document “%1” could not be opened.").arg(QFileInfo(url.toLocalFile()).fileName()),
            text("This kind of document cannot be read."));
    return false;
}

bool Document::writeToUrl(const QUrl&, const QString&, Error* error)
{
    if (error)
        *error = Error(QStringLiteral("PlatformKit"), -1,
            text("The document “%1” could not be saved.").arg(displayName()),
            text("This kind of document cannot be written."));
    return false;
}

bool Document::canAsynchronouslyWriteToUrl(const QUrl&, const QString&, SaveOperation) const
{
    return false;
}

// Url and type are set before the reading, so readFromUrl can already ask for them; they stay set
// when it fails.
bool Document::initWithContentsOfUrl(const QUrl& url, const QString& type, Error* error)
{
    // A window with text follows: its fonts are prepared while the file is read.
    FontSystem::prepareInBackground();
    setFileUrl(url);
    setFileType(type);
    // Taken before reading: a file replaced meanwhile counts as changed.
    FileFingerprint read = fingerprintOf(url);
    if (!readFromUrl(url, type, error))
        return false;
    // Kept only once the reading has succeeded. The count is cleared after it, so changes the
    // override registers while it fills in the contents do not leave the document edited.
    m_readFile = std::move(read);
    m_changes->markClean();
    return true;
}

// Links are followed because a save replaces the file behind them, and that file is the one to
// compare later. A url that is not local gives an empty fingerprint.
FileFingerprint Document::fingerprintOf(const QUrl& url)
{
    return url.isLocalFile() ? FileFingerprint::ofPath(fileBehindLinks(url.toLocalFile()))
                             : FileFingerprint();
}

bool Document::changedSinceRead(const QUrl& url) const
{
    if (!url.isLocalFile() || !m_fileUrl.isLocalFile())
        return false;
    // Both paths are compared behind their links, so saving through a link to the document's own
    // file still counts as that file. Another target gives false whatever its state: this question
    // concerns only the file that was read.
    const QString target = fileBehindLinks(url.toLocalFile());
    return target == fileBehindLinks(m_fileUrl.toLocalFile()) && m_readFile.changedAt(target);
}

void Document::updateChangeCount(ChangeCounter::Change change)
{
    m_changes->updateChangeCount(change);
}

QStringList Document::writableTypes() const
{
    QStringList types;
    if (auto* dc = DocumentController::sharedIfAny()) {
        for (const DocumentType& t : dc->documentTypes()) {
            if (t.writable)
                types.append(t.identifier);
        }
    }
    // The document's own type moves to the front, where runSavePanel takes its default: A, B, C
    // with own type C becomes C, A, B. A type that is not writable is not added, and save() then
    // turns to the panel.
    if (!m_fileType.isEmpty() && types.contains(m_fileType)) {
        types.removeAll(m_fileType);
        types.prepend(m_fileType);
    }
    return types;
}

void Document::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

// Runs on whichever thread writeToUrlNow chose, so it must not touch windows or ask anything. It
// reports through error and the return value, and finishSave does the rest on the main thread.
bool Document::writeSafelyToUrl(const QUrl& url, const QString& type, Error* error)
{
    const QString target = fileBehindLinks(url.toLocalFile());
    const QFileInfo info(target);
    auto fail = [&](const QString& reason) {
        // An error already filled in by writeToUrl is kept, since it knows the cause better; the
        // general one is used only when there is none.
        if (error && error->isNull())
            *error = Error(QStringLiteral("PlatformKit"), -1,
                text("The document “%1” could not be saved.").arg(QFileInfo(url.toLocalFile()).fileName()),
                reason);
        return false;
    };
    if (target.isEmpty())
        return fail(text("The location is not a file."));
    m_savingTarget = url;
    // Clears the target on every way out, so savingTargetUrl() is set only while a write runs.
    const auto forget = qScopeGuard([this] { m_savingTarget.clear(); });
    if (info.isDir()) {
        // Folder documents are written in place.
        return writeToUrl(url, type, error);
    }
    QString reason;
    // Emptied before the write, so a failed one leaves no fingerprint of an earlier save behind.
    m_writtenFile = FileFingerprint();
    if (replaceFile(
            target,
            [&](const QString& temporary) { return writeToUrl(QUrl::fromLocalFile(temporary), type, error); },
            &reason)) {
        // What the file is now, for the next save to compare (read here, on
        // the thread that wrote it).
        m_writtenFile = FileFingerprint::ofPath(target);
        return true;
    }
    // An empty error means the override has presented the failure itself.
    return reason.isEmpty() ? false : fail(reason);
}

void Document::saveToUrl(const QUrl& url, const QString& type, SaveOperation operation,
    SaveCompletion completion, bool presentErrors)
{
    Q_ASSERT(Dispatch::isMainThread());
    // Cleared before the test for a running save, so a refused save also leaves lastSaveError()
    // null.
    m_lastSaveError = Error();
    if (m_saving) {
        // One save at a time; the second is refused, not queued behind the first.
        if (completion)
            completion(false);
        return;
    }
    // Another program's newer file at the path is not written over unasked.
    const auto afterChangeQuestion = [this, url, type, operation, completion, presentErrors] {
        // With presentErrors false nobody can be asked, so the empty question stands in and the
        // save goes straight on.
        const ReplaceQuestion question = presentErrors ? replaceQuestion(url) : ReplaceQuestion {};
        if (question.message.isEmpty()) {
            saveAfterQuestion(url, type, operation, completion, presentErrors);
            return;
        }
        // The lambda holds copies of all the arguments, since the sheet is answered after
        // saveToUrl has returned.
        askBeforeSaving(question, completion, [this, url, type, operation, completion, presentErrors] {
            agreeToReplace(url);
            saveAfterQuestion(url, type, operation, completion, presentErrors);
        });
    };
    if (!changedSinceRead(url)) {
        afterChangeQuestion();
        return;
    }
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    if (!presentErrors) {
        // The error is recorded rather than shown; a caller that passed presentErrors false reads
        // it from lastSaveError() in its completion.
        m_lastSaveError = Error(QStringLiteral("PlatformKit"), EEXIST,
            text("The document “%1” could not be saved.").arg(name),
            text("The file %1 was changed by another application after it was opened here: saving would "
                 "replace that application's changes.")
                .arg(url.toLocalFile()));
        if (completion)
            completion(false);
        return;
    }
    // Yes leads to afterChangeQuestion, which may ask again: a file that was changed, would lose
    // something and is read-only brings three sheets in a row. Cancel in one of them ends the save
    // with completion(false).
    askBeforeSaving({ text("The file “%1” has been changed by another application.").arg(name),
                        text("Do you want to save this document over it? The other application’s changes "
                             "are then lost; Save As… keeps both."),
                        text("Save Anyway") },
        completion, afterChangeQuestion);
}

void Document::askBeforeSaving(
    const ReplaceQuestion& question, const SaveCompletion& completion, std::function<void()> agreed)
{
    auto* ask = new Alert;
    ask->setMessageText(question.message);
    ask->setInformativeText(question.informative);
    const int agreeCode = ask->addButton(question.agree.isEmpty() ? text("Save Anyway") : question.agree);
    ask->addButton(Alert::localizedCancel());
    QPointer<Document> self(this);
    ask->beginSheet(windowForSheet(), [self, agreeCode, completion, agreed = std::move(agreed)](int code) {
        // The callbacks passed as agreed use a bare this, so the test of self here is what keeps
        // them from running on a deleted document. Another save may also have begun while the
        // sheet was up, and writeToUrlNow does not test for that itself.
        if (self && code == agreeCode && !self->m_saving) {
            agreed();
            return;
        }
        if (completion)
            completion(false);
    });
}

void Document::saveAfterQuestion(const QUrl& url, const QString& type, SaveOperation operation,
    SaveCompletion completion, bool presentErrors)
{
    const QString target = url.toLocalFile();
    if (!isReadOnlyFile(target)) {
        writeToUrlNow(url, type, operation, std::move(completion), presentErrors);
        return;
    }
    const QString name = QFileInfo(target).fileName();
    // The write would replace the file (the folder allows it): not without
    // the user's word.
    if (!presentErrors) {
        m_lastSaveError = Error(QStringLiteral("PlatformKit"), EACCES,
            text("The document “%1” could not be saved.").arg(name),
            text("The file %1 is read-only: you may not write it.").arg(target));
        if (completion)
            completion(false);
        return;
    }
    askBeforeSaving({ text("The file “%1” is read-only.").arg(name),
                        text("Do you want to replace it with this document? The new file keeps the old "
                             "one’s permissions."),
                        text("Replace") },
        completion, [this, url, type, operation, completion, presentErrors] {
            writeToUrlNow(url, type, operation, completion, presentErrors);
        });
}

void Document::writeToUrlNow(const QUrl& url, const QString& type, SaveOperation operation,
    SaveCompletion completion, bool presentErrors)
{
    // Comes before the count is read: ending a field's editing may register a change, and that
    // change is part of what gets written. Counted later, it would look like an edit made during
    // the save.
    willSave();
    setSaving(true);
    const int startCount = m_changes->changeCount();
    if (canAsynchronouslyWriteToUrl(url, type, operation)) {
        QPointer<Document> self(this);
        Dispatch::longJob([self, this, url, type, operation, startCount, completion, presentErrors] {
            Error error;
            const bool ok = self ? writeSafelyToUrl(url, type, &error) : false;
            // The result goes back to the main thread even if the document has been deleted, so
            // the caller's completion still gets its answer.
            Dispatch::mainAsync(
                [self, this, ok, error, url, type, operation, startCount, completion, presentErrors] {
                    if (self)
                        finishSave(ok, error, url, type, operation, startCount, completion, presentErrors);
                    else if (completion)
                        completion(false);
                });
        });
        return;
    }
    // On this path the write blocks, and the completion can run before saveToUrl returns if no
    // question was put.
    Error error;
    const bool ok = writeSafelyToUrl(url, type, &error);
    finishSave(ok, error, url, type, operation, startCount, completion, presentErrors);
}

// The fingerprint is settled first, while m_fileUrl and m_readFile are still the old ones: a Save
// To over the own file is recognised by finding that file changed. A Save To elsewhere leaves
// m_readFile as it was.
void Document::finishSave(bool ok, const Error& error, const QUrl& url, const QString& type,
    SaveOperation operation, int startCount, SaveCompletion completion, bool presentErrors)
{
    // The file written is the document's own (a Save To over it too).
    if (ok && (operation != SaveOperation::SaveTo || changedSinceRead(url)))
        m_readFile = std::exchange(m_writtenFile, {});
    // Save To writes a copy, so the document keeps its url, type and edited mark. For the others
    // the count must equal the one at the start: begun at 3 and now at 4, the document stays
    // edited.
    if (ok && operation != SaveOperation::SaveTo) {
        setFileType(type);
        setFileUrl(url);
        // Changes made while the file was written are not in it.
        if (m_changes->changeCount() == startCount)
            m_changes->markClean();
    }
    if (ok) {
        if (auto* dc = DocumentController::sharedIfAny())
            dc->noteNewRecentDocumentUrl(url);
    }
    m_lastSaveError = ok ? Error() : error;
    // Ended before the error or the completion, so that a completion may start another save or
    // close the document without being refused.
    setSaving(false);
    if (!ok && !error.isNull() && presentErrors) {
        // The completion waits until the user has dismissed the error. A failure with an empty
        // error was already shown by the override and goes straight to completion(false).
        presentError(error, [completion] {
            if (completion)
                completion(false);
        });
        return;
    }
    if (completion)
        completion(ok);
}

void Document::save(SaveCompletion completion)
{
    // Without a file, a type or a way to write that type there is nothing to save over, so the
    // user picks a place first.
    if (m_fileUrl.isEmpty() || m_fileType.isEmpty() || !writableTypes().contains(m_fileType)) {
        runSavePanel(SaveOperation::SaveAs, std::move(completion));
        return;
    }
    saveToUrl(m_fileUrl, m_fileType, SaveOperation::Save, std::move(completion));
}

bool Document::prepareSavePanel(SavePanel*)
{
    return true;
}

void Document::runSavePanel(SaveOperation operation, SaveCompletion completion)
{
    auto* panel = new SavePanel(this);
    const QStringList types = writableTypes();
    panel->setAllowedFileTypes(types.isEmpty() ? QStringList() : QStringList { types.first() });
    if (!m_fileUrl.isEmpty())
        panel->setDirectory(QFileInfo(m_fileUrl.toLocalFile()).absolutePath());
    QString name = displayName();
    const QStringList exts = panel->allowedExtensions();
    // "Untitled 2" with the extension txt becomes "Untitled 2.txt", and "report.v2" becomes
    // "report.v2.txt"; "notes.TXT" stays, as case is ignored.
    if (!exts.isEmpty() && !exts.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
        name += '.' + exts.first();
    panel->setNameFieldStringValue(name);
    // Called after the defaults are set, so an override can change them. If it returns false the
    // panel never shows, and the save ends as if cancelled.
    if (!prepareSavePanel(panel)) {
        panel->deleteLater();
        if (completion)
            completion(false);
        return;
    }
    QPointer<Document> self(this);
    panel->beginSheet(windowForSheet(), [self, panel, operation, types, completion](int result) {
        // Taken from the panel before the panel is given up for deletion.
        const QUrl url = panel->url();
        panel->deleteLater();
        if (!self || result != Sheet::OK || url.isEmpty()) {
            if (completion)
                completion(false);
            return;
        }
        self->saveToUrl(url, types.isEmpty() ? self->fileType() : types.first(), operation, completion);
    });
}

void Document::saveDocument(QObject*)
{
    save({});
}

void Document::saveDocumentAs(QObject*)
{
    runSavePanel(SaveOperation::SaveAs, {});
}

void Document::saveDocumentTo(QObject*)
{
    runSavePanel(SaveOperation::SaveTo, {});
}

bool Document::revertToContentsOfUrl(const QUrl& url, const QString& type, Error* error)
{
    // The undo steps belong to the contents about to be replaced and could not be applied to the
    // new ones. They go before the reading, so they are gone even when it fails.
    m_undoManager->removeAllActions();
    if (!readFromUrl(url, type, error))
        return false;
    m_changes->markClean();
    return true;
}

void Document::revertDocumentToSaved(QObject*)
{
    if (m_fileUrl.isEmpty() || m_saving)
        return;
    auto* alert = new Alert;
    alert->setMessageText(
        text("Do you want to revert to the most recently saved version of the document “%1”?")
            .arg(displayName()));
    alert->setInformativeText(text("Your current changes will be lost."));
    const int revertCode = alert->addButton(text("Revert"));
    alert->addButton(Alert::localizedCancel());
    QPointer<Document> self(this);
    alert->beginSheet(windowForSheet(), [self, revertCode](int code) {
        if (!self || code != revertCode)
            return;
        Error error;
        // Taken before the reading, as in opening, and stored only if that succeeds. It is kept
        // here and not in revertToContentsOfUrl, so an override of that method need not see to it.
        FileFingerprint read = fingerprintOf(self->fileUrl());
        if (self->revertToContentsOfUrl(self->fileUrl(), self->fileType(), &error))
            self->m_readFile = std::move(read);
        else if (!error.isNull())
            self->presentError(error);
    });
}

// Returns a new list of the controllers still alive, so a loop over it, as in close(), is not
// upset when a controller leaves the document on the way.
QList<WindowController*> Document::windowControllers() const
{
    QList<WindowController*> out;
    for (const auto& wc : m_windowControllers) {
        if (wc)
            out.append(wc);
    }
    return out;
}

void Document::addWindowController(WindowController* controller)
{
    if (!controller || windowControllers().contains(controller))
        return;
    // Added before setDocument() is called: should that call come back here, the test above finds
    // the controller and ends the round.
    m_windowControllers.append(controller);
    if (controller->document() != this)
        controller->setDocument(this);
}

void Document::removeWindowController(WindowController* controller)
{
    m_windowControllers.removeAll(controller);
    // Also drops the entries whose controllers were deleted without being removed.
    m_windowControllers.removeAll(nullptr);
}

void Document::showWindows()
{
    for (WindowController* wc : windowControllers())
        wc->showWindow();
}

// Takes the first controller, in the order added, whose window is loaded and open. Otherwise it is
// the application's active window, which is null when none is active.
QWidget* Document::windowForSheet() const
{
    for (WindowController* wc : windowControllers()) {
        if (wc->isWindowLoaded() && !wc->isClosed())
            return wc->window();
    }
    return QApplication::activeWindow();
}

void Document::canClose(std::function<void(bool)> decision)
{
    // The question about stopping is put only if the document answers this command and its
    // validation allows it now. Busy work without it gets the explanation further down, and a
    // running save is refused without a word.
    UserInterfaceItem stop(QStringLiteral("stopBusyWork"));
    if (!m_saving && isBusy() && ResponderChain::respondsTo(this, stop.command())
        && ResponderChain::validateWithTarget(this, stop)) {
        askToStopBusyWorkOf(this, std::move(decision));
        return;
    }
    if (m_saving) {
        decision(false);
        return;
    }
    if (isBusy()) {
        tellBusyWorkKeepsOpen(this);
        decision(false);
        return;
    }
    if (!isDocumentEdited()) {
        decision(true);
        return;
    }
    // A second Close while the sheet is up gets no for an answer instead of a second sheet; the
    // first request is still decided by the sheet.
    if (m_asking) {
        // The question is already on screen.
        decision(false);
        return;
    }
    m_asking = true;
    auto* alert = new Alert;
    alert->setMessageText(
        text("Do you want to save the changes made to the document “%1”?").arg(displayName()));
    alert->setInformativeText(text("Your changes will be lost if you don't save them."));
    const int saveCode = alert->addButton(text("Save"));
    alert->addButton(Alert::localizedCancel());
    const int dontSaveCode = alert->addButton(text("Don't Save"));
    QPointer<Document> self(this);
    alert->beginSheet(windowForSheet(), [self, saveCode, dontSaveCode, decision](int code) {
        if (!self) {
            decision(false);
            return;
        }
        // Cleared before the answer is acted on, so a document that stays open can be asked again.
        self->m_asking = false;
        if (code == dontSaveCode) {
            decision(true);
        } else if (code == saveCode) {
            // A save that worked is not enough: changes made while it ran in the background leave
            // the document edited, and closing would lose them. It then stays open, as it does
            // when the save panel is cancelled.
            self->save([self, decision](bool ok) { decision(ok && self && !self->isDocumentEdited()); });
        } else {
            decision(false);
        }
    });
}

// Asks nothing about unsaved changes; a caller that cares goes through canClose() first.
void Document::close()
{
    // Closing a window may lead back here, and the second call must not close and announce
    // everything again.
    if (m_closing)
        return;
    m_closing = true;
    emit willClose();
    for (WindowController* wc : windowControllers()) {
        // Keeps the controller from closing the document in its turn, since that is already under
        // way.
        wc->setShouldCloseDocument(false);
        wc->close();
    }
    if (auto* dc = DocumentController::sharedIfAny())
        dc->removeDocument(this);
    // Deleted from the event loop, because the call may come from a window or slot of this very
    // document that is still running.
    deleteLater();
}

void Document::presentError(const Error& error, std::function<void()> onEnd)
{
    plat::presentError(windowForSheet(), willPresentError(error), std::move(onEnd));
}

bool Document::validateUserInterfaceItem(UserInterfaceItem& item)
{
    // Revert needs a file and something to lose. The save commands stay enabled for an unedited
    // document and are off only during a save; other commands are allowed here.
    const QString& c = item.command();
    if (c == QLatin1String("revertDocumentToSaved"))
        return !m_fileUrl.isEmpty() && isDocumentEdited() && !m_saving;
    if (c == QLatin1String("saveDocument") || c == QLatin1String("saveDocumentAs")
        || c == QLatin1String("saveDocumentTo"))
        return !m_saving;
    return true;
}

} // namespace plat
