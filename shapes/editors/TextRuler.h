// VRL_TextRuler: the ruler over the text being edited in place (Format ▸
// Text ▸ Show Ruler). It shows the paragraph with the insertion point: its
// first line's indent (the upper triangle), the other lines' indent (the lower
// one), the right indent and the tab stops, on a scale of page points from
// the text's left edge at the view's zoom. A marker dragged along the ruler
// moves; a press on the ruler's lower half where no marker is places a left
// tab stop; a tab stop dragged off the ruler goes. Each change is one
// undoable step for the paragraphs the selection touches.
//
// The ruler lies just above the editor (below it when there is no room
// above) and follows it; it takes no keyboard focus, so that using it leaves
// the editing going.
//
// Indents are kept in page points and tab stops in the text layout's units
// of 96 per inch. (While a box is edited at another zoom than 100 % the
// editor draws indents at their size at 100 %: Qt lays paragraph margins out
// in the device's pixels; the page and the ruler show them at the zoom.)
#pragma once

#include <QPointer>
#include <QTextBlockFormat>
#include <QWidget>

#include <optional>

class VRL_TextBoxEditor;

class VRL_TextRuler : public QWidget
{
    Q_OBJECT
public:
    enum class Marker { FirstLineIndent, LeftIndent, RightIndent, TabStop };
    static constexpr int kHeight = 22;

    explicit VRL_TextRuler(VRL_TextBoxEditor& editor);
    ~VRL_TextRuler() override;

    // Lays the ruler over the editor again and reads the paragraph.
    void follow();

    // The paragraph shown.
    QTextBlockFormat paragraphFormat() const { return m_format; }
    // Where a marker lies in page points from the text's left edge (the
    // right indent: from the right edge); the tab stop at `index`.
    double markerPoints(Marker marker, int index = 0) const;
    // Where it lies on the ruler, in the ruler's coordinates.
    QPointF markerPosition(Marker marker, int index = 0) const;
    int tabStopCount() const;

    // The changes a drag makes, each one undoable step.
    void moveMarker(Marker marker, int index, double points);
    void addTabStop(double points);
    void removeTabStop(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // View points per page point.
    double scale() const;
    // The ruler's x of a point from the text's left edge, and back.
    double xOf(double points) const;
    double pointsAt(double x) const;
    double textWidthPoints() const;
    struct Hit
    {
        Marker marker;
        int index;
    };
    std::optional<Hit> markerAt(const QPointF& at) const;

    QPointer<VRL_TextBoxEditor> m_editor;
    QTextBlockFormat m_format;
    std::optional<Hit> m_dragging;
    double m_dragPoints = 0;
    bool m_dragOff = false;
};
