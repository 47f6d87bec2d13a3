// The program's scripting service on the session bus: "com.ostrelle.PDFVarnel"
// at the path "/Scripting" answers RunScript(source) with a JSON text:
// {"ok": true, "result": <the result>} or {"ok": false, "number": <error
// number>, "message": <text>}. Only callers of the same user are served.
#pragma once

#include "scripting/ScriptResult.h"

#include <QDBusContext>
#include <QObject>
#include <QString>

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

public slots:
    QString RunScript(const QString& source);

private:
    VRL_ScriptRunner m_runner;
    VRL_ScriptInterrupter m_interrupter;
};
