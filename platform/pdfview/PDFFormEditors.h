// The in-place editors of text fields that are not a plain line: a comb field
// (one character to each of its cells) and a field whose text runs turned on
// the screen (the field's own rotation, the page's, the view's).
#pragma once

#include <QGraphicsView>
#include <QLineEdit>

class QGraphicsProxyWidget;

namespace plat {

// A line editor that puts each character in a cell of its own, as the comb
// field's appearance does; the keys edit as in any line editor.
class PDFCombLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    PDFCombLineEdit(int cells, QWidget* parent = nullptr);
    int cells() const { return m_cells; }
    // The cell a character is drawn in (editor coordinates).
    QRectF cellRect(int index) const;
    // The caret position nearest an editor point.
    int positionAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_cells;
    int m_anchor = 0;
};

// Shows an editor turned by a multiple of 90 degrees (clockwise on the
// screen) inside a frame as large as the field's rectangle in the view.
class PDFTurnedEditorFrame : public QGraphicsView
{
    Q_OBJECT
public:
    // Takes the editor (a widget without a parent) into the frame.
    PDFTurnedEditorFrame(QWidget* editor, QWidget* parent);
    QWidget* editor() const { return m_editor; }
    int angle() const { return m_angle; }
    // Covers viewRect (parent coordinates) with the editor turned by angle.
    void place(const QRect& viewRect, int angle);
    // An editor point of a point of the frame's parent.
    QPointF editorPoint(const QPointF& parentPoint) const;
    // Gives the keyboard focus to the editor inside.
    void focusEditor();

private:
    QWidget* m_editor;
    QGraphicsProxyWidget* m_proxy = nullptr;
    int m_angle = 0;
};

} // namespace plat
