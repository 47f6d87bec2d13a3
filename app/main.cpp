// PDF Varnel: program entry point. Runs the launch in the platform's order:
// the delegate's first launch step, the files given on the command line, the
// second launch step; then the event loop drives everything.
#include "app/AppDelegate.h"

#include "platform/base/Paths.h"
#include "platform/l10n/LanguageLoader.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PDF Varnel"));
    QApplication::setApplicationDisplayName(QStringLiteral("PDF Varnel"));
    QApplication::setApplicationVersion(QStringLiteral(PDF_VARNEL_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    const QStringList arguments = QApplication::arguments();
    plat::LanguageLoader::install(QStringLiteral("pdf-varnel"), plat::LanguageLoader::localeFromArguments(arguments),
                                  {plat::Paths::resourceDir() + QStringLiteral("/translations")});

    QStringList files;
    bool onlyFiles = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (!onlyFiles && a == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && a.startsWith(QLatin1Char('-'))) {
            if (a == QLatin1String("--lang"))
                ++i; // its value
            continue;
        }
        const QUrl url(a);
        files << QFileInfo(url.isLocalFile() ? url.toLocalFile() : a).absoluteFilePath();
    }

    VRL_AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    for (const QString& file : files)
        delegate.applicationOpenFile(file);
    delegate.applicationDidFinishLaunching();
    if (QMainWindow* window = delegate.applicationWindow())
        window->show();
    return QApplication::exec();
}
