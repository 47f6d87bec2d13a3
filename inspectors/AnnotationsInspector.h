// VRL_AnnotationsInspector: the one floating panel that lists every
// annotation of the active document, page by page (pop-ups never, links
// only while "Show Link Annotations" is on). Selecting rows selects the
// annotations on the document's canvas and scrolls to the last; the panel
// edits the note text of one selected annotation and deletes the selected
// ones, each an undoable change of the document. The canvas's link setting
// is left as it was.
#pragma once

#include "document/PDFVarnelDocument.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class VRL_AnnotationsTableModel;
class VRL_PDFView;

namespace plat {
class PDFAnnotation;
}

class VRL_AnnotationsInspector : public QWidget
{
    Q_OBJECT

public:
    // The panel of the application, made on first use.
    static VRL_AnnotationsInspector* shared();

    explicit VRL_AnnotationsInspector(QWidget* parent = nullptr);
    ~VRL_AnnotationsInspector() override;

    PDFVarnelDocument* activeDocument() const { return m_document; }
    void setActiveDocument(PDFVarnelDocument* document);
    // The document's window closes: forget it when it is the active one.
    void stopObservingDocument(PDFVarnelDocument* document);

    bool showLinkAnnotations() const { return m_showLinks; }
    void setShowLinkAnnotations(bool show);

    // Rebuilds the list from the active document.
    void refresh();
    const std::vector<std::shared_ptr<plat::PDFAnnotation>>& annotations() const { return m_annotations; }

    // The list's columns: page number (from 1), type name, author, date.
    static QString typeKeyFor(const plat::PDFAnnotation& annotation);
    static QString typeNameFor(const plat::PDFAnnotation& annotation);

    // The canvas selected object (null: none): its row is selected alone
    // when it is listed; a drawing object or none clears the selection; an
    // annotation not listed leaves it.
    void selectAnnotation(const PDFVarnelDocument::Selectable& object);
    // Rows selected, ascending.
    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);
    // Removes the selected annotations (one undoable removal each).
    void deleteSelected();
    // The note field shows the annotation's text (Algorithms of the list).
    void refreshContentsFieldForAnnotation(plat::PDFAnnotation* annotation);
    // Editing of the note field ended: the selected annotation's note.
    void commitNote();

    QTableView* tableView() const { return m_table; }
    QLineEdit* noteField() const { return m_note; }
    QLabel* statusLabel() const { return m_status; }
    QCheckBox* showLinksCheckBox() const { return m_showLinksBox; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectionChanged();
    VRL_PDFView* canvas() const;
    void followDocument();
    void followCanvas();
    void updateTitle();

    QPointer<PDFVarnelDocument> m_document;
    std::vector<std::shared_ptr<plat::PDFAnnotation>> m_annotations;
    bool m_showLinks = false;
    bool m_ignoreRefresh = false;
    bool m_selecting = false;
    // While the list's selection is given to the canvas.
    bool m_selectingOnCanvas = false;
    QPointer<VRL_PDFView> m_followedCanvas;
    QMetaObject::Connection m_canvasConnection;
    QMetaObject::Connection m_titleConnection;
    VRL_AnnotationsTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QCheckBox* m_showLinksBox = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_status = nullptr;
};
