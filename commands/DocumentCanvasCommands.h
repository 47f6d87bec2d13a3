// The document's answers to its canvas: marking up the text selection and
// making the objects the creation tools draw. One object per document, its
// child, installed as the document's canvas commands.
#pragma once

#include "canvas/CanvasCommands.h"

#include <QObject>
#include <QPointer>

class PDFVarnelDocument;
class VRL_CreationTools;

class VRL_DocumentCanvasCommands : public QObject, public VRL_CanvasCommands
{
    Q_OBJECT
public:
    // Installs the object into the document (once). Returns the installed object.
    static VRL_DocumentCanvasCommands* install(PDFVarnelDocument* document);
    // Installs one into every document the shared document controller adds.
    static void installForEveryDocument();

    PDFVarnelDocument* document() const { return m_document; }

    // ---- text mark-up
    bool markupSelectionWithType(VRL_PDFView& canvas, int type) override;
    // Picks (or drops) the mark-up tool: the commands "addHighlightMarkup",
    // "addUnderlineMarkup" and "addStrikeThroughMarkup" of the toolbar and menu.
    void annotationMarkupSelectedForType(int type);
    // "checkWithCheck" (kind 0) and "checkWithCrossMark" (kind 1): a form
    // mark where the canvas's context menu was opened (the document's
    // canvas when none is given).
    void addFormMark(int kind, VRL_PDFView* canvas);

    // ---- copying from a PDF that forbids it: the password gate
    // (commands/PermissionGate.h) on the document's window, for the PDF the
    // canvas shows.
    bool askToUnlockForCopy(VRL_PDFView& canvas, std::function<void()> rerun) override;

    // ---- creation tools, drawing objects, annotations, form fields and links
    // (commands/Creators.h, commands/CreationTools.h)
    VRL_CreationTools* creationTools() const { return m_creationTools; }
    void turnOffCurrentActionForSegment(int segment) override;
    bool addRectangleShape(VRL_PDFView& canvas) override;
    bool addOvalShape(VRL_PDFView& canvas) override;
    bool addPolygonShape(VRL_PDFView& canvas) override;
    bool addLineShape(VRL_PDFView& canvas) override;
    bool addTextShape(VRL_PDFView& canvas) override;
    bool addFreehandShapeWithPath(VRL_PDFView& canvas, const QPainterPath& path) override;
    bool addPolyLine(VRL_PDFView& canvas, const std::shared_ptr<VRL_PolyLine>& polyLine) override;
    bool addSquareAnnotation(VRL_PDFView& canvas) override;
    bool addCircleAnnotation(VRL_PDFView& canvas) override;
    bool addLineAnnotation(VRL_PDFView& canvas) override;
    bool addLineAnnotationWithEndArrow(VRL_PDFView& canvas) override;
    bool addFreeTextAnnotation(VRL_PDFView& canvas) override;
    bool addTextAnnotationOfType(VRL_PDFView& canvas, int iconType) override;
    bool addStampAnnotation(VRL_PDFView& canvas) override;
    bool addChoiceAnnotation(VRL_PDFView& canvas) override;
    bool addButtonAnnotation(VRL_PDFView& canvas) override;
    bool addFormField(VRL_PDFView& canvas) override;
    bool addMultilineFormField(VRL_PDFView& canvas) override;
    bool addInternalPDFLink(VRL_PDFView& canvas) override;
    bool addExternalPDFLink(VRL_PDFView& canvas) override;
    bool addURLLink(VRL_PDFView& canvas, const QUrl& url) override;

    // ---- page surgery: splitting and tiling (DocumentCanvasPageSurgery.cpp)
    bool splitPages(VRL_PDFView& canvas, const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QPointF& cut,
        const QString& actionName) override;
    bool tilePages(VRL_PDFView& canvas, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
        const VRL_TileSettings& tiles) override;

private:
    explicit VRL_DocumentCanvasCommands(PDFVarnelDocument* document);

    QPointer<PDFVarnelDocument> m_document;
    VRL_CreationTools* m_creationTools = nullptr; // child
};
