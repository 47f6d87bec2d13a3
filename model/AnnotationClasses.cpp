/*
 * Gives the program's annotation classes their shared behaviour through VRL_AnnotationFamily, a
 * second base beside the platform class, and registers them with the engine by name. Shared code
 * reaches the platform object through annotation(); VRL_annotationFamily() is the way back. The
 * undoable flag setters register the old value, set the new one and then ask for a redraw, whose
 * margin follows the border rule. Registration has to run before
 * VRL_annotationClassForPlatformClass() can answer with the program's names.
 */
#include "model/AnnotationClasses.h"

#include "model/AnnotationButtonWidget.h"
#include "model/AnnotationKinds.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationLineGeometry.h"
#include "model/AnnotationOwner.h"
#include "model/AnnotationStamp.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/Engine.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <cmath>
#include <mutex>

using plat::PDFAnnotation;

VRL_AnnotationFamily::~VRL_AnnotationFamily() = default;

VRL_AnnotationFamily* VRL_annotationFamily(PDFAnnotation& annotation)
{
    // This casts sideways: the two bases are unrelated types that meet in VRL_AnnotationOf, so a
    // static_cast would not compile.
    return dynamic_cast<VRL_AnnotationFamily*>(&annotation);
}

const VRL_AnnotationFamily* VRL_annotationFamily(const PDFAnnotation& annotation)
{
    return dynamic_cast<const VRL_AnnotationFamily*>(&annotation);
}

// ---- opacity -------------------------------------------------------------------------------------

namespace {
QColor withAlpha(QColor c, double alpha)
{
    // An invalid colour stands for no colour and is passed back untouched. Alphas out of range are
    // clamped, 1.4 to 1.0 for example.
    if (c.isValid())
        c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}
} // namespace

double VRL_AnnotationFamily::opacity() const
{
    const QColor c = annotation().color();
    return c.isValid() ? c.alphaF() : 0.0;
}

void VRL_AnnotationFamily::setOpacity(double opacity)
{
    PDFAnnotation& a = annotation();
    const QColor c = a.color();
    if (c.isValid())
        a.setColor(withAlpha(c, opacity));
    // The two colours are tested separately, since either may be missing while the other is set.
    if (hasInteriorColor()) {
        const QColor i = interiorColorValue();
        if (i.isValid())
            setInteriorColorValue(withAlpha(i, opacity));
    }
    propagateChangesWithRect();
}

void VRL_AnnotationFamily::undoableSetOpacity(double opacity)
{
    PDFAnnotation& a = annotation();
    const QColor c = a.color();
    if (c.isValid())
        undoableSetColor(a, withAlpha(c, opacity));
    if (hasInteriorColor()) {
        const QColor i = interiorColorValue();
        if (i.isValid())
            undoableSetInteriorColorValue(withAlpha(i, opacity));
    }
    propagateChangesWithRect();
    plat::UndoManager* um = undoManager();
    // A missing undo manager counts as not undoing, so the opacity is then still remembered.
    if (!(um && um->isUndoing()))
        if (VRL_AppServices* app = VRL_AppServices::shared())
            app->lastUsedStyles().opacity = opacity;
}

void VRL_PDFAnnotationSquare::undoableSetInteriorColorValue(const QColor& c)
{
    // This override lets undoableSetOpacity() reach a square's interior colour without knowing the
    // class.
    undoableSetInteriorColor(*this, c);
}
void VRL_PDFAnnotationCircle::undoableSetInteriorColorValue(const QColor& c)
{
    undoableSetInteriorColor(*this, c);
}

// ---- undo and redraw ---------------------------------------------------------------------------------

plat::UndoManager* VRL_AnnotationFamily::undoManager() const
{
    return VRL_undoManagerForAnnotation(annotation());
}

double VRL_AnnotationFamily::redisplayMargin(double scale) const
{
    const PDFAnnotation& a = annotation();
    const BorderRule rule = borderRule();
    if (rule == BorderRule::Plain)
        return VRL_defaultRedisplayMargin(a, scale);
    const auto border = a.border();
    const double w = border ? border->lineWidth() : 0.0;
    // At a usable scale of 2, a border 3 wide gives 3.5 + 2 = 5.5. Without a border, rule A gives
    // 3.5 + 1 = 4.5, as the half is rounded up, and rule B gives 3.5.
    const double h = (rule == BorderRule::A && w == 0) ? 0.5 : w * 0.5;
    return 7.0 / VRL_usableScale(scale) + std::ceil(h);
}

