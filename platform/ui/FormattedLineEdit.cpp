/*
 * Keeps a value and its text in step through a formatter, with one form for display and another
 * for editing. Typing passes the partial validator; Return or loss of focus calls commit(), which
 * parses the text and either stores the value or shows the old one again. The text last shown is
 * remembered, which is how the code tells typed input from its own output.
 */
#include "platform/ui/FormattedLineEdit.h"

#include <QValidator>

namespace plat {

// Adapts the formatter's partial check to QLineEdit's validator.
class FormattedLineEdit::PartialValidator : public QValidator
{
public:
    explicit PartialValidator(FormattedLineEdit* edit)
        : QValidator(edit)
        , m_edit(edit)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const auto f = m_edit->formatter();
        if (!f)
            return Acceptable;
        QString replacement, error;
        // The answer is never Intermediate: QLineEdit holds back returnPressed for such text, and
        // Return would then not commit.
        if (f->isPartialStringValid(input, &replacement, &error))
            return Acceptable;
        // Null means no replacement, while an empty string is a real one and clears the field. The
        // cursor is kept inside the new text: position 5 becomes 3 when three characters remain.
        if (!replacement.isNull()) {
            input = replacement;
            pos = qMin(pos, int(input.size()));
            return Acceptable;
        }
        return Invalid;
    }

private:
    FormattedLineEdit* m_edit;
};

FormattedLineEdit::FormattedLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    m_validator = new PartialValidator(this);
    setValidator(m_validator);
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

FormattedLineEdit::~FormattedLineEdit() = default;

void FormattedLineEdit::setFormatter(std::shared_ptr<const Formatter> formatter)
{
    m_formatter = std::move(formatter);
    refresh();
}

void FormattedLineEdit::setValue(const QVariant& value)
{
    m_value = value;
    show(hasFocus());
}

void FormattedLineEdit::refresh()
{
    show(hasFocus());
}

void FormattedLineEdit::show(bool editing)
{
    QString t;
    if (m_formatter)
        t = editing ? m_formatter->editingStringForValue(m_value) : m_formatter->stringForValue(m_value);
    else
        t = m_value.toString();
    // Must match what the field holds, since commit() compares against it.
    m_shownText = t;
    // Set without the partial check: the formatter's own output is trusted.
    setValidator(nullptr);
    setText(t);
    setValidator(m_validator);
}

bool FormattedLineEdit::commit()
{
    const QString t = text();
    if (t == m_shownText)
        return true; // nothing typed: keep the value exactly (no rounding through text)
    QVariant parsed;
    QString error;
    bool ok = true;
    if (m_formatter) {
        ok = m_formatter->valueForString(t, &parsed, &error);
    } else {
        parsed = t;
    }
    if (!ok) {
        show(hasFocus());
        emit invalidInput(t, error);
        return false;
    }
    m_value = parsed;
    show(hasFocus());
    emit valueCommitted(m_value);
    return true;
}

void FormattedLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Text that was typed but not yet committed is left alone when focus returns.
    if (m_formatter && text() == m_shownText) {
        show(true);
        selectAll();
    }
}

void FormattedLineEdit::focusOutEvent(QFocusEvent* event)
{
    commit();
    // commit() returns early when nothing was typed, leaving the editing form in place, so the
    // display form is set here in either case.
    show(false);
    QLineEdit::focusOutEvent(event);
}

} // namespace plat
