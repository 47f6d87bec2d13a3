/*
 * Lays out, paints and tracks the mouse over a row of segments whose state is held in m_segments.
 * Size hints add up naturalWidth, while painting and hit testing share the rectangles from
 * layoutSegments, so what is drawn and what reacts to a click agree. A left press only remembers a
 * segment in m_pressed; the release changes the selection by tracking mode and then emits clicked.
 * For a segment with a menu, the press also starts a timer that opens the menu if the button is
 * held. Segment indexes are checked with valid, and the public accessors answer a bad one with a
 * default or do nothing.
 */
#include "platform/ui/SegmentedControl.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace plat {

namespace {
constexpr int kHeight = 24;
constexpr int kPadding = 8;
constexpr int kIndicatorWidth = 10;
constexpr int kIconSize = 16;
} // namespace

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    m_menuTimer = new QTimer(this);
    m_menuTimer->setSingleShot(true);
    m_menuTimer->setInterval(MenuDelayMs);
    connect(m_menuTimer, &QTimer::timeout, this, [this] {
        // The segment may have been removed, left by the pointer or lost its menu during the
        // delay, so all three are checked again when the timer fires.
        if (valid(m_pressed) && m_pressInside && menu(m_pressed)) {
            // Set before the menu opens so that a release arriving afterwards is not taken as a
            // click.
            m_menuOpenedByPress = true;
            popUpMenu(m_pressed);
        }
    });
}

SegmentedControl::~SegmentedControl() = default;

// Grows with default segments or shrinks from the right, so the remaining segments keep their
// indexes and state. A negative count becomes 0. If any removed segment was selected,
// selectionChanged is sent once, after the row has its new size.
void SegmentedControl::setSegmentCount(int count)
{
    count = qMax(0, count);
    bool hadSelection = false;
    while (m_segments.size() > count) {
        hadSelection |= m_segments.last().selected;
        m_segments.removeLast();
    }
    while (m_segments.size() < count)
        m_segments.append(Segment {});
    updateGeometry();
    update();
    if (hadSelection)
        emit selectionChanged();
}

// Body of the setters whose value can affect layout or painting. It expects a parameter called
// segment and returns from the enclosing function when that index is invalid, so nothing placed
// after it runs in that case.
#define PLAT_SEGMENT_SETTER(field, value)                                                                    \
    if (!valid(segment))                                                                                     \
        return;                                                                                              \
    m_segments[segment].field = value;                                                                       \
    updateGeometry();                                                                                        \
    update();

void SegmentedControl::setLabel(const QString& label, int segment) { PLAT_SEGMENT_SETTER(label, label) }

QString SegmentedControl::label(int segment) const
{
    return valid(segment) ? m_segments[segment].label : QString();
}

void SegmentedControl::setImage(const QIcon& image, int segment) { PLAT_SEGMENT_SETTER(image, image) }

QIcon SegmentedControl::image(int segment) const
{
    return valid(segment) ? m_segments[segment].image : QIcon();
}

// Tags are neither drawn nor measured, so no repaint or new layout is requested.
void SegmentedControl::setTag(int tag, int segment)
{
    if (valid(segment))
        m_segments[segment].tag = tag;
}

int SegmentedControl::tag(int segment) const
{
    return valid(segment) ? m_segments[segment].tag : 0;
}

void SegmentedControl::setToolTip(const QString& tip, int segment)
{
    if (valid(segment))
        m_segments[segment].toolTip = tip;
}

QString SegmentedControl::toolTip(int segment) const
{
    return valid(segment) ? m_segments[segment].toolTip : QString();
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    PLAT_SEGMENT_SETTER(enabled, enabled)
}

// Reports the segment's own flag only. The mouse and paint code also asks QWidget::isEnabled,
// written with its class name because this overload hides it.
bool SegmentedControl::isEnabled(int segment) const
{
    return valid(segment) && m_segments[segment].enabled;
}

void SegmentedControl::setWidth(int width, int segment)
{
    // A negative width is stored as 0, which makes naturalWidth size the segment to its content.
    PLAT_SEGMENT_SETTER(width, qMax(0, width))
}

int SegmentedControl::width(int segment) const
{
    return valid(segment) ? m_segments[segment].width : 0;
}

void SegmentedControl::setMenu(QMenu* menu, int segment) { PLAT_SEGMENT_SETTER(menu, menu) }

QMenu* SegmentedControl::menu(int segment) const
{
    // The QPointer turns null when the menu is destroyed elsewhere, so the segment then behaves as
    // one without a menu.
    return valid(segment) ? m_segments[segment].menu.data() : nullptr;
}

void SegmentedControl::setShowsMenuIndicator(bool shows, int segment)
{
    PLAT_SEGMENT_SETTER(showsIndicator, shows)
}

