// VRL_TextBoxEditor: the in-place editor of text boxes and free-text
// annotations. It keeps its owner (the box whose text it edits) alive, ends
// the owner's editing when it loses the keyboard focus, and ends editing on
// the Escape key (then calls the escape handler, which turns the document's
// creation tool off).
#pragma once

#include <QTextEdit>

#include <functional>
#include <memory>

class VRL_TextBox;

class VRL_TextBoxEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit VRL_TextBoxEditor(QWidget* parent = nullptr);

    std::shared_ptr<VRL_TextBox> owner() const { return m_owner; }
    void setOwner(std::shared_ptr<VRL_TextBox> owner) { m_owner = std::move(owner); }
    bool drawsEditingBackground() const { return m_drawsEditingBackground; }
    void setDrawsEditingBackground(bool on);
    void setBackgroundColor(const QColor& color);

    // Called after Escape ended editing (e.g. to turn the creation tool off).
    static void setEscapeHandler(std::function<void()> handler);

signals:
    void textDidChange();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<VRL_TextBox> m_owner;
    bool m_drawsEditingBackground = false;
};
