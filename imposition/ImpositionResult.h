// What a step of the imposition model gives back: a value, or the message
// that tells the user why there is none.
#pragma once

#include <QString>

#include <optional>
#include <utility>

template <class T> struct ImpositionResult
{
    std::optional<T> value;
    QString error; // empty on success

    static ImpositionResult failure(QString message) { return { std::nullopt, std::move(message) }; }
    bool ok() const { return error.isEmpty(); }
};

// A step that has no value of its own: the message, empty on success.
struct ImpositionStatus
{
    QString error;

    bool ok() const { return error.isEmpty(); }
};
