/*
 * Paints segmented controls by handing each segment to an exchangeable cell. A paint event goes to
 * the cell's drawWithFrame, which calls drawSegment for each segment, and the cell reads
 * selection, images and menus back from the control. Images are looked up by name, first in a
 * process-wide registry guarded by a mutex, then in the resources. The control keeps the names
 * beside the icons and looks them up again at each paint by a cell. It also filters its parent's
 * events to recentre itself after a resize.
 */
#include "foundation/widgets/SegmentedControls.h"

#include "foundation/BezierPath.h"

#include <QEvent>
#include <QHash>
#include <QLinearGradient>
#include <QMenu>
#include <QMutex>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
QMutex g_imagesMutex;
// Takes no lock itself: callers hold g_imagesMutex for as long as they use the reference or an
// iterator from it.
QHash<QString, QImage>& registeredImages()
{
    static QHash<QString, QImage> images;
    return images;
}
} // namespace

QImage TQImageNamed(const QString& name)
{
    if (name.isEmpty())
        return QImage();
    {
        // The returned copy is made while the lock is held. The lock ends with this block, so
        // loading from the resources does not hold up other threads.
        QMutexLocker lock(&g_imagesMutex);
        auto it = registeredImages().constFind(name);
        if (it != registeredImages().constEnd())
            return *it;
    }
    return QImage(QStringLiteral(":/images/%1.png").arg(name));
}

void TQRegisterImage(const QString& name, const QImage& image)
{
    QMutexLocker lock(&g_imagesMutex);
    // A second registration under the same name replaces the first. A null image is stored too,
    // and then hides a resource of that name.
    registeredImages().insert(name, image);
}

void VRL_SegmentedCellBase::drawWithFrame(
    QPainter& painter, const QRectF&, const VRL_SegmentedControl& control)
{
    // The frame is not used: the control's own segment rectangles decide where drawing happens.
    for (int i = 0; i < control.segmentCount(); ++i)
        drawSegment(painter, i, QRectF(control.segmentRect(i)), control);
}

void VRL_SegmentedCellBase::drawImage(
    QPainter& painter, const QImage& image, const QPointF& origin, double alpha)
{
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    // Snap the corner to the device's pixel grid.
    const QTransform t = painter.deviceTransform();
    // The rounding happens in device space and is mapped back: at scale 2 an origin of 3.3 maps to
    // 6.6, drops to 6 and returns as 3. A transform without an inverse leaves the origin as it is.
    const QPointF device = t.map(origin);
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    const QPointF snapped
        = invertible ? back.map(QPointF(std::floor(device.x()), std::floor(device.y()))) : origin;
    painter.save();
    // Multiplying keeps an opacity the caller has already set on the painter.
    painter.setOpacity(painter.opacity() * alpha);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(snapped, size), image);
    painter.restore();
}

void VRL_SegmentedCell::drawWithFrame(
    QPainter& painter, const QRectF& frame, const VRL_SegmentedControl& control)
{
    Q_UNUSED(frame);
    for (int i = 0; i < control.segmentCount(); ++i) {
        const QRect r = control.segmentRect(i);
        // Only x and width come from the control; the band from y = 1 to 22 stays the same however
        // tall the control is.
        drawSegment(painter, i, QRectF(r.x(), 1, r.width(), 21), control);
    }
}

