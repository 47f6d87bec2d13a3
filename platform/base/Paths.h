// Folders of the program, on XDG locations (QStandardPaths).
#pragma once

#include <QString>

namespace plat {

class Paths
{
public:
    // The folder that callers append the application's own folder name to
    // (GenericDataLocation, ~/.local/share). Not created here.
    static QString applicationSupport();

    // The user-defaults file (AppConfigLocation/"preferences.plist"). Its
    // folder is not created here.
    static QString preferencesFile();

    // A private folder for this process, mode 0700, made on first use under
    // the system temporary folder and removed with its contents at exit.
    // Empty when it could not be made (the reason is logged).
    static QString privateTemp();
    // Removes the private folder now, for a process that ends without its
    // static objects being taken down. A later privateTemp() makes a new one.
    static void removePrivateTemp();

    // A sub-folder of privateTemp() (e.g. "com.Ostrelle.PDFVarnel"), made
    // with mode 0700 when missing. Names are relative; absolute names and ".."
    // are refused (empty result).
    static QString tempFolder(const QString& name);
    // Deletes the sub-folder with its contents and makes it again, empty.
    static QString resetTempFolder(const QString& name);
    // A path for a file inside privateTemp() (not created). Empty for a bad name.
    static QString tempFilePath(const QString& name);

    // The folder of the shipped resources: $VARNEL_RESOURCE_DIR, else
    // "resources" beside or above the executable, else the source tree's.
    static QString resourceDir();
    // A resource's path, or empty when it does not exist.
    static QString resource(const QString& relativePath);
};

} // namespace plat
