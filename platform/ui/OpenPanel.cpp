/*
 * Sets up the file dialog for opening and decides which paths may be chosen. The setters for
 * files, directories and multiple selection store a flag and call updateMode, which derives the
 * dialog's mode from all three. acceptPaths tests paths against the same flags and the allowed
 * types, and keeps them for urls() when all pass.
 */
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
    m_allowedTypes = types;
    QStringList patterns;
    for (const QString& t : types) {
        for (const QString& e : SavePanel::extensionsForType(t))
            patterns << QStringLiteral("*.") + e;
    }
    for (const QString& e : m_dialog->packageExtensions())
        patterns << QStringLiteral("*.") + e;
    // The patterns are joined into one filter, such as "*.png *.jpg", so files of all the types
    // show together.
    m_dialog->setNameFilters(patterns.isEmpty() ? QStringList() : QStringList { patterns.join(' ') });
}

void OpenPanel::setPackageExtensions(const QStringList& extensions)
{
    m_dialog->setPackageExtensions(extensions);
    // The name filter also contains the package extensions, so it is rebuilt from the remembered
    // types.
    setAllowedFileTypes(m_allowedTypes);
}

void OpenPanel::setCanChooseFiles(bool on)
{
    m_chooseFiles = on;
    updateMode();
}

void OpenPanel::setCanChooseDirectories(bool on)
{
    m_chooseDirectories = on;
    updateMode();
}

void OpenPanel::setAllowsMultipleSelection(bool on)
{
    m_multiple = on;
    updateMode();
}

void OpenPanel::updateMode()
{
    // When both files and directories are allowed the dialog stays in a file mode; acceptPaths
    // still admits a directory then.
    if (!m_chooseFiles && m_chooseDirectories) {
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        m_dialog->setOption(QFileDialog::ShowDirsOnly, false);
        m_dialog->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
}

QList<QUrl> OpenPanel::urls() const
{
    QList<QUrl> out;
    for (const QString& p : m_chosen)
        out.append(QUrl::fromLocalFile(p));
    return out;
}

bool OpenPanel::acceptPaths(const QStringList& paths)
{
    if (paths.isEmpty() || (!m_multiple && paths.size() > 1))
        return false;
    const QStringList exts = [this] {
        QStringList e;
        for (const QString& t : m_allowedTypes)
            e += SavePanel::extensionsForType(t);
        return e;
    }();
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (!info.exists())
            return false;
        // A package directory counts as a file: it needs m_chooseFiles rather than
        // m_chooseDirectories, and the suffix test below passes it by.
        const bool package = m_dialog->isPackage(p);
        if (info.isDir() && !package && !m_chooseDirectories)
            return false;
        if ((info.isFile() || package) && !m_chooseFiles)
            return false;
        if (info.isFile() && !exts.isEmpty() && !exts.contains(info.suffix(), Qt::CaseInsensitive))
            return false;
        if (!validates(p))
            return false;
    }
    // Reached only when every path has passed, so a refusal leaves the earlier choice untouched.
    m_chosen = paths;
    return true;
}

void OpenPanel::choose(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
    if (paths.size() == 1) {
        m_dialog->selectFile(QFileInfo(paths.first()).fileName());
    } else {
        // The folder comes from the first path and the rest give only their names, so all paths
        // must share one folder. QFileDialog reads several names from its field in the form
        // "a.txt" "b.txt".
        QStringList quoted;
        for (const QString& p : paths)
            quoted << '"' + QFileInfo(p).fileName() + '"';
        if (QLineEdit* field = m_dialog->nameField())
            field->setText(quoted.join(' '));
    }
}

void OpenPanel::open()
{
    m_dialog->accept();
}

} // namespace plat
