// What every editing part needs from any annotation, whatever its kind and
// class (the program's own classes and the PDF layer's alike):
//
// - one undoable setter per common property, all following one pattern:
//   nothing happens when the value is already the current one; otherwise
//   the inverse call (the same setter with the old value) is registered on
//   the undo manager of the document that owns the annotation, the value is
//   set, author and date are stamped as the settings ask (not while undoing),
//   "PDFAnnotationChanged" is posted, the owning PDF document is marked as
//   changed and the canvas is asked to redraw. The setters name no undo
//   action: their caller groups and names the change.
// - the change announcement and the redraw request on their own;
// - centring on the page, geometry accessors, the position in the page's
//   annotation list and the index label the canvas draws on annotations.
//
// Notifications (default centre, posted synchronously on the calling thread;
// the sender is the annotation object):
//   "PDFAnnotationChanged"          no user info
//   "VRL_ObjectNeedsRedisplaying"   "object": the annotation, "rect": QRectF in
//                                   the coordinates of the annotation's page
//   "VRL_ObjectAttributesChanged"   "object": the annotation
// "object" holds a std::shared_ptr<plat::PDFAnnotation> (VRL_annotationFromVariant).
//
// Main thread only.
#pragma once

#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotation.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLatin1String>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace plat {
class UndoManager;
}

Q_DECLARE_METATYPE(std::shared_ptr<plat::PDFAnnotation>)

// Notification names and user-info keys of model objects.
inline constexpr QLatin1String VRL_PDFAnnotationChangedNotification("PDFAnnotationChanged");
inline constexpr QLatin1String VRL_ObjectNeedsRedisplaying("VRL_ObjectNeedsRedisplaying");
inline constexpr QLatin1String VRL_ObjectAttributesChanged("VRL_ObjectAttributesChanged");
inline constexpr QLatin1String VRL_ObjectKey("object");
inline constexpr QLatin1String VRL_RectKey("rect");

// Settings that switch the stamping of author and date.
inline constexpr QLatin1String VRL_UserNameStampAnnotationChangesKey("UserNameStampAnnotationChanges");
inline constexpr QLatin1String VRL_TimeStampAnnotationChangesKey("TimeStampAnnotationChanges");

// The annotation as a notification carries it, and back (null when the
// variant holds none).
QVariant VRL_variantForAnnotation(const plat::PDFAnnotation& annotation);
std::shared_ptr<plat::PDFAnnotation> VRL_annotationFromVariant(const QVariant& value);

// ---- undo manager, announcement, redraw -------------------------------------------

// The undo manager the annotation registers its inverse changes with: the
// one of the document that owns it (null when it has none).
plat::UndoManager* annotationUndoManager(const plat::PDFAnnotation& annotation);
// True while that manager is undoing.
bool annotationIsUndoing(const plat::PDFAnnotation& annotation);

// Stamps author and date as the settings ask (not while undoing) and posts
// "PDFAnnotationChanged".
void annotationDidChange(plat::PDFAnnotation& annotation);

// Asks the canvas to redraw the rectangle (page space; a null rectangle
// stands for the annotation's bounds), grown by the annotation's margin, and
// announces that its attributes changed. The program's annotation classes
// measure the margin in their own way.
void propagateChangesWithRect(plat::PDFAnnotation& annotation, const QRectF& rect = QRectF());

// Posts the two redraw notifications for an already grown rectangle.
void VRL_postRedisplay(plat::PDFAnnotation& annotation, const QRectF& grownRect);

// The margin of the plain redraw request: 7 / scale plus half the border
// width rounded up, at least 1 (a missing border counts as width 1).
double VRL_defaultRedisplayMargin(const plat::PDFAnnotation& annotation, double scale);

// Registers a call on the annotation's undo manager (nothing without one).
// The call holds the annotation (shared when it is shared).
void VRL_registerAnnotationUndo(
    plat::PDFAnnotation& annotation, std::function<void(plat::PDFAnnotation&)> call);

// The common steps after a value was set: annotationDidChange (unless
// announce is false), dirty mark, redraw of the annotation.
void VRL_finishAnnotationEdit(plat::PDFAnnotation& annotation, bool announce = true);

// ---- undoable setters of the common properties ---------------------------------------

