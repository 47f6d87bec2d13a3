// What the canvas draws after each page: the page overlays, then the panels
// of the page-geometry modes (crop-and-shift: a band along the box edges and
// a panel with the box's left, bottom, width and height; free rotation: a
// panel with the angle and the way out; split pages: the split overlay of the
// page being split). Also the information label and the flash.
//
// Panels and labels are laid out in view points so that they keep their size
// at every zoom; the tools rectangles that hit testing uses are the same
// places converted to the page.
#include "canvas/VRL_PDFView.h"

#include "foundation/MetricsFormatter.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "services/AppServices.h"
#include "shapes/Shape.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <cfloat>

// The frame that pulses over a flashed rectangle: fades in over 0.4 s and
// out again, then goes.
class VRL_FlashOverlay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    // The overlay lies on top of the viewport, so it lets mouse events through to the canvas, and
    // it has no background of its own, so the page shows inside the frame.
    explicit VRL_FlashOverlay(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("flash"));
    }
    double opacity() const { return m_opacity; }
    // The animations call this through the property named "opacity"; update() then asks for a
    // repaint with the new value.
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }
    // Runs once for each overlay, 800 ms in all. The group belongs to the overlay and the
    // animations to the group, so deleting the overlay midway ends them too.
    void start()
    {
        auto* group = new QSequentialAnimationGroup(this);
        auto* in = new QPropertyAnimation(this, "opacity", group);
        in->setStartValue(0.0);
        in->setEndValue(1.0);
        in->setDuration(400);
        in->setEasingCurve(QEasingCurve::InQuad);
        auto* out = new QPropertyAnimation(this, "opacity", group);
        out->setStartValue(1.0);
        out->setEndValue(0.0);
        out->setDuration(400);
        out->setEasingCurve(QEasingCurve::OutQuad);
        group->addAnimation(in);
        group->addAnimation(out);
        // The deletion is deferred because the signal comes from a child of this widget, which
        // must not be destroyed while it is still emitting.
        connect(group, &QAbstractAnimation::finished, this, &QObject::deleteLater);
        show();
        // Lifts the frame above the viewport's other child widgets.
        raise();
        group->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        QPen pen(QColor::fromRgbF(236 / 255.0, 205 / 255.0, 46 / 255.0));
        pen.setWidthF(5);
        p.setPen(pen);
        // The pen is 5 wide and centred on the outline, so an inset of 2.5 keeps the whole stroke
        // inside: in a widget 100 wide the outline runs from 2.5 to 97.5 and the stroke from 0 to
        // 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
    }

private:
    double m_opacity = 0;
};

namespace {

// One image for all canvases, created on first use.
QImage& toolsImageStore()
{
    static QImage image;
    return image;
}

// The size is in view points, not in the image's pixels: an image 48 pixels wide with a device
// pixel ratio of 2 counts as 24. Without an image the size is invalid (-1 by -1), and the layouts
// receive it as such.
QSizeF toolsImageSize()
{
    const QImage& image = toolsImageStore();
    return image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
}

// Measuring and drawing both use this font; if they differed, the text would no longer fit the
// rectangles laid out for it.
QFont panelFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    return font;
}

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

QSizeF measure(const QString& s)
{
    // The huge rectangle keeps lines from being wrapped. Line breaks in the string still count, so
    // four lines give the width of the widest and the height of all four.
    return QFontMetricsF(panelFont()).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, s).size();
}

// The box's left, bottom, width and height in the user's unit.
QString boxValues(const QRectF& box)
{
    // Points are the fallback when the services or their formatter aren't available. Only the unit
    // is taken from the shared formatter; the number format is set here.
    TQUnitType unit = TQUnitPoints;
    if (VRL_AppServices* services = VRL_AppServices::shared())
        if (const TQMetricsFormatter* shared = services->metricsFormatter())
            unit = shared->defaultUnitType();
    const TQMetricsFormatter formatter(unit, 3, 1, QString(), 0, FLT_MAX);
    // Going through float rounds to about seven significant digits, which drops the noise of
    // double arithmetic before formatting.
    const auto f = [&](double v) { return formatter.stringForObjectValue(double(float(v))); };
    // The order must match boxLabels, because the two texts are drawn side by side, line against
    // line. The y value is the bottom edge since page space runs upwards.
    return QStringLiteral("%1\n%2\n%3\n%4").arg(f(box.x()), f(box.y()), f(box.width()), f(box.height()));
}

QString boxLabels()
{
    return QStringLiteral("%1:\n%2:\n%3:\n%4:")
        .arg(text("Left"), text("Bottom"), text("Width"), text("Height"));
}

// Gives 0 for a page that isn't a VRL_PDFPage, has no detached contents, or whose contents aren't
// a VRL_Shape. The contents are held in a local so that the plain shape pointer stays valid while
// it is read.
double detachedRotation(const plat::PDFPage& page)
{
    const auto* varnel = dynamic_cast<const VRL_PDFPage*>(&page);
    const auto contents = varnel ? varnel->detachedContents() : nullptr;
    const auto* shape = dynamic_cast<const VRL_Shape*>(contents.get());
    return shape ? shape->rotation() : 0.0;
}

