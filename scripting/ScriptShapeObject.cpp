// A script's drawing object: its bounds, rotation, stroke, fill, dashes and
// corners, each changed through the object's undoable setters.
#include "scripting/ScriptObjects.h"

#include "document/PDFVarnelDocument.h"
#include "model/PageObject.h"
#include "scripting/ScriptChecks.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptObjectSupport.h"
#include "scripting/ScriptValues.h"
#include "shapes/Shape.h"

#include <QColor>

namespace SV = VRL_ScriptValues;

using namespace VRL_ScriptObjectSupport;

VRL_ScriptShape::VRL_ScriptShape(
    VRL_ScriptEngine* engine, PDFVarnelDocument* document, std::shared_ptr<VRL_PageObject> object)
    : VRL_ScriptObject(engine)
    , m_document(document)
    , m_object(std::move(object))
{
}

// Builds on the page's own specifier, and gives an empty string when the object has no page, is
// not among that page's shapes, or the page itself has no specifier. Script items count from 1, so
// the shape at index 0 becomes "item(1)".
QString VRL_ScriptShape::objectSpecifier() const
{
    const auto page = m_object ? m_object->page() : nullptr;
    if (!page)
        return {};
    const qint64 i = page->indexOfShape(m_object.get());
    if (i < 0)
        return {};
    const QString owner = VRL_ScriptPage(scriptEngine(), m_document, page).objectSpecifier();
    return owner.isEmpty() ? QString() : QStringLiteral("%1.scriptingShapes.item(%2)").arg(owner).arg(i + 1);
}

// Tries the plural collection names in turn and cuts the first match down to its singular: "ovals"
// loses one letter and gives "oval", "textBoxes" loses two and gives "textBox". The comparison
// with QByteArray compares the text, not the pointers. An object of none of these kinds, or a null
// one, is a plain "shape".
QString VRL_ScriptShape::kind() const
{
    for (const char* k : { "rectangles", "ovals", "lines", "textBoxes", "images", "polygons" })
        if (m_object && VRL_ScriptPage::objectIsOfKind(*m_object, QLatin1String(k)))
            return QString::fromLatin1(k).chopped(k == QByteArray("textBoxes") ? 2 : 1);
    return QStringLiteral("shape");
}

// Leaves the parsing to QColor, so colour names work as well as the "#AARRGGBB" form the colour
// getters return. After raising the error it answers nullopt, which the setters take as the sign
// to change nothing.
std::optional<QColor> VRL_ScriptShape::colorArgument(const QString& text) const
{
    const QColor c(text);
    if (c.isValid())
        return c;
    raise(VRL_ScriptEngine::kInvalidArgument, QStringLiteral("Not a colour: %1").arg(text));
    return std::nullopt;
}

// The one path by which the setters below edit the object. A script can hold on to the object
// after its document was closed, so the document must still be in the engine's list before edit
// runs; otherwise an error is raised and nothing changes. edit is called before this returns,
// which is why the callers' lambdas may capture their locals by reference.
void VRL_ScriptShape::change(const char* actionName, const std::function<void()>& edit)
{
    if (!m_object || !m_document || !scriptEngine()->documents().contains(m_document.data())) {
        raise(VRL_ScriptEngine::kNoSuchObject, QStringLiteral("The object is no longer on a page."));
        return;
    }
    edit();
    nameAction(m_document, text(actionName));
    m_document->setCanvasNeedsDisplay();
}

namespace {
// A null pointer and a page object that is not a VRL_Shape both give null, so callers need a
// single test.
VRL_Shape* asShape(const std::shared_ptr<VRL_PageObject>& o)
{
    return dynamic_cast<VRL_Shape*>(o.get());
}
} // namespace

// Declares s in the calling function, so it can stand only once per function, as a statement of
// its own. Getters pass the value to answer for an object that is not a shape; setters pass
// nothing, which leaves a bare return, so on such an object they do nothing and raise no error,
// even for a bad argument.
#define VRL_SHAPE_OR(value)                                                                                  \
    VRL_Shape* s = asShape(m_object);                                                                        \
    if (!s)                                                                                                  \
    return value

