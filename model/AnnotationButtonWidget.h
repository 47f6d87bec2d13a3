// The program's form button (push button, radio button, check box). A button
// with a stored appearance shows it; one without is drawn by the program on
// screen with a plain grey look: frame, fill by state, caption for push
// buttons, dot for radio buttons, tick for check boxes. Files and printing
// use the button's appearance.
#pragma once

#include "model/AnnotationClasses.h"

class QPainter;

namespace plat {
class PageCanvas;
}

class VRL_PDFAnnotationButtonWidget : public VRL_AnnotationOf<plat::PDFAnnotationButtonWidget>
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
};

// Draws a button the program's way into a painter in page space (y up).
void VRL_drawButtonWidget(const plat::PDFAnnotationButtonWidget& button, QPainter& painter);