QString angleText(double degrees)
{
    // Three decimals are always shown, so 12.5 becomes "12.500" before the sign. The text's width
    // changes with the number of digits, and the panel is measured anew from it.
    return QString::asprintf("%2.3f", degrees) + QChar(0x00BA);
}

void fillPanel(QPainter& painter, const QRectF& panel)
{
    QPainterPath path;
    path.addRoundedRect(panel, 8, 8);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.7));
}

} // namespace

// Applies to every canvas at once, and the tools rectangles follow the new size the next time they
// are laid out. No repaint is requested here.
void VRL_PDFView::setToolsImage(const QImage& image)
{
    toolsImageStore() = image;
}

QImage VRL_PDFView::toolsImage()
{
    return toolsImageStore();
}

// ---- after each page ------------------------------------------------------------------------

void VRL_PDFView::drawPagePost(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    if (!page)
        return;
    {
        // The overlays come first so that the panels lie over them. Saving the painter keeps their
        // changes from reaching the panel drawing below.
        painter.save();
        plat::ScreenPageCanvas canvas(painter, painter.worldTransform());
        drawPageOverlays(page, canvas);
        painter.restore();
    }
    switch (m_viewMode) {
    case VRLViewModeCropAndShift:
        drawPagePostForCropAndShift(page, painter);
        break;
    case VRLViewModeFreeRotation:
        drawPagePostForFreeRotate(page, painter);
        break;
    case VRLViewModeSplitPages:
        drawPagePostForSplitPages(page, painter);
        break;
    default:
        // The base class's own drawing after the page happens only in modes without a panel or
        // split overlay.
        plat::PDFView::drawPagePost(page, painter);
        break;
    }
}

void VRL_PDFView::drawPagePostForSplitPages(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    // Only the page being split gets the overlay; the other visible pages are left alone. With no
    // page to split, nothing is drawn.
    if (page != m_pageToSplit)
        return;
    switch (m_pageSplitType) {
    case VRLPageSplitHorizontal:
        drawHorizontalSplitForPage(page, painter);
        break;
    case VRLPageSplitVertical:
        drawVerticalSplitForPage(page, painter);
        break;
    case VRLPageSplitTiles:
        drawTileForPage(page, painter);
        break;
    default:
        break;
    }
}

void VRL_PDFView::drawPagePostForCropAndShift(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    const QRectF box = page->boundsForBox(displayBox());
    const QRectF r = pageSpace(*page).rectToView(box);
    painter.save();
    // Drops the page's scaling, so that what follows is in view points and keeps its size when
    // zooming.
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing);
    // A band 16 points wide inside the box's edges: where dragging moves them.
    if (const auto colour = VRL_colorForDisplayBox(int(displayBox()))) {
        painter.save();
        // The 32-wide pen is centred on the edge and the clip removes its outer half, which leaves
        // 16 points inside. The inner restore lifts the clip again, so the panel may reach beyond
        // a small box.
        painter.setClipRect(r);
        QColor c = *colour;
        c.setAlphaF(0.2);
        QPen pen(c);
        pen.setWidthF(32);
        // Mitred joins keep the corners of the band square.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.restore();
    }
    const QString labels = boxLabels();
    const QString values = boxValues(box);
    // cropAndShiftToolsRectForPage repeats this layout with the same inputs. Change both together,
    // or the mouse will find the tools somewhere other than where they are drawn.
    const auto layout
        = VRL_layoutCropShiftPanel(r.center(), measure(labels), measure(values), toolsImageSize());
    fillPanel(painter, layout.panel);
    painter.setFont(panelFont());
    painter.setPen(Qt::white);
    painter.drawText(layout.labels, Qt::AlignRight | Qt::AlignTop, labels);
    painter.drawText(layout.values, Qt::AlignLeft | Qt::AlignTop, values);
    // Without an image the panel still shows the labels and values.
    if (!toolsImageStore().isNull())
        painter.drawImage(layout.tools.topLeft(), toolsImageStore());
    painter.restore();
}

QRectF VRL_PDFView::cropAndShiftToolsRectForPage(const plat::PDFPage& page) const
{
    const QRectF box = page.boundsForBox(displayBox());
    const VRL_PageSpace space = pageSpace(page);
    const auto layout = VRL_layoutCropShiftPanel(
        space.toView(box.center()), measure(boxLabels()), measure(boxValues(box)), toolsImageSize());
    // Hit testing compares points in page space, so the laid-out rectangle is converted back. On
    // screen it stays the same size, which makes it smaller in page units as the zoom grows.
    return space.rectToPage(layout.tools);
}

