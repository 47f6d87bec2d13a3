/*
 * Wraps the application's current style and replaces a few standard icons with glyphs drawn in
 * code. install() puts the proxy in place, after which standardIcon() picks a glyph by icon and
 * reading direction and leaves other icons to the base style. The icon engine draws at the
 * requested size with the palette's button text colour, so the glyphs need no image files and
 * follow the palette whenever they are drawn.
 */
#include "platform/ui/KitStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>

#include <algorithm>

namespace plat {

namespace {

class DrawnIconEngine : public QIconEngine
{
public:
    explicit DrawnIconEngine(KitStyle::Glyph glyph)
        : m_glyph(glyph)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        const qreal side = std::min(size.width(), size.height());
        // An empty size gives a null pixmap, on which a painter cannot begin.
        if (side <= 0)
            return pixmap;
        const QColor colour = QGuiApplication::palette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the largest square that fits, then maps the 16-unit grid onto it. At 24 x 16 the
        // side is 16, so the glyph moves 4 to the right at scale 1; at 32 x 32 it stays at the
        // origin at scale 2.
        painter.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
        painter.scale(side / 16.0, side / 16.0);
        draw(painter, colour);
        return pixmap;
    }

    // Drawn apart, then copied: a glyph may clear parts of itself.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Renders in device pixels: a 16 x 16 rectangle at ratio 2 gets a 32 x 32 pixmap, which
        // marked with that ratio again covers 16 x 16 units and stays sharp.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(m_glyph); }
    QString key() const override { return QStringLiteral("plat.drawn"); }

private:
    // The glyph on a 16 x 16 grid.
    void draw(QPainter& painter, const QColor& colour) const
    {
        QPen pen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        switch (m_glyph) {
        // The chevrons are doubled: the second stroke repeats the first 4.5 units further along
        // the direction of flow.
        case KitStyle::Glyph::ChevronRight:
            painter.drawPolyline(QPolygonF({ { 4, 4 }, { 8, 8 }, { 4, 12 } }));
            painter.drawPolyline(QPolygonF({ { 8.5, 4 }, { 12.5, 8 }, { 8.5, 12 } }));
            break;
        case KitStyle::Glyph::ChevronLeft:
            painter.drawPolyline(QPolygonF({ { 12, 4 }, { 8, 8 }, { 12, 12 } }));
            painter.drawPolyline(QPolygonF({ { 7.5, 4 }, { 3.5, 8 }, { 7.5, 12 } }));
            break;
        case KitStyle::Glyph::ChevronDown:
            painter.drawPolyline(QPolygonF({ { 4, 4 }, { 8, 8 }, { 12, 4 } }));
            painter.drawPolyline(QPolygonF({ { 4, 8.5 }, { 8, 12.5 }, { 12, 8.5 } }));
            break;
        case KitStyle::Glyph::Clear:
            // A cross left clear in a filled disc.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            // In this mode the strokes erase what they cover, so the pen's colour does not matter,
            // only its width. The disc must be drawn first.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            pen.setWidthF(1.6);
            painter.setPen(pen);
            painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
        case KitStyle::Glyph::Magnifier:
            painter.drawEllipse(QPointF(6.5, 6.5), 4.0, 4.0);
            pen.setWidthF(2.0);
            painter.setPen(pen);
            // The handle starts near the ring's edge, which crosses the diagonal at about 9.3 (6.5
            // + 4 x 0.707).
            painter.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
            break;
        }
    }

    KitStyle::Glyph m_glyph;
};

} // namespace

KitStyle::KitStyle(const QString& key)
    : QProxyStyle(key)
{
}

void KitStyle::install()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QStyle* current = QApplication::style();
    // A style made in code (no name to make it again) is left as it is.
    if (!current || qobject_cast<KitStyle*>(current) || current->name().isEmpty())
        return;
    // The proxy builds a fresh base style from the name, because setStyle() deletes the style it
    // replaces and wrapping that object would leave the proxy without its base.
    QApplication::setStyle(new KitStyle(current->name()));
}

QIcon KitStyle::drawnIcon(Glyph glyph)
{
    return QIcon(new DrawnIconEngine(glyph));
}

QIcon KitStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // The option's direction decides when there is one, then the widget's, then the application's.
    const bool rightToLeft = option
        ? option->direction == Qt::RightToLeft
        : (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
        // The extension arrow points to where the hidden tools continue, so it is mirrored for
        // right-to-left layouts.
        return drawnIcon(rightToLeft ? Glyph::ChevronLeft : Glyph::ChevronRight);
    case SP_ToolBarVerticalExtensionButton:
        return drawnIcon(Glyph::ChevronDown);
    case SP_LineEditClearButton:
        return drawnIcon(Glyph::Clear);
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

} // namespace plat