// Works for any page object, since it needs only bounds(); the setter below needs a VRL_Shape.
QVariant VRL_ScriptShape::scriptingBounds() const
{
    return m_object ? SV::scriptRectangle(m_object->bounds()) : QVariant();
}

void VRL_ScriptShape::setScriptingBounds(const QVariant& value)
{
    VRL_SHAPE_OR();
    if (!finiteOrFail(value, QStringLiteral("scriptingBounds")))
        return;
    const QRectF bounds = SV::rectangleFromScript(value);
    change("Set bounds", [&] {
        s->undoableSetBounds(bounds);
        // The page is asked for after the new bounds are set, and the rectangle handed on is that
        // of its effective display box, not the shape's. Without a page there is nothing to
        // propagate to.
        if (const auto page = m_object->page())
            s->propagateChangesWithRect(page->boundsForBox(page->effectiveDisplayBox()));
    });
}

QString VRL_ScriptShape::scriptingStrokeStyle() const
{
    VRL_SHAPE_OR(QString());
    return SV::strokeStyleCode(s->strokeStyle());
}

// Setting the style also replaces the dash pattern, including one the script set itself: the
// style's preset if it has one, otherwise an empty list. A script that wants its own dashes must
// therefore set them after the style.
void VRL_ScriptShape::setScriptingStrokeStyle(const QString& code)
{
    VRL_SHAPE_OR();
    if (!codeOrFail(code, VRL_ScriptChecks::strokeStyles(), QStringLiteral("scriptingStrokeStyle")))
        return;
    change("Set stroke style", [&] {
        s->undoableSetStrokeStyle(SV::strokeStyleForCode(code));
        // Looks the preset up from the style the shape now holds, so this must follow the setter
        // above.
        const auto preset = SV::dashPresetForStrokeStyle(s->strokeStyle());
        s->undoableSetDashPattern(preset ? VRL_Shape::dashPatterns().value(*preset) : QList<qint64>());
    });
}

QString VRL_ScriptShape::scriptingFillBlendMode() const
{
    VRL_SHAPE_OR(QString());
    return SV::blendModeCode(s->fillBlendMode());
}

void VRL_ScriptShape::setScriptingFillBlendMode(const QString& code)
{
    VRL_SHAPE_OR();
    if (!codeOrFail(code, VRL_ScriptChecks::blendModes(), QStringLiteral("scriptingFillBlendMode")))
        return;
    change("Set blend mode", [&] { s->undoableSetFillBlendMode(qint32(SV::blendModeForCode(code))); });
}

double VRL_ScriptShape::scriptingRotation() const
{
    VRL_SHAPE_OR(0);
    return s->rotation();
}

// Any number that passes numberOrFail goes on as it is: no range is set here, and 450 is not
// reduced to 90.
void VRL_ScriptShape::setScriptingRotation(double degrees)
{
    VRL_SHAPE_OR();
    if (numberOrFail(degrees, QStringLiteral("scriptingRotation")))
        change("Set rotation", [&] { s->undoableSetRotation(degrees); });
}

double VRL_ScriptShape::scriptingLineWidth() const
{
    VRL_SHAPE_OR(0);
    return s->lineWidth();
}

void VRL_ScriptShape::setScriptingLineWidth(double width)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(width, 0, kLargestGeometryNumber, QStringLiteral("scriptingLineWidth")))
        change("Set line width", [&] { s->undoableSetLineWidth(width); });
}

double VRL_ScriptShape::scriptingOpacity() const
{
    VRL_SHAPE_OR(0);
    return s->opacity();
}

// Opacity is a fraction from 0 to 1, so half transparent is 0.5, not 50.
void VRL_ScriptShape::setScriptingOpacity(double opacity)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(opacity, 0, 1, QStringLiteral("scriptingOpacity")))
        change("Set opacity", [&] { s->undoableSetOpacity(opacity); });
}

bool VRL_ScriptShape::scriptingDrawsFill() const
{
    VRL_SHAPE_OR(false);
    return s->drawsFill();
}

