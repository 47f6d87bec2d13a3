/*
 * Gives a QPainter a device whose paint engine turns primitives into RecordedOperation entries
 * instead of pixels. updateState mirrors the painter's state as it changes, and make() stamps that
 * state onto an operation when a primitive arrives. Pages and annotations bypass the painter: the
 * canvas builds their entries itself and appends them to the engine's list, so both sorts stay in
 * one drawing order. Glyph runs go through the painter first and are then folded into a single
 * text entry.
 */
#include "platform/testing/RecordingPageCanvas.h"

#include <QPaintEngine>
#include <QPixmap>
#include <QTextItem>

namespace plat {

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating what an engine lacks, so primitives
    // arrive in user space with their transform, opacity and brush apart.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    std::vector<RecordedOperation> ops;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        // Only what is flagged as changed is read; the other members keep their last value and so
        // still match the painter.
        const auto flags = s.state();
        if (flags & DirtyTransform)
            m_transform = s.transform();
        if (flags & DirtyPen)
            m_pen = s.pen();
        if (flags & DirtyBrush)
            m_brush = s.brush();
        if (flags & DirtyOpacity)
            m_opacity = s.opacity();
        if (flags & DirtyHints)
            m_antialiased = s.renderHints() & QPainter::Antialiasing;
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            QPainter* p = s.painter();
            m_clipped = p && p->hasClipping();
            // clipPath() is in the painter's user space. Mapping it at once by the world transform
            // gives device space, which stays right when a later transform leaves the clip alone.
            m_clip = m_clipped ? p->clipPath() * p->worldTransform() : QPainterPath();
        }
    }

    RecordedOperation make(RecordedOperation::Kind kind, const QPainterPath& path)
    {
        RecordedOperation op;
        op.kind = kind;
        op.path = path;
        op.transform = m_transform;
        op.pen = m_pen;
        op.brush = m_brush;
        op.opacity = m_opacity;
        op.antialiased = m_antialiased;
        op.clipped = m_clipped;
        op.clip = m_clip;
        return op;
    }

    void drawPath(const QPainterPath& path) override { ops.push_back(make(RecordedOperation::Path, path)); }
    void drawRects(const QRectF* rects, int count) override
    {
        // One operation per rectangle: a batch of three gives three entries with the same state.
        for (int i = 0; i < count; ++i) {
            QPainterPath p;
            p.addRect(rects[i]);
            ops.push_back(make(RecordedOperation::Rects, p));
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath p;
            p.moveTo(lines[i].p1());
            p.lineTo(lines[i].p2());
            ops.push_back(make(RecordedOperation::Lines, p));
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    void drawEllipse(const QRectF& r) override
    {
        QPainterPath p;
        p.addEllipse(r);
        RecordedOperation op = make(RecordedOperation::Ellipse, p);
        // The rectangle is kept besides the path, whose curves no longer name it directly.
        op.area = r;
        ops.push_back(op);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        QPainterPath p;
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        p.addPolygon(polygon);
        ops.push_back(make(RecordedOperation::Polygon, p));
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QList<QPointF> f;
        for (int i = 0; i < count; ++i)
            f << QPointF(points[i]);
        drawPolygon(f.constData(), count, mode);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    // The path is the target rectangle, so deviceBounds() tells where the image lands. The stored
    // image is the whole source, whichever part of it was asked for.
    void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        QPainterPath p;
        p.addRect(r);
        auto op = make(RecordedOperation::Image, p);
        op.image = image;
        ops.push_back(op);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF&) override
    {
        drawImage(r, pm.toImage(), QRectF(), Qt::AutoColor);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        QPainterPath path;
        // The point is on the baseline, so the box starts one ascent above it: baseline 100,
        // ascent 9 and descent 3 give a box from 91 to 103.
        path.addRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        auto op = make(RecordedOperation::Text, path);
        op.text = item.text();
        op.origin = p;
        op.font = item.font();
        ops.push_back(op);
    }

private:
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    bool m_antialiased = false;
    bool m_clipped = false;
    QPainterPath m_clip;
};

} // namespace

