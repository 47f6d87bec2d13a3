#include "platform/ui/OpenPanel.h"

#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/SavePanel.h"

#include <QFileInfo>
#include <QLineEdit>

namespace plat {

OpenPanel::OpenPanel(QObject* parent)
    : FilePanel(QFileDialog::AcceptOpen, parent)
{
    updateMode();
}

void OpenPanel::setAllowedFileTypes(const QStringList& types)
{
    allowedTypes_ = types;
    QStringList patterns;
    for (const QString& t : types) {
        for (const QString& e : SavePanel::extensionsForType(t))
            patterns << QStringLiteral("*.") + e;
    }
    for (const QString& e : dialog_->packageExtensions())
        patterns << QStringLiteral("*.") + e;
    dialog_->setNameFilters(patterns.isEmpty() ? QStringList() : QStringList { patterns.join(' ') });
}

void OpenPanel::setPackageExtensions(const QStringList& extensions)
{
    dialog_->setPackageExtensions(extensions);
    setAllowedFileTypes(allowedTypes_);
}

void OpenPanel::setCanChooseFiles(bool on)
{
    chooseFiles_ = on;
    updateMode();
}

void OpenPanel::setCanChooseDirectories(bool on)
{
    chooseDirectories_ = on;
    updateMode();
}

void OpenPanel::setAllowsMultipleSelection(bool on)
{
    multiple_ = on;
    updateMode();
}

void OpenPanel::updateMode()
{
    if (!chooseFiles_ && chooseDirectories_) {
        dialog_->setFileMode(QFileDialog::Directory);
        dialog_->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog_->setOption(QFileDialog::ShowDirsOnly, false);
        dialog_->setFileMode(multiple_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
}

QList<QUrl> OpenPanel::urls() const
{
    QList<QUrl> out;
    for (const QString& p : chosen_)
        out.append(QUrl::fromLocalFile(p));
    return out;
}

bool OpenPanel::acceptPaths(const QStringList& paths)
{
    if (paths.isEmpty() || (!multiple_ && paths.size() > 1))
        return false;
    const QStringList exts = [this] {
        QStringList e;
        for (const QString& t : allowedTypes_)
            e += SavePanel::extensionsForType(t);
        return e;
    }();
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (!info.exists())
            return false;
        const bool package = dialog_->isPackage(p);
        if (info.isDir() && !package && !chooseDirectories_)
            return false;
        if ((info.isFile() || package) && !chooseFiles_)
            return false;
        if (info.isFile() && !exts.isEmpty() && !exts.contains(info.suffix(), Qt::CaseInsensitive))
            return false;
        if (!validates(p))
            return false;
    }
    chosen_ = paths;
    return true;
}

void OpenPanel::choose(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    dialog_->setDirectory(QFileInfo(paths.first()).absolutePath());
    if (paths.size() == 1) {
        dialog_->selectFile(QFileInfo(paths.first()).fileName());
    } else {
        QStringList quoted;
        for (const QString& p : paths)
            quoted << '"' + QFileInfo(p).fileName() + '"';
        if (QLineEdit* field = dialog_->nameField())
            field->setText(quoted.join(' '));
    }
}

void OpenPanel::open()
{
    dialog_->accept();
}

} // namespace plat
