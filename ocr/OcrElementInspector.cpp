/*
 * Carries one recognised element's text from the canvas into an editable view and back. The
 * controller fills the text view once, and apply(), reached by the button or by the view's
 * returnPressed(), gives the canvas the element with the edited text and then has it close the
 * popover. In line mode the text view answers its own selection and cursor signals by selecting
 * everything again, and typed, composed or pasted text has to pass mayInsert(). install()
 * registers the factory that makes a controller for an element.
 */
#include "ocr/OcrElementInspector.h"

#include "canvas/RecognizedElementInspector.h"
#include "canvas/VRL_PDFView.h"
#include "model/OcrModel.h"
#include "platform/l10n/Strings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>

// ---- the text view ---------------------------------------------------------------------------

VRL_OCRElementInspectorTextView::VRL_OCRElementInspectorTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    // One and a half times the usual size.
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    setFont(f);
    // The mode is tested when the signal arrives, so these connections can be made once, before
    // setLineRules() is called.
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (m_lineRules)
            selectWholeText();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (m_lineRules)
            selectWholeText();
    });
}

void VRL_OCRElementInspectorTextView::setLineRules(bool on)
{
    m_lineRules = on;
    if (on)
        selectWholeText();
}

void VRL_OCRElementInspectorTextView::selectWholeText()
{
    // setTextCursor() below emits the signals that call this method, so the flag stops it from
    // re-entering itself.
    if (m_selecting)
        return;
    m_selecting = true;
    QTextCursor cursor = textCursor();
    const int end = int(toPlainText().size());
    if (cursor.anchor() != 0 || cursor.position() != end) {
        // The anchor goes to the start and the position to the end: for "abc" that is 0 and 3.
        cursor.setPosition(0);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    m_selecting = false;
}

// With line rules on and "abc" in the view, a typed "x" is refused; Backspace removes the selected
// whole, and the next "x" goes in. The text is then "x", so a further letter is refused again.
bool VRL_OCRElementInspectorTextView::mayInsert() const
{
    return !m_lineRules || toPlainText().isEmpty();
}

void VRL_OCRElementInspectorTextView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->modifiers().testFlag(Qt::ShiftModifier)) {
        emit returnPressed();
        event->accept();
        return;
    }
    // A line accepts deletions, and insertions only while it is empty.
    const bool inserts = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->matches(QKeySequence::Cut);
    if (m_lineRules && !deletes && (inserts || event->matches(QKeySequence::Paste)) && !mayInsert()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void VRL_OCRElementInspectorTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // An event that commits nothing, such as a composition still under way, passes through; the
    // rule applies to the committed text.
    if (!event->commitString().isEmpty() && !mayInsert()) {
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

// QTextEdit brings both pasted and dropped data here, so a drop that involves no key press meets
// the same rule.
void VRL_OCRElementInspectorTextView::insertFromMimeData(const QMimeData* source)
{
    if (!mayInsert())
        return;
    QTextEdit::insertFromMimeData(source);
}

// ---- the popover's controller ----------------------------------------------------------------

VRL_OCRElementInspectorViewController::VRL_OCRElementInspectorViewController(
    VRL_PDFView* delegate, std::shared_ptr<VRL_OCRPageElement> element, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_element(std::move(element))
{
    setObjectName(QStringLiteral("VRL_OCRElementInspectorViewController"));
    auto* layout = new QHBoxLayout(this);
    m_textView = new VRL_OCRElementInspectorTextView(this);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setMinimumSize(220, 60);
    m_textView->setMaximumHeight(90);
    layout->addWidget(m_textView, 1);
    m_applyButton = new QPushButton(this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_applyButton->setAutoDefault(false);
    layout->addWidget(m_applyButton);
    localize();
    setFocusProxy(m_textView);

    // Without an element or text the view stays empty, which still admits an insertion under line
    // rules.
    if (m_element && !m_element->text().string.isEmpty())
        m_textView->setPlainText(m_element->text().string);
    // The popover's typing starts its own history with the element's text.
    m_textView->document()->clearUndoRedoStacks();
    m_textView->setReadOnly(false);
    m_textView->selectAll();
    // Exactly a line (not a word or symbol) is corrected whole.
    m_textView->setLineRules(m_element && typeid(*m_element) == typeid(VRL_OCRLine));

    connect(m_applyButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(m_textView, &VRL_OCRElementInspectorTextView::returnPressed, this, [this] { apply(); });
}

void VRL_OCRElementInspectorViewController::localize()
{
    m_applyButton->setText(plat::tr(plat::kDefaultStringsTable, "Apply"));
}

void VRL_OCRElementInspectorViewController::apply()
{
    // A local copy, because the member goes with this controller. It turns null if the canvas view
    // is destroyed during the change, hence the second test before closing.
    const QPointer<VRL_PDFView> delegate = m_delegate;
    if (!delegate)
        return;
    // The popover (and this controller with it) may go once it closes.
    const auto element = m_element;
    const QString corrected = m_textView->toPlainText();
    delegate->elementInspectorChangeTextOfElement(element, corrected);
    if (delegate)
        delegate->closePopover();
}

void VRL_OCRElementInspectorViewController::install()
{
    // The lambda captures nothing, so the factory depends on no existing controller. The widget is
    // made without a parent, which leaves its lifetime to the caller.
    VRL_RecognizedElementInspector::setFactory(
        [](VRL_PDFView& canvas, const std::shared_ptr<VRL_OCRPageElement>& element) -> QWidget* {
            return new VRL_OCRElementInspectorViewController(&canvas, element);
        });
}
