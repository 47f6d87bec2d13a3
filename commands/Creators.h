// The creators of the creation tools: each reads the canvas's gesture (the
// page under the press, press and release points, the dragged rectangle),
// builds one annotation, form field, link or drawing object with its
// initial content, and adds it to the page as one undoable step of the
// document. A creator returns false and makes nothing when the press hit no
// page.
//
// Points: the canvas's press and release points are view points; the
// creators convert them into the space of the target page. The dragged
// rectangle is already in page space; the zero rectangle means the mouse did
// not move (a click), which gives each kind its default box.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class PDFVarnelDocument;
class VRL_PDFView;
class VRL_PDFPage;
class VRL_PolyLine;
class VRL_Shape;

namespace plat {
class PDFAnnotation;
class PDFPage;
class PDFSelection;
} // namespace plat

// The armed creation tool, kept in the document's working settings.
enum VRLActionType : int {
    VRLActionTypeNone = -1,
    VRLActionTypeHighlight = 0,
    VRLActionTypeUnderline = 1,
    VRLActionTypeStrikethrough = 2,
    VRLActionTypeInternalLink = 3,
    VRLActionTypeExternalPDFLink = 4,
    VRLActionTypeWebLink = 5,
    VRLActionTypeFileLink = 6,
    VRLActionTypeMailLink = 7,
    VRLActionTypeNote = 8,
    VRLActionTypeFormField = 9,
    VRLActionTypeMultilineFormField = 10,
    VRLActionTypeLineAnnotation = 11,
    VRLActionTypeSquareAnnotation = 12,
    VRLActionTypeCircleAnnotation = 13,
    VRLActionTypeStamp = 14,
    VRLActionTypeFreeText = 15,
    VRLActionTypeChoice = 16,
    VRLActionTypeButton = 17,
    VRLActionTypeTextBoxShape = 18,
    VRLActionTypeRectangleShape = 19,
    VRLActionTypeOvalShape = 20,
    VRLActionTypePolygonShape = 21,
    VRLActionTypeLineShape = 22,
    VRLActionTypeFreehand = 23,
    VRLActionTypePolyline = 24,
    VRLActionTypeOtherSegment = 25,
    VRLActionTypeArrowLineAnnotation = 26,
};

namespace VRL_Creators {

// The gesture of the canvas's last press, in the target page's space.
struct Gesture
{
    std::shared_ptr<VRL_PDFPage> page;
    QPointF press;
    QPointF release;
    QRectF feedback; // the zero rectangle for a click
    bool isClick() const;
};
// The gesture on the page under the press; none when the press hit no page.
std::optional<Gesture> gestureOf(const VRL_PDFView& canvas);
// The rectangle with origin press - (dx, dy) and the size w by h.
QRectF boxAround(const QPointF& press, double dx, double dy, double w, double h);

// ---- annotations and form fields (AnnotationCreators.cpp)

// The finishing every new annotation gets before it is added to target:
// author and date as the settings ask, links not printed, form fields named
// after the page and its annotation count (made unique in the document),
// the last-used colours.
void finishAnnotationSetup(
    PDFVarnelDocument& document, plat::PDFAnnotation& annotation, const plat::PDFPage& target);
// The last-used colours of the application for a new annotation.
void useCommonRecentValuesForAnnotation(plat::PDFAnnotation& annotation);
// "PAGE-COUNT" for a field on target, the count raised until no field of
// the document has that name.
QString uniqueFieldName(const PDFVarnelDocument& document, const plat::PDFPage& target);

bool addTextAnnotationOfType(PDFVarnelDocument& document, VRL_PDFView& canvas, int iconType);
bool addFreeTextAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas);
bool addChoiceAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas);
// The kind is the document's current button type (0 push, 1 radio, 2 check box).
bool addButtonAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas);
bool addStampAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas);
bool addFormField(PDFVarnelDocument& document, VRL_PDFView& canvas, bool multiline);
// square: true for a square, false for a circle.
bool addShapeAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas, bool square);
bool addLineAnnotation(PDFVarnelDocument& document, VRL_PDFView& canvas, int startStyle, int endStyle);
// Empties every text field and turns every button off, one undo step.
void clearAllFormFields(PDFVarnelDocument& document);

// ---- links (LinkCreators.cpp)

bool addInternalPDFLink(PDFVarnelDocument& document, VRL_PDFView& canvas);
// Over a saved text selection (its first page and bounds there) when one is
// given, else over the canvas's gesture.
bool addInternalPDFLink(PDFVarnelDocument& document, VRL_PDFView& canvas, const plat::PDFSelection* saved);
bool addExternalPDFLink(PDFVarnelDocument& document, VRL_PDFView& canvas);
bool addURLLink(PDFVarnelDocument& document, VRL_PDFView& canvas, const QUrl& url);

// ---- drawing objects (ShapeCreators.cpp)

// The application's last-used drawing styles, applied with the plain setters.
void useCommonRecentValuesForShape(VRL_Shape& shape);
// kind: VRLActionTypeRectangleShape, VRLActionTypeOvalShape or VRLActionTypePolygonShape.
bool addBoxShape(PDFVarnelDocument& document, VRL_PDFView& canvas, int kind);
// With arrowEnd the line ends in an arrow head.
bool addLineShape(PDFVarnelDocument& document, VRL_PDFView& canvas, bool arrowEnd = false);
bool addTextShape(PDFVarnelDocument& document, VRL_PDFView& canvas);
bool addFreehandShapeWithPath(PDFVarnelDocument& document, VRL_PDFView& canvas, const QPainterPath& path);
bool addPolyLine(
    PDFVarnelDocument& document, VRL_PDFView& canvas, const std::shared_ptr<VRL_PolyLine>& polyLine);

} // namespace VRL_Creators
