// The canvas as the in-place text editors of text boxes and free-text
// annotations see it: where a page rectangle lies in the view, the zoom, and
// which box is being edited.
#pragma once

#include "shapes/TextBox.h"

#include <QPointer>

class VRL_PDFView;

class VRL_CanvasTextEditing : public VRL_TextEditingCanvas
{
public:
    explicit VRL_CanvasTextEditing(VRL_PDFView& canvas);

    QWidget* documentView() const override;
    QRectF convertRectFromPageToDocumentView(const QRectF& rect, const plat::PDFPage* page) const override;
    double scaleFactor() const override;
    QWidget* editedView() const override { return m_editedView; }
    void setEditedView(QWidget* view) override { m_editedView = view; }
    VRL_TextBox* textBoxBeingEdited() const override { return m_textBox; }
    void setTextBoxBeingEdited(VRL_TextBox* box) override { m_textBox = box; }

private:
    VRL_PDFView& m_canvas;
    QPointer<QWidget> m_editedView;
    VRL_TextBox* m_textBox = nullptr;
};
