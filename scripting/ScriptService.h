// The program's scripting service on the session bus: "com.ostrelle.PDFVarnel"
// at the path "/Scripting" answers RunScript(source) with a JSON text:
// {"ok": true, "result": <the result>} or {"ok": false, "number": <error
// number>, "message": <text>}; RunScriptOnFiles(source, files) opens the
// files first. Only callers of the same user are served.
#pragma once

#include "scripting/ScriptResult.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

inline constexpr const char* kVRL_ScriptServiceName = "com.ostrelle.PDFVarnel";
inline constexpr const char* kVRL_ScriptServicePath = "/Scripting";
inline constexpr const char* kVRL_ScriptServiceInterface = "com.ostrelle.PDFVarnel.Scripting";

class VRL_ScriptService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.ostrelle.PDFVarnel.Scripting")

public:
    // Scripts sent run through runner (on the main thread, as they come).
    // With an interrupter, a script whose sender leaves the bus while it runs
    // (the user stopped the client, or it gave up waiting) is stopped.
    explicit VRL_ScriptService(
        VRL_ScriptRunner runner, VRL_ScriptInterrupter interrupter = {}, QObject* parent = nullptr);
    // Registers the service on the session bus; false (and the reason) when
    // there is no bus or another program holds the name.
    bool registerOnSessionBus(QString* reason = nullptr);

    // The reply text of a run, as the bus sends it.
    static QString replyFor(const VRL_ScriptResult& result);
    // The same, with a result larger than the bus carries turned into the
    // error kResultTooLarge.
    static QString boundedReply(VRL_ScriptResult result);
    static constexpr qint64 kMaxResultBytes = 32 * 1024 * 1024;
    static constexpr int kResultTooLarge = -2701;
    // A file a script was sent with cannot be opened.
    static constexpr int kCannotOpen = -43;

public slots:
    QString RunScript(const QString& source);
    // The same once the files (absolute paths) are open in windows of the
    // program, opened as the program opens a file handed to it (a file open
    // already is used as it is); a file that cannot be opened fails the
    // script, which then does not run.
    QString RunScriptOnFiles(const QString& source, const QStringList& files);

private:
    bool callerIsThisUser();
    QString runFromBus(const QString& source);

    VRL_ScriptRunner m_runner;
    VRL_ScriptInterrupter m_interrupter;
};