void VRL_PDFView::drawPagePostForFreeRotate(const std::shared_ptr<plat::PDFPage>& page, QPainter& painter)
{
    const QRectF r = pageSpace(*page).rectToView(page->boundsForBox(displayBox()));
    const QString angle = angleText(detachedRotation(*page));
    const QString message = text("Press escape to exit page rotation mode.");
    // The panel is centred on the display box in view points, and freeRotateToolsRectForPage has
    // to use the same two texts and the same image size to find the tools again.
    const auto layout
        = VRL_layoutFreeRotatePanel(r.center(), measure(angle), measure(message), toolsImageSize());
    painter.save();
    painter.resetTransform();
    // Unlike in crop-and-shift, the clip stays for the whole panel, so on a box smaller than the
    // panel the panel is cut at the box's edges.
    painter.setClipRect(r);
    painter.setRenderHint(QPainter::Antialiasing);
    fillPanel(painter, layout.panel);
    painter.setFont(panelFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(layout.message, measure(message)), Qt::AlignLeft | Qt::AlignTop, message);
    painter.drawText(QRectF(layout.angle, measure(angle)), Qt::AlignLeft | Qt::AlignTop, angle);
    if (!toolsImageStore().isNull())
        painter.drawImage(layout.tools.topLeft(), toolsImageStore());
    painter.restore();
}

QRectF VRL_PDFView::freeRotateToolsRectForPage(const plat::PDFPage& page) const
{
    const VRL_PageSpace space = pageSpace(page);
    const QPointF centre = space.toView(page.boundsForBox(displayBox()).center());
    const auto layout = VRL_layoutFreeRotatePanel(centre, measure(angleText(detachedRotation(page))),
        measure(text("Press escape to exit page rotation mode.")), toolsImageSize());
    // The margin of 2 is added before the conversion, so it is 2 view points at every zoom: tools
    // 40 wide can be hit over 44.
    return space.rectToPage(layout.tools.adjusted(-2, -2, 2, 2));
}

// ---- information label ----------------------------------------------------------------------

void VRL_PDFView::drawSelectionInfoString(QPainter& pagePainter, const plat::PDFPage& page,
    const QString& string, const QRectF& rect, int edge) const
{
    // The rectangle arrives in page space and is placed in view points; the edge argument decides
    // where the label sits relative to it.
    const QRectF r = pageSpace(page).rectToView(rect);
    const QSizeF size = measure(string);
    const QRectF textRect(VRL_infoLabelOrigin(r, size, edge), size);
    pagePainter.save();
    pagePainter.resetTransform();
    pagePainter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    // The background is derived from the text's rectangle, so it grows with the string.
    background.addRoundedRect(VRL_infoLabelBackground(textRect), 12, 8);
    pagePainter.fillPath(background, QColor::fromRgbF(0, 0, 0, 0.7));
    pagePainter.setFont(panelFont());
    pagePainter.setPen(Qt::white);
    pagePainter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, string);
    pagePainter.restore();
}

// ---- flash -----------------------------------------------------------------------------------

void VRL_PDFView::flashRect(const QRectF& rect, const std::shared_ptr<plat::PDFPage>& page)
{
    // An earlier flash goes at once, even when no page is given and no new one follows.
    delete m_flash.data();
    if (!page)
        return;
    // Scrolls with 20 page units to spare on each side, so the frame doesn't touch the edge of the
    // view.
    goToRect(rect.adjusted(-20, -20, 20, 20), page);
    m_flashPage = page;
    m_flashRect = rect;
    // After the scroll has been laid out.
    QTimer::singleShot(0, this, [this] {
        // Two calls in quick succession queue two timers. The second timer removes the overlay
        // made by the first, so one flash remains, and both use the latest rectangle.
        delete m_flash.data();
        // The page is held weakly and may have gone between the call and the timer.
        if (m_flashPage.expired())
            return;
        // As a child of the viewport the overlay uses the same coordinates as rectToView and is
        // deleted with the viewport. It is placed before start() shows it.
        m_flash = new VRL_FlashOverlay(viewport());
        placeFlash();
        m_flash->start();
    });
}

// Null before the first flash and after an overlay has finished and deleted itself.
QWidget* VRL_PDFView::flashOverlay() const
{
    return m_flash.data();
}

// Works out the place anew from the page rectangle each time, so it can be called after any change
// of scroll position or size, and does nothing without a running flash or a live page.
void VRL_PDFView::placeFlash()
{
    const auto page = m_flashPage.lock();
    if (!m_flash || !page)
        return;
    // The frame's widget reaches 4 view points beyond the rectangle on each side, so the 5-wide
    // stroke lies mostly outside it and covers only about 1 point of its edge.
    const QRectF r = pageSpace(*page).rectToView(m_flashRect).adjusted(-4, -4, 4, 4);
    // Rounds outwards to whole pixels: a span from 10.3 to 20.6 becomes 10 to 21, so no part of
    // the frame is cut off.
    m_flash->setGeometry(r.toAlignedRect());
}

void VRL_PDFView::scrollContentsBy(int dx, int dy)
{
    // The base class must scroll first, because the flash and the edited text are then placed from
    // the new position.
    plat::PDFView::scrollContentsBy(dx, dy);
    placeFlash();
    followEditedText();
}

void VRL_PDFView::resizeEvent(QResizeEvent* event)
{
    // The same order as for scrolling: the new size can move the pages, so whatever lies over them
    // is placed afterwards.
    plat::PDFView::resizeEvent(event);
    placeFlash();
    followEditedText();
}

#include "VRL_PDFViewPanels.moc"
