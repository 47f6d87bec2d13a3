// The non-native QFileDialog behind SavePanel and OpenPanel: it hosts an
// accessory and a message below the file view, lets a hook refuse the chosen
// path (the dialog then stays open), and can accept folders with given
// extensions as documents (packages) instead of entering them.
#pragma once

#include <QFileDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;

namespace plat {

class FilePanelDialog : public QFileDialog
{
public:
    explicit FilePanelDialog(QWidget* parent = nullptr);

    // Called with the chosen paths before the dialog closes with Accepted;
    // false keeps it open.
    void setAcceptHook(std::function<bool(const QStringList& paths)> hook) { m_acceptHook = std::move(hook); }
    // Folders whose extension (case-sensitive) is listed are chosen like files.
    void setPackageExtensions(const QStringList& extensions) { m_packageExtensions = extensions; }
    const QStringList& packageExtensions() const { return m_packageExtensions; }
    bool isPackage(const QString& path) const;

    void setMessage(const QString& text);
    QString message() const;
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return m_accessory; }

    // The paths chosen when the dialog was accepted.
    QStringList chosenPaths() const { return m_chosen; }

    // The name field of the dialog (save mode), found among its children.
    QLineEdit* nameField() const;

    void accept() override;
    void done(int result) override;

private:
    void placeExtras();

    std::function<bool(const QStringList&)> m_acceptHook;
    QStringList m_packageExtensions;
    QStringList m_chosen;
    QLabel* m_message = nullptr;
    QWidget* m_accessory = nullptr;
    bool m_bypassing = false;
};

} // namespace plat