class RecordingPageCanvas::Device : public QPaintDevice
{
public:
    explicit Device(QSize size)
        : m_size(size)
    {
    }
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // One unit is a point, 1/72 inch: a width of 612 is 215.9 mm, cut to 215.
            return int(m_size.width() * 25.4 / 72);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / 72);
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    // Mutable because paintEngine() is const but has to hand out a pointer that can be written
    // through.
    mutable RecordingEngine engine;

private:
    QSize m_size;
};

RecordingPageCanvas::RecordingPageCanvas(QSize deviceSize, bool external, const QTransform& userToDevice)
    : m_device(std::make_unique<Device>(deviceSize))
    , m_external(external)
    , m_userToDevice(userToDevice)
{
    // The device must exist before the painter begins on it. It is also declared first, so the
    // painter is destroyed before it.
    m_painter = std::make_unique<QPainter>(m_device.get());
    m_painter->setWorldTransform(m_userToDevice);
}

RecordingPageCanvas::~RecordingPageCanvas()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QPainter& RecordingPageCanvas::painter()
{
    return *m_painter;
}

// Stores the page's address for comparison, not a copy, so the page must outlive any use through
// the pointer. The painter's state is not taken over: the transform and clip passed in go to
// pageTransform and pageClip.
void RecordingPageCanvas::drawPdfPage(
    const PDFPage& page, PDFContentArea area, const QTransform& transform, const QPainterPath& clip)
{
    RecordedOperation op;
    op.kind = RecordedOperation::PdfPage;
    op.object = &page;
    op.box = area.box;
    op.area = area.rect;
    op.pageTransform = transform;
    op.pageClip = clip;
    m_device->engine.ops.push_back(op);
}

void RecordingPageCanvas::drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform)
{
    RecordedOperation op;
    op.kind = RecordedOperation::AnnotationFlat;
    op.object = &annotation;
    op.pageTransform = transform;
    m_device->engine.ops.push_back(op);
}

void RecordingPageCanvas::drawAnnotation(const PDFAnnotation& annotation)
{
    RecordedOperation op;
    op.kind = RecordedOperation::Annotation;
    op.object = &annotation;
    m_device->engine.ops.push_back(op);
}

void RecordingPageCanvas::drawGlyphs(
    const QPointF& position, const QGlyphRun& run, const QColor& color, const QList<QString>& texts)
{
    auto& ops = m_device->engine.ops;
    // The base class may reach the engine any number of times for one run. The first entry past
    // this mark supplies the painter state, then all of them are cut off and one text operation
    // takes their place.
    const size_t before = ops.size();
    PageCanvas::drawGlyphs(position, run, color, texts);
    RecordedOperation op;
    if (ops.size() > before)
        op = ops[before]; // the painter's state as the engine had it
    else
        op.transform = m_painter->worldTransform();
    ops.resize(before);
    op.kind = RecordedOperation::Text;
    op.pen = QPen(color);
    op.text = texts.join(QString());
    // Glyph positions are relative to the run: position (100, 50) with a first glyph at (0, 10)
    // gives the origin (100, 60).
    op.origin = position + (run.positions().isEmpty() ? QPointF() : run.positions().first());
    ops.push_back(op);
}

// Refers to the live list, so further drawing can invalidate references into it; the overload by
// kind returns copies.
const std::vector<RecordedOperation>& RecordingPageCanvas::operations() const
{
    return m_device->engine.ops;
}

std::vector<RecordedOperation> RecordingPageCanvas::operations(RecordedOperation::Kind kind) const
{
    std::vector<RecordedOperation> out;
    for (const auto& op : m_device->engine.ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

void RecordingPageCanvas::clear()
{
    // Painter and engine keep their state, so later operations still carry the current pen,
    // transform and clip.
    m_device->engine.ops.clear();
}

QTransform RecordingPageCanvas::currentTransform() const
{
    return m_painter->worldTransform();
}

} // namespace plat
