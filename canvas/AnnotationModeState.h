// The canvas's annotation-mode state: the press, the drag it armed and the object being created.
#pragma once

#include "canvas/DragUndo.h"
#include "document/PDFVarnelDocument.h"

#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class VRL_EditTextAnnotationTextBox;
class VRL_PolyLine;
class VRL_Shape;
class VRL_CanvasTextEditing;

namespace plat {
class PDFAnnotation;
}

struct VRL_AnnotationModeState
{
    VRL_AnnotationModeState();
    ~VRL_AnnotationModeState();

    // ---- the press
    // 2 for the press of a double click, else 1 (the mouse-up reads it too).
    int clickCount = 1;
    // The press went to the freehand or poly-line tool; it opened an inspector.
    bool pressWentToFreehand = false;
    bool inspectorOpenedAtPress = false;
    // The position of the pressed end of a line annotation before the drag (page).
    QPointF oldPoint;
    // Every selected object's rotation at the press (none for annotations).
    std::vector<std::optional<double>> selectedObjectsOldRotations;
    // The values the armed drag may change; the mouse-up makes them one undo step.
    VRL_DragUndo drag;

    // ---- drags other than move, resize and rotate
    bool draggingAnnotations = false;
    bool draggingAnnotationIndexLabel = false;
    std::shared_ptr<plat::PDFAnnotation> hoveredAnnotation;
    bool draggingPageLabel = false;
    // x the horizontal, y the vertical page-label margin at the press.
    QPointF pageLabelMarginAtMouseDown;

    // ---- the marquee: what it touches now, kept in the order it touched them
    std::vector<std::shared_ptr<VRL_Shape>> marqueeShapes;
    std::vector<std::shared_ptr<plat::PDFAnnotation>> marqueeAnnotations;

    // ---- in-place editing of a free-text annotation
    std::shared_ptr<VRL_EditTextAnnotationTextBox> freeTextAnnotationTextBox;
    std::unique_ptr<VRL_CanvasTextEditing> textEditing;

    // ---- a trackpad rotation under way: what it turns and the step's name
    bool rotatingWithGesture = false;
    VRL_DragUndo gesture;
    QString gestureActionName;

    // ---- freehand and poly-line creation
    bool creatingFreehandObject = false;
    bool freehandObjectStarted = false;
    bool stickyFreehandCreation = false;
    QPainterPath freehandPath; // page space of the press page
    std::shared_ptr<VRL_PolyLine> polyLine;
    std::weak_ptr<plat::PDFPage> freehandPage;
};
