// Undoable setters of each annotation kind's own properties, the undoable
// edits of an annotation's border, and the conversion between the marked
// rectangles of a mark-up and its quadrilateral points. The setters follow
// the pattern of model/AnnotationExtensions.h (no change for the current
// value; inverse on the owning document's undo manager; author and date;
// "PDFAnnotationChanged"; dirty mark; redraw) and name no undo action.
#pragma once

#include "platform/pdf/PDFAnnotationKinds.h"
#include "platform/pdf/PDFDestination.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUrl>
#include <vector>

// ---- free text -----------------------------------------------------------------------------------
void undoableSetFont(plat::PDFAnnotationFreeText& a, const QFont& font);
// Remembers the colour as the last text colour (on undo too).
void undoableSetFontColor(plat::PDFAnnotationFreeText& a, const QColor& color);
void undoableSetAlignment(plat::PDFAnnotationFreeText& a, int alignment);

// ---- text fields ------------------------------------------------------------------------------------
void undoableSetStringValue(plat::PDFAnnotationTextWidget& a, const QString& value);
void undoableSetBackgroundColor(plat::PDFAnnotationTextWidget& a, const QColor& color);
// Whole degrees, truncated toward zero (89.9 -> 89, -45.5 -> -45).
void undoableSetRotation(plat::PDFAnnotationTextWidget& a, double degrees);
void undoableSetTextWidgetFont(plat::PDFAnnotationTextWidget& a, const QFont& font);
// Remembers the colour as the last text colour (on undo too).
void undoableSetFontColor(plat::PDFAnnotationTextWidget& a, const QColor& color);
void undoableSetAlignment(plat::PDFAnnotationTextWidget& a, int alignment);
void undoableSetMaximumLength(plat::PDFAnnotationTextWidget& a, int length);
void undoableSetFieldName(plat::PDFAnnotationTextWidget& a, const QString& name);

// ---- notes, pop-ups ------------------------------------------------------------------------------------
void undoableSetIconType(plat::PDFAnnotationText& a, int iconType);
void undoableSetIsOpen(plat::PDFAnnotationPopup& a, bool open);

// ---- mark-ups ------------------------------------------------------------------------------------------
void undoableSetMarkupType(plat::PDFAnnotationMarkup& a, int type);
void undoableSetQuadrilateralPoints(plat::PDFAnnotationMarkup& a, const std::vector<QPointF>& points);
// Four points per rectangle (page space), relative to the origin:
// top-left, top-right, bottom-left, bottom-right.
std::vector<QPointF> quadrilateralPointsFromBoundsArray(
    const std::vector<QRectF>& rects, const QPointF& origin);
// One rectangle (page space) per complete group of four points; a trailing
// group of fewer points is ignored.
std::vector<QRectF> boundsArrayFromQuadrilateralPoints(const plat::PDFAnnotationMarkup& a);

// ---- links ------------------------------------------------------------------------------------------------
void undoableSetDestination(plat::PDFAnnotationLink& a, const plat::PDFDestination& destination);
void undoableSetURL(plat::PDFAnnotationLink& a, const QUrl& url);

// ---- squares and circles
// ------------------------------------------------------------------------------------ Remembers the colour
// as the last fill colour (not while undoing).
void undoableSetInteriorColor(plat::PDFAnnotationShape& a, const QColor& color);

// ---- buttons
// --------------------------------------------------------------------------------------------------
void undoableSetButtonWidgetType(plat::PDFAnnotationButtonWidget& a, int controlType);
void undoableSetButtonWidgetState(plat::PDFAnnotationButtonWidget& a, int state);
void undoableSetButtonWidgetBackgroundColor(plat::PDFAnnotationButtonWidget& a, const QColor& color);
void undoableSetButtonWidgetFont(plat::PDFAnnotationButtonWidget& a, const QFont& font);
void undoableSetButtonWidgetFontColor(plat::PDFAnnotationButtonWidget& a, const QColor& color);
void undoableSetButtonWidgetCaption(plat::PDFAnnotationButtonWidget& a, const QString& caption);
void undoableSetButtonWidgetFieldName(plat::PDFAnnotationButtonWidget& a, const QString& name);
void undoableSetButtonWidgetOnStateValue(plat::PDFAnnotationButtonWidget& a, const QString& value);

// ---- choice fields
// ----------------------------------------------------------------------------------------------
void undoableSetChoiceWidgetStringValue(plat::PDFAnnotationChoiceWidget& a, const QString& value);
// The annotation's general colour (not its background colour).
void undoableSetChoiceWidgetBackgroundColor(plat::PDFAnnotationChoiceWidget& a, const QColor& color);
void undoableSetChoiceWidgetFont(plat::PDFAnnotationChoiceWidget& a, const QFont& font);
void undoableSetChoiceWidgetFontColor(plat::PDFAnnotationChoiceWidget& a, const QColor& color);
void undoableSetChoiceWidgetFieldName(plat::PDFAnnotationChoiceWidget& a, const QString& name);
void undoableSetChoiceWidgetIsListChoice(plat::PDFAnnotationChoiceWidget& a, bool list);
void undoableSetChoiceWidgetChoices(plat::PDFAnnotationChoiceWidget& a, const QStringList& choices);

// ---- borders
// ------------------------------------------------------------------------------------------------------
// Edits of the owner's border (an owner without one gets the default border
// first). They register the owner's former border, mark the document as
// changed and redraw the owner's bounds; they stamp nothing and post no
// "PDFAnnotationChanged".
void undoableSetBorderDashPattern(plat::PDFAnnotation& owner, const QList<double>& pattern);
void undoableSetBorderLineWidth(plat::PDFAnnotation& owner, double width);
void undoableSetBorderStyle(plat::PDFAnnotation& owner, int style);
// The redraw request of a border edit: the owner's bounds grown by the
// owner's redraw margin (which covers the border's stroke), with the owner
// as "object".
void propagateBorderChangesWithOwner(plat::PDFAnnotation& owner);
