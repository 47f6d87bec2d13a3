// Segmented controls in the program's own styles: cells that draw the
// segments, and VRL_SegmentedControl, which can allow at most one selected
// segment and keeps itself centred in its parent.
#pragma once

#include "platform/ui/SegmentedControl.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class VRL_SegmentedControl;

// Images of the application by name: registered ones first, then the
// resource ":/images/<name>.png". A null image when there is none.
QImage TQImageNamed(const QString& name);
void TQRegisterImage(const QString& name, const QImage& image);

// Draws the segments of a control.
class VRL_SegmentedCellBase
{
public:
    virtual ~VRL_SegmentedCellBase() = default;
    // Draws the interior (the segments) in `frame`.
    virtual void drawWithFrame(QPainter& painter, const QRectF& frame, const VRL_SegmentedControl& control);
    virtual void drawSegment(
        QPainter& painter, int segment, const QRectF& frame, const VRL_SegmentedControl& control)
        = 0;

protected:
    // The segment's image at its own size, its top-left corner at `origin`
    // snapped to device pixels.
    static void drawImage(QPainter& painter, const QImage& image, const QPointF& origin, double alpha = 1.0);
};

// Borderless image segments with a soft grey highlight under the selected one.
class VRL_SegmentedCell : public VRL_SegmentedCellBase
{
public:
    // Always in the frame x, y = 1, the frame's width, height 21.
    void drawWithFrame(QPainter& painter, const QRectF& frame, const VRL_SegmentedControl& control) override;
    void drawSegment(
        QPainter& painter, int segment, const QRectF& frame, const VRL_SegmentedControl& control) override;
};

// Segments without bezel or dividers; a segment with a menu shows a small
// triangle ("disclosureTriangleUp", 7 x 5, at half opacity).
class VRL_DivisionLessSegmentedCell : public VRL_SegmentedCellBase
{
public:
    void drawSegment(
        QPainter& painter, int segment, const QRectF& frame, const VRL_SegmentedControl& control) override;
    // Where the triangle of a segment with a menu is drawn.
    static QRectF triangleRect(const QRectF& frame);
};

// Toolbar look: a dark, inner-shadowed well under the selected segment, and the
// image named by the segment's image name followed by "Selected" when one exists.
class VRL_ToolbarSegmentedCell : public VRL_SegmentedCellBase
{
public:
    void drawSegment(
        QPainter& painter, int segment, const QRectF& frame, const VRL_SegmentedControl& control) override;
    // The well under a selected segment: only the outer corners of the first
    // and the last segment are rounded.
    static QPainterPath wellShape(int segment, int segmentCount, const QRectF& frame);
    // The name of the image shown for the segment.
    static QString imageNameForSegment(const QString& name, bool selected);
};

class VRL_SegmentedControl : public plat::SegmentedControl
{
    Q_OBJECT
public:
    explicit VRL_SegmentedControl(QWidget* parent = nullptr);
    ~VRL_SegmentedControl() override;

    // With mono selection, selecting a segment first deselects every other.
    bool monoSelection() const { return plat::SegmentedControl::monoSelection(); }
    void setMonoSelection(bool mono) { plat::SegmentedControl::setMonoSelection(mono); }
    void setSelected(bool selected, int segment);

    // The image of a segment by its name (TQImageNamed).
    void setImageName(const QString& name, int segment);
    QString imageName(int segment) const;
    QImage segmentImage(int segment) const;

    // The cell that draws the segments; none draws the kit's own style.
    void setCell(std::unique_ptr<VRL_SegmentedCellBase> cell);
    VRL_SegmentedCellBase* cell() const { return m_cell.get(); }

    // Keeps the control centred horizontally in its parent.
    void resizeWithOldSuperviewSize(const QSize& oldSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<VRL_SegmentedCellBase> m_cell;
    QStringList m_imageNames;
};
