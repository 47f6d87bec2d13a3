/*
 * Draws form buttons, either through the canvas's own annotation drawing or with the painter code
 * here. captureDrawing() returns a function that can run later; for the painter code it first
 * copies what is needed into a VRL_ButtonLook, so that drawing does not read the live button.
 * draw() captures and runs in one go. The painter code works with y up and puts the dot or tick of
 * state 1 last, above fill and frame.
 */
#include "model/AnnotationButtonWidget.h"

#include "platform/pdf/PageCanvas.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kLightGray = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
const QColor kGray = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor kDarkGray = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);

// The default line of the platform's paths: 1 point, butt caps, mitred joins.
QPen framePen()
{
    return QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}
} // namespace

VRL_ButtonLook VRL_ButtonLook::of(const plat::PDFAnnotationButtonWidget& button)
{
    VRL_ButtonLook look;
    look.bounds = button.bounds();
    look.controlType = button.controlType();
    look.state = button.state();
    look.highlighted = button.isHighlighted();
    // Radio buttons and check boxes draw no text, so their font, colour and caption keep the
    // defaults.
    if (look.controlType == plat::PDFWidgetPushButtonControl) {
        look.font = button.font();
        look.color = button.color();
        look.caption = button.caption();
    }
    return look;
}

void VRL_drawButtonWidget(const plat::PDFAnnotationButtonWidget& button, QPainter& painter)
{
    VRL_drawButtonWidget(VRL_ButtonLook::of(button), painter);
}

void VRL_drawButtonWidget(const VRL_ButtonLook& button, QPainter& painter)
{
    const QRectF b = button.bounds;
    const int type = button.controlType;
    const int state = button.state;
    const bool highlighted = button.highlighted;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (type == plat::PDFWidgetCheckBoxControl || type == plat::PDFWidgetRadioButtonControl) {
        QPainterPath frame;
        if (type == plat::PDFWidgetCheckBoxControl) {
            // For bounds of 20 by 20 at the origin the frame runs from 2 to 18 across and from 0
            // to 16 upwards, which leaves a strip above it for the end of the tick.
            frame.addRect(QRectF(b.x() + 2, b.y(), b.width() - 4, b.height() - 4));
        } else {
            frame.addEllipse(b.adjusted(1, 1, -1, -1));
            painter.fillPath(frame, kLightGray);
        }
        if (highlighted)
            painter.fillPath(frame, kDarkGray);
        painter.strokePath(frame, framePen());
    } else if (type == plat::PDFWidgetPushButtonControl) {
        QPainterPath frame;
        frame.addRoundedRect(b.adjusted(1, 1, -1, -1), 6, 6);
        // Highlighting wins over the state. A state other than 0 or 1 gets the frame without a
        // fill.
        if (highlighted)
            painter.fillPath(frame, kDarkGray);
        else if (state == 1)
            painter.fillPath(frame, kGray);
        else if (state == 0)
            painter.fillPath(frame, kLightGray);
        painter.strokePath(frame, framePen());

        QFont font = button.font;
        if (font.family().isEmpty())
            font = QGuiApplication::font();
        const QColor c = button.color.isValid() ? button.color : QColor(Qt::black);
        const QString& caption = button.caption;
        const QFontMetricsF fm(font);
        const double cw = fm.horizontalAdvance(caption), ch = fm.height();
        // Centred across and nearly so upwards: bounds of 100 by 20 at the origin and a caption of
        // 40 by 10 give the point (30, 6), so the text covers 6 to 16.
        const QPointF origin(b.x() + b.width() / 2 - cw / 2, b.y() + b.height() / 2 - ch / 2.5);
        painter.save();
        painter.setFont(font);
        painter.setPen(c);
        // Text is laid out y down: flip about the caption's lower-left corner.
        painter.translate(origin);
        painter.scale(1, -1);
        painter.drawText(QRectF(0, -ch, cw, ch), Qt::AlignLeft | Qt::AlignBottom, caption);
        painter.restore();
    }
    if (state == 1) {
        if (type == plat::PDFWidgetRadioButtonControl) {
            QPainterPath dot;
            dot.addEllipse(b.adjusted(3, 3, -3, -3));
            painter.fillPath(dot, Qt::black);
        } else if (type == plat::PDFWidgetCheckBoxControl) {
            QPainterPath tick;
            // With bounds of 20 by 20 at the origin the tick goes from (6, 12) down to (10, 4) and
            // up to (15, 18), past the frame's top at 16.
            tick.moveTo(b.x() + 6, b.y() + b.height() - 8);
            tick.lineTo(b.x() + b.width() / 2, b.y() + 4);
            tick.lineTo(b.x() + b.width() - 5, b.y() + b.height() - 2);
            painter.strokePath(tick, QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter.restore();
}

void VRL_PDFAnnotationButtonWidget::draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    captureDrawing()(canvas, box);
}

VRL_AnnotationDrawingFunction VRL_PDFAnnotationButtonWidget::captureDrawing() const
{
    // The annotation stays alive while the drawing may run (one not held by
    // a shared pointer is drawn at once, by draw()).
    std::shared_ptr<const plat::PDFAnnotation> keep = weak_from_this().lock();
    // The returned function draws through self; keep is there for ownership alone.
    const plat::PDFAnnotation* self = this;
    // Whether a stored appearance exists is settled at capture, not when the function runs.
    if (hasAppearanceStream())
        return [keep, self](plat::PageCanvas& canvas, plat::PDFDisplayBox) { canvas.drawAnnotation(*self); };
    // The look is a copy made now, while the external branch hands over the annotation as it is
    // when the function runs.
    return [keep, self, look = VRL_ButtonLook::of(*this)](plat::PageCanvas& canvas, plat::PDFDisplayBox) {
        // Files and printing use the button's appearance.
        if (canvas.renderTargetIsExternal())
            canvas.drawAnnotation(*self);
        else
            VRL_drawButtonWidget(look, canvas.painter());
    };
}
