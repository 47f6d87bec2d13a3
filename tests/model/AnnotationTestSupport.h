// Fixtures of the annotation tests: a document delegate with its own undo
// manager and canvas scale, a PDF document with pages of the program's
// classes, a notification recorder, and a paint device that records what is
// drawn.
#pragma once

#include "model/AnnotationClasses.h"
#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextItem>
#include <functional>
#include <memory>
#include <vector>

namespace annottest {

// One object plays the document delegate, the undo host and the canvas host. The getters are const
// but hand out mutable hosts, hence the const_casts to itself. Tests steer it through its public
// fields, and the getters read those on each call.
class Delegate : public VRL_DocumentDelegate, public VRL_UndoHost, public VRL_CanvasHost
{
public:
    // With grouping by event off, no undo group is opened for a pass of the event loop; tests open
    // and close groups themselves, as Document::edit() does.
    Delegate() { undo.setGroupsByEvent(false); }
    VRL_UndoHost* undoHost() const override { return const_cast<Delegate*>(this); }
    VRL_CanvasHost* canvasHost() const override { return const_cast<Delegate*>(this); }
    plat::UndoManager* undoManager() const override { return &undo; }
    bool hasPreviewCanvas() const override { return canvas; }
    double canvasScaleFactor() const override { return scale; }
    void refreshLayouts() override { ++layoutRefreshes; }
    QString classForAnnotationClass(const QString& platformClass) override
    {
        return VRL_annotationClassForPlatformClass(platformClass);
    }

    // Mutable because the const undoManager() returns a pointer through which callers change it.
    mutable plat::UndoManager undo;
    bool canvas = true;
    double scale = 1.0;
    int layoutRefreshes = 0;
};

// A document of the program's classes with `pages` blank Letter pages and a
// delegate.
struct Document
{
    explicit Document(int pages = 1)
    {
        // Substitution and registration come before the document is made, so that its pages and
        // annotations are of the program's classes from the start.
        VRL_installClassSubstitution();
        VRL_registerAnnotationClasses();
        pdf = std::make_shared<VRL_PDFDocument>();
        pdf->setDelegate(&delegate);
        for (int i = 0; i < pages; ++i)
            pdf->insertPage(pdf->createPage(), i);
    }
    // Takes the delegate off first: a test may still hold the shared document after this fixture,
    // and with it the delegate, is gone.
    ~Document() { pdf->setDelegate(nullptr); }
    std::shared_ptr<plat::PDFPage> page(int i = 0) const { return pdf->pageAtIndex(i); }
    // Builds an annotation from the constructor arguments and puts it on the first page, so the
    // fixture needs at least one page. The caller gets the same object the page was given, not a
    // copy.
    template <class T, class... Args> std::shared_ptr<T> add(Args&&... args)
    {
        auto a = std::make_shared<T>(std::forward<Args>(args)...);
        page()->addAnnotation(a);
        return a;
    }
    // Runs an edit as one undo step, as the callers of the setters do.
    void edit(const std::function<void()>& f)
    {
        // Everything registered while f runs falls into this one group, so a single undo() takes
        // all of it back.
        delegate.undo.beginUndoGrouping();
        f();
        delegate.undo.endUndoGrouping();
    }
    // Declared before pdf and therefore destroyed after it; the document holds a plain pointer to
    // this member.
    Delegate delegate;
    std::shared_ptr<VRL_PDFDocument> pdf;
};

// Records the notifications of the given names while it lives.
struct Recorder
{
    explicit Recorder(
        const QStringList& names = { QStringLiteral("PDFAnnotationChanged"),
            QStringLiteral("VRL_ObjectNeedsRedisplaying"), QStringLiteral("VRL_ObjectAttributesChanged") })
    {
        // The observer is registered under the recorder's address and the lambda writes to that
        // same object, so a Recorder has to stay where it was made.
        for (const QString& n : names)
            plat::NotificationCenter::defaultCenter().addObserver(
                this, n, nullptr, [this](const plat::Notification& note) { notes.push_back(note); });
    }
    // Removes every observer registered under this address; a later notification would otherwise
    // write into a destroyed vector.
    ~Recorder() { plat::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
    int count(const QString& name) const
    {
        int n = 0;
        for (const auto& note : notes)
            n += note.name == name;
        return n;
    }
    const plat::Notification* last(const QString& name) const
    {
        // Searches from the end to find the newest match. The pointer leads into notes, so the
        // next recorded notification or clear() can invalidate it.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    void clear() { notes.clear(); }
    std::vector<plat::Notification> notes;
};

// The two stamping settings, put back when it goes.
struct Stamping
{
    Stamping(bool userName, bool date)
    {
        auto& d = plat::UserDefaults::standard();
        d.setBool(QStringLiteral("UserNameStampAnnotationChanges"), userName);
        d.setBool(QStringLiteral("TimeStampAnnotationChanges"), date);
    }
    // Leaves both settings off, whichever values the constructor was given.
    ~Stamping()
    {
        auto& d = plat::UserDefaults::standard();
        d.setBool(QStringLiteral("UserNameStampAnnotationChanges"), false);
        d.setBool(QStringLiteral("TimeStampAnnotationChanges"), false);
    }
};

// A paint device whose engine records every path, image and text drawn, in
// device coordinates.
class RecordingEngine : public QPaintEngine
{
public:
    // One record serves all kinds, and each kind fills only its own fields. Fill and Stroke use
    // path and color, with width and cap for Stroke alone; Image uses rect; Text uses text, color
    // and the position of rect. Opacity is set for all of them.
    struct Op
    {
        enum Kind { Fill, Stroke, Image, Text } kind;
        QPainterPath path;
        QColor color;
        double width = 0;
        Qt::PenCapStyle cap = Qt::FlatCap;
        QRectF rect;
        double opacity = 1;
        QString text;
    };
    // Claiming all features keeps QPainter from emulating things such as transforms or opacity
    // before its calls arrive here.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // QPainter passes on only what has changed since the last call, so each part is read when its
    // dirty flag is set and remembered for the drawing calls that follow.
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyPen)
            m_pen = s.pen();
        if (s.state() & DirtyBrush)
            m_brush = s.brush();
        if (s.state() & DirtyTransform)
            m_transform = s.transform();
        if (s.state() & DirtyOpacity)
            m_opacity = s.opacity();
    }
    void drawPath(const QPainterPath& path) override
    {
        // One path can give two records, the fill first and then the stroke, depending on which of
        // brush and pen is active; the counts in the tests rely on this. The points are mapped to
        // device coordinates, while the pen width is recorded as it was set.
        const QPainterPath p = m_transform.map(path);
        if (m_brush.style() != Qt::NoBrush)
            ops.push_back({ Op::Fill, p, m_brush.color(), 0, Qt::FlatCap, {}, m_opacity, {} });
        if (m_pen.style() != Qt::NoPen)
            ops.push_back(
                { Op::Stroke, p, m_pen.color(), m_pen.widthF(), m_pen.capStyle(), {}, m_opacity, {} });
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < n; ++i)
            polygon << points[i];
        QPainterPath p;
        p.addPolygon(polygon);
        // A polyline stays open; the other modes get the closing edge, which also adds the first
        // point again at the end of the path.
        if (mode != PolylineMode)
            p.closeSubpath();
        drawPath(p);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        // Pixmaps and images are recorded as the same kind, so a test need not know which of the
        // two the drawing code used. Only the target rectangle is kept, not the pixels.
        ops.push_back({ Op::Image, {}, {}, 0, Qt::FlatCap, m_transform.mapRect(r), m_opacity, {} });
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        ops.push_back({ Op::Image, {}, {}, 0, Qt::FlatCap, m_transform.mapRect(r), m_opacity, {} });
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The rectangle carries only the mapped baseline origin and has no size. The colour is the
        // pen's, as Qt draws text with the pen. Text that Qt splits into several items gives
        // several records.
        ops.push_back({ Op::Text, {}, m_pen.color(), 0, Qt::FlatCap, QRectF(m_transform.map(p), QSizeF()),
            m_opacity, item.text() });
    }
    Type type() const override { return User; }

