// What the canvas asks of the document's commands: marking up the text
// selection and making the object a creation tool draws. The commands live
// above the canvas; the program installs, for each document, the object that
// answers these calls. Every call gets the canvas whose press and drag it
// works from (mouseDownPage, mouseDownPoint, currentMousePoint,
// feedbackRect, the text selection). A call returns false when it made
// nothing (no commands installed, no target page, an empty selection...).
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class PDFVarnelDocument;
class VRL_PDFView;
class VRL_PDFPage;
class VRL_PolyLine;
struct VRL_TileSettings;

class VRL_CanvasCommands
{
public:
    virtual ~VRL_CanvasCommands();

    // The commands installed for the document; null when none.
    static VRL_CanvasCommands* forDocument(const PDFVarnelDocument* document);
    // Installs the commands of a document (not owned: they must live as long
    // as the document, e.g. as its child). Null uninstalls.
    static void install(PDFVarnelDocument* document, VRL_CanvasCommands* commands);

    // ---- text mark-up (0 highlight, 1 underline, 2 strike-out) of the canvas's
    // text selection, else of its feedback rectangle.
    virtual bool markupSelectionWithType(VRL_PDFView& canvas, int type);

    // ---- copying from a PDF whose owner forbids it: the password gate on
    // the document's window. Answers false when there is no gate (the
    // canvas beeps); true when the gate took the request: after an unlock
    // that allows copying, `rerun` (the copy again) runs on the main queue.
    virtual bool askToUnlockForCopy(VRL_PDFView& canvas, std::function<void()> rerun);
    // ---- creation tools: the armed tool is turned off (segment of the
    // annotations ribbon to deselect).
    virtual void turnOffCurrentActionForSegment(int segment);

    // ---- drawing objects made on mouse-up
    virtual bool addRectangleShape(VRL_PDFView& canvas);
    virtual bool addOvalShape(VRL_PDFView& canvas);
    virtual bool addPolygonShape(VRL_PDFView& canvas);
    virtual bool addLineShape(VRL_PDFView& canvas);
    virtual bool addTextShape(VRL_PDFView& canvas);
    virtual bool addFreehandShapeWithPath(VRL_PDFView& canvas, const QPainterPath& path);
    virtual bool addPolyLine(VRL_PDFView& canvas, const std::shared_ptr<VRL_PolyLine>& polyLine);

    // ---- annotations and form fields made on mouse-up
    virtual bool addSquareAnnotation(VRL_PDFView& canvas);
    virtual bool addCircleAnnotation(VRL_PDFView& canvas);
    virtual bool addLineAnnotation(VRL_PDFView& canvas);
    virtual bool addLineAnnotationWithEndArrow(VRL_PDFView& canvas);
    virtual bool addFreeTextAnnotation(VRL_PDFView& canvas);
    virtual bool addTextAnnotationOfType(VRL_PDFView& canvas, int iconType);
    virtual bool addStampAnnotation(VRL_PDFView& canvas);
    virtual bool addChoiceAnnotation(VRL_PDFView& canvas);
    virtual bool addButtonAnnotation(VRL_PDFView& canvas);
    virtual bool addFormField(VRL_PDFView& canvas);
    virtual bool addMultilineFormField(VRL_PDFView& canvas);

    // ---- links made on mouse-up
    virtual bool addInternalPDFLink(VRL_PDFView& canvas);
    virtual bool addExternalPDFLink(VRL_PDFView& canvas);
    virtual bool addURLLink(VRL_PDFView& canvas, const QUrl& url);

    // ---- splitting and tiling pages (the split and tile tools of split-pages
    // mode). The work may run off the main thread; the document changes on
    // the main thread.
    // Splits every page in two along the cut, as one undo step named
    // actionName. The cut is measured on the page shown upright from its
    // media box's bottom-left corner: (x, VRL_NoCut) cuts at x,
    // (VRL_NoCut, y) at y (canvas/PageSurgeryGeometry.h).
    virtual bool splitPages(VRL_PDFView& canvas, const QList<std::shared_ptr<VRL_PDFPage>>& pages,
        const QPointF& cut, const QString& actionName);
    // Cuts every page into the grid of tiles with the overlaps.
    virtual bool tilePages(
        VRL_PDFView& canvas, const QList<std::shared_ptr<VRL_PDFPage>>& pages, const VRL_TileSettings& tiles);
};
