/*
 * Keeps a copy of the cursor paragraph's format and uses it for painting and for finding the
 * marker under the mouse. follow() refreshes that copy and the ruler's place whenever the editor's
 * cursor, text, geometry or parent changes, and after each edit. A drag touches only the three
 * drag members, which painting lays over the copy; the release turns them into a single call of
 * moveMarker() or removeTabStop(), so one drag makes one undoable step. Positions are page points
 * until xOf() and pointsAt() convert them.
 */
#include "shapes/editors/TextRuler.h"

#include "shapes/TextBox.h"
#include "shapes/editors/TextBoxEditor.h"
#include "shapes/editors/TextFormatCommands.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {

// Tab stops are kept in units of 96 per inch.
constexpr double kPointsPerTabUnit = 72.0 / 96.0;
// How near a press must be to a marker to take it, in view points.
constexpr double kGrab = 5;
// A tab stop dragged this far off the ruler goes.
constexpr int kDragOff = 12;
// Half the width and height of a marker's triangle. It stays below kOrigin so that a triangle at
// the text's edge, centred on x = 6, begins at x = 1.
constexpr double kMarker = 5;
// The ruler reaches this far beyond the text on either side, so that the
// markers at its edges show whole.
constexpr int kOrigin = 6;

} // namespace

VRL_TextRuler::VRL_TextRuler(VRL_TextBoxEditor& editor)
    : QWidget(editor.parentWidget())
    , m_editor(&editor)
{
    setObjectName(QStringLiteral("textRuler"));
    // A press on the ruler leaves the keyboard with the editor (the views
    // under it would take it and end the editing).
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(&editor);
    setAutoFillBackground(false);
    // The editor has signals for its cursor and text, but moves, resizes and changes of parent
    // arrive only as events.
    editor.installEventFilter(this);
    connect(&editor, &QTextEdit::cursorPositionChanged, this, &VRL_TextRuler::follow);
    connect(&editor, &QTextEdit::textChanged, this, &VRL_TextRuler::follow);
    follow();
}

VRL_TextRuler::~VRL_TextRuler() = default;

// Falls back to 1 without an editor or box, or with a factor that is not positive, because
// pointsAt() and textWidthPoints() divide by the result.
double VRL_TextRuler::scale() const
{
    const VRL_TextBox* box = m_editor ? m_editor->owner().get() : nullptr;
    const double s = box ? box->editingStartScaleFactor() : 0;
    return s > 0 ? s : 1.0;
}

// At scale 2, 36 points lie at 6 + 72 = 78, and pointsAt(78) gives 36 again.
double VRL_TextRuler::xOf(double points) const
{
    return kOrigin + points * scale();
}

double VRL_TextRuler::pointsAt(double x) const
{
    return (x - kOrigin) / scale();
}

// follow() makes the ruler wider than the editor by kOrigin on both sides, which comes off again
// here: a ruler 312 wide at scale 1.5 spans 200 points.
double VRL_TextRuler::textWidthPoints() const
{
    return (width() - 2 * kOrigin) / scale();
}

void VRL_TextRuler::follow()
{
    if (!m_editor)
        return;
    m_format = m_editor->textCursor().blockFormat();
    QWidget* view = m_editor->parentWidget();
    // The geometry set below is in the parent's coordinates, so the ruler must share the editor's
    // parent first.
    if (view && parentWidget() != view)
        setParent(view);
    const QRect e = m_editor->geometry();
    // An editor at y = 30 puts the ruler at 8. At y = 10 the result would be -12, so the ruler
    // goes below; QRect::bottom() is the last row inside, hence the + 1.
    int top = e.top() - kHeight;
    if (top < 0)
        top = e.bottom() + 1;
    setGeometry(e.left() - kOrigin, top, e.width() + 2 * kOrigin, kHeight);
    raise();
    update();
}

bool VRL_TextRuler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
            follow();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int VRL_TextRuler::tabStopCount() const
{
    return int(m_format.tabPositions().size());
}

// Tab stops are stored relative to the left margin: with a margin of 18 and a stop at 48 units,
// the marker is at 18 + 36 = 54 points. The first line's indent is relative too and may be
// negative, for a hanging indent.
double VRL_TextRuler::markerPoints(Marker marker, int index) const
{
    switch (marker) {
    case Marker::FirstLineIndent:
        return m_format.leftMargin() + m_format.textIndent();
    case Marker::LeftIndent:
        return m_format.leftMargin();
    case Marker::RightIndent:
        return m_format.rightMargin();
    case Marker::TabStop:
        return m_format.leftMargin() + m_format.tabPositions().value(index).position * kPointsPerTabUnit;
    }
    return 0;
}

