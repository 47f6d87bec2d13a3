/*
 * Moves split-view dividers with animation and gives two split views their own divider behaviour.
 * A move of one divider is checked and then passed on as a list of one, so the list function shows
 * hidden panes and starts the animation for both. A null split view reads as position 0 and
 * ignores moves.
 */
#include "foundation/widgets/SplitViews.h"

#include <QPainter>
#include <stdexcept>

double catPositionOfDividerAtIndex(const plat::SplitView* splitView, int index)
{
    return splitView ? splitView->positionOfDivider(index) : 0.0;
}

void catAnimateDividerIndexes(
    plat::SplitView* splitView, const QList<int>& indexes, const QList<double>& positions)
{
    if (!splitView)
        return;
    if (indexes.size() != positions.size())
        throw std::invalid_argument("indexes and newPositions arrays must have same object count.");
    // Dividers sit between panes, so three panes have two of them and a list of three is refused.
    if (indexes.size() >= splitView->count())
        throw std::invalid_argument("Trying to move too many dividers");
    // A hidden pane before a divider comes back when the pane after it keeps
    // some size.
    for (qsizetype k = 0; k < indexes.size(); ++k) {
        const int e = indexes.at(k);
        QWidget* before = splitView->widget(e);
        QWidget* after = splitView->widget(e + 1);
        if (!before || !after || !before->isHidden())
            continue;
        const bool sideBySide = splitView->orientation() == Qt::Horizontal;
        // The last pane ends at the view's edge; another one ends at its own right or bottom, plus
        // 1 because QRect counts its last pixel as inside: x 200 and width 100 give right() 299,
        // end 300.
        const double farEnd = e + 1 == splitView->count() - 1
            ? (sideBySide ? splitView->width() : splitView->height())
            : (sideBySide ? after->geometry().right() + 1 : after->geometry().bottom() + 1);
        if (farEnd - positions.at(k) - splitView->dividerThickness() > 0)
            before->show();
    }
    splitView->animateDividers(indexes, positions);
}

void catAnimateDividerAtIndex(plat::SplitView* splitView, int index, double position)
{
    if (!splitView)
        return;
    if (index < 0 || index >= splitView->count() - 1)
        throw std::invalid_argument("index should be less than number of subviews - 1");
    catAnimateDividerIndexes(splitView, { index }, { position });
}

VRL_ThinBlackDividerSplitView::VRL_ThinBlackDividerSplitView(Qt::Orientation orientation, QWidget* parent)
    : plat::SplitView(orientation, parent)
{
    setDividerThickness(1);
    setDividerPainter(
        [](QPainter& painter, const QRect& rect, int) { painter.fillRect(rect, dividerColor()); });
}

QColor VRL_ThinBlackDividerSplitView::dividerColor()
{
    return QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1);
}

VRL_ToggleDividerSplitView::VRL_ToggleDividerSplitView(Qt::Orientation orientation, QWidget* parent)
    : plat::SplitView(orientation, parent)
    , m_thickness(dividerThickness())
{
}

void VRL_ToggleDividerSplitView::setHideDivider(bool hide)
{
    if (hide == m_hideDivider)
        return;
    // Read before it becomes 0; the early return above keeps a second hide from saving that 0.
    if (hide)
        m_thickness = dividerThickness();
    m_hideDivider = hide;
    setDividerThickness(hide ? 0 : m_thickness);
}
