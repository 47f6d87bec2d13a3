// The program's hooks into the application's life: launch steps, files handed
// over, untitled documents, termination. It is also the last responder of every
// responder chain, so its public slots are commands.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace plat {

class ApplicationDelegate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void applicationWillFinishLaunching() { }
    virtual void applicationDidFinishLaunching() { }
    // Whether an untitled document opens when the program starts without
    // files or is reopened with no window (default yes).
    virtual bool applicationShouldOpenUntitledFile() { return true; }
    // A file handed over on the command line or by a later start; the default
    // opens it through the shared document controller. True when accepted.
    virtual bool applicationOpenFile(const QString& path);
    // Asked before quitting; the default closes every document, asking about
    // unsaved changes, and quits when all have closed.
    virtual void applicationShouldTerminate(std::function<void(bool terminate)> reply);
    virtual void applicationWillTerminate() { }
};

} // namespace plat