void VRL_SegmentedCell::drawSegment(
    QPainter& painter, int segment, const QRectF& f, const VRL_SegmentedControl& control)
{
    auto grey = [](float w, float a) { return QColor::fromRgbF(w, w, w, a); };
    if (control.isSelected(segment)) {
        // The stops mirror each other, so the highlight is strongest between 40 % and 60 % of the
        // height and fades towards both ends.
        QLinearGradient fill(0, f.bottom(), 0, f.top());
        fill.setColorAt(0.0, grey(0.85f, 0.1f));
        fill.setColorAt(0.4, grey(0.72f, 0.45f));
        fill.setColorAt(0.6, grey(0.72f, 0.45f));
        fill.setColorAt(1.0, grey(0.85f, 0.1f));
        painter.fillRect(QRectF(f.x(), 3, f.width(), f.height()), fill);
        QLinearGradient edge(0, f.bottom(), 0, f.top());
        edge.setColorAt(0.0, grey(0.6f, 0.3f));
        edge.setColorAt(0.4, grey(0.4f, 0.6f));
        edge.setColorAt(0.6, grey(0.4f, 0.6f));
        edge.setColorAt(1.0, grey(0.6f, 0.3f));
        painter.fillRect(QRectF(f.x(), 2, 1.5, f.height()), edge);
        // This edge starts half a unit inside the segment and reaches one unit past its right
        // border.
        painter.fillRect(QRectF(f.x() + f.width() - 0.5, 2, 1.5, f.height()), edge);
    }
    const QImage image = control.segmentImage(segment);
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    const double x = std::round((f.width() - size.width()) * 0.5 + f.x());
    // For a 16-high image in the 21-high band at y = 1: floor(10.5 - 8) = 2, plus 1 and 2, puts
    // the image at y = 5.
    const double y = std::floor(f.height() * 0.5 - size.height() * 0.5) + f.y() + 2;
    drawImage(painter, image, QPointF(x, y));
}

QRectF VRL_DivisionLessSegmentedCell::triangleRect(const QRectF& f)
{
    // In a frame 30 wide and 20 high at the origin, the triangle's corner is at (23, 10.5): flush
    // right, just below the middle.
    return QRectF(f.right() - 7, f.center().y() + 0.5, 7, 5);
}

void VRL_DivisionLessSegmentedCell::drawSegment(
    QPainter& painter, int segment, const QRectF& f, const VRL_SegmentedControl& control)
{
    const QImage image = control.segmentImage(segment);
    if (!image.isNull()) {
        const QSizeF size = image.deviceIndependentSize();
        // The image of a disabled segment is drawn at half opacity.
        drawImage(painter, image,
            QPointF(std::floor((f.width() - size.width()) * 0.5 + f.x()),
                std::floor((f.height() - size.height()) * 0.5 + f.y())),
            control.isEnabled(segment) ? 1.0 : 0.5);
    }
    if (!control.menu(segment))
        return;
    const QRectF triangle = triangleRect(f);
    QImage arrow = TQImageNamed(QStringLiteral("disclosureTriangleUp"));
    if (!arrow.isNull()) {
        painter.save();
        painter.setOpacity(painter.opacity() * 0.5);
        painter.drawImage(triangle, arrow);
        painter.restore();
        return;
    }
    // Without the artwork, a plain triangle pointing up.
    QPainterPath path;
    path.moveTo(triangle.left(), triangle.bottom());
    path.lineTo(triangle.right(), triangle.bottom());
    path.lineTo(triangle.center().x(), triangle.top());
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.5f));
    painter.restore();
}

QPainterPath VRL_ToolbarSegmentedCell::wellShape(int segment, int segmentCount, const QRectF& f)
{
    const double w = f.width(), h = f.height();
    QPainterPath path;
    // The two halves below overlap by 2 units in the middle. Winding fill keeps that overlap
    // filled, and simplified() merges them into one outline without an inner seam.
    path.setFillRule(Qt::WindingFill);
    const QRectF left(f.x(), f.y(), w * 0.5 + 1, h);
    const QRectF right(f.x() + w * 0.5 - 1, f.y(), w * 0.5 + 1, h);
    if (segment == 0) {
        path.addRoundedRect(left, 2.5, 2.0);
        path.addRect(right);
    } else if (segment == segmentCount - 1) {
        path.addRect(left);
        path.addRoundedRect(right, 2.5, 2.0);
    } else {
        path.addRect(f);
    }
    return path.simplified();
}

QString VRL_ToolbarSegmentedCell::imageNameForSegment(const QString& name, bool selected)
{
    // A name that already contains "Selected" is left alone. Otherwise "bold" becomes
    // "boldSelected" only if such an image can be found, so artwork without a selected variant
    // still shows.
    if (selected && !name.isEmpty() && !name.contains(QLatin1String("Selected"))) {
        const QString selectedName = name + QLatin1String("Selected");
        if (!TQImageNamed(selectedName).isNull())
            return selectedName;
    }
    return name;
}

