#include "platform/ui/FilePanel.h"

#include "platform/ui/Sheet.h"

namespace plat {

FilePanel::FilePanel(QFileDialog::AcceptMode mode, QObject* parent)
    : QObject(parent)
    , dialog_(new FilePanelDialog)
{
    dialog_->setAcceptMode(mode);
    dialog_->setAcceptHook([this](const QStringList& paths) { return acceptPaths(paths); });
}

FilePanel::~FilePanel()
{
    if (dialog_) {
        Sheet::end(dialog_, Sheet::Cancel);
        delete dialog_.data();
    }
}

void FilePanel::setTitle(const QString& title)
{
    dialog_->setWindowTitle(title);
}

void FilePanel::setPrompt(const QString& prompt)
{
    dialog_->setLabelText(QFileDialog::Accept, prompt);
}

void FilePanel::setMessage(const QString& message)
{
    dialog_->setMessage(message);
}

void FilePanel::setDirectory(const QString& path)
{
    dialog_->setDirectory(path);
}

void FilePanel::setAccessoryView(QWidget* accessory)
{
    dialog_->setAccessory(accessory);
}

QWidget* FilePanel::accessoryView() const
{
    return dialog_->accessory();
}

void FilePanel::setValidator(std::function<bool(const QString& path)> validator)
{
    validator_ = std::move(validator);
}

void FilePanel::beginSheet(QWidget* window, std::function<void(int result)> onEnd)
{
    chosen_.clear();
    prepareToBegin();
    QPointer<FilePanel> self(this);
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

void FilePanel::cancel()
{
    dialog_->reject();
}

} // namespace plat
