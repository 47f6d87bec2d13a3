// The program's form button (push button, radio button, check box). A button
// with a stored appearance shows it; one without is drawn by the program on
// screen with a plain grey look: frame, fill by state, caption for push
// buttons, dot for radio buttons, tick for check boxes. Files and printing
// use the button's appearance.
#pragma once

#include "model/AnnotationClasses.h"
#include "model/AnnotationScreenDrawing.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace plat {
class PageCanvas;
}

class VRL_PDFAnnotationButtonWidget : public VRL_AnnotationOf<plat::PDFAnnotationButtonWidget>,
                                      public VRL_SelfDrawnAnnotation
{
public:
    using VRL_AnnotationOf::VRL_AnnotationOf;
    BorderRule borderRule() const override { return BorderRule::B; }
    void draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    VRL_AnnotationDrawingFunction captureDrawing() const override;
};

// What the program's drawing of a button shows.
struct VRL_ButtonLook
{
    QRectF bounds;
    int controlType = 0;
    int state = 0;
    bool highlighted = false;
    QFont font;
    QColor color;
    QString caption;

    static VRL_ButtonLook of(const plat::PDFAnnotationButtonWidget& button);
};

// Draws a button the program's way into a painter in page space (y up).
void VRL_drawButtonWidget(const VRL_ButtonLook& button, QPainter& painter);
void VRL_drawButtonWidget(const plat::PDFAnnotationButtonWidget& button, QPainter& painter);
