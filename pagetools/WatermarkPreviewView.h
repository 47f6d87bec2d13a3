// VRL_WatermarkPreviewView: the page view inside the watermarks editor. It
// shows the document's own PDF, whose pages draw the watermarks being edited.
// Files and texts dropped on it become new watermarks of the editor's list
// (only files of the accepted kinds, at most a bounded number at once), and a
// mouse drag moves the selected watermark by changing its offset.
#pragma once

#include "document/PDFVarnelDocument.h"

#include "platform/pdfview/PDFView.h"

#include <QPointF>
#include <QPointer>

class QMimeData;
class VRL_WatermarksController;

class VRL_WatermarkPreviewView : public plat::PDFView
{
    Q_OBJECT
public:
    explicit VRL_WatermarkPreviewView(QWidget* parent = nullptr);

    void setController(VRL_WatermarksController* controller) { m_controller = controller; }
    void setMasterDocument(PDFVarnelDocument* document) { m_masterDocument = document; }
    PDFVarnelDocument* masterDocument() const { return m_masterDocument; }
    bool acceptableDragInProgress() const { return m_acceptableDrag; }

    // Whether a drag with this data can be dropped: a text, or files of which
    // at least one is of an accepted kind.
    static bool canAcceptDrop(const QMimeData* data);
    // Adds a watermark per loadable file (folders give the files inside
    // them) or one for a dropped text; the number added (a drop that adds
    // none is refused).
    int addWatermarksFromDrop(const QMimeData* data);

    // The drag that moves the selected watermark: from where it started, by
    // the movement in view points over the scale (y upwards on the page).
    void beginOffsetDrag(const QPointF& viewPoint);
    void continueOffsetDrag(const QPointF& viewPoint);

    void setCursorForAreaOfInterest(int area) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointer<VRL_WatermarksController> m_controller;
    QPointer<PDFVarnelDocument> m_masterDocument;
    bool m_acceptableDrag = false;
    bool m_draggingOffset = false;
    QPointF m_mouseDownPoint;
    QPointF m_mouseDraggedPoint;
    QPointF m_mouseDownOffset;
};
