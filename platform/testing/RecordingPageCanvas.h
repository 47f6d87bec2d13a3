// A PageCanvas that records what is drawn on it, for tests of drawing code:
// every painter primitive with the painter state it was drawn in (world
// transform, pen, brush, opacity, antialiasing, clip), and every PDF page and
// annotation handed to the canvas, in order.
//
//   plat::RecordingPageCanvas canvas;               // screen-like, 1000 x 1000
//   page->draw(canvas, plat::PDFDisplayBox::Media);
//   for (const auto& op : canvas.operations()) ...
#pragma once

#include "platform/pdf/PageCanvas.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

namespace plat {

struct RecordedOperation
{
    enum Kind { Path, Rects, Lines, Ellipse, Polygon, Image, Text, PdfPage, AnnotationFlat, Annotation };
    Kind kind = Path;
    // Painter primitives: the geometry in the painter's user space, and the
    // state it was drawn in.
    QPainterPath path;
    QTransform transform;
    QPen pen;
    QBrush brush;
    qreal opacity = 1;
    bool antialiased = false;
    bool clipped = false;
    QPainterPath clip; // device space, when clipped
    QString text;
    QPointF origin; // text: the baseline point in user space
    QFont font;
    QImage image;
    // Pages and annotations handed to the canvas.
    const void* object = nullptr;
    PDFDisplayBox box = PDFDisplayBox::Media;
    QRectF area; // the rectangle drawn instead of the box, when valid; an ellipse's rectangle
    QTransform pageTransform;
    QPainterPath pageClip;

    // The geometry in device space.
    QRectF deviceBounds() const { return transform.map(path).boundingRect(); }
};

class RecordingPageCanvas : public PageCanvas
{
public:
    // A device of the size (points, 72 dpi); external makes it report a
    // file or printer target.
    explicit RecordingPageCanvas(QSize deviceSize = QSize(1000, 1000), bool external = false,
        const QTransform& userToDevice = QTransform());
    ~RecordingPageCanvas() override;

    QPainter& painter() override;
    void drawPdfPage(const PDFPage& page, PDFContentArea area, const QTransform& transform,
        const QPainterPath& clip) override;
    void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) override;
    void drawAnnotation(const PDFAnnotation& annotation) override;
    bool renderTargetIsExternal() const override { return m_external; }
    // Recorded as the painter draws the glyphs, as one Text operation whose
    // text is what the glyphs show and whose pen is the colour.
    void drawGlyphs(const QPointF& position, const QGlyphRun& run, const QColor& color,
        const QList<QString>& texts) override;

    const std::vector<RecordedOperation>& operations() const;
    // The operations of one kind, in order.
    std::vector<RecordedOperation> operations(RecordedOperation::Kind kind) const;
    void clear();
    // The painter's world transform right now (painter state checks).
    QTransform currentTransform() const;

private:
    class Device;
    std::unique_ptr<Device> m_device;
    std::unique_ptr<QPainter> m_painter;
    bool m_external;
    QTransform m_userToDevice;
};

} // namespace plat