void undoableSetBounds(plat::PDFAnnotation& annotation, const QRectF& bounds);
void undoableSetBorder(plat::PDFAnnotation& annotation, const std::optional<plat::PDFBorder>& border);
// Also remembers the colour as the application's last-used colour of the
// annotation's kind (on undo and redo too).
void undoableSetColor(plat::PDFAnnotation& annotation, const QColor& color);
// Stamps the author (when the settings ask) instead of announcing the change.
void undoableSetModificationDate(plat::PDFAnnotation& annotation, const QDateTime& date);
void undoableSetModificationDateWithoutUserNameUpdate(plat::PDFAnnotation& annotation, const QDateTime& date);
// Stamps the date (when the settings ask) instead of announcing the change.
void undoableSetUserName(plat::PDFAnnotation& annotation, const QString& name);
void undoableSetUserNameWithoutModificationDateUpdate(plat::PDFAnnotation& annotation, const QString& name);
void undoableSetShouldDisplay(plat::PDFAnnotation& annotation, bool display);
void undoableSetShouldPrint(plat::PDFAnnotation& annotation, bool print);
// Also asks the annotations panel to refresh its contents field.
void undoableSetContents(plat::PDFAnnotation& annotation, const QString& contents);
void undoableSetMouseUpAction(
    plat::PDFAnnotation& annotation, const std::shared_ptr<plat::PDFAction>& action);
void undoableSetPopup(plat::PDFAnnotation& annotation, const std::shared_ptr<plat::PDFAnnotation>& popup);

// The annotations panel's refresh of its contents field, installed by the
// panel (the model cannot reach it otherwise).
void VRL_setAnnotationContentsRefresher(std::function<void(plat::PDFAnnotation&)> refresher);

// ---- centring and geometry -----------------------------------------------------------

// Move the annotation (undoably, one step) to the centre of a box of its
// page's media-box size placed at the page origin.
void undoableCenterOnPage(plat::PDFAnnotation& annotation);
void undoableCenterOnPageHorizontally(plat::PDFAnnotation& annotation);

double annotationWidth(const plat::PDFAnnotation& annotation);
double annotationHeight(const plat::PDFAnnotation& annotation);
QPointF annotationBottomLeft(const plat::PDFAnnotation& annotation);
QPointF annotationTopRight(const plat::PDFAnnotation& annotation);
double annotationHorizontalCenter(const plat::PDFAnnotation& annotation);
double annotationVerticalCenter(const plat::PDFAnnotation& annotation);

// Index of the annotation's page in its document, or plat::PDFNotFound.
qint64 annotationPageIndex(const plat::PDFAnnotation& annotation);
// Position in the page's annotation list, or plat::PDFNotFound.
qint64 annotationIndexOnPage(const plat::PDFAnnotation& annotation);

// ---- index labels ------------------------------------------------------------------------

// A label's text with its font and colour.
struct VRL_IndexLabel
{
    QString text;
    QFont font;
    QColor color;
    QSizeF size() const;
};

// The decimal index on the page in Helvetica 7 pt, black at 0.9 alpha.
VRL_IndexLabel indexLabelString(const plat::PDFAnnotation& annotation);
// The same for an index already known (the page's list is not searched).
VRL_IndexLabel indexLabelForIndex(qint64 index);
// The rectangle of the size centred on the centre of the bounds.
QRectF indexLabelBoundsForSize(const plat::PDFAnnotation& annotation, const QSizeF& size);
QRectF indexLabelBounds(const plat::PDFAnnotation& annotation);
// The box a label is drawn in around a point (page space): the text's size
// half a point above the point, 2 points wider on either side; aligned to
// device pixels when a transform to the device is given.
QRectF VRL_indexLabelBox(const VRL_IndexLabel& label, const QPointF& at, const QTransform* toDevice);
// Draws the label into a painter in page space (y up) at the point, on a
// box filled with the colour with a shadow below right.
void drawIndexLabelString(
    QPainter& painter, const VRL_IndexLabel& label, const QPointF& at, const QColor& color);
// The same in yellow at 0.85 alpha.
void drawIndexLabelString(QPainter& painter, const VRL_IndexLabel& label, const QPointF& at);
// At the centre of the annotation's bounds.
void drawIndexLabelString(const plat::PDFAnnotation& annotation, QPainter& painter,
    const VRL_IndexLabel& label, const QColor& color);
// The annotation's own label, in yellow at 0.85 alpha, at a point or the centre.
void drawIndexLabel(const plat::PDFAnnotation& annotation, QPainter& painter, const QPointF& at);
void drawIndexLabel(const plat::PDFAnnotation& annotation, QPainter& painter);
