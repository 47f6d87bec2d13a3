// What a script run gives back, and the function that runs one: the
// program's launch and its service on the session bus run scripts through it
// without the JavaScript engine, which lives in the scripting module
// (pdf-varnel-scripting.so), opened at the first script.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>

// The error of a run that failed without a number of its own (an uncaught
// throw), and of a script sent while another one runs, told so.
inline constexpr int kVRL_ScriptGenericError = -2700;
inline constexpr const char* kVRL_ScriptBusyMessage
    = "Another script is running: send this one when it has ended.";
// The error of a run whose files (those it was sent with) cannot be opened.
inline constexpr int kVRL_ScriptCannotOpenError = -43;

struct VRL_ScriptResult
{
    bool ok = false;
    QString json; // the result (ok)
    int errorNumber = 0; // the failure (not ok)
    QString errorMessage;
};

// Runs the source (a whole script: its last expression is the result) under
// the file name its messages give.
using VRL_ScriptRunner = std::function<VRL_ScriptResult(const QString& source, const QString& fileName)>;
// Stops the script running (true; callable from any thread: its run fails as
// stopped), or lets the next run start afresh (false, on the main thread).
using VRL_ScriptInterrupter = std::function<void(bool stop)>;

// The files a script is sent with are its first documents: while it runs,
// each of their documents carries its place among them (1, 2, ...) under
// this property, and the script's app.documents lists those first, in that
// order, then the program's others in the order they were opened.
inline constexpr const char* kVRL_ScriptFilePlaceProperty = "varnelScriptFilePlace";

// How long a script may run, in seconds, before it is stopped: the
// environment's VARNEL_SCRIPT_TIME_LIMIT when set (0: without limit), else
// the application's property of this name when it has one (a batch run
// without windows sets 0: its user stops it), else the default.
inline constexpr const char* kVRL_ScriptTimeLimitProperty = "varnelScriptTimeLimit";
inline constexpr int kVRL_ScriptDefaultTimeLimit = 600;
// The limit in seconds by these rules (0: none).
inline double VRL_scriptTimeLimitSeconds()
{
    bool ok = false;
    const double given = qEnvironmentVariable("VARNEL_SCRIPT_TIME_LIMIT").toDouble(&ok);
    if (ok)
        return given > 0 && std::isfinite(given) ? given : 0;
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant set = app->property(kVRL_ScriptTimeLimitProperty);
        if (set.isValid())
            return std::max(set.toDouble(), 0.0);
    }
    return kVRL_ScriptDefaultTimeLimit;
}
