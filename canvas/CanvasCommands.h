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
#include <QSizeF>
#include <QUrl>

#include <memory>

class PDFVarnelDocument;
class VRL_PDFView;
class VRL_PolyLine;

namespace plat {
class PDFPage;
}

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

    // ---- page surgery: the split and tile tools hand their pages over; the
    // work runs on a worker (the canvas waits for nothing) and leaves split
    // pages mode. Splitting cuts at point (page space, from the origin of
    // each page's upright media box; the other coordinate is FLT_MAX) as one
    // undo step named actionName. Tiling cuts each page into across by down
    // tiles with the overlap (width between rows, height between columns);
    // for two pages or more it asks first, since it empties the undo history.
    // False when nothing was started.
    virtual bool splitPages(VRL_PDFView& canvas, const QList<std::shared_ptr<plat::PDFPage>>& pages,
        const QPointF& point, const QString& actionName);
    virtual bool tilePages(VRL_PDFView& canvas, const QList<std::shared_ptr<plat::PDFPage>>& pages,
        const QSizeF& overlap, quint64 across, quint64 down);
};
