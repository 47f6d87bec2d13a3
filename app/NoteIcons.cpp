/*
 * Paints small pictures in code. Each picture is a lambda of drawing steps handed to one helper,
 * which prepares a transparent image, scales the painter and runs the lambda, so coordinates stay
 * in a 24 by 24 design whatever the pixel size. The icon lookup compares the name branch by branch
 * and ends in a null image. Nothing is cached: each call paints anew.
 */
#include "app/NoteIcons.h"

#include <QPainter>

#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace VRL_NoteIcons {

namespace {

const QColor kInk(40, 40, 40);

// Draws in a 24 × 24 design scaled to the image.
QImage drawn(int size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen scales too: at size 48 the factor is 2 and the 1.6 outline becomes 3.2 pixels wide.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    return image;
}

void letter(QPainter& p, const QRectF& box, const QString& text, double pointSize)
{
    QFont font = p.font();
    font.setBold(true);
    // Pixels here are design units, as the painter is already scaled: a value of 14 fills about
    // 14/24 of the icon's height at any size.
    font.setPixelSize(qRound(pointSize));
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

QImage image(const QString& name, int size)
{
    if (size <= 0)
        return {};
    if (name == QLatin1String("Comment"))
        return drawn(size, [](QPainter& p) {
            // A speech bubble.
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(3, 4, 18, 12), 3, 3);
            QPainterPath tail;
            // The tail starts at y 15.5, inside the bubble that ends at 16, so the union has one
            // outline with no line between them.
            tail.moveTo(7, 15.5);
            tail.lineTo(6, 21);
            tail.lineTo(12, 15.5);
            p.setBrush(QColor(255, 230, 120));
            p.drawPath(bubble.united(tail));
        });
    if (name == QLatin1String("Key"))
        return drawn(size, [](QPainter& p) {
            p.setBrush(QColor(240, 200, 80));
            p.drawEllipse(QRectF(3, 3, 9, 9));
            // The shaft starts just inside the ring's rim (4.24 from its centre, radius 4.5), and
            // both bits start on this diagonal.
            p.drawLine(QPointF(10.5, 10.5), QPointF(20, 20));
            p.drawLine(QPointF(17, 17), QPointF(19.5, 14.5));
            p.drawLine(QPointF(14.5, 14.5), QPointF(16.5, 12.5));
        });
    if (name == QLatin1String("Note"))
        return drawn(size, [](QPainter& p) {
            // A page with a folded corner and lines.
            QPainterPath page;
            page.moveTo(5, 3);
            page.lineTo(15, 3);
            page.lineTo(19, 7);
            page.lineTo(19, 21);
            page.lineTo(5, 21);
            page.closeSubpath();
            p.setBrush(Qt::white);
            p.drawPath(page);
            p.drawLine(QPointF(15, 3), QPointF(15, 7));
            p.drawLine(QPointF(15, 7), QPointF(19, 7));
            for (double y : { 10.0, 13.5, 17.0 })
                p.drawLine(QPointF(8, y), QPointF(16, y));
        });
    if (name == QLatin1String("Help"))
        return drawn(size, [](QPainter& p) {
            p.setBrush(QColor(120, 170, 240));
            p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
            letter(p, QRectF(2.5, 2.5, 19, 19), QStringLiteral("?"), 14);
        });
    if (name == QLatin1String("NewParagraph"))
        return drawn(size, [](QPainter& p) {
            // An upward triangle over "NP".
            QPainterPath triangle;
            triangle.moveTo(12, 2);
            triangle.lineTo(19, 11);
            triangle.lineTo(5, 11);
            triangle.closeSubpath();
            p.setBrush(QColor(250, 250, 250));
            p.drawPath(triangle);
            // The box starts at y 11, where the triangle's base lies, so the text stays below it.
            letter(p, QRectF(2, 11, 20, 11), QStringLiteral("NP"), 9);
        });
    if (name == QLatin1String("Paragraph"))
        return drawn(size, [](QPainter& p) { letter(p, QRectF(2, 1, 20, 22), QString(QChar(0x00B6)), 19); });
    if (name == QLatin1String("Insert"))
        return drawn(size, [](QPainter& p) {
            // A caret.
            p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({ QPointF(4, 19), QPointF(12, 5), QPointF(20, 19) }));
        });
    return {};
}

QImage actionTemplateImage(int size)
{
    return drawn(size, [](QPainter& p) {
        // A gear: eight teeth around a ring.
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        QPainterPath gear;
        gear.addEllipse(QPointF(12, 12), 7, 7);
        for (int i = 0; i < 8; ++i) {
            QPainterPath tooth;
            // Modelled around the origin, pointing up from y -5.5 to -10.5: the inner end overlaps
            // the ring of radius 7, so the union leaves no gap.
            tooth.addRect(QRectF(-1.8, -10.5, 3.6, 5));
            QTransform t;
            // Qt applies the last call first: the tooth turns about the origin, then moves to the
            // centre. With i = 2 it turns 90 degrees and points right.
            t.translate(12, 12);
            t.rotate(45.0 * i);
            gear = gear.united(t.map(tooth));
        }
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 3, 3);
        // Cutting the hole out of the path, rather than painting over it, keeps the middle
        // transparent.
        p.drawPath(gear.subtracted(hole));
    });
}

} // namespace VRL_NoteIcons
