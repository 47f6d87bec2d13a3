// The program's annotation classes: for every annotation class of the PDF
// layer, a class named "VRL_" followed by the layer's class name, derived
// from it. Documents opened by the program create their annotations as these
// classes (VRL_registerAnnotationClasses() makes them known to the PDF
// layer's factory; the document's delegate maps each platform class name to
// "VRL_" + that name). Stamps read from a file stay the layer's own class;
// the stamp tool's stamps are VRL_AnnotationStamp (model/AnnotationStamp.h).
//
// Every class of the family carries two editing flags the canvas honours,
// locked and keep proportions (lines have no proportions flag), an opacity
// kept in the alpha of its colours (written to the file as the annotation's
// opacity) and undoable setters for the three. The flags are program state
// only: an annotation read from a file starts unlocked and without kept
// proportions.
//
// Each class also measures the margin of its redraw request: rule A (plain
// annotations, squares, circles, lines) counts a missing border as half a
// point, rule B (notes, buttons, free text, links, mark-ups, text fields)
// as nothing; ink, pop-ups and choice fields use the margin of the plain
// request (model/AnnotationExtensions.h).
#pragma once

#include "model/AnnotationExtensions.h"
#include "platform/kv/KVObject.h"
#include "platform/pdf/PDFAnnotationKinds.h"

#include <QColor>
#include <QRectF>

namespace plat {
class UndoManager;
}

class VRL_AnnotationFamily : public plat::KVObject
{
public:
    enum class BorderRule { A, B, Plain };

    ~VRL_AnnotationFamily() override;

    virtual plat::PDFAnnotation& annotation() = 0;
    virtual const plat::PDFAnnotation& annotation() const = 0;

    // ---- plain properties (no undo, no announcement)
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    // False for lines: callers ask before they read the flag.
    virtual bool answersConstrainsProportions() const { return true; }
    bool constrainsProportions() const { return m_constrainsProportions; }
    void setConstrainsProportions(bool keep) { m_constrainsProportions = keep; }

    // The alpha of the colour; 0 without a colour.
    double opacity() const;
    // Live change without undo: the colour (and the interior colour of
    // squares, circles and lines) with the new alpha; a missing colour stays
    // missing. Asks for a redraw.
    void setOpacity(double opacity);

    // ---- undo, redraw
    plat::UndoManager* undoManager() const;
    virtual BorderRule borderRule() const { return BorderRule::Plain; }
    // The margin of the redraw request at a canvas scale (0 = no canvas).
    double redisplayMargin(double scale) const;
    virtual void propagateChangesWithRect(const QRectF& rect = QRectF());

    // ---- undoable setters (none names the undo action)
    // Register the old value, set, redraw; no dirty mark, no stamping.
    void undoableSetLockedState(bool locked);
    void undoableSetConstrainsProportions(bool keep);
    // Through the undoable colour setters (colour, and the interior colour of
    // squares, circles and lines), so undo puts back the former colours
    // exactly; then remembers the opacity as the last-used one (not while
    // undoing).
    void undoableSetOpacity(double opacity);

    const plat::PropertyTable& kvTable() const override;

protected:
    // Kinds whose opacity covers their interior colour answer true.
    virtual bool hasInteriorColor() const { return false; }
    virtual QColor interiorColorValue() const { return {}; }
    virtual void setInteriorColorValue(const QColor&) { }
    virtual void undoableSetInteriorColorValue(const QColor&) { }

private:
    bool m_constrainsProportions = false;
    bool m_locked = false;
};

// The family member for a layer class.
template <class Base> class VRL_AnnotationOf : public Base, public VRL_AnnotationFamily
{
public:
    using Base::Base;
    plat::PDFAnnotation& annotation() override { return *this; }
    const plat::PDFAnnotation& annotation() const override { return *this; }
};

// The family member of an annotation, or null for the layer's own classes.
VRL_AnnotationFamily* VRL_annotationFamily(plat::PDFAnnotation& annotation);
const VRL_AnnotationFamily* VRL_annotationFamily(const plat::PDFAnnotation& annotation);

class VRL_PDFAnnotation : public VRL_AnnotationOf<plat::PDFAnnotation>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::A; }
};

class VRL_PDFAnnotationText : public VRL_AnnotationOf<plat::PDFAnnotationText>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
};

class VRL_PDFAnnotationSquare : public VRL_AnnotationOf<plat::PDFAnnotationSquare>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::A; }

protected:
    bool hasInteriorColor() const override { return true; }
    QColor interiorColorValue() const override { return interiorColor(); }
    void setInteriorColorValue(const QColor& c) override { setInteriorColor(c); }
    void undoableSetInteriorColorValue(const QColor& c) override;
};

class VRL_PDFAnnotationCircle : public VRL_AnnotationOf<plat::PDFAnnotationCircle>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::A; }

protected:
    bool hasInteriorColor() const override { return true; }
    QColor interiorColorValue() const override { return interiorColor(); }
    void setInteriorColorValue(const QColor& c) override { setInteriorColor(c); }
    void undoableSetInteriorColorValue(const QColor& c) override;
};

class VRL_PDFAnnotationFreeText : public VRL_AnnotationOf<plat::PDFAnnotationFreeText>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
};

class VRL_PDFAnnotationLink : public VRL_AnnotationOf<plat::PDFAnnotationLink>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
};

class VRL_PDFAnnotationMarkup : public VRL_AnnotationOf<plat::PDFAnnotationMarkup>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
};

class VRL_PDFAnnotationTextWidget : public VRL_AnnotationOf<plat::PDFAnnotationTextWidget>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
};

class VRL_PDFAnnotationChoiceWidget : public VRL_AnnotationOf<plat::PDFAnnotationChoiceWidget>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
};

class VRL_PDFAnnotationInk : public VRL_AnnotationOf<plat::PDFAnnotationInk>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
};

class VRL_PDFAnnotationPopup : public VRL_AnnotationOf<plat::PDFAnnotationPopup>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
};

// Registers every class of the family, the line and button classes
// (model/AnnotationLine.h, model/AnnotationButtonWidget.h) and the stamp
// class with the PDF layer's factory under its class name. Idempotent; call
// it once at start-up, with the document and page classes.
void VRL_registerAnnotationClasses();
// The program's class name for a platform annotation class name: "VRL_" +
// the name when such a class is registered, else the platform name.
QString VRL_annotationClassForPlatformClass(const QString& platformClass);
