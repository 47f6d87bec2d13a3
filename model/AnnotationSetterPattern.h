// The registration step of the undoable setters of annotations, shared by
// the common, per-kind and line setters (not a public interface).
#pragma once

#include "model/AnnotationExtensions.h"

// When the new value differs from the old one, registers a call of self
// (the undoable setter) with the old value and answers true; otherwise
// registers nothing and answers false: setting the current value is no edit.
// The undo also gives back the appearance the annotation showed before the
// change (the file's own, or none for a file's annotation without one), not
// one drawn anew from the old value.
template <class A, class V, class Self>
bool VRL_registerInverseIfChanged(A& annotation, const V& oldValue, const V& newValue, Self self)
{
    if (oldValue == newValue)
        return false;
    const bool heldNone = !annotation.holdsAppearanceEntry();
    auto kept = annotation.appearanceSnapshot();
    VRL_registerAnnotationUndo(annotation, [self, oldValue, heldNone, kept](plat::PDFAnnotation& a) {
        self(static_cast<A&>(a), oldValue);
        if (kept)
            a.restoreAppearance(kept);
        else if (heldNone)
            a.removeAppearanceWithoutRedrawing();
    });
    return true;
}
