// A line edit whose text stands for a value through a Formatter. Typing is
// checked with the formatter's partial check; the text is parsed when
// editing ends (Return or focus leaving), and the value committed then.
// Text that does not parse is refused: the field shows the last good value
// again and reports the formatter's error.
#pragma once

#include "platform/base/Formatter.h"

#include <QLineEdit>
#include <QVariant>

#include <memory>

namespace plat {

class FormattedLineEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueCommitted USER true)
public:
    explicit FormattedLineEdit(QWidget* parent = nullptr);
    ~FormattedLineEdit() override;

    void setFormatter(std::shared_ptr<const Formatter> formatter);
    std::shared_ptr<const Formatter> formatter() const { return m_formatter; }

    QVariant value() const { return m_value; }
    // Sets the value and shows it (no valueCommitted).
    void setValue(const QVariant& value);

    // Shows the value again through the formatter (after its units changed).
    void refresh();

    // Parses the text now; true when it was accepted (or unchanged).
    bool commit();

signals:
    // The user committed a new value (not emitted by setValue).
    void valueCommitted(const QVariant& value);
    // Text that did not parse was refused.
    void invalidInput(const QString& text, const QString& error);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class PartialValidator;
    void show(bool editing);

    std::shared_ptr<const Formatter> m_formatter;
    PartialValidator* m_validator = nullptr;
    QVariant m_value;
    QString m_shownText;
};

} // namespace plat
