// The rows of the page list: one per page of the document, in document order,
// with the page number, the source name and the label. Rows are read from the
// document's pages each time they are shown, so the list always shows the
// current pages; source names and labels are edited in place through the
// pages' undoable setters.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QAbstractTableModel>
#include <QPointer>

class VRL_PageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IndexColumn = 0, SourceNameColumn = 1, LabelColumn = 2 };

    explicit VRL_PageListModel(PDFVarnelDocument* document, QObject* parent = nullptr);

    PDFVarnelDocument* document() const { return m_document; }
    // Reads the pages again (after the pages or the PDF changed); the
    // selection stays when the number of rows did not change.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QPointer<PDFVarnelDocument> m_document;
    int m_count = 0;
};
