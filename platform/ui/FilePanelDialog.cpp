/*
 * Extends Qt's own file dialog so that a choice passes through one gate before the dialog closes.
 * accept() decides whether packages are chosen here or Qt's usual handling runs, and both routes
 * arrive in done(), which records the paths and asks the hook. The message label is made once and
 * hidden while its text is empty. The message and the accessory are laid out again together at the
 * bottom of the dialog's grid.
 */
#include "platform/ui/FilePanelDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace plat {

FilePanelDialog::FilePanelDialog(QWidget* parent)
    : QFileDialog(parent)
{
    // Only Qt's own dialog can host extra widgets and refuse a choice; our
    // confirmations are sheets, never nested event loops.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    placeExtras();
}

bool FilePanelDialog::isPackage(const QString& path) const
{
    const QFileInfo info(path);
    return info.isDir() && m_packageExtensions.contains(info.suffix());
}

void FilePanelDialog::setMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

QString FilePanelDialog::message() const
{
    return m_message->text();
}

void FilePanelDialog::setAccessory(QWidget* accessory)
{
    if (m_accessory == accessory)
        return;
    if (m_accessory) {
        layout()->removeWidget(m_accessory);
        m_accessory->hide();
        m_accessory->setParent(nullptr);
    }
    m_accessory = accessory;
    if (m_accessory) {
        m_accessory->setParent(this);
        placeExtras();
        m_accessory->show();
    }
}

void FilePanelDialog::placeExtras()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    grid->removeWidget(m_message);
    if (m_accessory)
        grid->removeWidget(m_accessory);
    // Counted after the removals, but a grid's row count does not shrink, so the extras land below
    // the rows in use and cannot overlap Qt's own controls.
    const int columns = grid->columnCount();
    int row = grid->rowCount();
    grid->addWidget(m_message, row++, 0, 1, columns);
    if (m_accessory)
        grid->addWidget(m_accessory, row, 0, 1, columns);
}

QLineEdit* FilePanelDialog::nameField() const
{
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void FilePanelDialog::accept()
{
    const QStringList files = selectedFiles();
    bool packages = !files.isEmpty();
    for (const QString& f : files) {
        // A plain file may go along with a package: a package and a text file pass together, while
        // a package and an ordinary folder go to Qt's handling.
        if (!isPackage(f) && !(QFileInfo(f).isFile() && fileMode() != QFileDialog::Directory)) {
            packages = false;
            break;
        }
    }
    bool anyPackage = false;
    for (const QString& f : files)
        anyPackage = anyPackage || isPackage(f);
    if (packages && anyPackage && acceptMode() == QFileDialog::AcceptOpen) {
        // A package is a document: choose it instead of entering it.
        m_chosen = files;
        // QDialog::accept() calls done(), which must keep the list stored above instead of asking
        // the dialog for its selection again.
        m_bypassing = true;
        QDialog::accept();
        m_bypassing = false;
        return;
    }
    QFileDialog::accept();
}

void FilePanelDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!m_bypassing)
            m_chosen = selectedFiles();
        // Returning before the base call is what keeps the dialog open. A cancelled dialog skips
        // the hook.
        if (m_acceptHook && !m_acceptHook(m_chosen)) {
            m_chosen.clear();
            return;
        }
    }
    QFileDialog::done(result);
}

} // namespace plat
