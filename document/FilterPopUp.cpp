/*
 * Builds the list of filter files found on disk and keeps a combo box in step with it.
 * VRL_filterMenuItems turns the folders into a flat list whose first and last entries are fixed,
 * and the rest of the code relies on those two positions. The pop-up remembers the chosen path
 * rather than an index, because an index changes whenever the list is built again. A rebuild fills
 * the box with signals blocked, selects the remembered path and then renews the folder watches
 * that trigger the next rebuild.
 */
#include "document/FilterPopUp.h"
#include "document/DocumentStrings.h"

#include "platform/base/Paths.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Workspace.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QStandardItemModel>
#include <QUrl>

#include <algorithm>

namespace {

using VRL_DocumentStrings::text;

// Tests each part of the path below the filter folder, so "drafts/.old/a.qfilter" is hidden, while
// a root folder that itself lies under a dot directory is still read.
bool hiddenPath(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(
        parts.begin(), parts.end(), [](const QString& p) { return p.startsWith(QLatin1Char('.')); });
}

// The filters of a folder and its sub-folders, ordered by relative path.
QList<VRL_FilterMenuItem> filtersIn(const QString& folder, QSet<QString>& seen)
{
    QList<VRL_FilterMenuItem> items;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return items;
    const QDir root(folder);
    QStringList relatives;
    QDirIterator it(folder, { QStringLiteral("*.qfilter") }, QDir::Files | QDir::Readable | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        if (!hiddenPath(relative))
            relatives << relative;
    }
    // Directory iteration has no fixed order, so sorting keeps the menu the same from one rebuild
    // to the next.
    std::sort(relatives.begin(), relatives.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& relative : relatives) {
        const QString path = root.filePath(relative);
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (seen.contains(canonical))
            continue;
        // Recorded before loading, so a file that fails is not tried again when another folder
        // links to it. The set is shared between calls, so the folder read first keeps the file.
        seen.insert(canonical);
        const auto filter = plat::PDFFilter::fromFile(path);
        if (filter)
            items.append({ filter->title, path, true });
    }
    return items;
}

} // namespace

QStringList VRL_systemFilterFolders()
{
    QStringList folders;
    const QString builtIn = plat::Paths::resource(QStringLiteral("filters"));
    if (!builtIn.isEmpty())
        folders << builtIn;
    folders << QStringLiteral("/usr/share/pdf-varnel/filters");
    return folders;
}

QString VRL_userFilterFolder()
{
    return plat::Paths::applicationSupport() + QStringLiteral("/PDF Varnel/Filters");
}

QList<VRL_FilterMenuItem> VRL_filterMenuItems(const QStringList& systemFolders, const QString& userFolder)
{
    QList<VRL_FilterMenuItem> items;
    items.append({ text("None"), QString(), true });
    // One set serves all folders: a link in the user's folder to a filter already found in a
    // system folder is not listed a second time.
    QSet<QString> seen;
    QList<VRL_FilterMenuItem> system;
    for (const QString& folder : systemFolders)
        system += filtersIn(folder, seen);
    if (!system.isEmpty()) {
        items.append({ text("System Filters"), QString(), false });
        items += system;
    }
    const QList<VRL_FilterMenuItem> user = filtersIn(userFolder, seen);
    if (!user.isEmpty()) {
        items.append({ text("Your Filters"), QString(), false });
        items += user;
    }
    items.append({ text("Add Filters…"), QString(), true });
    return items;
}

QString VRL_filterPathForIndex(const QList<VRL_FilterMenuItem>& items, int index)
{
    // With four items (None, heading, A, Add Filters…) only 1 and 2 pass, and 1 is a heading with
    // an empty path. The index -1 of a box without a selection also gives an empty path.
    if (index <= 0 || index >= items.size() - 1)
        return {};
    return items.at(index).path;
}

std::optional<plat::PDFFilter> VRL_filterForPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QString why;
    auto filter = plat::PDFFilter::fromFile(path, &why);
    if (!filter)
        qWarning().noquote() << "The filter" << path << "could not be loaded:" << why;
    return filter;
}

VRL_FilterPopUp::VRL_FilterPopUp(
    const QString& chosenPath, QWidget* parent, const QStringList& systemFolders, const QString& userFolder)
    : QComboBox(parent)
    , m_systemFolders(systemFolders)
    , m_userFolder(userFolder)
    , m_chosen(chosenPath)
    , m_watcher(new QFileSystemWatcher(this))
{
    setObjectName(QStringLiteral("quartzFilterOptionsPopUp"));
    // Filled before the handlers are connected, so the first fill cannot alter the path passed in.
    prepareFiltersPopUp();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &VRL_FilterPopUp::prepareFiltersPopUp);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Landing on the last item leaves m_chosen alone, which lets addFilters go back to the
        // earlier filter.
        if (index != m_items.size() - 1)
            m_chosen = VRL_filterPathForIndex(m_items, index);
    });
    connect(this, &QComboBox::activated, this, [this](int index) {
        // activated is sent only when the user picks an item, so a selection made by code never
        // opens the folder.
        if (index == m_items.size() - 1)
            addFilters();
    });
}

QString VRL_FilterPopUp::filterPath() const
{
    return VRL_filterPathForIndex(m_items, currentIndex());
}

void VRL_FilterPopUp::setFilterPath(const QString& path)
{
    m_chosen = path;
    prepareFiltersPopUp();
}

void VRL_FilterPopUp::prepareFiltersPopUp()
{
    m_items = VRL_filterMenuItems(m_systemFolders, m_userFolder);
    // Without the blocker, clear() would move the index to -1 and the handler would empty m_chosen
    // before it is looked up below.
    const QSignalBlocker block(this);
    clear();
    int current = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        addItem(m_items.at(i).title);
        if (!m_items.at(i).enabled) {
            if (auto* model = qobject_cast<QStandardItemModel*>(this->model()))
                model->item(i)->setEnabled(false);
        }
        // When the chosen file is no longer listed, "None" is shown but m_chosen keeps the path,
        // so the filter is selected again if its file comes back.
        if (!m_chosen.isEmpty() && m_items.at(i).path == m_chosen)
            current = i;
    }
    setCurrentIndex(current);
    watchFolders();
}

void VRL_FilterPopUp::addFilters()
{
    // Back to the filter chosen before; the folder opens beside the panel.
    prepareFiltersPopUp();
    if (!QDir().mkpath(m_userFolder))
        return;
    // The folder may only now exist, so the watch moves from its parent to the folder itself.
    watchFolders();
    // Our own folder, not a location from a document: opened without asking.
    if (const auto service = plat::Workspace::shared()->service())
        service->openUrl(QUrl::fromLocalFile(m_userFolder));
}

void VRL_FilterPopUp::watchFolders()
{
    QStringList wanted;
    for (const QString& folder : m_systemFolders + QStringList { m_userFolder }) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        wanted << folder;
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            wanted << it.next();
    }
    // The user's folder may not exist yet: its parent tells when it comes.
    const QString parent = QFileInfo(m_userFolder).absolutePath();
    if (!m_userFolder.isEmpty() && !QFileInfo(m_userFolder).isDir() && QFileInfo(parent).isDir())
        wanted << parent;
    // Only the differences are applied: folders watched already stay watched, and the empty lists
    // that Qt warns about are not passed.
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString& d : watched)
        if (!wanted.contains(d))
            gone << d;
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString& d : wanted)
        if (!watched.contains(d))
            added << d;
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}
