// The correction popover of a recognised word, symbol or line: its text in
// an editable view (one and a half times the usual size) with an "Apply"
// button. Return or "Apply" hands the text to the canvas, which changes the
// element with undo (an emptied text removes it), and closes the popover;
// closing it any other way changes nothing. Typing in the popover has its
// own undo history, apart from the document's.
//
// A line is corrected whole: its text is always selected, and it can only
// be emptied, then filled again by one insertion.
#pragma once

#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <memory>

class QPushButton;
class VRL_OCRPageElement;
class VRL_PDFView;

class VRL_OCRElementInspectorTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit VRL_OCRElementInspectorTextView(QWidget* parent = nullptr);

    // Whole-line editing (see above).
    void setLineRules(bool on);
    bool lineRules() const { return m_lineRules; }

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Whether an insertion is allowed now.
    bool mayInsert() const;
    void selectWholeText();

    bool m_lineRules = false;
    bool m_selecting = false;
};

class VRL_OCRElementInspectorViewController : public QWidget
{
    Q_OBJECT
public:
    VRL_OCRElementInspectorViewController(
        VRL_PDFView* delegate, std::shared_ptr<VRL_OCRPageElement> element, QWidget* parent = nullptr);

    // Makes the canvas open this popover on double-clicked recognised text.
    static void install();

    std::shared_ptr<VRL_OCRPageElement> element() const { return m_element; }
    VRL_OCRElementInspectorTextView* textView() const { return m_textView; }
    QPushButton* applyButton() const { return m_applyButton; }

    // Hands the text to the canvas and closes the popover.
    void apply();

private:
    void localize();

    QPointer<VRL_PDFView> m_delegate;
    std::shared_ptr<VRL_OCRPageElement> m_element;
    VRL_OCRElementInspectorTextView* m_textView = nullptr;
    QPushButton* m_applyButton = nullptr;
};
