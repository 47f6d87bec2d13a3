/*
 * Provides the undoable setters for properties that belong to one kind of annotation, such as
 * fonts, field values, mark-up points and border details. VRL_KIND_SETTER generates the plain
 * ones: it registers a call of the same setter with the old value, stops if nothing changed, sets
 * the value and finishes the edit. Where two kinds share a setter name, the type of the annotation
 * argument picks the overload, in the inverse too. Setters that also remember a style, round their
 * value or edit part of a border are written out by hand. Border edits meet in restoreBorder,
 * which also serves as their undo.
 */
#include "model/AnnotationKinds.h"

#include "model/AnnotationClasses.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationOwner.h"
#include "model/AnnotationSetterPattern.h"
#include "services/AppServices.h"

#include <cmath>

using namespace plat;

// One setter of the pattern: getter and setter of the layer's kind.
#define VRL_KIND_SETTER(Fn, Kind, Type, Getter, Setter)                                                      \
    void Fn(Kind& a, Type v)                                                                                 \
    {                                                                                                        \
        if (!VRL_registerInverseIfChanged(a, a.Getter(), v, [](Kind& x, Type o) { Fn(x, o); }))              \
            return;                                                                                          \
        a.Setter(v);                                                                                         \
        VRL_finishAnnotationEdit(a);                                                                         \
    }

namespace {
VRL_LastUsedStyles* styles()
{
    VRL_AppServices* app = VRL_AppServices::shared();
    // Null when there is no application object; callers test for that and then skip remembering
    // the colour.
    return app ? &app->lastUsedStyles() : nullptr;
}
} // namespace

// ---- free text ------------------------------------------------------------------------------------------

VRL_KIND_SETTER(undoableSetFont, PDFAnnotationFreeText, const QFont&, font, setFont)
VRL_KIND_SETTER(undoableSetAlignment, PDFAnnotationFreeText, int, alignment, setAlignment)

void undoableSetFontColor(PDFAnnotationFreeText& a, const QColor& color)
{
    if (!VRL_registerInverseIfChanged(a, a.fontColor(), color,
            [](PDFAnnotationFreeText& x, const QColor& o) { undoableSetFontColor(x, o); }))
        return;
    a.setFontColor(color);
    // The steps of VRL_finishAnnotationEdit are spelled out here because the colour is remembered
    // between them: observers of the announcement still see the previous textColor. The text field
    // version below stores it before announcing.
    annotationDidChange(a);
    // Not limited to edits outside undo, so undoing a colour change also takes textColor back to
    // the restored colour.
    if (auto* s = styles())
        s->textColor = color;
    VRL_markDocumentDirtyForAnnotation(a);
    propagateChangesWithRect(a);
}

// ---- text fields
// -------------------------------------------------------------------------------------------

VRL_KIND_SETTER(undoableSetStringValue, PDFAnnotationTextWidget, const QString&, stringValue, setStringValue)
VRL_KIND_SETTER(
    undoableSetBackgroundColor, PDFAnnotationTextWidget, const QColor&, backgroundColor, setBackgroundColor)
VRL_KIND_SETTER(undoableSetTextWidgetFont, PDFAnnotationTextWidget, const QFont&, font, setFont)
VRL_KIND_SETTER(undoableSetAlignment, PDFAnnotationTextWidget, int, alignment, setAlignment)
VRL_KIND_SETTER(undoableSetMaximumLength, PDFAnnotationTextWidget, int, maximumLength, setMaximumLength)
VRL_KIND_SETTER(undoableSetFieldName, PDFAnnotationTextWidget, const QString&, fieldName, setFieldName)

void undoableSetRotation(PDFAnnotationTextWidget& a, double degrees)
{
    const double old = a.rotation();
    // Cuts towards zero: 45.9 becomes 45 and -45.9 becomes -45. The value must be finite and
    // within the range of int, as other conversions are undefined.
    const int whole = int(std::trunc(degrees));
    // Compared after the cut, so 90.7 on a field already at 90 changes nothing and registers no
    // undo step.
    if (old == whole)
        return;
    // The callback receives the base type. The cast holds because the entry is registered on this
    // widget and called with the same object.
    VRL_registerAnnotationUndo(
        a, [old](PDFAnnotation& x) { undoableSetRotation(static_cast<PDFAnnotationTextWidget&>(x), old); });
    a.setRotation(whole);
    VRL_finishAnnotationEdit(a);
}

