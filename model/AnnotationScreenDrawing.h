// Annotations of the program that draw themselves from state they keep
// outside the PDF dictionary (recorded line-end names, a stamp's image and
// font, a button's highlight). A page's drawing input asks each for its
// drawing on the thread that changes them; a drawing thread then runs that
// copy and never reads the annotation's own fields.
#pragma once

#include "platform/pdf/PDFTypes.h"

#include <functional>

namespace plat {
class PageCanvas;
}

// Draws onto a canvas whose user space is the page's.
using VRL_AnnotationDrawingFunction = std::function<void(plat::PageCanvas&, plat::PDFDisplayBox)>;

class VRL_SelfDrawnAnnotation
{
public:
    virtual ~VRL_SelfDrawnAnnotation() = default;
    // The annotation's drawing as it is now, the same as its draw() gives:
    // the program's screen drawing from copies of its state, or its
    // appearance through the canvas (files, printing, a stored appearance).
    virtual VRL_AnnotationDrawingFunction captureDrawing() const = 0;
};