bool SegmentedControl::showsMenuIndicator(int segment) const
{
    return valid(segment) && m_segments[segment].showsIndicator;
}

#undef PLAT_SEGMENT_SETTER

// Switching to Momentary deselects each segment in turn, so selectionChanged is sent once for each
// one that was selected.
void SegmentedControl::setTracking(Tracking tracking)
{
    m_tracking = tracking;
    if (tracking == Tracking::Momentary) {
        for (int i = 0; i < segmentCount(); ++i)
            applySelection(false, i, true);
    }
}

void SegmentedControl::setStyle(Style style)
{
    m_style = style;
    update();
}

// Changes the selection for both code and mouse. When selecting in an exclusive mode, it first
// deselects the others: with segment 0 selected in SelectOne, selecting 2 clears 0, sets 2 and
// sends a single selectionChanged. Deselecting touches only the given segment, so even SelectOne
// can end up with none selected. Nothing is repainted or sent when the state stays the same.
void SegmentedControl::applySelection(bool selected, int segment, bool notify)
{
    if (!valid(segment))
        return;
    bool changed = false;
    if (selected && (m_tracking == Tracking::SelectOne || (m_tracking == Tracking::SelectAny && m_mono))) {
        for (int i = 0; i < segmentCount(); ++i) {
            if (i != segment && m_segments[i].selected) {
                m_segments[i].selected = false;
                changed = true;
            }
        }
    }
    if (m_segments[segment].selected != selected) {
        m_segments[segment].selected = selected;
        changed = true;
    }
    if (changed) {
        update();
        if (notify)
            emit selectionChanged();
    }
}

void SegmentedControl::setSelected(bool selected, int segment)
{
    applySelection(selected, segment, true);
}

bool SegmentedControl::isSelected(int segment) const
{
    return valid(segment) && m_segments[segment].selected;
}

int SegmentedControl::selectedSegment() const
{
    for (int i = 0; i < segmentCount(); ++i) {
        if (m_segments[i].selected)
            return i;
    }
    return -1;
}

void SegmentedControl::setSelectedSegment(int segment)
{
    // Any negative index clears the whole selection, with one signal however many segments were
    // selected. An index past the end is ignored further down by applySelection.
    if (segment < 0) {
        bool changed = false;
        for (auto& s : m_segments) {
            changed |= s.selected;
            s.selected = false;
        }
        if (changed) {
            update();
            emit selectionChanged();
        }
        return;
    }
    setSelected(true, segment);
}

// Takes the first segment with the tag. Segments start with tag 0, so 0 also matches those that
// were never given one. True means a match was found, even if it was already selected.
bool SegmentedControl::selectSegmentWithTag(int tag)
{
    for (int i = 0; i < segmentCount(); ++i) {
        if (m_segments[i].tag == tag) {
            setSelected(true, i);
            return true;
        }
    }
    return false;
}

int SegmentedControl::selectedTag() const
{
    const int s = selectedSegment();
    // With nothing selected the result is -1, the same as for a selected segment whose tag is -1;
    // selectedSegment tells the two apart.
    return s < 0 ? -1 : m_segments[s].tag;
}

// Width of one segment before stretching; the index must be valid. A fixed width is used as it is,
// without the minimum. Otherwise an icon, a 30 pixel label and a shown menu triangle give 16 + 16
// + 30 + 4 + 10 = 76 pixels, and an empty segment gets 24. The icon size and the gap of 4 are used
// again in paintEvent and have to match there.
int SegmentedControl::naturalWidth(int segment) const
{
    const Segment& s = m_segments[segment];
    if (s.width > 0)
        return s.width;
    int w = 2 * kPadding;
    if (!s.image.isNull())
        w += kIconSize;
    if (!s.label.isEmpty())
        w += fontMetrics().horizontalAdvance(s.label) + (s.image.isNull() ? 0 : 4);
    if (s.menu && s.showsIndicator)
        w += kIndicatorWidth;
    return qMax(w, 2 * kPadding + 8);
}

// Places the segments from left to right without gaps. With natural widths 40 and 50 in a control
// 100 pixels wide, the second runs from x 40 to 99. In a control that is too narrow, the
// rectangles simply run past its right edge.
QList<QRect> SegmentedControl::layoutSegments() const
{
    QList<QRect> rects;
    int x = 0;
    for (int i = 0; i < segmentCount(); ++i) {
        const int w = naturalWidth(i);
        rects.append(QRect(x, 0, w, height()));
        x += w;
    }
    // Extra width from a stretched control goes to the last segment.
    if (!rects.isEmpty() && x < QWidget::width())
        rects.last().setRight(QWidget::width() - 1);
    return rects;
}

