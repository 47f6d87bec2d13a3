// VRL_PagesListView: the page list of a document window. A table of the
// pages (number, source name, label) that answers the page commands: the
// context menu, the page clipboard (copy, cut, paste, duplicate, delete),
// reversing, merging, the selection commands and the popovers; drags rows
// within the list, to other documents' lists and out as a PDF file, and takes
// drops of rows and files. Clicking the source or label header sorts the
// pages themselves; the number column does not sort.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/SmallViews.h"
#include "platform/ui/Popover.h"

#include <QPointer>
#include <QTableView>

class QMenu;
class VRL_PageListController;
class VRL_PageListModel;

namespace plat {
class PDFView;
}

class VRL_PagesListView : public VRL_InnerShadowTableView
{
    Q_OBJECT
public:
    VRL_PagesListView(PDFVarnelDocument* document, plat::PDFView* canvas, QWidget* parent = nullptr);
    ~VRL_PagesListView() override;

    PDFVarnelDocument* document() const { return m_document; }
    VRL_PageListController* controller() const { return m_controller; }
    VRL_PageListModel* pageModel() const { return m_model; }
    plat::Popover* popover() const { return m_popover; }

    // The context menu, its items enabled by the rules of validateCommand().
    QMenu* makeContextMenu();
    // Whether the command may run now: nothing while the document saves or
    // is busy; reversing and merging need two pages, relabelling and
    // renaming one.
    bool validateCommand(const QString& command) const;

public slots:
    void copy();
    void cut();
    void paste();
    void duplicate();
    void deletePages();
    void reverseSelectedPages();
    void selectAlternatingPages();
    void selectEveryNthPage();
    void invertPageSelection();
    void showRelabelPanel();
    void showRenameSourceNamesPanel();
    void addBlankPage();
    void insertBlankPage();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void showPopover(QWidget* content);
    void headerClicked(int section);
    qint64 dropRow(const QPoint& position) const;
    // Rows of this document's own list (one list per document and process).
    bool isDragFromThisList(const QMimeData* data) const;
    bool acceptsDrag(const QMimeData* data, bool fromThisList) const;

    QPointer<PDFVarnelDocument> m_document;
    VRL_PageListModel* m_model;
    VRL_PageListController* m_controller;
    QPointer<plat::Popover> m_popover;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
