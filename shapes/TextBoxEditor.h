// VRL_TextBoxEditor: the in-place editor of text boxes and free-text
// annotations, the kit's bordered text view with what the boxes need: its
// owner is the box whose text it edits (kept alive while it edits) and its
// text delegate is that box, so that Escape ends the box's editing (and turns
// the document's creation tool off, as the kit's view does). Losing the
// keyboard focus ends the owner's editing through the owning document's
// canvas, or directly when no canvas took it (a box on no page, a document
// without a canvas). The text fills the whole view, so that it lies where
// the page draws it; the focus ring is drawn over the text area's edge.
#pragma once

#include "model/BorderedTextView.h"

#include <functional>
#include <memory>

class VRL_TextBox;

class VRL_TextBoxEditor : public TQBorderedTextView
{
    Q_OBJECT
public:
    explicit VRL_TextBoxEditor(QWidget* parent = nullptr);

    std::shared_ptr<VRL_TextBox> owner() const { return m_owner; }
    // Also the kit view's owner; none clears both.
    void setOwner(std::shared_ptr<VRL_TextBox> owner);
    void setDrawsEditingBackground(bool on);
    void setBackgroundColor(const QColor& color);
    // Room between the view's edge and the text, in view points, in the
    // background colour.
    void setTextInset(int inset);

    // Called after Escape ended editing, beside the document's own turning
    // off of the creation tool.
    static void setEscapeHandler(std::function<void()> handler);

signals:
    void textDidChange();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<VRL_TextBox> m_owner;
};
