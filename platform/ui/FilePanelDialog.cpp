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
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setVisible(false);
    placeExtras();
}

bool FilePanelDialog::isPackage(const QString& path) const
{
    const QFileInfo info(path);
    return info.isDir() && packageExtensions_.contains(info.suffix());
}

void FilePanelDialog::setMessage(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

QString FilePanelDialog::message() const
{
    return message_->text();
}

void FilePanelDialog::setAccessory(QWidget* accessory)
{
    if (accessory_ == accessory)
        return;
    if (accessory_) {
        layout()->removeWidget(accessory_);
        accessory_->hide();
        accessory_->setParent(nullptr);
    }
    accessory_ = accessory;
    if (accessory_) {
        accessory_->setParent(this);
        placeExtras();
        accessory_->show();
    }
}

void FilePanelDialog::placeExtras()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    grid->removeWidget(message_);
    if (accessory_)
        grid->removeWidget(accessory_);
    const int columns = grid->columnCount();
    int row = grid->rowCount();
    grid->addWidget(message_, row++, 0, 1, columns);
    if (accessory_)
        grid->addWidget(accessory_, row, 0, 1, columns);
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
        chosen_ = files;
        bypassing_ = true;
        QDialog::accept();
        bypassing_ = false;
        return;
    }
    QFileDialog::accept();
}

void FilePanelDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!bypassing_)
            chosen_ = selectedFiles();
        if (acceptHook_ && !acceptHook_(chosen_)) {
            chosen_.clear();
            return;
        }
    }
    QFileDialog::done(result);
}

} // namespace plat
