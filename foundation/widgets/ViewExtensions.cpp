/*
 * Zooms a widget by setting its unit scale and resizing its frame by the same factors. TQ_setScale
 * first goes back to scale 1 through resetScaling, so repeated zooms do not multiply, then applies
 * the new factors, puts the scroll position back and asks for a redraw. A widget that is no
 * TQScalableView is left untouched.
 */
#include "foundation/widgets/ViewExtensions.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <cmath>

void TQScalableView::setUnitScale(const QSizeF& scale)
{
    m_unitScale = scale;
    unitScaleChanged();
}

void resetScaling(QWidget* view)
{
    auto* scalable = dynamic_cast<TQScalableView*>(view);
    if (!view || !scalable)
        return;
    const QSizeF current = scalable->unitScale();
    // The inverse undoes the present zoom: at scale 2 a width of 400 becomes 200. A scale of 0
    // leaves the size as it is.
    const double sx = current.width() != 0 ? 1.0 / current.width() : 1.0;
    const double sy = current.height() != 0 ? 1.0 / current.height() : 1.0;
    scalable->setUnitScale(QSizeF(1, 1));
    view->resize(int(std::lround(sx * view->width())), int(std::lround(sy * view->height())));
}

static QAbstractScrollArea* enclosingScrollArea(QWidget* view)
{
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    return nullptr;
}

static double position(QScrollBar* bar)
{
    const int range = bar->maximum() - bar->minimum();
    return range > 0 ? double(bar->value() - bar->minimum()) / range : 0.0;
}

void TQ_setScale(QWidget* view, const QSizeF& factors)
{
    auto* scalable = dynamic_cast<TQScalableView*>(view);
    if (!view || !scalable)
        return;
    QAbstractScrollArea* area = enclosingScrollArea(view);
    // Read before the resize, which can change the bars' ranges; kept as a fraction, 50 in a range
    // of 0 to 200 being 0.25, that can be applied to another range.
    const double h = area ? position(area->horizontalScrollBar()) : 0;
    const double v = area ? position(area->verticalScrollBar()) : 0;
    const double fx = std::round(factors.width() * 100.0) / 100.0;
    const double fy = std::round(factors.height() * 100.0) / 100.0;
    resetScaling(view);
    scalable->setUnitScale(QSizeF(fx, fy));
    view->resize(int(std::lround(fx * view->width())), int(std::lround(fy * view->height())));
    if (area) {
        QScrollBar* hb = area->horizontalScrollBar();
        QScrollBar* vb = area->verticalScrollBar();
        hb->setValue(hb->minimum() + int(std::lround(h * (hb->maximum() - hb->minimum()))));
        vb->setValue(vb->minimum() + int(std::lround(v * (vb->maximum() - vb->minimum()))));
    }
    TQ_displaySoon(view);
}

void TQ_displaySoon(QWidget* view)
{
    if (view)
        view->update();
}
