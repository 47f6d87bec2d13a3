// Actions are objects held by shared pointer. Outline items and annotations
// keep the action they were given (or read from the file) and hand out that
// same object each time, so everyone who reached an action holds the one its
// holders keep, and a holder can be found from its action.
//
// A change made in an action in place (setURL(), ...) is seen at once through
// every holder; annotations, which also keep their action in their
// dictionary, write it again when the change is announced with
// actionDidChange(). Main thread only.
#pragma once

#include <memory>

namespace plat {

class PDFAction;
class PDFAnnotation;

// Takes the values of an action of the same kind in place (Undo of a change
// made in place keeps the object); false, changing nothing, for another kind.
bool setActionValues(PDFAction& action, const PDFAction& values);

// Writes the action again into the dictionary of every annotation that holds
// it, after a change made in it in place.
void actionDidChange(const PDFAction& action);

namespace mu {
// For the annotation class: drops what the annotation held (its dictionary
// was replaced, or it is going away).
void forgetHeldAction(const PDFAnnotation* annotation);
} // namespace mu

} // namespace plat
