// An integer pair: the per-slot creep steps of imposition templates and the
// integer ranges of scripting number lists. Its text form is "{x, y}".
#pragma once

#include <QString>
#include <QtGlobal>

struct TQIntegerPoint
{
    qint64 x = 0;
    qint64 y = 0;

    TQIntegerPoint() = default;
    TQIntegerPoint(qint64 x, qint64 y)
        : x(x)
        , y(y)
    {
    }
    // Braces are dropped and the rest split at the comma; each part gives
    // the number it starts with (after blanks), or 0. A text without a comma
    // gives its number as x and 0 as y.
    static TQIntegerPoint fromString(const QString& text);
    QString string() const;

    friend bool operator==(const TQIntegerPoint&, const TQIntegerPoint&) = default;
};

// The creep table's row: a slot's page-sequence number and its creep steps.
struct TQSlotCreepFactorObject
{
    quint64 pageIndex = 0;
    qint64 horizontalFactor = 0;
    qint64 verticalFactor = 0;
};
