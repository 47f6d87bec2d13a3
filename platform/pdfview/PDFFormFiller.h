// Filling a form where it stands on the page: the page view hands its mouse
// presses and keys here first. A text field is edited in a line (or text)
// editor laid over the field in the field's font, size, colour and alignment;
// a check box or radio button changes on a click or Space; a pop-up choice
// opens its list (an editable one takes typed text too); a list box selects
// one or several options. Tab and Shift-Tab move through the fields of the
// page in the page's tab order, then on to the next page.
//
// Every change of a value is one undoable step on the view's undo manager
// (when it has one); the changed widgets regenerate their appearances, so the
// file shows the values in every reader. Read-only fields refuse changes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <vector>

class QKeyEvent;
class QPainter;
class QWidget;

namespace plat {

class PDFAnnotationWidget;
class PDFPage;
class PDFTurnedEditorFrame;
class PDFView;
class UndoManager;

class PDFFormFiller : public QObject
{
    Q_OBJECT
public:
    explicit PDFFormFiller(PDFView& view);
    ~PDFFormFiller() override;

    // A left press at a view point: true when a form field took it.
    bool mousePress(const QPointF& viewPoint);
    // A key for the focused field (Space, Return, Escape): true when taken.
    bool keyPress(QKeyEvent& event);
    // Tab (forward) or Shift-Tab: moves to the next field; false when no
    // field has the focus (the key then goes on as usual).
    bool tab(bool forward);
    // The field with the keyboard focus (nullptr when none).
    std::shared_ptr<PDFAnnotationWidget> focusedField() const { return m_focused; }
    // The editor shown over the focused field (nullptr when none).
    QWidget* editor() const { return m_editor; }
    // What shows the editor on the page: the editor, or the frame it turns in.
    QWidget* editorFrame() const;
    // Gives a field the focus: a text or choice field opens its editor.
    void focusField(const std::shared_ptr<PDFAnnotationWidget>& field);
    // Ends the editing: keeps (commit) or drops what was typed.
    void endEditing(bool commit);
    // Places the editor over its field again (after scrolling or zooming).
    void placeEditor();
    // Draws the focus ring of a focused button (painter in the page's space).
    void drawFocus(const PDFPage& page, QPainter& painter) const;

    // The value-setting steps (also what undo and redo run).
    static QStringList valueOf(const PDFAnnotationWidget& widget);
    // Sets a field's value as one undoable step named actionName; false when
    // the value did not change or the field refuses it.
    bool setValue(const std::shared_ptr<PDFAnnotationWidget>& widget, const QStringList& value,
        const QString& actionName);
    // The same step for a field that may be shown in no view (view null),
    // with its undo on the given manager (none: no undo).
    static bool setValueOf(PDFView* view, UndoManager* undo,
        const std::shared_ptr<PDFAnnotationWidget>& widget, const QStringList& value,
        const QString& actionName);

    // The fields the keyboard visits on a page, in its tab order.
    static std::vector<std::shared_ptr<PDFAnnotationWidget>> tabOrder(const PDFPage& page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditor();
    void closeEditor();
    void commitEditor();
    QRectF fieldRectInView() const;
    // How far the focused field's text is turned on the screen, clockwise in
    // degrees (0, 90, 180 or 270).
    int textAngle() const;
    // A point of the view in the editor's coordinates.
    QPointF editorPoint(const QPointF& viewPoint) const;
    // Toggles a check box or radio button.
    void toggle(const std::shared_ptr<PDFAnnotationWidget>& widget);

    PDFView& m_view;
    std::shared_ptr<PDFAnnotationWidget> m_focused;
    QPointer<QWidget> m_editor;
    // The frame a turned text is edited in (none for an upright one). Held
    // as a plain widget: the event filter meets it while it is being
    // destroyed, when it is no frame any more.
    QPointer<QWidget> m_frame;
    PDFTurnedEditorFrame* turnedFrame() const;
    QString m_startText; // the editor's text when it opened
    bool m_ending = false;
};

} // namespace plat
