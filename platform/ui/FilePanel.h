// What the open and save panels share: Qt's non-native file dialog with its
// title, prompt, message, folder, accessory and validation hook, begun as a
// sheet on a window with a completion.
#pragma once

#include "platform/ui/FilePanelDialog.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

namespace plat {

class FilePanel : public QObject
{
    Q_OBJECT
public:
    ~FilePanel() override;

    void setTitle(const QString& title);
    // The text of the accept button ("Open", "Save", "Export").
    void setPrompt(const QString& prompt);
    void setMessage(const QString& message);
    void setDirectory(const QString& path);
    // Where a panel opens when neither the code nor an earlier panel of the
    // session chose a folder (the window in front sets its file's folder).
    // The program's working directory stays as it was started.
    static void setDefaultDirectory(const QString& path);
    static QString defaultDirectory();
    // The panel takes ownership of the accessory.
    void setAccessoryView(QWidget* accessory);
    QWidget* accessoryView() const;
    // Asked with each chosen path before the panel closes; false keeps it
    // open (the hook tells the user why, a beep for example).
    void setValidator(std::function<bool(const QString& path)> validator);

    // Shows the panel as a sheet on the window of `window` (application-modal
    // without one); onEnd runs once with Sheet::OK or Sheet::Cancel.
    void beginSheet(QWidget* window, std::function<void(int result)> onEnd);
    // What the user's Cancel button does (tests drive the panel so).
    void cancel();

    FilePanelDialog* dialog() const { return m_dialog; }

signals:
    void ended(int result);

protected:
    FilePanel(QFileDialog::AcceptMode mode, QObject* parent);

    // The paths the user chose, before the dialog closes; false keeps it open.
    virtual bool acceptPaths(const QStringList& paths) = 0;
    // Further set-up each time the panel is begun.
    virtual void prepareToBegin() { }
    bool validates(const QString& path) const { return !m_validator || m_validator(path); }

    QPointer<FilePanelDialog> m_dialog;
    // The chosen paths once the panel ended with OK (cleared when it begins
    // and when it is cancelled).
    QStringList m_chosen;

private:
    std::function<bool(const QString&)> m_validator;
};

} // namespace plat
