// VRL_PageListController: what the page list does with rows. Rows are page
// indexes (the list always shows the pages in document order), so every
// operation here reads and changes the document's pages collection through
// its undoable command pairs: blank pages, moves within the list, copies
// from another open document, the page clipboard, reversing, relabelling and
// renaming, and the selection commands. The selection is the list's; the
// controller reads and sets it through the selection model it is given.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "platform/pdfview/PDFView.h"

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

class QMimeData;
class VRL_PDFPage;

// Pasteboard types of page drags and the page clipboard.
inline const QString VRL_MovedPagesRowsType = QStringLiteral("MOVED_PAGES_ROWS_TYPE");
inline const QString VRL_ExternalDragPagesRowsType = QStringLiteral("EXTERNAL_DRAG_PAGES_ROWS_TYPE");
inline const QString VRL_PDFPagePasteboardType = QStringLiteral("PDF_PAGE_PB_TYPE");

// The selection commands as rules on row sets (ascending, within count rows).
// Alternating and every-n-th: from the first selected row (0 when none),
// over the selection when it holds two rows or more, else over the rows from
// there to the end; every (skip + 1)-th row of that domain is taken, a skip
// below 1 counting as 0.
QList<qint64> VRL_everyNthRows(const QList<qint64>& selected, qint64 count, qint64 skip);
inline QList<qint64> VRL_alternatingRows(const QList<qint64>& selected, qint64 count)
{
    return VRL_everyNthRows(selected, count, 1);
}
// Every row not selected; nothing when nothing is selected.
QList<qint64> VRL_invertedRows(const QList<qint64>& selected, qint64 count);

class VRL_PageListController : public QObject
{
    Q_OBJECT
public:
    explicit VRL_PageListController(PDFVarnelDocument* document, QObject* parent = nullptr);
    ~VRL_PageListController() override;

    PDFVarnelDocument* document() const { return m_document; }
    // The list's selection (rows of column 0) and the canvas it moves.
    void setSelectionModel(QItemSelectionModel* selection) { m_selection = selection; }
    // The canvas lays its pages out again whenever the pages change.
    void setCanvas(plat::PDFView* canvas);

    // ---- selection
    QList<qint64> selectedRows() const;
    // Replaces the selection (rows out of range are left out) and makes the
    // last row the current one.
    void selectRows(const QList<qint64>& rows);
    // Selects every row (Select All), the last one current.
    void selectAllRows();
    void goToPage(qint64 index);
    qint64 rowCount() const;
    // "%1 of %2 %3 selected": the noun follows the number of rows.
    QString selectionFeedback() const;

    // ---- blank pages
    // A new blank page at the index with the five boxes of its neighbour
    // (the page there, else the last page); in a document without pages a
    // media box of the sheet size. Undo: "Insert page".
    void insertBlankPageAtIndex(qint64 index);
    // Appends a blank page as the page class makes it. Undo: "Add page".
    void addBlankPage();

    // ---- moves and copies
    // Moves the pages at rows to stand together, in their order, before the
    // page at target (at the end for target >= count). One undo step "Move
    // page" or "Move pages"; the moved rows become the selection. False (and
    // nothing moves) for a target inside rows or rows out of range.
    bool moveRowsFromIndexes(const QList<qint64>& rows, qint64 target);
    // Copies the pages at rows of the document with the session ID into this
    // document at insertRow, on a worker that hands each page to the main
    // thread: one undo step "Dragged rows drop". Rows that are not pages of
    // the source are skipped; requestStop() ends it after the current page;
    // only the pages copied are selected at the end. done (main thread) gets
    // the number of pages copied.
    void importDraggedRows(const QString& providerID, const QList<qint64>& rows, qint64 insertRow,
        std::function<void(int copied)> done = {});
    void requestStop() { m_stopRequested = true; }
    bool isImporting() const { return m_importing.load(); }

    // ---- drags
    // The data of a drag of rows: the rows (with this process's token), the
    // document's session ID for other lists of this process, and a PDF file
    // of the pages written into the private temporary folder when a
    // receiver outside the program asks for files (none when it fails).
    QMimeData* mimeDataForRows(const QList<qint64>& rows) const;
    // The rows of a drag that this process started, each below limit; empty
    // for anything else (another process's drag, malformed or out-of-range
    // rows). sessionID receives the source document's session ID.
    static QList<qint64> draggedRows(const QMimeData* data, qint64 limit, QString* sessionID = nullptr);
    // A drop above row: rows of this list move, rows of another document of
    // this process are copied, files are imported. False when refused.
    bool acceptDrop(const QMimeData* data, qint64 row, bool fromThisList);
    // Imports the files as the document's Insert Document does (PDF pages,
    // images as pages, text and word-processor files flowed onto pages),
    // their pages before the page at index, in the files' order; one undo
    // step. False while the document runs another long job.
    bool importFilesAtIndex(const QStringList& paths, qint64 index);

    // ---- page clipboard (the pages live in the application's clipboard cache)
    void copy();
    void cut();
    // Inserts fresh copies of the cached pages before the selected row (at
    // the end without one); a pasted image becomes a page "Pasted Image".
    void paste();
    bool canPaste() const;
    void duplicate();
    void deleteSelection();
    // The pages in the clipboard cache (none when it holds other objects).
    static QList<std::shared_ptr<VRL_PDFPage>> clipboardPages();

    // ---- reordering, labels and names
    // Exchanges the pages at the indexes pairwise from both ends inward (its
    // own inverse); undo: "Reverse Selected Pages"; the indexes stay selected.
    void undoableReversePagesWithIndexes(const std::set<qint64>& indexes);
    void reverseSelectedPages();
    // Labels the selected pages through the document's relabelling (its
    // rules for the numeral styles and start values); false when no page is
    // selected.
    bool relabelSelectedPages(
        int style, const QString& startValue, const QString& prefix, const QString& suffix, bool incorporate);
    void renameSourceOfSelectedPages(const QString& name);
    void sortPagesByColumn(int column, bool ascending);

    // ---- selection commands
    void selectAlternatingPages();
    void selectEveryNthPage(qint64 skip);
    void invertPageSelection();

    // Writes the pages at rows into a new PDF at path (with the document's
    // save options); false and the reason when it cannot.
    bool exportRowsToFile(const QList<qint64>& rows, const QString& path, QString* reason) const;
    // "<source name> <first>[-<last>].pdf" of the rows (numbers from 1).
    QString exportFileNameForRows(const QList<qint64>& rows) const;

signals:
    void selectionFeedbackChanged(const QString& text);

private:
    void nameAction(const QString& name) const;
    void insertCopiesAt(const QList<std::shared_ptr<VRL_PDFPage>>& pages, qint64 row);

    QPointer<PDFVarnelDocument> m_document;
    QPointer<QItemSelectionModel> m_selection;
    QPointer<plat::PDFView> m_canvas;
    std::atomic<bool> m_stopRequested { false };
    std::atomic<bool> m_importing { false };
};
