// The program's line annotation: draws its line and both line ends itself,
// including the PDF line endings beyond the platform's six ("Butt",
// "ROpenArrow", "RClosedArrow", "Slash"), keeps its bounds fitted around its
// end points when its width changes, and registers its edits with the undo
// manager of its own document.
//
// Line-end names: when a page is set up, parseLineAnnotationLineEndTypes()
// records on each of its line annotations the two names its /LE array gives
// (an array of fewer than two names records nothing). The drawing takes an
// end from the platform's style, or from the recorded name where that name
// is one the platform does not know. Setting either style through the
// undoable setters (or the inspector) removes both recorded names: from then
// on both ends follow the platform's styles, in the drawing and in the file.
//
// Drawing: on screen, a line whose stored appearance cannot be trusted to
// show its ends (no appearance, or both recorded names are the platform's)
// is drawn by the program; otherwise, and for files and printing, the line's
// appearance is used (the written file keeps the /LE names, which PDF readers
// draw themselves).
#pragma once

#include "model/AnnotationClasses.h"
#include "model/AnnotationScreenDrawing.h"
#include "platform/pdf/PDFAnnotationShapes.h"

#include <QPainterPath>
#include <QString>
#include <optional>

class QPainter;

namespace plat {
class PDFPage;
class PageCanvas;
} // namespace plat

class VRL_PDFAnnotationLine : public VRL_AnnotationOf<plat::PDFAnnotationLine>, public VRL_SelfDrawnAnnotation
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;

    BorderRule borderRule() const override { return BorderRule::A; }
    bool answersConstrainsProportions() const override { return false; }

    // The border's line width; setting it refits the bounds.
    double lineWidth() const;
    void setLineWidth(double width);
    void setBoundsFromEndPoints();
    QRectF pageBoundsFromEndPoints() const;

    // Direction in degrees, counter-clockwise from the positive x axis, in
    // (0, 360]: right 360, up 90, left 180, down 270. A line of length 0
    // answers 360.
    double angle() const;

    // Paths of the two ends in the annotation's coordinates (relative to the
    // bounds' origin); empty when an end has none.
    QPainterPath pathForStartShape() const;
    QPainterPath pathForEndShape() const;
    QPainterPath pathForStartShapeWithStyle(int style) const;
    QPainterPath pathForEndShapeWithStyle(int style) const;
    QPainterPath pathForStartShapeWithName(const QString& name) const;
    QPainterPath pathForEndShapeWithName(const QString& name) const;
    // Where the drawn line meets each end (annotation coordinates).
    QPointF pointForStartShapeJoin() const;
    QPointF pointForEndShapeJoin() const;
    // The whole path drawn: the line between the joins and both ends.
    QPainterPath drawingPath() const;

    // Draws the line as described above.
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    VRL_AnnotationDrawingFunction captureDrawing() const override;
    // Fills the drawing path with the interior colour and strokes it with the
    // colour, in page space (the painter maps page space, y up).
    void drawLine(QPainter& painter) const;

    // Line-end names recorded from the file (none when nothing was recorded).
    std::optional<QString> recordedStartName() const { return m_startName; }
    std::optional<QString> recordedEndName() const { return m_endName; }
    void recordLineEndNames(const QString& start, const QString& end);
    void forgetLineEndNames();
    // Sets or removes each recorded name on its own.
    void setRecordedLineEndNames(std::optional<QString> start, std::optional<QString> end);

    static bool nameIsPDFKitLineExtremity(const QString& name);
    static QPointF pointOnCircleWithOrigin(const QPointF& origin, float radius, float angle);
    static QPainterPath rotatePath(const QPainterPath& path, const QPointF& point, int degrees);

protected:
    bool hasInteriorColor() const override { return true; }
    QColor interiorColorValue() const override { return interiorColor(); }
    void setInteriorColorValue(const QColor& c) override { setInteriorColor(c); }
    void undoableSetInteriorColorValue(const QColor& c) override;

private:
    QPainterPath shapeWithStyle(int style, bool start) const;
    QPainterPath shapeWithName(const QString& name, bool start) const;
    QPointF joinPoint(bool start) const;
    std::optional<QString> m_startName;
    std::optional<QString> m_endName;
};

// ---- the page's side: recorded line-end names -----------------------------------------

// Records on each line annotation of the page the names of its /LE array
// (called once when the page is set up).
void parseLineAnnotationLineEndTypes(plat::PDFPage& page);
// The first line annotation of the page whose bounds equal the rectangle.
std::shared_ptr<plat::PDFAnnotationLine> lineAnnotationWithBounds(
    const plat::PDFPage& page, const QRectF& bounds);
std::optional<QString> lineStartTypeForAnnotation(
    const plat::PDFPage& page, const plat::PDFAnnotation& annotation);
std::optional<QString> lineEndTypeForAnnotation(
    const plat::PDFPage& page, const plat::PDFAnnotation& annotation);
// Drops both recorded names; a file name beyond the platform's six becomes
// "None" in the file too, so that the file shows what the canvas shows.
void removeLineEndTypesForAnnotation(plat::PDFPage& page, plat::PDFAnnotation& annotation);
// Writes "start - end - colour" to the log for every line with recorded names.
void logLineExtremityNames(const plat::PDFPage& page);
