// The base of a document: one file (or an untitled one), its type, its undo
// manager and change count, its window controllers, and the save, revert and
// close flows.
//
// Saving writes through writeToUrl() into a temporary file beside the target,
// which then replaces the target, so a failed write never damages the file.
// When canAsynchronouslyWriteToUrl() says so, the write runs on a background
// thread; completions always run on the main thread. Changes made while a save
// runs keep the document edited.
//
// The change count follows the undo manager: a closed group is a change done,
// an undo a change undone, a redo a change redone; open, save and revert mark
// the document clean. The edited state shows as the window's modified mark.
#pragma once

#include "platform/base/SafeFiles.h"
#include "platform/ui/Error.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/ChangeCounter.h"
#include "platform/undo/UndoManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace plat {

class SavePanel;
class UndoManager;
class WindowController;

class Document : public QObject, public UserInterfaceValidations
{
    Q_OBJECT
    Q_PROPERTY(QUrl fileUrl READ fileUrl WRITE setFileUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(QString fileType READ fileType WRITE setFileType NOTIFY fileTypeChanged)
    Q_PROPERTY(bool documentEdited READ isDocumentEdited NOTIFY editedChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
public:
    enum class SaveOperation { Save, SaveAs, SaveTo };
    using SaveCompletion = std::function<void(bool ok)>;

    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // ---- identity
    QUrl fileUrl() const { return m_fileUrl; }
    void setFileUrl(const QUrl& url);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& type);
    // The file's name, or "Untitled" (numbered from the second on).
    QString displayName() const;
    void setDisplayName(const QString& name);

    // ---- reading and writing; override these. Failures go into `error`, or
    // are presented by the override itself, which then leaves `error` empty.
    virtual bool readFromUrl(const QUrl& url, const QString& type, Error* error);
    // Writes the document at url (a temporary file that then replaces the
    // target). May run on a background thread; see canAsynchronouslyWriteToUrl.
    virtual bool writeToUrl(const QUrl& url, const QString& type, Error* error);
    virtual bool canAsynchronouslyWriteToUrl(
        const QUrl& url, const QString& type, SaveOperation operation) const;

    // Records url and type, reads, and marks the document clean.
    bool initWithContentsOfUrl(const QUrl& url, const QString& type, Error* error);

    // ---- change count
    UndoManager* undoManager() const { return m_undoManager; }
    bool isDocumentEdited() const { return m_changes->isDocumentEdited(); }
    void updateChangeCount(ChangeCounter::Change change);
    int changeCount() const { return m_changes->changeCount(); }

    // ---- saving
    bool isSaving() const { return m_saving; }
    // Writes to url; on success a Save or Save As makes url the document's file
    // and clears the change count. Errors are presented before the completion
    // (unless presentErrors is false: a caller that reports them itself, and
    // reads them from lastSaveError()). A file the user may not write (a
    // read-only file) is replaced only once the user agrees in an alert, as
    // is one whose replacement loses what replaceQuestion names; without
    // presenting, the save fails in the first case and writeToUrl decides
    // the second.
    void saveToUrl(const QUrl& url, const QString& type, SaveOperation operation,
        SaveCompletion completion = {}, bool presentErrors = true);
    // The error of the last save that failed with one (null after a save
    // that succeeded or was cancelled).
    Error lastSaveError() const { return m_lastSaveError; }
    void save(SaveCompletion completion);
    // The types a Save As may choose, first the default.
    virtual QStringList writableTypes() const;
    // The save panel of Save As and Save To, begun as a sheet.
    void runSavePanel(SaveOperation operation, SaveCompletion completion);

    // ---- reverting
    // Empties the undo history, reads the file again and marks the document clean.
    virtual bool revertToContentsOfUrl(const QUrl& url, const QString& type, Error* error);

    // ---- windows
    QList<WindowController*> windowControllers() const;
    void addWindowController(WindowController* controller);
    void removeWindowController(WindowController* controller);
    virtual void makeWindowControllers() { }
    void showWindows();
    // The window sheets of this document go on.
    QWidget* windowForSheet() const;
    virtual void windowControllerWillLoad(WindowController*) { }
    virtual void windowControllerDidLoad(WindowController*) { }

    // ---- closing
    // Asks (a sheet "Do you want to save the changes…") when the document is
    // edited; decision(true) when it may close (saved or changes dropped).
    void canClose(std::function<void(bool shouldClose)> decision);
    // A window of this document may not close while this is true.
    virtual bool isBusy() const { return false; }
    bool windowShouldClose() const { return !m_saving && !isBusy(); }
    // Closes the windows and leaves the document controller; deleted later.
    virtual void close();
    bool isClosing() const { return m_closing; }
    // True from the start of the destruction of the most derived document on:
    // the windows this base takes down last outlive the derived part, and ask
    // here (through a pointer to this base) before they touch it.
    bool isBeingDestroyed() const { return m_beingDestroyed; }

    // ---- errors
    void presentError(const Error& error, std::function<void()> onEnd = {});

    bool validateUserInterfaceItem(UserInterfaceItem& item) override;

public slots:
    // Commands of the File menu.
    void saveDocument(QObject* sender = nullptr);
    void saveDocumentAs(QObject* sender = nullptr);
    void saveDocumentTo(QObject* sender = nullptr);
    void revertDocumentToSaved(QObject* sender = nullptr);

signals:
    void fileUrlChanged(const QUrl& url);
    void fileTypeChanged(const QString& type);
    void displayNameChanged();
    void editedChanged(bool edited);
    void savingChanged(bool saving);
    void willClose();

protected:
    // Called on the main thread before a write starts (ends field editing, for example).
    virtual void willSave() { }
    // Adds accessories and the like before the panel shows; false cancels.
    virtual bool prepareSavePanel(SavePanel* panel);
    virtual Error willPresentError(const Error& error) { return error; }
    // What a save the user started would lose by replacing the file at url
    // (asked on the main thread before anything is written). A question with
    // a message is put to them, with its agree button and Cancel; their yes
    // goes to agreeToReplace and the save goes on. Saves nobody can be asked
    // about (a script's) go on unasked, and writeToUrl decides.
    struct ReplaceQuestion
    {
        QString message;
        QString informative;
        QString agree;
    };
    virtual ReplaceQuestion replaceQuestion(const QUrl&) const { return {}; }
    virtual void agreeToReplace(const QUrl&) { }
    // The file a write under way will replace: writeToUrl is handed a
    // temporary file beside it. Read on the thread that writes.
    QUrl savingTargetUrl() const { return m_savingTarget; }
    // Called first by the destructor of a derived document that its windows
    // may ask while they go.
    void beginDestruction() { m_beingDestroyed = true; }

private:
    // Writes into a temporary file beside url and moves it over url.
    bool writeSafelyToUrl(const QUrl& url, const QString& type, Error* error);
    // The save once the user was asked what it would lose: asks about a
    // read-only file, then writes.
    void saveAfterQuestion(const QUrl& url, const QString& type, SaveOperation operation,
        SaveCompletion completion, bool presentErrors);
    // Puts the question to the user as a sheet: their yes calls agreed
    // (unless a save began meanwhile), anything else ends the save.
    void askBeforeSaving(
        const ReplaceQuestion& question, const SaveCompletion& completion, std::function<void()> agreed);
    // The save once its target may be written.
    void writeToUrlNow(const QUrl& url, const QString& type, SaveOperation operation,
        SaveCompletion completion, bool presentErrors);
    void finishSave(bool ok, const Error& error, const QUrl& url, const QString& type,
        SaveOperation operation, int startCount, SaveCompletion completion, bool presentErrors = true);
    void setSaving(bool saving);
    // What the file at url (after its links) is now; invalid for a folder.
    static FileFingerprint fingerprintOf(const QUrl& url);
    // Whether url names the document's own file and another program
    // replaced or changed that file since it was read or saved here.
    bool changedSinceRead(const QUrl& url) const;

    QUrl m_fileUrl;
    QString m_fileType;
    QString m_displayName;
    int m_untitledNumber = 0;
    UndoManager* m_undoManager = nullptr;
    ChangeCounter* m_changes = nullptr;
    QList<QPointer<WindowController>> m_windowControllers;
    bool m_saving = false;
    // The document's file as read or last saved here, and as just written
    // by the save under way.
    FileFingerprint m_readFile;
    FileFingerprint m_writtenFile;
    bool m_closing = false;
    bool m_asking = false;
    bool m_beingDestroyed = false;
    Error m_lastSaveError;
    QUrl m_savingTarget;
};

} // namespace plat
