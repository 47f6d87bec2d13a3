/*
 * Wraps a file dialog that the panel owns and runs as a sheet. Settings are passed straight to the
 * dialog, accepted paths go to acceptPaths() through a hook, and the end of the sheet is reported
 * first by the ended signal and then by the caller's callback.
 */
#include "platform/ui/FilePanel.h"

#include "platform/ui/Sheet.h"

#include <QDir>
#include <QFileInfo>

namespace plat {

namespace {
// One folder for all panels, read only in the constructor, so changing it affects just the panels
// made later.
QString& defaultFolder()
{
    static QString folder;
    return folder;
}
} // namespace

FilePanel::FilePanel(QFileDialog::AcceptMode mode, QObject* parent)
    : QObject(parent)
    , m_dialog(new FilePanelDialog)
{
    m_dialog->setAcceptMode(mode);
    m_dialog->setAcceptHook([this](const QStringList& paths) { return acceptPaths(paths); });
    // A dialog that starts in the working directory had no folder of its
    // own to go back to.
    const QString fallback = defaultFolder();
    // Canonical paths are compared so that two spellings of the working directory count as equal.
    // A default folder that no longer exists is ignored.
    if (!fallback.isEmpty() && QFileInfo(fallback).isDir()
        && QDir(m_dialog->directory()).canonicalPath() == QDir::current().canonicalPath())
        m_dialog->setDirectory(fallback);
}

void FilePanel::setDefaultDirectory(const QString& path)
{
    defaultFolder() = path;
}

QString FilePanel::defaultDirectory()
{
    return defaultFolder();
}

FilePanel::~FilePanel()
{
    if (m_dialog) {
        // The sheet is ended before its dialog is deleted.
        Sheet::end(m_dialog, Sheet::Cancel);
        delete m_dialog.data();
    }
}

void FilePanel::setTitle(const QString& title)
{
    m_dialog->setWindowTitle(title);
}

void FilePanel::setPrompt(const QString& prompt)
{
    m_dialog->setLabelText(QFileDialog::Accept, prompt);
}

void FilePanel::setMessage(const QString& message)
{
    m_dialog->setMessage(message);
}

void FilePanel::setDirectory(const QString& path)
{
    m_dialog->setDirectory(path);
}

void FilePanel::setAccessoryView(QWidget* accessory)
{
    m_dialog->setAccessory(accessory);
}

QWidget* FilePanel::accessoryView() const
{
    return m_dialog->accessory();
}

void FilePanel::setValidator(std::function<bool(const QString& path)> validator)
{
    m_validator = std::move(validator);
}

void FilePanel::beginSheet(QWidget* window, std::function<void(int result)> onEnd)
{
    // Clears the choice of an earlier run, so that it can't be taken for this one's.
    m_chosen.clear();
    prepareToBegin();
    QPointer<FilePanel> self(this);
    Sheet::begin(
        m_dialog, window,
        [self, onEnd = std::move(onEnd)](int code) {
            // Any code other than Accepted counts as a cancel, which also empties the choice.
            const int result = code == QDialog::Accepted ? Sheet::OK : Sheet::Cancel;
            if (self) {
                if (result != Sheet::OK)
                    self->m_chosen.clear();
                emit self->ended(result);
            }
            // Kept outside the test of self and using only captured values, because a slot of
            // ended may delete the panel.
            if (onEnd)
                onEnd(result);
        },
        Sheet::Ownership::Keep);
}

void FilePanel::cancel()
{
    m_dialog->reject();
}

} // namespace plat
