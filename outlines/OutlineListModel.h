// The outline list's model: a tree model over the document's live outline
// tree (no copy of it), read again whenever the tree or the pages change.
// It renames outlines, turns drops into outlines and moves them, each with
// undo on the document's undo manager. Main thread only.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "model/OutlineExtensions.h"
#include "platform/pdfview/PDFView.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

// The private drag format of the outline list, and the page list's that it
// reads.
inline const QString VRL_MovedOutlinesRowsType = QStringLiteral("MOVED_OUTLINES_ROWS_TYPE");
inline const QString VRL_OutlineListPageRowsType = QStringLiteral("MOVED_PAGES_ROWS_TYPE");

// Undoable tree edits of the list, registered with the document as target.
namespace VRL_OutlineEdits {
// "Edit outline label" (an unchanged text too).
void setLabel(PDFVarnelDocument* document, const VRL_OutlinePtr& outline, const QString& label);
// Many labels in one undo call and one reload of the lists; names no action.
void setLabels(PDFVarnelDocument* document, const std::vector<std::pair<VRL_OutlinePtr, QString>>& labels);
// Moves the outline under parent before `before` (last when before is null
// or not parent's child). Nothing when parent lies at or below the outline.
void placeOutline(PDFVarnelDocument* document, const VRL_OutlinePtr& outline, const VRL_OutlinePtr& parent,
    const VRL_OutlinePtr& before);
// An undo pair that names no action.
void insertChild(
    PDFVarnelDocument* document, const VRL_OutlinePtr& outline, const VRL_OutlinePtr& parent, qint64 index);
void removeItemFromParent(PDFVarnelDocument* document, const VRL_OutlinePtr& outline);
} // namespace VRL_OutlineEdits

class VRL_OutlineListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit VRL_OutlineListModel(PDFVarnelDocument* document, QObject* parent = nullptr);

    PDFVarnelDocument* document() const { return m_document; }
    // The canvas that drops of its text selection and moves go to. The
    // list reads the tree again when the canvas shows another PDF.
    void setCanvas(plat::PDFView* canvas);
    plat::PDFView* canvas() const { return m_canvas; }

    // The root shown: none while the PDF is locked or its pages are being
    // turned, or when it has no outline.
    VRL_OutlinePtr shownRoot() const { return m_root; }
    VRL_OutlinePtr outlineForIndex(const QModelIndex& index) const;
    QModelIndex indexForOutline(const plat::PDFOutline* outline) const;
    // Reads the tree again (the view keeps its selection and restores the
    // expansions from the open flags on `reloaded`).
    void reload();
    // Reads the tree again when the one shown is of a PDF that is no longer
    // the document's (read again from its file, reset, or the document
    // closed): its outlines reach their PDF, which may be gone. True when
    // it did.
    bool reloadIfStale();

    // ---- operations, undoable
    // "Edit outline label".
    void setLabel(const VRL_OutlinePtr& outline, const QString& label);
    // Moves the outlines (in list order) so that they stand together under
    // parent at child index k, counted among parent's children before the
    // move. Refused (false) when parent is one of them or lies below one.
    bool moveItems(const std::vector<VRL_OutlinePtr>& outlines, const VRL_OutlinePtr& parent, qint64 k);
    // One outline per page index ("Page %@"), in page order, at k (-1: last).
    void insertOutlinesForPageIndexes(QList<qint64> pageIndexes, VRL_OutlinePtr parent, qint64 k);
    // The undo pair of the text drop.
    void insertChild(const VRL_OutlinePtr& outline, const VRL_OutlinePtr& parent, qint64 index);
    void removeItemFromParent(const VRL_OutlinePtr& outline);

    // The outlines a drag of the list carries, in list order; empty for a
    // payload of another process or document, or naming outlines that are
    // gone.
    std::vector<VRL_OutlinePtr> draggedOutlines(const QMimeData* data) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    // The tree was read again.
    void reloaded();
    // These outlines are to become the list's selection.
    void selectionRequested(const std::vector<VRL_OutlinePtr>& outlines);

public:
    // The view answers with its selected outlines (for the undo of a move).
    std::function<std::vector<VRL_OutlinePtr>()> selectedOutlines;

private:
    enum class DropKind { None, Outlines, Pages, Text };
    DropKind dropKind(const QMimeData* data) const;
    QString droppedText(const QMimeData* data) const;
    void adjustSelection(const std::vector<VRL_OutlinePtr>& outlines);

    QPointer<PDFVarnelDocument> m_document;
    QPointer<plat::PDFView> m_canvas;
    VRL_OutlinePtr m_root;
    std::weak_ptr<VRL_PDFDocument> m_rootPDF; // whose tree m_root is
    bool m_renaming = false;
};
