/*
 * Presents a document's pages to Qt item views as a three-column table that caches only the row
 * count; cell contents are fetched from the document on request. Page changes, undo and redo all
 * lead to reload(), which compares the current page count with the cached one and tells the views
 * either to refresh the cells or to start over. Edits travel the other way, from setData() into
 * the page object.
 */
#include "pagetools/PageListModel.h"

#include "pagetools/PageListController.h"

#include "document/PDFVarnelDocument.h"
#include "document/PageListHeaders.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Pasteboard.h"
#include "platform/undo/UndoManager.h"

VRL_PageListModel::VRL_PageListModel(PDFVarnelDocument* document, QObject* parent)
    : QAbstractTableModel(parent)
    , m_document(document)
{
    // Runs before the null check because the signals below report only later changes; with a null
    // document it leaves zero rows.
    reload();
    if (!document)
        return;
    connect(document, &PDFVarnelDocument::pagesChanged, this, &VRL_PageListModel::reload);
    // An undone or redone label or source name changes no page count and
    // posts nothing of its own: the rows show their pages again.
    if (plat::UndoManager* um = document->undoManager()) {
        connect(um, &plat::UndoManager::didUndo, this, &VRL_PageListModel::reload);
        connect(um, &plat::UndoManager::didRedo, this, &VRL_PageListModel::reload);
    }
}

void VRL_PageListModel::reload()
{
    const auto pdf = m_document ? m_document->sourcePDFDocument() : nullptr;
    // A locked PDF counts as having no pages, so its rows appear only with a reload after
    // unlocking.
    const int count = pdf && !pdf->isLocked() ? pdf->pageCount() : 0;
    if (count == m_count) {
        // Same rows: they show the pages again and the selection stays.
        if (count > 0)
            emit dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
        return;
    }
    // m_count may change only between these two calls, since views must not see a new rowCount()
    // before they are told of the reset. The reset also makes them drop their selection.
    beginResetModel();
    m_count = count;
    endResetModel();
}

int VRL_PageListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_count;
}

int VRL_PageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant VRL_PageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == IndexColumn)
        return index.row() + 1;
    // The page is looked up live while the row count is cached, so a row without a page gives an
    // empty cell.
    const auto page = m_document ? m_document->objectInPagesAtIndex(index.row()) : nullptr;
    if (!page)
        return {};
    if (index.column() == SourceNameColumn)
        return page->sourceName();
    // An editor opens with the same privateLabel() that setData() compares against, not with the
    // listed form shown in the cell.
    if (role == Qt::EditRole)
        return page->privateLabel();
    return page->listedLabel();
}

bool VRL_PageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == IndexColumn)
        return false;
    const auto page = m_document ? m_document->objectInPagesAtIndex(index.row()) : nullptr;
    if (!page)
        return false;
    const QString text = value.toString();
    if (index.column() == SourceNameColumn) {
        // Unchanged text is turned away before the undoable setter runs, so closing an editor
        // without a change does not touch the page.
        if (text == page->sourceName())
            return false;
        page->setSourceName(text);
    } else {
        if (text == page->privateLabel())
            return false;
        page->setLabel(text);
        m_document->setCanvasNeedsDisplay();
    }
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    return true;
}

QVariant VRL_PageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return VRL_pageListHeaderData(section, orientation, role);
}

Qt::ItemFlags VRL_PageListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the list outside its rows; this flag lets views accept drops
    // between rows and below the last one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f
        = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() != IndexColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList VRL_PageListModel::mimeTypes() const
{
    QStringList types = plat::Pasteboard::mimeTypesFor(VRL_MovedPagesRowsType);
    types << plat::Pasteboard::mimeTypesFor(plat::PasteboardType::FileNames);
    return types;
}

Qt::DropActions VRL_PageListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions VRL_PageListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