void VRL_AnnotationFamily::propagateChangesWithRect(const QRectF& rect)
{
    PDFAnnotation& a = annotation();
    // isNull() looks at width and height alone, so a rectangle of zero size at some other position
    // also stands for the whole bounds.
    const QRectF r = rect.isNull() ? a.bounds() : rect;
    const double d = redisplayMargin(VRL_canvasScaleFactorForAnnotation(a));
    VRL_postRedisplay(a, r.adjusted(-d, -d, d, d));
}

void VRL_AnnotationFamily::undoableSetLockedState(bool locked)
{
    if (locked == m_locked)
        return;
    PDFAnnotation& a = annotation();
    const bool old = m_locked;
    // The handler gets the annotation as its argument and captures just the old value, so it holds
    // no pointer to this object. It calls the same setter, which registers the opposite change
    // again.
    VRL_registerAnnotationUndo(a, [old](PDFAnnotation& x) {
        if (auto* f = VRL_annotationFamily(x))
            f->undoableSetLockedState(old);
    });
    setLocked(locked);
    propagateChangesWithRect();
}

void VRL_AnnotationFamily::undoableSetConstrainsProportions(bool keep)
{
    // Setting the value already held leaves no undo step behind.
    if (keep == m_constrainsProportions)
        return;
    PDFAnnotation& a = annotation();
    const bool old = m_constrainsProportions;
    VRL_registerAnnotationUndo(a, [old](PDFAnnotation& x) {
        if (auto* f = VRL_annotationFamily(x))
            f->undoableSetConstrainsProportions(old);
    });
    setConstrainsProportions(keep);
    propagateChangesWithRect();
}

// ---- key-value coding ------------------------------------------------------------------------------------

const plat::PropertyTable& VRL_AnnotationFamily::kvTable() const
{
    // Built on the first call and then reused. The keys lead to the plain setters, so a value
    // written by key registers no undo; opacity asks for a redraw, the two flags do not.
    static const plat::PropertyTable table
        = plat::PropertyTable::Builder<VRL_AnnotationFamily>()
              .property("locked", &VRL_AnnotationFamily::isLocked, &VRL_AnnotationFamily::setLocked)
              .property("constrainsProportions", &VRL_AnnotationFamily::constrainsProportions,
                  &VRL_AnnotationFamily::setConstrainsProportions)
              .property("opacity", &VRL_AnnotationFamily::opacity, &VRL_AnnotationFamily::setOpacity)
              .build();
    return table;
}

// ---- registration
// --------------------------------------------------------------------------------------------

namespace {
template <class T> void add(const char* name)
{
    plat::Engine::registerAnnotationClass(QString::fromLatin1(name), [] { return std::make_shared<T>(); });
}
} // namespace

void VRL_registerAnnotationClasses()
{
    static std::once_flag once;
    // Running once also keeps the page hook below from being added a second time.
    std::call_once(once, [] {
        plat::Engine::initialize();
        add<VRL_PDFAnnotation>("VRL_PDFAnnotation");
        add<VRL_PDFAnnotationText>("VRL_PDFAnnotationText");
        add<VRL_PDFAnnotationButtonWidget>("VRL_PDFAnnotationButtonWidget");
        add<VRL_PDFAnnotationSquare>("VRL_PDFAnnotationSquare");
        add<VRL_PDFAnnotationCircle>("VRL_PDFAnnotationCircle");
        add<VRL_PDFAnnotationFreeText>("VRL_PDFAnnotationFreeText");
        add<VRL_PDFAnnotationLine>("VRL_PDFAnnotationLine");
        add<VRL_PDFAnnotationLink>("VRL_PDFAnnotationLink");
        add<VRL_PDFAnnotationMarkup>("VRL_PDFAnnotationMarkup");
        add<VRL_PDFAnnotationTextWidget>("VRL_PDFAnnotationTextWidget");
        add<VRL_PDFAnnotationChoiceWidget>("VRL_PDFAnnotationChoiceWidget");
        add<VRL_PDFAnnotationInk>("VRL_PDFAnnotationInk");
        add<VRL_PDFAnnotationPopup>("VRL_PDFAnnotationPopup");
        add<VRL_AnnotationStamp>("VRL_AnnotationStamp");
        // A page set up records the line-end names its file gives its lines.
        VRL_PDFPage::addFinishSetupHook([](VRL_PDFPage& page) { parseLineAnnotationLineEndTypes(page); });
    });
}

QString VRL_annotationClassForPlatformClass(const QString& platformClass)
{
    // "PDFAnnotationInk" becomes "VRL_PDFAnnotationInk". The stamp class is registered above as
    // "VRL_AnnotationStamp", a name this rule does not build from "PDFAnnotationStamp".
    const QString name = QStringLiteral("VRL_") + platformClass;
    return plat::Engine::hasAnnotationClass(name) ? name : platformClass;
}
