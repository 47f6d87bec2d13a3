// The imposed-sheets list of a document window: beside the page list, one
// row per sheet side of the document's imposed document (the one an open
// imposition sheet lays out), shown only while the document has one and
// read again after every layout. Row n is the sheet side at index n.
//
// The list is read-only: no editing, no drag and drop, no sorting and no
// column selection. Choosing a row shows that sheet side in the canvas that
// shows the imposed document (the sheet's preview); when that canvas moves
// to another side the list's selection follows. While the list shows, the
// status bar counts its selection as the page list counts its own.
#pragma once

#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/SmallViews.h"
#include "imposition/ImposedSheetsArray.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>

#include <memory>

class QAbstractTableModel;
class QItemSelectionModel;
class VRL_ImpositionPreview;

class VRL_ImposedPageListController : public QObject
{
    Q_OBJECT
public:
    explicit VRL_ImposedPageListController(PDFVarnelDocument* document, QObject* parent = nullptr);

    PDFVarnelDocument* document() const { return m_document; }
    // The document's sheet sides (made anew when the document holds another
    // imposed document).
    const VRL_ImposedSheetsArray& sheets();
    QAbstractTableModel* model() const { return m_model; }
    void setSelectionModel(QItemSelectionModel* selection) { m_selection = selection; }
    // The canvas showing the imposed document; its page changes move the selection.
    void setCanvas(VRL_ImpositionPreview* canvas);
    VRL_ImpositionPreview* canvas() const { return m_canvas; }
    // Where the selection is counted while the list shows.
    void setStatusLabel(QLabel* label) { m_status = label; }

    qint64 rowCount() const;
    QList<qint64> selectedRows() const;
    // "%1 of %2 %3 selected", counted on this list.
    QString selectionFeedback() const;
    void feedbackPageSelection();
    // Reads the sheet sides again; the row of the canvas's side is selected.
    void reload();

    // The list's selection changed: the canvas goes to the chosen side.
    void tableViewSelectionDidChange();
    // The canvas went to another side: it becomes the selected row.
    void pageChanged();

private:
    bool canvasShowsImposedDocument() const;

    QPointer<PDFVarnelDocument> m_document;
    VRL_ImposedSheetsArray m_sheets;
    QAbstractTableModel* m_model;
    QPointer<QItemSelectionModel> m_selection;
    QPointer<VRL_ImpositionPreview> m_canvas;
    QPointer<QLabel> m_status;
    QMetaObject::Connection m_pageChanged;
};

class VRL_ImposedPagesListView : public VRL_InnerShadowTableView
{
    Q_OBJECT
public:
    explicit VRL_ImposedPagesListView(PDFVarnelDocument* document, QWidget* parent = nullptr);

    PDFVarnelDocument* document() const { return m_document; }
    VRL_ImposedPageListController* controller() const { return m_controller; }

private:
    PDFVarnelDocument* m_document;
    VRL_ImposedPageListController* m_controller;
};

namespace VRL_ImposedPagesList {

// Puts the imposed-sheets list into the side lists of the window showing the
// document (once) and has it follow the document's imposed document; canvas
// is the one that shows it. Returns the list, null without a loaded window.
VRL_ImposedPagesListView* attach(PDFVarnelDocument* document, VRL_ImpositionPreview* canvas);
// The window's list, or null.
VRL_ImposedPagesListView* listOf(PDFVarnelDocument* document);

// An imposition sheet's imposed document, shown in its canvas, becomes the
// document's while the sheet is open (the list comes and shows it); it is
// the document's no more when the sheet ends; after every layout the list
// reads it again. Each does nothing for another sheet's imposed document.
void publish(PDFVarnelDocument* document, const std::shared_ptr<VRL_ImposedPDFDocument>& imposed,
    VRL_ImpositionPreview* canvas);
void withdraw(PDFVarnelDocument* document, const std::shared_ptr<VRL_ImposedPDFDocument>& imposed);
void laidOut(PDFVarnelDocument* document, const std::shared_ptr<VRL_ImposedPDFDocument>& imposed);

} // namespace VRL_ImposedPagesList
