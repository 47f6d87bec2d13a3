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
// stopped with kOutOfMemory.
//
// The texts of failed property reads and writes that are not errors of their
// own (outline items) are kept as the script's `app.lastError`.
#pragma once

#include "scripting/ScriptResult.h"

#include <QJSEngine>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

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
    // The engine's value of a new script object (owned by the script).
    QJSValue wrap(QObject* object);

    // Error numbers of the script objects.
    static constexpr int kNoSuchObject = -1728;
    static constexpr int kMissingProperty = 5;
    static constexpr int kInvalidArgument = 6;
    // The script was stopped before its end (as a user's cancel).
    static constexpr int kStopped = -128;
    // The script's engine outgrew the memory bound.
    static constexpr int kOutOfMemory = -108;
    // Any other uncaught throw.
    static constexpr int kGenericScriptError = -2700;

    // How much a script's run may grow the program, in bytes: the
    // environment's VARNEL_SCRIPT_MEMORY_MB, else 2 GiB.
    static qint64 memoryBound();

private:
    void makeEngine();
    void dropEngine();

    std::unique_ptr<QJSEngine> m_js;
    // Guards m_js against the interrupt of other threads.
    std::mutex m_jsMutex;
    QJSValue m_elements;
    QJSValue m_toJson;
    DocumentSource m_documentSource;
    QString m_lastError;
    bool m_running = false;
};
