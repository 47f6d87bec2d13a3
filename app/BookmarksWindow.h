// VRL_BookmarksWindowController: the Bookmarks window, where the user edits
// the tree of bookmarks (folders, separators, bookmarks to pages of PDF
// files) that the Bookmarks menu shows. Every change is written to the user
// bookmarks file at once. The application delegate keeps the controller for
// the whole run, so the tree can grow while the window is closed.
#pragma once

#include "app/BookmarksTree.h"

#include "platform/ui/Document.h"
#include "platform/ui/WindowController.h"

#include <QAbstractItemModel>
#include <QPointer>

class ITPathbar;
class ImageAndTextCell;
class LTKeyPressOutlineView;
class QPushButton;
class QStyledItemDelegate;
class SeparatorCell;
class VRL_AppDelegate;

// The outline's data: the delegate's top-level list and the folders'
// children. Columns: 0 "NameColumn", 1 "PageColumn".
class VRL_BookmarksOutlineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static inline const QString kMovedRowsType = QStringLiteral("MOVED_BOOKMARKS_ROWS_TYPE");

    explicit VRL_BookmarksOutlineModel(
        std::function<VRL_BookmarkList*()> topLevel, QObject* parent = nullptr);

    VRL_BookmarksTreeItem* itemFor(const QModelIndex& index) const;
    VRL_BookmarkPtr sharedItemFor(const QModelIndex& index) const;
    QModelIndex indexFor(const VRL_BookmarksTreeItem* item, int column = 0) const;
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return { kMovedRowsType }; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

    // Set by the controller: the outline rows of items, the items of rows,
    // renaming and dropping.
    std::function<int(const QModelIndex&)> rowOfIndex;
    std::function<QModelIndex(int)> indexOfRow;
    std::function<void(VRL_BookmarksTreeItem*, const QString&)> rename;
    std::function<bool(const QList<int>& rows, const QModelIndex& target, int childIndex)> acceptDrop;

private:
    const VRL_BookmarkList* listOf(const QModelIndex& parent) const;
    QList<int> rowsFrom(const QMimeData* data) const;

    std::function<VRL_BookmarkList*()> m_topLevel;
};

class VRL_BookmarksWindowController : public plat::WindowController
{
    Q_OBJECT
public:
    explicit VRL_BookmarksWindowController(VRL_AppDelegate* delegate, QObject* parent = nullptr);
    ~VRL_BookmarksWindowController() override;

    // The controls (valid once the window is loaded).
    LTKeyPressOutlineView* outlineView = nullptr;
    QPushButton* addFolderButton = nullptr;
    QPushButton* addSeparatorButton = nullptr;
    QPushButton* removeButton = nullptr;
    ITPathbar* pathbar = nullptr;
    VRL_BookmarksOutlineModel* model() const { return m_model; }

    VRL_BookmarkList* userBookmarks() const;
    // Where the tree is saved (the user bookmarks file by default).
    void setFilePath(const QString& path) { m_path = path; }
    QString filePath() const { return m_path; }

    void addUserBookmark(const VRL_BookmarkPtr& item) { addItem(item); }
    void addItem(const VRL_BookmarkPtr& item);
    void moveItems(const VRL_BookmarkList& items, const VRL_BookmarkPtr& target, int childIndex);
    bool moveBookmark(const VRL_BookmarkPtr& item, const VRL_BookmarkPtr& target, int childIndex);
    bool moveBookmarkToTopLevel(const VRL_BookmarkPtr& item, int index);
    // Writes the file; a failure is reported to the user. True when written.
    bool saveChanges();
    void localize();

    // The outline's item at a row (counted over the shown rows), and back.
    VRL_BookmarkPtr itemAtRow(int row) const;
    int rowForItem(const VRL_BookmarksTreeItem* item) const;
    int selectedRow() const;
    // Drop handling behind the outline (rows as the drag recorded them).
    bool validateDrop(const QList<int>& rows, const VRL_BookmarkPtr& proposedParent) const;
    bool acceptDrop(const QList<int>& rows, const VRL_BookmarkPtr& target, int childIndex);

public slots:
    void addFolder(QObject* sender = nullptr);
    void addSeparator(QObject* sender = nullptr);
    void remove(QObject* sender = nullptr);
    void deleteSelectionFromTableView(QObject* table);
    void doubleClickAction(QObject* sender = nullptr);

protected:
    QWidget* makeWindow() override;

private:
    void reloadOutline();
    void selectionDidChange();
    VRL_BookmarkPtr selectedItem() const;

    VRL_AppDelegate* m_delegate;
    VRL_BookmarksOutlineModel* m_model;
    ImageAndTextCell* m_folderCell = nullptr;
    SeparatorCell* m_separatorCell = nullptr;
    QStyledItemDelegate* m_bookmarkCell = nullptr;
    QString m_path;
    int m_clickedRow = -1;
    QList<std::weak_ptr<VRL_BookmarksTreeItem>> m_expanded;
};