void VRL_ToolbarSegmentedCell::drawSegment(
    QPainter& painter, int segment, const QRectF& f, const VRL_SegmentedControl& control)
{
    const bool selected = control.isSelected(segment);
    if (selected) {
        // The well is painted before the image so that the image lies on top of it.
        const QPainterPath well = wellShape(segment, control.segmentCount(), f);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(well, QColor::fromRgbF(0, 0, 0, 0.5f));
        // The shadow falls inward from the well's edges.
        fillWithInnerShadow(&painter, well, TQShadow { QPointF(0, 2), 4, QColor::fromRgbF(0, 0, 0, 0.66f) });
        painter.restore();
    }
    const QString name = imageNameForSegment(control.imageName(segment), selected);
    QImage image = TQImageNamed(name);
    // This fallback covers segments whose icon was set directly, without a name.
    if (image.isNull())
        image = control.segmentImage(segment);
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    drawImage(painter, image,
        QPointF(std::floor((f.width() - size.width()) * 0.5 + f.x()),
            std::floor(f.height() * 0.5 - size.height() * 0.5) + f.y()));
}

VRL_SegmentedControl::VRL_SegmentedControl(QWidget* parent)
    : plat::SegmentedControl(parent)
{
    // Events sent while the base is being constructed cannot reach this class's event(), so the
    // first parent is hooked up here; later parents are handled there.
    if (parent)
        parent->installEventFilter(this);
}

VRL_SegmentedControl::~VRL_SegmentedControl() = default;

void VRL_SegmentedControl::setSelected(bool selected, int segment)
{
    // Deselecting skips this loop, so even with mono selection the control can end up with no
    // segment selected.
    if (selected && monoSelection() && segmentCount() > 0)
        for (int i = 0; i < segmentCount(); ++i)
            plat::SegmentedControl::setSelected(false, i);
    plat::SegmentedControl::setSelected(selected, segment);
}

void VRL_SegmentedControl::setImageName(const QString& name, int segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    // The list grows only when needed, padded with empty names: naming segment 3 first makes four
    // entries.
    while (m_imageNames.size() <= segment)
        m_imageNames.append(QString());
    m_imageNames[segment] = name;
    const QImage image = TQImageNamed(name);
    // An unknown name clears the icon, but the name stays stored, so segmentImage finds the image
    // if it is registered later.
    setImage(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)), segment);
}

QString VRL_SegmentedControl::imageName(int segment) const
{
    // A segment that was never named, or an index out of range, gives an empty string.
    return m_imageNames.value(segment);
}

QImage VRL_SegmentedControl::segmentImage(int segment) const
{
    const QImage named = TQImageNamed(imageName(segment));
    if (!named.isNull())
        return named;
    const QIcon icon = image(segment);
    if (icon.isNull())
        return QImage();
    // The icon's first reported size is used; an icon that reports none is rendered at 16 x 16.
    const QList<QSize> sizes = icon.availableSizes();
    return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first()).toImage();
}

void VRL_SegmentedControl::setCell(std::unique_ptr<VRL_SegmentedCellBase> cell)
{
    // The previous cell is destroyed here, so a pointer obtained earlier from cell() must not be
    // used afterwards.
    m_cell = std::move(cell);
    update();
}

void VRL_SegmentedControl::resizeWithOldSuperviewSize(const QSize&)
{
    // The old size plays no part: the position is computed anew each time and y is kept. A parent
    // 301 wide and a control 100 wide give 100.5, rounded to x = 101.
    if (QWidget* parent = parentWidget())
        move(int(std::lround(parent->width() * 0.5 - QWidget::width() * 0.5)), y());
}

void VRL_SegmentedControl::paintEvent(QPaintEvent* event)
{
    if (!m_cell) {
        plat::SegmentedControl::paintEvent(event);
        return;
    }
    QPainter p(this);
    m_cell->drawWithFrame(p, QRectF(rect()), *this);
}

bool VRL_SegmentedControl::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; the base still decides whether it goes on to the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resizeWithOldSuperviewSize(static_cast<QResizeEvent*>(event)->oldSize());
    return plat::SegmentedControl::eventFilter(watched, event);
}

bool VRL_SegmentedControl::event(QEvent* event)
{
    // At this point parentWidget() is still the old parent, and at ParentChange it is the new one.
    // Handling both moves the filter along when the control is reparented.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return plat::SegmentedControl::event(event);
}