QRect SegmentedControl::segmentRect(int segment) const
{
    const auto rects = layoutSegments();
    return valid(segment) ? rects.at(segment) : QRect();
}

QRect SegmentedControl::menuIndicatorRect(int segment) const
{
    // An empty rectangle contains no point, so the press handler needs no separate check for
    // segments without a triangle.
    if (!valid(segment) || !m_segments[segment].menu || !m_segments[segment].showsIndicator)
        return {};
    const QRect r = segmentRect(segment);
    return QRect(r.right() - kIndicatorWidth - 2, r.top(), kIndicatorWidth + 2, r.height());
}

int SegmentedControl::segmentAt(const QPoint& pos) const
{
    const auto rects = layoutSegments();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(pos))
            return i;
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < segmentCount(); ++i)
        w += naturalWidth(i);
    // The height grows with the font, so a 20 pixel font gives 28 and a small one stays at 24. The
    // width is at least 1 so that a control without segments still has a non-empty hint.
    return QSize(qMax(w, 1), qMax(kHeight, fontMetrics().height() + 8));
}

QSize SegmentedControl::minimumSizeHint() const
{
    return sizeHint();
}

void SegmentedControl::popUpMenu(int segment)
{
    QMenu* m = menu(segment);
    if (!m)
        return;
    const QRect r = segmentRect(segment);
    // Sent before the menu appears, so a slot connected directly can still update its items.
    emit menuShown(segment);
    m->popup(mapToGlobal(r.bottomLeft() + QPoint(0, 1)));
}

// Starts a press but leaves the selection alone until the release. Disabled segments and points
// outside the row reset m_pressed, which makes the following release do nothing.
void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Passes other buttons on to the parent widget.
        event->ignore();
        return;
    }
    const int s = segmentAt(event->position().toPoint());
    if (!valid(s) || !m_segments[s].enabled || !QWidget::isEnabled()) {
        m_pressed = -1;
        return;
    }
    m_menuOpenedByPress = false;
    if (menuIndicatorRect(s).contains(event->position().toPoint())) {
        // The triangle opens the menu at once, and with no pressed segment the release will not
        // count as a click.
        m_pressed = -1;
        popUpMenu(s);
        return;
    }
    m_pressed = s;
    m_pressInside = true;
    if (menu(s))
        m_menuTimer->start();
    update();
}

// Dragging off the pressed segment only removes its pressed look; m_pressed is kept, so moving
// back before the release restores it. The menu timer reads m_pressInside as well and opens
// nothing while the pointer is outside.
void SegmentedControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!valid(m_pressed))
        return;
    const bool inside = segmentRect(m_pressed).contains(event->position().toPoint());
    if (inside != m_pressInside) {
        m_pressInside = inside;
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before the 400 ms are over is an ordinary click, so the menu must no longer open.
    m_menuTimer->stop();
    const int s = m_pressed;
    // Reset before any signal goes out, so slots already see the control with no segment pressed.
    m_pressed = -1;
    update();
    if (!valid(s) || event->button() != Qt::LeftButton || m_menuOpenedByPress)
        return;
    if (!segmentRect(s).contains(event->position().toPoint()))
        return;
    // Stored before the selection changes so that a slot on selectionChanged already reads the
    // right clickedSegment.
    m_clicked = s;
    switch (m_tracking) {
    case Tracking::SelectOne:
        applySelection(true, s, true);
        break;
    case Tracking::SelectAny:
        // Toggles the segment; with mono selection, applySelection also deselects the others when
        // this one turns on.
        applySelection(!m_segments[s].selected, s, true);
        break;
    case Tracking::Momentary:
        break;
    }
    emit clicked(s);
}

