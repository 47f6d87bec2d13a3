// The program's scripting service on the session bus: "com.ostrelle.PDFVarnel"
// at the path "/Scripting" answers RunScript(source) with a JSON text:
// {"ok": true, "result": <the result>} or {"ok": false, "number": <error
// number>, "message": <text>}; RunScriptOnFiles(source, files) opens the
// files first. Only callers of the same user are served.
//
// The calls are taken on a thread of the service's own, so that the service
// answers while a script keeps the main thread busy: a script sent while
// another runs fails at once (kBusy); any other runs on the main thread and
// is answered when it ends.
#pragma once

#include "scripting/ScriptClient.h"
#include "scripting/ScriptResult.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

inline constexpr const char* kVRL_ScriptServiceName = "com.ostrelle.PDFVarnel";
inline constexpr const char* kVRL_ScriptServicePath = "/Scripting";
inline constexpr const char* kVRL_ScriptServiceInterface = "com.ostrelle.PDFVarnel.Scripting";

class QDBusConnection;

class VRL_ScriptService : public QObject
{
    Q_OBJECT

public:
    // Scripts sent run through runner (on the main thread, one at a time).
    // With an interrupter, a script whose sender leaves the bus while it runs
    // (the user stopped the client, or it gave up waiting) is stopped.
    explicit VRL_ScriptService(
        VRL_ScriptRunner runner, VRL_ScriptInterrupter interrupter = {}, QObject* parent = nullptr);
    ~VRL_ScriptService() override;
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
    static constexpr int kCannotOpen = VRL_ScriptClient::kFileCannotBeOpened;
    // A script sent while another one runs.
    static constexpr int kBusy = kVRL_ScriptGenericError;

    // Whether a script of the program runs: the service's, or one the
    // program runs itself (beginScript true when none did and one now does;
    // any thread).
    static bool beginScript();
    static void endScript();

    // Runs a script sent over the bus (the main thread): the files (absolute
    // paths) are opened first as the program opens a file handed to it (a
    // file open already is used as it is); a file that cannot be opened, or
    // one a password keeps shut, fails the script, which then does not run.
    // The sender (a bus name; empty: not sent over the bus) is watched.
    QString runSent(
        const QString& source, const QStringList& files, const QDBusConnection* bus, const QString& sender);

private:
    VRL_ScriptRunner m_runner;
    VRL_ScriptInterrupter m_interrupter;
    struct Front;
    std::unique_ptr<Front> m_front;
};
