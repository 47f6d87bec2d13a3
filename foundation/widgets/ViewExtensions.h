// View additions: zooming a view by scaling its units and its frame together,
// and asking for a redraw.
#pragma once

#include <QSizeF>

class QWidget;

// A widget that draws its content at a zoom implements this: the zoom is the
// number of widget pixels per content unit, horizontally and vertically.
class TQScalableView
{
public:
    virtual ~TQScalableView() = default;
    QSizeF unitScale() const { return m_unitScale; }
    void setUnitScale(const QSizeF& scale);

protected:
    // Called after the zoom changed; the widget redraws at the new zoom.
    virtual void unitScaleChanged() { }

private:
    QSizeF m_unitScale { 1, 1 };
};

// Back to one unit per pixel; the frame shrinks or grows with it.
void resetScaling(QWidget* view);
// Zooms the view by the factors (rounded to hundredths) from its unzoomed
// state, keeping the scroll position of an enclosing scroll area.
void TQ_setScale(QWidget* view, const QSizeF& factors);
// Marks the whole view as needing display.
void TQ_displaySoon(QWidget* view);
