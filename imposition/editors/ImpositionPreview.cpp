#include "imposition/editors/ImpositionPreview.h"

#include "imposition/ImposedDocument.h"
#include "imposition/SheetSideDrawing.h"
#include "platform/pdf/PageCanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace {
constexpr double kSpacing = 12;
}

class VRL_ImpositionPreview::Page : public QWidget
{
public:
    explicit Page(VRL_ImpositionPreview* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("impositionPreviewPage"));
    }

    QList<QRectF> rects;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Mid));
        const VRL_ImposedPDFDocument* document = m_owner->document();
        if (!document)
            return;
        const auto& sides = document->sheetSides();
        for (int i = 0; i < rects.size() && size_t(i) < sides.size(); ++i) {
            const QRectF target = rects.at(i);
            if (!target.intersects(QRectF(event->rect())))
                continue;
            const VRL_SheetSide& side = *sides[size_t(i)];
            const QRectF media = side.boundsForBox(0);
            if (media.isEmpty())
                continue;
            painter.save();
            painter.fillRect(target, Qt::white);
            painter.setClipRect(target);
            // Page space (y up) to the side's rectangle (y down).
            const double scale = target.width() / media.width();
            const QTransform userToDevice(scale, 0, 0, -scale, target.left() - scale * media.left(),
                target.top() + scale * (media.top() + media.height()));
            plat::ScreenPageCanvas canvas(painter, userToDevice);
            SheetSideDrawing::draw(canvas, side);
            painter.restore();
            painter.setPen(QPen(Qt::darkGray, 0));
            painter.drawRect(target);
        }
    }

private:
    VRL_ImpositionPreview* m_owner;
};

VRL_ImpositionPreview::VRL_ImpositionPreview(QWidget* parent)
    : QScrollArea(parent)
    , m_page(new Page(this))
{
    setObjectName(QStringLiteral("previewCanvas"));
    setWidget(m_page);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(320, 240);
}

void VRL_ImpositionPreview::setDocument(const VRL_ImposedPDFDocument* document)
{
    m_document = document;
    layoutDocumentView();
}

void VRL_ImpositionPreview::layoutDocumentView()
{
    QList<QRectF> rects;
    const double width = std::max(1, viewport()->width());
    const double sideWidth = std::max(1.0, width - 2 * kSpacing);
    double y = kSpacing;
    if (m_document) {
        for (const auto& side : m_document->sheetSides()) {
            const QRectF media = side->boundsForBox(0);
            const double height = media.width() > 0 ? sideWidth * media.height() / media.width() : 0;
            rects.append(QRectF(kSpacing, y, sideWidth, height));
            y += height + kSpacing;
        }
    }
    m_page->rects = rects;
    m_page->resize(int(width), int(std::ceil(y)));
    m_page->update();
}

QList<QRectF> VRL_ImpositionPreview::sideRects() const
{
    return m_page->rects;
}

void VRL_ImpositionPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutDocumentView();
}
