// Runs scripts on the main thread in a JavaScript engine whose global `app`
// is the application object (its documents, their pages, drawing objects,
// annotations, outlines and canvas). A script's result comes back as JSON
// (objects of the program by their specifier text); a failure as an error
// number and message. Errors a script raises itself keep their own `number`
// when they have one.
//
// Each run has a JavaScript engine of its own, made when it starts and
// dropped when it ends: nothing a script defines or redefines (globals,
// JSON.stringify) reaches the next one, and what it allocated is given back.
// A run whose engine grows the program by more than the memory bound is
// stopped with kOutOfMemory, one that runs past the time limit with
// kTimedOut: a command that waits (a save, a deskew, text recognition)
// stops waiting, and the script stops there.
//
// One object of the program answers one script object for the whole run
// (a page read twice is the same object, `===` to itself), so that the
// script and the engine's own loops (JSON.stringify) see the cycles from
// an annotation to its action and back. Failures name the objects by the
// expressions that name them, and the line of the script they came from.
//
// The texts of failed property reads and writes that are not errors of their
// own (outline items) are kept as the script's `app.lastError`.
#pragma once

#include "scripting/ScriptResult.h"

#include <QHash>
#include <QJSEngine>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class PDFVarnelDocument;

class VRL_ScriptEngine : public QObject
{
    Q_OBJECT

public:
    using Result = VRL_ScriptResult;

    explicit VRL_ScriptEngine(QObject* parent = nullptr);
    ~VRL_ScriptEngine() override;

    // Runs the source (a whole script: its last expression is the result).
    Result run(const QString& source, const QString& fileName = QStringLiteral("script"));
    // Stops the running script where it stands (callable from any thread);
    // its run fails with kStopped. The next run starts afresh.
    void interrupt();

    // The open documents a script sees: those of the files it was sent with
    // first (kVRL_ScriptFilePlaceProperty), then the others in the document
    // controller's order (the order they were opened); tests may give their own.
    using DocumentSource = std::function<QList<PDFVarnelDocument*>()>;
    void setDocumentSource(DocumentSource source);
    QList<PDFVarnelDocument*> documents() const;

    // The engine of the running script (made on demand outside a run).
    QJSEngine& jsEngine();
    QString lastError() const { return m_lastError; }
    void setLastError(const QString& text) { m_lastError = text; }

    // Throws a script error with the number and message into the running script.
    void raise(int number, const QString& message);
    // The prelude's element list for an owner and key.
    QJSValue elementList(const QJSValue& owner, const QString& key);
    // The engine's value of a new script object (owned by the script); the
    // value of the object already made for the same thing of the program,
    // when the run has one (the new object is then deleted).
    QJSValue wrap(QObject* object);

    // Error numbers of the script objects.
    static constexpr int kNoSuchObject = -1728;
    static constexpr int kMissingProperty = 5;
    static constexpr int kInvalidArgument = 6;
    // The script was stopped before its end (as a user's cancel).
    static constexpr int kStopped = -128;
    // The script's engine outgrew the memory bound.
    static constexpr int kOutOfMemory = -108;
    // The script ran longer than scripts may.
    static constexpr int kTimedOut = -1712;
    // Any other uncaught throw.
    static constexpr int kGenericScriptError = kVRL_ScriptGenericError;

    // How much a script's run may grow the program, in bytes: the
    // environment's VARNEL_SCRIPT_MEMORY_MB, else 2 GiB.
    static qint64 memoryBound();
    // How long a script may run (zero: without limit); see
    // VRL_scriptTimeLimitSeconds.
    static std::chrono::milliseconds timeLimit();

private:
    void makeEngine();
    void dropEngine();
    // The message with every object of the program it shows by its class
    // and address ("VRL_ScriptPage(0x…)", the engine's own messages) named
    // by its specifier, or by its class as scripts know it.
    QString namingObjects(const QString& message) const;
    // The failure of the value thrown out of the run.
    void describeFailure(const QJSValue& value, const QStringList& trace, Result& result);

    std::unique_ptr<QJSEngine> m_js;
    // Guards m_js against the interrupt of other threads.
    std::mutex m_jsMutex;
    QJSValue m_elements;
    QJSValue m_toJson;
    QJSValue m_mark;
    DocumentSource m_documentSource;
    QString m_lastError;
    bool m_running = false;
    // The script objects of this run by what they stand for (their class
    // and the thing of the program); entries of objects the engine has
    // collected are dropped now and then.
    QHash<std::pair<const QMetaObject*, const void*>, QPointer<QObject>> m_wrappers;
    qsizetype m_pruneAt = 1024;
    // Counts the runs: a stop asked for during one run does not reach the next.
    std::atomic<quint64> m_runNumber { 0 };
};
