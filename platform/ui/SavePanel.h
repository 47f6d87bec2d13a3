// A save panel: Qt's non-native file dialog with an accessory widget, allowed
// file types, a validation hook and a name field that can be renamed while the
// panel is open; begun as a sheet on a window with a completion.
//
// Allowed types are type identifiers ("com.adobe.pdf") or bare extensions
// ("pdf"). Choosing an existing file asks, in a sheet on the panel, whether to
// replace it.
#pragma once

#include "platform/ui/FilePanelDialog.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace plat {



class SavePanel : public QObject
{
    Q_OBJECT
public:
    explicit SavePanel(QObject* parent = nullptr);
    ~SavePanel() override;

    void setTitle(const QString& title);
    // The text of the accept button ("Save", "Export").
    void setPrompt(const QString& prompt);
    void setMessage(const QString& message);
    void setNameFieldLabel(const QString& label);

    // Narrows the types offered; while the panel is open, a name whose
    // extension is no longer allowed gets the first allowed extension.
    void setAllowedFileTypes(const QStringList& types);
    QStringList allowedFileTypes() const { return allowedTypes_; }
    // The extensions the allowed types stand for, first the preferred one.
    QStringList allowedExtensions() const;

    void setNameFieldStringValue(const QString& name);
    QString nameFieldStringValue() const;
    void setDirectory(const QString& path);
    QString directory() const;

    // The panel takes ownership of the accessory.
    void setAccessoryView(QWidget* accessory);
    QWidget* accessoryView() const;

    // Asked with the chosen path before the panel closes; false keeps it open
    // (the hook tells the user why, a beep for example).
    void setValidator(std::function<bool(const QString& path)> validator);

    // The chosen file once the panel ended with OK.
    QString filePath() const { return chosen_; }
    QUrl url() const { return chosen_.isEmpty() ? QUrl() : QUrl::fromLocalFile(chosen_); }

    // Shows the panel as a sheet on the window of `window` (application-modal
    // without one); onEnd runs once with Sheet::OK or Sheet::Cancel.
    void beginSheet(QWidget* window, std::function<void(int result)> onEnd);

    // What the user's Save and Cancel buttons do (tests drive the panel so).
    void save();
    void cancel();

    FilePanelDialog* dialog() const { return dialog_; }

    // The file-name extensions a type identifier stands for.
    static QStringList extensionsForType(const QString& type);

signals:
    void ended(int result);

private:
    bool acceptPath(const QStringList& paths);
    void applyTypes(bool renameField);

    QPointer<FilePanelDialog> dialog_;
    QStringList allowedTypes_;
    std::function<bool(const QString&)> validator_;
    QString chosen_;
    QString confirmedReplace_;
};

} // namespace plat