QPointF VRL_TextRuler::markerPosition(Marker marker, int index) const
{
    const double points = markerPoints(marker, index);
    switch (marker) {
    case Marker::FirstLineIndent:
        return { xOf(points), kMarker };
    case Marker::LeftIndent:
        return { xOf(points), height() - kMarker };
    case Marker::RightIndent:
        return { xOf(textWidthPoints() - points), height() - kMarker };
    case Marker::TabStop:
        return { xOf(points), height() - kMarker - 1 };
    }
    return {};
}

// Height only chooses the half; nearness is measured along x alone.
std::optional<VRL_TextRuler::Hit> VRL_TextRuler::markerAt(const QPointF& at) const
{
    std::optional<Hit> best;
    double nearest = kGrab;
    const auto consider = [&](Marker marker, int index) {
        const QPointF p = markerPosition(marker, index);
        // The upper half holds the first line's indent, the lower the rest.
        const bool upper = marker == Marker::FirstLineIndent;
        if (upper != (at.y() < height() / 2.0))
            return;
        const double d = std::abs(p.x() - at.x());
        // A tie goes to the marker considered later, so a tab stop lying exactly on an indent can
        // still be taken.
        if (d <= nearest) {
            nearest = d;
            best = Hit { marker, index };
        }
    };
    consider(Marker::FirstLineIndent, 0);
    consider(Marker::LeftIndent, 0);
    consider(Marker::RightIndent, 0);
    for (int i = 0; i < tabStopCount(); ++i)
        consider(Marker::TabStop, i);
    return best;
}

// The change runs once per touched paragraph, against that paragraph's own left margin. For the
// right indent, points counts from the right edge.
void VRL_TextRuler::moveMarker(Marker marker, int index, double points)
{
    if (!m_editor)
        return;
    points = std::max(0.0, points);
    const QTextBlockFormat shown = m_format;
    VRL_TextFormatCommands::changeParagraphs(
        *m_editor,
        [marker, index, points, shown](QTextBlockFormat& f) {
            switch (marker) {
            case Marker::FirstLineIndent:
                f.setTextIndent(points - f.leftMargin());
                break;
            case Marker::LeftIndent: {
                // The first line keeps where it starts.
                const double first = f.leftMargin() + f.textIndent();
                // The first line's start must be read before the margin changes. With margin 18
                // and indent 18 it is 36; dragging the margin to 54 makes the indent -18, and the
                // line still starts at 36.
                f.setLeftMargin(points);
                f.setTextIndent(first - points);
                break;
            }
            case Marker::RightIndent:
                f.setRightMargin(points);
                break;
            case Marker::TabStop: {
                // The index counts in the shown paragraph's list, so each touched paragraph takes
                // that list with the one stop moved.
                QList<QTextOption::Tab> tabs = shown.tabPositions();
                if (index < 0 || index >= tabs.size())
                    return;
                tabs[index].position = std::max(0.0, points - f.leftMargin()) / kPointsPerTabUnit;
                // Sorting can give the moved stop another index, so an index from before the
                // change must not be used after it.
                std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
                    return a.position < b.position;
                });
                f.setTabPositions(tabs);
                break;
            }
            }
        },
        "Set Ruler");
    follow();
}