// Qt sends this in place of the second press. Since m_pressed stays -1, the release that follows
// does not emit clicked again.
void SegmentedControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int s = segmentAt(event->position().toPoint());
    if (valid(s) && m_segments[s].enabled && QWidget::isEnabled() && event->button() == Qt::LeftButton) {
        // The second press of a double click: no second toggle, a double-click notice.
        m_clicked = s;
        emit doubleClicked(s);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SegmentedControl::changeEvent(QEvent* event)
{
    // Label widths and the minimum height depend on the font, so the parent layout has to ask for
    // the size again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

// Draws the bezel first, then for each segment its highlight, content, triangle and divider, so
// that later parts lie on top of earlier ones.
void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const auto rects = layoutSegments();
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    if (m_style == Style::Bordered) {
        QPainterPath bezel;
        bezel.addRoundedRect(whole, 4, 4);
        p.fillPath(bezel, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawPath(bezel);
    }

    for (int i = 0; i < rects.size(); ++i) {
        const Segment& s = m_segments[i];
        const QRect r = rects.at(i);
        // The pressed look follows the pointer and is shown before the selection changes, so a
        // Momentary segment also lights up while held.
        const bool down = (i == m_pressed && m_pressInside);
        const bool on = s.selected || down;
        const bool enabled = s.enabled && QWidget::isEnabled();

        if (on) {
            switch (m_style) {
            case Style::Bordered: {
                QPainterPath path;
                path.addRect(QRectF(r).adjusted(1, 1, -1, -1));
                p.fillPath(path, down ? pal.color(QPalette::Dark) : pal.color(QPalette::Highlight));
                break;
            }
            case Style::Borderless: {
                QLinearGradient g(r.topLeft(), r.bottomLeft());
                g.setColorAt(0.0, QColor::fromRgbF(0.85, 0.85, 0.85, 0.1));
                g.setColorAt(0.4, QColor::fromRgbF(0.72, 0.72, 0.72, 0.45));
                g.setColorAt(0.6, QColor::fromRgbF(0.72, 0.72, 0.72, 0.45));
                g.setColorAt(1.0, QColor::fromRgbF(0.85, 0.85, 0.85, 0.1));
                p.fillRect(r, g);
                break;
            }
            case Style::DivisionLess:
                p.fillRect(r.adjusted(1, 1, -1, -1), QColor(0, 0, 0, 40));
                break;
            case Style::Toolbar: {
                QPainterPath well;
                well.addRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 2.5, 2.0);
                p.fillPath(well, QColor(0, 0, 0, 128));
                p.save();
                p.setClipPath(well);
                // Strokes 2, 4 and 6 pixels wide are clipped to the well, leaving 1, 2 and 3
                // pixels inside it. Their overlap is darkest at the edge and fades inwards like a
                // shadow.
                for (int k = 1; k <= 3; ++k) {
                    p.setPen(QPen(QColor(0, 0, 0, 50), 2 * k));
                    p.drawPath(well);
                }
                p.restore();
                break;
            }
            }
        }

        // Content: image, then label.
        QRect content = r.adjusted(kPadding, 0, -kPadding, 0);
        if (s.menu && s.showsIndicator)
            content.setRight(content.right() - kIndicatorWidth);
        // Only these two styles put a strong colour behind the active segment; the pale highlights
        // of the others keep the normal text colour. Disabled text takes precedence over both.
        const bool lightText = on && (m_style == Style::Bordered || m_style == Style::Toolbar);
        const QColor textColor = !enabled ? pal.color(QPalette::Disabled, QPalette::ButtonText)
            : lightText                   ? pal.color(QPalette::HighlightedText)
                                          : pal.color(QPalette::ButtonText);
        int contentWidth = 0;
        if (!s.image.isNull())
            contentWidth += kIconSize;
        if (!s.label.isEmpty())
            contentWidth += fontMetrics().horizontalAdvance(s.label) + (s.image.isNull() ? 0 : 4);
        // Centres icon and label together. In a segment 100 pixels wide without a triangle, 84
        // remain inside the padding, so content 50 wide starts 17 pixels in. Content that is too
        // wide starts at the left padding instead of moving further left.
        int x = content.left() + qMax(0, (content.width() - contentWidth) / 2);
        if (!s.image.isNull()) {
            const QIcon::Mode mode = !enabled ? QIcon::Disabled : on ? QIcon::Selected : QIcon::Normal;
            const QRect ir(x, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
            s.image.paint(&p, ir, Qt::AlignCenter, mode, on ? QIcon::On : QIcon::Off);
            x += kIconSize + 4;
        }
        if (!s.label.isEmpty()) {
            p.setPen(textColor);
            p.drawText(QRect(x, r.top(), content.right() - x + 1, r.height()),
                Qt::AlignVCenter | Qt::AlignLeft, s.label);
        }
        if (s.menu && s.showsIndicator) {
            // A small triangle at the right end of segments with a menu.
            const QRect ind = menuIndicatorRect(i);
            const QPointF c(ind.center().x(), ind.center().y() + 0.5);
            QPolygonF tri;
            tri << QPointF(c.x() - 3.5, c.y() - 2) << QPointF(c.x() + 3.5, c.y() - 2)
                << QPointF(c.x(), c.y() + 2.5);
            QColor tc = textColor;
            // Keeps the triangle fainter than the label: opaque text gives an alpha of 0.7, and it
            // never falls below 0.2.
            tc.setAlphaF(0.5 * tc.alphaF() + 0.2);
            p.setPen(Qt::NoPen);
            p.setBrush(tc);
            p.drawPolygon(tri);
        }
        // Dividers are drawn only between segments, so the last one gets none.
        if (m_style == Style::Bordered && i + 1 < rects.size()) {
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(QPointF(r.right() + 0.5, r.top() + 3), QPointF(r.right() + 0.5, r.bottom() - 3));
        }
    }
}

} // namespace plat