void VRL_ScriptShape::setScriptingDrawsFill(bool on)
{
    VRL_SHAPE_OR();
    change("Set fill", [&] { s->undoableSetDrawsFill(on); });
}

QVariant VRL_ScriptShape::scriptingDashPattern() const
{
    VRL_SHAPE_OR(QVariant());
    QVariantList out;
    for (qint64 v : s->dashPattern())
        out << QVariant::fromValue(v);
    return out;
}

void VRL_ScriptShape::setScriptingDashPattern(const QVariant& pattern)
{
    VRL_SHAPE_OR();
    if (!finiteOrFail(pattern, QStringLiteral("scriptingDashPattern")))
        return;
    // The whole list is checked before change() is called, so one bad entry leaves the old pattern
    // as it was. The entries end up as whole numbers, so fractions are not kept. An empty list
    // passes the loop and sets an empty pattern, as a stroke style without a preset does.
    QList<qint64> values;
    for (const QVariant& v : SV::numberListFromScript(pattern)) {
        if (!numberInOrFail(v, 0, kLargestGeometryNumber, QStringLiteral("scriptingDashPattern")))
            return;
        values << v.toLongLong();
    }
    change("Set dash pattern", [&] { s->undoableSetDashPattern(values); });
}

bool VRL_ScriptShape::scriptingUsesEvenOddRule() const
{
    VRL_SHAPE_OR(false);
    return s->usesEvenOddRule();
}

void VRL_ScriptShape::setScriptingUsesEvenOddRule(bool on)
{
    VRL_SHAPE_OR();
    change("Set winding rule", [&] { s->undoableSetUsesEvenOddRule(on); });
}

bool VRL_ScriptShape::scriptingLinkStrokePatternToLineWidth() const
{
    VRL_SHAPE_OR(false);
    return s->linkStrokePatternToLineWidth();
}

void VRL_ScriptShape::setScriptingLinkStrokePatternToLineWidth(bool on)
{
    VRL_SHAPE_OR();
    change("Set dash pattern", [&] { s->undoableLinkStrokePatternToLineWidth(on); });
}

// HexArgb puts the alpha first: opaque red reads "#ffff0000". The text can be given back to the
// setter without losing transparency.
QString VRL_ScriptShape::scriptingStrokeColor() const
{
    VRL_SHAPE_OR(QString());
    return s->strokeColor().name(QColor::HexArgb);
}

void VRL_ScriptShape::setScriptingStrokeColor(const QString& color)
{
    VRL_SHAPE_OR();
    if (const auto c = colorArgument(color))
        change("Set stroke color", [&] { s->undoableSetStrokeColor(*c); });
}

QString VRL_ScriptShape::scriptingFillColor() const
{
    VRL_SHAPE_OR(QString());
    return s->fillColor().name(QColor::HexArgb);
}

void VRL_ScriptShape::setScriptingFillColor(const QString& color)
{
    VRL_SHAPE_OR();
    if (const auto c = colorArgument(color))
        change("Set fill color", [&] { s->undoableSetFillColor(*c); });
}

double VRL_ScriptShape::scriptingHorizontalCornerRadius() const
{
    VRL_SHAPE_OR(0);
    return s->horizontalCornerRadius();
}

// Sets this radius alone; a script that wants evenly rounded corners sets the vertical one too.
// Both changes carry the same action name.
void VRL_ScriptShape::setScriptingHorizontalCornerRadius(double r)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(r, 0, kLargestGeometryNumber, QStringLiteral("scriptingHorizontalCornerRadius")))
        change("Set corner radius", [&] { s->undoableSetHorizontalCornerRadius(r); });
}

double VRL_ScriptShape::scriptingVerticalCornerRadius() const
{
    VRL_SHAPE_OR(0);
    return s->verticalCornerRadius();
}

void VRL_ScriptShape::setScriptingVerticalCornerRadius(double r)
{
    VRL_SHAPE_OR();
    if (numberInOrFail(r, 0, kLargestGeometryNumber, QStringLiteral("scriptingVerticalCornerRadius")))
        change("Set corner radius", [&] { s->undoableSetVerticalCornerRadius(r); });
}

#undef VRL_SHAPE_OR
