/*
 * Small widgets and an item delegate that add shading, mouse pass-through or tooltips to Qt views.
 * The two shadow views give the shared inner-shadow helper a rectangle larger than the widget, so
 * the shadow of the extended sides falls outside and is clipped away. Both paint that shadow last,
 * over their content. The delegate shows a cell's full text only when the column is too narrow for
 * it.
 */
#include "foundation/widgets/SmallViews.h"

#include "foundation/BezierPath.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

QColor TQInnerShadowColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.65f);
}

VRL_RightAndUpFacingInnerShadowView::VRL_RightAndUpFacingInnerShadowView(QWidget* parent)
    : QWidget(parent)
{
}

void VRL_RightAndUpFacingInnerShadowView::setOpacity(double opacity)
{
    // Expected between 0 and 1, because paintEvent uses it as a colour's alpha.
    m_opacity = opacity;
    update();
}

void VRL_RightAndUpFacingInnerShadowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF b = rect();
    // Top edge line, left to right: faint ends, a middle of the chosen opacity.
    QLinearGradient line(b.left(), 0, b.right(), 0);
    line.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0.05f));
    line.setColorAt(0.3, QColor::fromRgbF(0, 0, 0, float(m_opacity)));
    line.setColorAt(0.6, QColor::fromRgbF(0, 0, 0, float(m_opacity)));
    line.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.05f));
    p.fillRect(QRectF(b.x(), b.y(), b.width(), 1), line);
    // A shade that darkens towards the top.
    QLinearGradient shade(0, b.y() + 20, 0, b.y());
    // The gradient starts 20 units below the top, so stop 0 is the clear lower end and stop 1 the
    // top edge.
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.09f));
    p.fillRect(QRectF(b.x(), b.y(), b.width(), 20), shade);
    // Content drawn here covers the shade but lies under the inner shadow.
    drawContent(p);
    // Reaching beyond the top and right edges, the shadow shows on the left and bottom.
    QPainterPath path;
    // For a view of 100 x 50 the path spans x 0 to 106 and y -6 to 50, pushing the top and right
    // shadow out of sight.
    path.addRect(QRectF(b.x(), b.y() - 6, b.width() + 6, b.height() + 6));
    fillWithInnerShadow(&p, path, TQShadow { QPointF(0, 0), 6, TQInnerShadowColor() });
}

void VRL_InnerShadowTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // A table paints its cells on the viewport, so the shadow must go there too, and after the
    // base call, or the cells would cover it.
    QPainter p(viewport());
    const QRectF b = viewport()->rect();
    // Reaching beyond the left and bottom edges, the shadow shows on the top and right.
    QPainterPath path;
    path.addRect(QRectF(b.x() - 6, b.y(), b.width() + 6, b.height() + 6));
    fillWithInnerShadow(&p, path, TQShadow { QPointF(0, 0), 6, TQInnerShadowColor() });
}

VRL_ClickThroughLabel::VRL_ClickThroughLabel(QWidget* parent)
    : QLabel(parent)
{
    // Mouse events go to the widget underneath, as if the label were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VRL_ClickThroughLabel::VRL_ClickThroughLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TQWhiteView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Only the area that needs repainting is filled.
    p.fillRect(event->rect(), Qt::white);
}

QString VRL_DarkBackgroundCell::expansionText(const QString& text)
{
    const QColor dark = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    // Both values are substituted in one call, so a "%1" inside the text is not replaced. Escaping
    // makes characters such as "<" appear literally.
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(dark.name(), text.toHtmlEscaped());
}

bool VRL_DarkBackgroundCell::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        QStyleOptionViewItem opt = option;
        // This brings in the font set for the index, so the width below is measured with that
        // font.
        initStyleOption(&opt, index);
        // With 4 units held back, a text 97 wide counts as truncated in a cell 100 wide, while one
        // of 96 fits.
        const QFontMetrics metrics(opt.font);
        // Only a truncated text gets its expansion.
        if (!text.isEmpty() && metrics.horizontalAdvance(text) > opt.rect.width() - 4) {
            QToolTip::showText(event->globalPos(), expansionText(text), view);
            return true;
        }
        // A tooltip left over from another cell is removed, and returning true keeps the base
        // delegate from showing its own.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