    std::vector<Op> ops;

private:
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    double m_opacity = 1;
};

class RecordingDevice : public QPaintDevice
{
public:
    // QPaintDevice declares this const but wants a mutable engine, which is why the member below
    // is mutable.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // At 72 dots per inch one point is one device unit, so recorded coordinates and font sizes can
    // be compared directly with page values.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio multiplied by its fixed scale of 65536. The default of 1000
            // below would be read as a ratio of about 0.015.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1000;
        }
    }
};

// A page canvas drawing into a recording device in page space.
class RecordingCanvas : public plat::PageCanvas
{
public:
    // Painting begins here, which needs a finished device: device is declared before m_painter, so
    // it is built first and destroyed last.
    RecordingCanvas()
        : m_painter(&device)
    {
    }
    QPainter& painter() override { return m_painter; }
    void drawPdfPage(
        const plat::PDFPage&, plat::PDFContentArea, const QTransform&, const QPainterPath&) override
    {
    }
    void drawAnnotationFlat(const plat::PDFAnnotation&, const QTransform&) override { }
    // Kept apart from the operations, as plain pointers: the annotation is noted as drawn, but
    // nothing is painted for it.
    void drawAnnotation(const plat::PDFAnnotation& a) override { annotationsDrawnByLayer.push_back(&a); }
    bool renderTargetIsExternal() const override { return external; }
    std::vector<RecordingEngine::Op>& ops()
    {
        // Ends the painter, so call this only after all drawing on this canvas. Further calls
        // return the same list.
        m_painter.end();
        return device.engine.ops;
    }

    RecordingDevice device;
    bool external = false;
    std::vector<const plat::PDFAnnotation*> annotationsDrawnByLayer;

private:
    QPainter m_painter;
};

// "qpdf --check" of a file: empty when it passes (or qpdf is missing).
inline QString qpdfCheck(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    // Waits up to a minute; a process that failed to start ends up here too.
    if (!p.waitForFinished(60000))
        return QStringLiteral("qpdf timed out");
    // qpdf also exits with a non-zero code when it has only warnings, so those count as a failure
    // and are returned as text.
    if (p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return {};
}

} // namespace annottest
