// TQBorderedTextView: the text view in which text is edited in place on the
// canvas (the text of a text box, the contents of a free-text annotation).
// It draws a focus ring as its border at all times, redraws the ring when it
// gains or loses focus and when its window gains or loses the focus, ends
// the editing of its owner when it loses focus, and takes Escape: editing
// ends and the annotation ribbon's current creation tool goes off.
#pragma once

#include "shapes/InPlaceTextEditor.h"

#include <QTextEdit>
#include <memory>

class VRL_PageObject;

// The annotation ribbon of the document that owns a page, as the view needs
// it; the open document object (the page's PDF document's delegate)
// implements it.
class VRL_AnnotationRibbonHost
{
public:
    virtual ~VRL_AnnotationRibbonHost() = default;
    // The selected segment of the annotation ribbon, -1 for none.
    virtual int selectedAnnotationRibbonSegment() const = 0;
    // Turns the creation tool of that segment off.
    virtual void turnOffCurrentActionForSegment(int segment) = 0;
};

class TQBorderedTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit TQBorderedTextView(QWidget* parent = nullptr);
    TQBorderedTextView(const QRectF& frame, QWidget* parent = nullptr);
    ~TQBorderedTextView() override;

    // The text box whose text the view edits (held strongly); set by the box
    // each time it starts editing.
    std::shared_ptr<VRL_PageObject> owner() const { return m_owner; }
    void setOwner(std::shared_ptr<VRL_PageObject> owner) { m_owner = std::move(owner); }
    // Set by the free-text editor; the view's drawing does not read it.
    bool drawsEditingBackground() const { return m_drawsEditingBackground; }
    void setDrawsEditingBackground(bool draws) { m_drawsEditingBackground = draws; }
    // The object told when Escape ends editing (none: Escape ends nothing).
    TQBorderedTextViewDelegate* textDelegate() const { return m_delegate; }
    void setTextDelegate(TQBorderedTextViewDelegate* delegate) { m_delegate = delegate; }

    bool acceptsFirstResponder() const { return true; }
    // What Escape does: the delegate ends the editing and the annotation
    // ribbon's creation tool goes off (also Edit > Cancel while editing).
    virtual void escape();
    // Whether losing the focus this way leaves the editing going: to a popup
    // of the view's own, to another window, or to the menu bar.
    static bool keepsEditingOnFocusOut(const QFocusEvent& event);
    // Number of times the ring area was marked for redrawing (tests).
    int ringRedrawCount() const { return m_ringRedraws; }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void markRingNeedsDisplay();
    void paintRing();
    std::shared_ptr<VRL_PageObject> m_owner;
    TQBorderedTextViewDelegate* m_delegate = nullptr;
    bool m_drawsEditingBackground = false;
    int m_ringRedraws = 0;
};
