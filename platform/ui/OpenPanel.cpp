#include "platform/ui/OpenPanel.h"

#include "platform/ui/FilePanelDialog.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include <QFileInfo>
#include <QLineEdit>

namespace plat {

OpenPanel::OpenPanel(QObject* parent)
    : QObject(parent)
    , dialog_(new FilePanelDialog)
{
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setAcceptHook([this](const QStringList& paths) { return acceptPaths(paths); });
    updateMode();
}

OpenPanel::~OpenPanel()
{
    if (dialog_) {
        Sheet::end(dialog_, Sheet::Cancel);
        delete dialog_.data();
    }
}

void OpenPanel::setTitle(const QString& title)
{
    dialog_->setWindowTitle(title);
}

void OpenPanel::setPrompt(const QString& prompt)
{
    dialog_->setLabelText(QFileDialog::Accept, prompt);
}

void OpenPanel::setMessage(const QString& message)
{
    dialog_->setMessage(message);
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

void OpenPanel::setDirectory(const QString& path)
{
    dialog_->setDirectory(path);
}

void OpenPanel::setAccessoryView(QWidget* accessory)
{
    dialog_->setAccessory(accessory);
}

QWidget* OpenPanel::accessoryView() const
{
    return dialog_->accessory();
}

void OpenPanel::setValidator(std::function<bool(const QString& path)> validator)
{
    validator_ = std::move(validator);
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
        if (validator_ && !validator_(p))
            return false;
    }
    chosen_ = paths;
    return true;
}

void OpenPanel::beginSheet(QWidget* window, std::function<void(int result)> onEnd)
{
    chosen_.clear();
    QPointer<OpenPanel> self(this);
    Sheet::begin(
        dialog_, window,
        [self, onEnd = std::move(onEnd)](int code) {
            const int result = code == QDialog::Accepted ? Sheet::OK : Sheet::Cancel;
            if (self) {
                if (result != Sheet::OK)
                    self->chosen_.clear();
                emit self->ended(result);
            }
            if (onEnd)
                onEnd(result);
        },
        Sheet::Ownership::Keep);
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

void OpenPanel::cancel()
{
    dialog_->reject();
}

} // namespace plat
