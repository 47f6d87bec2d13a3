// The application's launch sequence and the files handed to it.
//
// launch() runs, in this order: the delegate's applicationWillFinishLaunching;
// the files given on the command line (applicationOpenFile, once per file);
// applicationDidFinishLaunching; then, when no file was given and the delegate
// agrees, an untitled document. When another instance of the program already
// runs for this user, the files are handed to it instead and launch() returns
// false: this process should then exit.
//
// Files that a later start hands over arrive through the same
// applicationOpenFile, after launching has finished.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace plat {

class ApplicationDelegate;
class SingleInstance;

class Application : public QObject
{
    Q_OBJECT
public:
    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    static Application* instance();

    void setDelegate(ApplicationDelegate* delegate);
    ApplicationDelegate* delegate() const { return m_delegate; }

    // Hand-over to a running instance (on by default); the folder of its
    // socket can be set for tests.
    void setSingleInstanceEnabled(bool on) { m_singleInstance = on; }
    void setInstanceFolder(const QString& folder) { m_instanceFolder = folder; }

    // The files among the arguments (after the program's name): plain paths
    // and file: URLs, made absolute; options ("-x", "--x") are skipped, and
    // everything after "--" is a file.
    static QStringList filesFromArguments(const QStringList& arguments);

    bool launch(const QStringList& arguments);
    bool isLaunched() const { return m_launched; }

    // Hands files to the delegate (queued until launching has finished).
    void openFiles(const QStringList& paths);

public slots:
    // The Quit command: asks the delegate, then quits the event loop.
    void terminate(QObject* sender = nullptr);

signals:
    void didFinishLaunching();
    void willTerminate();

private:
    void receiveFiles(const QStringList& paths);

    QPointer<ApplicationDelegate> m_delegate;
    SingleInstance* m_instance = nullptr;
    bool m_singleInstance = true;
    QString m_instanceFolder;
    bool m_launched = false;
    bool m_terminating = false;
    QStringList m_pending;
};

} // namespace plat
