// The formatter interface of text fields: turns values into text and back,
// and judges partial input while the user types.
#pragma once

#include <QString>
#include <QVariant>

namespace plat {

class Formatter
{
public:
    virtual ~Formatter() = default;

    // Text shown for value; an invalid QVariant is "no value".
    virtual QString stringForValue(const QVariant& value) const = 0;
    // Text put in the field when editing starts (the shown text by default).
    virtual QString editingStringForValue(const QVariant& value) const { return stringForValue(value); }
    // Parses text into *value. On failure returns false and may describe the
    // problem in *error (already localised).
    virtual bool valueForString(const QString& text, QVariant* value, QString* error) const = 0;
    // Whether partial (typed so far) can still become valid. A formatter may
    // propose a corrected *replacement instead (empty keeps what was typed).
    virtual bool isPartialStringValid(const QString& partial, QString* replacement, QString* error) const
    {
        Q_UNUSED(partial);
        Q_UNUSED(replacement);
        Q_UNUSED(error);
        return true;
    }
};

} // namespace plat
