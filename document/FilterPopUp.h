// The filter pop-up of the Save As accessory and of the export panels, over
// the filter files (platform/pdf/PDFFilter.h describes their format):
//
//   None
//   System Filters        (heading)  the built-in filters shipped in the
//     …                              resources' "filters" folder, then those
//                                    of /usr/share/pdf-varnel/filters
//   Your Filters          (heading)  the user's "PDF Varnel/Filters" folder
//     …                              and its sub-folders, only when it holds
//                                    filters
//   Add Filters…          opens the user's folder (made when missing) in the
//                         file manager; the pop-up is built again whenever a
//                         watched filter folder changes.
//
// Only *.qfilter files that load as filters are listed, titled by their first
// line; names beginning with "." are skipped. Two files of the same title
// stay two items, each with its own file.
#pragma once

#include "platform/pdf/PDFFilter.h"

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QFileSystemWatcher;

// One item of the filter pop-up: a filter (path set), a group heading or
// "None"/"Add Filters…" (no path).
struct VRL_FilterMenuItem
{
    QString title;
    QString path;
    bool enabled = true;
};

// "None", a heading and the filters of the system folders when they hold any,
// the same for the user's folder, then "Add Filters…".
QList<VRL_FilterMenuItem> VRL_filterMenuItems(const QStringList& systemFolders, const QString& userFolder);
// The built-in filters' folder and the system's filter folder.
QStringList VRL_systemFilterFolders();
QString VRL_userFilterFolder();
// The filter file chosen by item index: only items strictly between the
// first and the last, and only those with a path.
QString VRL_filterPathForIndex(const QList<VRL_FilterMenuItem>& items, int index);
// The filter a chosen file holds; nothing for no file or a file that does not
// load (the write then goes on without a filter).
std::optional<plat::PDFFilter> VRL_filterForPath(const QString& path);

class VRL_FilterPopUp : public QComboBox
{
    Q_OBJECT
public:
    // Folders default to the real ones (tests give their own).
    explicit VRL_FilterPopUp(const QString& chosenPath = QString(), QWidget* parent = nullptr,
        const QStringList& systemFolders = VRL_systemFilterFolders(),
        const QString& userFolder = VRL_userFilterFolder());

    // The chosen filter file, empty for none.
    QString filterPath() const;
    void setFilterPath(const QString& path);
    const QList<VRL_FilterMenuItem>& items() const { return m_items; }
    // Fills the pop-up again from the filter folders, keeping the choice.
    void prepareFiltersPopUp();
    // What "Add Filters…" does.
    void addFilters();

private:
    void watchFolders();

    QStringList m_systemFolders;
    QString m_userFolder;
    QList<VRL_FilterMenuItem> m_items;
    QString m_chosen;
    QFileSystemWatcher* m_watcher = nullptr;
};
