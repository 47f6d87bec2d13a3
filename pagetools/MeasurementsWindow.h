// VRL_MeasurementsWindowController: a small panel floating over the lower
// right corner of a document's canvas that measures, in the preferred unit
// and at the document's scale, the canvas's active object (a line's length,
// direction and extent; a rectangle's or oval's area and extent) or, while a
// line, rectangle or oval tool is dragged, the shape being drawn. The scale
// is two lengths, left = right (1 cm on the page = 1 m in reality); it
// belongs to the document and becomes the default for documents opened later.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class TQMetricsFormatter;
class VRL_PDFView;

// What is measured, before it is written out. Lengths are in points with the
// scale applied; the area is in square units of the preferred unit, scaled
// by the square of the scale.
struct VRL_Measurement
{
    enum class Kind { None, Length, Area };
    Kind kind = Kind::None;
    double value = 0;
    std::optional<double> angle;
    double deltaX = 0;
    double deltaY = 0;
};

// A line from start to end: its length, direction (counter-clockwise from
// the positive x axis, in (0, 360]; none for a line of no length) and extent.
VRL_Measurement VRL_measureLine(const QPointF& start, const QPointF& end, double scale);
// A rectangle (or, with oval, the oval inscribed in it) of the size.
VRL_Measurement VRL_measureBox(
    const QSizeF& size, bool oval, std::optional<double> rotation, double scale, double pointsPerUnit);

class VRL_MeasurementsWindowController : public QFrame
{
    Q_OBJECT
public:
    explicit VRL_MeasurementsWindowController(VRL_PDFView* canvas);

    // Places the panel over the canvas, fills it and follows the canvas.
    void showInView(VRL_PDFView* canvas);
    VRL_PDFView* parentView() const;

    void updateValues();
    void updateFactor();
    void updatePosition();
    // The document's scale (a side of 0 becomes 1; a negative side is refused
    // and keeps its value), also stored as the default for later documents.
    void syncScaleFactor(double lhs, double rhs);

    QLabel* lengthLabel() const { return m_lengthLabel; }
    QLabel* lengthValueLabel() const { return m_lengthValue; }
    QLabel* angleValueLabel() const { return m_angleValue; }
    QLabel* deltaXValueLabel() const { return m_deltaXValue; }
    QLabel* deltaYValueLabel() const { return m_deltaYValue; }
    QLineEdit* scaleLHSInputField() const { return m_lhs; }
    QLineEdit* scaleRHSInputField() const { return m_rhs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void localize();
    // The measurement of the drag or the active object now.
    VRL_Measurement currentMeasurement() const;
    double scale() const;
    // A scale field's text as points (0 when it is not a length).
    double fieldValue(const QLineEdit* field) const;
    void scaleFieldEdited();

    QPointer<VRL_PDFView> m_canvas;
    QLabel* m_lengthLabel;
    QLabel* m_angleLabel;
    QLabel* m_deltaXLabel;
    QLabel* m_deltaYLabel;
    QLabel* m_scaleLabel;
    QLabel* m_lengthValue;
    QLabel* m_angleValue;
    QLabel* m_deltaXValue;
    QLabel* m_deltaYValue;
    QLineEdit* m_lhs;
    QLineEdit* m_rhs;
    QLabel* m_equalSign;
};
