// An open panel: Qt's non-native file dialog for files or folders, with an
// accessory, allowed types and a validation hook, begun as a sheet with a
// completion. Folders with one of the package extensions (".pdfd") are
// documents: they can be chosen like files, and still be browsed into.
#pragma once

#include <QList>
#include "platform/ui/FilePanelDialog.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace plat {



class OpenPanel : public QObject
{
    Q_OBJECT
public:
    explicit OpenPanel(QObject* parent = nullptr);
    ~OpenPanel() override;

    void setTitle(const QString& title);
    void setPrompt(const QString& prompt);
    void setMessage(const QString& message);

    // Type identifiers or bare extensions; empty allows every file.
    void setAllowedFileTypes(const QStringList& types);
    QStringList allowedFileTypes() const { return allowedTypes_; }
    // Folder extensions that make a folder a document (case-sensitive).
    void setPackageExtensions(const QStringList& extensions);

    void setCanChooseFiles(bool on);
    void setCanChooseDirectories(bool on);
    void setAllowsMultipleSelection(bool on);
    void setDirectory(const QString& path);
    void setAccessoryView(QWidget* accessory);
    QWidget* accessoryView() const;
    void setValidator(std::function<bool(const QString& path)> validator);

    QStringList filePaths() const { return chosen_; }
    QList<QUrl> urls() const;

    void beginSheet(QWidget* window, std::function<void(int result)> onEnd);
    // What the Open and Cancel buttons do, after selecting `paths` (tests).
    void choose(const QStringList& paths);
    void open();
    void cancel();

    FilePanelDialog* dialog() const { return dialog_; }

signals:
    void ended(int result);

private:
    void updateMode();
    bool acceptPaths(const QStringList& paths);

    QPointer<FilePanelDialog> dialog_;
    QStringList allowedTypes_;
    std::function<bool(const QString&)> validator_;
    QStringList chosen_;
    bool chooseFiles_ = true;
    bool chooseDirectories_ = false;
    bool multiple_ = false;
};

} // namespace plat