void VRL_TextRuler::addTabStop(double points)
{
    if (!m_editor)
        return;
    VRL_TextFormatCommands::changeParagraphs(
        *m_editor,
        [points](QTextBlockFormat& f) {
            // Here each paragraph keeps its own stops and gains one. A press at 90 points with a
            // margin of 18 stores 72 / 0.75 = 96 units.
            QList<QTextOption::Tab> tabs = f.tabPositions();
            tabs << QTextOption::Tab(
                std::max(0.0, points - f.leftMargin()) / kPointsPerTabUnit, QTextOption::LeftTab);
            std::sort(tabs.begin(), tabs.end(),
                [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
            f.setTabPositions(tabs);
        },
        "Set Ruler");
    follow();
}

void VRL_TextRuler::removeTabStop(int index)
{
    if (!m_editor)
        return;
    const QList<QTextOption::Tab> shown = m_format.tabPositions();
    if (index < 0 || index >= shown.size())
        return;
    const QTextOption::Tab gone = shown.at(index);
    VRL_TextFormatCommands::changeParagraphs(
        *m_editor,
        [gone](QTextBlockFormat& f) {
            QList<QTextOption::Tab> tabs = f.tabPositions();
            // Touched paragraphs may have different lists, so the stop is matched by its stored
            // position, not its index. Duplicates at that position go together, and a paragraph
            // without it keeps its stops.
            tabs.removeIf(
                [gone](const QTextOption::Tab& t) { return std::abs(t.position - gone.position) < 0.01; });
            f.setTabPositions(tabs);
        },
        "Set Ruler");
    follow();
}

void VRL_TextRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    // A tick every 9 points, longer every 36, numbered every 72.
    p.setPen(pal.color(QPalette::WindowText));
    QFont small = font();
    small.setPixelSize(8);
    p.setFont(small);
    const double step = 9;
    for (int i = 0; i * step <= textWidthPoints(); ++i) {
        // The half pixel centres the one-pixel line on a pixel column, which keeps it sharp under
        // antialiasing.
        const double x = std::round(xOf(i * step)) + 0.5;
        const double tick = i % 8 == 0 ? 8 : (i % 4 == 0 ? 5 : 3);
        p.drawLine(QPointF(x, height() / 2.0 - tick / 2), QPointF(x, height() / 2.0 + tick / 2));
        if (i % 8 == 0 && i > 0)
            p.drawText(QPointF(x + 2, height() / 2.0 - 1), QString::number(i * step));
    }

    const QColor marker = pal.color(QPalette::Highlight);
    p.setPen(marker.darker(130));
    p.setBrush(marker);
    // The tip points down for the upper marker and up for the lower ones, so both point towards
    // the ruler's middle.
    const auto triangle = [&](QPointF at, bool down) {
        QPainterPath path;
        const double d = down ? 1 : -1;
        path.moveTo(at.x() - kMarker, at.y() - d * kMarker);
        path.lineTo(at.x() + kMarker, at.y() - d * kMarker);
        path.lineTo(at.x(), at.y() + d * kMarker);
        path.closeSubpath();
        p.drawPath(path);
    };
    const auto shownAt = [&](Marker m, int index) {
        QPointF at = markerPosition(m, index);
        // The format stays unchanged until the release, so the dragged marker is drawn from
        // m_dragPoints, mirrored for the right indent.
        if (m_dragging && m_dragging->marker == m && m_dragging->index == index)
            at.setX(xOf(m == Marker::RightIndent ? textWidthPoints() - m_dragPoints : m_dragPoints));
        return at;
    };
    triangle(shownAt(Marker::FirstLineIndent, 0), true);
    triangle(shownAt(Marker::LeftIndent, 0), false);
    triangle(shownAt(Marker::RightIndent, 0), false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal.color(QPalette::WindowText), 1.5));
    for (int i = 0; i < tabStopCount(); ++i) {
        // A stop dragged off is hidden, not yet removed; moving back within reach shows it again.
        if (m_dragOff && m_dragging && m_dragging->index == i && m_dragging->marker == Marker::TabStop)
            continue;
        const QPointF at = shownAt(Marker::TabStop, i);
        p.drawLine(at + QPointF(0, -kMarker), at + QPointF(0, 1));
        p.drawLine(at + QPointF(0, 1), at + QPointF(kMarker, 1));
    }
}

// The base class is not called, so the event stays accepted and does not pass on to the parent
// view.
void VRL_TextRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    m_dragOff = false;
    m_dragging = markerAt(at);
    if (m_dragging) {
        // Starting from the stored value makes a click without movement compare as unchanged on
        // release.
        m_dragPoints = markerPoints(m_dragging->marker, m_dragging->index);
        return;
    }
    // The lower half's free part: a new left tab stop.
    if (at.y() >= height() / 2.0)
        addTabStop(pointsAt(at.x()));
}

void VRL_TextRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPointF at = event->position();
    const double points = pointsAt(at.x());
    // Markers stay within the text's width. With 200 points of width, a right indent dragged to
    // 170 becomes 30.
    m_dragPoints = std::clamp(m_dragging->marker == Marker::RightIndent ? textWidthPoints() - points : points,
        0.0, textWidthPoints());
    m_dragOff = m_dragging->marker == Marker::TabStop && (at.y() < -kDragOff || at.y() > height() + kDragOff);
    update();
}

void VRL_TextRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    const Hit hit = *m_dragging;
    // The drag ends before the change is made, so that repaints from then on show the stored
    // positions.
    m_dragging.reset();
    if (m_dragOff)
        removeTabStop(hit.index);
    else if (std::abs(m_dragPoints - markerPoints(hit.marker, hit.index)) > 1e-6)
        moveMarker(hit.marker, hit.index, m_dragPoints);
    // Cleared only now because the choice between removing and moving reads it.
    m_dragOff = false;
    update();
}
