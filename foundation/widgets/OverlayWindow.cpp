/*
 * Sets the veil's starting look and turns fractional margins into whole pixels for the base
 * overlay.
 */
#include "foundation/widgets/OverlayWindow.h"

#include <cmath>

SZOverlayWindow::SZOverlayWindow(QWidget* parentWindow, QWidget* view)
    : plat::OverlayWidget(parentWindow, view)
{
    setVeilColor(QColor::fromRgbF(0, 0, 0, 0.5f));
    setOpacity(0);
}

void SZOverlayWindow::resizeWithTopMargin(double margin, bool animated)
{
    // A negative margin becomes 0, and halves round up: 21.5 gives 22.
    plat::OverlayWidget::resizeWithTopMargin(int(std::lround(std::max(0.0, margin))), animated);
}
