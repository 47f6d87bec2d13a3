// SZOverlayWindow: a translucent veil laid exactly over the content of a
// window (a 50 % black veil, invisible at alpha 0 until its owner raises the
// alpha). Built inside the window, so it moves with it on every desktop.
#pragma once

#include "platform/ui/OverlayWidget.h"

class SZOverlayWindow : public plat::OverlayWidget
{
    Q_OBJECT
public:
    // Covers the content of `parentWindow`; `view` is placed in the overlay
    // keeping its own frame.
    SZOverlayWindow(QWidget* parentWindow, QWidget* view);

    // Covers the parent's whole content again.
    void parentDidResize() { plat::OverlayWidget::parentDidResize(); }
    // Covers the parent's content less a band of `margin` at the top.
    void resizeWithTopMargin(double margin, bool animated);

    double alphaValue() const { return opacity(); }
    void setAlphaValue(double alpha) { setOpacity(alpha); }
    // Fades the alpha to `alpha`.
    void animateAlphaValue(double alpha) { animateOpacity(alpha); }

    bool canBecomeKeyWindow() const { return true; }
};
