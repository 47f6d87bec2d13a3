// An open panel: Qt's non-native file dialog for files or folders, with an
// accessory, allowed types and a validation hook, begun as a sheet with a
// completion. Folders with one of the package extensions (".pdfd") are
// documents: they can be chosen like files, and still be browsed into.
#pragma once

#include "platform/ui/FilePanel.h"
#include <QList>

#include <QStringList>
#include <QUrl>

namespace plat {

class OpenPanel : public FilePanel
{
    Q_OBJECT
public:
    explicit OpenPanel(QObject* parent = nullptr);

    // Type identifiers or bare extensions; empty allows every file.
    void setAllowedFileTypes(const QStringList& types);
    QStringList allowedFileTypes() const { return m_allowedTypes; }
    // Folder extensions that make a folder a document (case-sensitive).
    void setPackageExtensions(const QStringList& extensions);

    void setCanChooseFiles(bool on);
    void setCanChooseDirectories(bool on);
    void setAllowsMultipleSelection(bool on);

    QStringList filePaths() const { return m_chosen; }
    QList<QUrl> urls() const;

    // What the Open button does, after selecting `paths` (tests).
    void choose(const QStringList& paths);
    void open();

private:
    void updateMode();
    bool acceptPaths(const QStringList& paths) override;

    QStringList m_allowedTypes;
    bool m_chooseFiles = true;
    bool m_chooseDirectories = false;
    bool m_multiple = false;
};

} // namespace plat