void undoableSetFontColor(PDFAnnotationTextWidget& a, const QColor& color)
{
    if (!VRL_registerInverseIfChanged(a, a.fontColor(), color,
            [](PDFAnnotationTextWidget& x, const QColor& o) { undoableSetFontColor(x, o); }))
        return;
    a.setFontColor(color);
    if (auto* s = styles())
        s->textColor = color;
    VRL_finishAnnotationEdit(a);
}

// ---- notes, pop-ups, mark-ups, links
// ----------------------------------------------------------------------------

VRL_KIND_SETTER(undoableSetIconType, PDFAnnotationText, int, iconType, setIconType)
VRL_KIND_SETTER(undoableSetIsOpen, PDFAnnotationPopup, bool, isOpen, setIsOpen)
VRL_KIND_SETTER(undoableSetMarkupType, PDFAnnotationMarkup, int, markupType, setMarkupType)
VRL_KIND_SETTER(undoableSetQuadrilateralPoints, PDFAnnotationMarkup, const std::vector<QPointF>&,
    quadrilateralPoints, setQuadrilateralPoints)
VRL_KIND_SETTER(undoableSetDestination, PDFAnnotationLink, const PDFDestination&, destination, setDestination)
VRL_KIND_SETTER(undoableSetURL, PDFAnnotationLink, const QUrl&, url, setURL)

std::vector<QPointF> quadrilateralPointsFromBoundsArray(const std::vector<QRectF>& rects, const QPointF& o)
{
    // Four points per rectangle, relative to o, in the order upper left, upper right, lower left,
    // lower right with y growing upward. Rectangle (10, 20, 30, 5) with o at (10, 20) gives (0,
    // 5), (30, 5), (0, 0), (30, 0). boundsArrayFromQuadrilateralPoints relies on this order.
    std::vector<QPointF> points;
    points.reserve(rects.size() * 4);
    for (const QRectF& r : rects) {
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        points.emplace_back(x - o.x(), y + h - o.y());
        points.emplace_back(x + w - o.x(), y + h - o.y());
        points.emplace_back(x - o.x(), y - o.y());
        points.emplace_back(x + w - o.x(), y - o.y());
    }
    return points;
}

std::vector<QRectF> boundsArrayFromQuadrilateralPoints(const PDFAnnotationMarkup& a)
{
    const std::vector<QPointF> points = a.quadrilateralPoints();
    // The points are relative to this corner, so the conversion above is reversed only if it was
    // given the same corner as o.
    const QPointF b = a.bounds().topLeft();
    std::vector<QRectF> rects;
    // One to three points left over at the end are ignored, and no points give an empty list.
    // Adding 4 to i avoids subtracting from an unsigned size, which would wrap around below 4.
    for (size_t i = 0; i + 4 <= points.size(); i += 4) {
        // Only the first and last point of a group are read, so the result is an upright rectangle
        // even for a slanted group. With the corner at (10, 20), the points (0, 5) and (30, 0)
        // give back (10, 20, 30, 5).
        const QPointF tl = points[i], br = points[i + 3];
        rects.emplace_back(b.x() + tl.x(), b.y() + br.y(), br.x() - tl.x(), tl.y() - br.y());
    }
    return rects;
}

// ---- squares and circles
// --------------------------------------------------------------------------------------------

void undoableSetInteriorColor(PDFAnnotationShape& a, const QColor& color)
{
    if (!VRL_registerInverseIfChanged(a, a.interiorColor(), color,
            [](PDFAnnotationShape& x, const QColor& o) { undoableSetInteriorColor(x, o); }))
        return;
    a.setInteriorColor(color);
    // Undo leaves the remembered fill colour alone, so it stays the one last chosen; a redo stores
    // it again. The font colour setters follow undo instead.
    if (!annotationIsUndoing(a))
        if (auto* s = styles())
            s->fillColor = color;
    VRL_finishAnnotationEdit(a);
}

// ---- buttons
// --------------------------------------------------------------------------------------------------------------

VRL_KIND_SETTER(undoableSetButtonWidgetType, PDFAnnotationButtonWidget, int, controlType, setControlType)
VRL_KIND_SETTER(undoableSetButtonWidgetState, PDFAnnotationButtonWidget, int, state, setState)
VRL_KIND_SETTER(undoableSetButtonWidgetBackgroundColor, PDFAnnotationButtonWidget, const QColor&,
    backgroundColor, setBackgroundColor)
VRL_KIND_SETTER(undoableSetButtonWidgetFont, PDFAnnotationButtonWidget, const QFont&, font, setFont)
VRL_KIND_SETTER(
    undoableSetButtonWidgetFontColor, PDFAnnotationButtonWidget, const QColor&, fontColor, setFontColor)
VRL_KIND_SETTER(
    undoableSetButtonWidgetCaption, PDFAnnotationButtonWidget, const QString&, caption, setCaption)
VRL_KIND_SETTER(
    undoableSetButtonWidgetFieldName, PDFAnnotationButtonWidget, const QString&, fieldName, setFieldName)
VRL_KIND_SETTER(undoableSetButtonWidgetOnStateValue, PDFAnnotationButtonWidget, const QString&, onStateValue,
    setOnStateValue)

// ---- choice fields
// -------------------------------------------------------------------------------------------------------

VRL_KIND_SETTER(undoableSetChoiceWidgetStringValue, PDFAnnotationChoiceWidget, const QString&, stringValue,
    setStringValue)
VRL_KIND_SETTER(
    undoableSetChoiceWidgetBackgroundColor, PDFAnnotationChoiceWidget, const QColor&, color, setColor)
VRL_KIND_SETTER(undoableSetChoiceWidgetFont, PDFAnnotationChoiceWidget, const QFont&, font, setFont)
VRL_KIND_SETTER(
    undoableSetChoiceWidgetFontColor, PDFAnnotationChoiceWidget, const QColor&, fontColor, setFontColor)
VRL_KIND_SETTER(
    undoableSetChoiceWidgetFieldName, PDFAnnotationChoiceWidget, const QString&, fieldName, setFieldName)
VRL_KIND_SETTER(
    undoableSetChoiceWidgetIsListChoice, PDFAnnotationChoiceWidget, bool, isListChoice, setIsListChoice)
VRL_KIND_SETTER(
    undoableSetChoiceWidgetChoices, PDFAnnotationChoiceWidget, const QStringList&, choices, setChoices)

// ---- borders
// ----------------------------------------------------------------------------------------------------------------

namespace {
// Sets the owner's whole border, registering the former one.
void restoreBorder(PDFAnnotation& owner, const std::optional<PDFBorder>& border)
{
    // An absent border differs from a default one, so undoing the first border edit removes the
    // border again.
    const std::optional<PDFBorder> old = owner.border();
    if (old == border)
        return;
    // The undo calls this function, which registers the opposite change in turn and so provides
    // the redo.
    VRL_registerAnnotationUndo(owner, [old](PDFAnnotation& x) { restoreBorder(x, old); });
    owner.setBorder(border);
    // annotationDidChange is not called on this path, so border edits made here neither stamp
    // author and date nor post the change notification, unlike undoableSetBorder.
    VRL_markDocumentDirtyForAnnotation(owner);
    propagateBorderChangesWithOwner(owner);
}

template <class F> void editBorder(PDFAnnotation& owner, F change)
{
    // Works on a copy; an annotation without a border starts from a default one. If the change
    // leaves the border equal to the current one, restoreBorder does nothing.
    PDFBorder border = owner.border().value_or(PDFBorder());
    change(border);
    restoreBorder(owner, border);
}
} // namespace

void undoableSetBorderDashPattern(PDFAnnotation& owner, const QList<double>& pattern)
{
    editBorder(owner, [&](PDFBorder& b) { b.setDashPattern(pattern); });
}

void undoableSetBorderLineWidth(PDFAnnotation& owner, double width)
{
    editBorder(owner, [&](PDFBorder& b) { b.setLineWidth(width); });
}

void undoableSetBorderStyle(PDFAnnotation& owner, int style)
{
    editBorder(owner, [&](PDFBorder& b) { b.setStyle(style); });
}

void propagateBorderChangesWithOwner(PDFAnnotation& owner)
{
    const double scale = VRL_canvasScaleFactorForAnnotation(owner);
    const auto* family = VRL_annotationFamily(owner);
    // Measured from the border the owner has now, so it must be set before this call. Bounds (0,
    // 0, 100, 50) with the default margin, width 4 and scale 1 grow by 7 + 2 = 9 to (-9, -9, 118,
    // 68).
    const double d = family ? family->redisplayMargin(scale) : VRL_defaultRedisplayMargin(owner, scale);
    VRL_postRedisplay(owner, owner.bounds().adjusted(-d, -d, d, d));
}
